#include "office/Worker.h"

#include "office/OfficeCall.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace office {

namespace {

struct Job {
    std::function<void()> task;
    std::exception_ptr error;
    OfficeCallSignal done;
};

} // namespace

// Shared by the thread and its owner, so that an abandoned thread still has it.
struct OfficeWorker::Queue {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::shared_ptr<Job>> jobs;
    bool stop = false;
    std::thread thread;

    static void Loop(std::shared_ptr<Queue> q) {
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock lock(q->mutex);
                q->changed.wait(lock, [&] { return q->stop || !q->jobs.empty(); });
                if (q->jobs.empty())
                    return;
                job = std::move(q->jobs.front());
                q->jobs.pop_front();
            }
            try {
                job->task();
            } catch (...) {
                job->error = std::current_exception();
            }
            // The caller goes on at once; what the task captured (references into the office
            // among it) is let go of here, on this thread, meanwhile.
            std::function<void()> captured = std::move(job->task);
            job->done.Done();
            captured = nullptr;
        }
    }
};

OfficeWorker::OfficeWorker() : queue_(std::make_shared<Queue>()) {
    queue_->thread = std::thread(&Queue::Loop, queue_);
}

OfficeWorker::~OfficeWorker() {
    if (abandoned_)
        return;
    {
        std::lock_guard lock(queue_->mutex);
        queue_->stop = true;
    }
    queue_->changed.notify_all();
    queue_->thread.join();
}

void OfficeWorker::Abandon() noexcept {
    if (abandoned_)
        return;
    abandoned_ = true;
    {
        std::lock_guard lock(queue_->mutex);
        queue_->stop = true;
        queue_->jobs.clear();
    }
    queue_->changed.notify_all();
    queue_->thread.detach();
}

bool OfficeWorker::Run(std::function<void()> task, std::chrono::steady_clock::time_point deadline) {
    auto job = std::make_shared<Job>();
    job->task = std::move(task);
    {
        std::lock_guard lock(queue_->mutex);
        queue_->jobs.push_back(job);
    }
    queue_->changed.notify_all();
    OfficeCallScope inFlight;
    if (!WaitForOfficeCall(job->done, deadline))
        return false;
    if (job->error)
        std::rethrow_exception(job->error);
    return true;
}

} // namespace office
