// The wait window with a fake long call: when it appears, what it says and counts, its one
// button, which takes the keyboard at once, and what reaches the window below meanwhile.
#include "office/OfficeCall.h"
#include "ui/Form.h"
#include "ui/WaitWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>
#include <memory>

using namespace std::chrono_literals;

namespace {

constexpr auto kShowAfter = 300ms;

// A window standing for Velmora's, with its close button and another button.
struct Below {
    TForm form;
    QPushButton* close = new QPushButton(QStringLiteral("Закрыть программу"), &form);
    QPushButton* other = new QPushButton(QStringLiteral("Другая"), &form);
    WaitWindow wait;
    QStringList steps;
    int otherClicks = 0;

    explicit Below(WaitClock clock = nullptr) : wait(&form, kShowAfter, std::move(clock)) {
        auto* layout = new QVBoxLayout(&form);
        layout->addWidget(other);
        layout->addWidget(close);
        QObject::connect(close, &QPushButton::clicked, &form, [this] { form.Close(); });
        QObject::connect(other, &QPushButton::clicked, &form, [this] { ++otherClicks; });
        form.OnCloseQuery = [this](bool&) { steps << QStringLiteral("close query"); };
        wait.LetThrough(close);
        SetWaitObserver(&wait);
        form.show();
    }
    ~Below() { SetWaitObserver(nullptr); }
};

// A call that never answers, waited for within `bound` as the office layer waits for one.
struct LongCall {
    OfficeCallScope inFlight;
    VisibleWait visible;
    OfficeCallSignal never;
    explicit LongCall(const WaitSubject& subject) : visible(subject) {}
    bool Wait(std::chrono::milliseconds bound) {
        return WaitForOfficeCall(never, std::chrono::steady_clock::now() + bound);
    }
};

// Runs `action` from the event loop once the wait window's button has the keyboard, as it has
// when the window has come up and been activated, however long that takes on a busy machine.
void WhenItTakesTheKeyboard(Below& below, std::function<void()> action) {
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = QObject::connect(qApp, &QApplication::focusChanged, &below.wait,
                             [&below, once, action = std::move(action)](QWidget*, QWidget* now) {
                                 if (now != below.wait.EndButton())
                                     return;
                                 QObject::disconnect(*once);
                                 QMetaObject::invokeMethod(&below.wait, action, Qt::QueuedConnection);
                             });
}

} // namespace

class TstWaitWindow : public QObject {
    Q_OBJECT
private slots:
    void appearsLateCountsAndTakesTheKeyboard();
    void buttonEndsTheWait_data();
    void buttonEndsTheWait();
    void shortCallShowsNothing();
    void belowTakesOnlyCloseRequests();
    void waitInsideAWaitRunsToItsEnd();
    void namesWhatItWaitsFor_data();
    void namesWhatItWaitsFor();
};

void TstWaitWindow::appearsLateCountsAndTakesTheKeyboard() {
    // A clock that moves on a second at each reading and notes the figure the window showed until
    // then: every figure is seen, with no real seconds to wait out and no look that comes too late.
    QStringList figures;
    const WaitWindow* window = nullptr;
    auto now = std::chrono::steady_clock::now();
    Below below([&] {
        if (window && window->isVisible())
            figures << window->SecondsText();
        return now += 1s;
    });
    window = &below.wait;
    bool hiddenAtFirst = false, shown = false, focused = false;
    QString text;
    QTimer::singleShot(int(kShowAfter.count()) / 2, [&] { hiddenAtFirst = !below.wait.isVisible(); });
    WhenItTakesTheKeyboard(below, [&] {
        shown = below.wait.isVisible();
        text = below.wait.Text();
        focused = below.wait.focusWidget() == below.wait.EndButton() && below.wait.EndButton()->isDefault();
    });
    {
        LongCall call({WaitSubject::OfficeAnswer});
        QVERIFY(!call.Wait(kShowAfter + 1200ms)); // the bound passes
        QVERIFY(!call.visible.Ended());
    }
    QList<int> counted; // each seconds figure the window showed, in turn
    static const QRegularExpression figure(QStringLiteral("^Прошло (\\d+) с$"));
    for (const QString& shownFigure : figures) {
        const auto match = figure.match(shownFigure);
        QVERIFY2(match.hasMatch(), qPrintable(shownFigure));
        if (counted.isEmpty() || counted.last() != match.captured(1).toInt())
            counted << match.captured(1).toInt();
    }
    QVERIFY(hiddenAtFirst);
    QVERIFY(shown);
    QCOMPARE(text, QStringLiteral("Ожидание ответа текстового процессора…"));
    // It counts from the start of the wait, up by one at a time.
    QVERIFY2(!counted.isEmpty() && counted.first() <= 1 && counted.last() >= 2,
             qPrintable(QString::number(counted.size())));
    for (qsizetype i = 1; i < counted.size(); ++i)
        QCOMPARE(counted[i], counted[i - 1] + 1);
    QVERIFY(focused);
    QCOMPARE(below.wait.EndButton()->text(), QStringLiteral("Прервать"));
    QVERIFY(!below.wait.isVisible()); // gone with the wait
}

void TstWaitWindow::buttonEndsTheWait_data() {
    QTest::addColumn<int>("how"); // 0 Enter, 1 Return, 2 Space, 3 a click
    QTest::addColumn<int>("kind");
    QTest::newRow("Enter, the office") << 0 << int(WaitSubject::OfficeAnswer);
    QTest::newRow("Return, a full queue") << 1 << int(WaitSubject::RoomInQueue);
    QTest::newRow("Space") << 2 << int(WaitSubject::OfficeAnswer);
    QTest::newRow("a click") << 3 << int(WaitSubject::OfficeAnswer);
}

void TstWaitWindow::buttonEndsTheWait() {
    QFETCH(int, how);
    QFETCH(int, kind);
    Below below;
    QString text;
    WhenItTakesTheKeyboard(below, [&] {
        text = below.wait.Text();
        // To the window that has the keyboard, as a user's key goes.
        QWidget* keys = QApplication::focusWidget() ? QApplication::focusWidget() : &below.wait;
        if (how == 0)
            QTest::keyClick(keys, Qt::Key_Enter);
        else if (how == 1)
            QTest::keyClick(keys, Qt::Key_Return);
        else if (how == 2)
            QTest::keyClick(keys, Qt::Key_Space);
        else
            QTest::mouseClick(below.wait.EndButton(), Qt::LeftButton);
    });
    QElapsedTimer t;
    t.start();
    bool ended = false;
    {
        LongCall call({WaitSubject::Kind(kind), QStringLiteral("Office_PDF")});
        QVERIFY(!call.Wait(20s));
        ended = call.visible.Ended();
    }
    QVERIFY(ended);
    QVERIFY2(t.elapsed() < 5000, qPrintable(QString::number(t.elapsed())));
    QCOMPARE(text, kind == WaitSubject::RoomInQueue ? QStringLiteral("Очередь принтера Office_PDF заполнена, ожидание…")
                                                    : QStringLiteral("Ожидание ответа текстового процессора…"));
    QVERIFY(!below.wait.isVisible());
    QVERIFY(!below.wait.EndRequested()); // the next wait starts afresh
}

void TstWaitWindow::shortCallShowsNothing() {
    Below below;
    bool everShown = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] { everShown = everShown || below.wait.isVisible(); });
    poll.start(20);
    LongCall call({WaitSubject::OfficeAnswer});
    QVERIFY(!call.Wait(kShowAfter - 150ms));
    QVERIFY(!everShown);
}

// While the window is up, the window below takes no input but a close request, which is
// carried out once the wait is over; its other buttons do nothing.
void TstWaitWindow::belowTakesOnlyCloseRequests() {
    Below below;
    WhenItTakesTheKeyboard(below, [&] {
        QTest::mouseClick(below.other, Qt::LeftButton);
        QTest::mouseClick(below.close, Qt::LeftButton);
        below.steps << (below.form.isVisible() ? QStringLiteral("still open") : QStringLiteral("closed"));
        QTest::mouseClick(below.wait.EndButton(), Qt::LeftButton);
    });
    {
        LongCall call({WaitSubject::OfficeAnswer});
        QVERIFY(!call.Wait(20s));
        below.steps << QStringLiteral("wait ended");
    }
    QTRY_VERIFY(!below.form.isVisible());
    QCOMPARE(below.steps, (QStringList{"still open", "wait ended", "close query"}));
    QCOMPARE(below.otherClicks, 0);
    // Afterwards the window below is as ever.
    below.form.show();
    QTest::mouseClick(below.other, Qt::LeftButton);
    QCOMPARE(below.otherClicks, 1);
}

// A question inside a longer wait (the print service asked while waiting for room) is not cut
// short by "Прервать": the longer wait ends once it is back.
void TstWaitWindow::waitInsideAWaitRunsToItsEnd() {
    Below below;
    WhenItTakesTheKeyboard(below, [&] { QTest::mouseClick(below.wait.EndButton(), Qt::LeftButton); });
    OfficeCallScope inFlight;
    VisibleWait room({WaitSubject::RoomInQueue, QStringLiteral("Office_PDF")});
    QElapsedTimer t;
    t.start();
    constexpr auto kQuestion = 1000ms; // well past the window's coming up and the click
    {
        VisibleWait question({WaitSubject::OfficeAnswer});
        OfficeCallSignal never;
        QVERIFY(!WaitForOfficeCall(never, std::chrono::steady_clock::now() + kQuestion));
        QVERIFY(!question.Ended());
    }
    QVERIFY(t.elapsed() >= kQuestion.count() - 100);
    QVERIFY(room.Ended());
    OfficeCallSignal never;
    QVERIFY(!WaitForOfficeCall(never, std::chrono::steady_clock::now() + 20s)); // the pause ends at once
    QVERIFY(t.elapsed() < 5000);
}

// The window says whom it waits for: the text processor, the print service (about the printer
// printed on), or room in a printer's queue.
void TstWaitWindow::namesWhatItWaitsFor_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("printer");
    QTest::addColumn<QString>("text");
    QTest::newRow("the office") << int(WaitSubject::OfficeAnswer) << "" << QStringLiteral("Ожидание ответа текстового процессора…");
    QTest::newRow("the print service") << int(WaitSubject::PrintService) << ""
                                       << QStringLiteral("Ожидание ответа службы печати…");
    QTest::newRow("the print service, printing") << int(WaitSubject::PrintService) << "Office_PDF"
                                                 << QStringLiteral("Ожидание ответа службы печати (принтер Office_PDF)…");
    QTest::newRow("a full queue") << int(WaitSubject::RoomInQueue) << "Office_PDF"
                                  << QStringLiteral("Очередь принтера Office_PDF заполнена, ожидание…");
}

void TstWaitWindow::namesWhatItWaitsFor() {
    QFETCH(int, kind);
    QFETCH(QString, printer);
    QFETCH(QString, text);
    Below below;
    QString shown;
    WhenItTakesTheKeyboard(below, [&] {
        shown = below.wait.Text();
        QTest::mouseClick(below.wait.EndButton(), Qt::LeftButton);
    });
    LongCall call({WaitSubject::Kind(kind), printer});
    QVERIFY(!call.Wait(20s));
    QCOMPARE(shown, text);
}

QTEST_MAIN(TstWaitWindow)
#include "tst_waitwindow.moc"
