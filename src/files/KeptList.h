#pragma once
// The list in the editor kept when the program is ended without being asked (SIGTERM at the end of
// a session), so that the next start can offer it back. A file of its own in the user's state
// folder, readable by the user alone, holding the text exactly (UTF-16 with its byte-order mark).
#include <QString>
#include <optional>

// Keeps the text in a new file in `folder` (made with the user's rights alone when missing),
// mode 0600; an earlier kept list stays beside it. Raises Exception naming the file.
void KeepList(const QString& folder, const QString& text);

struct KeptList {
    QString path;
    QString text; // lines separated by CR LF
};

// The list kept first of those in `folder`; nothing when none can be read.
std::optional<KeptList> FindKeptList(const QString& folder);

// Removes the kept list once it has been offered; a file already gone is no error.
void RemoveKeptList(const KeptList& kept);
