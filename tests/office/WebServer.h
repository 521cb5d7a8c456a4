#pragma once
// Servers on the loopback, each on its own thread, for the office to reach (or not).
#include <QMutex>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <atomic>

namespace officetest {

// Listens on a free loopback port (`port` once it does), counts the connections and hands each
// to Serve on its own thread. A subclass calls Stop() in its destructor, so that no connection
// is served after its parts are gone.
class LoopbackServer : public QThread {
public:
    std::atomic<int> connections{0};
    std::atomic<quint16> port{0};

    ~LoopbackServer() override { Stop(); }

protected:
    virtual void Serve(QTcpSocket* socket) = 0;

    void Stop() {
        quit();
        wait();
    }

    void run() override {
        QTcpServer server;
        if (!server.listen(QHostAddress::LocalHost))
            return;
        port = server.serverPort();
        QObject::connect(&server, &QTcpServer::newConnection, [&] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                ++connections;
                Serve(socket);
            }
        });
        exec();
    }
};

// A web server: notes the request line of every request and answers each with a small picture.
class WebServer : public LoopbackServer {
public:
    ~WebServer() override { Stop(); }

    // The request lines it got so far ("GET /picture.png HTTP/1.1").
    QStringList Requests() const {
        QMutexLocker lock(&mutex_);
        return requests_;
    }

    QString Url(const QString& name) const { return QStringLiteral("http://127.0.0.1:%1/%2").arg(port).arg(name); }

protected:
    void Serve(QTcpSocket* socket) override {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            const QByteArray request = socket->readAll();
            {
                QMutexLocker lock(&mutex_);
                requests_ << QString::fromLatin1(request.left(request.indexOf('\r')));
            }
            static const QByteArray png = QByteArray::fromBase64(
                "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");
            socket->write("HTTP/1.0 200 OK\r\nContent-Type: image/png\r\nContent-Length: " +
                          QByteArray::number(png.size()) + "\r\n\r\n" + png);
            socket->disconnectFromHost();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

private:
    mutable QMutex mutex_;
    QStringList requests_;
};

} // namespace officetest
