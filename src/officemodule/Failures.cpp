#include "officemodule/Failures.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <sys/statvfs.h>

namespace office {

namespace {

// Less than this left on a disk is no room for a document, whatever its size.
constexpr qint64 kLeastRoom = 1 << 20;

} // namespace

bool LowOnSpace(const QString& path, qint64 room) {
    struct statvfs fs;
    if (::statvfs(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &fs) != 0)
        return false;
    const qint64 free = qint64(fs.f_bavail) * qint64(fs.f_frsize);
    return free < std::max(room, kLeastRoom) || (fs.f_files > 0 && fs.f_favail == 0);
}

Failure LoadFailure(Asked asked, Failure otherwise) {
    switch (asked) {
    case Asked::Password: return Failure::DocumentPassword;
    case Asked::Damaged: return Failure::DocumentDamaged;
    default: return otherwise;
    }
}

Failure StoreFailure(Asked asked, const QString& path, qint64 room, Failure otherwise) {
    // The office may call a full disk a general error of writing: the disk itself tells.
    if (asked == Asked::NoSpace || LowOnSpace(path, room))
        return Failure::StoreNoSpace;
    if (asked == Asked::Locked)
        return Failure::StoreLocked;
    return otherwise;
}

} // namespace office
