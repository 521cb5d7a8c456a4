/*
 * Keeps a tool button's style in step with its content: both setters end in UpdateStyle, which
 * picks text only, icon only or both. The base class paints the first two cases. When both are
 * present, the style draws an empty button and the glyph and caption go over it as one centred
 * group.
 */
#include "ui/widgets/SpeedButton.h"

#include "ui/widgets/Glyph.h"

#include <QFontMetrics>
#include <QStyleOptionToolButton>
#include <QStylePainter>

TSpeedButton::TSpeedButton(QWidget* parent) : QToolButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAutoRaise(false);
    setIconSize(QSize(16, 16));
    UpdateStyle();
}

void TSpeedButton::SetGlyph(const QImage& twoCell) {
    setIcon(GlyphIcon(twoCell));
    // Cells are square, so the strip's height gives the side: 32x16 yields 16x16. A null image
    // leaves the size as it was.
    if (!twoCell.isNull())
        setIconSize(QSize(twoCell.height(), twoCell.height()));
    UpdateStyle();
}

void TSpeedButton::SetCaption(const QString& caption) {
    QToolButton::setText(caption);
    UpdateStyle();
}

void TSpeedButton::UpdateStyle() {
    if (icon().isNull())
        setToolButtonStyle(Qt::ToolButtonTextOnly);
    else if (text().isEmpty())
        setToolButtonStyle(Qt::ToolButtonIconOnly);
    else
        setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}

void TSpeedButton::paintEvent(QPaintEvent* event) {
    if (icon().isNull() || text().isEmpty()) {
        QToolButton::paintEvent(event);
        return;
    }
    // Glyph and caption are centred together, the glyph on the left.
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // Emptied so that the style draws the button alone; otherwise glyph and caption would appear
    // twice.
    option.text.clear();
    option.icon = QIcon();
    painter.drawComplexControl(QStyle::CC_ToolButton, option);

    const QPixmap pixmap = icon().pixmap(iconSize(), isEnabled() ? QIcon::Normal : QIcon::Disabled);
    const QSize glyph = pixmap.deviceIndependentSize().toSize();
    const int spacing = 4;
    const int textWidth = QFontMetrics(font()).horizontalAdvance(text());
    QRect area = rect();
    if (isDown() || isChecked())
        area.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                       style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));
    // With width 100, glyph 16 and caption 40, left is (100 - 16 - 4 - 40) / 2 = 20. A group too
    // wide for the button starts at the left edge, so the caption's end is what gets lost.
    const int left = area.left() + qMax(0, (area.width() - glyph.width() - spacing - textWidth) / 2);
    painter.drawPixmap(left, area.top() + (area.height() - glyph.height()) / 2, pixmap);
    const QRect textRect(left + glyph.width() + spacing, area.top(), area.right() - left - glyph.width() - spacing + 1,
                         area.height());
    painter.drawItemText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, palette(), isEnabled(),
                         text(), QPalette::ButtonText);
}
