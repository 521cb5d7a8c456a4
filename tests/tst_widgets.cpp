// Our stand-ins for the library controls: the behaviour the main window relies on.
#include "ui/MessageBoxes.h"
#include "ui/images/Pictures.h"
#include "ui/widgets/BitBtn.h"
#include "ui/widgets/Gauge.h"
#include "ui/widgets/Glyph.h"
#include "ui/widgets/ListBox.h"
#include "ui/widgets/Panel.h"
#include "ui/widgets/RadioGroup.h"
#include "ui/widgets/SpeedButton.h"
#include "ui/widgets/TabbedNotebook.h"
#include "support/FakeBoxes.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>
#include <stdexcept>

namespace {

// The weights add up to 1000, so black gives 0, white gives 255, and integer division rounds the
// rest down: pure red is 255 * 299 / 1000 = 76.
int Luma(QRgb c) { return (qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114) / 1000; }

// Pixels in the rectangle that are near black / near white.
int CountDark(const QImage& image, const QRect& r) {
    int n = 0;
    // QRect's bottom() and right() are the last pixels inside, hence <=. A rectangle of zero width
    // has right() == left() - 1, so the inner loop never runs and the count is 0.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += Luma(image.pixel(x, y)) < 64;
    return n;
}
// The mirror of CountDark. Values from 64 to 192 count in neither function, so the blended edges
// of smoothed text are not taken for its colour.
int CountLight(const QImage& image, const QRect& r) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += Luma(image.pixel(x, y)) > 192;
    return n;
}

// Counts the paint events delivered to the widget it is installed on, which shows when painting
// happened without looking at pixels.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            ++paints;
        // Returning false passes the event on, so the watched widget still paints itself.
        return false;
    }
};

// A notebook with an edit on each page; the handler records what it saw.
struct NotebookFixture {
    // The window owns the notebook as its child, so the bare pointers below stay valid as long as
    // the fixture does.
    QWidget window;
    TTabbedNotebook* notebook = new TTabbedNotebook(&window);
    QLineEdit* edits[2];
    bool allow = true;
    bool throwInHandler = false;
    // One entry per handler call, in step with currentInside: the page asked for here, the page
    // current at that moment there.
    QList<int> newIndices;
    QList<int> currentInside;

    NotebookFixture() {
        notebook->setGeometry(0, 0, 320, 200);
        const QStringList captions{QStringLiteral("&Work"), QStringLiteral("&Setup")};
        for (int i = 0; i < 2; ++i) {
            QWidget* page = notebook->AddPage(captions.at(i));
            edits[i] = new QLineEdit(page);
            edits[i]->setGeometry(4, 4, 100, 21);
        }
        // Set only after both pages exist, so adding them records nothing. The handler notes the
        // call before it throws or refuses, so a failed or refused attempt still leaves its entry.
        notebook->OnChange = [this](int newIndex, bool& allowChange) {
            newIndices.append(newIndex);
            currentInside.append(notebook->currentIndex());
            if (throwInHandler)
                throw std::runtime_error("handler failed");
            // allowChange is written only to refuse. When the change is allowed, the value passed
            // in by the notebook stands, so the tests also rely on that value starting as true.
            if (!allow)
                allowChange = false;
        };
        window.resize(320, 200);
        window.show();
        window.activateWindow();
    }
    // Call this before sending keys: focus and Alt shortcuts work only in the active window, and
    // activation arrives some time after show().
    bool Ready() { return QTest::qWaitForWindowActive(&window); }
    // Drops what the setup recorded but keeps allow and throwInHandler as they are.
    void Reset() {
        newIndices.clear();
        currentInside.clear();
    }
};

// The ways a user can change the page; RunRoute turns each into real input events.
enum class Route { Click, CtrlTab, CtrlShiftTab, KeyRight, KeyLeft, WheelDown, WheelUp, Mnemonic };

// Only Click and Mnemonic use the target. The other routes step from the current page, so the
// caller must pick a start from which that step leads to the target.
void RunRoute(NotebookFixture& f, Route route, int target) {
    QTabBar* bar = f.notebook->tabBar();
    switch (route) {
    case Route::Click:
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(target).center());
        break;
    case Route::CtrlTab:
        // The key goes to the edit on the current page, not to the notebook, so it has to find its
        // way up from a focused child as it would for a user.
        f.edits[f.notebook->currentIndex()]->setFocus();
        QTest::keyClick(f.edits[f.notebook->currentIndex()], Qt::Key_Tab, Qt::ControlModifier);
        break;
    case Route::CtrlShiftTab:
        f.edits[f.notebook->currentIndex()]->setFocus();
        // Qt reports Tab with Shift held as Key_Backtab, so sending Key_Tab with the Shift
        // modifier would not match real input.
        QTest::keyClick(f.edits[f.notebook->currentIndex()], Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        break;
    case Route::KeyRight:
    case Route::KeyLeft:
        // The arrows change tabs only when the bar itself has the keyboard.
        bar->setFocus();
        QTest::keyClick(bar, route == Route::KeyRight ? Qt::Key_Right : Qt::Key_Left);
        break;
    case Route::WheelDown:
    case Route::WheelUp: {
        // Any point on the bar serves, since the wheel moves relative to the current tab and not
        // to the one under the pointer.
        const QPointF pos = bar->tabRect(0).center();
        // One notch of a usual wheel is 120, in eighths of a degree. Negative turns towards the
        // user, which is a step to the next tab.
        const QPoint delta(0, route == Route::WheelDown ? -120 : 120);
        QWheelEvent wheel(pos, bar->mapToGlobal(pos), QPoint(), delta, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(bar, &wheel);
        break;
    }
    case Route::Mnemonic:
        f.edits[f.notebook->currentIndex()]->setFocus();
        // The letters come from the captions "&Work" and "&Setup". The key is sent to the window
        // while an edit has the focus, so it must act as a shortcut and not as typing.
        QTest::keyClick(&f.window, target == 0 ? Qt::Key_W : Qt::Key_S, Qt::AltModifier);
        break;
    }
}

}  // namespace

// Lets QTest keep a Route in a data column and QFETCH read it back. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Route)

class TstWidgets : public QObject {
    Q_OBJECT
private slots:
    void gaugePaint_data();
    void gaugePaint();
    void gaugeClampsAndRepaintsAtOnce();

    void notebookUserRoutes_data();
    void notebookUserRoutes();
    void notebookProgramChangeRunsNothing();
    void notebookHandlerThrows();

    void radioGroupSelection_data();
    void radioGroupSelection();
    void radioGroupLayout();

    void panelBevels_data();
    void panelBevels();

    void listBoxHighlightScrollsIntoView_data();
    void listBoxHighlightScrollsIntoView();

    void glyphTransparency();
    void pictures_data();
    void pictures();
    void buttonsFocusAndClick();

private:
    FakeBoxes boxes_; // the error box and the beeps
};

// ---------------------------------------------------------------- gauge

void TstWidgets::gaugePaint_data() {
    QTest::addColumn<int>("progress");
    QTest::newRow("0") << 0;
    QTest::newRow("50") << 50;
    QTest::newRow("100") << 100;
}

// Grabs the gauge into an image and checks the frame, the fill and the text by pixel. At 193 by 16
// the one-pixel frame leaves 191 by 14 inside.
void TstWidgets::gaugePaint() {
    QFETCH(int, progress);
    TGauge gauge;
    gauge.resize(193, 16);
    gauge.SetProgress(progress);
    const QImage image = gauge.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(image.size(), QSize(193, 16));

    // Single black frame.
    for (QPoint p : {QPoint(0, 0), QPoint(192, 0), QPoint(0, 15), QPoint(192, 15), QPoint(96, 0), QPoint(96, 15)})
        QCOMPARE(image.pixel(p) & 0xFFFFFF, 0u);

    // The first inner row lies above the text: black up to the share, white after it.
    const QRect inner(1, 1, 191, 14);
    // Rounded down: at 50 this is 191 * 50 / 100 = 95, so columns 1 to 95 are black and 96 to 191
    // white.
    const int filled = 191 * progress / 100;
    for (int x = inner.left(); x <= inner.right(); ++x) {
        const QRgb expected = x - inner.left() < filled ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
        QCOMPARE(image.pixel(x, 1), expected);
    }

    // The percentage shows in both colours: white over the fill, black over the rest.
    const QRect filledRect(inner.left(), inner.top(), filled, inner.height());
    // Starts right after the fill, so at 50 it begins at column 96 and is 96 wide. At 100 its
    // width is 0.
    const QRect emptyRect(inner.left() + filled, inner.top(), inner.width() - filled, inner.height());
    // At 0 there is no fill to hold white text, and at 100 no empty part to hold black text, so
    // each check is skipped where its rectangle is empty.
    if (progress > 0)
        QVERIFY(CountLight(image, filledRect) > 0);
    if (progress < 100)
        QVERIFY(CountDark(image, emptyRect) > 0);
    if (progress == 50) {
        // Narrows the search to the 20 columns on either side of the edge, 76 to 95 and 96 to 115.
        // Text must be found in both, which shows that it changes colour just where the fill ends.
        QVERIFY(CountLight(image, filledRect.adjusted(filled - 20, 0, 0, 0)) > 0);
        QVERIFY(CountDark(image, emptyRect.adjusted(0, 0, -(emptyRect.width() - 20), 0)) > 0);
    }
}

// The gauge must be on screen first, since a hidden widget gets no paint events. The counter goes
// in after that, to leave out the first showing.
void TstWidgets::gaugeClampsAndRepaintsAtOnce() {
    TGauge gauge;
    gauge.resize(193, 16);
    gauge.show();
    QVERIFY(QTest::qWaitForWindowExposed(&gauge));
    PaintCounter counter;
    gauge.installEventFilter(&counter);

    // The value passed in and the value expected back once it is held within 0 to 100.
    struct Case {
        int set;
        int progress;
    };
    // After the first case the gauge stands at 0, and the rest take it to 100, 42, 0 and 100.
    // Those four real changes are the least number of paints asked for below; the first case may
    // need none.
    for (const Case c : {Case{-5, 0}, Case{150, 100}, Case{42, 42}, Case{0, 0}, Case{100, 100}}) {
        gauge.SetProgress(c.set);
        QCOMPARE(gauge.Progress(), c.progress);
    }
    // Painted during the calls themselves, with no event loop turn in between.
    QVERIFY(counter.paints >= 4);
}

// ---------------------------------------------------------------- notebook

void TstWidgets::notebookUserRoutes_data() {
    QTest::addColumn<Route>("route");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("target");
    QTest::newRow("mouse on tab") << Route::Click << 0 << 1;
    QTest::newRow("mouse on tab back") << Route::Click << 1 << 0;
    QTest::newRow("ctrl+tab") << Route::CtrlTab << 0 << 1;
    QTest::newRow("ctrl+tab wraps") << Route::CtrlTab << 1 << 0;
    // Going back from the first page wraps to the last, which with two pages is page 1, the same
    // as going forward.
    QTest::newRow("ctrl+shift+tab") << Route::CtrlShiftTab << 0 << 1;
    QTest::newRow("right on the bar") << Route::KeyRight << 0 << 1;
    QTest::newRow("left on the bar") << Route::KeyLeft << 1 << 0;
    QTest::newRow("wheel down") << Route::WheelDown << 0 << 1;
    QTest::newRow("wheel up") << Route::WheelUp << 1 << 0;
    QTest::newRow("alt+mnemonic") << Route::Mnemonic << 0 << 1;
}

// Runs each route twice, with the handler agreeing and then refusing. Both times it must be asked
// exactly once.
void TstWidgets::notebookUserRoutes() {
    QFETCH(Route, route);
    QFETCH(int, start);
    QFETCH(int, target);

    for (bool allow : {true, false}) {
        // A new fixture for each pass, because an allowed change leaves the notebook on the target
        // page.
        NotebookFixture f;
        QVERIFY(f.Ready());
        // Going to the start page comes before Reset, so that only the route's own calls are left
        // in the records.
        f.notebook->SetPageIndex(start);
        f.Reset();
        f.allow = allow;
        RunRoute(f, route, target);
        QCOMPARE(f.newIndices, QList<int>{target});
        // The handler ran while the old page was still current.
        QCOMPARE(f.currentInside, QList<int>{start});
        // A refusal must leave the old page in place, and the line after checks that the current
        // page is really showing and not just current by number.
        QCOMPARE(f.notebook->PageIndex(), allow ? target : start);
        QCOMPARE(f.notebook->currentWidget()->isVisible(), true);
    }
}

// Covers changes made by code in both directions and to the page already current; the handler is
// for the user's changes only.
void TstWidgets::notebookProgramChangeRunsNothing() {
    NotebookFixture f;
    QVERIFY(f.Ready());
    f.notebook->SetPageIndex(0);
    f.notebook->SetPageIndex(1);
    QCOMPARE(f.notebook->PageIndex(), 1);
    f.notebook->SetPageIndex(1);
    f.notebook->SetPageIndex(0);
    QCOMPARE(f.notebook->PageIndex(), 0);
    QVERIFY(f.newIndices.isEmpty());

    // Nothing runs for the tab that is already current, nor at the end of the row of tabs.
    QTabBar* bar = f.notebook->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    // Unlike Ctrl+Tab, the arrow keys do not wrap, so Left on tab 0 leads nowhere and must not ask
    // the handler.
    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_Left);
    QVERIFY(f.newIndices.isEmpty());
    QCOMPARE(f.notebook->PageIndex(), 0);
}

void TstWidgets::notebookHandlerThrows() {
    NotebookFixture f;
    QVERIFY(f.Ready());
    f.throwInHandler = true;
    // boxes_ belongs to the test object and is shared by all its tests, so earlier entries have to
    // go before the list is compared as a whole.
    boxes_.Clear();
    // The error ends in the error box, never in Qt's frames; the page stays as it was.
    QVERIFY(!f.notebook->UserSelectPage(1));
    // The exception's text is "handler failed"; the full stop is added on the way to the box.
    QCOMPARE(boxes_.shown, QStringList{"error: handler failed."});
    QCOMPARE(f.notebook->PageIndex(), 0);

    // Through a real click too; the bar still works afterwards.
    QTabBar* bar = f.notebook->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    // The list was not cleared in between, so the click adds a second entry to the one from the
    // direct call.
    QCOMPARE(boxes_.shown, (QStringList{"error: handler failed.", "error: handler failed."}));
    QCOMPARE(f.notebook->PageIndex(), 0);
    QVERIFY(f.edits[0]->isVisible());

    f.throwInHandler = false;
    // The handler notes the index before throwing, so both failed attempts are in newIndices and
    // would spoil the comparison below.
    f.Reset();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    QCOMPARE(f.newIndices, QList<int>{1});
    QCOMPARE(f.notebook->PageIndex(), 1);
    QVERIFY(f.edits[1]->isVisible());
}

// ---------------------------------------------------------------- radio group

void TstWidgets::radioGroupSelection_data() {
    // An index of -1 means nothing selected. "runs" is how often OnClick must fire and "after" is
    // the selection left at the end.
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("runs");
    QTest::addColumn<int>("after");
    QTest::newRow("click another") << 0 << "click" << 1 << 1 << 1;
    QTest::newRow("click the selected") << 0 << "click" << 0 << 0 << 0;
    QTest::newRow("click with none selected") << -1 << "click" << 0 << 1 << 0;
    QTest::newRow("arrow key to the next") << 0 << "key down" << 1 << 1 << 1;
    QTest::newRow("program sets another") << 0 << "set" << 1 << 1 << 1;
    QTest::newRow("program sets the selected") << 1 << "set" << 1 << 0 << 1;
    QTest::newRow("program sets from none") << -1 << "set" << 0 << 1 << 0;
    // Clearing changes the selection but runs no handler, unlike the other changes made by code.
    QTest::newRow("program clears") << 1 << "set" << -1 << 0 << -1;
    // An index past the end is brought down to the last item: 5 with two items selects 1, and
    // counts as a change from 0.
    QTest::newRow("program index too large") << 0 << "set" << 5 << 1 << 1;
}

void TstWidgets::radioGroupSelection() {
    QFETCH(int, start);
    QFETCH(QString, how);
    QFETCH(int, item);
    QFETCH(int, runs);
    QFETCH(int, after);

    QWidget window;
    auto* group = new TRadioGroup(&window);
    group->setGeometry(0, 0, 312, 73);
    group->SetItems({QStringLiteral("По указанию Пользователя"), QStringLiteral("По таймеру")});
    // Done before OnClick is assigned, so the starting selection is not counted as a run.
    group->SetItemIndex(start);
    QCOMPARE(group->ItemIndex(), start);
    int clicks = 0;
    group->OnClick = [&] { ++clicks; };
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    if (how == QStringLiteral("click")) {
        QRadioButton* button = group->Button(item);
        // Aims near the left edge, where the indicator is. A radio button takes clicks only on its
        // indicator and label, so the middle of a wide one could miss.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
    } else if (how == QStringLiteral("key down")) {
        // Here start must be a real item, as its button gets the keyboard. Down then both moves
        // the focus to the next button and selects it.
        group->Button(start)->setFocus();
        QTest::keyClick(group->Button(start), Qt::Key_Down);
    } else {
        group->SetItemIndex(item);
    }
    QCOMPARE(clicks, runs);
    QCOMPARE(group->ItemIndex(), after);
}

// Pins the places of the buttons in pixels. The group is never shown, so they must be right as
// soon as the size, font and items are set.
void TstWidgets::radioGroupLayout() {
    TRadioGroup group;
    // The font and its pixel size are fixed because the layout depends on them; a desktop's
    // default font or screen scaling would shift the figures below.
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    group.setFont(font);
    group.setGeometry(0, 0, 312, 73);
    group.SetItems({QStringLiteral("По указанию Пользователя"), QStringLiteral("По таймеру")});
    const QRect first = group.Button(0)->geometry();
    const QRect second = group.Button(1)->geometry();
    QCOMPARE(second.top(), 41);
    // With the top at 41 the button is 27 high, which leaves 5 pixels under it in a group 73 high.
    QCOMPARE(second.top() + second.height(), 68);
    QCOMPARE(first.height(), second.height());
    // The first button has to start below the caption line.
    QVERIFY(first.top() > QFontMetrics(font).height());
    QVERIFY(group.Button(2) == nullptr);
}

// ---------------------------------------------------------------- panel

void TstWidgets::panelBevels_data() {
    QTest::addColumn<int>("outer");
    QTest::addColumn<int>("inner");
    // Colours at the outer top-left, outer bottom-right, inner top-left, inner bottom-right; 0 = window colour.
    QTest::addColumn<QList<QRgb>>("corners");
    // qRgb sets the alpha byte to 255, so no colour made with it equals 0, not even black. That
    // leaves 0 free to mean the window colour.
    const QRgb white = qRgb(255, 255, 255), grey = qRgb(128, 128, 128);
    // A lowered bevel is dark at the top left and light at the bottom right; a raised one is the
    // other way round.
    QTest::newRow("lowered, raised") << int(TBevel::bvLowered) << int(TBevel::bvRaised)
                                     << QList<QRgb>{grey, white, white, grey};
    QTest::newRow("raised only") << int(TBevel::bvRaised) << int(TBevel::bvNone) << QList<QRgb>{white, grey, 0, 0};
    QTest::newRow("lowered twice") << int(TBevel::bvLowered) << int(TBevel::bvLowered)
                                   << QList<QRgb>{grey, white, grey, white};
    QTest::newRow("none") << int(TBevel::bvNone) << int(TBevel::bvNone) << QList<QRgb>{0, 0, 0, 0};
}

void TstWidgets::panelBevels() {
    QFETCH(int, outer);
    QFETCH(int, inner);
    QFETCH(QList<QRgb>, corners);
    TPanel panel;
    QPalette palette = panel.palette();
    // A window colour unlike both bevel colours, so a pixel with no bevel cannot be mistaken for
    // one with a bevel.
    palette.setColor(QPalette::Window, QColor(212, 208, 200));
    panel.setPalette(palette);
    panel.resize(20, 20);
    panel.SetBevelOuter(TBevel(outer));
    panel.SetBevelInner(TBevel(inner));
    const QImage image = panel.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb window = qRgb(212, 208, 200);
    // In the order of the "corners" column. The inner points lie one pixel in from the outer ones,
    // so each bevel must be exactly one pixel wide.
    const QList<QPoint> points{QPoint(0, 0), QPoint(19, 19), QPoint(1, 1), QPoint(18, 18)};
    for (int i = 0; i < points.size(); ++i)
        QCOMPARE(image.pixel(points.at(i)), corners.at(i) ? corners.at(i) : window);
    QCOMPARE(image.pixel(10, 10), window);
}

// ---------------------------------------------------------------- glyphs and pictures

void TstWidgets::listBoxHighlightScrollsIntoView_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("index");
    QTest::newRow("first") << 10 << 0;
    QTest::newRow("below the view") << 1000 << 500;
    // Long enough that work done for every line when selecting would make the test noticeably
    // slow.
    QTest::newRow("last of a long list") << 200000 << 199999;
    QTest::newRow("none") << 10 << -1;
}

void TstWidgets::listBoxHighlightScrollsIntoView() {
    QFETCH(int, count);
    QFETCH(int, index);
    QWidget window;
    auto* list = new TListBox(&window);
    list->setGeometry(2, 15, 308, 209);
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << QStringLiteral("Имя %1").arg(i);
    list->SetItems(lines);
    window.resize(320, 240);
    window.show();
    // The view needs its final layout before visualRect can be relied on.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(list->ItemCount(), count);
    QCOMPARE(list->Item(count - 1), lines.last());
    // An index one past the end gives an empty string, not an error.
    QCOMPARE(list->Item(count), QString());
    list->SetItemIndex(index);
    QCOMPARE(list->ItemIndex(), index);
    // With no selection there is no row to look up, so the checks on its place do not apply.
    if (index < 0) {
        QVERIFY(list->selectionModel()->selectedIndexes().isEmpty());
        return;
    }
    const QModelIndex item = list->model()->index(index, 0);
    QVERIFY(list->selectionModel()->isSelected(item));
    // In viewport coordinates, the same as the rectangle it is compared with. contains() wants the
    // whole row inside, so one cut off at the edge fails.
    const QRect shown = list->visualRect(item);
    QVERIFY(list->viewport()->rect().contains(shown));
    QCOMPARE(shown.height(), TListBox::ItemHeight);
}

void TstWidgets::glyphTransparency() {
    const QRgb olive = qRgb(128, 128, 0);
    // Two 16 by 16 cells side by side: the left for the normal state, the right for the disabled
    // one.
    QImage strip(32, 16, QImage::Format_RGB32);
    strip.fill(olive);
    strip.fill(olive);
    for (int y = 2; y < 14; ++y)
        for (int x = 2; x < 14; ++x) {
            // Squares from 2 to 13 in each cell, leaving a border two pixels wide in the
            // background colour, so the corners test transparency and the middle tests the
            // picture.
            strip.setPixel(x, y, qRgb(255, 0, 0));
            strip.setPixel(16 + x, y, qRgb(128, 128, 128));
        }
    const QIcon icon = GlyphIcon(strip);
    // Converted to a format with plain alpha, so that pixel() can be compared with exact qRgba
    // values.
    const QImage normal = icon.pixmap(QSize(16, 16), QIcon::Normal).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage disabled =
        icon.pixmap(QSize(16, 16), QIcon::Disabled).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(normal.size(), QSize(16, 16));
    QCOMPARE(qAlpha(normal.pixel(0, 15)), 0);
    QCOMPARE(qAlpha(normal.pixel(15, 0)), 0);
    QCOMPARE(normal.pixel(5, 5), qRgba(255, 0, 0, 255));
    QCOMPARE(qAlpha(disabled.pixel(0, 15)), 0);
    // Exactly the grey of the right cell, fully opaque: the disabled picture comes from the strip
    // and is not a greyed copy of the red one.
    QCOMPARE(disabled.pixel(5, 5), qRgba(128, 128, 128, 255));
    QVERIFY(normal != disabled);

    // The see-through colour is whatever the bottom-left pixel holds.
    strip.setPixel(0, 15, qRgb(255, 0, 0));
    // With red now in that corner the roles swap: the red square becomes see-through and the olive
    // border at (1, 1) stays opaque.
    QCOMPARE(qAlpha(GlyphCell(strip, 0).pixel(5, 5)), 0);
    QCOMPARE(qAlpha(GlyphCell(strip, 0).pixel(1, 1)), 255);
}

void TstWidgets::pictures_data() {
    // "glyph" marks the two-cell button strips of 32 by 16; the others are single opaque pictures
    // of 32 by 32.
    QTest::addColumn<QImage>("image");
    QTest::addColumn<bool>("glyph");
    QTest::newRow("help ball") << HelpBallGlyph() << true;
    QTest::newRow("door") << DoorGlyph() << true;
    QTest::newRow("open sheet") << OpenSheetGlyph() << true;
    QTest::newRow("save to disk") << SaveToDiskGlyph() << true;
    QTest::newRow("printer") << PrinterGlyph() << true;
    QTest::newRow("edit sheet") << EditSheetGlyph() << true;
    QTest::newRow("main icon") << MainIcon() << false;
    QTest::newRow("program picture") << ProgramPicture() << false;
}

void TstWidgets::pictures() {
    QFETCH(QImage, image);
    QFETCH(bool, glyph);
    QVERIFY(!image.isNull());
    QCOMPARE(image.size(), glyph ? QSize(32, 16) : QSize(32, 32));
    // Drawn in the 16 VGA colours only.
    const QList<QRgb> vga{0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                          0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    // Gathers the distinct colours first, so each is looked up once. The mask drops the alpha
    // byte, which the values in the list do not have.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y) & 0xFFFFFF);
    for (QRgb c : colours)
        QVERIFY2(vga.contains(c), qPrintable(QString::number(c, 16)));
    // Guards against an empty or nearly plain picture, which would pass the palette check.
    QVERIFY(colours.size() >= 4);

    if (glyph) {
        // The bottom-left pixel decides what is see-through, so each strip must keep its olive
        // background there.
        QCOMPARE(image.pixel(0, 15) & 0xFFFFFF, 0x808000u);
        const QIcon icon = GlyphIcon(image);
        const QImage normal = icon.pixmap(QSize(16, 16), QIcon::Normal).toImage();
        const QImage disabled = icon.pixmap(QSize(16, 16), QIcon::Disabled).toImage();
        QCOMPARE(qAlpha(normal.pixel(0, 15)), 0);
        QVERIFY(normal != disabled);
    } else {
        QCOMPARE(image.hasAlphaChannel(), false);
    }
}

void TstWidgets::buttonsFocusAndClick() {
    QWidget window;
    auto* edit = new QLineEdit(&window);
    auto* speed = new TSpeedButton(&window);
    auto* bit = new TBitBtn(&window);
    edit->setGeometry(0, 0, 100, 21);
    speed->setGeometry(0, 30, 23, 22);
    bit->setGeometry(0, 60, 185, 25);
    speed->SetGlyph(PrinterGlyph());
    speed->SetHint(QStringLiteral("Напечать"));
    bit->SetGlyph(EditSheetGlyph());
    bit->setText(QStringLiteral("Редактировать Шаблон ..."));
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Gives the focus a known owner, so the checks below can tell a button that takes it from one
    // that does not.
    edit->setFocus();

    int speedClicks = 0, bitClicks = 0;
    QObject::connect(speed, &QAbstractButton::clicked, [&] { ++speedClicks; });
    QObject::connect(bit, &QAbstractButton::clicked, [&] { ++bitClicks; });
    QTest::mouseClick(speed, Qt::LeftButton);
    QCOMPARE(speedClicks, 1);
    // A click on the speed button works without taking the keyboard from the edit.
    QCOMPARE(QApplication::focusWidget(), edit);
    QCOMPARE(speed->toolTip(), QStringLiteral("Напечать"));
    QCOMPARE(speed->toolButtonStyle(), Qt::ToolButtonIconOnly);
    // Giving the button a text switches its style by itself from icon only to text beside the
    // icon.
    speed->setText(QStringLiteral("Закрыть программу"));
    QCOMPARE(speed->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);

    QTest::mouseClick(bit, Qt::LeftButton);
    QCOMPARE(bitClicks, 1);
    // The other kind of button does take the keyboard when clicked.
    QCOMPARE(QApplication::focusWidget(), bit);
    QVERIFY(!bit->icon().isNull());
}

// Makes the main() that creates the QApplication these widgets need and runs the slots. The moc
// file is included after it because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TstWidgets)
#include "tst_widgets.moc"
