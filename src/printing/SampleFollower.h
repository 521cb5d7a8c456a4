#pragma once
// What the sample window shows, following the list: the greeting of the line under the cursor once
// the cursor rests there, made again when the line, the template path or the template file change.
// One sample is made at a time; whatever the cursor passed over meanwhile is never made. A line the
// print would not print (blank, a note) and a template it would refuse are told without the office.
#include "office/Sample.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <optional>

// The sample window as the follower sees it; the window implements it, a test can fake it.
class ISampleView {
public:
    virtual ~ISampleView() = default;
    // Whose greeting it is (the window's title names them); empty for a blank line.
    virtual void ShowPerson(const QString& person) = 0;
    // Nothing made yet: "Подготовка образца…".
    virtual void ShowPreparing() = 0;
    // "Строка пуста".
    virtual void ShowBlank() = 0;
    // The greeting's pages, with the markers the line lacks under them (none: no such line).
    virtual void ShowPage(const QByteArray& pdf, const QStringList& lacking) = 0;
    // A text of the program in place of the page.
    virtual void ShowMessage(const QString& text) = 0;
    // A failure, in the words the error box would use, in place of the page.
    virtual void ShowFailure(const QString& message) = 0;
    // What is shown is not of the line under the cursor any more, until the next sample comes.
    virtual void MarkOutdated(bool outdated) = 0;
};

// What a sample is made of, as the window has it now.
struct SampleInputs {
    QString line;         // the list line under the cursor, as it stands
    QString templatePath; // the template path field, as it stands
    bool operator==(const SampleInputs&) const = default;
};

// How long the cursor rests on a line before its sample is made.
inline constexpr std::chrono::milliseconds kSampleRest{300};

class SampleFollower : public QObject {
    Q_OBJECT
public:
    SampleFollower(ISampleMaker& maker, ISampleView& view, QObject* parent = nullptr);

    // The window opened on these: the sample is made at once.
    void Start(const SampleInputs& inputs);
    // The window closed: nothing more is made, and the maker lets go of its office.
    void Stop();
    bool Active() const { return active_; }

    // The line and the template as they are now: the sample follows once they rest.
    void Follow(const SampleInputs& inputs);
    // The template file changed on disk: the sample is made again once things rest.
    void Refresh();
    // While held, nothing new is made (what is shown stays); let go, the sample catches up.
    void Hold(bool held);

    // A sample is being made.
    bool Making() const { return making_.has_value(); }

private:
    void Rested();
    void Update();
    void Answered(const SampleInputs& inputs, const SampleResult& result);
    bool UpToDate() const { return shown_ && *shown_ == wanted_ && !stale_; }

    ISampleMaker& maker_;
    ISampleView& view_;
    QTimer rest_;
    bool active_ = false;
    bool held_ = false;
    SampleInputs wanted_;                 // the cursor's line and the template now
    std::optional<SampleInputs> shown_;   // what the window shows the sample of
    bool stale_ = false;                  // the template file changed since it was made
    std::optional<SampleInputs> making_;  // asked of the maker, not yet answered
};
