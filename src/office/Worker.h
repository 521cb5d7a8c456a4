#pragma once
// The one thread that talks to the office. Calls run on it one at a time, in the order given,
// while the caller waits for each within a bound (see OfficeCall.h).
//
// What the calls make in the office (the connection, its documents) the worker keeps in its
// WorkerObjects, which only its own thread ever touches; everyone else holds a Kept<T>, a name
// that owns nothing. So every such object is made, used and let go of on the worker's thread.
//
// A call that outlives its bound gives the worker up: the calls queued behind it are dropped, and
// the thread keeps its objects and its stuck call, lets go of them there should the call ever
// return, and ends. The next call starts a fresh worker. The threads given up are joined, within
// a bound, by JoinAbandonedWorkers and at the program's exit; one still stuck then ends the
// process at once, without the static destructors it may still be using.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace office {

// The name of an object a worker keeps. Harmless to copy and to drop on any thread.
template <class T>
class Kept {
public:
    Kept() = default;
    explicit operator bool() const { return id_ != 0; }
    bool operator==(const Kept&) const = default;

private:
    friend class WorkerObjects;
    explicit Kept(std::uint64_t id) : id_(id) {}
    std::uint64_t id_ = 0;
};

// What a worker's calls made and keep; touched on the worker's thread alone.
class WorkerObjects {
public:
    WorkerObjects() = default;
    ~WorkerObjects() { Clear(); }
    WorkerObjects(const WorkerObjects&) = delete;
    WorkerObjects& operator=(const WorkerObjects&) = delete;

    template <class T>
    Kept<T> Keep(std::shared_ptr<T> object) {
        const Kept<T> name(NextId());
        objects_.emplace_back(name.id_, std::move(object));
        return name;
    }
    // The object of that name; null once it was let go of, and for a name another worker gave.
    template <class T>
    T* Find(Kept<T> name) const {
        for (const auto& [id, object] : objects_)
            if (id == name.id_)
                return static_cast<T*>(object.get());
        return nullptr;
    }
    template <class T>
    void Drop(Kept<T> name) noexcept {
        Drop(name.id_);
    }
    // Lets go of every object, the last kept first (a document before its connection).
    void Clear() noexcept;

private:
    static std::uint64_t NextId() noexcept;
    void Drop(std::uint64_t id) noexcept;

    std::vector<std::pair<std::uint64_t, std::shared_ptr<void>>> objects_;
};

struct WorkerThread; // the thread's side, shared with it (Worker.cpp)

class OfficeWorker {
public:
    using Task = std::function<void(WorkerObjects&)>;

    OfficeWorker() = default;
    // Stops the thread (see Stop).
    ~OfficeWorker();
    OfficeWorker(const OfficeWorker&) = delete;
    OfficeWorker& operator=(const OfficeWorker&) = delete;

    // Runs `task` on the worker, starting one when there is none, and waits until it is done or
    // `deadline` has passed. Rethrows what the task threw. False when the deadline passed first:
    // the worker has then been given up (Abandon), and the next call starts a fresh one.
    bool Run(Task task, std::chrono::steady_clock::time_point deadline);

    // Queues `task`, starting a worker when there is none, and returns at once; what it throws
    // is dropped.
    void Post(Task task);

    // Runs `task` on the worker and returns its result; nothing when the deadline passed first.
    // A result is a value or a Kept name, never an object of the office itself.
    template <class R, class F>
    std::optional<R> Call(F task, std::chrono::steady_clock::time_point deadline) {
        auto result = std::make_shared<std::optional<R>>();
        if (!Run([task = std::move(task), result](WorkerObjects& objects) mutable { result->emplace(task(objects)); },
                 deadline))
            return std::nullopt;
        return std::move(*result);
    }

    // Gives the thread up: the calls queued behind the current one are dropped (their callers
    // hear at once that they did not run), and the thread ends once that call returns, letting go
    // of its objects there. Nothing happens when there is no thread.
    void Abandon() noexcept;

    // Lets go of every object the worker keeps and ends its thread, within `bound`; a thread not
    // done by then is given up. True when it ended in time (or there was none).
    bool Stop(std::chrono::milliseconds bound) noexcept;

private:
    std::shared_ptr<WorkerThread> thread_;
    std::thread handle_;
};

// Waits up to `bound` for the threads of the workers given up to end, and joins those that did.
// True when none is left.
bool JoinAbandonedWorkers(std::chrono::milliseconds bound) noexcept;

// How long the program's exit waits for a worker given up before it ends the process at once.
inline constexpr std::chrono::milliseconds kExitJoinBound{2000};

// For the end of main: waits as the exit does for the workers given up, and with one still in its
// call ends the process with `status` at once. The exit's own hook runs only after the destructors
// of the statics made since the first worker was given up (a library's, built on first use), which
// that call may still be using; here none has run yet.
void ExitAtOnceIfWorkerStuck(int status) noexcept;

} // namespace office
