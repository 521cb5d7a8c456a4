#include "ui/Display.h"

#include <QByteArray>
#include <QList>
#include <QMessageLogContext>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

struct Held {
    QtMsgType type;
    QByteArray category, file, function;
    int line;
    QString text;
};

QtMessageHandler g_previous = nullptr;
QByteArray g_line;
int g_status = 1;
QList<Held>* g_held = nullptr;
int g_stderr = -1; // the real standard error while the window system starts

void Hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        // Qt gives up on the window system; nothing of the program runs yet, so nothing is lost.
        (void)!::write(g_stderr >= 0 ? g_stderr : STDERR_FILENO, g_line.constData(), size_t(g_line.size()));
        std::_Exit(g_status);
    }
    if (g_held)
        g_held->append({type, context.category, context.file, context.function, context.line, text});
}

// A developer who asks Qt for its messages gets them all.
bool Verbose() {
    return !qEnvironmentVariableIsEmpty("QT_LOGGING_RULES") || !qEnvironmentVariableIsEmpty("QT_DEBUG_PLUGINS");
}

std::function<void()>* g_ending = nullptr;
QtMessageHandler g_beforeWatch = nullptr;

// What Qt says just before it ends the program for a window system that went away.
bool DisplayLost(QtMsgType type, const QString& text) {
    if (type == QtWarningMsg)
        return text.startsWith(u"The X11 connection broke");
    return type == QtFatalMsg && text.startsWith(u"The Wayland connection");
}

void WatchForLoss(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    const bool lost = g_ending && DisplayLost(type, text);
    if (g_beforeWatch)
        g_beforeWatch(type == QtFatalMsg && lost ? QtCriticalMsg : type, context, text);
    else
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    if (!lost)
        return;
    std::function<void()> ending = std::move(*g_ending);
    g_ending = nullptr; // once
    ending();
    std::fflush(nullptr);
    std::_Exit(1);
}

} // namespace

DisplayLossWatch::DisplayLossWatch(std::function<void()> ending) {
    g_ending = new std::function<void()>(std::move(ending));
    g_beforeWatch = qInstallMessageHandler(WatchForLoss);
}

DisplayLossWatch::~DisplayLossWatch() {
    qInstallMessageHandler(g_beforeWatch);
    g_beforeWatch = nullptr;
    delete g_ending;
    g_ending = nullptr;
}

bool DisplayNamed() {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("xcb") && !platform.startsWith("wayland"))
        return true; // offscreen, vnc, eglfs...: Qt knows where it draws
    return !qgetenv("DISPLAY").isEmpty() || !qgetenv("WAYLAND_DISPLAY").isEmpty();
}

QString NoDisplayLine() {
    return QStringLiteral("velmora: не удалось открыть окно: нет доступного дисплея (DISPLAY, WAYLAND_DISPLAY); "
                          "запустите Velmora в графическом сеансе\n");
}

WindowSystemStart::WindowSystemStart(const QString& line, int status) {
    g_line = line.toUtf8();
    g_status = status;
    g_held = new QList<Held>;
    g_previous = qInstallMessageHandler(Hold);
    if (!Verbose()) {
        // The display libraries write their complaints straight to standard error.
        g_stderr = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (g_stderr >= 0 && null >= 0)
            ::dup2(null, STDERR_FILENO);
        if (null >= 0)
            ::close(null);
    }
}

WindowSystemStart::~WindowSystemStart() {
    if (g_stderr >= 0) {
        ::dup2(g_stderr, STDERR_FILENO);
        ::close(g_stderr);
        g_stderr = -1;
    }
    qInstallMessageHandler(g_previous);
    QList<Held>* held = g_held;
    g_held = nullptr;
    if (Verbose()) {
        for (const Held& h : *held) {
            const QMessageLogContext context(h.file.constData(), h.line, h.function.constData(), h.category.constData());
            qt_message_output(h.type, context, h.text);
        }
    }
    delete held;
}
