/*
 * Runs the owner's callbacks through the guard, before the list opens and after a pick.
 */
#include "ui/widgets/ComboBox.h"

#include "ui/Guard.h"

#include <QAbstractItemView>

TComboBox::TComboBox(QWidget* parent) : QComboBox(parent) {
    connect(this, &QComboBox::activated, this, [this] {
        if (OnChange)
            RunGuarded(OnChange);
    });
}

void TComboBox::showPopup() {
    if (OnDropDown && !refreshing_)
        RunGuarded(OnDropDown);
    QComboBox::showPopup();
}

void TComboBox::RefreshDropDown() {
    if (!view()->isVisible())
        return;
    // While this is set, a call to showPopup does not run OnDropDown again.
    refreshing_ = true;
    QComboBox::showPopup(); // places and sizes the open list for its items
    refreshing_ = false;
}
