#pragma once
// The template document commands: choosing the template and opening it for editing.
#include <QString>
#include <QtGlobal>
#include <optional>

class TOpenDialog;

inline constexpr quint16 SW_SHOWMAXIMIZED = 3;

// Choose (serves SpeedButton5Click): OD1 opens on the filter entry that matches the current
// template; the path picked in it, unchecked, for the template field; nothing when the user
// cancelled.
std::optional<QString> ChooseTemplate(TOpenDialog& OD1);

// Edit (serves BitBtn1Click): TemplateFileName becomes the trimmed template field text; an existing
// file is opened in its associated program, a missing one reported, an empty path ignored.
void EditTemplate(const QString& templateText, QString& TemplateFileName);
