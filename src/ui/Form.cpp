#include "ui/Form.h"

#include "ui/Guard.h"
#include "ui/Look.h"
#include "office/OfficeCall.h"

#include <QCloseEvent>
#include <QPointer>

TForm::TForm(QWidget* parent) : QWidget(parent) { KeepLayoutFont(*this); }

void TForm::SetFixedClientSize(int width, int height) {
    setFixedSize(width, height);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
}

void TForm::closeEvent(QCloseEvent* event) {
    // The close steps talk to the office themselves, and the call in flight still needs it.
    if (OfficeCallInFlight()) {
        event->ignore();
        if (!closeDeferred_) {
            closeDeferred_ = true;
            AfterOfficeCall([self = QPointer<TForm>(this)] {
                if (!self)
                    return;
                self->closeDeferred_ = false;
                self->close();
            });
        }
        return;
    }
    bool canClose = true;
    // An error ends the query, and with it the close.
    if (OnCloseQuery && !RunGuarded([&] { OnCloseQuery(canClose); }))
        canClose = false;
    if (canClose)
        event->accept();
    else
        event->ignore();
}
