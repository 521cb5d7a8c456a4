/*
 * Shows a list of strings through a model that fixes the row height and forbids editing and
 * dragging. The model owns the lines; the list box reads them back from it by row number.
 * Selection is kept by the view, and an index outside the rows means no selection.
 */
#include "ui/widgets/ListBox.h"

#include <QStringListModel>

namespace {

// Every row has the list box's item height, whatever the font's own height.
class FixedHeightModel : public QStringListModel {
public:
    using QStringListModel::QStringListModel;
    QVariant data(const QModelIndex& index, int role) const override {
        // The width of -1 sets no width; only the height is fixed. Equal heights are also what
        // setUniformItemSizes relies on.
        if (role == Qt::SizeHintRole)
            return QSize(-1, TListBox::ItemHeight);
        return QStringListModel::data(index, role);
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return QStringListModel::flags(index) & ~(Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
    }
};

} // namespace

TListBox::TListBox(QWidget* parent) : QListView(parent), model_(new FixedHeightModel(this)) {
    setModel(model_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true); // row heights are not measured one by one
}

void TListBox::SetItems(const QStringList& items) { model_->setStringList(items); }

int TListBox::ItemCount() const { return model_->rowCount(); }

QString TListBox::Item(int index) const {
    if (index < 0 || index >= model_->rowCount())
        return {};
    return model_->data(model_->index(index), Qt::DisplayRole).toString();
}

int TListBox::ItemIndex() const {
    const QModelIndex current = currentIndex();
    // The current row can be unselected, and then it does not count as the chosen item.
    return current.isValid() && selectionModel()->isSelected(current) ? current.row() : -1;
}

void TListBox::SetItemIndex(int index) {
    // With five rows, both -1 and 5 end up here.
    if (index < 0 || index >= model_->rowCount()) {
        clearSelection();
        setCurrentIndex(QModelIndex());
        return;
    }
    const QModelIndex item = model_->index(index);
    setCurrentIndex(item);
    selectionModel()->select(item, QItemSelectionModel::ClearAndSelect);
    scrollTo(item);
}
