#pragma once
// A one-line text field. A read-only one is read-only for a screen reader too (src/ui/Accessibility.cpp).
#include <QLineEdit>

class TEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TEdit(QWidget* parent = nullptr) : QLineEdit(parent) {}
};
