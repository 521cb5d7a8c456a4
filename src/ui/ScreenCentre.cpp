#include "ui/ScreenCentre.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

int g_steps = 0; // how many title bars this program stands aside
int g_step = 0;

QScreen* ScreenOf(const QWidget& window) {
    QScreen* screen = nullptr;
    if (QWidget* parent = window.parentWidget())
        screen = parent->window()->screen();
    if (!screen)
        screen = window.screen();
    return screen ? screen : QGuiApplication::primaryScreen();
}

// How many steps a window placed at `placed` has room for on the screen.
int Room(const QRect& area, const QRect& placed) {
    if (g_step <= 0)
        return 0;
    return qMax(0, qMin(area.right() - placed.right(), area.bottom() - placed.bottom()) / g_step);
}

QPoint Offset(const QRect& area, const QRect& placed) {
    const int steps = qMin(g_steps, Room(area, placed));
    return {steps * g_step, steps * g_step};
}

} // namespace

void SetInstanceOffset(int number, int step) {
    g_steps = qMax(0, number - 1);
    g_step = step;
}

void PlaceForInstance(QWidget& window) {
    QScreen* screen = ScreenOf(window);
    if (!screen || g_steps == 0)
        return;
    // Counted round again from none where the screen has no room for them; the boxes follow.
    g_steps %= Room(screen->availableGeometry(), window.frameGeometry()) + 1;
    window.move(window.pos() + Offset(screen->availableGeometry(), window.frameGeometry()));
}

void CentreOnScreen(QWidget& window) {
    QScreen* screen = ScreenOf(window);
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize size = window.size();
    // A window larger than the screen keeps its top left corner on it.
    QPoint topLeft(area.left() + qMax(0, (area.width() - size.width()) / 2),
                   area.top() + qMax(0, (area.height() - size.height()) / 2));
    topLeft += Offset(area, QRect(topLeft, size));
    // The client rectangle, not move(): move() places the frame once the window manager has
    // framed the window but the client before that, so a window shown again would drift.
    window.setGeometry(QRect(topLeft, size));
}

void CentredMessageBox::showEvent(QShowEvent* event) {
    QMessageBox::showEvent(event); // the box takes its final size here
    CentreOnScreen(*this);
}
