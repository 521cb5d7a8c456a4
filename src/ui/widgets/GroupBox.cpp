#include "ui/widgets/GroupBox.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

TGroupBox::TGroupBox(QWidget* parent) : QGroupBox(parent) {}

TGroupBox::TGroupBox(const QString& caption, QWidget* parent) : QGroupBox(caption, parent) {}

int TGroupBox::CaptionHeight() const { return qMax(13, QFontMetrics(font()).height()); }

void TGroupBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor light = Qt::white;
    const QColor shadow(128, 128, 128);
    const int h = CaptionHeight();

    // The frame runs through the middle of the caption line. The light rectangle is drawn first,
    // one pixel right and down; the shadow one over it gives the etched look. (A stroked QRect
    // covers one pixel more than its size each way.)
    const QRect shadowLine(0, h / 2 - 1, width() - 2, height() - h / 2 - 1);
    if (shadowLine.width() > 0 && shadowLine.height() > 0) {
        painter.setPen(light);
        painter.drawRect(shadowLine.translated(1, 1));
        painter.setPen(shadow);
        painter.drawRect(shadowLine);
    }

    const QString caption = title();
    if (caption.isEmpty())
        return;
    // The caption cuts the line: its cell is filled with the face colour first.
    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(QString(caption).remove(u'&'));
    const QRect cell(8, 0, qMin(textWidth, qMax(0, width() - 8)), h);
    painter.fillRect(cell, palette().color(QPalette::Window));
    style()->drawItemText(&painter, cell, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, palette(),
                          isEnabled(), caption, QPalette::WindowText);
}
