// One document of our office as the merge step sees it, and printing it as a job titled after the
// person, waiting for room while the printer's queue is full.
#include "office/LibreOfficeServer.h"

#include "office/LibreOffice.h"
#include "office/LockFiles.h"
#include "office/Module.h"
#include "office/OfficeCall.h"
#include "util/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace office {

namespace {

// How often a run held up by a full printer queue asks whether room has come free.
constexpr auto kFullQueuePoll = std::chrono::milliseconds(1000);

// A file name for the print copy: the job's title as it is, less what a file name cannot hold.
QString JobFileName(const QString& title) {
    QString name = title;
    for (QChar& c : name) {
        if (c == u'/')
            c = QChar(0x2215); // the division slash looks the same in the queue
        else if (c.unicode() < 0x20)
            c = u' ';
    }
    while (name.toUtf8().size() > 200 || (!name.isEmpty() && name.back().isHighSurrogate()))
        name.chop(1);
    if (name.isEmpty() || name == u"." || name == u"..")
        name = QStringLiteral("greeting");
    return name;
}

} // namespace

void LibreOfficeServer::ClearLockBeside(const QString& path) {
    RemoveLinksAt(path);
    LockOwner holder;
    if (ClearStaleLock(path, Profile(), &holder) != LockState::HeldLive)
        return;
    // The user has the file open in an office of their own: the office would refuse to write it.
    Raise(Failure::StoreLocked, {.operation = Operation::Saving, .path = QDir::toNativeSeparators(path)});
}

void LibreOfficeServer::UntilTaken(const QString& printer, const std::function<PrintResult()>& attempt,
                                   const std::function<int()>& waitingJobs) {
    if (attempt() == PrintResult::Printed)
        return;
    // Not taken. With the printer ready and jobs waiting, the scheduler's limit of waiting jobs
    // is reached: wait until one leaves, then try again.
    const auto giveUp = std::chrono::steady_clock::now() + bounds_.fullQueue;
    // The user sees this wait and may give it up; the questions inside it are part of it.
    VisibleWait forRoom({WaitSubject::RoomInQueue, printer});
    const auto givenUp = [&] {
        if (forRoom.Ended())
            Raise(Failure::QueueWaitEnded, {.printer = printer});
    };
    const auto ask = [&] {
        try {
            return waitingJobs();
        } catch (const OfficeError&) {
            givenUp(); // the question was cut short because the user ended the wait
            throw;
        }
    };
    int waiting = ask();
    for (;;) {
        givenUp();
        if (waiting == 0)
            Raise(Failure::JobRefused, {.printer = printer});
        const auto now = std::chrono::steady_clock::now();
        if (now >= giveUp)
            Raise(Failure::QueueFull, {.printer = printer, .bound = bounds_.fullQueue});
        OfficeCallSignal never;
        WaitForOfficeCall(never, std::min(giveUp, now + kFullQueuePoll));
        givenUp();
        const int stillWaiting = ask();
        if (stillWaiting >= waiting) {
            waiting = stillWaiting;
            continue;
        }
        PrintResult result = PrintResult::Refused;
        try {
            result = attempt();
        } catch (const OfficeError&) {
            givenUp();
            throw;
        }
        if (result == PrintResult::Printed)
            return;
        waiting = ask();
    }
}

template <class R, class F>
R LibreOfficeServer::AskPrintService(std::chrono::milliseconds bound, const QString& printer, F task) {
    // On the print service's own worker, not the office's: a service that does not answer is no
    // reason to end the office. The user sees that the print service is waited for, and may
    // give it up.
    VisibleWait visible({WaitSubject::PrintService, printer});
    std::optional<R> answer = queuesWorker_.Call<R>([task = std::move(task)](WorkerObjects&) { return task(); },
                                                    std::chrono::steady_clock::now() + bound);
    if (!answer && visible.Ended())
        Raise(Failure::SchedulerWaitEnded);
    if (!answer)
        Raise(Failure::SchedulerNoAnswer, {.bound = bounds_.printerCheck});
    return std::move(*answer);
}

void LibreOfficeServer::PrintPdf(const QString& pdf, const QString& jobTitle) {
    OfficeCallScope inFlight; // the whole print, waits for a full queue included
    if (printer_.isEmpty())
        CheckPrinter(); // a run that began with a preview, or a print on its own
    const QString printer = printer_;
    const auto check = bounds_.printerCheck;
    // Connecting, the questions about the printer, making the job, each piece of the file and
    // finishing it: each within the service's bound.
    const qint64 pieces = QFileInfo(pdf).size() / (64 * 1024) + 1;
    const auto submitBound = (6 + pieces) * check + std::chrono::milliseconds(2000);
    const auto askBound = 2 * check + std::chrono::milliseconds(1000);
    UntilTaken(
        printer,
        [&] {
            return AskPrintService<PrintResult>(submitBound, printer, [printer, pdf, jobTitle, check] {
                return OfficeModule().SubmitPdf(printer, pdf, jobTitle, check);
            });
        },
        [&] {
            return AskPrintService<int>(askBound, printer,
                                        [printer, check] { return OfficeModule().UnfinishedJobs(printer, check); });
        });
}

QString LibreOfficeServer::RenderFolder() {
    if (!instance_)
        Connect(); // takes our office's slot
    const QString folder = instance_->JobsFolder();
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        Raise(Failure::ProfileNotMade, {.path = QDir::toNativeSeparators(folder)});
    return folder;
}

void LibreOfficeServer::Print(LibreOfficeDocument& doc, const QString& jobTitle) {
    if (!bounds_.officePrints) {
        // Made into a PDF in our office's own folder, and that printed by us.
        const QString pdf = RenderFolder() + QStringLiteral("/greeting.pdf");
        struct Remove {
            const QString& pdf;
            ~Remove() { QFile::remove(pdf); }
        } remove{pdf};
        doc.ExportPdf(pdf, jobTitle);
        PrintPdf(pdf, jobTitle);
        return;
    }

    // The comparison path: the office prints, the job named by a copy stored under the title.
    OfficeCallScope inFlight; // the whole print, waits for a full queue included
    const auto session = session_;
    const auto d = doc.Doc();
    const auto check = bounds_.printerCheck;
    // Two questions to the scheduler, each within its own bound, which comes first.
    const auto askBound = 2 * check + std::chrono::milliseconds(1000);
    const QString titleFile = jobTitle.isEmpty() || !instance_ ? QString()
                                                               : instance_->JobsFolder() + u'/' + JobFileName(jobTitle);
    const QString titleUrl = titleFile.isEmpty() ? QString() : OfficeModule().FileUrl(titleFile);
    if (!titleFile.isEmpty())
        ClearLockBeside(titleFile);
    if (printer_.isEmpty())
        CheckPrinter(); // a run that began with a preview: its first print finds the queue
    const QString printer = printer_;
    bool titled = false;
    UntilTaken(
        printer,
        [&] {
            try {
                // The office hands the job to the print service, which it asks about the queue first.
                const QString title = std::exchange(titled, true) ? QString() : titleUrl;
                return Call<PrintResult>(
                    Operation::Printing, bounds_.call,
                    [session, d, title, check, printer](WorkerObjects& objects) {
                        return Use(objects, session).Print(Use(objects, d), title, check, printer);
                    },
                    {WaitSubject::PrintService, printer});
            } catch (const OfficeError& e) {
                if (PrinterListMayBeStale(e.Kind()))
                    restartOffice_ = true;
                throw;
            }
        },
        [&] {
            return Call<int>(Operation::AskingScheduler, askBound,
                             [printer, check](WorkerObjects&) { return OfficeModule().UnfinishedJobs(printer, check); });
        });
    QFile::remove(titleFile);
    Printed();
}

bool LibreOfficeDocument::ReplaceFirst(const QString& findText, const QString& replaceWith) {
    CheckOpen();
    touched_ = true;
    // The window kept open through the run is titled after the name it now shows.
    const QString title = server_->Titled(doc_) ? KeptWindowTitle(replaceWith) : QString();
    return server_->Call<bool>(Operation::Replacing, server_->Bounds().call,
                               [session = server_->SessionName(), d = doc_, findText, replaceWith,
                                title](WorkerObjects& objects) {
                                   Session& s = Use(objects, session);
                                   const bool found = s.ReplaceFirst(Use(objects, d), findText, replaceWith);
                                   if (!title.isEmpty())
                                       TitleShown(s, Use(objects, d), title);
                                   return found;
                               });
}

void LibreOfficeDocument::SaveAs(const QString& path) {
    const QString url = OfficeModule().FileUrl(path);
    CheckOpen();
    LibreOfficeServer* server = server_;
    const QString profile = server->Profile();
    server->ClearLockBeside(path);
    const QStringList workFiles = OfficeWorkFiles(QFileInfo(path).path());
    // Hidden, a kept template is written as a copy (see savedCopy_); shown, it is saved as it
    // always was, and closed at its close unless printed since.
    const bool copy = kept_ && !server->WindowsShown();
    savedCopy_.clear();
    if (!copy)
        storedSincePrint_ = true; // also when the store fails: the office may have begun it
    touched_ = true;
    try {
        server->Run(Operation::Saving, server->Bounds().call,
                    [session = server->SessionName(), d = doc_, url, copy](WorkerObjects& objects) {
                        Use(objects, session).StoreAs(Use(objects, d), url, copy);
                    });
        if (copy)
            savedCopy_ = url;
    } catch (const EOleException&) {
        // Nothing of a failed write stays: the office's work files and lock, the half-written file.
        RemoveWriteLeftovers(path, workFiles, profile);
        throw;
    }
}

void LibreOfficeDocument::ExportPdf(const QString& path, const QString& title) {
    const QString url = OfficeModule().FileUrl(path);
    CheckOpen();
    touched_ = true;
    server_->TitleWindow(*this, title); // the window kept open shows whose greeting it is
    LibreOfficeServer* server = server_;
    const QString profile = server->Profile();
    const QStringList workFiles = OfficeWorkFiles(QFileInfo(path).path());
    try {
        server->Run(Operation::ExportingPdf, server->Bounds().call,
                    [session = server->SessionName(), d = doc_, url, title](WorkerObjects& objects) {
                        Use(objects, session).ExportPdf(Use(objects, d), url, title);
                    });
    } catch (const EOleException&) {
        RemoveWriteLeftovers(path, workFiles, profile);
        throw;
    }
    // Its memory grows with every rendering, as with every job it printed.
    if (!server->Bounds().officePrints)
        server->Printed();
    storedSincePrint_ = false; // a greeting made, as one printed: the run goes on with it
}

void LibreOfficeDocument::PrintOut(const QString& jobTitle) {
    CheckOpen();
    touched_ = true;
    server_->TitleWindow(*this, jobTitle);
    server_->Print(*this, jobTitle);
    storedSincePrint_ = false; // printed, it is named after the job, not after the file stored
}

void LibreOfficeDocument::NoLongerKept() {
    kept_ = false;
    BecomeSaved();
}

void LibreOfficeDocument::BecomeSaved() {
    if (savedCopy_.isEmpty() || !IsOpen())
        return;
    const QString url = std::exchange(savedCopy_, {});
    storedSincePrint_ = true;
    server_->Run(Operation::Saving, server_->Bounds().call,
                 [session = server_->SessionName(), d = doc_, url](WorkerObjects& objects) {
                     Use(objects, session).StoreAs(Use(objects, d), url);
                 });
}

void LibreOfficeDocument::PrintPreview() {
    CheckOpen();
    touched_ = true;
    if (kept_) { // the user sees this document: it is closed afterwards
        server_->LetGoOfKept(doc_);
        NoLongerKept();
    }
    server_->NeedWindows(); // may carry this document over into another office
    CheckOpen();
    server_->Run(Operation::Previewing, server_->Bounds().call,
                 [session = server_->SessionName(), d = doc_](WorkerObjects& objects) {
                     Use(objects, session).Preview(Use(objects, d));
                 });
}

void LibreOfficeDocument::Close() {
    if (!doc_)
        return;
    const bool open = IsOpen();
    const Kept<SessionDocument> d = std::exchange(doc_, {});
    if (!open)
        return; // the worker lets go of it with the connection
    LibreOfficeServer* server = server_;
    if (kept_) {
        // It stays loaded for the next name, unless it was stored and not printed since: then it
        // is closed, so that the file it was stored as is not held while nobody uses it. (Saved
        // while hidden, it was written as a copy and holds no file.)
        if (!storedSincePrint_ && server->GiveBack(d)) {
            server->Closed(this);
            return;
        }
        server->LetGoOfKept(d);
    }
    server->Run(Operation::Closing, server->Bounds().call,
                [session = server->SessionName(), d](WorkerObjects& objects) {
                    // Let go of on the worker, closed or not.
                    struct Drop {
                        WorkerObjects& objects;
                        Kept<SessionDocument> d;
                        ~Drop() { objects.Drop(d); }
                    } drop{objects, d};
                    Use(objects, session).Close(Use(objects, d));
                });
    server->Closed(this);
    RemoveCarried();
}

} // namespace office
