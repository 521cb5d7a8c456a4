#include "ui/MessageBoxes.h"

#include "ui/ScreenCentre.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>

namespace {

IMessageBoxes* g_override = nullptr;

// The application's title: the program sets its name to it.
QString AppTitle() { return QCoreApplication::applicationName(); }

// Wrap the text at half the screen's width, as the system boxes do.
void LimitWidth(QMessageBox& box) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        label->setWordWrap(true);
        if (screen)
            label->setMaximumWidth(screen->availableGeometry().width() / 2);
    }
}

int Run(QMessageBox& box) {
    box.setWindowModality(Qt::ApplicationModal);
    LimitWidth(box); // the box centres itself once it has its final size
    // The office's window may have come to the front meanwhile: the box must not hide behind it.
    QTimer::singleShot(0, &box, [&box] {
        box.raise();
        box.activateWindow();
    });
    return box.exec();
}

// A box over the active window, its text shown as it is; the buttons are the caller's.
class Box : public CentredMessageBox {
public:
    Box(QMessageBox::Icon icon, const QString& caption, const QString& text)
        : CentredMessageBox(icon, caption, text, QMessageBox::NoButton, QApplication::activeWindow()) {
        setTextFormat(Qt::PlainText);
    }
};

// A box with OK alone, which Enter and Esc press.
void OkBox(QMessageBox::Icon icon, const QString& caption, const QString& text) {
    Box box(icon, caption, text);
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    Run(box);
}

class QtBoxes final : public IMessageBoxes {
public:
    void ShowMessage(const QString& text) override { OkBox(QMessageBox::NoIcon, AppTitle(), text); }
    bool Confirm(const QString& text) override {
        Box box(QMessageBox::Question, QStringLiteral("Confirm"), text);
        QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        QPushButton* cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
        box.setDefaultButton(ok);
        box.setEscapeButton(cancel);
        Run(box);
        return box.clickedButton() == ok;
    }
    bool MessageOrStop(const QString& text) override {
        Box box(QMessageBox::NoIcon, AppTitle(), text);
        QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        // The same role as OK: the button row keeps the order they were added in, OK first.
        QPushButton* stop = box.addButton(QStringLiteral("Прервать"), QMessageBox::AcceptRole);
        box.setDefaultButton(ok);
        box.setEscapeButton(ok);
        QWidget::setTabOrder(ok, stop);
        Run(box);
        return box.clickedButton() == stop;
    }
    Choice ConfirmYesNoCancel(const QString& text) override {
        Box box(QMessageBox::Question, QStringLiteral("Confirm"), text);
        QPushButton* yes = box.addButton(QStringLiteral("Yes"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QStringLiteral("No"), QMessageBox::NoRole);
        QPushButton* cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
        box.setDefaultButton(yes);
        box.setEscapeButton(cancel);
        Run(box);
        if (box.clickedButton() == yes)
            return Choice::Yes;
        if (box.clickedButton() == no)
            return Choice::No;
        return Choice::Cancel;
    }
    bool ConfirmYesNo(const QString& text) override {
        Box box(QMessageBox::Question, QStringLiteral("Confirm"), text);
        QPushButton* yes = box.addButton(QStringLiteral("Yes"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QStringLiteral("No"), QMessageBox::NoRole);
        box.setDefaultButton(yes);
        box.setEscapeButton(no);
        Run(box);
        return box.clickedButton() == yes;
    }
    void LaunchError(const QString& text) override { OkBox(QMessageBox::Critical, QStringLiteral("Error"), text); }
    void ShowException(const QString& text) override { OkBox(QMessageBox::Critical, AppTitle(), text); }
    void Beep(unsigned) override { QApplication::beep(); }
};

} // namespace

IMessageBoxes& QtMessageBoxes() {
    static QtBoxes boxes;
    return boxes;
}

IMessageBoxes& MessageBoxes() { return g_override ? *g_override : QtMessageBoxes(); }

void SetMessageBoxes(IMessageBoxes* boxes) { g_override = boxes; }


void CloseModalWindows() {
    // A box that refuses to close stays; the bound keeps such a box from holding us here.
    for (int i = 0; i < 32; ++i) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->close())
            return;
    }
}
