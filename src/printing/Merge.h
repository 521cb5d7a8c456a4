#pragma once
// Merging one recipient into the template: open, replace the marker, save, print or preview, close.
#include "office/Word.h"
#include "printing/RunPrompts.h"

#include <QString>

// How the window asks for the merge to be done, read afresh for every name.
struct MergeOptions {
    QString templatePath;           // the template path field, used as it stands
    QString tempDocumentPath;       // where every merge saves its result, replacing the last one
    bool keepOfficeVisible = false; // show the word processor's window
    bool preview = false;           // preview instead of printing
};

// The merge step over the window's two word-processor components.
class MergeStep {
public:
    MergeStep(TWordApplication& WordApplication1, TWordDocument& WordDocument1, IRunPrompts& prompts)
        : WordApplication1_(WordApplication1), WordDocument1_(WordDocument1), prompts_(prompts) {}

    // True when the greeting was printed or previewed; false when the template lacks the marker
    // (the user has been told). Word-processor failures raise.
    bool PrintGreeting(const MergeOptions& options, const QString& Marker, const QString& FullName);

private:
    TWordApplication& WordApplication1_;
    TWordDocument& WordDocument1_;
    IRunPrompts& prompts_;
};

