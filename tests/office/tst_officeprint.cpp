// Printing through the office into the test scheduler's PDF queue, and the failures the
// office itself would pass over in silence.
#include "OfficeFixture.h"

#include "office/Failure.h"
#include "util/Exceptions.h"
#include "office/Office.h"

#include <QElapsedTimer>

#include <cups/cups.h>
#include <QTemporaryDir>
#include <QtTest>

using namespace officetest;

class TestOfficePrint : public QObject {
    Q_OBJECT

    std::unique_ptr<IOfficeServer> server_;
    QTemporaryDir tmp_;
    QString queue_, pdfDir_, template_;

    QStringList Pdfs() const { return QDir(pdfDir_).entryList({QStringLiteral("*.pdf")}, QDir::Files); }

    // Waits until the queue is empty and no PDF is still being written.
    void WaitForQueue() {
        QElapsedTimer t;
        t.start();
        QString jobs;
        while (t.elapsed() < 30000) {
            // An absent queue has no jobs either.
            if (!Run(QStringLiteral("lpstat"), {QStringLiteral("-o"), queue_}, &jobs) || jobs.trimmed().isEmpty())
                break;
            QThread::msleep(100);
        }
        QThread::msleep(300);
    }

    void PrintGreeting(const QString& name) {
        officetest::PrintGreeting(*server_, template_, tmp_.path() + QStringLiteral("/~~Tmp.doc"), name);
    }

    // Recreates the test queue with its driver and makes it the default again.
    void RestoreQueue() {
        QString out;
        QStringList args{"-p", queue_, "-E", "-v", "cups-pdf:/" + queue_};
        if (!qEnvironmentVariableIsEmpty("VELMORA_TEST_PPD"))
            args << "-P" << qEnvironmentVariable("VELMORA_TEST_PPD");
        QVERIFY2(Run(QStringLiteral("lpadmin"), args, &out), qPrintable(out));
        QVERIFY2(Run(QStringLiteral("lpadmin"), {"-d", queue_}, &out), qPrintable(out));
    }

    // The error of one greeting, or empty when it printed.
    QString PrintError(const QString& name) {
        try {
            PrintGreeting(name);
        } catch (const EOleException& e) {
            return e.Message();
        }
        return {};
    }

private slots:
    void initTestCase() {
        queue_ = qEnvironmentVariable("VELMORA_TEST_QUEUE");
        pdfDir_ = qEnvironmentVariable("VELMORA_TEST_PDF_DIR");
        if (queue_.isEmpty() || pdfDir_.isEmpty())
            QSKIP("needs the print queue of scripts/with-office-env.sh");
        template_ = tmp_.path() + QStringLiteral("/Поздравление.fodt");
        WriteBytes(template_, FlatOdf(QStringLiteral("<text:p>Дорогой @1!</text:p><text:p>С праздником.</text:p>")));
        server_ = CreateLibreOfficeServer();
        server_->Connect();
    }

    void cleanupTestCase() {
        if (server_)
            server_->Disconnect();
    }

    void oneGreetingIsOnePdfPage() {
        WaitForQueue();
        const QStringList before = Pdfs();
        PrintGreeting(QStringLiteral("Иванов Иван"));
        WaitForQueue();
        QStringList added = Pdfs();
        for (const QString& old : before)
            added.removeAll(old);
        QCOMPARE(added.size(), 1);
        QString info;
        QVERIFY(Run(QStringLiteral("pdfinfo"), {QDir(pdfDir_).filePath(added.first())}, &info));
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))), qPrintable(info));
    }

    // The queue shows whose greeting prints, as the name is (Velmora gives the job its title);
    // the saved temporary document keeps its name.
    void jobsTitledAfterRecipients() {
        WaitForQueue();
        const QStringList names{QStringLiteral("Иванов Иван Иванович"), QStringLiteral("Петрова Анна-Мария"),
                                QStringLiteral("Ёлкин Пётр / Ёлкина Ольга")};
        for (const QString& name : names)
            PrintGreeting(name);
        WaitForQueue();
        cups_job_t* jobs = nullptr;
        const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue_.toUtf8().constData(), 0, CUPS_WHICHJOBS_ALL);
        QStringList titles;
        for (int i = 0; i < n; ++i)
            titles << QString::fromUtf8(jobs[i].title);
        cupsFreeJobs(n, jobs);
        QVERIFY2(titles.size() >= 3, qPrintable(titles.join(", ")));
        QCOMPARE(titles.mid(titles.size() - 3), names);
        QVERIFY(QFileInfo::exists(tmp_.path() + QStringLiteral("/~~Tmp.doc")));
    }

    void unusableQueueRaises_data() {
        QTest::addColumn<QString>("breakCmd");
        QTest::addColumn<QStringList>("breakArgs");
        QTest::addColumn<QString>("mendCmd");
        QTest::addColumn<QStringList>("mendArgs");
        // "absent" comes last: the office learns of printers only when it starts. Another
        // printer stays installed, so that the error is about ours.
        QTest::newRow("stopped") << "cupsdisable" << QStringList{} << "cupsenable" << QStringList{};
        QTest::newRow("rejecting jobs") << "cupsreject" << QStringList{} << "cupsaccept" << QStringList{};
        QTest::newRow("absent") << "lpadmin" << QStringList{"-x"} << "lpadmin" << QStringList{"-d"};
    }

    void unusableQueueRaises() {
        QFETCH(QString, breakCmd);
        QFETCH(QStringList, breakArgs);
        QFETCH(QString, mendCmd);
        QFETCH(QStringList, mendArgs);
        WaitForQueue();
        const QStringList before = Pdfs();
        QString out;
        const QString other = queue_ + QStringLiteral("-other");
        if (breakCmd == "lpadmin")
            QVERIFY2(Run(QStringLiteral("lpadmin"), {"-p", other, "-E", "-v", "file:///dev/null"}, &out), qPrintable(out));
        QVERIFY2(Run(breakCmd, breakArgs << queue_, &out), qPrintable(out));
        const QString error = PrintError(QStringLiteral("Петров Пётр"));
        if (breakCmd == "lpadmin") {
            RestoreQueue();
            Run(QStringLiteral("lpadmin"), {"-x", other});
        } else {
            QVERIFY2(Run(mendCmd, mendArgs << queue_, &out), qPrintable(out));
        }
        QVERIFY2(error.contains(queue_), qPrintable(error));
        WaitForQueue();
        QCOMPARE(Pdfs(), before);
        QVERIFY(!server_->ActiveDocument());
    }

    // With no printer at all the office reports a stand-in of its own; the error says what to do.
    // Once a printer is there again, the next greeting prints without a restart of the program.
    void noPrinterAtAll() {
        WaitForQueue();
        QString out;
        QVERIFY2(Run(QStringLiteral("lpadmin"), {"-x", queue_}, &out), qPrintable(out));
        server_->Disconnect();
        server_->EndOffice(); // the next office starts without a printer
        const QString error = PrintError(QStringLiteral("Сидоров"));
        RestoreQueue();
        QCOMPARE(error, office::FailureText(office::Failure::NoPrinterInstalled, {}));
        const QStringList before = Pdfs();
        QCOMPARE(PrintError(QStringLiteral("Сидоров")), QString());
        WaitForQueue();
        QCOMPARE(Pdfs().size(), before.size() + 1);
    }
};

QTEST_GUILESS_MAIN(TestOfficePrint)
#include "tst_officeprint.moc"
