#pragma once
// The sample: the greeting merged for one line of the list, made as the office's PDF of the merged
// document, to look at before anything prints. It never prints, never writes the temporary
// document and never shows the office's window, and it is made without the window thread waiting.
#include "office/Office.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

struct SampleRequest {
    QString templatePath; // trimmed, naming a file
    QString line;         // the list line as it stands (not blank)
};

struct SampleResult {
    enum Kind {
        Page,     // pdf holds the merged greeting
        NoMarker, // the template holds no marker: nothing would print for the line
        Failed,   // message says why, in the user's words
    };
    Kind kind = Failed;
    QByteArray pdf;
    QStringList lacking; // Page: the markers of the template the line gives nothing for
    QString marker;      // NoMarker: the marker looked for
    QString message;     // Failed
};

// Makes samples, one after the other in the order asked.
class ISampleMaker {
public:
    virtual ~ISampleMaker() = default;
    // Starts making the sample and returns at once: `done` runs later on the window thread with
    // what came of it, unless `receiver` has gone by then.
    virtual void Make(const SampleRequest& request, QObject* receiver,
                      std::function<void(const SampleResult&)> done) = 0;
    // Nothing more is wanted for now: the answers still to come are dropped, the office is let go
    // of and the sample's files are removed, without the window thread waiting. A later Make
    // starts afresh.
    virtual void Release() noexcept = 0;
};

// How long making one sample may take once the office answers (the start has its own bound).
inline constexpr std::chrono::milliseconds kSampleBound{30'000};

// The samples made by an office of their own, beside the one that prints: a print run never waits
// for a sample, and a sample never waits for a run. Tests shorten the bounds.
std::unique_ptr<ISampleMaker> CreateLibreOfficeSampleMaker(const OfficeBounds& bounds = {});

namespace office {
// For tests and benchmarks: the profile folder of the office of a maker made by
// CreateLibreOfficeSampleMaker, while it has one (empty otherwise).
QString SampleProfileFolder(const ISampleMaker& maker);
} // namespace office
