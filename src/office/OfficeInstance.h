#pragma once
// Velmora's own office, apart from the user's: a profile of its own in the user's cache folder,
// a pipe named after that profile, started detached, found by its profile, ended by signals.
//
// Profiles live in numbered slots (CacheFolder()/office-1, office-2, ...). Each slot is guarded
// by a lock that one OfficeInstance holds for its lifetime, so two programs never share an
// office and closing one never disturbs a run in the other; slot 1 is reused run after run.
// An office still running on a slot when it is taken was left by a program that died: it is
// ended. Nothing here touches UNO.
//
// A template is a document from outside: whatever it links to, the office must not fetch it. So
// the office runs without a network (StartOptions::offline), where the system allows that; the
// profile's settings (no links updated, none followed, no proxy) are the second line, and the
// only line where it does not. It needs no print service either (it only renders; Velmora
// prints), so it has no way to one: the local scheduler's socket is covered where it runs
// (StartOptions::hidden), and its print client is pointed at a socket where nothing listens.
//
// Two threads use an instance: the office worker starts the office while it connects, and the
// window thread ends it (a hung start or call, the program closing, or its exit). So starting,
// ending and discarding the profile take one lock: an End waits for a Start under way, and so
// sees the office it launched; the profile is never made and discarded at once. The names are
// fixed when it is made and read freely.
#include "office/Session.h"

#include <QList>
#include <QString>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <sys/types.h>

namespace office {

// Ends every office this program runs now (as each instance's End), for a program that ends
// without closing its window. Never raises.
void EndLiveOffices(std::chrono::milliseconds grace) noexcept;

// Whether an office of ours can show a window in this session: an X display (X11 or XWayland),
// or a Wayland display and the office's GTK 3 plug-in.
bool OfficeCanShowWindows();

class OfficeInstance final : public IOfficeProcess {
public:
    // Takes the first free slot, ending an office left on it. Raises OfficeError when no
    // slot can be made (cache folder not writable). `offline`: start the office without a
    // network (only tests of that barrier start it with one). `prints`: the office prints
    // itself and keeps its way to the local scheduler (the benchmarks' comparison path).
    explicit OfficeInstance(bool offline = true, bool prints = false);
    // Ends the office and lets the slot go.
    ~OfficeInstance() override;
    OfficeInstance(const OfficeInstance&) = delete;
    OfficeInstance& operator=(const OfficeInstance&) = delete;

    QString ProfileFolder() const { return profile_; }
    QString ProfileUrl() const { return profileUrl_; }
    QString PipeName() const override { return pipe_; }
    // A folder of the slot, only ours, for the PDFs on their way (and, on the comparison path,
    // the print copies named after their recipients).
    QString JobsFolder() const { return jobs_; }
    // Where the office's print client is pointed when it is to reach no print service.
    QString NoPrintService() const { return slot_ + QStringLiteral("/no-print-service"); }
    // The office's own temporary folder (its TMPDIR), inside the slot: made afresh at each start,
    // removed once no office runs on the slot.
    QString TemporaryFolder() const { return tmp_; }

    // Makes the profile when it is missing or not ours, then starts the office detached:
    // headless, or able to show windows (see OfficeCanShowWindows). Raises OfficeError when
    // it cannot be started.
    void Start(bool headless) override;
    // The office last started runs without a network.
    bool Offline() const { return offline_; }
    // The process that Start launched has ended (the office itself may live on in its child).
    bool StartedProcessEnded() const override;
    // Ids of this user's processes running on our profile.
    QList<pid_t> Processes() const override;
    // Ends them: SIGTERM, then SIGKILL for what is left after `grace`. Returns once none is left
    // (or after a second more), having removed what they leave behind (the temporary folder, the
    // pipes a killed office cannot remove). Never raises.
    void End(std::chrono::milliseconds grace) noexcept;
    // Takes note of the pipes the running office listens on: one that is killed cannot remove
    // them, and End does then.
    void NotePipes() noexcept;
    // The next Start makes the profile anew (call once the office has ended).
    void DiscardProfile() noexcept override;

private:
    bool ProfileIsOurs() const;
    void MakeProfile();
    QByteArrayList Environment(bool headless);

    void NotePipesOf(const QList<pid_t>& pids);
    // With no office left on the slot: its temporary folder and the pipes it had.
    void RemoveLeftovers() noexcept;

    QString slot_, profile_, profileUrl_, pipe_, jobs_, tmp_;
    int lockFd_ = -1;
    std::mutex startAndEnd_; // see above
    std::atomic<pid_t> started_{0};
    bool wantOffline_ = true;
    bool prints_ = false;
    std::atomic<bool> offline_{false};
    QByteArrayList pipes_; // the paths of the pipes the office was seen to listen on
};

// How long ending our office waits for it to quit before it is killed.
inline constexpr std::chrono::milliseconds kEndGrace{3000};

} // namespace office
