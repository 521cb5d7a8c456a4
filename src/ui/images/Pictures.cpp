#include "ui/images/Pictures.h"

#include <QString>

// Resources compiled into a static library are dropped by the linker unless something
// registers them; the macro must be used outside any namespace.
static void InitImageResources() {
    static bool done = false;
    if (done)
        return;
    done = true;
    Q_INIT_RESOURCE(images);
}

namespace {

QImage Load(const char* name) {
    InitImageResources();
    QImage image(QStringLiteral(":/images/") + QString::fromLatin1(name));
    return image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

QImage HelpBallGlyph() { return Load("helpball.xpm"); }
QImage DoorGlyph() { return Load("door.xpm"); }
QImage OpenSheetGlyph() { return Load("opensheet.xpm"); }
QImage SaveToDiskGlyph() { return Load("savetodisk.xpm"); }
QImage PrinterGlyph() { return Load("printer.xpm"); }
QImage EditSheetGlyph() { return Load("editsheet.xpm"); }
QImage MainIcon() { return Load("mainicon.xpm"); }
QImage ProgramPicture() { return Load("programpicture.xpm"); }
