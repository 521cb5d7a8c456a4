/*
 * Picks the template document through the open dialog and hands the template named in the field to
 * the launcher, or tells the user that it is missing.
 */
#include "inputs/TemplateCommands.h"

#include "inputs/Launcher.h"
#include "ui/FileDialogs.h"
#include "ui/MessageBoxes.h"
#include "util/Text.h"

#include <QFileInfo>

std::optional<QString> ChooseTemplate(TOpenDialog& OD1) {
    OD1.FilterIndex = MatchingFilterIndex(OD1.Filter, OD1.FileName);
    if (!OD1.Execute())
        return std::nullopt;
    return OD1.FileName;
}

void EditTemplate(const QString& templateText, QString& TemplateFileName) {
    // Assigned before the checks, so the name changes even when the file is missing or the field
    // is blank.
    TemplateFileName = TrimSpaces(templateText);
    if (TemplateFileName.isEmpty())
        return;
    if (QFileInfo(TemplateFileName).isFile())
        OpenDocument(true, TemplateFileName, SW_SHOWMAXIMIZED);
    else
        ShowMessage(QStringLiteral("Файл документа-шаблона не найден !"));
}
