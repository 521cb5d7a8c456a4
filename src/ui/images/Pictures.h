#pragma once
// The program's pictures: button glyphs (32x16, enabled and disabled cell; the bottom-left colour
// is see-through), the application icon and the About window's picture (32x32, opaque).
#include <QImage>

QImage HelpBallGlyph();
QImage DoorGlyph();
QImage OpenSheetGlyph();
QImage SaveToDiskGlyph();
QImage PrinterGlyph();
QImage EditSheetGlyph();
QImage MainIcon();
QImage ProgramPicture();
