#pragma once
// Files of another user and saves made as another user (only root can): user nobody, the file's
// raw metadata, and an ACL to keep.
#include <QByteArray>
#include <QFile>
#include <QTest>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

inline constexpr uid_t kNobody = 65534;
inline constexpr gid_t kNogroup = 65534;

struct Identity {
    uid_t uid;
    gid_t gid;
};

// Acts as another user for the lifetime of the object (only root can).
class ActingAs {
public:
    explicit ActingAs(Identity who) {
        if (who.uid == ::geteuid())
            return;
        active_ = ::setegid(who.gid) == 0 && ::seteuid(who.uid) == 0;
    }
    ~ActingAs() {
        if (active_) {
            ::seteuid(0);
            ::setegid(0);
        }
    }
    ActingAs(const ActingAs&) = delete;
    ActingAs& operator=(const ActingAs&) = delete;

private:
    bool active_ = false;
};

inline struct stat Stat(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

inline struct stat LinkStat(const QString& path) {
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

inline void Own(const QString& path, Identity who, mode_t mode) {
    const QByteArray name = QFile::encodeName(path);
    QCOMPARE(::chown(name.constData(), who.uid, who.gid), 0);
    QCOMPARE(::chmod(name.constData(), mode), 0);
}

// An access ACL that also lets user nobody read: the raw form the system stores.
inline QByteArray SampleAcl() {
    QByteArray acl;
    auto put32 = [&acl](quint32 v) { acl.append(reinterpret_cast<const char*>(&v), 4); };
    auto entry = [&](quint16 tag, quint16 perm, quint32 id) {
        acl.append(reinterpret_cast<const char*>(&tag), 2);
        acl.append(reinterpret_cast<const char*>(&perm), 2);
        put32(id);
    };
    put32(2); // version
    entry(0x01, 6, 0xFFFFFFFFu); // owner rw
    entry(0x02, 4, kNobody);     // user nobody r
    entry(0x04, 4, 0xFFFFFFFFu); // group r
    entry(0x10, 6, 0xFFFFFFFFu); // mask rw
    entry(0x20, 0, 0xFFFFFFFFu); // others none
    return acl;
}

inline QByteArray Acl(const QString& path) {
    char buf[256];
    const ssize_t n = ::getxattr(QFile::encodeName(path).constData(), "system.posix_acl_access", buf, sizeof buf);
    return n > 0 ? QByteArray(buf, n) : QByteArray();
}
