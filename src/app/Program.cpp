#include "app/Program.h"

#include "platform/Application.h"

int RunVelmora(int argc, char** argv) {
    TApplication app(argc, argv);
    app.SetTitle(QStringLiteral("Velmora"));
    app.exec();
    return 0;
}
