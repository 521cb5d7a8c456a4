/*
 * A window that can be held at one size and lets OnCloseQuery refuse a close; with no query set it
 * closes.
 */
#include "platform/Form.h"

#include "platform/Guard.h"

#include <QCloseEvent>

TForm::TForm(QWidget* parent) : QWidget(parent) {}

void TForm::SetFixedClientSize(int width, int height) {
    setFixedSize(width, height);
    // Replaces all earlier flags and hides a window already shown, so it belongs before show().
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
}

void TForm::closeEvent(QCloseEvent* event) {
    bool canClose = true;
    // An error ends the query, and with it the close.
    if (OnCloseQuery && !RunGuarded([&] { OnCloseQuery(canClose); }))
        canClose = false;
    if (canClose)
        event->accept();
    else
        event->ignore();
}
