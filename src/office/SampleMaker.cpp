// The samples' own office. It is apart from the office that prints because one process may not
// hold two connections to one office (their bridges would share the office's objects), and because
// sharing the printing office's worker would make a run's calls wait behind a sample's. So a run
// never waits for a sample, and a sample office that hangs or dies takes nothing of a run with it.
//
// Everything is done on a worker of the samples (Worker.h): taking a slot for the office, starting
// and connecting to it (headless: it never shows a window), loading the template once and giving it
// back after each sample as the print run's kept template is given back, replacing the marker as
// the merge does (the markers' rules of files/Markers.h), and exporting the PDF into the slot's folder, from which it is read and removed
// at once. The window's thread only posts the work and hears the answers; a task past its bound is
// given up from there and its office ended, and the next sample starts a fresh one.
#include "office/Sample.h"

#include "files/Markers.h"
#include "office/Failure.h"
#include "office/Installation.h"
#include "office/LibreOffice.h"
#include "office/LockFiles.h"
#include "office/Module.h"
#include "office/OfficeInstance.h"
#include "office/Session.h"
#include "office/Worker.h"
#include "util/Exceptions.h"
#include "util/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <sys/stat.h>

namespace office {

namespace {

using Clock = std::chrono::steady_clock;

// How often the window's side looks whether the task in progress is past its bound.
constexpr auto kWatchInterval = std::chrono::milliseconds(100);

// The file as it was when the template was loaded from it: a change on disk loads it again.
struct Stamp {
    std::uint64_t device = 0, inode = 0;
    std::int64_t size = 0, modified = 0, changed = 0;
    bool operator==(const Stamp&) const = default;
};

std::optional<Stamp> StampOf(const QString& path) {
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return Stamp{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), std::int64_t(st.st_size),
                 std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
                 std::int64_t(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec};
}

// What the samples keep between two of them. The worker alone touches it, but for the office
// process, which the window's side ends when a task does not answer, and the task's deadline,
// which it watches.
struct SampleOffice {
    explicit SampleOffice(bool offline) : offline(offline) {}

    const bool offline;
    const std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
    // The task in progress: when it is to be given up (steady clock, ns; 0 for none) and what it does.
    std::atomic<std::int64_t> deadline{0};
    std::atomic<int> operation{int(Operation::None)};

    std::shared_ptr<OfficeInstance> Instance() {
        std::lock_guard lock(mutex);
        return instance;
    }
    void SetInstance(std::shared_ptr<OfficeInstance> made) {
        std::lock_guard lock(mutex);
        instance = std::move(made);
    }

    // The worker's alone.
    Kept<Session> session;
    Kept<SessionDocument> doc;
    QString docPath;
    std::optional<Stamp> docStamp;
    bool docKept = false; // remembered when loaded: given back after use instead of loaded again
    bool docUsed = false; // changed since it was loaded or given back
    TemplateMarkers markers; // what the template holds, learnt when it was loaded

private:
    std::mutex mutex;
    std::shared_ptr<OfficeInstance> instance;
};

void Phase(SampleOffice& o, Operation operation, std::chrono::milliseconds bound) {
    o.operation = int(operation);
    o.deadline = std::chrono::duration_cast<std::chrono::nanoseconds>((Clock::now() + bound).time_since_epoch()).count();
}

void PhaseEnded(SampleOffice& o) {
    o.deadline = 0;
    o.operation = int(Operation::None);
}

// Where the samples' PDF files are written: the slot's folder of its own (the office's own work
// files go beside them), removed with the slot.
QString SampleFolder(const OfficeInstance& instance) { return instance.JobsFolder() + QStringLiteral("/sample"); }

void CloseDocument(WorkerObjects& objects, SampleOffice& o) noexcept {
    if (o.doc) {
        Session* s = objects.Find(o.session);
        SessionDocument* doc = objects.Find(o.doc);
        try {
            if (s && doc && s->Usable())
                s->Close(*doc);
        } catch (...) {
            // It goes with the connection.
        }
        objects.Drop(o.doc);
    }
    o.doc = {};
    o.docPath.clear();
    o.docStamp.reset();
    o.docKept = o.docUsed = false;
    o.markers = {};
}

void ForgetConnection(WorkerObjects& objects, SampleOffice& o) noexcept {
    CloseDocument(objects, o);
    objects.Drop(o.session);
    o.session = {};
}

Session& Connected(WorkerObjects& objects, SampleOffice& o, const OfficeBounds& bounds) {
    if (o.cancelled->load())
        Raise(Failure::OfficeStartEnded); // given up: never a second connection to an office
    // A little longer than the start's own deadline, so that its clearer message wins.
    Phase(o, Operation::Starting, bounds.start + std::chrono::milliseconds(500));
    std::shared_ptr<OfficeInstance> instance = o.Instance();
    if (!instance) {
        instance = std::make_shared<OfficeInstance>(o.offline);
        o.SetInstance(instance);
    }
    if (Session* s = objects.Find(o.session); s && s->Usable())
        return *s;
    ForgetConnection(objects, o);
    auto started = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<Session> session;
    try {
        session = OfficeModule().Connect(instance, /*headless=*/true, Clock::now() + bounds.start, o.cancelled, started);
    } catch (const OfficeError&) {
        // An office we launched that never answered: ended, and the next start gets a new profile.
        if (started->load()) {
            instance->End(std::chrono::milliseconds(0));
            instance->DiscardProfile();
        }
        throw;
    }
    o.session = objects.Keep(std::move(session));
    return *objects.Find(o.session);
}

// Gives the template back to the state it was loaded in, or closes it when that cannot be done.
void GiveBack(WorkerObjects& objects, SampleOffice& o, Session& s) {
    bool restored = false;
    if (o.docKept) {
        try {
            restored = s.Restore(*objects.Find(o.doc));
        } catch (const OfficeError&) {
            if (!s.Usable())
                throw;
        }
    }
    if (restored)
        o.docUsed = false;
    else
        CloseDocument(objects, o);
}

// Once the sample has been handed on: the template given back now, so that the next sample has
// only the marker to replace and the PDF to export.
void Tidy(WorkerObjects& objects, SampleOffice& o, const OfficeBounds& bounds) noexcept {
    Session* s = objects.Find(o.session);
    if (!o.doc || !o.docUsed || !s || !s->Usable() || o.cancelled->load())
        return;
    Phase(o, Operation::Opening, std::min(bounds.call, kSampleBound));
    try {
        GiveBack(objects, o, *s);
    } catch (...) {
        CloseDocument(objects, o); // the next sample loads it again, or tells what failed
    }
}

// The template as it was loaded: given back after the last sample, loaded again when that cannot
// be done or the file changed.
SessionDocument& Template(WorkerObjects& objects, SampleOffice& o, Session& s, const QString& path) {
    const std::optional<Stamp> stamp = StampOf(path);
    if (o.doc && (o.docPath != path || !stamp || stamp != o.docStamp))
        CloseDocument(objects, o);
    if (o.doc && o.docUsed)
        GiveBack(objects, o, s);
    if (SessionDocument* doc = objects.Find(o.doc))
        return *doc;
    if (!QFileInfo(path).isFile())
        Raise(Failure::DocumentMissing, {.path = QDir::toNativeSeparators(path)});
    if (const QString missing = MissingOfficeFile(OfficeProgramFolder(), path); !missing.isEmpty())
        Raise(Failure::OfficeIncomplete, {.operation = Operation::Opening, .path = missing});
    std::shared_ptr<SessionDocument> loaded = s.Load(OfficeModule().FileUrl(path), path, /*show=*/false);
    bool kept = false;
    try {
        kept = stamp && s.Remember(*loaded);
    } catch (const OfficeError&) {
        if (!s.Usable())
            throw;
    }
    o.doc = objects.Keep(std::move(loaded));
    o.docPath = path;
    o.docStamp = stamp;
    o.docKept = kept;
    o.docUsed = false;
    // As the print run learns them before its first name: one search of the template as loaded.
    o.markers = TemplateMarkers::FromFound(s.FindAll(*objects.Find(o.doc), MarkerPattern()));
    return *objects.Find(o.doc);
}

SampleResult MakeOnce(WorkerObjects& objects, SampleOffice& o, const SampleRequest& request, const OfficeBounds& bounds) {
    Session& s = Connected(objects, o, bounds);
    Phase(o, Operation::Opening, std::min(bounds.call, kSampleBound));
    SessionDocument& doc = Template(objects, o, s, request.templatePath);
    SampleResult result;
    const RecipientLine line(request.line);
    const QString marker = QString::fromLatin1(kFirstColumnMarker);
    // As the merge replaces them: a template of "@1" alone has its first "@1" replaced by the
    // person; any other has every marker replaced by what the line gives, and the page shows what
    // the line lacks left as the template writes it.
    o.operation = int(Operation::Replacing);
    o.docUsed = true;
    const bool found = o.markers.OnlyFirstColumn()
                           ? s.ReplaceFirst(doc, marker, line.Person())
                           : s.ReplaceAll(doc, MarkerPattern(), [line](const QString& text) {
                                 return line.ValueOfFound(text);
                             }) > 0;
    if (!found) {
        result.kind = SampleResult::NoMarker;
        result.marker = marker;
        return result;
    }
    if (!o.markers.OnlyFirstColumn())
        result.lacking = line.Lacking(o.markers);
    const std::shared_ptr<OfficeInstance> instance = o.Instance();
    const QString folder = SampleFolder(*instance);
    // The office writes where the name leads: never through a link planted in its place.
    if (QFileInfo(folder).isSymLink())
        QFile::remove(folder);
    if (!QDir().mkpath(folder))
        Raise(Failure::StoreFailed, {.operation = Operation::Saving, .path = QDir::toNativeSeparators(folder)});
    const QString file = folder + QStringLiteral("/sample.pdf");
    // The folder is the samples' alone: what an export that failed left (its lock above all, which
    // would refuse every export after it) goes before the next.
    QFile::remove(file);
    QFile::remove(LockFileOf(file));
    for (const QString& work : OfficeWorkFiles(folder))
        QFile::remove(folder + u'/' + work);
    o.operation = int(Operation::Saving);
    s.ExportPdf(doc, OfficeModule().FileUrl(file));
    QFile pdf(file);
    if (!pdf.open(QIODevice::ReadOnly))
        Raise(Failure::StoreFailed, {.operation = Operation::Saving, .path = QDir::toNativeSeparators(file),
                                     .detail = pdf.errorString()});
    result.pdf = pdf.readAll();
    pdf.close();
    QFile::remove(file);
    result.kind = SampleResult::Page;
    return result;
}

SampleResult MakeSample(WorkerObjects& objects, SampleOffice& o, const SampleRequest& request,
                        const OfficeBounds& bounds) {
    SampleResult failed;
    if (o.cancelled->load())
        return failed; // asked for before a release: nobody hears the answer
    try {
        // An office gone since the last sample (ended, killed) is started once more.
        for (int attempt = 0;; ++attempt) {
            try {
                return MakeOnce(objects, o, request, bounds);
            } catch (const OfficeError& e) {
                if (attempt > 0 || e.Kind() != Failure::ConnectionLost)
                    throw;
                ForgetConnection(objects, o);
            }
        }
    } catch (const Exception& e) {
        failed.message = e.Message();
    } catch (const std::exception& e) {
        failed.message = QString::fromLocal8Bit(e.what());
    } catch (...) {
        failed.message = QStringLiteral("Неизвестная ошибка");
    }
    // Whatever failed, the next sample loads the template afresh.
    CloseDocument(objects, o);
    return failed;
}

// Lets go of the office and removes the samples' files; the slot goes with the instance.
void ReleaseOffice(WorkerObjects& objects, SampleOffice& o) noexcept {
    ForgetConnection(objects, o);
    objects.Clear();
    if (std::shared_ptr<OfficeInstance> instance = o.Instance()) {
        o.SetInstance(nullptr);
        instance->End(kEndGrace);
        QDir(SampleFolder(*instance)).removeRecursively();
    }
}

// Answers go to the window's thread through a context object, which may be gone by the time a
// worker given up comes back.
struct Mailbox {
    std::mutex mutex;
    QPointer<QObject> context;

    template <class F>
    void Send(F answer) {
        std::lock_guard lock(mutex);
        if (context)
            QMetaObject::invokeMethod(context.data(), std::move(answer), Qt::QueuedConnection);
    }
    void Close() {
        std::lock_guard lock(mutex);
        context = nullptr;
    }
};

class LibreOfficeSampleMaker final : public ISampleMaker {
public:
    explicit LibreOfficeSampleMaker(const OfficeBounds& bounds)
        : bounds_(bounds), office_(std::make_shared<SampleOffice>(bounds.officeOffline)),
          mailbox_(std::make_shared<Mailbox>()) {
        PrepareProcessForOffice();
        mailbox_->context = &context_;
        watchdog_.setInterval(kWatchInterval);
        QObject::connect(&watchdog_, &QTimer::timeout, &context_, [this] { Watch(); });
    }

    ~LibreOfficeSampleMaker() override {
        mailbox_->Close();
        Release();
        // The office is let go of within its grace; one whose call does not return (stopped) is
        // ended here, so that the program's exit does not leave it behind.
        if (!worker_.Stop(kEndGrace + std::chrono::seconds(2)))
            if (const std::shared_ptr<OfficeInstance> instance = releasing_.lock())
                instance->End(std::chrono::milliseconds(0));
    }

    void Make(const SampleRequest& request, QObject* receiver, std::function<void(const SampleResult&)> done) override {
        released_ = false;
        const std::uint64_t id = ++lastId_;
        waiting_[id] = {QPointer<QObject>(receiver), std::move(done)};
        Post([office = office_, request, bounds = bounds_, mailbox = mailbox_, id, generation = generation_,
              this](WorkerObjects& objects) {
            SampleResult result = MakeSample(objects, *office, request, bounds);
            PhaseEnded(*office);
            mailbox->Send([this, id, generation, result = std::move(result)] { Answered(generation, id, result); });
            Tidy(objects, *office, bounds);
            PhaseEnded(*office);
        });
    }

    QString Profile() const {
        const std::shared_ptr<OfficeInstance> instance = office_->Instance();
        return instance ? instance->ProfileFolder() : QString();
    }

    void Release() noexcept override {
        try {
            waiting_.clear();
            released_ = true;
            if (const std::shared_ptr<OfficeInstance> instance = office_->Instance())
                releasing_ = instance;
            office_->cancelled->store(true); // a start in progress gives up, queued samples are skipped
            PostRelease();
            office_ = std::make_shared<SampleOffice>(bounds_.officeOffline);
        } catch (...) {
        }
    }

private:
    struct Waiting {
        QPointer<QObject> receiver;
        std::function<void(const SampleResult&)> done;
    };

    void Post(OfficeWorker::Task task) {
        ++outstanding_;
        worker_.Post(std::move(task));
        if (!watchdog_.isActive())
            watchdog_.start();
    }

    void Answered(std::uint64_t generation, std::uint64_t id, const std::optional<SampleResult>& result) {
        if (generation != generation_)
            return; // a worker given up came back
        if (--outstanding_ <= 0) {
            outstanding_ = 0;
            watchdog_.stop();
        }
        if (!result)
            return;
        const auto it = waiting_.find(id);
        if (it == waiting_.end())
            return;
        Waiting waiting = std::move(it->second);
        waiting_.erase(it);
        if (waiting.receiver && waiting.done)
            waiting.done(*result);
    }

    // Gives up the task in progress once it is past its bound.
    void Watch() {
        const std::int64_t deadline = office_->deadline.load();
        if (deadline == 0 ||
            std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count() < deadline)
            return;
        const auto operation = Operation(office_->operation.load());
        const auto bound = operation == Operation::Starting ? bounds_.start : std::min(bounds_.call, kSampleBound);
        GiveUp();
        SampleResult hung;
        hung.message = FailureText(Failure::OfficeHung, {.operation = operation, .bound = bound});
        std::map<std::uint64_t, Waiting> told;
        told.swap(waiting_);
        for (auto& [id, waiting] : told)
            if (waiting.receiver && waiting.done)
                waiting.done(hung);
    }

    // The worker is given up in its call with what it keeps; its office is ended from a fresh
    // worker, which lets the call return, and the next sample starts the office afresh.
    void GiveUp() {
        ++generation_;
        outstanding_ = 0;
        watchdog_.stop();
        office_->cancelled->store(true);
        worker_.Abandon();
        auto fresh = std::make_shared<SampleOffice>(bounds_.officeOffline);
        fresh->SetInstance(office_->Instance()); // the slot stays ours
        office_ = fresh;
        EndGivenUp();
    }

    void EndGivenUp() {
        if (std::shared_ptr<OfficeInstance> instance = office_->Instance())
            worker_.Post([instance](WorkerObjects&) { instance->End(std::chrono::milliseconds(0)); });
        // A release the worker given up had not come to yet.
        if (released_)
            PostRelease();
    }

    // Lets go of the office as it is now, after the tasks already queued; nothing is answered.
    void PostRelease() {
        Post([office = office_, mailbox = mailbox_, generation = generation_, this](WorkerObjects& objects) {
            ReleaseOffice(objects, *office);
            mailbox->Send([this, generation] { Answered(generation, 0, std::nullopt); });
        });
    }

    OfficeBounds bounds_;
    std::shared_ptr<SampleOffice> office_;
    OfficeWorker worker_;
    QObject context_; // the window thread's end of the answers
    std::shared_ptr<Mailbox> mailbox_;
    QTimer watchdog_;
    std::uint64_t lastId_ = 0;
    std::uint64_t generation_ = 0;
    int outstanding_ = 0;
    bool released_ = false; // nothing is wanted: the office goes once the worker gets to it
    std::weak_ptr<OfficeInstance> releasing_; // the office last let go of, until it has gone
    std::map<std::uint64_t, Waiting> waiting_;
};

} // namespace

QString SampleProfileFolder(const ISampleMaker& maker) {
    const auto* ours = dynamic_cast<const LibreOfficeSampleMaker*>(&maker);
    return ours ? ours->Profile() : QString();
}

} // namespace office

std::unique_ptr<ISampleMaker> CreateLibreOfficeSampleMaker(const OfficeBounds& bounds) {
    return std::make_unique<office::LibreOfficeSampleMaker>(bounds);
}
