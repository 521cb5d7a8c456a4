#include "os/Folders.h"

#include "os/ReplaceFile.h"
#include "util/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef VELMORA_DATA_FROM_BIN
#define VELMORA_DATA_FROM_BIN "../share/velmora"
#endif

namespace {

std::optional<FolderEnvironment> g_fake;

QString WithSlash(const QString& dir) {
    const QString clean = QDir::cleanPath(dir);
    return clean.endsWith(u'/') ? clean : clean + u'/';
}

// A base folder of the freedesktop conventions: the variable when it holds an absolute path,
// else the default below HOME.
QString BaseFolder(const QString& value, const QString& home, const char* fallback) {
    if (QDir::isAbsolutePath(value))
        return value;
    return home + u'/' + QLatin1String(fallback);
}

QString SystemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

// mkdir -p with mode 0700 for every folder it makes. Returns 0 or the errno of the failure.
int MakePath(const QString& dir) {
    const QString clean = QDir::cleanPath(dir);
    const QStringList parts = clean.split(u'/', Qt::SkipEmptyParts);
    QString path;
    for (const QString& part : parts) {
        path += u'/' + part;
        const QByteArray name = Native(path);
        struct stat st;
        if (::stat(name.constData(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                return ENOTDIR;
            continue;
        }
        if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
            return errno;
        if (::stat(name.constData(), &st) != 0)
            return errno;
        if (!S_ISDIR(st.st_mode))
            return ENOTDIR;
    }
    return 0;
}

void MakeFolder(const QString& dir) {
    if (const int error = MakePath(dir))
        throw Exception(QStringLiteral("Не удаётся создать папку «%1»: %2").arg(QDir::cleanPath(dir), SystemError(error)));
}

// The folder for the temporary document: ours alone, a real folder (not a link), mode 0700.
void MakePrivateFolder(const QString& dir) {
    MakeFolder(dir);
    const QByteArray name = Native(QDir::cleanPath(dir));
    struct stat st;
    if (::lstat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        throw Exception(QStringLiteral("Папка «%1» — ссылка или чужая папка, временный документ в ней хранить нельзя")
                            .arg(QDir::cleanPath(dir)));
    if ((st.st_mode & 077) != 0 && ::chmod(name.constData(), 0700) != 0)
        throw Exception(QStringLiteral("Не удаётся закрыть папку «%1» от других пользователей: %2")
                            .arg(QDir::cleanPath(dir), SystemError(errno)));
}

bool Exists(const QString& path) {
    struct stat st;
    return ::lstat(Native(path).constData(), &st) == 0; // a dangling link counts: it is the user's
}

// Copies the sample to target unless target exists, also when another instance copies at the
// same moment: the copy never replaces a file.
void CopyTemplateOnce(const QString& sample, const QString& target) {
    if (Exists(target) || !QFileInfo(sample).isFile())
        return;
    QFile in(sample);
    const auto unreadable = [&sample] {
        throw Exception(QStringLiteral("Не удаётся прочитать образец шаблона «%1»").arg(sample));
    };
    if (!in.open(QIODevice::ReadOnly))
        unreadable();
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError)
        unreadable();
    const FileWrite written = CreateFileContent(target, bytes);
    if (!written.Ok() && written.result != ReplaceFileResult::Exists)
        throw Exception(QStringLiteral("Не удаётся создать файл «%1»: %2").arg(target, SystemError(written.error)));
}

bool AccessWritable(const QString& dir) { return ::access(Native(dir).constData(), W_OK) == 0; }

} // namespace

FolderEnvironment FolderEnvironment::FromProcess() {
    FolderEnvironment env;
    env.home = qEnvironmentVariable("HOME");
    if (env.home.isEmpty()) {
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
            env.home = QFile::decodeName(pw->pw_dir);
    }
    env.configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    env.dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    env.cacheHome = qEnvironmentVariable("XDG_CACHE_HOME");
    env.stateHome = qEnvironmentVariable("XDG_STATE_HOME");
    env.runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    env.canWrite = AccessWritable;
    return env;
}

QString UserCacheFolder(const FolderEnvironment& env) {
    return WithSlash(BaseFolder(env.cacheHome, env.home, ".cache") + QStringLiteral("/velmora"));
}

QString UserStateFolder(const FolderEnvironment& env) {
    return WithSlash(BaseFolder(env.stateHome, env.home, ".local/state") + QStringLiteral("/velmora"));
}

QString DocumentsFolder(const FolderEnvironment& env) {
    const QString home = WithSlash(env.home.isEmpty() ? QDir::homePath() : env.home);
    QFile file(BaseFolder(env.configHome, env.home, ".config") + QStringLiteral("/user-dirs.dirs"));
    QString named;
    if (file.open(QIODevice::ReadOnly)) {
        // Lines of the form XDG_DOCUMENTS_DIR="$HOME/Documents" or ="/absolute/path"; the last wins.
        for (const QByteArray& raw : file.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw).trimmed();
            static const QString key = QStringLiteral("XDG_DOCUMENTS_DIR=");
            if (!line.startsWith(key))
                continue;
            QString value = line.mid(key.size());
            if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
                value = value.mid(1, value.size() - 2);
            QString unescaped;
            for (qsizetype i = 0; i < value.size(); ++i) {
                if (value.at(i) == u'\\' && i + 1 < value.size())
                    ++i;
                unescaped += value.at(i);
            }
            if (unescaped.startsWith(QStringLiteral("$HOME")))
                unescaped = env.home + unescaped.mid(5);
            named = unescaped;
        }
    }
    if (QDir::isAbsolutePath(named) && QFileInfo(named).isDir())
        return WithSlash(named);
    return home;
}

void MakeOwnFolder(const QString& dir) { MakeFolder(dir); }

bool UsableRuntimeFolder(const QString& dir) {
    if (!QDir::isAbsolutePath(dir))
        return false;
    // What the freedesktop rules ask of it: a folder of this user that only this user can enter
    // (not one left in the environment by su, nor a file).
    struct stat st;
    return ::stat(Native(dir).constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 0777) == 0700;
}

QString InstalledDataFromExe() { return WithSlash(QStringLiteral(VELMORA_DATA_FROM_BIN)); }

ProgramFolders LocateFolders(const QString& exeDir, const FolderEnvironment& env) {
    ProgramFolders f;
    const QString name = QLatin1String(DefaultTemplateName);
    const QString installedSample = exeDir + InstalledDataFromExe() + name;
    const bool installed = QFileInfo(installedSample).isFile();
    const bool writable = env.canWrite ? env.canWrite(exeDir) : AccessWritable(exeDir);
    f.perUser = installed || !writable;
    f.documentsDir = DocumentsFolder(env);
    f.stateDir = UserStateFolder(env);
    if (!f.perUser) {
        f.settingsDir = f.templateDir = f.tempDir = f.dialogDir = exeDir;
        return f;
    }
    f.settingsDir = WithSlash(BaseFolder(env.configHome, env.home, ".config") + QStringLiteral("/velmora"));
    f.templateDir = WithSlash(BaseFolder(env.dataHome, env.home, ".local/share") + QStringLiteral("/velmora"));
    // The runtime folder is the user's alone and emptied at log-out; without one, the cache.
    f.tempDir = UsableRuntimeFolder(env.runtimeDir) ? WithSlash(env.runtimeDir + QStringLiteral("/velmora"))
                                                     : UserCacheFolder(env);
    f.dialogDir = f.templateDir;
    f.sampleTemplate = QDir::cleanPath(installed ? installedSample : exeDir + name);
    return f;
}

void PrepareFolders(const ProgramFolders& folders) {
    if (!folders.perUser)
        return;
    // Every step is tried; the failures are told together.
    QStringList errors;
    auto step = [&errors](auto&& action) {
        try {
            action();
        } catch (const Exception& e) {
            errors << e.Message();
        }
    };
    step([&] { MakeFolder(folders.settingsDir); });
    step([&] {
        MakeFolder(folders.templateDir);
        CopyTemplateOnce(folders.sampleTemplate, folders.templateDir + QLatin1String(DefaultTemplateName));
        CopyTemplateOnce(QFileInfo(folders.sampleTemplate).path() + u'/' + QLatin1String(MarkersTemplateName),
                         folders.templateDir + QLatin1String(MarkersTemplateName));
    });
    step([&] { MakePrivateFolder(folders.tempDir); });
    if (!errors.isEmpty())
        throw Exception(errors.join(u'\n') + QStringLiteral("\nПроверьте права доступа к папкам и перезапустите Velmora"));
}

FolderEnvironment CurrentFolderEnvironment() { return g_fake ? *g_fake : FolderEnvironment::FromProcess(); }

void SetFolderEnvironmentForTesting(const FolderEnvironment* env) {
    if (env)
        g_fake = *env;
    else
        g_fake.reset();
}
