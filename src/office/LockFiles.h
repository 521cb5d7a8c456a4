#pragma once
// The files an office leaves beside a document it writes: its lock (".~lock.NAME#", naming the
// user, the machine and the office's profile) and its work files (lu*.tmp). Beside Velmora's
// own files (the temporary document, the job copies) a lock that no running office holds is
// cleared before the office writes there, and what a failed write leaves is removed.
#include <QString>
#include <QStringList>

namespace office {

// The office's lock file for a document.
QString LockFileOf(const QString& document);

// Who a lock names: LibreOffice writes "name,system user,host,time,profile URL;".
struct LockOwner {
    QString user;    // the system user
    QString host;
    QString profile; // the office's profile folder (a local path; empty when not a file URL)
};
LockOwner ParseLock(const QByteArray& content);

// Whether an office runs on this machine on that profile folder now (any user's; an office
// started without a profile of its own counts for its user's default profile).
bool OfficeRunsOnProfile(const QString& profileFolder);

enum class LockState {
    None,      // no lock beside the document (or a stale one, now removed)
    Ours,      // our office (on `ourProfile`) holds it
    HeldLive,  // another office on this machine has the document open
};

// Clears a lock beside `document` that no running office holds (a crashed office's, or one
// written on another machine, or a link, which no office makes). `owner` gets who holds a live
// one. The lock is read without following a link or waiting on a pipe.
LockState ClearStaleLock(const QString& document, const QString& ourProfile, LockOwner* owner = nullptr);

// Before the office writes `document`: a symbolic link at its place or at its lock's is removed,
// so that the office makes new files there instead of writing over what the links point to.
// Never raises.
void RemoveLinksAt(const QString& document) noexcept;

// The office's work files in a folder (lu*.tmp), by name.
QStringList OfficeWorkFiles(const QString& folder);

// After a failed write of `document`: removes the work files that were not there `before`, a
// stale lock, and the half-written document itself. Never raises.
void RemoveWriteLeftovers(const QString& document, const QStringList& before, const QString& ourProfile) noexcept;

// At closing: the temporary document goes with its lock (unless another office has it open)
// and, when no other copy of the program uses the folder (`alone`), the office's work files
// beside it: another copy's office may be writing its own there. Never raises.
void RemoveTemporaryDocument(const QString& document, bool alone = true) noexcept;

} // namespace office
