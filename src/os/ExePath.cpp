#include "os/ExePath.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {
QString g_fake;
}

QString ExecutablePath() {
    if (!g_fake.isEmpty())
        return g_fake;
    // /proc/self/exe resolves symlinks; the path the program runs from is what we want.
    return QCoreApplication::applicationFilePath();
}

void SetExecutablePathForTesting(const QString& path) { g_fake = path; }
