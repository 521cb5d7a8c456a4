#include "office/OfficeInstance.h"

#include "util/Exceptions.h"
#include "os/Folders.h"
#include "os/Process.h"
#include "os/ReplaceFile.h"
#include "os/RunningProcesses.h"
#include "office/Failure.h"
#include "office/Installation.h"
#include "office/LibreOffice.h"
#include "office/Module.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <QUrl>

#include <algorithm>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <langinfo.h>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace office {

namespace {

constexpr const char* kOfficeRegistry = "/usr/lib/libreoffice/share/registry/main.xcd";
// The office's plug-in that speaks Wayland itself (package libreoffice-gtk3).
constexpr const char* kGtk3Plugin = "/usr/lib/libreoffice/program/libvclplug_gtk3lo.so";
constexpr int kMaxSlots = 64;
// Written beside a profile made with the settings below; a profile of another version is made anew.
constexpr const char* kProfileVersion = "velmora-profile 1\n";

// FNV-1a: stable across runs and Qt versions, unlike qHash.
std::uint32_t StableHash(const QByteArray& bytes) {
    std::uint32_t h = 2166136261u;
    for (char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return h;
}

// Offices still running when the program ends without closing its window the ordinary way.
std::mutex g_liveMutex;
std::set<OfficeInstance*> g_live;

void EndLiveOfficesAtExit() { EndLiveOffices(std::chrono::milliseconds(500)); }

void Register(OfficeInstance* instance) {
    static std::once_flag hooked;
    std::call_once(hooked, [] { std::atexit(EndLiveOfficesAtExit); });
    std::lock_guard lock(g_liveMutex);
    g_live.insert(instance);
}

void Unregister(OfficeInstance* instance) {
    std::lock_guard lock(g_liveMutex);
    g_live.erase(instance);
}

bool MakeFolder(const QString& path) {
    if (QFileInfo(path).isDir())
        return true;
    if (!QDir().mkpath(path))
        return false;
    ::chmod(QFile::encodeName(path).constData(), 0700); // profiles hold the user's print settings
    return true;
}

// The office maps file URLs to names in its locale's encoding: without a UTF-8 locale it
// cannot find a file whose name holds Cyrillic letters. Give it one when ours is not. It
// must not join the desktop session either: it is ours, not an application of the user's.
QByteArrayList OfficeEnvironment(const QByteArrayList& replaced) {
    QByteArrayList env;
    const bool utf8 = QByteArray(nl_langinfo(CODESET)) == "UTF-8";
    for (char** e = environ; *e; ++e) {
        const QByteArray entry(*e);
        if (!utf8 && entry.startsWith("LC_ALL="))
            continue;
        if (entry.startsWith("SESSION_MANAGER="))
            continue;
        const QByteArray name = entry.left(entry.indexOf('=') + 1);
        if (std::any_of(replaced.begin(), replaced.end(), [&](const QByteArray& r) { return r.startsWith(name); }))
            continue;
        env << entry;
    }
    if (!utf8)
        env << "LC_ALL=C.UTF-8";
    return env + replaced;
}

bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// The office's own version ("7.4"): with it in the profile no what's-new notice appears.
QString OfficeVersion() {
    static const QString version = [] {
        QFile f(QString::fromLatin1(kOfficeRegistry));
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        static const QRegularExpression pattern(
            QStringLiteral(R"(oor:name="ooSetupVersion">\s*<value>([0-9.]+)</value>)"));
        return pattern.match(QString::fromUtf8(f.readAll())).captured(1);
    }();
    return version;
}

struct Setting {
    const char* path;
    const char* name;
    QString value;
};

// The settings a profile must hold: no macro ever runs, nothing outside is fetched or followed
// (the second line behind the office's having no network; see OfficeInstance.h), no proxy,
// no recovery or autosave, no first-start, tip or what's-new dialogs, no update check, and the
// office's own printer for every document. (Lock files stay on: without them a failed save never
// returns; the read-only loads make none beside the template anyway.)
const QList<Setting>& Hardened() {
    static const QList<Setting> settings = [] {
        QList<Setting> list{
            {"/org.openoffice.Office.Common/Security/Scripting", "DisableMacrosExecution", "true"},
            {"/org.openoffice.Office.Common/Security/Scripting", "MacroSecurityLevel", "3"},
            {"/org.openoffice.Office.Common/Security/Scripting", "OfficeBasic", "0"},
            {"/org.openoffice.Office.Common/Security/Scripting", "ExecutePlugins", "false"},
            {"/org.openoffice.Office.Common/Security/Scripting", "SecureURL", QString()},
            {"/org.openoffice.Office.Common/Security/Scripting", "BlockUntrustedRefererLinks", "true"},
            {"/org.openoffice.Office.Writer/Content/Update", "Link", "0"},
            {"/org.openoffice.Inet/Settings", "ooInetProxyType", "0"}, // no proxy, the system's neither
            {"/org.openoffice.Office.Common/Misc", "ShowTipOfTheDay", "false"},
            {"/org.openoffice.Office.Common/Misc", "FirstRun", "false"},
            {"/org.openoffice.Office.Common/Misc", "CrashReport", "false"},
            {"/org.openoffice.Office.Common/Save/Document", "LoadPrinter", "false"},
            {"/org.openoffice.Office.Common/Save/Document", "WarnAlienFormat", "false"},
            {"/org.openoffice.Office.Recovery/RecoveryInfo", "Enabled", "false"},
            {"/org.openoffice.Office.Recovery/AutoSave", "Enabled", "false"},
            {"/org.openoffice.Office.Recovery/AutoSave", "UserAutoSaveEnabled", "false"},
            {"/org.openoffice.Office.Update/Update", "Enabled", "false"},
            {"/org.openoffice.Setup/Office", "ooSetupInstCompleted", "true"},
            {"/org.openoffice.Setup/Office", "MigrationCompleted", "true"},
            {"/org.openoffice.Setup/Product", "LastTimeDonateShown", "4102444800"},
            {"/org.openoffice.Setup/Product", "LastTimeGetInvolvedShown", "4102444800"},
        };
        if (const QString version = OfficeVersion(); !version.isEmpty())
            list.append({"/org.openoffice.Setup/Product", "ooSetupLastVersion", version});
        return list;
    }();
    return settings;
}

// One setting as the office itself writes it in the profile.
QByteArray Item(const Setting& s, bool emptyTag) {
    QByteArray value = s.value.isEmpty() ? QByteArray(emptyTag ? "<value/>" : "<value></value>")
                                         : "<value>" + s.value.toUtf8() + "</value>";
    return "<item oor:path=\"" + QByteArray(s.path) + "\"><prop oor:name=\"" + s.name + "\" oor:op=\"fuse\">" + value;
}

QByteArray HardenedSettings() {
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
                     "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                     "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n";
    for (const Setting& s : Hardened())
        xml += Item(s, false) + "</prop></item>\n";
    xml += "</oor:items>\n";
    return xml;
}

// The office keeps what it does not understand out of the profile and rewrites the file as it
// goes; a profile that lost one of our settings is not to be trusted.
bool SettingsIntact(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray xml = f.readAll();
    for (const Setting& s : Hardened())
        if (!xml.contains(Item(s, false)) && !xml.contains(Item(s, true)))
            return false;
    return true;
}

} // namespace

QByteArray ProfileSettings() { return HardenedSettings(); }

// The local print scheduler's sockets as this program would reach them: the one the user's print
// settings name, and the usual places; those that exist, each once.
static QByteArrayList SchedulerSockets() {
    QStringList candidates{QStringLiteral("/run/cups/cups.sock"), QStringLiteral("/var/run/cups/cups.sock")};
    try {
        if (const QString named = OfficeModule().PrintServer().socket; !named.isEmpty())
            candidates.prepend(named);
    } catch (const OfficeError&) {
        // Without the module there is no office to start either.
    }
    QByteArrayList sockets;
    for (const QString& path : candidates) {
        const QString real = QFileInfo(path).canonicalFilePath();
        if (!real.isEmpty() && !sockets.contains(QFile::encodeName(real)))
            sockets << QFile::encodeName(real);
    }
    return sockets;
}

bool OfficeCanShowWindows() {
    return Set("DISPLAY") || (Set("WAYLAND_DISPLAY") && ::access(kGtk3Plugin, R_OK) == 0);
}

void EndLiveOffices(std::chrono::milliseconds grace) noexcept {
    std::lock_guard lock(g_liveMutex);
    for (OfficeInstance* instance : g_live)
        instance->End(grace);
}

QString CacheFolder() { return QDir::cleanPath(UserCacheFolder(CurrentFolderEnvironment())); }

QString PipeName(const QString& profileFolder) {
    return QStringLiteral("velmora-%1-%2")
        .arg(getuid())
        .arg(StableHash(profileFolder.toUtf8()), 8, 16, QLatin1Char('0'));
}

QString ConnectUrl(const QString& pipeName) {
    return QStringLiteral("uno:pipe,name=%1;urp;StarOffice.ComponentContext").arg(pipeName);
}

QList<qint64> ProcessesOnProfile(const QString& profileFolder) {
    QList<qint64> pids;
    for (pid_t pid : OwnProcessesWithArgument("-env:UserInstallation=" +
                                              QUrl::fromLocalFile(profileFolder).toEncoded(QUrl::FullyEncoded)))
        pids << pid;
    return pids;
}

OfficeInstance::OfficeInstance(bool offline, bool prints) : wantOffline_(offline), prints_(prints) {
    const QString base = CacheFolder();
    if (!MakeFolder(base))
        Raise(Failure::ProfileNotMade, {.path = base});
    for (int n = 1; n <= kMaxSlots && lockFd_ < 0; ++n) {
        const QString slot = base + QStringLiteral("/office-%1").arg(n);
        if (!MakeFolder(slot))
            continue;
        const int fd = ::open(QFile::encodeName(slot + QStringLiteral("/lock")).constData(),
                              O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        lockFd_ = fd;
        slot_ = slot;
    }
    if (lockFd_ < 0)
        Raise(Failure::ProfileNotMade, {.path = base});
    profile_ = slot_ + QStringLiteral("/profile");
    profileUrl_ = QString::fromLatin1(QUrl::fromLocalFile(profile_).toEncoded(QUrl::FullyEncoded));
    pipe_ = office::PipeName(profile_);
    jobs_ = slot_ + QStringLiteral("/jobs");
    tmp_ = slot_ + QStringLiteral("/tmp");
    QDir(jobs_).removeRecursively();
    MakeFolder(jobs_);
    Register(this);
    // Left by a program that died without ending it.
    End(std::chrono::milliseconds(1000));
}

OfficeInstance::~OfficeInstance() {
    End(kEndGrace);
    Unregister(this);
    QDir(jobs_).removeRecursively();
    ::close(lockFd_);
}

bool OfficeInstance::ProfileIsOurs() const {
    QFile made(slot_ + QStringLiteral("/made"));
    return made.open(QIODevice::ReadOnly) && made.readAll() == kProfileVersion &&
           QFileInfo(profile_ + QStringLiteral("/user")).isDir() &&
           SettingsIntact(profile_ + QStringLiteral("/user/registrymodifications.xcu"));
}

void OfficeInstance::MakeProfile() {
    QFile::remove(slot_ + QStringLiteral("/made"));
    QDir(profile_).removeRecursively();
    const QString user = profile_ + QStringLiteral("/user");
    if (!MakeFolder(profile_) || !QDir().mkpath(user))
        Raise(Failure::ProfileNotMade, {.path = profile_});
    if (!ReplaceFileContent(user + QStringLiteral("/registrymodifications.xcu"), HardenedSettings()).Ok())
        Raise(Failure::ProfileNotMade, {.path = user});
    if (!ReplaceFileContent(slot_ + QStringLiteral("/made"), QByteArrayView(kProfileVersion)).Ok())
        Raise(Failure::ProfileNotMade, {.path = slot_});
}

void OfficeInstance::DiscardProfile() noexcept {
    std::lock_guard lock(startAndEnd_);
    QFile::remove(slot_ + QStringLiteral("/made"));
}

void OfficeInstance::Start(bool headless) {
    std::lock_guard lock(startAndEnd_);
    if (!ProfileIsOurs())
        MakeProfile();
    // The slot is ours, so a lock left in the profile is stale.
    QFile::remove(profile_ + QStringLiteral("/.lock"));
    // Each session of the office leaves a work folder in its temporary folder: in ours, not in /tmp.
    QDir(tmp_).removeRecursively();
    if (!MakeFolder(tmp_))
        Raise(Failure::ProfileNotMade, {.path = tmp_});

    QByteArray program = kOfficeProgram;
    if (::access(kOfficeProgram, X_OK) != 0) {
        if (const int error = FindProgram("soffice", program)) {
            if (error == ENOENT)
                Raise(Failure::OfficeNotInstalled, {.program = QStringLiteral("soffice")});
            Raise(Failure::OfficeNotStarted, {.program = QStringLiteral("soffice"), .systemError = error});
        }
    }
    const QByteArrayList argv{program,
                              headless ? "--headless" : "--invisible",
                              "--norestore",
                              "--nologo",
                              "--nodefault",
                              "--nolockcheck",
                              "-env:UserInstallation=" + profileUrl_.toLatin1(),
                              "--accept=pipe,name=" + pipe_.toLatin1() + ";urp;StarOffice.ComponentContext"};
    const QByteArrayList env = Environment(headless);
    StartOptions options;
    options.offline = wantOffline_;
    if (!prints_)
        options.hidden = SchedulerSockets();
    const DetachedStart started = StartDetached(program, argv, &env, options);
    if (started.error != 0)
        Raise(Failure::OfficeNotStarted, {.program = QString::fromLocal8Bit(program), .systemError = started.error});
    started_ = started.pid;
    offline_ = started.offline;
}

QByteArrayList OfficeInstance::Environment(bool headless) {
    QByteArrayList own{"TMPDIR=" + QFile::encodeName(tmp_)};
    // The plug-in that shows the office's windows is ours to choose, whatever the desktop or the
    // user's environment would pick (GTK 3 under GNOME, KDE's under Plasma): the boxes the office
    // shows by itself while loading are closed only where they are the office's own windows, as
    // under the X11 plug-in (see officemodule/Interaction.h). On Wayland alone only the GTK 3
    // plug-in shows a window; the X11 one would exit at start.
    if (!headless)
        own << (Set("DISPLAY") ? QByteArray("SAL_USE_VCLPLUGIN=gen") : QByteArray("SAL_USE_VCLPLUGIN=gtk3"));
    // It renders and prints nothing: its print client finds no service (and, without a network
    // and with the scheduler's socket covered, could reach none).
    if (!prints_)
        own << "CUPS_SERVER=" + QFile::encodeName(NoPrintService());
    return OfficeEnvironment(own);
}

bool OfficeInstance::StartedProcessEnded() const {
    const pid_t pid = started_;
    return pid > 0 && !ProcessRunning(pid);
}

QList<pid_t> OfficeInstance::Processes() const {
    QList<pid_t> pids;
    for (qint64 pid : ProcessesOnProfile(profile_))
        pids << pid_t(pid);
    return pids;
}

void OfficeInstance::NotePipes() noexcept {
    try {
        std::lock_guard lock(startAndEnd_);
        NotePipesOf(Processes());
    } catch (...) {
    }
}

void OfficeInstance::NotePipesOf(const QList<pid_t>& pids) {
    for (pid_t pid : pids)
        for (const QByteArray& path : ProcessSocketPaths(pid))
            if (path.mid(path.lastIndexOf('/') + 1).startsWith("OSL_PIPE_") && !pipes_.contains(path))
                pipes_ << path;
}

void OfficeInstance::End(std::chrono::milliseconds grace) noexcept {
    try {
        std::lock_guard lock(startAndEnd_);
        QList<pid_t> pids = Processes();
        NotePipesOf(pids);
        if (pids.isEmpty()) {
            RemoveLeftovers();
            return;
        }
        for (pid_t pid : pids)
            ::kill(pid, SIGTERM);
        const auto waitGone = [&](std::chrono::milliseconds limit) {
            const auto until = std::chrono::steady_clock::now() + limit;
            while (!pids.isEmpty() && std::chrono::steady_clock::now() < until) {
                QThread::msleep(20);
                pids.removeIf([](pid_t pid) { return !ProcessRunning(pid); });
            }
        };
        waitGone(grace);
        for (pid_t pid : pids)
            ::kill(pid, SIGKILL);
        waitGone(std::chrono::milliseconds(1000));
        if (pids.isEmpty() && Processes().isEmpty())
            RemoveLeftovers();
    } catch (...) {
    }
}

void OfficeInstance::RemoveLeftovers() noexcept {
    try {
        // The pipe the office listens on for us is named after the slot (in the first of these
        // folders it may write), whether or not it was seen.
        QByteArrayList pipes = pipes_;
        for (const char* folder : {"/tmp", "/var/tmp"})
            pipes << QByteArray(folder) + "/OSL_PIPE_" + QByteArray::number(::getuid()) + '_' + pipe_.toLatin1();
        for (const QByteArray& path : pipes) {
            struct stat st;
            if (::lstat(path.constData(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::getuid())
                ::unlink(path.constData());
        }
        pipes_.clear();
        if (QFileInfo::exists(tmp_))
            QDir(tmp_).removeRecursively();
    } catch (...) {
    }
}

} // namespace office
