#pragma once
// Merging one recipient into the template: open, replace the marker, save, print or preview, close.
#include "platform/Word.h"

#include <QString>

class QCheckBox;
class QLineEdit;

struct MergeControls {
    TWordApplication& WordApplication1;
    TWordDocument& WordDocument1;
    const QLineEdit& Edit1;     // the template path, used as it stands
    const QCheckBox& CheckBox1; // show the word processor's window
    const QCheckBox& CheckBox2; // preview instead of printing
    const QString& ExeDir;
};

// True when the greeting was printed or previewed; false when the template lacks the marker
// (the user has been told). Word-processor failures raise.
bool PrintGreeting(MergeControls& c, const QString& Marker, const QString& FullName);

// Checking the preview option also checks the option that shows the window.
void CheckBox2Click(QCheckBox& CheckBox1, const QCheckBox& CheckBox2);

inline constexpr const char* TempDocumentName = "~~Tmp.doc";
