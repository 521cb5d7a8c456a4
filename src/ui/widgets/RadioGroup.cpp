/*
 * Keeps a column of radio buttons whose ids in an exclusive button group are their positions in
 * the list, so the group's checked id is the item index. User clicks and SetItemIndex both go
 * through the group's toggle signal, which runs OnClick. The buttons are laid out again when the
 * items, the size or the font change.
 */
#include "ui/widgets/RadioGroup.h"

#include "ui/Guard.h"

#include <QButtonGroup>
#include <QEvent>
#include <QRadioButton>

TRadioGroup::TRadioGroup(QWidget* parent) : TGroupBox(parent), group_(new QButtonGroup(this)) {
    group_->setExclusive(true);
    connect(group_, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        // A move toggles two buttons, the old one off and the new one on; only the second runs
        // OnClick, and clearing the selection runs nothing.
        if (checked && OnClick)
            RunGuarded(OnClick);
    });
}

void TRadioGroup::SetItems(const QStringList& items) {
    for (QRadioButton* button : buttons_) {
        group_->removeButton(button);
        delete button;
    }
    buttons_.clear();
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items.at(i), this);
        group_->addButton(button, i);
        buttons_.append(button);
        // A child added to a parent already on screen stays hidden until it is shown.
        button->show();
    }
    ArrangeButtons();
}

int TRadioGroup::ItemIndex() const { return group_->checkedId(); }

void TRadioGroup::SetItemIndex(int index) {
    if (index < -1)
        index = -1;
    // With no items this gives -1, the same as clearing.
    if (index >= Count())
        index = Count() - 1;
    if (index == ItemIndex())
        return;
    if (index >= 0) {
        buttons_.at(index)->setChecked(true);
        return;
    }
    // An exclusive group never lets its last checked button go by itself.
    group_->setExclusive(false);
    if (QAbstractButton* checked = group_->checkedButton())
        checked->setChecked(false);
    group_->setExclusive(true);
}

QRadioButton* TRadioGroup::Button(int index) const {
    return index >= 0 && index < buttons_.size() ? buttons_.at(index) : nullptr;
}

void TRadioGroup::resizeEvent(QResizeEvent* event) {
    TGroupBox::resizeEvent(event);
    ArrangeButtons();
}

void TRadioGroup::changeEvent(QEvent* event) {
    TGroupBox::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        ArrangeButtons();
}

void TRadioGroup::ArrangeButtons() {
    // The items share the height below the caption line evenly; the odd pixels go half above.
    const int count = Count();
    if (count == 0)
        return;
    // A caption line taller than the layout's pushes the items down.
    const int textHeight = CaptionHeight();
    // With height 100, a caption of 13 and 4 items, 82 pixels are left: 20 for each item, and of
    // the 2 over, 1 goes above, so the first item starts at 15.
    const int available = height() - textHeight - 5;
    const int itemHeight = qMax(0, available / count);
    const int top = textHeight + 1 + qMax(0, available % count) / 2;
    const int itemWidth = qMax(0, width() - 10);
    for (int i = 0; i < count; ++i)
        buttons_.at(i)->setGeometry(8, top + i * itemHeight, itemWidth, itemHeight);
}
