// Saving a list: the file written whole, and a save that cannot be done (no folder, a write that
// fails midway, a read-only file, a character the encoding lacks) says why and leaves the old file.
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
    void foreignCharacterRefused_data();
    void foreignCharacterRefused();
};

void TstListSaveErrors::init() { FreshListFolder(); }

void TstListSaveErrors::saveReplacesWholeFile() {
    WriteBytes(path("list.dat"), QByteArray(1000, 'z'));
    memo_->SetText(QStringLiteral("a"));
    SaveListFile(path("list.dat"), memo_->Text());
    QCOMPARE(ReadBytes(path("list.dat")), QByteArray("a"));
    memo_->SetText(QString());
    SaveListFile(path("list.dat"), memo_->Text());
    QCOMPARE(ReadBytes(path("list.dat")), QByteArray());
    QVERIFY(Leftovers(dir_->path()).isEmpty());
}

void TstListSaveErrors::saveErrors_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("folder");
    QTest::newRow("missing folder") << "nowhere/list.dat" << false;
    QTest::newRow("under a plain file") << "plain/list.dat" << false;
    QTest::newRow("a folder in its place") << "folder.dat" << true;
}

void TstListSaveErrors::saveErrors() {
    QFETCH(QString, name);
    QFETCH(bool, folder);
    WriteBytes(path("plain"), "x");
    if (folder)
        QVERIFY(QDir().mkdir(path(name)));
    memo_->SetText(QStringLiteral("a\r\nb"));
    try {
        SaveListFile(path(name), memo_->Text());
        QFAIL("no error raised");
    } catch (const EFCreateError& e) {
        QCOMPARE(e.Message(), QStringLiteral("Cannot create file ") + path(name));
    }
    QCOMPARE(ReadBytes(path("plain")), QByteArray("x"));
    QVERIFY(Leftovers(dir_->path()).isEmpty());
}

void TstListSaveErrors::failedSaveKeepsOldFile() {
    const QByteArray before("old\r\nlist\r\n");
    WriteBytes(path("list.dat"), before);
    memo_->SetText(QStringLiteral("a much longer new list\r\nwith two lines"));
    // A file size limit makes the write fail midway, for root too.
    FileSizeLimit limit;
    QVERIFY(limit.Set(8));
    QString message;
    try {
        SaveListFile(path("list.dat"), memo_->Text());
    } catch (const EWriteError& e) {
        message = e.Message();
    }
    limit.Lift();
    QVERIFY2(message.startsWith(QStringLiteral("Stream write error\n")), qPrintable(message));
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
        QCOMPARE(e.Message(), QStringLiteral("Cannot create file ") + path("list.dat"));
    }
    QCOMPARE(ReadBytes(path("list.dat")), QByteArray("old"));
}

void TstListSaveErrors::foreignCharacterRefused_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("encoding"); // ListEncoding, Windows-1251 unless a row says so
    QTest::newRow("second line") << QStringLiteral("Иванов\r\nZoë Smith\r\nΩ")
                                 << QStringLiteral("Список не сохранён: строка 2 «Zoë Smith» содержит знак «ë» (U+00EB), "
                                                   "которого нет в кодировке Windows-1251")
                                 << int(ListEncoding::Windows1251);
    QTest::newRow("emoji on first line") << QStringLiteral("a\U0001F600")
                                         << QStringLiteral("Список не сохранён: строка 1 «a\U0001F600» содержит знак "
                                                           "«\U0001F600» (U+1F600), которого нет в кодировке Windows-1251")
                                         << int(ListEncoding::Windows1251);
    QTest::newRow("after blank lines") << QStringLiteral("\r\n\r\nΩ")
                                       << QStringLiteral("Список не сохранён: строка 3 «Ω» содержит знак «Ω» (U+03A9), "
                                                         "которого нет в кодировке Windows-1251")
                                       << int(ListEncoding::Windows1251);
    QTest::newRow("long line shortened")
        << QString(200, u'я') + QStringLiteral("Ω")
        << QStringLiteral("Список не сохранён: строка 1 «") + QString(100, u'я') +
               QStringLiteral("…» содержит знак «Ω» (U+03A9), которого нет в кодировке Windows-1251")
        << int(ListEncoding::Windows1251);
    // A surrogate without its partner (a broken paste) has no UTF-8 form either.
    const QString lone = QStringLiteral("Иванов\r\nab") + QChar(0xD800);
    QTest::newRow("lone surrogate in UTF-8")
        << lone
        << QStringLiteral("Список не сохранён: строка 2 «ab") + QChar(0xD800) + QStringLiteral("» содержит знак «") +
               QChar(0xD800) + QStringLiteral("» (U+D800), которого нет в кодировке UTF-8")
        << int(ListEncoding::Utf8);
}

void TstListSaveErrors::foreignCharacterRefused() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QFETCH(int, encoding);
    memo_->SetText(text);
    WriteBytes(path("old.dat"), "old");
    for (const QString& name : {QStringLiteral("old.dat"), QStringLiteral("new.dat")}) {
        try {
            SaveListFile(path(name), text, ListEncoding(encoding));
            QFAIL("no error raised");
        } catch (const EEncodingError& e) {
            QCOMPARE(e.Message(), expected);
        }
    }
    QCOMPARE(ReadBytes(path("old.dat")), QByteArray("old"));
    QVERIFY(!QFile::exists(path("new.dat")));
    QCOMPARE(memo_->Text(), text);
    QVERIFY(Leftovers(dir_->path()).isEmpty());
}

QTEST_MAIN(TstListSaveErrors)
#include "tst_listsaveerrors.moc"
