/*
 * One poll loop carries every connection. Each accepted client is paired with a fresh connection
 * to the server, and each direction has its own bounded buffer, which Fill loads from one side and
 * Drain empties into the other. The poll set is rebuilt from those buffers on each pass, so a slow
 * reader holds back the sender. Once the constructor has started the thread, the pairs belong to
 * that thread alone; the destructor wakes it through a pipe, joins it and then closes the
 * descriptors.
 */
#include "office/PrintRelay.h"

#include "office/Failure.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace office {

namespace {

// A connection to the server is given up when it is not made within this.
constexpr int kConnectMs = 10'000;
// At most this many connections at once; a client past it waits in the listen queue.
constexpr std::size_t kMaxPairs = 32;
constexpr std::size_t kBuffer = 64 * 1024;

// Tries the resolved addresses in order and returns the first that connects, or -1 when none does.
// The caller owns the descriptor, which stays non-blocking as Fill and Drain need.
int ConnectTo(const QByteArray& host, int port) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_family = AF_UNSPEC;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.constData(), QByteArray::number(port).constData(), &hints, &found) != 0)
        return -1;
    int result = -1;
    for (addrinfo* a = found; a && result < 0; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
            result = fd;
            break;
        }
        if (errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            int error = 0;
            socklen_t length = sizeof error;
            // POLLOUT also comes when the attempt failed, so SO_ERROR decides; the timeout applies
            // to each address anew.
            if (::poll(&p, 1, kConnectMs) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 &&
                error == 0) {
                result = fd;
                break;
            }
        }
        ::close(fd);
    }
    ::freeaddrinfo(found);
    return result;
}

// One direction of a connection: what was read from one side and not yet written to the other.
struct Flow {
    std::vector<char> bytes;
    bool ended = false; // the reading side has closed its end
    bool passedOn = false; // and the writing side has been told
};

struct Pair {
    int client = -1;
    int server = -1;
    Flow up;   // client to server
    Flow down; // server to client
    bool failed = false;

    bool Done() const { return failed || (up.passedOn && down.passedOn); }
};

// Reads what `from` has into `flow`; false on an error.
bool Fill(int from, Flow& flow) {
    char buf[16 * 1024];
    // With 60 KiB held, room is 4 KiB and the read asks for that rather than 16, so the buffer
    // never passes kBuffer.
    const std::size_t room = kBuffer - flow.bytes.size();
    const ssize_t n = ::read(from, buf, std::min(room, sizeof buf));
    if (n > 0) {
        flow.bytes.insert(flow.bytes.end(), buf, buf + n);
        return true;
    }
    if (n == 0) {
        flow.ended = true;
        return true;
    }
    return errno == EAGAIN || errno == EINTR;
}

// Writes what it can of `flow` to `to`; false on an error.
bool Drain(int to, Flow& flow) {
    if (flow.passedOn)
        return true;
    if (!flow.bytes.empty()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return; SIGPIPE would by
        // default end the program. A partial send leaves the rest at the front for a later pass.
        const ssize_t n = ::send(to, flow.bytes.data(), flow.bytes.size(), MSG_NOSIGNAL);
        if (n < 0)
            return errno == EAGAIN || errno == EINTR;
        flow.bytes.erase(flow.bytes.begin(), flow.bytes.begin() + n);
    }
    // The end is passed on only after the last byte. It closes just the writing half, so an answer
    // can still come back the other way.
    if (flow.bytes.empty() && flow.ended && !flow.passedOn) {
        ::shutdown(to, SHUT_WR);
        flow.passedOn = true;
    }
    return true;
}

} // namespace

struct PrintRelay::Loop {
    int listener = -1;
    int wake[2] = {-1, -1};
    QByteArray host;
    int port = 0;
    std::thread thread;

    void Run() {
        std::vector<Pair> pairs;
        for (;;) {
            std::vector<pollfd> fds;
            // This order fixes the indexes used below: wake pipe 0, listener 1, then pair i at 2 +
            // 2i and 3 + 2i, so pair 1 has 4 and 5.
            fds.push_back({wake[0], POLLIN, 0});
            fds.push_back({listener, short(pairs.size() < kMaxPairs ? POLLIN : 0), 0});
            for (const Pair& p : pairs) {
                short c = 0, s = 0;
                if (!p.up.ended && p.up.bytes.size() < kBuffer)
                    c |= POLLIN;
                // POLLOUT is asked for only with bytes waiting: an idle socket is nearly always
                // writable, and poll would return at once each time.
                if (!p.down.bytes.empty())
                    c |= POLLOUT;
                if (!p.down.ended && p.down.bytes.size() < kBuffer)
                    s |= POLLIN;
                if (!p.up.bytes.empty())
                    s |= POLLOUT;
                fds.push_back({p.client, c, 0});
                fds.push_back({p.server, s, 0});
            }
            if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR)
                break;
            if (fds[0].revents)
                break;
            for (std::size_t i = 0; i < pairs.size(); ++i) {
                Pair& p = pairs[i];
                const short c = fds[2 + 2 * i].revents, s = fds[3 + 2 * i].revents;
                if ((c & (POLLIN | POLLHUP | POLLERR)) && !p.up.ended && !Fill(p.client, p.up))
                    p.failed = true;
                if ((s & (POLLIN | POLLHUP | POLLERR)) && !p.down.ended && !Fill(p.server, p.down))
                    p.failed = true;
                if ((c & POLLERR) || (s & POLLERR) || ((c & POLLHUP) && p.up.ended))
                    p.failed = true; // the client is gone: nothing more can reach it
                if ((s & POLLHUP) && p.down.ended) {
                    p.up.bytes.clear(); // the server is gone: what is left for it is lost
                    p.up.passedOn = true;
                }
                if (!p.failed && (!Drain(p.server, p.up) || !Drain(p.client, p.down)))
                    p.failed = true;
            }
            // Pairs are erased and added only after the loop above, which needs pairs[i] to match
            // its entries in fds.
            std::erase_if(pairs, [](Pair& p) {
                if (!p.Done())
                    return false;
                ::close(p.client);
                ::close(p.server);
                return true;
            });
            if (fds[1].revents & POLLIN) {
                const int client = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (client >= 0) {
                    const int server = ConnectTo(host, port);
                    if (server < 0)
                        ::close(client); // the office hears that the server cannot be reached
                    else
                        pairs.push_back(Pair{client, server, {}, {}, false});
                }
            }
        }
        for (Pair& p : pairs) {
            ::close(p.client);
            ::close(p.server);
        }
    }
};

PrintRelay::PrintRelay(const QString& socketPath, const QByteArray& host, int port)
    : path_(socketPath), host_(host), port_(port), loop_(std::make_shared<Loop>()) {
    const QByteArray file = QFile::encodeName(socketPath);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The name needs its terminating zero too: Linux has 108 bytes here, so a name of 107 passes
    // and one of 108 raises.
    if (file.size() >= qsizetype(sizeof address.sun_path))
        Raise(Failure::ProfileNotMade, {.path = socketPath, .systemError = ENAMETOOLONG});
    // The zeroed address supplies the terminator. bind fails on a path that exists, hence the
    // unlink before it.
    std::memcpy(address.sun_path, file.constData(), file.size());
    ::unlink(file.constData());
    loop_->host = host;
    loop_->port = port;
    loop_->listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (loop_->listener < 0 || ::bind(loop_->listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(loop_->listener, 16) != 0 || ::pipe2(loop_->wake, O_CLOEXEC) != 0) {
        // Saved first, as close and unlink may change errno.
        const int error = errno;
        if (loop_->listener >= 0)
            ::close(loop_->listener);
        ::unlink(file.constData());
        Raise(Failure::ProfileNotMade, {.path = socketPath, .systemError = error});
    }
    // Started last, as Run uses the listener, pipe, host and port without a lock.
    loop_->thread = std::thread([loop = loop_] { loop->Run(); });
}

// Any event on the pipe ends Run, which closes its pairs on the way out. The join comes before the
// closes so that the thread never polls a descriptor already closed or reused.
PrintRelay::~PrintRelay() {
    const char stop = 1;
    ssize_t r = ::write(loop_->wake[1], &stop, 1);
    (void)r;
    loop_->thread.join();
    ::close(loop_->listener);
    ::close(loop_->wake[0]);
    ::close(loop_->wake[1]);
    ::unlink(QFile::encodeName(path_).constData());
}

} // namespace office
