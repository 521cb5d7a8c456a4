#pragma once
// A group box of radio buttons in one column; OnClick follows every change of the selection.
#include "ui/widgets/GroupBox.h"

#include <QList>
#include <QStringList>

#include <functional>

class QButtonGroup;
class QRadioButton;

class TRadioGroup : public TGroupBox {
    Q_OBJECT
public:
    explicit TRadioGroup(QWidget* parent = nullptr);

    // Replaces the items; none is selected afterwards.
    void SetItems(const QStringList& items);
    int Count() const { return int(buttons_.size()); }

    // -1 when no item is selected.
    int ItemIndex() const;
    // Out-of-range indices are brought to -1..Count()-1.
    void SetItemIndex(int index);
    QRadioButton* Button(int index) const;

    // Runs when the selection moves to another item: by mouse, keyboard or SetItemIndex.
    std::function<void()> OnClick;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void ArrangeButtons();

    QButtonGroup* group_;
    QList<QRadioButton*> buttons_;
};
