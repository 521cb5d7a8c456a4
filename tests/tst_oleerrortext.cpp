// The text an office failure carries to the user.
#include "office/LibreOffice.h"

#include <QtTest>

// Checks two steps that turn an office failure into text for the user. ErrorMessage prefers the
// office's own description, trimmed at its end, then the system's text for the code, then the bare
// code in hex. NamePathInMessage puts the path the user gave in place of the document's file URL.
class TestOleErrorText : public QObject {
    Q_OBJECT
private slots:
    void message_data() {
        QTest::addColumn<QString>("description");
        QTest::addColumn<uint>("code");
        QTest::addColumn<QString>("expected");
        QTest::newRow("kept as is") << "type detection failed" << 0x80070057u << "type detection failed";
        // The tail mixes stops, blanks and control characters, so the trimming has to go on until
        // none of them is left at the end.
        QTest::newRow("trailing stops, blanks, controls") << "Cannot save. . \r\n\t\x01" << 0x80004005u << "Cannot save";
        QTest::newRow("inner stops stay") << "File a.doc is locked." << 0x80004005u << "File a.doc is locked";
        QTest::newRow("Cyrillic") << QStringLiteral("Ошибка записи...") << 0x80004005u << QStringLiteral("Ошибка записи");
        QTest::newRow("empty: system text") << "" << 0x80070057u << QStringLiteral("Параметр задан неверно");
        // Trimming leaves nothing of this description, so the code's text takes its place; a check
        // for emptiness made before the trimming would miss this case.
        QTest::newRow("only stops: system text") << " ..\n" << 0x80010108u
                                                 << QStringLiteral("Вызванный объект отсоединен от своих клиентов");
        QTest::newRow("no system text") << "" << 0x80041234u << "OLE error 80041234";
        // 0x42 is filled up with zeros to eight hex digits.
        QTest::newRow("small code padded") << "" << 0x00000042u << "OLE error 00000042";
    }
    void message() {
        QFETCH(QString, description);
        QFETCH(uint, code);
        QFETCH(QString, expected);
        QCOMPARE(office::ErrorMessage(description, code), expected);
    }
    void pathInsteadOfUrl_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");
        const QString url = QStringLiteral("file:///tmp/%D0%9F%D0%B0%D0%BF%D0%BA%D0%B0/%D0%A8%20a.doc");
        QTest::newRow("percent-encoded") << QStringLiteral("Unsupported URL <%1>: \"type detection failed\"").arg(url)
                                         << QStringLiteral("Unsupported URL <Папка/Ш a.doc>: \"type detection failed\"");
        // The URL is handed over percent-encoded, but this message holds it decoded, with a real
        // blank in the file name; both spellings have to be found.
        QTest::newRow("decoded") << QStringLiteral("Cannot open file:///tmp/Папка/Ш a.doc now")
                                 << QStringLiteral("Cannot open Папка/Ш a.doc now");
        QTest::newRow("another file stays") << QStringLiteral("Cannot open <file:///tmp/other.doc>")
                                            << QStringLiteral("Cannot open <file:///tmp/other.doc>");
    }
    void pathInsteadOfUrl() {
        QFETCH(QString, message);
        QFETCH(QString, expected);
        // The path as the user gave it, relative here.
        QCOMPARE(office::NamePathInMessage(message, QStringLiteral("file:///tmp/%D0%9F%D0%B0%D0%BF%D0%BA%D0%B0/%D0%A8%20a.doc"),
                                           QStringLiteral("Папка/Ш a.doc")),
                 expected);
    }
};

QTEST_GUILESS_MAIN(TestOleErrorText)
#include "tst_oleerrortext.moc"
