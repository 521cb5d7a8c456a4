#include "office/Worker.h"

#include "office/OfficeCall.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <mutex>
#include <unistd.h>

namespace office {

namespace {

struct Job {
    OfficeWorker::Task task;
    std::exception_ptr error;
    bool dropped = false; // given up before it ran
    OfficeCallSignal done;
};

} // namespace

std::uint64_t WorkerObjects::NextId() noexcept {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

void WorkerObjects::Drop(std::uint64_t id) noexcept {
    const auto it = std::find_if(objects_.begin(), objects_.end(), [id](const auto& o) { return o.first == id; });
    if (it != objects_.end())
        objects_.erase(it);
}

void WorkerObjects::Clear() noexcept {
    while (!objects_.empty())
        objects_.pop_back();
}

// Shared by the thread and its owner, so that a thread given up still has it.
struct WorkerThread {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::shared_ptr<Job>> jobs;
    bool stop = false;
    bool ended = false; // guarded by the ends' mutex (see Ends)

    static void Loop(std::shared_ptr<WorkerThread> t);
};

namespace {

// Where threads say that they ended, and the threads given up until they are joined. Never
// destroyed: a thread given up may still end while the program exits.
struct Ends {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<std::shared_ptr<WorkerThread>, std::thread>> abandoned;
};

Ends& TheEnds() {
    static Ends* ends = new Ends;
    return *ends;
}

// Waits until the thread has ended or `until` has passed; true when it ended.
bool WaitEnded(const std::shared_ptr<WorkerThread>& t, std::chrono::steady_clock::time_point until) {
    Ends& ends = TheEnds();
    std::unique_lock lock(ends.mutex);
    return ends.changed.wait_until(lock, until, [&] { return t->ended; });
}

// Registered when the first worker is given up, so it runs at exit before the static destructors
// of everything made until then, which is all that a thread given up can be using.
void JoinAtExit(int status, void*) { ExitAtOnceIfWorkerStuck(status); }

void Adopt(std::shared_ptr<WorkerThread> t, std::thread handle) {
    static std::once_flag hooked;
    std::call_once(hooked, [] { ::on_exit(JoinAtExit, nullptr); });
    Ends& ends = TheEnds();
    std::lock_guard lock(ends.mutex);
    ends.abandoned.emplace_back(std::move(t), std::move(handle));
}

} // namespace

void ExitAtOnceIfWorkerStuck(int status) noexcept {
    if (JoinAbandonedWorkers(kExitJoinBound))
        return;
    // Still in its call: the static destructors to come could pull what it uses from under it.
    std::fflush(nullptr);
    ::_exit(status);
}

void WorkerThread::Loop(std::shared_ptr<WorkerThread> t) {
    {
        WorkerObjects objects; // made, used and let go of on this thread alone
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock lock(t->mutex);
                t->changed.wait(lock, [&] { return t->stop || !t->jobs.empty(); });
                if (t->jobs.empty())
                    break;
                job = std::move(t->jobs.front());
                t->jobs.pop_front();
            }
            try {
                job->task(objects);
            } catch (...) {
                job->error = std::current_exception();
            }
            // The caller goes on at once; what the task captured is let go of here meanwhile.
            OfficeWorker::Task captured = std::move(job->task);
            job->done.Done();
            captured = nullptr;
        }
    }
    Ends& ends = TheEnds();
    {
        std::lock_guard lock(ends.mutex);
        t->ended = true;
    }
    ends.changed.notify_all();
}

OfficeWorker::~OfficeWorker() { Stop(std::chrono::milliseconds(10'000)); }

void OfficeWorker::Post(Task task) {
    if (!thread_) {
        thread_ = std::make_shared<WorkerThread>();
        handle_ = std::thread(&WorkerThread::Loop, thread_);
    }
    auto job = std::make_shared<Job>();
    job->task = std::move(task);
    {
        std::lock_guard lock(thread_->mutex);
        thread_->jobs.push_back(job);
    }
    thread_->changed.notify_all();
}

bool OfficeWorker::Run(Task task, std::chrono::steady_clock::time_point deadline) {
    if (!thread_) {
        thread_ = std::make_shared<WorkerThread>();
        handle_ = std::thread(&WorkerThread::Loop, thread_);
    }
    // The thread this call goes to, even should a call made while this one waits give it up.
    const std::shared_ptr<WorkerThread> thread = thread_;
    auto job = std::make_shared<Job>();
    job->task = std::move(task);
    {
        std::lock_guard lock(thread->mutex);
        thread->jobs.push_back(job);
    }
    thread->changed.notify_all();
    OfficeCallScope inFlight;
    if (!WaitForOfficeCall(job->done, deadline) || job->dropped) {
        if (thread_ == thread)
            Abandon();
        return false;
    }
    if (job->error)
        std::rethrow_exception(job->error);
    return true;
}

void OfficeWorker::Abandon() noexcept {
    if (!thread_)
        return;
    std::shared_ptr<WorkerThread> thread = std::move(thread_);
    std::deque<std::shared_ptr<Job>> dropped;
    {
        std::lock_guard lock(thread->mutex);
        thread->stop = true;
        dropped.swap(thread->jobs);
    }
    thread->changed.notify_all();
    for (const auto& job : dropped) {
        job->dropped = true;
        job->done.Done();
    }
    Adopt(std::move(thread), std::move(handle_));
    JoinAbandonedWorkers(std::chrono::milliseconds(0)); // those that ended meanwhile
}

bool OfficeWorker::Stop(std::chrono::milliseconds bound) noexcept {
    if (!thread_)
        return true;
    const auto until = std::chrono::steady_clock::now() + bound;
    try {
        if (!Run([](WorkerObjects& objects) { objects.Clear(); }, until))
            return false; // given up
    } catch (...) {
    }
    if (!thread_)
        return false;
    std::shared_ptr<WorkerThread> thread = std::move(thread_);
    {
        std::lock_guard lock(thread->mutex);
        thread->stop = true;
    }
    thread->changed.notify_all();
    if (!WaitEnded(thread, until)) {
        // A call made meanwhile holds it up.
        thread_ = std::move(thread);
        Abandon();
        return false;
    }
    handle_.join();
    return true;
}

bool JoinAbandonedWorkers(std::chrono::milliseconds bound) noexcept {
    Ends& ends = TheEnds();
    const auto until = std::chrono::steady_clock::now() + bound;
    std::vector<std::thread> ended;
    bool none;
    {
        std::unique_lock lock(ends.mutex);
        ends.changed.wait_until(lock, until, [&] {
            return std::all_of(ends.abandoned.begin(), ends.abandoned.end(), [](const auto& a) { return a.first->ended; });
        });
        std::erase_if(ends.abandoned, [&](auto& a) {
            if (!a.first->ended)
                return false;
            ended.push_back(std::move(a.second));
            return true;
        });
        none = ends.abandoned.empty();
    }
    // Each has said that it ended: only its return is left.
    for (std::thread& t : ended)
        t.join();
    return none;
}

} // namespace office
