#pragma once
// The office layer's IOfficeServer over LibreOffice Writer and its documents, as the layer's own
// files share them (see LibreOfficeServer.cpp).
#include "office/LibreOffice.h"
#include "office/Office.h"
#include "office/OfficeCall.h"
#include "office/OfficeInstance.h"
#include "office/Session.h"
#include "office/Worker.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

namespace office {

// A bound as the user reads it: "2 min", "30 s".
QString Duration(std::chrono::milliseconds d);

class LibreOfficeServer;

class LibreOfficeDocument final : public IOfficeDocument {
public:
    LibreOfficeDocument(LibreOfficeServer& server, std::shared_ptr<Session> session, std::shared_ptr<SessionDocument> doc)
        : server_(&server), session_(std::move(session)), doc_(std::move(doc)) {}

    bool ReplaceFirst(const QString& findText, const QString& replaceWith) override;
    void SaveAs(const QString& path) override;
    void PrintOut(const QString& jobTitle) override;
    void PrintPreview() override;
    void Close() override;

    bool IsOpen() const { return server_ && doc_ && session_->Usable(); }
    const std::shared_ptr<Session>& SessionOf() const { return session_; }
    const std::shared_ptr<SessionDocument>& Doc() const { return doc_; }
    // The connection goes: hands over what refers into the office, so it is let go of there.
    std::shared_ptr<SessionDocument> Forget() noexcept {
        server_ = nullptr;
        return std::move(doc_);
    }

private:
    void CheckOpen() const {
        if (!IsOpen())
            Raise(QStringLiteral("The object invoked has disconnected from its clients"), kDisconnected);
    }

    LibreOfficeServer* server_;
    std::shared_ptr<Session> session_;
    std::shared_ptr<SessionDocument> doc_;
};

class LibreOfficeServer final : public IOfficeServer {
public:
    explicit LibreOfficeServer(const OfficeBounds& bounds);
    ~LibreOfficeServer() override;

    void Connect() override;
    bool Connected() const override { return session_ && session_->Usable(); }
    void Disconnect() noexcept override;
    void EndOffice() noexcept override;
    std::shared_ptr<IOfficeDocument> Open(const QString& path) override;
    std::shared_ptr<IOfficeDocument> ActiveDocument() override;
    bool Visible() override;
    void SetVisible(bool visible) override;

    QString Profile() const { return instance_ ? instance_->ProfileFolder() : QString(); }
    const OfficeBounds& Bounds() const { return bounds_; }

    // Runs `task` on the worker within `bound`; `operation` names it in the error when the
    // office does not answer in time.
    template <class R, class F>
    R Call(const char* operation, std::chrono::milliseconds bound, F task);
    template <class F>
    void Run(const char* operation, std::chrono::milliseconds bound, F task) {
        Call<bool>(operation, bound, [task = std::move(task)]() mutable {
            task();
            return true;
        });
    }

    void Print(LibreOfficeDocument& doc, const QString& jobTitle);
    // Before the office writes `path`: a lock beside it that no running office holds is
    // removed; one of a live office of the user's is told (and raised).
    void ClearLockBeside(const QString& path);
    void Closed(LibreOfficeDocument* doc) {
        if (active_.lock().get() == doc)
            active_.reset();
    }

private:
    [[noreturn]] void Hung(const char* operation, std::chrono::milliseconds bound);
    void DropIfLost() noexcept;
    std::vector<std::shared_ptr<SessionDocument>> ForgetDocuments() noexcept;
    std::vector<std::shared_ptr<LibreOfficeDocument>> DocumentsOpen();

    OfficeBounds bounds_;
    std::shared_ptr<OfficeInstance> instance_;
    std::unique_ptr<OfficeWorker> worker_;
    std::shared_ptr<Session> session_;
    std::shared_ptr<std::atomic<bool>> connecting_; // set to give up a start in progress
    std::vector<std::weak_ptr<LibreOfficeDocument>> documents_;
    std::weak_ptr<LibreOfficeDocument> active_;
    bool visible_ = false;
    bool restartOffice_ = false; // its list of printers is out of date
};

template <class R, class F>
inline R LibreOfficeServer::Call(const char* operation, std::chrono::milliseconds bound, F task) {
    if (!worker_)
        worker_ = std::make_unique<OfficeWorker>();
    std::optional<R> result;
    try {
        result = worker_->Call<R>(std::move(task), std::chrono::steady_clock::now() + bound);
    } catch (...) {
        DropIfLost();
        throw;
    }
    if (!result)
        Hung(operation, bound);
    DropIfLost();
    return std::move(*result);
}

} // namespace office
