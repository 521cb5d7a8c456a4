/*
 * Makes the button's icon from a two-cell strip, sized to the strip's height; a null strip clears
 * it.
 */
#include "ui/widgets/BitBtn.h"

#include "ui/widgets/Glyph.h"

TBitBtn::TBitBtn(QWidget* parent) : QPushButton(parent) {
    setIconSize(QSize(16, 16));
}

void TBitBtn::SetGlyph(const QImage& twoCell) {
    setIcon(GlyphIcon(twoCell));
    if (!twoCell.isNull())
        setIconSize(QSize(twoCell.height(), twoCell.height()));
}
