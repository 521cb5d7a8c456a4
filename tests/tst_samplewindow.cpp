// The sample window of the main window, over the recording sample maker: F3 and the editor's menu
// entry open and close it beside the window, Esc closes it and the editor has the focus again, its
// place is kept in the settings file, the pages are fitted, scrolled and zoomed, what stands in
// place of the page, what a screen reader reads, and the cursor and the template it follows.
#include "support/FakeBoxes.h"
#include "support/FormFixture.h"
#include "support/VelmoraTest.h"

#include "ui/SampleWindow.h"
#include "ui/widgets/Memo.h"

#include <QAccessible>
#include <QAction>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPdfDocument>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QWheelEvent>

Q_DECLARE_METATYPE(SampleResult)

namespace {

// A main window with a list and a template that exists, shown and active.
struct Shown : FormFixture {
    FakeBoxes boxes;
    TForm1* f = nullptr;

    explicit Shown(const QString& list = QStringLiteral("Иванов Иван\r\nПетрова Анна\r\n\r\nСидоров")) {
        f = &Create();
        f->Memo1->SetText(list);
        f->Edit1->setText(MakeTemplate());
        f->move(0, 0); // room on its right on a small screen
        f->show();
        f->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f));
        f->Memo1->setFocus();
    }
    SampleWindow* Sample() const { return f->SampleShown(); }
    // F3 in the editor, and the sample's first answer shown.
    void Open() {
        QTest::keyClick(f->Memo1, Qt::Key_F3);
        QVERIFY(Sample());
        QTRY_VERIFY_WITH_TIMEOUT(samples.pending.empty() || samples.hold, 5000);
    }
    void CursorTo(int line) {
        QTextCursor cursor(f->Memo1->document()->findBlockByNumber(line));
        f->Memo1->setTextCursor(cursor);
    }
};

// A turn of the mouse wheel over the widget: up for a positive delta.
void Wheel(QWidget* widget, int delta, Qt::KeyboardModifiers modifiers = {}) {
    const QPointF at(50, 50);
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

QString Description(QWidget* widget) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(widget);
    return a ? a->text(QAccessible::Description) : QString();
}

QString Name(QWidget* widget) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(widget);
    return a ? a->text(QAccessible::Name) : QString();
}

} // namespace

class TstSampleWindow : public QObject {
    Q_OBJECT
private slots:
    void f3OpensItBesideTheWindowAndClosesIt();
    void editorMenuEntryOpensIt();
    void closingGivesTheFocusBackToTheEditor_data();
    void closingGivesTheFocusBackToTheEditor();
    void placeKeptInTheSettingsFile();
    void placeInsideTheScreen_data();
    void placeInsideTheScreen();
    void pagesFittedScrolledAndZoomed();
    void whatStandsInPlaceOfThePage_data();
    void whatStandsInPlaceOfThePage();
    void markersLackingUnderThePage();
    void outdatedUntilTheNextSample();
    void screenReaderReadsTheGreeting();
    void followsTheCursorAndTheTemplate();
};

void TstSampleWindow::f3OpensItBesideTheWindowAndClosesIt() {
    Shown fx;
    fx.Open();
    SampleWindow* w = fx.Sample();
    QCOMPARE(w->windowTitle(), QStringLiteral("Образец поздравления — Иванов Иван"));
    // Beside the main window, inside the screen, at the size it first has (as far as the screen
    // has room for it).
    const QRect screen = fx.f->screen()->availableGeometry();
    QCOMPARE(w->pos(), QPoint(fx.f->frameGeometry().right() + 1, fx.f->frameGeometry().top()));
    QVERIFY(screen.contains(w->frameGeometry()));
    QCOMPARE(w->size(), QSize(440, 620).boundedTo(screen.size() - QSize(0, w->pos().y() - screen.top())));
    // Not modal: the main window and its editor stay in use.
    QVERIFY(!w->isModal());
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(fx.f->isEnabled());
    QVERIFY(w->testAttribute(Qt::WA_ShowWithoutActivating));
    QTest::keyClick(fx.f->Memo1, Qt::Key_End);
    QTest::sendKeyEvent(QTest::Click, fx.f->Memo1, Qt::Key_A, QStringLiteral("а"), {});
    QCOMPARE(fx.f->Memo1->Line(0), QStringLiteral("Иванов Ивана"));
    QTest::keyClick(fx.f->Memo1, Qt::Key_F3);
    QVERIFY(!fx.Sample());
    QTRY_COMPARE_WITH_TIMEOUT(fx.samples.releases, 1, 5000);
    QVERIFY(fx.boxes.shown.isEmpty());
}

void TstSampleWindow::editorMenuEntryOpensIt() {
    Shown fx;
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), fx.f->Memo1->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(fx.f->Memo1->viewport(), &event);
    QMenu* menu = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())), 5000);
    QAction* entry = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == QStringLiteral("Образец поздравления\tF3"))
            entry = action;
    QVERIFY(entry);
    QVERIFY(menu->actions().size() > 1); // after the editor's own commands
    QCOMPARE(menu->actions().last(), entry);
    entry->trigger();
    menu->close();
    QVERIFY(fx.Sample());
    entry->trigger();
    QVERIFY(!fx.Sample());
}

void TstSampleWindow::closingGivesTheFocusBackToTheEditor_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Esc in the sample") << QStringLiteral("esc sample");
    QTest::newRow("Esc in the main window") << QStringLiteral("esc main");
    QTest::newRow("F3 in the sample") << QStringLiteral("f3 sample");
    QTest::newRow("close box") << QStringLiteral("close");
}

void TstSampleWindow::closingGivesTheFocusBackToTheEditor() {
    QFETCH(QString, how);
    Shown fx;
    fx.Open();
    SampleWindow* w = fx.Sample();
    if (how.endsWith(QStringLiteral("sample"))) {
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        QTest::keyClick(w, how.startsWith(QStringLiteral("esc")) ? Qt::Key_Escape : Qt::Key_F3);
    } else if (how == QStringLiteral("esc main")) {
        QTest::keyClick(fx.f->Memo1, Qt::Key_Escape);
    } else {
        w->close();
    }
    QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), static_cast<QWidget*>(fx.f->Memo1), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(fx.samples.releases, 1, 5000);
    // Esc in the main window does nothing more once the sample has gone.
    QTest::keyClick(fx.f->Memo1, Qt::Key_Escape);
    QVERIFY(fx.f->isVisible());
}

void TstSampleWindow::placeKeptInTheSettingsFile() {
    Shown fx;
    // Never opened: nothing of it in the file.
    fx.f->Close();
    QVERIFY(!fx.ReadIni().isEmpty());
    QVERIFY(!fx.ReadIni().contains("[SAMPLE]"));
    // Moved and resized by the user, it opens there the next time.
    fx.form.reset();
    fx.Create().show();
    fx.f = fx.form.get();
    fx.f->SampleCommand();
    fx.Sample()->move(300, 200);
    fx.Sample()->resize(480, 360);
    fx.f->Close();
    QVERIFY2(fx.ReadIni().contains("[SAMPLE]\r\nLeft=300\r\nTop=200\r\nWidth=480\r\nHeight=360\r\n"),
             fx.ReadIni().constData());
    fx.form.reset();
    fx.Create().show();
    fx.f = fx.form.get();
    fx.f->SampleCommand();
    QCOMPARE(fx.Sample()->pos(), QPoint(300, 200));
    QCOMPARE(fx.Sample()->size(), QSize(480, 360));
}

void TstSampleWindow::placeInsideTheScreen_data() {
    QTest::addColumn<QRect>("main");      // the main window's frame; empty: a kept place is given
    QTest::addColumn<QRect>("wanted");    // the sample's frame as wanted (its size for the default)
    QTest::addColumn<QRect>("expected");
    const QRect main(264, 134, 330, 410);
    QTest::newRow("room on the right") << main << QRect(0, 0, 440, 620) << QRect(594, 134, 440, 620);
    QTest::newRow("no room: pushed left over the main window")
        << QRect(1500, 134, 330, 410) << QRect(0, 0, 440, 620) << QRect(1480, 134, 440, 620);
    QTest::newRow("too low: moved up") << QRect(264, 700, 330, 410) << QRect(0, 0, 440, 620)
                                       << QRect(594, 460, 440, 620);
    QTest::newRow("taller than the screen: made smaller") << main << QRect(0, 0, 440, 2000)
                                                         << QRect(594, 0, 440, 1080);
    QTest::newRow("kept place inside stays") << QRect() << QRect(100, 100, 500, 400) << QRect(100, 100, 500, 400);
    QTest::newRow("kept place off the left and top") << QRect() << QRect(-300, -50, 500, 400)
                                                     << QRect(0, 0, 500, 400);
    QTest::newRow("kept place off the right and bottom") << QRect() << QRect(1800, 900, 500, 400)
                                                         << QRect(1420, 680, 500, 400);
}

void TstSampleWindow::placeInsideTheScreen() {
    QFETCH(QRect, main);
    QFETCH(QRect, wanted);
    QFETCH(QRect, expected);
    const QRect screen(0, 0, 1920, 1080);
    const QRect place = main.isEmpty() ? SampleWindow::InsideScreen(wanted, screen)
                                       : SampleWindow::DefaultPlace(main, wanted.size(), screen);
    QCOMPARE(place, expected);
}

void TstSampleWindow::pagesFittedScrolledAndZoomed() {
    Shown fx;
    fx.samples.result = FakeSamplesLog::Page(FakeSamplesLog::MinimalPdf("Sample", 3));
    fx.Open();
    SampleWindow* w = fx.Sample();
    QTRY_COMPARE_WITH_TIMEOUT(w->PageCount(), 3, 5000);
    SamplePages* pages = w->Pages();
    QCOMPARE(pages->pageMode(), QPdfView::PageMode::MultiPage);
    QCOMPARE(pages->zoomMode(), QPdfView::ZoomMode::FitToWidth);
    QScrollBar* bar = pages->verticalScrollBar();
    QTRY_VERIFY_WITH_TIMEOUT(bar->maximum() > 0, 5000); // the pages one under the other
    // The wheel and PgDn/PgUp scroll.
    Wheel(pages->viewport(), -120);
    QTRY_VERIFY_WITH_TIMEOUT(bar->value() > 0, 5000);
    const int wheeled = bar->value();
    pages->setFocus();
    QTest::keyClick(pages, Qt::Key_PageDown);
    QVERIFY(bar->value() > wheeled);
    QTest::keyClick(pages, Qt::Key_PageUp);
    QCOMPARE(bar->value(), wheeled);
    // Ctrl with the wheel, Ctrl++ and Ctrl+- zoom, from the fitted width.
    const qreal fitted = pages->ShownZoom();
    QVERIFY(fitted > 0.1);
    Wheel(pages->viewport(), 120, Qt::ControlModifier);
    QVERIFY(pages->ShownZoom() > fitted * 1.1);
    QCOMPARE(bar->value() >= 0, true);
    Wheel(pages->viewport(), -120, Qt::ControlModifier);
    QVERIFY(qAbs(pages->ShownZoom() - fitted) < 0.01);
    QTest::keyClick(w, Qt::Key_Plus, Qt::ControlModifier);
    QVERIFY(pages->ShownZoom() > fitted * 1.1);
    QTest::keyClick(w, Qt::Key_Minus, Qt::ControlModifier);
    QTest::keyClick(w, Qt::Key_Minus, Qt::ControlModifier);
    QVERIFY(pages->ShownZoom() < fitted * 0.9);
}

void TstSampleWindow::whatStandsInPlaceOfThePage_data() {
    QTest::addColumn<int>("line");
    QTest::addColumn<SampleResult>("result"); // for a line the office is asked about
    QTest::addColumn<QString>("text");
    QTest::newRow("blank line") << 2 << SampleResult() << QStringLiteral("Строка пуста");
    QTest::newRow("no marker") << 0 << FakeSamplesLog::NoMarker()
                               << QStringLiteral("Для : Иванов Иван  Вхождение : @1 не найдено в шаблоне");
    QTest::newRow("office failure, as the error box words it")
        << 0 << FakeSamplesLog::Failure(QStringLiteral("Текстовый процессор не ответил в течение 30 с"))
        << QStringLiteral("Текстовый процессор не ответил в течение 30 с.");
}

void TstSampleWindow::whatStandsInPlaceOfThePage() {
    QFETCH(int, line);
    QFETCH(SampleResult, result);
    QFETCH(QString, text);
    Shown fx;
    fx.samples.result = result;
    fx.CursorTo(line);
    fx.samples.hold = true;
    fx.Open();
    SampleWindow* w = fx.Sample();
    if (!fx.samples.pending.empty()) {
        // Until the first answer comes.
        QCOMPARE(w->Text()->text(), QStringLiteral("Подготовка образца…"));
        QVERIFY(fx.samples.Answer());
    }
    QTRY_COMPARE_WITH_TIMEOUT(w->Text()->text(), text, 5000);
    QVERIFY(w->Text()->isVisible());
    QVERIFY(!w->PageShown());
    QCOMPARE(Name(w->Text()), text);
    // Shown in the window, never in a box; the main window stays in use.
    QVERIFY(fx.boxes.shown.isEmpty());
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(fx.f->isEnabled());
}

void TstSampleWindow::markersLackingUnderThePage() {
    Shown fx;
    fx.samples.result = FakeSamplesLog::Page(FakeSamplesLog::MinimalPdf(), {QStringLiteral("@3"), QStringLiteral("@Имя")});
    fx.Open();
    SampleWindow* w = fx.Sample();
    QTRY_VERIFY_WITH_TIMEOUT(w->PageShown(), 5000);
    QVERIFY(w->Lacking()->isVisible());
    QCOMPARE(w->Lacking()->text(), QStringLiteral("нет @3, @Имя"));
    QVERIFY(w->Lacking()->geometry().top() >= w->Pages()->geometry().bottom());
    // A line that lacks nothing has no such line.
    fx.samples.result = FakeSamplesLog::Page(FakeSamplesLog::MinimalPdf());
    fx.CursorTo(1);
    QTRY_VERIFY_WITH_TIMEOUT(!w->Lacking()->isVisible() && !w->Outdated(), 5000);
}

void TstSampleWindow::outdatedUntilTheNextSample() {
    Shown fx;
    fx.Open();
    SampleWindow* w = fx.Sample();
    QTRY_VERIFY_WITH_TIMEOUT(w->PageShown(), 5000);
    QVERIFY(!w->Outdated());
    fx.samples.hold = true;
    fx.CursorTo(1);
    QVERIFY(w->Outdated());
    QVERIFY(w->PageShown()); // the last page stays meanwhile
    QTRY_COMPARE_WITH_TIMEOUT(int(fx.samples.pending.size()), 1, 5000);
    QCOMPARE(w->windowTitle(), QStringLiteral("Образец поздравления — Петрова Анна"));
    QVERIFY(w->Outdated());
    QVERIFY(fx.samples.Answer());
    QTRY_VERIFY_WITH_TIMEOUT(!w->Outdated(), 5000);
}

void TstSampleWindow::screenReaderReadsTheGreeting() {
    Shown fx;
    fx.samples.result = FakeSamplesLog::Page(FakeSamplesLog::MinimalPdf("Dear friend, Ivan!", 2));
    fx.Open();
    SampleWindow* w = fx.Sample();
    QTRY_VERIFY_WITH_TIMEOUT(w->PageShown(), 5000);
    QCOMPARE(Name(w), QStringLiteral("Образец поздравления — Иванов Иван"));
    QCOMPARE(Name(w->Pages()), QStringLiteral("Страницы образца"));
    QCOMPARE(Description(w->Pages()), QStringLiteral("Dear friend, Ivan!\nDear friend, Ivan!"));
    QCOMPARE(w->GreetingText(), Description(w->Pages()));
}

void TstSampleWindow::followsTheCursorAndTheTemplate() {
    Shown fx;
    fx.Open();
    QCOMPARE(fx.samples.requests.size(), 1);
    QCOMPARE(fx.samples.requests.last().line, QStringLiteral("Иванов Иван"));
    fx.CursorTo(1);
    QTRY_COMPARE_WITH_TIMEOUT(fx.samples.requests.size(), 2, 5000);
    QCOMPARE(fx.samples.requests.last().line, QStringLiteral("Петрова Анна"));
    // Edited, the line is made again.
    QTest::keyClick(fx.f->Memo1, Qt::Key_End);
    QTest::sendKeyEvent(QTest::Click, fx.f->Memo1, Qt::Key_A, QStringLiteral("а"), {});
    QTRY_COMPARE_WITH_TIMEOUT(fx.samples.requests.size(), 3, 5000);
    QCOMPARE(fx.samples.requests.last().line, QStringLiteral("Петрова Аннаа"));
    // Another template, then the template's file written anew on disk.
    const QString other = fx.MakeTemplate(QStringLiteral("другой.doc"));
    fx.f->Edit1->setText(other);
    QTRY_COMPARE_WITH_TIMEOUT(fx.samples.requests.size(), 4, 5000);
    QCOMPARE(fx.samples.requests.last().templatePath, other);
    WriteBytes(other, "changed");
    QTRY_COMPARE_WITH_TIMEOUT(fx.samples.requests.size(), 5, 10000);
    QCOMPARE(fx.samples.requests.last().templatePath, other);
    // Another file written beside it changes nothing.
    WriteBytes(fx.ExeDir() + QStringLiteral("~~Tmp.doc"), "printed");
    QTest::qWait(3 * int(kSampleRest.count()));
    QCOMPARE(fx.samples.requests.size(), 5);
}

VELMORA_TEST_MAIN(TstSampleWindow)
#include "tst_samplewindow.moc"
