// One load of the template per run. While the office's window is hidden, the template loaded for
// the first name stays loaded: closing it keeps it, and the next open of the same file gives it
// back to the state it was loaded in (the session undoes the replace, puts back what storing and
// printing set, and checks the text) instead of loading it again. The merge step keeps its steps:
// open, replace, save, print, close.
//
// A run ends, and the kept template with it, when the run's end steps hide the office's window, when
// the window is shown (a kept-open window shows a document loaded for its name, as does the preview),
// when the file changes on disk (its identity, size or times, looked at before each name), when the
// connection goes (the program closes, the office ends or is recycled), and whenever giving it back
// fails: the next name then loads the template again. Saved, it is written as a copy, so that it
// never holds the file it was saved as (the office's lock beside it) while nobody uses it.
#include "office/LibreOfficeServer.h"

#include "util/Exceptions.h"

#include <QFile>

#include <sys/stat.h>

namespace office {

namespace {

// The call hung, or the user would not wait for it: the office has been ended, and the user is told.
bool EndedTheOffice(Failure kind) { return kind == Failure::OfficeHung || kind == Failure::OfficeWaitEnded; }

} // namespace

std::optional<FileStamp> FileStamp::Of(const QString& path) {
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    FileStamp stamp;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.modified = std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    // A copy that keeps the old time (cp -p, touch -r) still changes this one.
    stamp.changed = std::int64_t(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
    return stamp;
}

std::shared_ptr<LibreOfficeDocument> LibreOfficeServer::LendKept(const QString& path) {
    if (!kept_)
        return nullptr;
    if (auto lent = kept_->lent.lock(); lent && lent->IsOpen())
        return nullptr; // still in use: this one gets a document of its own
    const bool same = kept_->source.Serves(path, FileStamp::Of(path), Connected() ? session_ : Kept<Session>{}, visible_);
    bool restored = false;
    if (same) {
        try {
            // The open of this name: the last name's replace is undone now.
            restored = Call<bool>(Operation::Opening, bounds_.call,
                                  [session = kept_->source.SessionName(), d = kept_->doc](WorkerObjects& objects) {
                                      return Use(objects, session).Restore(Use(objects, d));
                                  });
        } catch (const OfficeError& e) {
            if (EndedTheOffice(e.Kind()))
                throw; // as for any call that hangs
            // Otherwise the template is loaded again, as if it had never been kept.
        }
    }
    if (!restored) {
        CloseKept();
        return nullptr;
    }
    auto facade = std::make_shared<LibreOfficeDocument>(*this, kept_->doc, true);
    kept_->lent = facade;
    documents_.push_back(facade);
    active_ = facade;
    return facade;
}

bool LibreOfficeServer::GiveBack(Kept<SessionDocument> doc) {
    if (!kept_ || kept_->doc != doc)
        return false;
    kept_->lent.reset(); // the next open of the same file puts it back as it was loaded
    return true;
}

void LibreOfficeServer::LetGoOfKept(Kept<SessionDocument> doc) {
    if (kept_ && kept_->doc == doc)
        kept_.reset();
}

void LibreOfficeServer::CloseKept() {
    if (!kept_)
        return;
    KeptTemplate kept = std::move(*kept_);
    kept_.reset();
    if (auto lent = kept.lent.lock(); lent && lent->IsOpen()) {
        lent->NoLongerKept(); // its merge closes it
        return;
    }
    try {
        Run(Operation::Closing, bounds_.call, [session = kept.source.SessionName(), d = kept.doc](WorkerObjects& objects) {
            // Let go of on the worker, closed or not.
            struct Drop {
                WorkerObjects& objects;
                Kept<SessionDocument> d;
                ~Drop() { objects.Drop(d); }
            } drop{objects, d};
            Session* s = objects.Find(session);
            SessionDocument* doc = objects.Find(d);
            if (s && doc && s->Usable())
                s->Close(*doc);
        });
    } catch (const OfficeError& e) {
        if (EndedTheOffice(e.Kind()))
            throw;
        // A template we could not close goes with the connection.
    }
}

} // namespace office
