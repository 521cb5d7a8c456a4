/*
 * Fills the panel with the window colour and draws the outer bevel, then the inner one inside it;
 * a changed bevel schedules a repaint.
 */
#include "ui/widgets/Panel.h"

#include <QPainter>

namespace {

// The bottom and right lines come last, so their colour takes the top-right and bottom-left
// corners.
void DrawBevel(QPainter& painter, const QRect& r, TBevel bevel) {
    const QColor light = Qt::white;
    const QColor shadow(128, 128, 128);
    const QColor topLeft = bevel == TBevel::bvRaised ? light : shadow;
    const QColor bottomRight = bevel == TBevel::bvRaised ? shadow : light;
    painter.setPen(topLeft);
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.setPen(bottomRight);
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomRight());
}

}  // namespace

TPanel::TPanel(QWidget* parent) : QWidget(parent) {}

void TPanel::SetBevelOuter(TBevel bevel) {
    outer_ = bevel;
    update();
}

void TPanel::SetBevelInner(TBevel bevel) {
    inner_ = bevel;
    update();
}

void TPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    QRect r = rect();
    for (TBevel bevel : {outer_, inner_}) {
        if (bevel == TBevel::bvNone || r.width() < 2 || r.height() < 2)
            continue;
        DrawBevel(painter, r, bevel);
        // Only a bevel that was drawn shrinks the rectangle: without an outer one, the inner bevel
        // lies on the very edge.
        r.adjust(1, 1, -1, -1);
    }
}
