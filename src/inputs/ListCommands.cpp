#include "inputs/ListCommands.h"

#include "files/Csv.h"
#include "files/ListFile.h"
#include "office/Office.h"
#include "ui/FileDialogs.h"
#include "ui/MessageBoxes.h"
#include "util/Exceptions.h"

#include <QFileInfo>
#include <QLocale>

namespace {

// A dialog that knows no file name starts in the user's documents, never in whatever folder the
// program was started from.
QString StartFolder(const QString& fileName, const QString& documentsFolder) {
    const QString folder = DialogFolder(fileName);
    if (!folder.isEmpty() || documentsFolder.isEmpty())
        return folder;
    return DialogFolder(documentsFolder.endsWith(u'/') ? documentsFolder : documentsFolder + u'/');
}

[[noreturn]] void TableTooLong(const QString& path, qsizetype characters, qsizetype capacity) {
    throw EOutOfResources(QStringLiteral("Text exceeds memo capacity\nТаблица не открыта: её строки «%1» — %2 знаков, "
                                         "а список вмещает не больше %3. Разделите таблицу на несколько поменьше")
                              .arg(path, QLocale(QLocale::Russian).toString(qint64(characters)),
                                   QLocale(QLocale::Russian).toString(qint64(capacity))));
}

// The rows of a spreadsheet: a CSV file read here, in the encoding a list file would be read in;
// the others through the office.
QList<QStringList> TableRows(const QString& path, const ListPlaces& places) {
    if (QFileInfo(path).suffix().compare(QStringLiteral("csv"), Qt::CaseInsensitive) == 0) {
        const ListText read = LoadListFile(path, places.capacity);
        if (read.zeroByteLine > 0)
            TellZeroBytes(path, read.zeroByteLine);
        return ParseCsv(read.text, CsvSeparator(read.text));
    }
    if (!places.office)
        throw Exception(QStringLiteral("Таблицу «%1» открыть нельзя: текстовый процессор недоступен").arg(path));
    return places.office->ReadTable(path);
}

OpenedList OpenTable(const QString& path, TSaveDialog& SD1, QString& ListFileName, const ListPlaces& places) {
    const QList<QStringList> rows = TableRows(path, places);
    const bool headings =
        FirstRowMayBeHeadings(rows) &&
        MessageBoxes().ConfirmYesNo(QStringLiteral("Первая строка таблицы «%1» — заголовки столбцов ?").arg(QFileInfo(path).fileName()));
    OpenedList opened;
    opened.text = ListTextOfRows(rows, headings);
    if (opened.text.size() > places.capacity)
        TableTooLong(path, opened.text.size(), places.capacity);
    opened.table = true; // a new list: Windows-1251 with CR LF unless its text needs more
    // A save writes a list file beside the table, never the table itself.
    const QFileInfo info(path);
    SD1.FileName = ExtractFilePath(path) + info.completeBaseName() + QStringLiteral(".dat");
    ListFileName.clear();
    return opened;
}

} // namespace

QString ExtractFilePath(const QString& fileName) {
    // Without a slash lastIndexOf gives -1, so left(0) returns an empty string.
    return fileName.left(fileName.lastIndexOf(u'/') + 1);
}

QString DialogFolder(const QString& fileName) {
    QString folder = ExtractFilePath(fileName);
    if (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    return folder;
}

bool IsTableFile(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == u"csv" || suffix == u"ods" || suffix == u"xlsx" || suffix == u"xls";
}

void TellZeroBytes(const QString& path, int line) {
    ShowMessage(QStringLiteral("В файле «%1» есть нулевые байты (первый — в строке %2): они прочитаны как пробелы. "
                               "Проверьте эти строки; при сохранении на их месте будут пробелы")
                    .arg(path)
                    .arg(line));
}

std::optional<OpenedList> OpenList(TOpenDialog& OD2, TSaveDialog& SD1, QString& ListFileName, const ListPlaces& places) {
    OD2.InitialDir = StartFolder(OD2.FileName, places.documentsFolder);
    if (!OD2.Execute())
        return std::nullopt;
    return OpenPickedList(OD2, SD1, ListFileName, places);
}

std::optional<OpenedList> OpenPickedList(const TOpenDialog& OD2, TSaveDialog& SD1, QString& ListFileName,
                                         const ListPlaces& places) {
    const QString picked = OD2.FileName;
    if (!QFileInfo(picked).isFile()) {
        ShowMessage(QStringLiteral("Файл со списком поздравляемых не найден !"));
        return std::nullopt;
    }
    if (IsTableFile(picked))
        return OpenTable(picked, SD1, ListFileName, places);
    const ListText read = LoadListFile(picked, places.capacity);
    SD1.FileName = picked;
    ListFileName = picked;
    if (read.zeroByteLine > 0)
        TellZeroBytes(picked, read.zeroByteLine);
    return OpenedList{read.text, read.format, false};
}

std::optional<ListFormat> SaveList(TSaveDialog& SD1, TOpenDialog& OD2, const QString& text, QString& ListFileName,
                                   ListFormat format, const QString& documentsFolder, const QString& tableSource) {
    SD1.InitialDir = StartFolder(SD1.FileName, documentsFolder);
    if (!SD1.Execute())
        return std::nullopt;
    const QString picked = SD1.FileName;
    // A list written over a spreadsheet would destroy it, and would not open as a list again.
    const QString suffix = QFileInfo(picked).suffix().toLower();
    const bool sheet = suffix == u"ods" || suffix == u"xlsx" || suffix == u"xls";
    if (sheet || (!tableSource.isEmpty() && QFileInfo(picked) == QFileInfo(tableSource))) {
        ShowMessage(QStringLiteral("Список не сохранён: «%1» — имя таблицы, а список сохраняется в файл списка. "
                                   "Выберите имя с расширением .dat")
                        .arg(picked));
        return std::nullopt;
    }
    const ListFormat written = SaveListFile(picked, text, format);
    ListFileName = picked;
    OD2.FileName = picked;
    return written;
}

bool LetGoOfUnsavedList(const std::function<bool()>& save) {
    switch (MessageBoxes().ConfirmYesNoCancel(QStringLiteral("Сохранить изменения в списке поздравляемых ?"))) {
    case Choice::Yes:
        return save();
    case Choice::No:
        return true;
    case Choice::Cancel:
        break;
    }
    return false;
}
