// The sample following the list, against the recording sample maker and a recording view: made once
// the cursor rests, one at a time and only for the line the cursor rests on, what each answer
// shows, and the lines and templates that need no office at all.
#include "support/FakeSamples.h"
#include "support/Files.h"

#include "printing/SampleFollower.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(SampleResult)

namespace {

// Every call of the follower, in order, as "Call:argument".
struct RecordingView final : ISampleView {
    QStringList calls;
    bool outdated = false;
    QByteArray pdf;

    void ShowPerson(const QString& person) override { calls << QStringLiteral("Person:") + person; }
    void ShowPreparing() override { calls << QStringLiteral("Preparing"); }
    void ShowBlank() override { calls << QStringLiteral("Blank"); }
    void ShowPage(const QByteArray& shown, const QStringList& lacking) override {
        pdf = shown;
        calls << QStringLiteral("Page:") + lacking.join(u',');
    }
    void ShowMessage(const QString& text) override { calls << QStringLiteral("Message:") + text; }
    void ShowFailure(const QString& message) override { calls << QStringLiteral("Failure:") + message; }
    void MarkOutdated(bool on) override { outdated = on; }

    // The calls that show something in place of the page (the title and the mark left out).
    QStringList Shown() const {
        QStringList shown;
        for (const QString& call : calls)
            if (!call.startsWith(QStringLiteral("Person:")))
                shown << call;
        return shown;
    }
};

struct Fixture {
    QTemporaryDir dir;
    FakeSamplesLog log;
    FakeSamples maker{log};
    RecordingView view;
    SampleFollower follower{maker, view};
    QString tpl;

    Fixture() {
        tpl = dir.path() + QStringLiteral("/Шаблон.doc");
        WriteBytes(tpl, "x");
    }
    SampleInputs Line(const QString& line) const { return {line, tpl}; }
    // Starts on the line and waits for its first sample.
    void StartOn(const QString& line) {
        follower.Start(Line(line));
        QTRY_VERIFY_WITH_TIMEOUT(!follower.Making() && view.Shown().size() >= 2, 5000);
    }
};

} // namespace

class TstSampleFollower : public QObject {
    Q_OBJECT
private slots:
    void startMakesTheLineAtOnce();
    void titleNamesColumnOne_data();
    void titleNamesColumnOne();
    void movesInQuickSuccessionMakeOneSampleForTheLast();
    void noSampleBeforeTheCursorRests();
    void whatEachAnswerShows_data();
    void whatEachAnswerShows();
    void linesAndTemplatesThatNeedNoOffice_data();
    void linesAndTemplatesThatNeedNoOffice();
    void outdatedWhileTheNextIsMade();
    void backToTheShownLineMakesNothing();
    void answerForALineLeftBehindIsNotShown();
    void templateChangedOnDiskIsMadeAgain();
    void heldMakesNothingUntilLetGo();
    void stoppedLetsGoAndDropsTheAnswer();
};

void TstSampleFollower::startMakesTheLineAtOnce() {
    Fixture fx;
    fx.log.hold = true;
    fx.follower.Start(fx.Line(QStringLiteral("  Иванов Иван  ")));
    // Asked at once, with the template trimmed and the line as it stands.
    QCOMPARE(fx.log.requests.size(), 1);
    QCOMPARE(fx.log.requests[0].line, QStringLiteral("  Иванов Иван  "));
    QCOMPARE(fx.log.requests[0].templatePath, fx.tpl);
    QCOMPARE(fx.view.calls, QStringList({QStringLiteral("Person:Иванов Иван"), QStringLiteral("Preparing"),
                                         QStringLiteral("Person:Иванов Иван")}));
    QVERIFY(fx.log.Answer());
    QCOMPARE(fx.view.Shown().last(), QStringLiteral("Page:"));
    QCOMPARE(fx.view.pdf, fx.log.result.pdf);
    QVERIFY(!fx.view.outdated);
}

void TstSampleFollower::titleNamesColumnOne_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("person");
    QTest::newRow("one column") << QStringLiteral("  Иванов Иван Петрович ") << QStringLiteral("Иванов Иван Петрович");
    QTest::newRow("';' columns") << QStringLiteral(" Иванова Анна ; директор;м") << QStringLiteral("Иванова Анна");
    QTest::newRow("tab columns") << QStringLiteral("Петров Пётр\tОтдел; кадров") << QStringLiteral("Петров Пётр");
    QTest::newRow("quoted column") << QStringLiteral("\"Сидоров; Сидор\";2") << QStringLiteral("Сидоров; Сидор");
}

void TstSampleFollower::titleNamesColumnOne() {
    QFETCH(QString, line);
    QFETCH(QString, person);
    Fixture fx;
    fx.StartOn(line);
    QCOMPARE(fx.view.calls.filter(QStringLiteral("Person:")).last(), QStringLiteral("Person:") + person);
    QCOMPARE(fx.log.requests.last().line, line); // the maker gets the whole line for its markers
}

void TstSampleFollower::movesInQuickSuccessionMakeOneSampleForTheLast() {
    Fixture fx;
    fx.StartOn(QStringLiteral("Первый"));
    fx.log.requests.clear();
    for (const char* line : {"Второй", "Третий", "Четвёртый"})
        fx.follower.Follow(fx.Line(QString::fromUtf8(line)));
    QTRY_COMPARE_WITH_TIMEOUT(fx.log.requests.size(), 1, 5000);
    QCOMPARE(fx.log.requests[0].line, QStringLiteral("Четвёртый"));
    QTRY_VERIFY_WITH_TIMEOUT(!fx.follower.Making() && !fx.view.outdated, 5000);
    QCOMPARE(fx.view.calls.filter(QStringLiteral("Person:")).last(), QStringLiteral("Person:Четвёртый"));
    QCOMPARE(fx.log.requests.size(), 1);
}

void TstSampleFollower::noSampleBeforeTheCursorRests() {
    Fixture fx;
    fx.StartOn(QStringLiteral("Первый"));
    fx.log.requests.clear();
    QElapsedTimer rested;
    rested.start();
    fx.follower.Follow(fx.Line(QStringLiteral("Второй")));
    QTRY_COMPARE_WITH_TIMEOUT(fx.log.requests.size(), 1, 5000);
    QVERIFY2(rested.elapsed() >= kSampleRest.count(), qPrintable(QString::number(rested.elapsed())));
}

void TstSampleFollower::whatEachAnswerShows_data() {
    QTest::addColumn<SampleResult>("result");
    QTest::addColumn<QString>("shown");
    QTest::newRow("page") << FakeSamplesLog::Page("%PDF") << QStringLiteral("Page:");
    QTest::newRow("page, markers lacking")
        << FakeSamplesLog::Page("%PDF", {QStringLiteral("@3"), QStringLiteral("@Имя")}) << QStringLiteral("Page:@3,@Имя");
    QTest::newRow("no marker") << FakeSamplesLog::NoMarker()
                               << QStringLiteral("Message:Для : Иванов Иван  Вхождение : @1 не найдено в шаблоне");
    QTest::newRow("office failure") << FakeSamplesLog::Failure(QStringLiteral("Текстовый процессор не ответил"))
                                    << QStringLiteral("Failure:Текстовый процессор не ответил");
}

void TstSampleFollower::whatEachAnswerShows() {
    QFETCH(SampleResult, result);
    QFETCH(QString, shown);
    Fixture fx;
    fx.log.result = result;
    fx.StartOn(QStringLiteral(" Иванов Иван "));
    QCOMPARE(fx.view.Shown(), QStringList({QStringLiteral("Preparing"), shown}));
    QVERIFY(!fx.view.outdated);
}

void TstSampleFollower::linesAndTemplatesThatNeedNoOffice_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("tpl"); // "ok": the fixture's template
    QTest::addColumn<QString>("shown");
    QTest::newRow("blank line") << QStringLiteral("   ") << QStringLiteral("ok") << QStringLiteral("Blank");
    QTest::newRow("empty line") << QString() << QStringLiteral("ok") << QStringLiteral("Blank");
    QTest::newRow("a note, never printed") << QStringLiteral("  # отдел кадров") << QStringLiteral("ok")
                                           << QStringLiteral("Message:Примечание: эта строка не печатается");
    QTest::newRow("no template") << QStringLiteral("Иванов") << QStringLiteral("  ")
                                 << QStringLiteral("Message:Файл документа-шаблона не задан !");
    QTest::newRow("template missing") << QStringLiteral("Иванов") << QStringLiteral("/нет/такого.doc")
                                      << QStringLiteral("Message:Файл документа-шаблона не найден !");
    QTest::newRow("template a folder") << QStringLiteral("Иванов") << QStringLiteral("/tmp")
                                       << QStringLiteral("Message:Файл документа-шаблона не найден !");
}

void TstSampleFollower::linesAndTemplatesThatNeedNoOffice() {
    QFETCH(QString, line);
    QFETCH(QString, tpl);
    QFETCH(QString, shown);
    Fixture fx;
    fx.StartOn(QStringLiteral("Иванов"));
    fx.log.requests.clear();
    fx.follower.Follow({line, tpl == QStringLiteral("ok") ? fx.tpl : tpl});
    QTRY_COMPARE_WITH_TIMEOUT(fx.view.Shown().last(), shown, 5000);
    QVERIFY(fx.log.requests.isEmpty());
    QVERIFY(!fx.view.outdated);
    // The title names nobody for a line that names nobody.
    if (shown == QStringLiteral("Blank") || shown.startsWith(QStringLiteral("Message:Примечание")))
        QCOMPARE(fx.view.calls.filter(QStringLiteral("Person:")).last(), QStringLiteral("Person:"));
}

void TstSampleFollower::outdatedWhileTheNextIsMade() {
    Fixture fx;
    fx.StartOn(QStringLiteral("Первый"));
    fx.log.hold = true;
    fx.follower.Follow(fx.Line(QStringLiteral("Второй")));
    // Marked at once, and while the office makes the next one; the page stays.
    QVERIFY(fx.view.outdated);
    QTRY_VERIFY_WITH_TIMEOUT(fx.follower.Making(), 5000);
    QVERIFY(fx.view.outdated);
    QCOMPARE(fx.view.Shown().last(), QStringLiteral("Page:"));
    QVERIFY(fx.log.Answer());
    QVERIFY(!fx.view.outdated);
}

void TstSampleFollower::backToTheShownLineMakesNothing() {
    Fixture fx;
    fx.StartOn(QStringLiteral("Первый"));
    fx.log.requests.clear();
    fx.follower.Follow(fx.Line(QStringLiteral("Второй")));
    fx.follower.Follow(fx.Line(QStringLiteral("Первый")));
    QVERIFY(!fx.view.outdated);
    // Once the rest is over nothing has been asked.
    fx.follower.Follow(fx.Line(QStringLiteral("Третий")));
    QTRY_COMPARE_WITH_TIMEOUT(fx.log.requests.size(), 1, 5000);
    QCOMPARE(fx.log.requests[0].line, QStringLiteral("Третий"));
}

void TstSampleFollower::answerForALineLeftBehindIsNotShown() {
    Fixture fx;
    fx.StartOn(QStringLiteral("Первый"));
    fx.log.hold = true;
    fx.log.answer = [](const SampleRequest& r) { return FakeSamplesLog::Page(r.line.toUtf8()); };
    fx.follower.Follow(fx.Line(QStringLiteral("Второй")));
    QTRY_VERIFY_WITH_TIMEOUT(fx.follower.Making(), 5000);
    fx.follower.Follow(fx.Line(QStringLiteral("Третий")));
    QVERIFY(fx.log.Answer()); // "Второй", while the cursor rests on "Третий"
    QVERIFY(fx.view.outdated);
    QCOMPARE(fx.view.pdf, fx.log.result.pdf);
    QTRY_VERIFY_WITH_TIMEOUT(fx.follower.Making(), 5000);
    QCOMPARE(fx.log.requests.last().line, QStringLiteral("Третий"));
    QVERIFY(fx.log.Answer());
    QCOMPARE(fx.view.pdf, QStringLiteral("Третий").toUtf8());
    QVERIFY(!fx.view.outdated);
}

void TstSampleFollower::templateChangedOnDiskIsMadeAgain() {
    Fixture fx;
    fx.StartOn(QStringLiteral("Первый"));
    fx.log.requests.clear();
    fx.follower.Refresh();
    QVERIFY(fx.view.outdated);
    QTRY_COMPARE_WITH_TIMEOUT(fx.log.requests.size(), 1, 5000);
    QCOMPARE(fx.log.requests[0].line, QStringLiteral("Первый"));
    QTRY_VERIFY_WITH_TIMEOUT(!fx.view.outdated, 5000);
}

void TstSampleFollower::heldMakesNothingUntilLetGo() {
    Fixture fx;
    fx.StartOn(QStringLiteral("Первый"));
    fx.log.requests.clear();
    fx.follower.Hold(true);
    fx.follower.Follow(fx.Line(QStringLiteral("Второй")));
    // Twice the rest, and nothing asked; let go, the line the cursor is on is made.
    QTest::qWait(2 * int(kSampleRest.count()));
    QVERIFY(fx.log.requests.isEmpty());
    QVERIFY(fx.view.outdated);
    fx.follower.Hold(false);
    QTRY_COMPARE_WITH_TIMEOUT(fx.log.requests.size(), 1, 5000);
    QCOMPARE(fx.log.requests[0].line, QStringLiteral("Второй"));
}

void TstSampleFollower::stoppedLetsGoAndDropsTheAnswer() {
    Fixture fx;
    fx.StartOn(QStringLiteral("Первый"));
    fx.log.hold = true;
    fx.follower.Follow(fx.Line(QStringLiteral("Второй")));
    QTRY_VERIFY_WITH_TIMEOUT(fx.follower.Making(), 5000);
    const QStringList before = fx.view.calls;
    fx.follower.Stop();
    QCOMPARE(fx.log.releases, 1);
    QVERIFY(!fx.follower.Active());
    fx.follower.Follow(fx.Line(QStringLiteral("Третий")));
    QTest::qWait(2 * int(kSampleRest.count()));
    QCOMPARE(fx.view.calls, before);
    QCOMPARE(fx.log.requests.size(), 2);
}

QTEST_GUILESS_MAIN(TstSampleFollower)
#include "tst_samplefollower.moc"
