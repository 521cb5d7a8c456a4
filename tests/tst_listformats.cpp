// The list file's formats: every encoding with every line break reads into the editor's text and
// is saved back byte for byte; a text the encoding cannot hold goes to UTF-8; zero bytes are read
// as spaces and the first line holding one is known; UTF-16 with its mark reads and saves as such.
#include "files/ListFile.h"
#include "support/Files.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr qsizetype kCapacity = qsizetype(64) * 1024 * 1024;

// The file's bytes for a text (lines separated by '\n' here), made by Qt's own encoders.
QByteArray FileBytes(QString text, ListEncoding encoding, LineBreak lineBreak) {
    text.replace(u'\n', lineBreak == LineBreak::CrLf ? QStringLiteral("\r\n")
                        : lineBreak == LineBreak::Lf ? QStringLiteral("\n")
                                                     : QStringLiteral("\r"));
    switch (encoding) {
    case ListEncoding::Windows1251:
        return QStringEncoder("windows-1251").encode(text);
    case ListEncoding::Utf8:
        return text.toUtf8();
    case ListEncoding::Utf8WithBom:
        return "\xEF\xBB\xBF" + text.toUtf8();
    case ListEncoding::Utf16LE:
        return QStringEncoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom).encode(text);
    case ListEncoding::Utf16BE:
        return QStringEncoder(QStringEncoder::Utf16BE, QStringEncoder::Flag::WriteBom).encode(text);
    }
    return {};
}

const char* Name(ListEncoding e) {
    switch (e) {
    case ListEncoding::Windows1251: return "Windows-1251";
    case ListEncoding::Utf8: return "UTF-8";
    case ListEncoding::Utf8WithBom: return "UTF-8 with mark";
    case ListEncoding::Utf16LE: return "UTF-16 LE";
    case ListEncoding::Utf16BE: return "UTF-16 BE";
    }
    return "";
}

const char* Name(LineBreak b) { return b == LineBreak::CrLf ? "CR LF" : b == LineBreak::Lf ? "LF" : "CR"; }

} // namespace

class TstListFormats : public QObject {
    Q_OBJECT
private slots:
    void init();
    void roundTrip_data();
    void roundTrip();
    void textTheEncodingCannotHold_data();
    void textTheEncodingCannotHold();
    void filesOfEveryKind_data();
    void filesOfEveryKind();
    void notes_data();
    void notes();
    void sizes_data();
    void sizes();

private:
    QString path(const QString& name) const { return dir_->filePath(name); }
    QScopedPointer<QTemporaryDir> dir_;
};

void TstListFormats::init() {
    dir_.reset(new QTemporaryDir);
    QVERIFY(dir_->isValid());
}

void TstListFormats::roundTrip_data() {
    QTest::addColumn<QString>("text"); // lines separated by '\n'
    QTest::addColumn<int>("encoding");
    QTest::addColumn<int>("lineBreak");
    const QList<QPair<const char*, QString>> texts{
        {"two names", QStringLiteral("Иванов Иван\nПетрова Анна")},
        {"break at the end", QStringLiteral("Иванов Иван\nПетрова Анна\n")},
        {"blank lines", QStringLiteral("Иванов\n\n\nПетрова\n\n")},
        {"spaces, tabs, marks", QStringLiteral(" \tЁлкин «Ёж» — №1 \t")},
    };
    for (const auto& [what, text] : texts)
        for (const ListEncoding e : {ListEncoding::Windows1251, ListEncoding::Utf8, ListEncoding::Utf8WithBom,
                                     ListEncoding::Utf16LE, ListEncoding::Utf16BE})
            for (const LineBreak b : {LineBreak::CrLf, LineBreak::Lf, LineBreak::Cr})
                QTest::addRow("%s, %s, %s", what, Name(e), Name(b)) << text << int(e) << int(b);
    // Characters Windows-1251 lacks, in the encodings that hold them.
    for (const ListEncoding e : {ListEncoding::Utf8, ListEncoding::Utf8WithBom, ListEncoding::Utf16LE, ListEncoding::Utf16BE})
        for (const LineBreak b : {LineBreak::CrLf, LineBreak::Lf})
            QTest::addRow("José, Łukasz, emoji, %s, %s", Name(e), Name(b))
                << QStringLiteral("José\nŁukasz\n\U0001F600 Zoë") << int(e) << int(b);
}

void TstListFormats::roundTrip() {
    QFETCH(QString, text);
    QFETCH(int, encoding);
    QFETCH(int, lineBreak);
    const ListFormat format{ListEncoding(encoding), LineBreak(lineBreak)};
    const QByteArray bytes = FileBytes(text, format.encoding, format.lineBreak);
    WriteBytes(path("in.dat"), bytes);

    const ListText read = LoadListFile(path("in.dat"), kCapacity);
    QCOMPARE(read.text, QString(text).replace(u'\n', QStringLiteral("\r\n")));
    // A text of one line shows no break: it is given the new list's.
    const ListFormat found{format.encoding, text.contains(u'\n') ? format.lineBreak : LineBreak::CrLf};
    QCOMPARE(read.format, found);
    QCOMPARE(read.zeroByteLine, 0);
    // Saved in the format it was read in: the same bytes.
    QCOMPARE(SaveListFile(path("out.dat"), read.text, read.format), found);
    QCOMPARE(ReadBytes(path("out.dat")), bytes);
}

void TstListFormats::textTheEncodingCannotHold_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lineBreak");
    QTest::newRow("José") << QStringLiteral("Иванов\r\nJosé") << int(LineBreak::CrLf);
    QTest::newRow("Łukasz, LF") << QStringLiteral("Łukasz\r\nПетров\r\n") << int(LineBreak::Lf);
    QTest::newRow("emoji, CR") << QStringLiteral("\U0001F600") << int(LineBreak::Cr);
}

void TstListFormats::textTheEncodingCannotHold() {
    QFETCH(QString, text);
    QFETCH(int, lineBreak);
    // A new list, or one read as Windows-1251, takes a character that code page lacks: UTF-8.
    const ListFormat asked{ListEncoding::Windows1251, LineBreak(lineBreak)};
    QCOMPARE(SavedFormat(text, asked), ListFormat(ListEncoding::Utf8, LineBreak(lineBreak)));
    QCOMPARE(SaveListFile(path("list.dat"), text, asked), ListFormat(ListEncoding::Utf8, LineBreak(lineBreak)));
    QString lf = text;
    QCOMPARE(ReadBytes(path("list.dat")), FileBytes(lf.replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
                                                    ListEncoding::Utf8, LineBreak(lineBreak)));
    // Which reads back as UTF-8, the same text.
    const ListText again = LoadListFile(path("list.dat"), kCapacity);
    QCOMPARE(again.text, text);
    QCOMPARE(again.format.encoding, ListEncoding::Utf8);
    // A text that fits keeps Windows-1251.
    QCOMPARE(SavedFormat(QStringLiteral("Иванов"), asked), asked);
}

void TstListFormats::filesOfEveryKind_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("text");     // as the editor holds it
    QTest::addColumn<int>("zeroByteLine"); // the first line with a zero byte; 0 for none
    QTest::addColumn<QByteArray>("saved");  // saved back in the format read
    const QByteArray le = "\xFF\xFE", be = "\xFE\xFF";
    auto u16le = [](const QString& s) { return QStringEncoder(QStringEncoder::Utf16LE).encode(s); };
    auto u16be = [](const QString& s) { return QStringEncoder(QStringEncoder::Utf16BE).encode(s); };
    // Zero bytes: read as spaces, nothing after them lost; saved with the spaces.
    QTest::newRow("zero byte inside a name")
        << QByteArray("Anna\r\nBo\0ris\r\nVera", 18) << QStringLiteral("Anna\r\nBo ris\r\nVera") << 2
        << QByteArray("Anna\r\nBo ris\r\nVera");
    QTest::newRow("zero bytes on lines 3 and 4")
        << QByteArray("a\nb\n\0c\nd\0\n", 10) << QStringLiteral("a\r\nb\r\n c\r\nd \r\n") << 3 << QByteArray("a\nb\n c\nd \n");
    QTest::newRow("zero byte in UTF-8") << QStringLiteral("Иванов").toUtf8() + QByteArray("\0\n", 2) + QStringLiteral("Петров").toUtf8()
                                        << QStringLiteral("Иванов \r\nПетров") << 1
                                        << QStringLiteral("Иванов \nПетров").toUtf8();
    QTest::newRow("zero character in UTF-16") << le + u16le(QStringLiteral("Анна\r\nБ")) + QByteArray("\0\0", 2) + u16le(QStringLiteral("орис"))
                                              << QStringLiteral("Анна\r\nБ орис") << 2
                                              << le + u16le(QStringLiteral("Анна\r\nБ орис"));
    // UTF-16 with its mark, as Windows Notepad writes "Unicode": read and saved as such.
    for (const bool atEnd : {false, true}) {
        const QString crlf = QStringLiteral("Иванов Иван\r\nПетрова Анна") + (atEnd ? QStringLiteral("\r\n") : QString());
        QString lf = crlf;
        lf.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        const char* end = atEnd ? "break at the end" : "no break at the end";
        QTest::addRow("UTF-16 LE, CR LF, %s", end) << le + u16le(crlf) << crlf << 0 << le + u16le(crlf);
        QTest::addRow("UTF-16 BE, CR LF, %s", end) << be + u16be(crlf) << crlf << 0 << be + u16be(crlf);
        QTest::addRow("UTF-16 LE, LF, %s", end) << le + u16le(lf) << crlf << 0 << le + u16le(lf);
        QTest::addRow("UTF-16 BE, LF, %s", end) << be + u16be(lf) << crlf << 0 << be + u16be(lf);
    }
    QTest::newRow("UTF-16, mark alone") << le << QString() << 0 << le;
    // A surrogate without its partner is kept as it stands.
    QTest::newRow("UTF-16, lone surrogate") << le + QByteArray("a\0\x00\xD8", 4) << QStringLiteral("a") + QChar(0xD800)
                                            << 0 << le + QByteArray("a\0\x00\xD8", 4);
    // What only looks like a mark: an odd number of bytes is no UTF-16.
    QTest::newRow("mark, odd length") << QByteArray("\xFF\xFE\xC0") << QStringLiteral("яюА") << 0
                                      << QByteArray("\xFF\xFE\xC0");
    // Mixed breaks: the first one is the file's.
    QTest::newRow("mixed breaks") << QByteArray("a\nb\r\nc\rd") << QStringLiteral("a\r\nb\r\nc\r\nd") << 0
                                  << QByteArray("a\nb\nc\nd");
}

void TstListFormats::filesOfEveryKind() {
    QFETCH(QByteArray, file);
    QFETCH(QString, text);
    QFETCH(int, zeroByteLine);
    QFETCH(QByteArray, saved);
    WriteBytes(path("in.dat"), file);
    const ListText read = LoadListFile(path("in.dat"), kCapacity);
    QCOMPARE(read.text, text);
    QCOMPARE(read.zeroByteLine, zeroByteLine);
    SaveListFile(path("out.dat"), read.text, read.format);
    QCOMPARE(ReadBytes(path("out.dat")), saved);
    // And what was saved reads back the same, without zero bytes now.
    const ListText again = LoadListFile(path("out.dat"), kCapacity);
    QCOMPARE(again.text, text);
    QCOMPARE(again.format, read.format);
    QCOMPARE(again.zeroByteLine, 0);
}

void TstListFormats::notes_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("note");
    QTest::newRow("heading") << "#Фамилия;Имя" << true;
    QTest::newRow("after spaces") << "   # заметка" << true;
    QTest::newRow("hash alone") << "#" << true;
    QTest::newRow("after a tab") << "\t#x" << false; // a tab is no space of the list's rule
    QTest::newRow("inside") << "Иванов #2" << false;
    QTest::newRow("quoted") << "\"#12\";Иванов" << false;
    QTest::newRow("blank") << "   " << false;
    QTest::newRow("empty") << "" << false;
}

void TstListFormats::notes() {
    QFETCH(QString, line);
    QFETCH(bool, note);
    QCOMPARE(IsNoteLine(line), note);
}

void TstListFormats::sizes_data() {
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("bytes") << qint64(512) << "512 байт";
    QTest::newRow("just under a KB") << qint64(1023) << "1023 байт";
    QTest::newRow("KB") << qint64(12800) << "12\u00A0800 байт (12,5 КБ)";
    QTest::newRow("a byte over the limit") << qint64(64) * 1024 * 1024 + 1 << "67\u00A0108\u00A0865 байт (64,0 МБ)";
    QTest::newRow("GB") << qint64(3) * 1024 * 1024 * 1024 << "3\u00A0221\u00A0225\u00A0472 байт (3,0 ГБ)";
}

void TstListFormats::sizes() {
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(SizeText(bytes), text);
}

QTEST_GUILESS_MAIN(TstListFormats)
#include "tst_listformats.moc"
