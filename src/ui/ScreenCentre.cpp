#include "ui/ScreenCentre.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void CentreOnScreen(QWidget& window) {
    QScreen* screen = nullptr;
    if (QWidget* parent = window.parentWidget())
        screen = parent->window()->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize size = window.size();
    // A window larger than the screen keeps its top left corner on it.
    const QPoint topLeft(area.left() + qMax(0, (area.width() - size.width()) / 2),
                         area.top() + qMax(0, (area.height() - size.height()) / 2));
    // The client rectangle, not move(): move() places the frame once the window manager has
    // framed the window but the client before that, so a window shown again would drift.
    window.setGeometry(QRect(topLeft, size));
}

void CentredMessageBox::showEvent(QShowEvent* event) {
    QMessageBox::showEvent(event); // the box takes its final size here
    CentreOnScreen(*this);
}
