// Finding and loading the office module the first time the office is needed.
#include "office/Failure.h"
#include "office/Module.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <optional>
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

ModuleLoadError ModuleLoadFailure(const QString& text, int error) {
    // "libcups.so.2: cannot open shared object file: No such file or directory"
    const qsizetype noFile = text.indexOf(QLatin1String(": cannot open shared object file"));
    if (noFile > 0 && (error == ENOENT || text.contains(QLatin1String("No such file")))) {
        const QString library = text.left(noFile);
        return {Failure::ModuleLibraryMissing, {.path = library.mid(library.lastIndexOf(u'/') + 1)}};
    }
    // Under a memory limit the loader cannot map a library's segments (and says so without a
    // reason of the system's).
    static const char* const noMemory[] = {"failed to map segment", "cannot map zero-fill pages",
                                           "cannot allocate memory", "out of memory"};
    bool memory = error == ENOMEM || text.contains(QString::fromLocal8Bit(std::strerror(ENOMEM)), Qt::CaseInsensitive);
    for (const char* words : noMemory)
        memory = memory || text.contains(QLatin1String(words), Qt::CaseInsensitive);
    if (memory)
        return {Failure::ModuleNoMemory, {.detail = text}};
    return {Failure::ModuleNotLoaded, {.detail = text}};
}

IOfficeModule& OfficeModule() {
    static std::mutex mutex;
    static IOfficeModule* module = nullptr;
    std::lock_guard lock(mutex);
    if (module)
        return *module;
    std::optional<ModuleLoadError> failed;
    QStringList missing;
    for (const QString& file : Candidates()) {
        if (!QFile::exists(file))
            continue;
        // Never unloaded: the office's runtime keeps threads and objects of its own.
        errno = 0;
        void* handle = ::dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const int error = errno;
            if (!failed) // the first one found is the one installed with the program
                failed = ModuleLoadFailure(QString::fromLocal8Bit(::dlerror()), error);
            continue;
        }
        using Entry = IOfficeModule* (*)();
        auto entry = reinterpret_cast<Entry>(::dlsym(handle, kOfficeModuleEntry));
        if (!entry) {
            missing << QStringLiteral("%1: нет %2").arg(file, QLatin1String(kOfficeModuleEntry));
            continue;
        }
        module = entry();
        return *module;
    }
    if (failed)
        Raise(failed->kind, failed->facts);
    if (missing.isEmpty())
        missing << QStringLiteral("%1 не найден рядом с программой").arg(QLatin1String(kOfficeModuleFile));
    Raise(Failure::ModuleMissing, {.detail = missing.join(QStringLiteral("; "))});
}

} // namespace office
