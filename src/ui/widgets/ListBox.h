#pragma once
// Single-selection list of text lines with a fixed item height. The lines live in a string model,
// so a list of hundreds of thousands of names is taken in at once.
#include <QListView>
#include <QStringList>

class QStringListModel;

class TListBox : public QListView {
    Q_OBJECT
public:
    explicit TListBox(QWidget* parent = nullptr);

    static constexpr int ItemHeight = 13;

    void SetItems(const QStringList& items);
    int ItemCount() const;
    QString Item(int index) const;
    // -1 when none is selected.
    int ItemIndex() const;
    // Selects and scrolls the item into view; -1 clears the selection.
    void SetItemIndex(int index);

private:
    QStringListModel* model_;
};
