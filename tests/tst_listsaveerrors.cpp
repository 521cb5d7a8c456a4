// Saving a list: the file written whole, and a save that cannot be done (no folder, a write that
// fails midway, a read-only file) says why and what to do and leaves the old file; a character the
// encoding lacks makes the file UTF-8 instead of refusing it.
#include "files/ListFile.h"
#include "util/Exceptions.h"
#include "support/FileSizeLimit.h"
#include "support/Files.h"
#include "support/ListFolder.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <unistd.h>

class TstListSaveErrors : public QObject, private ListFolder {
    Q_OBJECT
private slots:
    void init();
    void saveReplacesWholeFile();
    void saveErrors_data();
    void saveErrors();
    void failedSaveKeepsOldFile();
    void readOnlyFileIsNotReplaced();
    void foreignCharacterSavedAsUtf8_data();
    void foreignCharacterSavedAsUtf8();
    void loneSurrogateRefused();
};

// Qt Test calls this before each test function and again before each data row, so no row has to
// undo what an earlier one did.
void TstListSaveErrors::init() { FreshListFolder(); }

void TstListSaveErrors::saveReplacesWholeFile() {
    // The old file is far longer than the new text. A save that wrote over it without shortening
    // it would leave 999 of the 1000 z's behind the "a".
    WriteBytes(path("list.dat"), QByteArray(1000, 'z'));
    memo_->SetText(QStringLiteral("a"));
    SaveListFile(path("list.dat"), memo_->Text());
    QCOMPARE(ReadBytes(path("list.dat")), QByteArray("a"));
    // Empty text is a valid list: the save has to cut the file to zero bytes, not skip the write
    // and leave the "a" from before.
    memo_->SetText(QString());
    SaveListFile(path("list.dat"), memo_->Text());
    QCOMPARE(ReadBytes(path("list.dat")), QByteArray());
    QVERIFY(Leftovers(dir_->path()).isEmpty());
}

void TstListSaveErrors::saveErrors_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QString>("cause"); // the Russian line after the library's words
    QTest::newRow("missing folder") << "nowhere/list.dat" << false << "папки «%1/nowhere» нет. Выберите существующую папку";
    QTest::newRow("under a plain file") << "plain/list.dat" << false << "папки «%1/plain» нет. Выберите существующую папку";
    QTest::newRow("a folder in its place") << "folder.dat" << true << "на этом месте папка. Выберите другое имя файла";
}

void TstListSaveErrors::saveErrors() {
    QFETCH(QString, name);
    QFETCH(bool, folder);
    QFETCH(QString, cause);
    WriteBytes(path("plain"), "x");
    if (folder)
        QVERIFY(QDir().mkdir(path(name)));
    memo_->SetText(QStringLiteral("a\r\nb"));
    try {
        SaveListFile(path(name), memo_->Text());
        QFAIL("no error raised");
    } catch (const EFCreateError& e) {
        QCOMPARE(e.Message(), QStringLiteral("Cannot create file ") + path(name) + QStringLiteral("\nСписок не сохранён: ") +
                                  cause.arg(dir_->path()));
    }
    QCOMPARE(ReadBytes(path("plain")), QByteArray("x"));
    QVERIFY(Leftovers(dir_->path()).isEmpty());
}

void TstListSaveErrors::failedSaveKeepsOldFile() {
    const QByteArray before("old\r\nlist\r\n");
    // The old list is written before the limit is set, since its 11 bytes are already more than
    // the limit of 8 and would be cut as well.
    WriteBytes(path("list.dat"), before);
    // 38 ASCII characters with the line break, so the text cannot fit under a limit of 8 and the
    // write stops partway.
    memo_->SetText(QStringLiteral("a much longer new list\r\nwith two lines"));
    // A file size limit makes the write fail midway, for root too.
    FileSizeLimit limit;
    QVERIFY(limit.Set(8));
    // Stays empty if no EWriteError comes, and then the startsWith() check below fails; no QFAIL
    // is needed in the try block.
    QString message;
    try {
        SaveListFile(path("list.dat"), memo_->Text());
    } catch (const EWriteError& e) {
        message = e.Message();
    }
    // Lifted before the checks, because each of them can return from the function.
    limit.Lift();
    QVERIFY2(message.startsWith(QStringLiteral("Stream write error\n")), qPrintable(message));
    // After the fixed first line the message has to name the file and tell the user that the
    // former text is still in it. The byte comparison that follows proves that claim.
    QVERIFY2(message.contains(path("list.dat")) && message.contains(QStringLiteral("В файле остался прежний текст")),
             qPrintable(message));
    QCOMPARE(ReadBytes(path("list.dat")), before);
    QVERIFY(Leftovers(dir_->path()).isEmpty());
}

void TstListSaveErrors::readOnlyFileIsNotReplaced() {
    if (geteuid() == 0)
        QSKIP("root writes every file");
    WriteBytes(path("list.dat"), "old");
    QVERIFY(QFile::setPermissions(path("list.dat"), QFileDevice::ReadOwner));
    memo_->SetText(QStringLiteral("new"));
    try {
        SaveListFile(path("list.dat"), memo_->Text());
        QFAIL("no error raised");
    } catch (const EFCreateError& e) {
        const QStringList lines = e.Message().split(u'\n');
        QCOMPARE(lines[0], QStringLiteral("Cannot create file ") + path("list.dat"));
        QCOMPARE(lines.value(1), QStringLiteral("Список не сохранён: нет права писать в этот файл или в его папку. "
                                                "Сохраните список в другую папку, например в свою папку документов"));
    }
    QCOMPARE(ReadBytes(path("list.dat")), QByteArray("old"));
}

void TstListSaveErrors::foreignCharacterSavedAsUtf8_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("encoding"); // ListEncoding asked for
    QTest::addColumn<int>("breaks");   // LineBreak asked for
    QTest::addColumn<QByteArray>("saved");
    const int cp = int(ListEncoding::Windows1251), crlf = int(LineBreak::CrLf), lf = int(LineBreak::Lf);
    // Windows-1251 lacks them: the file is UTF-8 (which reads back as UTF-8), its breaks kept.
    QTest::newRow("second line") << QStringLiteral("Иванов\r\nZoë Smith\r\nΩ") << cp << crlf
                                 << QStringLiteral("Иванов\r\nZoë Smith\r\nΩ").toUtf8();
    QTest::newRow("emoji on first line") << QStringLiteral("a\U0001F600") << cp << crlf
                                         << QStringLiteral("a\U0001F600").toUtf8();
    QTest::newRow("after blank lines") << QStringLiteral("\r\n\r\nΩ") << cp << lf << QStringLiteral("\n\nΩ").toUtf8();
    QTest::newRow("long line") << QString(200, u'я') + QStringLiteral("Ω") << cp << crlf
                               << (QString(200, u'я') + QStringLiteral("Ω")).toUtf8();
    QTest::newRow("José, Łukasz") << QStringLiteral("José\r\nŁukasz") << cp << lf << QStringLiteral("José\nŁukasz").toUtf8();
}

void TstListSaveErrors::foreignCharacterSavedAsUtf8() {
    QFETCH(QString, text);
    QFETCH(int, encoding);
    QFETCH(int, breaks);
    QFETCH(QByteArray, saved);
    memo_->SetText(text);
    WriteBytes(path("old.dat"), "old");
    const ListFormat asked{ListEncoding(encoding), LineBreak(breaks)};
    for (const QString& name : {QStringLiteral("old.dat"), QStringLiteral("new.dat")}) {
        QCOMPARE(SaveListFile(path(name), text, asked), ListFormat(ListEncoding::Utf8, LineBreak(breaks)));
        QCOMPARE(ReadBytes(path(name)), saved);
        const ListText again = LoadListFile(path(name), TMemo::Capacity);
        QCOMPARE(again.text, text);
        QCOMPARE(again.format, ListFormat(ListEncoding::Utf8, LineBreak(breaks)));
    }
    QCOMPARE(memo_->Text(), text);
    QVERIFY(Leftovers(dir_->path()).isEmpty());
}

void TstListSaveErrors::loneSurrogateRefused() {
    // A surrogate without its partner (a broken paste) has no UTF-8 form: that alone is refused.
    const QString text = QStringLiteral("Иванов\r\nab") + QChar(0xD800);
    const QString expected = QStringLiteral("Список не сохранён: строка 2 «ab") + QChar(0xD800) +
                             QStringLiteral("» содержит знак «") + QChar(0xD800) +
                             QStringLiteral("» (U+D800), которого нет в кодировке UTF-8");
    memo_->SetText(text);
    WriteBytes(path("old.dat"), "old");
    for (const ListEncoding encoding : {ListEncoding::Utf8, ListEncoding::Windows1251}) {
        for (const QString& name : {QStringLiteral("old.dat"), QStringLiteral("new.dat")}) {
            try {
                SaveListFile(path(name), text, encoding);
                QFAIL("no error raised");
            } catch (const EEncodingError& e) {
                QCOMPARE(e.Message(), expected);
            }
        }
    }
    QCOMPARE(ReadBytes(path("old.dat")), QByteArray("old"));
    QVERIFY(!QFile::exists(path("new.dat")));
    QCOMPARE(memo_->Text(), text);
    QVERIFY(Leftovers(dir_->path()).isEmpty());
}

QTEST_MAIN(TstListSaveErrors)
#include "tst_listsaveerrors.moc"
