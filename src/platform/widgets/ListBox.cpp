/*
 * Refills a single-selection text list and reads or selects its rows by zero-based index.
 */
#include "platform/widgets/ListBox.h"

TListBox::TListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
}

void TListBox::SetItems(const QStringList& items) {
    clear();
    for (const QString& text : items) {
        auto* item = new QListWidgetItem(text, this);
        item->setSizeHint(QSize(-1, ItemHeight));
    }
}

QString TListBox::Item(int index) const {
    // item() gives null outside 0..count()-1, so with three rows Item(3) returns an empty string.
    const QListWidgetItem* it = item(index);
    return it ? it->text() : QString();
}

void TListBox::SetItemIndex(int index) {
    setCurrentRow(index);
    if (QListWidgetItem* it = item(index))
        scrollToItem(it);
}
