#include "inputs/ListCommands.h"

#include "files/ListFile.h"
#include "ui/FileDialogs.h"
#include "ui/MessageBoxes.h"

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

std::optional<QString> OpenList(TOpenDialog& OD2, TSaveDialog& SD1, QString& ListFileName, qsizetype capacity,
                                ListEncoding* encoding) {
    OD2.InitialDir = DialogFolder(OD2.FileName);
    if (!OD2.Execute())
        return std::nullopt;
    return OpenPickedList(OD2, SD1, ListFileName, capacity, encoding);
}

std::optional<QString> OpenPickedList(const TOpenDialog& OD2, TSaveDialog& SD1, QString& ListFileName,
                                      qsizetype capacity, ListEncoding* encoding) {
    const QString picked = OD2.FileName;
    if (!QFileInfo(picked).isFile()) {
        ShowMessage(QStringLiteral("Файл со списком поздравляемых не найден !"));
        return std::nullopt;
    }
    ListEncoding read = ListEncoding::Windows1251;
    QString text = LoadListFile(picked, capacity, &read);
    SD1.FileName = picked;
    ListFileName = picked;
    if (encoding)
        *encoding = read;
    return text;
}

void SaveList(TSaveDialog& SD1, TOpenDialog& OD2, const QString& text, QString& ListFileName, ListEncoding encoding) {
    SD1.InitialDir = DialogFolder(SD1.FileName);
    if (!SD1.Execute())
        return;
    const QString picked = SD1.FileName;
    SaveListFile(picked, text, encoding);
    ListFileName = picked;
    OD2.FileName = picked;
}
