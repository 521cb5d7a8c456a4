#include "app/Program.h"

#include "app/AboutBox.h"
#include "app/Form1.h"
#include "ui/Application.h"
#include "ui/Guard.h"
#include "ui/MessageBoxes.h"
#include "os/EndRequests.h"
#include "office/OfficeCall.h"
#include "ui/images/Pictures.h"

#include <QFont>
#include <QIcon>
#include <QStyleFactory>

void PrepareApplication(TApplication& app) {
    app.SetTitle(QStringLiteral("Velmora"));
    app.setDesktopFileName(QStringLiteral(VELMORA_APP_ID)); // the menu entry the desktop pairs the window with
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // The layout was made for a narrow 8-point font; Liberation Sans at 11 px fits it and has Cyrillic.
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    app.setFont(font);
    app.setWindowIcon(QIcon(QPixmap::fromImage(MainIcon())));
}

void CloseForEndRequest(TForm& mainWindow) {
    // During an office call all of it waits for the call to return: the boxes shown after the
    // call must close too.
    if (OfficeCallInFlight()) {
        AfterOfficeCall([&mainWindow] { CloseForEndRequest(mainWindow); });
        return;
    }
    mainWindow.Close();
    // A box still open would keep the program running after its window closed.
    CloseModalWindows();
}

int RunVelmora(int argc, char** argv, const std::function<void()>& started) {
    TApplication app(argc, argv);
    PrepareApplication(app);
    if (started)
        started();
    TForm1 Form1;
    TAboutBox AboutBox(&Form1);
    Form1.SetAboutBox(&AboutBox);
    EndRequests endRequests(Guarded([&Form1] { CloseForEndRequest(Form1); }));
    Form1.show();
    app.exec();
    return 0;
}
