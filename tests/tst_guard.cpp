// A handler that fails, reached the ways a user reaches it: its error shows once in the error box,
// the event loop goes on, and the widget is left in its normal state.
#include "support/FakeBoxes.h"
#include "support/FakeDialogs.h"
#include "support/FormFixture.h"
#include "support/VelmoraTest.h"

#include "app/Program.h"

#include "util/Exceptions.h"
#include "ui/Guard.h"
#include "ui/widgets/BitBtn.h"
#include "ui/widgets/Memo.h"
#include "ui/widgets/RadioGroup.h"
#include "ui/widgets/SpeedButton.h"
#include "ui/widgets/TabbedNotebook.h"
#include "ui/widgets/Timer.h"

#include <QFile>
#include <QRadioButton>
#include <QTabBar>
#include <QTimer>

namespace {

// Counts the errors that reached the last net instead of ending in the guard.
class CountingApplication final : public TApplication {
public:
    using TApplication::TApplication;
    int escaped = 0;
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            // An exception must not pass through Qt's event loop, so it ends here: it is counted,
            // reported while still current, and the event is returned as handled.
            ++escaped;
            ReportHandlerError();
            return true;
        }
    }
};

// The cast holds because main() creates a CountingApplication as the program's application object.
int Escaped() { return static_cast<CountingApplication*>(Application())->escaped; }

[[noreturn]] void Fail() { throw Exception(QStringLiteral("handler failed")); }

// The message as the box records it: the exception's text with the kind of box in front and a full
// stop added.
const QStringList kOneError{QStringLiteral("error: handler failed.")};

// The event loop still runs: a timer posted now fires.
bool LoopGoesOn() {
    bool ran = false;
    QTimer::singleShot(0, [&ran] { ran = true; });
    // Runs events for up to a second; the result is false if the timer has not fired by then.
    return QTest::qWaitFor([&ran] { return ran; }, 1000);
}

struct Window {
    QWidget window;
    // The window is shown before the test adds its widget, and Qt does not show children added
    // later by itself, so each test calls show() on its own widget.
    Window() {
        window.resize(320, 200);
        window.show();
        window.activateWindow();
    }
    // Kept apart from the constructor so that a test can add its widget first and wrap the wait in
    // QVERIFY.
    bool Ready() { return QTest::qWaitForWindowActive(&window); }
};

} // namespace

// One FakeBoxes serves all the tests: init() empties it before each test or data row, and
// cleanup() then demands that nothing got past the guard.
class TstGuard : public QObject {
    Q_OBJECT
private slots:
    void init() { boxes_.Clear(); }
    // The count is not set back between tests, so a single escape also fails every cleanup after
    // it.
    void cleanup() { QCOMPARE(Escaped(), 0); }
    void runGuardedReports_data();
    void runGuardedReports();
    void buttonClick_data();
    void buttonClick();
    void timerTick();
    void pageChange();
    void radioClick();
    void formHandlerThroughItsButton();

private:
    FakeBoxes boxes_;
};

void TstGuard::runGuardedReports_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("shown");
    QTest::newRow("ours") << 0 << "error: handler failed.";
    QTest::newRow("std") << 1 << "error: bad thing.";
    QTest::newRow("unknown") << 2 << QStringLiteral("error: Неизвестная ошибка.");
}

void TstGuard::runGuardedReports() {
    QFETCH(int, kind);
    QFETCH(QString, shown);
    const bool completed = RunGuarded([kind] {
        if (kind == 0)
            Fail();
        if (kind == 1)
            throw std::runtime_error("bad thing");
        // An int is no std::exception, so this takes the path for errors that bring no text of
        // their own.
        throw 42;
    });
    QVERIFY(!completed);
    QCOMPARE(boxes_.shown, QStringList{shown});
    // A body that finishes gives true and adds no box, so the count below is still the one from
    // the failure.
    QVERIFY(RunGuarded([] {}));
    QCOMPARE(boxes_.shown.size(), 1);
}

void TstGuard::buttonClick_data() {
    QTest::addColumn<bool>("speedButton");
    QTest::addColumn<bool>("byKey");
    QTest::newRow("speed button, mouse") << true << false;
    QTest::newRow("push button, mouse") << false << false;
    QTest::newRow("push button, space key") << false << true;
}

void TstGuard::buttonClick() {
    QFETCH(bool, speedButton);
    QFETCH(bool, byKey);
    Window w;
    // The casts give both branches one type; pointers to two different button classes would not
    // combine by themselves.
    QAbstractButton* button = speedButton ? static_cast<QAbstractButton*>(new TSpeedButton(&w.window))
                                          : static_cast<QAbstractButton*>(new TBitBtn(&w.window));
    button->setGeometry(10, 10, 80, 25);
    button->show();
    int runs = 0;
    QObject::connect(button, &QAbstractButton::clicked, Guarded([&runs] {
                         // Counted before the throw, so a run shows up even though it fails.
                         ++runs;
                         Fail();
                     }));
    QVERIFY(w.Ready());
    if (byKey) {
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
    } else {
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QCOMPARE(runs, 1);
    QCOMPARE(boxes_.shown, kOneError);
    QVERIFY(!button->isDown());
    QVERIFY(LoopGoesOn());
    // The button works again.
    QTest::mouseClick(button, Qt::LeftButton);
    // Only the runs are compared here, since the second failure has added another box to the list.
    QCOMPARE(runs, 2);
    QVERIFY(!button->isDown());
}

void TstGuard::timerTick() {
    TTimer timer;
    int ticks = 0;
    timer.OnTimer = [&] {
        ++ticks;
        // Must come before Fail(), which does not return; otherwise the timer would go on ticking
        // every 10 ms.
        timer.SetEnabled(false);
        Fail();
    };
    timer.SetInterval(10);
    timer.SetEnabled(true);
    QVERIFY(QTest::qWaitFor([&] { return ticks == 1; }, 2000));
    QCOMPARE(boxes_.shown, kOneError);
    QVERIFY(LoopGoesOn());
    QCOMPARE(ticks, 1);
}

void TstGuard::pageChange() {
    Window w;
    auto* notebook = new TTabbedNotebook(&w.window);
    notebook->setGeometry(0, 0, 320, 200);
    notebook->AddPage(QStringLiteral("One"));
    notebook->AddPage(QStringLiteral("Two"));
    notebook->OnChange = [](int, bool&) { Fail(); };
    notebook->show();
    QVERIFY(w.Ready());
    QTabBar* bar = notebook->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    QCOMPARE(boxes_.shown, kOneError);
    // The handler threw without touching its bool argument, so it is the failure itself that stops
    // the change.
    QCOMPARE(notebook->PageIndex(), 0); // a failed handler keeps the old page
    QVERIFY(LoopGoesOn());
    notebook->OnChange = nullptr;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    QCOMPARE(notebook->PageIndex(), 1);
}

void TstGuard::radioClick() {
    Window w;
    auto* group = new TRadioGroup(&w.window);
    group->setGeometry(0, 0, 300, 73);
    group->SetItems({QStringLiteral("A"), QStringLiteral("B")});
    // Set before OnClick is assigned, so this selection cannot add to runs.
    group->SetItemIndex(0);
    int runs = 0;
    group->OnClick = [&runs] {
        ++runs;
        Fail();
    };
    group->show();
    QVERIFY(w.Ready());
    // A radio button reacts only over its mark and label. With a one-letter label the middle of a
    // wide button can miss both, so the click goes near the left edge.
    QTest::mouseClick(group->Button(1), Qt::LeftButton, {}, QPoint(6, group->Button(1)->height() / 2));
    QCOMPARE(runs, 1);
    QCOMPARE(boxes_.shown, kOneError);
    // The click's change of selection stands, and the group is still one choice of two.
    QCOMPARE(group->ItemIndex(), 1);
    QVERIFY(!group->Button(0)->isChecked());
    QVERIFY(!group->Button(1)->isDown());
    QVERIFY(LoopGoesOn());
    QTest::mouseClick(group->Button(0), Qt::LeftButton, {}, QPoint(6, group->Button(0)->height() / 2));
    QCOMPARE(runs, 2);
    QCOMPARE(group->ItemIndex(), 0);
}

void TstGuard::formHandlerThroughItsButton() {
    // The open-list command fails on a list too large for the editor: its error ends in the box.
    FormFixture fx;
    TForm1& f = fx.Create();
    FakeDialogs dialogs;
    const QString huge = fx.ExeDir() + QStringLiteral("huge.dat");
    {
        QFile file(huge);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(TMemo::Capacity + 1));
    }
    dialogs.pick = huge;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QTest::mouseClick(f.SpeedButton2, Qt::LeftButton);
    QCOMPARE(dialogs.runs, 1);
    QCOMPARE(boxes_.shown.size(), 1);
    QVERIFY2(boxes_.shown[0].startsWith("error: Text exceeds memo capacity\nСписок не открыт: файл «" + huge + "»"),
             qPrintable(boxes_.shown[0]));
    QVERIFY(boxes_.shown[0].endsWith(u'.'));
    QVERIFY(!f.SpeedButton2->isDown());
    QVERIFY(f.ListFileName.isEmpty());
    QVERIFY(LoopGoesOn());
}

// Written out because QTEST_MAIN would create a plain QApplication, and Escaped() needs the
// counting one.
int main(int argc, char** argv) {
    CountingApplication app(argc, argv);
    PrepareApplication(app);
    // Each test closes its window at the end; quitting on that could stop the event loops of the
    // tests that follow.
    app.setQuitOnLastWindowClosed(false);
    TstGuard test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_guard.moc"
