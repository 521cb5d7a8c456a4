#pragma once
// Which Velmora of this user this one is, among those running now: the first free number n,
// held by a lock on the file window-n in the user's runtime folder for as long as the lock lives.
// A program that ends, however it ends, lets its number go.
#include <QString>

class InstanceLock {
public:
    // Takes the first free number in folder (made when missing). 1 when no lock can be had
    // there at all (or folder is empty): the program then stands where the first one would.
    explicit InstanceLock(const QString& folder);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    int Number() const { return number_; }

private:
    int number_ = 1;
    int fd_ = -1;
};

// The folder for the locks: velmora/ in the runtime folder, which the session empties; empty when
// there is no usable one (UsableRuntimeFolder).
QString InstanceLockFolder();
