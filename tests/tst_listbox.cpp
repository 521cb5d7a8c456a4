// The list box: its items, and the highlighted one scrolled into view, in lists short and long.
#include "ui/widgets/ListBox.h"

#include <QtTest>

class TstListBox : public QObject {
    Q_OBJECT
private slots:
    void listBoxHighlightScrollsIntoView_data();
    void listBoxHighlightScrollsIntoView();
};

void TstListBox::listBoxHighlightScrollsIntoView_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("index");
    QTest::newRow("first") << 10 << 0;
    // At 1000 rows the 209-pixel list cannot show them all, so row 500 comes into view only by
    // scrolling.
    QTest::newRow("below the view") << 1000 << 500;
    QTest::newRow("last of a long list") << 200000 << 199999;
    QTest::newRow("none") << 10 << -1;
}

void TstListBox::listBoxHighlightScrollsIntoView() {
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
    // The window is shown before the highlight is set, so the view already has its real size when
    // it scrolls.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(list->ItemCount(), count);
    QCOMPARE(list->Item(count - 1), lines.last());
    // One past the last item reads as an empty string.
    QCOMPARE(list->Item(count), QString());
    list->SetItemIndex(index);
    QCOMPARE(list->ItemIndex(), index);
    // An index of -1 clears the highlight, so there is no row whose place could be checked.
    if (index < 0) {
        QVERIFY(list->selectionModel()->selectedIndexes().isEmpty());
        return;
    }
    const QModelIndex item = list->model()->index(index, 0);
    QVERIFY(list->selectionModel()->isSelected(item));
    const QRect shown = list->visualRect(item);
    // The whole row has to lie inside the viewport; one cut off at the edge fails.
    QVERIFY(list->viewport()->rect().contains(shown));
    QCOMPARE(shown.height(), TListBox::ItemHeight);
}

QTEST_MAIN(TstListBox)
#include "tst_listbox.moc"
