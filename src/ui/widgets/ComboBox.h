#pragma once
// A drop-down list to pick one item from, which tells before its list drops down, so that the
// items can be brought up to date, and when the user picks another item.
#include <QComboBox>

#include <functional>

class TComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TComboBox(QWidget* parent = nullptr);

    // Run through the guard: before the list drops down, and after the user picked an item.
    std::function<void()> OnDropDown;
    std::function<void()> OnChange;

    // The list, when it is down, takes the size its items now need.
    void RefreshDropDown();

    void showPopup() override;

private:
    bool refreshing_ = false;
};
