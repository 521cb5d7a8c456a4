#pragma once
// The one thread that talks to the office: calls run on it one at a time, in the order given,
// while the window thread waits for each within a bound (see OfficeCall.h). A worker
// stuck in a call that outlived its bound is abandoned: its thread ends by itself once the call
// returns (the hung office is ended meanwhile), and a fresh worker takes the next calls.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace office {

class OfficeWorker {
public:
    OfficeWorker();
    // Waits for the thread to finish its queue, unless it was abandoned.
    ~OfficeWorker();
    OfficeWorker(const OfficeWorker&) = delete;
    OfficeWorker& operator=(const OfficeWorker&) = delete;

    // Runs `task` on the worker and waits until it is done or `deadline` has passed. Rethrows
    // what the task threw. False when the deadline passed first; the task then runs on, and may
    // only touch what it owns (capture by value).
    bool Run(std::function<void()> task, std::chrono::steady_clock::time_point deadline);

    // The thread is stuck: let it go; it ends when its call returns.
    void Abandon() noexcept;

    // Runs `task` on the worker and returns its result; nothing when the deadline passed first.
    template <class R, class F>
    std::optional<R> Call(F task, std::chrono::steady_clock::time_point deadline) {
        auto result = std::make_shared<std::optional<R>>();
        if (!Run([task = std::move(task), result]() mutable { result->emplace(task()); }, deadline))
            return std::nullopt;
        return std::move(*result);
    }

private:
    struct Queue;
    std::shared_ptr<Queue> queue_;
    bool abandoned_ = false;
};

} // namespace office
