#pragma once
// Which Velmora of this user this one is, among those running now: the first free number n,
// held by a lock on the file window-n in the user's runtime folder for as long as the lock lives.
// A program that ends, however it ends, lets its number go. The same kind of lock, on other
// names, tells which of the copies using one folder this one is.
#include <QString>

#include <functional>

class InstanceLock {
public:
    // The names of the lock files and what becomes of them.
    struct Names {
        std::function<QString(int)> name; // the lock file of number n, a name in the folder
        bool makeFolder = false;           // the folder is made (private) when missing
        bool removeAtEnd = false;          // the lock file goes with the lock
    };

    // Takes the first free number in folder (made when missing), on the files window-n. 1 when
    // no lock can be had there at all (or folder is empty): the program then stands where the
    // first one would.
    explicit InstanceLock(const QString& folder);
    // The same on the lock files that `names` gives. A link or anything but a plain file at a
    // lock's place is never followed nor locked: that number is taken for another's.
    InstanceLock(const QString& folder, Names names);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    int Number() const { return number_; }
    // Whether a number is held (else Number() is 1 for want of a lock).
    bool Held() const { return fd_ >= 0; }
    // Whether another holds a number in the folder now (for names that go with the lock).
    bool OthersHeld() const;

private:
    void Take(const QString& folder, const Names& names);

    int number_ = 1;
    int fd_ = -1;
    int folderFd_ = -1;
    QByteArray name_; // the lock file's name in the folder, when it goes with the lock
    std::function<QString(int)> nameOf_;
};

// The folder for the locks: velmora/ in the runtime folder, which the session empties; empty when
// there is no usable one (UsableRuntimeFolder).
QString InstanceLockFolder();
