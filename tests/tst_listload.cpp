// A list file into the editor and back: line breaks made CR LF in the editor, the encoding found
// and kept at saving, every byte through unchanged, a zero byte read as a space; a file that cannot
// be opened or is too long for the editor is refused, saying why, with the editor's text kept.
#include "files/ListFile.h"
#include "util/Cp1251.h"
#include "util/Exceptions.h"
#include "support/Files.h"
#include "support/ListFolder.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QtTest>

#include <unistd.h>

// The private base supplies the folder and the editor, memo_, that the tests share. QObject has to
// stay first in the base list, as moc requires.
class TstListLoad : public QObject, private ListFolder {
    Q_OBJECT
private slots:
    void init();
    void normalise_data();
    void normalise();
    void loadAndSave_data();
    void loadAndSave();
    void encodings_data();
    void encodings();
    void everyByteRoundTrips();
    void randomBytesLoad();
    void loadErrors_data();
    void loadErrors();
    void tooLong_data();
    void tooLong();
};

void TstListLoad::init() { FreshListFolder(); }

void TstListLoad::normalise_data() {
    QTest::addColumn<QByteArray>("in");
    QTest::addColumn<QByteArray>("out");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("CR LF stays") << QByteArray("a\r\nb") << QByteArray("a\r\nb");
    QTest::newRow("lone CR") << QByteArray("a\rb") << QByteArray("a\r\nb");
    QTest::newRow("lone LF") << QByteArray("a\nb") << QByteArray("a\r\nb");
    // Only a CR directly followed by LF counts as one break: the first CR stands alone, the second
    // pairs with the LF, which makes two.
    QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb") << QByteArray("a\r\n\r\nb");
    // In this order the two are not a pair, so each becomes a break of its own.
    QTest::newRow("LF CR") << QByteArray("a\n\rb") << QByteArray("a\r\n\r\nb");
    QTest::newRow("CR at end") << QByteArray("a\r") << QByteArray("a\r\n");
    // Read as LF, CR, CR LF, LF: four breaks.
    QTest::newRow("only breaks") << QByteArray("\n\r\r\n\n") << QByteArray("\r\n\r\n\r\n\r\n");
    // The zero byte is ordinary data at this stage; cutting the text there belongs to loading.
    // Lengths are explicit so the literals don't end at it.
    QTest::newRow("zero byte copied") << QByteArray("a\0\nb", 4) << QByteArray("a\0\r\nb", 5);
    QTest::newRow("high bytes copied") << QByteArray("\xFF\x98\x8D\x8A") << QByteArray("\xFF\x98\x8D\x8A");
}

void TstListLoad::normalise() {
    QFETCH(QByteArray, in);
    QFETCH(QByteArray, out);
    QCOMPARE(NormaliseLineBreaks(in), out);
    // A second pass must change nothing, otherwise every load and save would add blank lines.
    QCOMPARE(NormaliseLineBreaks(out), out);
}

void TstListLoad::loadAndSave_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("entries");
    QTest::addColumn<QByteArray>("saved");
    QTest::newRow("CR LF") << QByteArray("\xC8\xE2\xE0\xED\xEE\xE2\r\n\xCF\xE5\xF2\xF0\xEE\xE2")
                           << QStringLiteral("Иванов\r\nПетров") << 2
                           << QByteArray("\xC8\xE2\xE0\xED\xEE\xE2\r\n\xCF\xE5\xF2\xF0\xEE\xE2");
    QTest::newRow("lone CR") << QByteArray("a\rb\rc") << QStringLiteral("a\r\nb\r\nc") << 3
                             << QByteArray("a\r\nb\r\nc");
    QTest::newRow("lone LF") << QByteArray("a\nb\n") << QStringLiteral("a\r\nb\r\n") << 2
                             << QByteArray("a\r\nb\r\n");
    QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb") << QStringLiteral("a\r\n\r\nb") << 3
                              << QByteArray("a\r\n\r\nb");
    QTest::newRow("LF CR") << QByteArray("a\n\rb") << QStringLiteral("a\r\n\r\nb") << 3 << QByteArray("a\r\n\r\nb");
    QTest::newRow("final line break") << QByteArray("a\r\nb\r\n") << QStringLiteral("a\r\nb\r\n") << 2
                                      << QByteArray("a\r\nb\r\n");
    QTest::newRow("blank last lines") << QByteArray("a\r\n\r\n") << QStringLiteral("a\r\n\r\n") << 2
                                      << QByteArray("a\r\n\r\n");
    QTest::newRow("empty file") << QByteArray() << QString() << 0 << QByteArray();
    // A zero byte no longer ends the text: it is read as a space, and nothing after it is lost.
    QTest::newRow("zero byte read as a space") << QByteArray("a\r\nb\0c\r\nd", 9) << QStringLiteral("a\r\nb c\r\nd") << 3
                                               << QByteArray("a\r\nb c\r\nd");
    QTest::newRow("zero byte first") << QByteArray("\0abc", 4) << QStringLiteral(" abc") << 1 << QByteArray(" abc");
    QTest::newRow("tabs and spaces kept") << QByteArray(" \ta \t\r\n  ") << QStringLiteral(" \ta \t\r\n  ") << 2
                                          << QByteArray(" \ta \t\r\n  ");
    QTest::newRow("no-break and soft hyphen")
        << QByteArray("a\xA0" "b\xAD" "c") << QStringLiteral("a\u00A0b\u00ADc") << 1 << QByteArray("a\xA0" "b\xAD" "c");
}

void TstListLoad::loadAndSave() {
    QFETCH(QByteArray, file);
    QFETCH(QString, text);
    QFETCH(int, entries);
    QFETCH(QByteArray, saved);
    WriteBytes(path("in.dat"), file);
    memo_->SetText(QStringLiteral("старый текст"));
    memo_->SetText(LoadListFile(path("in.dat"), TMemo::Capacity).text);
    QCOMPARE(memo_->Text(), text);
    QCOMPARE(memo_->LinesCount(), entries);
    SaveListFile(path("out.dat"), memo_->Text());
    QCOMPARE(ReadBytes(path("out.dat")), saved);
    // What the program wrote reads back as the same text.
    memo_->SetText(QString());
    memo_->SetText(LoadListFile(path("out.dat"), TMemo::Capacity).text);
    QCOMPARE(memo_->Text(), text);
}

void TstListLoad::encodings_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("encoding"); // ListEncoding
    QTest::addColumn<QByteArray>("saved");
    const int cp = int(ListEncoding::Windows1251), utf8 = int(ListEncoding::Utf8), bom = int(ListEncoding::Utf8WithBom);
    const QByteArray ivanov = QStringLiteral("Иванов").toUtf8(), petrov = QStringLiteral("Петров").toUtf8();
    QTest::newRow("UTF-8") << ivanov + "\n" + petrov + "\n" << QStringLiteral("Иванов\r\nПетров\r\n") << utf8
                           << ivanov + "\r\n" + petrov + "\r\n";
    QTest::newRow("UTF-8, lone CR") << ivanov + "\r" + petrov << QStringLiteral("Иванов\r\nПетров") << utf8
                                    << ivanov + "\r\n" + petrov;
    QTest::newRow("UTF-8 beyond Cyrillic") << QStringLiteral("Zoë Ωmega \U0001F600").toUtf8()
                                           << QStringLiteral("Zoë Ωmega \U0001F600") << utf8
                                           << QStringLiteral("Zoë Ωmega \U0001F600").toUtf8();
    QTest::newRow("byte-order mark") << "\xEF\xBB\xBF" + ivanov + "\r\n" << QStringLiteral("Иванов\r\n") << bom
                                     << "\xEF\xBB\xBF" + ivanov + "\r\n";
    QTest::newRow("byte-order mark, ASCII") << QByteArray("\xEF\xBB\xBFSmith\nJones") << QStringLiteral("Smith\r\nJones")
                                            << bom << QByteArray("\xEF\xBB\xBFSmith\r\nJones");
    QTest::newRow("byte-order mark alone") << QByteArray("\xEF\xBB\xBF") << QString() << bom
                                           << QByteArray("\xEF\xBB\xBF");
    QTest::newRow("UTF-8 and a zero byte") << ivanov + QByteArray("\0", 1) + petrov << QStringLiteral("Иванов Петров")
                                           << utf8 << ivanov + " " + petrov;
    // The zero byte ends nothing: a byte after it that is no UTF-8 makes the whole file Windows-1251.
    QTest::newRow("zero byte, then no UTF-8") << ivanov + QByteArray("\0\xC8", 2) << DecodeCp1251(ivanov) + QStringLiteral(" И")
                                              << cp << ivanov + " \xC8";
    QTest::newRow("Windows-1251") << QByteArray("\xC8\xE2\xE0\xED\xEE\xE2\n") << QStringLiteral("Иванов\r\n") << cp
                                  << QByteArray("\xC8\xE2\xE0\xED\xEE\xE2\r\n");
    QTest::newRow("ASCII") << QByteArray("Smith\nJones") << QStringLiteral("Smith\r\nJones") << cp
                           << QByteArray("Smith\r\nJones");
    // Not UTF-8 throughout: every byte as Windows-1251, saved back unchanged.
    QTest::newRow("mixed") << ivanov + "\r\n\xCF\xE5\xF2\xF0\xEE\xE2"
                           << DecodeCp1251(ivanov) + QStringLiteral("\r\nПетров") << cp
                           << ivanov + "\r\n\xCF\xE5\xF2\xF0\xEE\xE2";
    QTest::newRow("byte-order mark, then Windows-1251") << QByteArray("\xEF\xBB\xBF\xC8\xE2")
                                                        << QStringLiteral("п»їИв") << cp
                                                        << QByteArray("\xEF\xBB\xBF\xC8\xE2");
    QTest::newRow("zero byte inside a character") << QByteArray("\xD0\x98\xD0\0\xB2", 5)
                                                  << QStringLiteral("Р\u0098Р І") << cp
                                                  << QByteArray("\xD0\x98\xD0 \xB2");
    QTest::newRow("overlong form") << QByteArray("a\xC0\xAF") << QStringLiteral("aАЇ") << cp
                                   << QByteArray("a\xC0\xAF");
    QTest::newRow("encoded surrogate") << QByteArray("\xED\xA0\x80") << QStringLiteral("н\u00A0Ђ")
                                       << cp << QByteArray("\xED\xA0\x80");
    // UTF-8 is what decodes and encodes back to the very bytes; a character that stands for
    // broken text in the file itself is no sign of broken UTF-8.
    QTest::newRow("U+FFFD written in UTF-8") << "\xEF\xBF\xBD " + ivanov + "\r\n"
                                              << QStringLiteral("\uFFFD Иванов\r\n") << utf8
                                              << "\xEF\xBF\xBD " + ivanov + "\r\n";
    QTest::newRow("U+FFFD after a byte-order mark") << "\xEF\xBB\xBF" + ivanov + "\xEF\xBF\xBD"
                                                    << QStringLiteral("Иванов\uFFFD") << bom
                                                    << "\xEF\xBB\xBF" + ivanov + "\xEF\xBF\xBD";
    QTest::newRow("U+FFFD beside a broken sequence") << QByteArray("\xEF\xBF\xBD\xC0\xAF")
                                                     << DecodeCp1251("\xEF\xBF\xBD\xC0\xAF") << cp
                                                     << QByteArray("\xEF\xBF\xBD\xC0\xAF");
    QTest::newRow("a second byte-order mark") << "\xEF\xBB\xBF\xEF\xBB\xBF" + ivanov
                                              << QStringLiteral("\uFEFFИванов") << bom
                                              << "\xEF\xBB\xBF\xEF\xBB\xBF" + ivanov;
    QTest::newRow("overlong zero (modified UTF-8)") << ivanov + "\xC0\x80" << DecodeCp1251(ivanov + "\xC0\x80") << cp
                                                    << ivanov + "\xC0\x80";
    QTest::newRow("overlong three-byte form") << ivanov + "\xE0\x80\xAF" << DecodeCp1251(ivanov + "\xE0\x80\xAF")
                                              << cp << ivanov + "\xE0\x80\xAF";
    QTest::newRow("surrogate pair in CESU-8") << ivanov + "\xED\xA0\xBD\xED\xB8\x80"
                                              << DecodeCp1251(ivanov + "\xED\xA0\xBD\xED\xB8\x80") << cp
                                              << ivanov + "\xED\xA0\xBD\xED\xB8\x80";
    QTest::newRow("cut inside the last character") << ivanov + "\xD0" << DecodeCp1251(ivanov + "\xD0") << cp
                                                   << ivanov + "\xD0";
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << DecodeCp1251("\xF4\x90\x80\x80") << cp
                                     << QByteArray("\xF4\x90\x80\x80");
}

void TstListLoad::encodings() {
    QFETCH(QByteArray, file);
    QFETCH(QString, text);
    QFETCH(int, encoding);
    QFETCH(QByteArray, saved);
    WriteBytes(path("in.dat"), file);
    const ListEncoding read = LoadListFile(path("in.dat"), TMemo::Capacity).format.encoding;
    memo_->SetText(LoadListFile(path("in.dat"), TMemo::Capacity).text);
    QCOMPARE(memo_->Text(), text);
    QCOMPARE(int(read), encoding);
    // Saved in the encoding it was read in (with CR LF); that reads back the same.
    SaveListFile(path("out.dat"), memo_->Text(), read);
    QCOMPARE(ReadBytes(path("out.dat")), saved);
    const ListText again = LoadListFile(path("out.dat"), TMemo::Capacity);
    QCOMPARE(again.text, text);
    if (!text.isEmpty() || read == ListEncoding::Utf8WithBom)
        QCOMPARE(int(again.format.encoding), encoding);
}

void TstListLoad::everyByteRoundTrips() {
    // Every byte but zero, CR and LF, in short CR LF lines, through a real editor.
    QByteArray file;
    for (int b = 1; b < 256; ++b) {
        if (b == '\r' || b == '\n')
            continue;
        file += char(b);
        if (b % 16 == 0)
            file += "\r\n";
    }
    WriteBytes(path("all.dat"), file);
    memo_->SetText(LoadListFile(path("all.dat"), TMemo::Capacity).text);
    QCOMPARE(memo_->Text(), DecodeCp1251(file));
    QVERIFY(memo_->Text().contains(QChar(0x98)));
    SaveListFile(path("again.dat"), memo_->Text());
    QCOMPARE(ReadBytes(path("again.dat")), file);
}

void TstListLoad::randomBytesLoad() {
    QRandomGenerator random(1251);
    QByteArray file(1 << 20, Qt::Uninitialized);
    for (char& c : file)
        c = char(random.bounded(1, 256)); // no zero byte, so all of it loads
    WriteBytes(path("noise.dat"), file);
    memo_->SetText(LoadListFile(path("noise.dat"), TMemo::Capacity).text);
    QCOMPARE(memo_->Text(), DecodeCp1251(NormaliseLineBreaks(file)));
    SaveListFile(path("noise2.dat"), memo_->Text());
    QCOMPARE(ReadBytes(path("noise2.dat")), NormaliseLineBreaks(file));
}

void TstListLoad::loadErrors_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind"); // 0 missing, 1 folder, 2 under a plain file, 3 unreadable
    QTest::addColumn<QString>("cause");
    QTest::newRow("missing file") << "none.dat" << 0 << "такого файла нет";
    QTest::newRow("folder") << "folder.dat" << 1 << "это папка, а не файл";
    QTest::newRow("under a plain file") << "plain/x.dat" << 2 << "такого файла нет";
    QTest::newRow("unreadable") << "secret.dat" << 3 << "нет права читать этот файл";
}

void TstListLoad::loadErrors() {
    QFETCH(QString, name);
    QFETCH(int, kind);
    QFETCH(QString, cause);
    WriteBytes(path("plain"), "x");
    if (kind == 1)
        QVERIFY(QDir().mkdir(path(name)));
    if (kind == 3) {
        if (geteuid() == 0)
            QSKIP("root reads every file");
        WriteBytes(path(name), "a");
        QVERIFY(QFile::setPermissions(path(name), QFileDevice::WriteOwner));
    }
    memo_->SetText(QStringLiteral("kept"));
    try {
        memo_->SetText(LoadListFile(path(name), TMemo::Capacity).text);
        QFAIL("no error raised");
    } catch (const EFOpenError& e) {
        // The library's words, then in the user's what happened and what to do.
        const QStringList lines = e.Message().split(u'\n');
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], QStringLiteral("Cannot open file ") + path(name));
        QVERIFY2(lines[1].startsWith(QStringLiteral("Список не открыт: ") + cause), qPrintable(lines[1]));
    }
    QCOMPARE(memo_->Text(), QStringLiteral("kept"));
}

void TstListLoad::tooLong_data() {
    QTest::addColumn<qint64>("size");
    QTest::addColumn<char>("fill");
    QTest::addColumn<QString>("told"); // the file's size as the message gives it
    const QLocale ru(QLocale::Russian);
    // Sparse: the size alone refuses it, before anything is read.
    QTest::newRow("file over capacity") << qint64(TMemo::Capacity + 1) << '\0'
                                        << ru.toString(qint64(TMemo::Capacity + 1)) + QStringLiteral(" байт (64,0 МБ)");
    // Lone LFs double in length when they become CR LF.
    QTest::newRow("grows over capacity") << qint64(TMemo::Capacity / 2 + 1) << '\n'
                                         << ru.toString(qint64(TMemo::Capacity + 2)) + QStringLiteral(" знаков");
}

void TstListLoad::tooLong() {
    QFETCH(qint64, size);
    QFETCH(char, fill);
    QFETCH(QString, told);
    {
        QFile f(path("big.dat"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        if (fill == '\0') {
            QVERIFY(f.resize(size));
        } else {
            const QByteArray block(1 << 20, fill);
            qint64 left = size;
            while (left > 0) {
                const qint64 n = qMin<qint64>(left, block.size());
                QCOMPARE(f.write(block.constData(), n), n);
                left -= n;
            }
        }
    }
    memo_->SetText(QStringLiteral("kept"));
    QVERIFY_THROWS_EXCEPTION(EOutOfResources, memo_->SetText(LoadListFile(path("big.dat"), TMemo::Capacity).text));
    try {
        memo_->SetText(LoadListFile(path("big.dat"), TMemo::Capacity).text);
    } catch (const EOutOfResources& e) {
        // The library's words, then the file, its size and the limit.
        const QStringList lines = e.Message().split(u'\n');
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], QStringLiteral("Text exceeds memo capacity"));
        QVERIFY2(lines[1].contains(path("big.dat")) && lines[1].contains(told) &&
                     lines[1].contains(QLocale(QLocale::Russian).toString(qint64(TMemo::Capacity))),
                 qPrintable(lines[1]));
        QVERIFY(lines[1].endsWith(QStringLiteral("Разделите список на несколько файлов поменьше")));
    }
    QCOMPARE(memo_->Text(), QStringLiteral("kept"));
}

QTEST_MAIN(TstListLoad)
#include "tst_listload.moc"
