// The tabbed notebook: every way a user turns a page runs the change handler first, which may
// refuse it; a page set by the program runs nothing; a handler that fails ends in the error box.
#include "ui/widgets/TabbedNotebook.h"
#include "support/FakeBoxes.h"

#include <QLineEdit>
#include <QtTest>

#include <stdexcept>

namespace {

// A notebook with an edit on each page; the handler records what it saw.
struct NotebookFixture {
    // Parent of the notebook, so it deletes the notebook, its pages and the edits; the raw
    // pointers below own nothing.
    QWidget window;
    TTabbedNotebook* notebook = new TTabbedNotebook(&window);
    QLineEdit* edits[2];
    // Read by the handler at each change, so a test can switch them between two page turns.
    bool allow = true;
    bool throwInHandler = false;
    QList<int> newIndices;
    // The page that was current while the handler ran, which shows whether it was asked before or
    // after the turn.
    QList<int> currentInside;

    NotebookFixture() {
        notebook->setGeometry(0, 0, 320, 200);
        // The ampersands make Alt+W and Alt+S the shortcuts of the tabs; RunRoute() relies on
        // these letters.
        const QStringList captions{QStringLiteral("&Work"), QStringLiteral("&Setup")};
        for (int i = 0; i < 2; ++i) {
            QWidget* page = notebook->AddPage(captions.at(i));
            edits[i] = new QLineEdit(page);
            edits[i]->setGeometry(4, 4, 100, 21);
        }
        // Both values are recorded before the handler throws or refuses, so a turn that comes to
        // nothing still leaves its entry.
        notebook->OnChange = [this](int newIndex, bool& allowChange) {
            newIndices.append(newIndex);
            currentInside.append(notebook->currentIndex());
            if (throwInHandler)
                throw std::runtime_error("handler failed");
            if (!allow)
                allowChange = false;
        };
        window.resize(320, 200);
        window.show();
        window.activateWindow();
    }
    // To be checked before any input is sent: keyboard focus and Alt shortcuts work in the active
    // window.
    bool Ready() { return QTest::qWaitForWindowActive(&window); }
    // Forgets the records but leaves `allow` and `throwInHandler` as they are.
    void Reset() {
        newIndices.clear();
        currentInside.clear();
    }
};

enum class Route { Click, CtrlTab, CtrlShiftTab, KeyRight, KeyLeft, WheelDown, WheelUp, Mnemonic };

// Plays one user action through real Qt events. Only Click and Mnemonic use `target`; the other
// routes go one step from the current page, so the data row has to name the page that step leads
// to.
void RunRoute(NotebookFixture& f, Route route, int target) {
    QTabBar* bar = f.notebook->tabBar();
    switch (route) {
    case Route::Click:
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(target).center());
        break;
    case Route::CtrlTab:
        // The focus is put on an edit inside the page, so the key has to find its way from there
        // up to the notebook.
        f.edits[f.notebook->currentIndex()]->setFocus();
        QTest::keyClick(f.edits[f.notebook->currentIndex()], Qt::Key_Tab, Qt::ControlModifier);
        break;
    case Route::CtrlShiftTab:
        f.edits[f.notebook->currentIndex()]->setFocus();
        // Qt reports Shift+Tab as Key_Backtab, so this is the key a real Ctrl+Shift+Tab delivers.
        QTest::keyClick(f.edits[f.notebook->currentIndex()], Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        break;
    case Route::KeyRight:
    case Route::KeyLeft:
        bar->setFocus();
        QTest::keyClick(bar, route == Route::KeyRight ? Qt::Key_Right : Qt::Key_Left);
        break;
    case Route::WheelDown:
    case Route::WheelUp: {
        const QPointF pos = bar->tabRect(0).center();
        // 120 units are one notch of an ordinary wheel. A negative y turns it towards the user,
        // which has to lead to the next tab.
        const QPoint delta(0, route == Route::WheelDown ? -120 : 120);
        QWheelEvent wheel(pos, bar->mapToGlobal(pos), QPoint(), delta, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(bar, &wheel);
        break;
    }
    case Route::Mnemonic:
        f.edits[f.notebook->currentIndex()]->setFocus();
        QTest::keyClick(&f.window, target == 0 ? Qt::Key_W : Qt::Key_S, Qt::AltModifier);
        break;
    }
}

}  // namespace

// Lets a Route travel in a QVariant, as the data column and QFETCH need.
Q_DECLARE_METATYPE(Route)

class TstNotebook : public QObject {
    Q_OBJECT
private slots:
    void notebookUserRoutes_data();
    void notebookUserRoutes();
    void notebookProgramChangeRunsNothing();
    void notebookHandlerThrows();

private:
    // One recorder for the whole test object, so its list carries over from test to test; a test
    // that reads it clears it first.
    FakeBoxes boxes_; // the error box and the beeps
};

void TstNotebook::notebookUserRoutes_data() {
    QTest::addColumn<Route>("route");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("target");
    QTest::newRow("mouse on tab") << Route::Click << 0 << 1;
    QTest::newRow("mouse on tab back") << Route::Click << 1 << 0;
    QTest::newRow("ctrl+tab") << Route::CtrlTab << 0 << 1;
    // Ctrl+Tab goes round from the last page to the first. The next row does the same backwards:
    // from page 0 it lands on page 1.
    QTest::newRow("ctrl+tab wraps") << Route::CtrlTab << 1 << 0;
    QTest::newRow("ctrl+shift+tab") << Route::CtrlShiftTab << 0 << 1;
    QTest::newRow("right on the bar") << Route::KeyRight << 0 << 1;
    QTest::newRow("left on the bar") << Route::KeyLeft << 1 << 0;
    QTest::newRow("wheel down") << Route::WheelDown << 0 << 1;
    QTest::newRow("wheel up") << Route::WheelUp << 1 << 0;
    QTest::newRow("alt+mnemonic") << Route::Mnemonic << 0 << 1;
}

void TstNotebook::notebookUserRoutes() {
    QFETCH(Route, route);
    QFETCH(int, start);
    QFETCH(int, target);

    // Every route is run twice, each time with a new window: once with the handler agreeing and
    // once refusing.
    for (bool allow : {true, false}) {
        NotebookFixture f;
        QVERIFY(f.Ready());
        // Set by the program before Reset(), so that the lists hold nothing but what the route
        // itself causes.
        f.notebook->SetPageIndex(start);
        f.Reset();
        f.allow = allow;
        RunRoute(f, route, target);
        // Exactly one entry: a route that asked the handler twice for one turn would fail here.
        QCOMPARE(f.newIndices, QList<int>{target});
        // The handler ran while the old page was still current.
        QCOMPARE(f.currentInside, QList<int>{start});
        QCOMPARE(f.notebook->PageIndex(), allow ? target : start);
        QCOMPARE(f.notebook->currentWidget()->isVisible(), true);
    }
}

void TstNotebook::notebookProgramChangeRunsNothing() {
    NotebookFixture f;
    QVERIFY(f.Ready());
    f.notebook->SetPageIndex(0);
    f.notebook->SetPageIndex(1);
    QCOMPARE(f.notebook->PageIndex(), 1);
    // Setting the page that is already current must be as quiet as a real change.
    f.notebook->SetPageIndex(1);
    f.notebook->SetPageIndex(0);
    QCOMPARE(f.notebook->PageIndex(), 0);
    QVERIFY(f.newIndices.isEmpty());

    // Nothing runs for the tab that is already current, nor at the end of the row of tabs.
    QTabBar* bar = f.notebook->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    bar->setFocus();
    // On the bar the arrow key stops at the first tab and does not wrap, unlike Ctrl+Tab.
    QTest::keyClick(bar, Qt::Key_Left);
    QVERIFY(f.newIndices.isEmpty());
    QCOMPARE(f.notebook->PageIndex(), 0);
}

void TstNotebook::notebookHandlerThrows() {
    NotebookFixture f;
    QVERIFY(f.Ready());
    f.throwInHandler = true;
    boxes_.Clear();
    // The error ends in the error box, never in Qt's frames; the page stays as it was.
    QVERIFY(!f.notebook->UserSelectPage(1));
    // The text is what() of the std exception with a full stop added.
    QCOMPARE(boxes_.shown, QStringList{"error: handler failed."});
    QCOMPARE(f.notebook->PageIndex(), 0);

    // Through a real click too; the bar still works afterwards.
    QTabBar* bar = f.notebook->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    // A second, equal entry: the click raised its own error and its own box.
    QCOMPARE(boxes_.shown, (QStringList{"error: handler failed.", "error: handler failed."}));
    QCOMPARE(f.notebook->PageIndex(), 0);
    QVERIFY(f.edits[0]->isVisible());

    // With the handler working again the same click turns the page, so two failures in a row have
    // left nothing blocked.
    f.throwInHandler = false;
    f.Reset();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    QCOMPARE(f.newIndices, QList<int>{1});
    QCOMPARE(f.notebook->PageIndex(), 1);
    QVERIFY(f.edits[1]->isVisible());
}

QTEST_MAIN(TstNotebook)
#include "tst_notebook.moc"
