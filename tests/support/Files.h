#pragma once
// Reading and writing whole files in tests, and the temporary files a safe replace may leave.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTest>

inline QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll();
}

inline void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

inline QStringList Leftovers(const QString& dir) {
    return QDir(dir).entryList({QStringLiteral(".~velmora-*")}, QDir::Files | QDir::Hidden);
}
