#include "ui/widgets/Gauge.h"

#include <QAccessible>
#include <QPainter>

TGauge::TGauge(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TGauge::SetProgress(int progress) {
    progress = qBound(MinValue(), progress, MaxValue());
    if (progress == progress_)
        return;
    progress_ = progress;
    // The print run keeps the event loop busy; the new value must show now.
    repaint();
    // A screen reader reads the percentage in the description (see src/ui/Accessibility.cpp).
    QAccessibleEvent changed(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
}

void TGauge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect outer = rect();
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(outer.adjusted(0, 0, -1, -1));

    const QRect inner = outer.adjusted(1, 1, -1, -1);
    if (inner.isEmpty())
        return;
    const int filledWidth = int(qint64(inner.width()) * progress_ / (MaxValue() - MinValue()));
    const QRect filled(inner.left(), inner.top(), filledWidth, inner.height());
    const QRect empty(inner.left() + filledWidth, inner.top(), inner.width() - filledWidth, inner.height());
    painter.fillRect(filled, Qt::black);
    painter.fillRect(empty, Qt::white);

    // The text is drawn twice, each copy clipped to one part, so it reads over both.
    const QString text = QString::number(progress_) + u'%';
    painter.setFont(font());
    painter.setClipRect(filled);
    painter.setPen(Qt::white);
    painter.drawText(inner, Qt::AlignCenter, text);
    painter.setClipRect(empty);
    painter.setPen(Qt::black);
    painter.drawText(inner, Qt::AlignCenter, text);
}
