#include "app/Program.h"

#include "app/AboutBox.h"
#include "app/Form1.h"
#include "platform/Application.h"
#include "platform/images/Pictures.h"

#include <QFont>
#include <QIcon>
#include <QStyleFactory>

void PrepareApplication(TApplication& app) {
    app.SetTitle(QStringLiteral("Velmora"));
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // The layout was made for a narrow 8-point font; Liberation Sans at 11 px fits it and has Cyrillic.
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    app.setFont(font);
    app.setWindowIcon(QIcon(QPixmap::fromImage(MainIcon())));
}

int RunVelmora(int argc, char** argv, const std::function<void()>& started) {
    TApplication app(argc, argv);
    PrepareApplication(app);
    if (started)
        started();
    TForm1 Form1;
    TAboutBox AboutBox(&Form1);
    Form1.SetAboutBox(&AboutBox);
    Form1.show();
    app.exec();
    return 0;
}
