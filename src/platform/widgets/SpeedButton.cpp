/*
 * Shows an icon, a caption or both, choosing the layout again after either setter runs.
 */
#include "platform/widgets/SpeedButton.h"

#include "platform/widgets/Glyph.h"

TSpeedButton::TSpeedButton(QWidget* parent) : QToolButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAutoRaise(false);
    setIconSize(QSize(16, 16));
    UpdateStyle();
}

void TSpeedButton::SetGlyph(const QImage& twoCell) {
    setIcon(GlyphIcon(twoCell));
    // The icon area is a square of the image's height: 32x16 gives 16x16. A null image has height
    // 0, so the previous size stays.
    if (!twoCell.isNull())
        setIconSize(QSize(twoCell.height(), twoCell.height()));
    UpdateStyle();
}

void TSpeedButton::SetCaption(const QString& caption) {
    setText(caption);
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
