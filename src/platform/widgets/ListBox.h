#pragma once
#include <QListWidget>
#include <QStringList>

// Single-selection list of text items with a fixed item height.
class TListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TListBox(QWidget* parent = nullptr);
    int ItemHeight = 13;
    void SetItems(const QStringList& items);
    int ItemCount() const { return count(); }
    QString Item(int index) const;
    int ItemIndex() const { return currentRow(); }
    // Selects and scrolls the item into view; -1 clears the selection.
    void SetItemIndex(int index);
};
