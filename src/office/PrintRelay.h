#pragma once
// A print server on another machine, made reachable for an office that has no network of its
// own: a unix socket in a folder only we can read, each connection to it passed on, byte for
// byte, to the server. It runs on a thread of its own; nothing here waits on the caller's thread.
#include <QByteArray>
#include <QString>

#include <memory>

namespace office {

class PrintRelay {
public:
    // Listens on `socketPath` (made anew) and passes each connection on to `host`:`port`.
    // Raises EOleException when it cannot listen.
    PrintRelay(const QString& socketPath, const QByteArray& host, int port);
    // Stops listening and closes every connection.
    ~PrintRelay();
    PrintRelay(const PrintRelay&) = delete;
    PrintRelay& operator=(const PrintRelay&) = delete;

    QString SocketPath() const { return path_; }
    QByteArray Host() const { return host_; }
    int Port() const { return port_; }

private:
    struct Loop;
    QString path_;
    QByteArray host_;
    int port_;
    std::shared_ptr<Loop> loop_;
};

} // namespace office
