#pragma once
// Button pictures kept as a strip of square cells: the first for enabled, the second for disabled.
// The colour of the bottom-left pixel is transparent.
#include <QIcon>
#include <QImage>

QIcon GlyphIcon(const QImage& twoCell);

// One cell of the strip with the transparent colour made clear (cell 0 = enabled, 1 = disabled).
QImage GlyphCell(const QImage& strip, int cell);
