#pragma once
// Replacing a file's whole content so that it is never left half-written: the new content goes
// into a temporary file beside the old one, is flushed to disk and then renamed over it.
#include <QByteArrayView>
#include <QString>

enum class ReplaceFileResult {
    Ok,
    CannotCreate, // the temporary file could not be made, or the target is not a writable plain file
    WriteFailed,  // writing or flushing the content failed
    RenameFailed, // the content could not be put in place
};

// A symbolic link is followed, so the file it points to is replaced, not the link.
// An existing file's permission bits (and, where allowed, owner) are kept; a file we may not
// write to is not replaced.
ReplaceFileResult ReplaceFileContent(const QString& path, QByteArrayView content);
