#pragma once
// Keeping the office from asking anybody anything: every question it puts through the
// interaction handler of a load or a store is answered no (abort, disapprove), and a box it
// shows on its own while loading (as a damaged .docx makes it do) is closed with its "no". What
// was asked is kept, so that the failure can be told for what it is.
#include "officemodule/Uno.h"

#include <com/sun/star/task/XInteractionHandler.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <cppuhelper/implbase1.hxx>
#include <rtl/ref.hxx>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace office {

// What the office asked about, most telling first.
enum class Asked {
    Nothing,
    Password,      // the document is encrypted
    Damaged,       // it cannot be read as it is (repair offered, or its import failed)
    UnknownFormat, // no filter of the office takes it
    Locked,        // another office has it open
    NoSpace,       // the disk (or quota) is full
    InputOutput,   // another error reading or writing a file
    Other,
};

class DecliningHandler final : public cppu::WeakImplHelper1<css::task::XInteractionHandler> {
public:
    void SAL_CALL handle(const css::uno::Reference<css::task::XInteractionRequest>& request) override;

    Asked What() const;
    void Note(Asked what); // keeps the most telling of what was asked

private:
    mutable std::mutex mutex_;
    Asked asked_ = Asked::Nothing;
};

// While it lives, closes every box the office shows (with "no", "cancel" or "close"), looking a
// few times a second from a thread of its own; a load normally ends before the first look.
class DialogCloser {
public:
    DialogCloser(css::uno::Reference<css::uno::XComponentContext> remote, rtl::Reference<DecliningHandler> note);
    ~DialogCloser();
    DialogCloser(const DialogCloser&) = delete;
    DialogCloser& operator=(const DialogCloser&) = delete;

private:
    void Watch();
    bool CloseBoxes(css::uno::Reference<css::uno::XInterface>& toolkit);

    css::uno::Reference<css::uno::XComponentContext> remote_;
    rtl::Reference<DecliningHandler> note_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;
};

} // namespace office
