// Finding and loading the office module the first time the office is needed.
#include "office/Failure.h"
#include "office/Module.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <dlfcn.h>
#include <mutex>
#include <unistd.h>

namespace office {

namespace {

// The folder of the running program itself (never a folder a test pretends it runs from).
QString ProgramFolder() {
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return {};
    const QString exe = QString::fromLocal8Bit(path, n);
    return exe.left(exe.lastIndexOf(u'/') + 1);
}

// Where the module may lie: where an installed program's libraries go, beside the program (a
// build or an unpacked copy), and one folder up (the tests and benchmarks of a build).
QStringList Candidates() {
    const QString here = ProgramFolder();
    return {QDir::cleanPath(here + QStringLiteral(VELMORA_MODULE_FROM_BIN)) + u'/' + QLatin1String(kOfficeModuleFile),
            here + QLatin1String(kOfficeModuleFile), QDir::cleanPath(here + QStringLiteral("..")) + u'/' +
                                                         QLatin1String(kOfficeModuleFile)};
}

} // namespace

IOfficeModule& OfficeModule() {
    static std::mutex mutex;
    static IOfficeModule* module = nullptr;
    std::lock_guard lock(mutex);
    if (module)
        return *module;
    QStringList failures;
    for (const QString& file : Candidates()) {
        if (!QFile::exists(file))
            continue;
        // Never unloaded: the office's runtime keeps threads and objects of its own.
        void* handle = ::dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            failures << QString::fromLocal8Bit(::dlerror());
            continue;
        }
        using Entry = IOfficeModule* (*)();
        auto entry = reinterpret_cast<Entry>(::dlsym(handle, kOfficeModuleEntry));
        if (!entry) {
            failures << QStringLiteral("%1: нет %2").arg(file, QLatin1String(kOfficeModuleEntry));
            continue;
        }
        module = entry();
        return *module;
    }
    if (failures.isEmpty())
        failures << QStringLiteral("%1 не найден рядом с программой").arg(QLatin1String(kOfficeModuleFile));
    Raise(Failure::ModuleMissing, {.detail = failures.join(QStringLiteral("; "))});
}

} // namespace office
