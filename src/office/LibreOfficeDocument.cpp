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
    LockOwner holder;
    if (ClearStaleLock(path, Profile(), &holder) != LockState::HeldLive)
        return;
    // The user has the file open in an office of their own: the office would refuse to write it.
    Raise(QStringLiteral("Файл «%1» открыт в LibreOffice (пользователь %2), и Velmora не может его записать. "
                         "Закройте его там и начните печать снова.")
              .arg(QDir::toNativeSeparators(path), holder.user),
          kCantSave);
}

void LibreOfficeServer::Print(LibreOfficeDocument& doc, const QString& jobTitle) {
    OfficeCallScope inFlight; // the whole print, waits for a full queue included
    const auto session = doc.SessionOf();
    const auto d = doc.Doc();
    const auto check = bounds_.printerCheck;
    // Two questions to the scheduler, each within its own bound, which comes first.
    const auto askBound = 2 * check + std::chrono::milliseconds(1000);
    const QString titleFile = jobTitle.isEmpty() || !instance_ ? QString()
                                                               : instance_->JobsFolder() + u'/' + JobFileName(jobTitle);
    const QString titleUrl = titleFile.isEmpty() ? QString() : OfficeModule().FileUrl(titleFile);
    if (!titleFile.isEmpty())
        ClearLockBeside(titleFile);
    auto print = [&](const QString& title) {
        try {
            return Call<PrintResult>("printing the document", bounds_.call,
                                     [session, d, title, check] { return session->Print(*d, title, check); });
        } catch (const EOleException& e) {
            if (e.ErrorCode() == kNoPrinter)
                restartOffice_ = true;
            throw;
        }
    };

    PrintResult result = print(titleUrl);
    if (result == PrintResult::Printed) {
        QFile::remove(titleFile);
        return;
    }

    // The office only says that it could not spool the job. With the printer ready and jobs
    // waiting, the scheduler's limit of waiting jobs is reached: wait until one leaves, then try again.
    const QString printer = Call<QString>("asking for its printer", bounds_.call,
                                          [session, d] { return session->PrinterName(*d); });
    auto waitingJobs = [&] {
        return Call<int>("asking the print scheduler", askBound,
                         [printer, check] { return OfficeModule().UnfinishedJobs(printer, check); });
    };
    const auto giveUp = std::chrono::steady_clock::now() + bounds_.fullQueue;
    int waiting = waitingJobs();
    for (;;) {
        if (waiting == 0)
            Raise(QStringLiteral("The document could not be printed on %1").arg(printer), kFail);
        const auto now = std::chrono::steady_clock::now();
        if (now >= giveUp)
            Raise(QStringLiteral("The queue of the printer %1 is full: no room came free within %2")
                      .arg(printer, Duration(bounds_.fullQueue)),
                  kFail);
        OfficeCallSignal never;
        WaitForOfficeCall(never, std::min(giveUp, now + kFullQueuePoll));
        const int stillWaiting = waitingJobs();
        if (stillWaiting >= waiting) {
            waiting = stillWaiting;
            continue;
        }
        if (print(QString()) == PrintResult::Printed) {
            QFile::remove(titleFile);
            return;
        }
        waiting = waitingJobs();
    }
}

bool LibreOfficeDocument::ReplaceFirst(const QString& findText, const QString& replaceWith) {
    CheckOpen();
    return server_->Call<bool>("replacing the text", server_->Bounds().call,
                               [session = session_, d = doc_, findText, replaceWith] {
                                   return session->ReplaceFirst(*d, findText, replaceWith);
                               });
}

void LibreOfficeDocument::SaveAs(const QString& path) {
    const QString url = OfficeModule().FileUrl(path);
    CheckOpen();
    LibreOfficeServer* server = server_;
    const QString profile = server->Profile();
    server->ClearLockBeside(path);
    const QStringList workFiles = OfficeWorkFiles(QFileInfo(path).path());
    try {
        server->Run("saving the document", server->Bounds().call,
                    [session = session_, d = doc_, url] { session->StoreAs(*d, url); });
    } catch (const EOleException&) {
        // Nothing of a failed write stays: the office's work files and lock, the half-written file.
        RemoveWriteLeftovers(path, workFiles, profile);
        throw;
    }
}

void LibreOfficeDocument::PrintOut(const QString& jobTitle) {
    CheckOpen();
    server_->Print(*this, jobTitle);
}

void LibreOfficeDocument::PrintPreview() {
    CheckOpen();
    server_->Run("showing the print preview", server_->Bounds().call,
                 [session = session_, d = doc_] { session->Preview(*d); });
}

void LibreOfficeDocument::Close() {
    if (!doc_)
        return;
    if (!IsOpen()) {
        doc_.reset();
        return;
    }
    LibreOfficeServer* server = server_;
    // The document's references go with the call, so that they are let go of on the worker.
    server->Run("closing the document", server->Bounds().call,
                [session = session_, d = std::move(doc_)] { session->Close(*d); });
    server->Closed(this);
}

} // namespace office
