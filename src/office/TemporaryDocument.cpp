#include "office/TemporaryDocument.h"

#include "office/LockFiles.h"
#include "os/InstanceLock.h"

#include <QFile>

#include <cstdlib>
#include <mutex>
#include <set>

namespace office {

namespace {

// The documents of this program not yet removed, for an end that skips the window's closing.
std::mutex g_liveMutex;
std::set<TemporaryDocument*> g_live;

void RemoveLiveDocumentsAtExit() { RemoveLiveTemporaryDocuments(); }

void Register(TemporaryDocument* document) {
    // Registered before the first office starts, so that at exit it runs after the offices were
    // ended (exit handlers run last first): nothing writes beside the document any more.
    static std::once_flag hooked;
    std::call_once(hooked, [] { std::atexit(RemoveLiveDocumentsAtExit); });
    std::lock_guard lock(g_liveMutex);
    g_live.insert(document);
}

void Unregister(TemporaryDocument* document) {
    std::lock_guard lock(g_liveMutex);
    g_live.erase(document);
}

} // namespace

void RemoveLiveTemporaryDocuments() noexcept {
    std::lock_guard lock(g_liveMutex);
    for (TemporaryDocument* document : g_live)
        document->Remove();
}

QString TemporaryDocumentName(int number) {
    return number <= 1 ? QStringLiteral("~~Tmp.doc") : QStringLiteral("~~Tmp-%1.doc").arg(number);
}

TemporaryDocument::TemporaryDocument(const QString& folder) {
    lock_ = std::make_unique<InstanceLock>(
        folder, InstanceLock::Names{[](int n) { return QStringLiteral(".~~Tmp-%1.lock").arg(n); }, false, true});
    path_ = folder + TemporaryDocumentName(lock_->Number());
    Register(this);
}

TemporaryDocument::~TemporaryDocument() {
    Unregister(this);
    Remove();
}

void TemporaryDocument::Remove() noexcept {
    if (!lock_)
        return;
    RemoveTemporaryDocument(path_, !lock_->OthersHeld());
    lock_.reset(); // the number goes only once its document has gone
}

} // namespace office
