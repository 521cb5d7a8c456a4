// Every error the office and printer layer can raise, as the user reads it: Russian, naming
// what failed by the facts the user knows, saying what to do, and a system error only when it
// is the cause.
#include "office/Failure.h"
#include "office/LibreOffice.h"
#include "office/Module.h"

#include <QRegularExpression>
#include <QtTest>

#include <cerrno>
#include <cstring>

using office::Failure;
using office::FailureFacts;
using office::Operation;

namespace {

// Its Cyrillic letters and its space must reach the user unchanged. It also holds Latin letters,
// so text() takes it out before it looks for English words.
const QString kPath = QStringLiteral("/home/анна/Поздравления/шаблон 1.doc");
const QString kPrinter = QStringLiteral("Office_Laser");
const QString kProgram = QStringLiteral("/usr/lib/libreoffice/program/soffice");
// English on purpose: a row that lists it in named wants the office's own words shown to the user,
// while text() takes it out before judging the language of the rest.
const QString kDetail = QStringLiteral("SfxBaseModel::impl_store failed: 0x507");

// One case for text(): a kind, the facts handed over with it, and the pieces its text must
// contain. The list is a lower bound. A text may say more, and a row with an empty list still goes
// through the general checks on wording.
struct Row {
    Failure kind;
    FailureFacts facts;
    QStringList named; // what the text must show of the facts
};

// Built from the errno value at run time, so that no row fixes the wording of a message whose
// language follows the locale.
QString SystemError(int e) { return QString::fromLocal8Bit(std::strerror(e)); }

// One row per kind, each with the facts its raise sites give.
QList<Row> Rows() {
    const auto bound = std::chrono::milliseconds(120'000);
    return {
        {Failure::ModuleMissing, {.detail = QStringLiteral("libvelmora-office.so: cannot open")}, {"libvelmora-office.so"}},
        {Failure::ModuleNoMemory, {.detail = QStringLiteral("libicudata.so.72: failed to map segment from shared object")},
         {"не хватает памяти", "libicudata.so.72: failed to map segment from shared object", "без ограничения памяти"}},
        {Failure::ModuleLibraryMissing, {.path = QStringLiteral("libcups.so.2")}, {"«libcups.so.2»", "Установите пакет"}},
        {Failure::ModuleNotLoaded, {.detail = QStringLiteral("libvelmora-office.so: undefined symbol: rtl_uString_new")},
         {"undefined symbol: rtl_uString_new", "LibreOffice Writer"}},
        {Failure::ProfileNotMade, {.path = kPath, .systemError = EACCES}, {kPath, SystemError(EACCES)}},
        {Failure::OfficeNotInstalled, {.program = QStringLiteral("soffice")}, {"soffice", "LibreOffice Writer"}},
        {Failure::OfficeIncomplete, {.path = kPath}, {kPath, "LibreOffice Writer"}},
        {Failure::OfficeNotStarted, {.program = kProgram, .systemError = ENOEXEC}, {kProgram, SystemError(ENOEXEC)}},
        {Failure::OfficeExitedAtStart, {}, {"LibreOffice Writer"}},
        {Failure::OfficeStartEnded, {}, {}},
        {Failure::OfficeStartTimedOut, {.bound = std::chrono::milliseconds(30'000)}, {"30 с"}},
        {Failure::OfficeUnreachable, {.operation = Operation::Starting, .detail = kDetail}, {kDetail}},
        {Failure::OfficeUnfit, {}, {}},
        {Failure::OfficeHung, {.operation = Operation::Saving, .bound = bound}, {"2 мин", "при сохранении документа"}},
        {Failure::OfficeWaitEnded, {.operation = Operation::Opening}, {"при открытии документа"}},
        {Failure::ConnectionLost, {}, {}},
        {Failure::CallFailed, {.operation = Operation::Replacing, .detail = kDetail}, {"при замене текста", kDetail}},
        {Failure::NoDocument, {}, {}},
        {Failure::ReplaceAllUnsupported, {}, {}},
        {Failure::DocumentMissing, {.path = kPath}, {kPath}},
        {Failure::DocumentNotADocument, {.operation = Operation::Opening, .path = kPath, .detail = "type detection failed"}, {kPath}},
        {Failure::DocumentDamaged, {.path = kPath}, {kPath}},
        {Failure::DocumentPassword, {.path = kPath}, {kPath}},
        {Failure::DocumentNotOpened, {.operation = Operation::Opening, .path = kPath, .detail = kDetail}, {kPath, kDetail}},
        {Failure::FileNameUnusable, {.path = kPath}, {kPath}},
        {Failure::StoreNoSpace, {.path = kPath}, {kPath}},
        {Failure::StoreLocked, {.path = kPath}, {kPath}},
        {Failure::StoreFailed, {.operation = Operation::Saving, .path = kPath, .detail = kDetail}, {kPath, kDetail}},
        {Failure::NoPrinterInstalled, {}, {}},
        {Failure::PrinterMissing, {.printer = kPrinter}, {kPrinter}},
        {Failure::PrinterUnavailable, {.printer = kPrinter, .detail = QStringLiteral("Forbidden")}, {kPrinter}},
        {Failure::PrinterStopped, {.printer = kPrinter}, {kPrinter}},
        {Failure::PrinterNotAccepting, {.printer = kPrinter}, {kPrinter}},
        {Failure::JobRefused, {.printer = kPrinter}, {kPrinter}},
        {Failure::JobRefused, {.printer = kPrinter, .detail = kDetail}, {kPrinter, kDetail}},
        {Failure::JobNotConfirmed, {.printer = kPrinter}, {kPrinter}},
        {Failure::JobCancelled, {.printer = kPrinter}, {kPrinter}},
        {Failure::QueueFull, {.printer = kPrinter, .bound = std::chrono::milliseconds(600'000)}, {kPrinter, "10 мин"}},
        {Failure::QueueWaitEnded, {.printer = kPrinter}, {kPrinter}},
        {Failure::SchedulerUnreachable, {}, {"Служба печати"}},
        {Failure::SchedulerNoAnswer, {.bound = std::chrono::milliseconds(5'000)}, {"Служба печати", "5 с"}},
        {Failure::SchedulerWaitEnded, {}, {"службы печати прервано"}},
        {Failure::PrinterListUnavailable, {.detail = QStringLiteral("Forbidden")}, {"Служба печати", "Forbidden"}},
        {Failure::ChosenPrinterMissing, {.printer = kPrinter, .printers = {"PDF", "Laser_2"}},
         {kPrinter, "«PDF», «Laser_2»", "«Настройка»"}},
        {Failure::ChosenPrinterMissing, {.printer = kPrinter}, {kPrinter, "«Настройка»"}},
        {Failure::DefaultPrinterMissing, {.printer = kPrinter, .printers = {"PDF"}}, {kPrinter, "«PDF»"}},
        {Failure::NoDefaultPrinter, {.printers = {"PDF", "Laser_2"}}, {"«PDF», «Laser_2»", "«Настройка»"}},
        {Failure::PrinterUnknownToOffice, {.printer = kPrinter}, {kPrinter}},
        {Failure::NoWindowHere, {}, {"DISPLAY", "«Держать WORD открытым  во время печати»"}},
        {Failure::NoWindowHere, {.detail = "wayland"}, {"libreoffice-gtk3", "«Вместо печати предв.просмотр»"}},
        {Failure::PreviewNoDisplay, {}, {"«Вместо печати предв.просмотр»"}},
        {Failure::PreviewNoWindow, {}, {}},
        {Failure::PreviewFailed, {}, {}},
    };
}

// The names a Russian text may carry as they are: our program, the office, the file formats.
const QStringList kNames{"LibreOffice Writer", "Velmora", "DOC, DOCX, ODT", "RTF", "«Держать WORD открытым  во время печати»",
                         "DISPLAY", "XWayland", "Wayland", "libreoffice-gtk3", "LibreOffice"};

} // namespace

// QTest::addColumn and QFETCH carry these types through QVariant, which needs them declared as
// metatypes. The macro has to stand outside any namespace and before the first use of the types as
// a column.
Q_DECLARE_METATYPE(office::Failure)
Q_DECLARE_METATYPE(office::FailureFacts)

class TestFailureText : public QObject {
    Q_OBJECT
private slots:
    // Counts on the kinds being numbered from 0 to kFailureKinds - 1 without gaps. A kind added
    // without a row in Rows() fails here with its number, so its text cannot go unchecked. The set
    // makes a kind with two rows count once.
    void everyKindHasARow() {
        QSet<int> kinds;
        for (const Row& row : Rows())
            kinds.insert(int(row.kind));
        for (int k = 0; k < office::kFailureKinds; ++k)
            QVERIFY2(kinds.contains(k), qPrintable(QStringLiteral("no row for kind %1").arg(k)));
    }

    // The tag of a row is the number of its kind, the same number that everyKindHasARow() prints
    // for a missing one.
    void text_data() {
        QTest::addColumn<office::Failure>("kind");
        QTest::addColumn<office::FailureFacts>("facts");
        QTest::addColumn<QStringList>("named");
        for (const Row& row : Rows())
            QTest::newRow(qPrintable(QString::number(int(row.kind)))) << row.kind << row.facts << row.named;
    }
    // Works in two halves. The first looks at the whole text for the expected facts and a finished
    // form; the second takes out all that may rightly be in Latin letters and judges the language
    // of what is left.
    void text() {
        QFETCH(office::Failure, kind);
        QFETCH(office::FailureFacts, facts);
        QFETCH(QStringList, named);
        const QString text = office::FailureText(kind, facts);
        QVERIFY(!text.trimmed().isEmpty());
        for (const QString& fact : named)
            QVERIFY2(text.contains(fact), qPrintable(fact + QStringLiteral(" is missing from: ") + text));
        // The error box ends it with a full stop; no placeholder is left unfilled.
        QVERIFY2(text.back().isLetter(), qPrintable(text));
        // QString::arg() fills the numbered marks, so a text with more marks than arguments would
        // still show one, such as %2.
        QVERIFY2(!text.contains(QRegularExpression(QStringLiteral("%\\d"))), qPrintable(text));

        // Russian words, and no English sentence once the facts and the names are taken out.
        QString words = text;
        // The order matters: facts go first, then the names, and in kNames a longer name stands
        // before a shorter one that it contains. Taking out "LibreOffice" before "LibreOffice
        // Writer" would leave "Writer" behind, which the check for English below would report.
        // Facts that a row does not use are empty and skipped.
        for (const QString& fact : QStringList{facts.path, facts.printer, facts.program, facts.detail} + facts.printers + kNames)
            if (!fact.isEmpty())
                words.remove(fact);
        // The ModuleMissing row holds this name inside a longer detail. Where a text shows the
        // name alone, removing the whole detail finds no match, so the name is removed by itself.
        words.remove(QStringLiteral("libvelmora-office.so"));
        if (facts.systemError)
            words.remove(SystemError(facts.systemError)); // in the user's language, English here
        // Searches what is left, not the full text, because the Cyrillic in kPath alone would
        // satisfy it. Ё and ё are listed separately since they lie outside the ranges А-Я and а-я
        // in Unicode.
        QVERIFY2(words.contains(QRegularExpression(QStringLiteral("[А-Яа-яЁё]{3,}"))), qPrintable(text));
        // A whole word of two or more Latin letters counts as English; a single letter does not.
        const QRegularExpression english(QStringLiteral("\\b[A-Za-z]{2,}\\b"));
        // Prints the remainder instead of the full text, so the word that was not expected is easy
        // to find.
        QVERIFY2(!words.contains(english), qPrintable(words));

        // The error itself carries the same text.
        const office::OfficeError error(kind, facts);
        QCOMPARE(error.Message(), text);
        QCOMPARE(error.Kind(), kind);
    }

    // Where the office or the print service gives no words of its own (only blanks or stops), no
    // kind leaves the user a bare "OLE error" code: each code carries a Russian text.
    void noBareCodeWithoutWords() {
        for (const Row& row : Rows()) {
            FailureFacts facts = row.facts;
            facts.detail = QStringLiteral(" .\r\n");
            const QString text = office::FailureText(row.kind, facts);
            QVERIFY2(!text.contains(QStringLiteral("OLE error")), qPrintable(text));
            QVERIFY2(!office::ErrorMessage(QString(), office::FailureCode(row.kind)).startsWith(QStringLiteral("OLE error")),
                     qPrintable(QString::number(int(row.kind))));
        }
    }

    // A system error appears only for the kinds where it is the cause, and only when given.
    void systemErrorOnlyWhereItIsTheCause() {
        for (const Row& row : Rows()) {
            FailureFacts facts = row.facts;
            // Replaces the value a row may have, such as EACCES for ProfileNotMade. No row uses
            // EBADF itself, so its message in a text can only come from this field.
            facts.systemError = EBADF;
            // A further kind that has a system error as its cause must be added here as well as in
            // Rows().
            const bool cause = row.kind == Failure::ProfileNotMade || row.kind == Failure::OfficeNotStarted;
            // Comparing with cause checks both directions: the message must appear for the two
            // kinds above and must be absent for the others.
            QVERIFY2(office::FailureText(row.kind, facts).contains(SystemError(EBADF)) == cause,
                     qPrintable(office::FailureText(row.kind, facts)));
        }
    }

    // With the print service stopped the user is told just that: no error number read after
    // the failed connect is glued on.
    void stoppedSchedulerIsToldAsSuch() {
        const QByteArray server = qgetenv("CUPS_SERVER");
        // CUPS takes a value that starts with a slash as the path of a local socket. The folder
        // does not exist, so connecting fails whether or not a print service runs on the machine.
        qputenv("CUPS_SERVER", QFile::encodeName(QDir::tempPath() + QStringLiteral("/no-such-folder/cups.sock")));
        // If the call returns without an error, message stays empty and the comparison below
        // fails, as a failure text is never allowed to be empty.
        Failure kind{};
        QString message;
        try {
            office::OfficeModule().UnfinishedJobs(kPrinter, std::chrono::milliseconds(2000));
        } catch (const office::OfficeError& e) {
            kind = e.Kind();
            message = e.Message();
        }
        // Put back before the comparisons, because a failed QCOMPARE leaves the function at once.
        // A null value means that the variable was not set at all, which differs from set but
        // empty.
        if (server.isNull())
            qunsetenv("CUPS_SERVER");
        else
            qputenv("CUPS_SERVER", server);
        QCOMPARE(int(kind), int(Failure::SchedulerUnreachable));
        // The expected text is made with no facts, so a detail or a system error added to the
        // message would break the equality.
        QCOMPARE(message, office::FailureText(Failure::SchedulerUnreachable, {}));
    }

    // A module that cannot be loaded is told for why: never "install again" for a memory limit
    // or a library of the office's or the print system's that is missing.
    void moduleLoadFailures_data() {
        QTest::addColumn<QString>("loader"); // what dlerror says
        QTest::addColumn<int>("error");      // errno after the load
        QTest::addColumn<office::Failure>("kind");
        QTest::addColumn<QString>("named");
        QTest::newRow("memory limit, a library's segment")
            << "libicudata.so.72: failed to map segment from shared object" << 0 << Failure::ModuleNoMemory
            << "failed to map segment";
        QTest::newRow("memory limit, zero-fill pages")
            << "/usr/lib/libreoffice/program/libmergedlo.so: cannot map zero-fill pages" << 0 << Failure::ModuleNoMemory
            << "zero-fill";
        QTest::newRow("memory, the system's words") << QString::fromLocal8Bit(std::strerror(ENOMEM)) << ENOMEM
                                                   << Failure::ModuleNoMemory << "";
        QTest::newRow("a library not installed")
            << "libcups.so.2: cannot open shared object file: No such file or directory" << ENOENT
            << Failure::ModuleLibraryMissing << "«libcups.so.2»";
        QTest::newRow("a library named by its path")
            << "/usr/lib/libreoffice/program/libuno_cppu.so.3: cannot open shared object file: No such file or directory"
            << ENOENT << Failure::ModuleLibraryMissing << "«libuno_cppu.so.3»";
        QTest::newRow("another version of the office")
            << "/usr/lib/velmora/libvelmora-office.so: undefined symbol: _ZN3rtl8OUString" << 0
            << Failure::ModuleNotLoaded << "undefined symbol";
        QTest::newRow("not a library") << "/usr/lib/velmora/libvelmora-office.so: invalid ELF header" << ENOEXEC
                                       << Failure::ModuleNotLoaded << "invalid ELF header";
    }
    void moduleLoadFailures() {
        QFETCH(QString, loader);
        QFETCH(int, error);
        QFETCH(office::Failure, kind);
        QFETCH(QString, named);
        const office::ModuleLoadError failed = office::ModuleLoadFailure(loader, error);
        QCOMPARE(int(failed.kind), int(kind));
        const QString text = office::FailureText(failed.kind, failed.facts);
        QVERIFY2(text.contains(named), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("Установите Velmora заново")), qPrintable(text));
    }

    // Whole minutes are told in minutes and other values in seconds: 600 000 ms gives 10 minutes,
    // but 90 000 ms is one and a half and stays 90 seconds. A fraction is written with the Russian
    // decimal comma, so 1 500 ms reads "1,5 с".
    void durations_data() {
        QTest::addColumn<int>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("minutes") << 600'000 << QStringLiteral("10 мин");
        QTest::newRow("seconds") << 30'000 << QStringLiteral("30 с");
        QTest::newRow("not whole minutes") << 90'000 << QStringLiteral("90 с");
        QTest::newRow("part of a second") << 1'500 << QStringLiteral("1,5 с");
    }
    void durations() {
        QFETCH(int, ms);
        QFETCH(QString, text);
        QCOMPARE(office::Duration(std::chrono::milliseconds(ms)), text);
    }

    // The code each kind carries, by group; an office that started unfit is a start failure
    // whose code still says what it lacks.
    void codes_data() {
        // These rows are samples, not the full list of kinds, so a new kind is not caught here.
        // Two pairs share a code: the first two rows, and the unfit office with the missing
        // document.
        QTest::addColumn<Failure>("kind");
        QTest::addColumn<uint>("code");
        QTest::newRow("exited at start") << Failure::OfficeExitedAtStart << 0x80080005u;
        QTest::newRow("module missing") << Failure::ModuleMissing << 0x80080005u;
        QTest::newRow("unfit office") << Failure::OfficeUnfit << 0x80004002u;
        QTest::newRow("no document") << Failure::NoDocument << 0x80004002u;
        QTest::newRow("hung") << Failure::OfficeHung << 0x800705B4u;
        QTest::newRow("disk full") << Failure::StoreNoSpace << 0x80030103u;
        QTest::newRow("printer gone") << Failure::ChosenPrinterMissing << 0x80040201u;
        QTest::newRow("preview failed") << Failure::PreviewFailed << 0x80004005u;
    }
    void codes() {
        QFETCH(Failure, kind);
        QFETCH(uint, code);
        // The facts are left empty because the code is expected from the kind alone. The cast lets
        // codes with the top bit set compare equal to the unsigned literals.
        QCOMPARE(uint(office::OfficeError(kind, {}).ErrorCode()), code);
    }
};

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestFailureText)
#include "tst_failuretext.moc"
