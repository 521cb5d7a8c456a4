#pragma once
// A tree of folders for the tests of where the program's files live: an installed prefix, a plain
// copy and a home, all in a temporary folder.
#include "os/Folders.h"
#include "support/Files.h"

#include <QDir>
#include <QDirIterator>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/stat.h>

// A tree in a temporary folder: an installed prefix, a plain copy, and a home.
struct FolderTree {
    QTemporaryDir dir;
    QString root() const { return dir.path(); }

    QString MakeInstalled() {
        QDir().mkpath(root() + "/prefix/bin");
        QDir().mkpath(root() + "/prefix/share/velmora");
        WriteBytes(root() + "/prefix/share/velmora/Velmora.doc", "sample");
        return root() + "/prefix/bin/";
    }
    QString MakePlain() {
        QDir().mkpath(root() + "/copy");
        WriteBytes(root() + "/copy/Velmora.doc", "sample beside");
        return root() + "/copy/";
    }
    // A runtime folder as the session makes it: the user's, mode 0700.
    QString MakeRuntime(const QString& name = QStringLiteral("run")) const {
        const QString path = root() + u'/' + name;
        if (!QDir().mkpath(path) || ::chmod(QFile::encodeName(path).constData(), 0700) != 0)
            return {};
        return path;
    }
    FolderEnvironment Env(bool writable = true) const {
        FolderEnvironment env;
        env.home = root() + "/home";
        env.canWrite = [writable](const QString&) { return writable; };
        return env;
    }
    // Every path below the folder with its bytes (files) or "/" (folders).
    QStringList Snapshot(const QString& folder) const {
        QStringList out;
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            out << path + (it.fileInfo().isDir() ? QStringLiteral("/") : QStringLiteral("=") + ReadBytes(path));
        }
        out.sort();
        return out;
    }
};
