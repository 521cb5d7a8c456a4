#pragma once
// Two copies of the program may write one settings file (run from one folder): each read, change
// and write of it is done in turn, under an advisory lock on the file itself. The lock is taken
// again when the file was replaced meanwhile (every whole write renames a new file over it), and
// given up after a short bound rather than waiting for a copy that is stopped.
#include <QString>

class FileTurn {
public:
    // Opens the file (never through a link) with `flags` (O_RDONLY or O_RDWR) and takes its lock.
    // A missing file, a link or a lock not had within the bound leave Fd() at -1 for O_RDWR callers
    // and let a whole write go ahead unlocked.
    explicit FileTurn(const QString& path, int flags);
    ~FileTurn();
    FileTurn(const FileTurn&) = delete;
    FileTurn& operator=(const FileTurn&) = delete;

    int Fd() const { return fd_; }
    bool Locked() const { return locked_; }

private:
    int fd_ = -1;
    bool locked_ = false;
};
