#pragma once
// Merging one recipient into the template: open, replace the marker, save, print or preview, close.
#include "files/Markers.h"
#include "office/Word.h"
#include "printing/RunPrompts.h"

#include <QString>

#include <functional>

// How the window asks for the merge to be done, read afresh for every name.
struct MergeOptions {
    QString templatePath;           // the template path field, used as it stands
    QString tempDocumentPath;       // where every merge saves its result, replacing the last one
    bool keepOfficeVisible = false; // show the word processor's window
    bool preview = false;           // preview instead of printing
    // What the print run adds: whether the greeting is printed (or previewed) at all, and where
    // its PDF goes besides (the file of the person; the PDF is the office's, gone afterwards).
    bool print = true;
    std::function<void(const QString& pdf)> keepPdf;
};

// The merge step over the window's two word-processor components.
class MergeStep {
public:
    MergeStep(TWordApplication& WordApplication1, TWordDocument& WordDocument1, IRunPrompts& prompts)
        : WordApplication1_(WordApplication1), WordDocument1_(WordDocument1), prompts_(prompts) {}

    // True when the greeting was printed or previewed, and kept as the options ask; false when
    // the template lacks the marker (the user has been told; nothing is printed or kept).
    // Word-processor, printer and file failures raise.
    bool PrintGreeting(const MergeOptions& options, const QString& Marker, const QString& FullName);
    // For a template with more markers than "@1": every marker of the main text replaced by what
    // the line gives, the person (column 1) naming the job and the messages. False when the
    // template holds no marker at all (the user has been told).
    bool PrintGreeting(const MergeOptions& options, const RecipientLine& line);

    // The markers the template holds, from one search of it (a template kept loaded between names
    // stays loaded for the first).
    TemplateMarkers TemplateMarkersOf(const MergeOptions& options);

private:
    // The steps around the replace, which says whether it found anything.
    bool Merge(const MergeOptions& options, const QString& Marker, const QString& FullName,
               const std::function<bool()>& replace);

    TWordApplication& WordApplication1_;
    TWordDocument& WordDocument1_;
    IRunPrompts& prompts_;
};

// The name a list line gives the person: its first column, trimmed of spaces.
QString PersonOf(const QString& line);

// What the user reads when the template lacks the marker for the name.
QString MarkerNotFoundText(const QString& FullName, const QString& Marker);

// The greeting made into a PDF, in the office's own folder, on its way to its outlets.
inline constexpr const char* RenderedGreetingName = "greeting.pdf";
