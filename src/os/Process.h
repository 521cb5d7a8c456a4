#pragma once
// Starting a program detached from this one: no shell, its own session, default signals,
// standard input, output and error on /dev/null, no other descriptor of ours, and nothing
// left for us to reap; its exit watched for a while when asked.
#include <QByteArray>
#include <QByteArrayList>

#include <chrono>
#include <functional>
#include <sys/types.h>

struct DetachedStart {
    int error = 0; // 0 when the program runs; else the errno of the step that failed (exec, fork, ...)
    pid_t pid = 0; // the started process (its parent is init, or the session's reaper)
    bool offline = false; // it runs in a network namespace of its own (see StartOptions)
};

struct StartOptions {
    // Start it in a network namespace of its own, with only a downed loopback: it reaches no
    // address, while filesystem sockets (a display, a print scheduler, a pipe) stay reachable.
    // Made directly when we may (root), else inside a user namespace of our own that maps only
    // our own user and group. Where the system allows neither, it starts as usual and
    // `offline` says so.
    bool offline = false;
    // Files that it finds empty (a socket there takes no connection), each covered in a mount
    // namespace of its own, made the same way; existing files only. Our own mounts stay as they are.
    QByteArrayList hidden;
};

// The program file for a name: the name itself when it holds a '/', else the first executable
// file of that name on PATH (an empty PATH entry never means the current folder).
// Returns 0 and sets `found`, or an errno value (ENOENT, EACCES, ...).
int FindProgram(const QByteArray& name, QByteArray& found);

// Starts `program` (a path) with the argument vector `argv` (argv[0] included) and the
// environment `env` ("NAME=value" entries; nullptr keeps ours). The exec's error comes back
// through a close-on-exec pipe, so a program that cannot be run is reported, not lost.
DetachedStart StartDetached(const QByteArray& program, const QByteArrayList& argv,
                            const QByteArrayList* env = nullptr, const StartOptions& options = {});

// How a watched program fared during its watch.
struct WatchedExit {
    bool ended = false; // it ended within the watch; else it still runs, no longer watched
    int status = 0;     // its exit status, when it exited
    int signal = 0;     // the signal that ended it, else 0
    bool Failed() const { return ended && (signal != 0 || status != 0); }
};

// Starts as StartDetached does, and watches the started program for `watch` without holding
// the caller: `onEnd` runs from the calling thread's event loop once the program has ended or
// the watch is over; it must not raise. Not called when the start itself failed (see the
// result's error). Without an event loop on the calling thread nothing is watched.
DetachedStart StartWatched(const QByteArray& program, const QByteArrayList& argv, std::chrono::milliseconds watch,
                           std::function<void(const WatchedExit&)> onEnd, const QByteArrayList* env = nullptr);

// How many watches are still in progress.
int WatchesInProgress();
