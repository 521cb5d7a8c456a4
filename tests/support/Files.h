#pragma once
// Reading and writing whole files in tests, and the temporary files a safe replace may leave.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTest>

#include <sys/stat.h>

// The file's bytes, or "<missing>" when it cannot be read.
inline QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll();
}

// Writes the file whole (a test failure when it cannot); executable adds the owner's run bit.
inline void WriteBytes(const QString& path, const QByteArray& bytes, bool executable = false) {
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(f.write(bytes), bytes.size());
    if (executable)
        QVERIFY(f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser));
}

// The names in a folder, hidden ones and sockets included, sorted.
inline QStringList FolderEntries(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

inline QStringList Leftovers(const QString& dir) {
    return QDir(dir).entryList({QStringLiteral(".~velmora-*")}, QDir::Files | QDir::Hidden);
}

// The file's inode number: the same after a write in place, another after a replace.
inline ino_t Inode(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_ino;
}
