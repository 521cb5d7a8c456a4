#pragma once
// The one way the program writes a whole file so that it is never left half-written: the new
// content goes into a temporary file beside the old one, is flushed to disk and then renamed over
// it. Where a rename would lose the file (its owner, its other links) or the folder takes no new
// file, the content is written into the existing file instead, the old content kept until the
// new one is complete.
#include <QByteArrayView>
#include <QString>

enum class ReplaceFileResult {
    Ok,
    CannotCreate, // the file could not be made or opened, or the target is not a writable plain file
    WriteFailed,  // writing or flushing the content failed; the old content is in place
    RenameFailed, // the content could not be put in place
    Exists,       // CreateFileContent only: a file of that name is there already
};

struct FileWrite {
    ReplaceFileResult result = ReplaceFileResult::Ok;
    int error = 0;        // the system's error number of the failure
    bool inPlace = false; // written into the existing file rather than renamed over it

    bool Ok() const { return result == ReplaceFileResult::Ok; }
    // The disk (or the user's quota) had no room for the content.
    bool NoSpace() const;
};

// A symbolic link at the place is replaced by the new file: the file it points to is never
// written. An existing file's permission bits, ACL and (where allowed) owner are kept; a file we
// may not write to is not replaced. The file is written in place when it has more than one link,
// belongs to another user, or its folder cannot take a new file.
FileWrite ReplaceFileContent(const QString& path, QByteArrayView content);

// Makes the file with that content unless one of that name exists (Exists), also when another
// process makes it at the same moment: nothing is ever replaced, and the file appears whole or
// not at all. Its mode is `mode` from the start (0: what the user's umask leaves of 0666).
FileWrite CreateFileContent(const QString& path, QByteArrayView content, unsigned mode = 0);

// Puts a new file of ours with that content in place of whatever has that name: written beside
// it, flushed and renamed over it, so that a link is replaced itself and never followed, and the
// file appears whole or not at all. For files the program makes anew each time (not the
// user's own, whose owner, mode and links ReplaceFileContent keeps).
FileWrite PutFileContent(const QString& path, QByteArrayView content);

// Puts the finished file `from` (in the same file system) in place as `path`: renamed over
// whatever has that name when `replace`, else only where nothing has it (Exists). `from` is gone
// afterwards either way.
FileWrite PutFile(const QString& from, const QString& path, bool replace);
