#include "inputs/ListCommands.h"

#include "inputs/ListFile.h"
#include "platform/FileDialogs.h"
#include "platform/MessageBoxes.h"
#include "platform/widgets/Memo.h"

#include <QFileInfo>

QString ExtractFilePath(const QString& fileName) {
    return fileName.left(fileName.lastIndexOf(u'/') + 1);
}

QString DialogFolder(const QString& fileName) {
    QString folder = ExtractFilePath(fileName);
    if (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    return folder;
}

void SpeedButton2Command(TOpenDialog& OD2, TSaveDialog& SD1, TMemo& Memo1, QString& ListFileName) {
    OD2.InitialDir = DialogFolder(OD2.FileName);
    if (!OD2.Execute())
        return;
    const QString picked = OD2.FileName;
    if (!QFileInfo(picked).isFile()) {
        ShowMessage(QStringLiteral("Файл со списком поздравляемых не найден !"));
        return;
    }
    LoadListFile(Memo1, picked);
    SD1.FileName = picked;
    ListFileName = picked;
}

void SpeedButton3Command(TSaveDialog& SD1, TOpenDialog& OD2, TMemo& Memo1, QString& ListFileName) {
    SD1.InitialDir = DialogFolder(SD1.FileName);
    if (!SD1.Execute())
        return;
    const QString picked = SD1.FileName;
    SaveListFile(Memo1, picked);
    ListFileName = picked;
    OD2.FileName = picked;
}
