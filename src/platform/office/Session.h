#pragma once
// One connection to our office over UNO and the documents open in it. Everything here runs on
// the office worker's thread (see Worker.h); every UNO failure leaves as EOleException, and a
// lost bridge (the office quit or was killed) marks the session lost.
#include <QString>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

namespace office {

class OfficeInstance;
struct SessionParts;
struct DocumentParts;

// A document open in the office, as the worker holds it.
class OpenDocument {
public:
    explicit OpenDocument(std::unique_ptr<DocumentParts> parts);
    ~OpenDocument();
    DocumentParts& Parts() { return *parts_; }

private:
    std::unique_ptr<DocumentParts> parts_;
};

// What one print attempt came to.
enum class PrintResult {
    Printed, // handed to the scheduler
    Refused, // the office could not spool it (e.g. the queue is full): it says no more
};

class Session {
public:
    // Connects to the office on the instance's pipe, starting it when nobody listens there.
    // Gives up at `deadline`, or once `cancelled` is set; sets `started` when it launched the office.
    static std::shared_ptr<Session> Connect(std::shared_ptr<OfficeInstance> instance,
                                            std::chrono::steady_clock::time_point deadline,
                                            std::shared_ptr<std::atomic<bool>> cancelled,
                                            std::shared_ptr<std::atomic<bool>> started);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // False once the bridge went down or Release ran.
    bool Usable() const;

    // Opens `url` (the file `path` as the caller named it) hidden, read-only, with macros off
    // and no links updated; shows its window when `show`.
    std::shared_ptr<OpenDocument> Load(const QString& url, const QString& path, bool show);
    std::optional<bool> WindowVisible(OpenDocument& doc);
    void SetWindowVisible(OpenDocument& doc, bool visible);
    bool ReplaceFirst(OpenDocument& doc, const QString& findText, const QString& replaceWith);
    void StoreAs(OpenDocument& doc, const QString& url);
    // Gives the document the name `titleUrl` (when not empty) so that its job carries that
    // name, checks the printer with the scheduler, and prints.
    PrintResult Print(OpenDocument& doc, const QString& titleUrl, std::chrono::milliseconds printerCheck);
    // The printer the office prints on (read once per session).
    QString PrinterName(OpenDocument& doc);
    void Preview(OpenDocument& doc);
    void Close(OpenDocument& doc);

    // Lets go of the office: every reference, the bridge, our local context. Never raises.
    void Release() noexcept;

private:
    Session();
    template <class F>
    auto Guard(F&& f) -> decltype(f());

    std::unique_ptr<SessionParts> parts_;
};

} // namespace office
