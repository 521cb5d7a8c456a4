// The radio group: which choices run its click handler, the item it holds afterwards, and where
// its buttons stand.
#include "ui/widgets/RadioGroup.h"
#include "support/FakeBoxes.h"

#include <QRadioButton>
#include <QtTest>

class TstRadioGroup : public QObject {
    Q_OBJECT
private slots:
    void radioGroupSelection_data();
    void radioGroupSelection();
    void radioGroupLayout();

private:
    FakeBoxes boxes_; // the error box and the beeps
};

// The columns start, item and after are item indexes, with -1 for no selection. The column runs is
// how often OnClick must fire for the one action under test.
void TstRadioGroup::radioGroupSelection_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("runs");
    QTest::addColumn<int>("after");
    QTest::newRow("click another") << 0 << "click" << 1 << 1 << 1;
    // Choosing what is already chosen is no change, so the handler stays quiet, for a click here
    // and for SetItemIndex below.
    QTest::newRow("click the selected") << 0 << "click" << 0 << 0 << 0;
    QTest::newRow("click with none selected") << -1 << "click" << 0 << 1 << 0;
    QTest::newRow("arrow key to the next") << 0 << "key down" << 1 << 1 << 1;
    QTest::newRow("program sets another") << 0 << "set" << 1 << 1 << 1;
    QTest::newRow("program sets the selected") << 1 << "set" << 1 << 0 << 1;
    QTest::newRow("program sets from none") << -1 << "set" << 0 << 1 << 0;
    // Going from 1 to -1 changes the index, yet clearing runs no handler.
    QTest::newRow("program clears") << 1 << "set" << -1 << 0 << -1;
    // There are two items, so 5 ends at the last index, 1. As that differs from the start, 0, the
    // handler runs once.
    QTest::newRow("program index too large") << 0 << "set" << 5 << 1 << 1;
}

void TstRadioGroup::radioGroupSelection() {
    QFETCH(int, start);
    QFETCH(QString, how);
    QFETCH(int, item);
    QFETCH(int, runs);
    QFETCH(int, after);

    QWidget window;
    auto* group = new TRadioGroup(&window);
    group->setGeometry(0, 0, 312, 73);
    group->SetItems({QStringLiteral("По указанию Пользователя"), QStringLiteral("По таймеру")});
    // Set before OnClick is assigned, so that this selection cannot add to the count.
    group->SetItemIndex(start);
    QCOMPARE(group->ItemIndex(), start);
    int clicks = 0;
    group->OnClick = [&] { ++clicks; };
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    if (how == QStringLiteral("click")) {
        QRadioButton* button = group->Button(item);
        // Pressed near the left edge, because a radio button takes clicks only on its indicator
        // and label, not across its whole width.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
    } else if (how == QStringLiteral("key down")) {
        // The arrow key moves on from the button that has the focus, so the start button must have
        // it first.
        group->Button(start)->setFocus();
        QTest::keyClick(group->Button(start), Qt::Key_Down);
    } else {
        group->SetItemIndex(item);
    }
    QCOMPARE(clicks, runs);
    QCOMPARE(group->ItemIndex(), after);
}

void TstRadioGroup::radioGroupLayout() {
    TRadioGroup group;
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    group.setFont(font);
    group.setGeometry(0, 0, 312, 73);
    group.SetItems({QStringLiteral("По указанию Пользователя"), QStringLiteral("По таймеру")});
    const QRect first = group.Button(0)->geometry();
    const QRect second = group.Button(1)->geometry();
    // In a group 73 high the second button runs from 41 to 68, so it is 27 high and leaves 5
    // pixels below it.
    QCOMPARE(second.top(), 41);
    QCOMPARE(second.top() + second.height(), 68);
    QCOMPARE(first.height(), second.height());
    QVERIFY(first.top() > QFontMetrics(font).height());
    QVERIFY(group.Button(2) == nullptr);
}

QTEST_MAIN(TstRadioGroup)
#include "tst_radiogroup.moc"
