#pragma once
// A limit on the size of the files this process writes, so that a write fails midway, for root
// too. Going past it raises no signal (SIGXFSZ is ignored meanwhile): the write just fails.
#include <sys/resource.h>

#include <csignal>

class FileSizeLimit {
public:
    FileSizeLimit() = default;
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    ~FileSizeLimit() { Lift(); }

    // Whether files are now held to `bytes`.
    bool Set(rlim_t bytes) {
        if (set_ || getrlimit(RLIMIT_FSIZE, &saved_) != 0)
            return false;
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        set_ = true;
        struct rlimit small = saved_;
        small.rlim_cur = bytes;
        return setrlimit(RLIMIT_FSIZE, &small) == 0;
    }

    void Lift() {
        if (!set_)
            return;
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
        set_ = false;
    }

private:
    struct rlimit saved_ {};
    void (*oldHandler_)(int) = SIG_DFL;
    bool set_ = false;
};
