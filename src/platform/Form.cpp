#include "platform/Form.h"

#include "platform/Application.h"

#include <QCloseEvent>

TForm::TForm(QWidget* parent) : QWidget(parent) {}

void TForm::SetFixedClientSize(int width, int height) {
    setFixedSize(width, height);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
}

void TForm::closeEvent(QCloseEvent* event) {
    bool canClose = true;
    if (OnCloseQuery) {
        try {
            OnCloseQuery(canClose);
        } catch (...) {
            canClose = false; // an error ends the query, and with it the close
            if (auto* app = Application())
                app->HandleException();
        }
    }
    if (canClose)
        event->accept();
    else
        event->ignore();
}
