#pragma once
// A small file system of its own, mounted over `where` for the object's life (root only; not
// mounted otherwise, which Mounted() tells): a full disk or a read-only folder as users meet them.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <sys/mount.h>

class SmallDisk {
public:
    SmallDisk(const QString& where, int kib, const char* mode = "0755", bool readOnly = false) : where_(where) {
        QDir().mkpath(where);
        const QByteArray options = "size=" + QByteArray::number(kib) + "k,mode=" + mode;
        mounted_ = ::mount("tmpfs", QFile::encodeName(where).constData(), "tmpfs", readOnly ? MS_RDONLY : 0,
                           options.constData()) == 0;
    }
    ~SmallDisk() {
        if (mounted_)
            ::umount2(QFile::encodeName(where_).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool Mounted() const { return mounted_; }

private:
    QString where_;
    bool mounted_ = false;
};
