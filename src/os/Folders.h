#pragma once
// Where the program keeps its files: beside the executable for a copy run where it was built or
// unpacked, in the user's own freedesktop folders for an installed copy or one whose folder the
// user cannot write.
#include <QString>
#include <functional>

// What the choice depends on besides the executable's folder; tests point it anywhere.
struct FolderEnvironment {
    QString home;       // HOME
    QString configHome; // XDG_CONFIG_HOME; empty or relative means ~/.config
    QString dataHome;   // XDG_DATA_HOME; empty or relative means ~/.local/share
    QString cacheHome;  // XDG_CACHE_HOME; empty or relative means ~/.cache
    QString stateHome;  // XDG_STATE_HOME; empty or relative means ~/.local/state
    QString runtimeDir; // XDG_RUNTIME_DIR; used only when UsableRuntimeFolder, else the cache
    // May this user create files in the folder (false on a read-only mount, also for root)?
    std::function<bool(const QString& dir)> canWrite;

    static FolderEnvironment FromProcess();
};

// Every folder ends with '/'.
struct ProgramFolders {
    bool perUser = false;
    QString settingsDir;   // holds Velmora.ini
    QString templateDir;   // holds the default template Velmora.doc
    QString tempDir;       // holds the temporary document; private to the user when perUser
    QString dialogDir;     // where the template dialog starts when no file name says otherwise
    QString documentsDir;  // where the list dialogs start when they know no file name: the user's documents
    QString stateDir;      // the user's state folder of the program: a list kept when it was ended unasked
    QString sampleTemplate; // perUser: the shipped sample that the user's template is first copied from
};

// The name of the default template, in the template folder and in the sample's folder.
inline constexpr const char* DefaultTemplateName = "Velmora.doc";
// The sample of the markers, beside the default template wherever that lies.
inline constexpr const char* MarkersTemplateName = "Velmora-markers.doc";

// The program's folder in the user's cache: $XDG_CACHE_HOME/velmora/, else ~/.cache/velmora/.
QString UserCacheFolder(const FolderEnvironment& env);

// The program's folder in the user's state: $XDG_STATE_HOME/velmora/, else ~/.local/state/velmora/.
QString UserStateFolder(const FolderEnvironment& env);

// The user's documents folder as `xdg-user-dir DOCUMENTS` tells it (XDG_DOCUMENTS_DIR in
// user-dirs.dirs of the config folder), read from that file rather than by running the file;
// the home folder when it names none or no folder that exists.
QString DocumentsFolder(const FolderEnvironment& env);

// Makes the folder and those above it that are missing, with the user's rights alone (0700).
// Raises an Exception naming the folder.
void MakeOwnFolder(const QString& dir);

// A runtime folder that may hold the user's private files: an existing folder owned by this
// user with mode 0700.
bool UsableRuntimeFolder(const QString& dir);

// Where the installed sample lies, relative to the executable's folder ("../share/velmora/").
QString InstalledDataFromExe();

// Decides where the files live; reads the file system, changes nothing.
ProgramFolders LocateFolders(const QString& exeDir, const FolderEnvironment& env);

// Makes the per-user folders ready: creates missing ones with the user's rights (0700), keeps the
// temporary folder private, and copies the sample template, and the sample of the markers beside
// it, each when the user has no copy of it yet (an existing one is never replaced). Nothing to do beside the executable. Raises an Exception
// naming the folder or file that could not be made.
void PrepareFolders(const ProgramFolders& folders);

// The environment the window uses: the process's own, unless a test set another.
FolderEnvironment CurrentFolderEnvironment();
void SetFolderEnvironmentForTesting(const FolderEnvironment* env); // copied; nullptr restores the real one
