#include "os/EndRequests.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The signal handler may only write to a pipe; the window thread reads the other end.
int g_pipe[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGINT};
struct sigaction g_previous[2];

extern "C" void OnEndSignal(int sig) {
    const int saved = errno;
    const char byte = char(sig);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1); // a full pipe already holds a request
    errno = saved;
}

} // namespace

EndRequests::EndRequests(std::function<bool(EndRequest)> onRequest, QObject* parent)
    : QObject(parent), onRequest_(std::move(onRequest)) {
#ifndef QT_NO_SESSIONMANAGER
    // The session asks each program to save its data before it ends, and may let it ask the user.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
            const bool ask = manager.allowsInteraction();
            const bool ends = onRequest_(ask ? EndRequest::Session : EndRequest::SessionUnasked);
            if (ask)
                manager.release();
            if (!ends)
                manager.cancel();
        });
#endif
    // Without a pipe the signals keep their default action: they end the program unsaved.
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    notifier_ = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { Drain(); });

    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int i = 0; i < 2; ++i)
        ::sigaction(kSignals[i], &action, &g_previous[i]);
}

EndRequests::~EndRequests() {
    if (!notifier_)
        return;
    for (int i = 0; i < 2; ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
    delete notifier_;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void EndRequests::Drain() {
    char buf[64];
    bool requested = false;
    ssize_t n;
    while ((n = ::read(g_pipe[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
        requested = requested || n > 0;
    if (requested)
        onRequest_(EndRequest::Signal);
}
