#pragma once
// Whether the template kept loaded through a run (KeptTemplate.cpp) may be given back to an open,
// as a rule of its own, without the office: only for the same path, when the file on disk is the
// one it was loaded from (its device, inode, size and both times, to the nanosecond), and in the
// same connection to the office. The office's window shown does not stop it: shown, the kept
// template is the window kept open through the run.
#include "office/Session.h"
#include "office/Worker.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace office {

// A file as the file system describes it: a change of its contents, or another file put in its
// place, changes one of these.
struct FileStamp {
    std::uint64_t device = 0, inode = 0;
    std::int64_t size = 0, modified = 0, changed = 0; // times in ns
    bool operator==(const FileStamp&) const = default;

    // Of the file at `path` (followed through links); none when it cannot be looked at.
    static std::optional<FileStamp> Of(const QString& path);
};

class KeptTemplateSource {
public:
    // Loaded from `path`, whose stamp was `stamp` just before the load, in `session`.
    KeptTemplateSource(QString path, std::optional<FileStamp> stamp, Kept<Session> session)
        : path_(std::move(path)), stamp_(stamp), session_(session) {}

    // Whether an open of `path`, whose stamp is `now`, in `session` (none without a connection),
    // with the office's window shown or not, may have the kept template back.
    bool Serves(const QString& path, const std::optional<FileStamp>& now, Kept<Session> session,
                [[maybe_unused]] bool windowShown) const {
        return session && session == session_ && path == path_ && stamp_ && now == stamp_;
    }
    Kept<Session> SessionName() const { return session_; }
    const QString& Path() const { return path_; }

private:
    QString path_;
    std::optional<FileStamp> stamp_;
    Kept<Session> session_;
};

} // namespace office
