#include "inputs/TemplateCommands.h"

#include "inputs/Launcher.h"
#include "platform/FileDialogs.h"
#include "platform/MessageBoxes.h"
#include "util/Text.h"

#include <QFileInfo>
#include <QLineEdit>

void SpeedButton5Command(TOpenDialog& OD1, QLineEdit& Edit1) {
    if (!OD1.Execute())
        return;
    Edit1.setText(OD1.FileName);
}

void BitBtn1Command(const QLineEdit& Edit1, QString& TemplateFileName) {
    TemplateFileName = TrimSpaces(Edit1.text());
    if (TemplateFileName.isEmpty())
        return;
    if (QFileInfo(TemplateFileName).isFile())
        OpenDocument(true, TemplateFileName, SW_SHOWMAXIMIZED);
    else
        ShowMessage(QStringLiteral("Файл документа-шаблона не найден !"));
}
