#include "app/Program.h"

#include "app/AboutBox.h"
#include "app/CommandLine.h"
#include "app/Form1.h"
#include "ui/Accessibility.h"
#include "ui/Application.h"
#include "ui/Display.h"
#include "ui/Guard.h"
#include "ui/Look.h"
#include "ui/MessageBoxes.h"
#include "ui/ScreenCentre.h"
#include "os/EndRequests.h"
#include "os/InstanceLock.h"
#include "office/Office.h"
#include "office/OfficeCall.h"
#include "office/OfficeInstance.h"
#include "office/TemporaryDocument.h"
#include "ui/images/Pictures.h"

#include <QDir>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QStyle>
#include <QStyleFactory>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// False when the text did not all reach the stream; errno then says why.
bool Print(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    const bool written = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream) == size_t(bytes.size());
    return std::fflush(stream) == 0 && written;
}

// The help or the version on standard output. A text that does not arrive there (a full disk, a
// closed output) is a failure, told on standard error, not a success.
int PrintAnswer(const QString& text, const QString& what) {
    errno = 0;
    if (Print(stdout, text))
        return 0;
    const int error = errno;
    Print(stderr, QStringLiteral("velmora: не удалось вывести %1 (%2)\n")
                      .arg(what, error ? QString::fromLocal8Bit(std::strerror(error))
                                       : QStringLiteral("ошибка записи")));
    return kExitOutputFailed;
}

} // namespace

void PrepareApplication(TApplication& app) {
    app.SetTitle(QStringLiteral("Velmora"));
    app.setDesktopFileName(QStringLiteral(VELMORA_APP_ID)); // the menu entry the desktop pairs the window with
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    app.setFont(LayoutFont()); // the windows keep it for themselves as well

    app.setWindowIcon(QIcon(QPixmap::fromImage(MainIcon())));
    InstallAccessibility();
    // The standard dialogs speak the program's language (Debian's qt6-translations-l10n); our own
    // message boxes name their buttons themselves and keep their words.
    auto* qtWords = new QTranslator(&app);
    if (qtWords->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(qtWords);
    else
        delete qtWords;
}

bool CloseForEndRequest(TForm1& mainWindow, EndRequest request) {
    // During an office call all of it waits for the call to return: the boxes shown after the
    // call must close too.
    if (OfficeCallInFlight()) {
        AfterOfficeCall([&mainWindow, request] { CloseForEndRequest(mainWindow, request); });
        return true;
    }
    // Nobody answers a box now: the list is kept, and the close asks nothing (unless the list
    // could not be kept: then it asks, rather than lose it).
    if (request != EndRequest::Session)
        mainWindow.KeepListForEnd();
    mainWindow.Close();
    const bool closed = !mainWindow.isVisible();
    // A box still open would keep the program running after its window closed.
    if (closed)
        CloseModalWindows();
    return closed;
}

int RunVelmora(int argc, char** argv, const std::function<void()>& started) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const CommandLine line = ParseCommandLine(args, QDir::currentPath());
    switch (line.action) {
    case CommandLine::Action::Help:
        return PrintAnswer(HelpText(), QStringLiteral("справку"));
    case CommandLine::Action::Version:
        return PrintAnswer(VersionText(), QStringLiteral("версию"));
    case CommandLine::Action::Error:
        Print(stderr, line.error);
        return kExitUsage;
    case CommandLine::Action::Run:
        break;
    }
    if (!DisplayNamed()) {
        Print(stderr, NoDisplayLine());
        return kExitNoDisplay;
    }
    PrepareProcessForOffice(); // before the window system's threads start
    // The arguments were ours alone: Qt is not to read options of its own from them.
    int qtArgc = 1;
    std::unique_ptr<TApplication> application;
    {
        const WindowSystemStart start(NoDisplayLine(), kExitNoDisplay);
        application = std::make_unique<TApplication>(qtArgc, argv);
    }
    TApplication& app = *application;
    PrepareApplication(app);
    if (started)
        started();
    // A second Velmora stands aside from the first, so that both can be seen.
    const InstanceLock instance(InstanceLockFolder());
    SetInstanceOffset(instance.Number(), app.style()->pixelMetric(QStyle::PM_TitleBarHeight));
    TForm1 Form1;
    PlaceForInstance(Form1);
    TAboutBox AboutBox(&Form1);
    Form1.SetAboutBox(&AboutBox);
    EndRequests endRequests([&Form1](EndRequest request) {
        bool closed = true;
        RunGuarded([&] { closed = CloseForEndRequest(Form1, request); });
        return closed;
    });
    // The display gone, Qt ends the program at once: nothing of a print is to stay behind.
    const DisplayLossWatch displayLoss([] {
        office::EndLiveOffices(std::chrono::milliseconds(500));
        office::RemoveLiveTemporaryDocuments();
    });
    Form1.show();
    RunGuarded([&Form1] { Form1.OfferKeptList(); });
    if (!line.listFile.isEmpty())
        RunGuarded([&Form1, &line] { Form1.OpenListFile(line.listFile); });
    app.exec();
    return 0;
}
