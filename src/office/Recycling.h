#pragma once
// When our office is started afresh: its memory grows with every printed job and only comes back
// when it ends, so once the office now running has printed a set number of jobs, or its memory has
// grown a set amount since its first job, it is ended between two names and the next name starts a
// fresh one. The rule alone, without the office: the server tells it of each job and of each
// office it starts, and asks it before each name.
#include <cstdint>
#include <functional>

namespace office {

// The office's memory is looked at after its first job and then every so many jobs.
inline constexpr int kMemoryCheckEvery = 25;

class RecyclingRule {
public:
    // 0 for either: never for that reason.
    RecyclingRule(int afterJobs, std::int64_t afterGrowthKiB) : afterJobs_(afterJobs), afterGrowthKiB_(afterGrowthKiB) {}

    // A fresh office runs: the count starts again from it, and so does its memory.
    void OfficeStarted() {
        jobs_ = 0;
        baselineKiB_ = 0;
        grown_ = false;
    }
    // The office printed a job. `residentKiB` tells its memory now (none: it cannot be told); it
    // is asked only at the jobs where the memory is looked at.
    void Printed(const std::function<std::int64_t()>& residentKiB) {
        ++jobs_;
        if (afterGrowthKiB_ <= 0 || !residentKiB || (jobs_ != 1 && jobs_ % kMemoryCheckEvery != 0))
            return;
        const std::int64_t now = residentKiB();
        if (jobs_ == 1)
            baselineKiB_ = now;
        else if (now - baselineKiB_ > afterGrowthKiB_)
            grown_ = true;
    }
    // Whether the office is to be started afresh before the next name; only between two names:
    // never while a document is open in it.
    bool Due(bool documentOpen) const {
        const bool due = (afterJobs_ > 0 && jobs_ >= afterJobs_) || grown_;
        return due && !documentOpen;
    }
    // Jobs printed by the office now running.
    int Jobs() const { return jobs_; }

private:
    int afterJobs_;
    std::int64_t afterGrowthKiB_;
    int jobs_ = 0;
    std::int64_t baselineKiB_ = 0; // its memory after its first job
    bool grown_ = false;           // its memory has grown past the bound
};

} // namespace office
