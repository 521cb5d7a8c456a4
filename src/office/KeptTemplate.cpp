// One load of the template per run. The template loaded for the first name stays loaded: closing
// it keeps it, and the next open of the same file gives it back to the state it was loaded in (the
// session undoes the replace, puts back what storing and printing set, and checks the text)
// instead of loading it again. The merge step keeps its steps: open, replace, save, print, close.
//
// With the office's window kept open through the run, that window is the kept template's: it stays
// open from the first name to the run's end steps and shows each name's greeting in turn, titled
// after the name from its print on. A window that has to go within the run (the template loaded
// again, the office recycled) leaves its place and size to the next one.
//
// A run ends, and the kept template with it, when the run's end steps hide the office's window,
// when it is previewed (the preview shows a document of its own name's, closed after it), when the
// file changes on disk (its identity, size or times, looked at before each name), when the
// connection goes (the program closes, the office ends or is recycled), when it was stored while
// shown and not printed since (so that the file it was stored as is not held while nobody uses
// it), and whenever giving it back fails: the next name then loads the template again. Saved while
// hidden, it is written as a copy, which holds no file (the office's lock beside it) at all.
#include "office/LibreOfficeServer.h"

#include "util/Exceptions.h"

#include <QFile>

#include <sys/stat.h>

namespace office {

namespace {

// The call hung, or the user would not wait for it: the office has been ended, and the user is told.
bool EndedTheOffice(Failure kind) { return kind == Failure::OfficeHung || kind == Failure::OfficeWaitEnded; }

// Where a shown window is; not knowing it costs only its place. On the worker.
std::optional<QRect> PlaceOf(Session& session, SessionDocument& doc) {
    try {
        return session.WindowPlace(doc);
    } catch (const OfficeError&) {
        if (!session.Usable())
            throw;
        return std::nullopt;
    }
}

} // namespace

QString KeptWindowTitle(const QString& name) { return name + QStringLiteral(" — Velmora"); }

void TitleShown(Session& session, SessionDocument& doc, const QString& title) {
    try {
        session.SetWindowTitle(doc, title);
    } catch (const OfficeError&) {
        if (!session.Usable())
            throw;
    }
}

void LibreOfficeServer::TitleWindow(LibreOfficeDocument& doc, const QString& name) {
    if (!visible_ || !officeShows_ || name.isEmpty() || !doc.IsOpen())
        return;
    Run(Operation::ShowingWindow, bounds_.call,
        [session = session_, d = doc.Doc(), title = KeptWindowTitle(name)](WorkerObjects& objects) {
            TitleShown(Use(objects, session), Use(objects, d), title);
        });
    titled_ = doc.Doc();
}

void LibreOfficeServer::ReloadKept(const std::shared_ptr<LibreOfficeDocument>& doc, const QString& path) {
    const auto stamp = FileStamp::Of(path);
    const Loaded loaded = LoadTemplate(path, true, false); // shown with the others
    doc->Rebind(*this, loaded.doc, QString());
    documents_.push_back(doc);
    if (loaded.kept && stamp)
        kept_ = KeptTemplate{KeptTemplateSource(path, stamp, session_), loaded.doc, doc};
    else
        doc->NoLongerKept();
}

void LibreOfficeServer::KeepShownPlace() {
    if (!visible_ || !kept_ || !Connected())
        return;
    try {
        const auto place = Call<std::optional<QRect>>(Operation::LookingAtWindow, bounds_.call,
                                                      [session = kept_->source.SessionName(), d = kept_->doc](WorkerObjects& objects) {
                                                          return PlaceOf(Use(objects, session), Use(objects, d));
                                                      });
        if (place)
            shownPlace_ = place;
    } catch (const OfficeError& e) {
        if (EndedTheOffice(e.Kind()))
            throw;
    }
}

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
        const auto place = Call<std::optional<QRect>>(
            Operation::Closing, bounds_.call,
            [session = kept.source.SessionName(), d = kept.doc, shown = visible_](WorkerObjects& objects) -> std::optional<QRect> {
                // Let go of on the worker, closed or not.
                struct Drop {
                    WorkerObjects& objects;
                    Kept<SessionDocument> d;
                    ~Drop() { objects.Drop(d); }
                } drop{objects, d};
                Session* s = objects.Find(session);
                SessionDocument* doc = objects.Find(d);
                std::optional<QRect> place;
                if (s && doc && s->Usable()) {
                    if (shown)
                        place = PlaceOf(*s, *doc);
                    s->Close(*doc);
                }
                return place;
            });
        if (place)
            shownPlace_ = place;
    } catch (const OfficeError& e) {
        if (EndedTheOffice(e.Kind()))
            throw;
        // A template we could not close goes with the connection.
    }
}

} // namespace office
