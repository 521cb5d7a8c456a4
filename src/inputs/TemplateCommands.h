#pragma once
// The template document commands: choosing the template and opening it for editing.
#include <QString>
#include <QtGlobal>

class QLineEdit;
class TOpenDialog;

inline constexpr quint16 SW_SHOWMAXIMIZED = 3;

// Puts the path picked in OD1 into Edit1, unchecked; a cancel changes nothing.
void SpeedButton5Command(TOpenDialog& OD1, QLineEdit& Edit1);

// TemplateFileName becomes the trimmed text of Edit1; an existing file is opened in its
// associated program, a missing one reported, an empty path ignored.
void BitBtn1Command(const QLineEdit& Edit1, QString& TemplateFileName);
