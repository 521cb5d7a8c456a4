/*
 * Cuts square cells out of a picture strip, makes the background colour transparent and assembles
 * the cells into an icon.
 */
#include "ui/widgets/Glyph.h"

#include <QPixmap>

QImage GlyphCell(const QImage& strip, int cell) {
    if (strip.isNull())
        return {};
    const int side = strip.height();
    // A 32x16 strip has 32 / 16 = 2 cells, so cell 2 gives a null image.
    const int cells = side > 0 ? strip.width() / side : 0;
    if (cell < 0 || cell >= cells)
        return {};
    const QImage source = strip.convertToFormat(QImage::Format_ARGB32);
    // Read from the whole strip, so each cell uses the same colour. Alpha is forced to opaque here
    // and below, so that only red, green and blue are compared.
    const QRgb clear = source.pixel(0, source.height() - 1) | 0xFF000000u;
    QImage out = source.copy(cell * side, 0, side, side);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            if ((line[x] | 0xFF000000u) == clear)
                line[x] = 0;
        }
    }
    return out;
}

QIcon GlyphIcon(const QImage& twoCell) {
    QIcon icon;
    const QImage normal = GlyphCell(twoCell, 0);
    if (normal.isNull())
        return icon;
    icon.addPixmap(QPixmap::fromImage(normal), QIcon::Normal);
    icon.addPixmap(QPixmap::fromImage(normal), QIcon::Active);
    const QImage disabled = GlyphCell(twoCell, 1);
    // A single-cell strip leaves the disabled look to the style.
    if (!disabled.isNull())
        icon.addPixmap(QPixmap::fromImage(disabled), QIcon::Disabled);
    return icon;
}
