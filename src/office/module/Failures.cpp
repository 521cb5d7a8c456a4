/*
 * Picks the message for a load or store that went wrong and raises it, so neither raising function
 * returns. A load is judged by `asked` alone, while a store also measures the target's disk,
 * because a lack of room outranks its other causes. Whatever has no text of its own goes on with
 * the office's words and code.
 */
#include "office/module/Failures.h"

#include <QFile>
#include <QFileInfo>

#include <sys/statvfs.h>

namespace office {

namespace {

// Less than this left on a disk is no room for a document, whatever its size.
constexpr qint64 kLeastRoom = 1 << 20;

} // namespace

bool LowOnSpace(const QString& path, qint64 room) {
    struct statvfs fs;
    // The folder is asked, not the file, which may not exist yet. A failed statvfs tells nothing
    // about room, so the answer is false and a store failure keeps its other reasons.
    if (::statvfs(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &fs) != 0)
        return false;
    const qint64 free = qint64(fs.f_bavail) * qint64(fs.f_frsize);
    // 200 free blocks of 4096 bytes make 819200, under the 1048576 of kLeastRoom, so that is low
    // even for a `room` of 1000. Some file systems report no total of inodes; their zero f_favail
    // must not count as full.
    return free < std::max(room, kLeastRoom) || (fs.f_files > 0 && fs.f_favail == 0);
}

void RaiseLoadFailure(Asked asked, const QString& path, const QString& officeText, std::uint32_t code) {
    switch (asked) {
    case Asked::Password:
        Raise(QStringLiteral("Шаблон «%1» защищён паролем, а документы с паролем Velmora не открывает. "
                             "Сохраните шаблон без пароля и начните печать снова.")
                  .arg(path),
              kInvalidArg);
    case Asked::Damaged:
        Raise(QStringLiteral("Шаблон «%1» повреждён: текстовый процессор не может его прочитать. "
                             "Выберите другой шаблон или сохраните этот заново в текстовом процессоре.")
                  .arg(path),
              kInvalidArg);
    default:
        Raise(officeText, code);
    }
}

void RaiseStoreFailure(Asked asked, const QString& path, const QString& officeText, std::uint32_t code, qint64 room) {
    if (asked == Asked::NoSpace || LowOnSpace(path, room))
        Raise(QStringLiteral("Недостаточно места на диске, где лежит «%1»: документ не записан. "
                             "Освободите место на этом диске и начните печать снова.")
                  .arg(path),
              kCantSave);
    switch (asked) {
    case Asked::InputOutput:
        Raise(QStringLiteral("Не удалось записать «%1»: ошибка чтения или записи диска. "
                             "Проверьте диск и папку «%2» и начните печать снова.")
                  .arg(path, QFileInfo(path).absolutePath()),
              kCantSave);
    case Asked::Locked:
        Raise(QStringLiteral("Файл «%1» открыт в другой программе, и записать его нельзя. "
                             "Закройте его там и начните печать снова.")
                  .arg(path),
              kCantSave);
    default:
        Raise(officeText, code);
    }
}

} // namespace office
