#include "officemodule/Interaction.h"

#include <com/sun/star/accessibility/AccessibleRole.hpp>
#include <com/sun/star/accessibility/XAccessible.hpp>
#include <com/sun/star/accessibility/XAccessibleAction.hpp>
#include <com/sun/star/accessibility/XAccessibleContext2.hpp>
#include <com/sun/star/awt/Toolkit.hpp>
#include <com/sun/star/awt/XExtendedToolkit.hpp>
#include <com/sun/star/awt/XTopWindow.hpp>
#include <com/sun/star/awt/XWindow2.hpp>
#include <com/sun/star/document/BrokenPackageRequest.hpp>
#include <com/sun/star/document/FilterOptionsRequest.hpp>
#include <com/sun/star/document/LockFileCorruptRequest.hpp>
#include <com/sun/star/document/LockFileIgnoreRequest.hpp>
#include <com/sun/star/document/LockedDocumentRequest.hpp>
#include <com/sun/star/document/LockedOnSavingRequest.hpp>
#include <com/sun/star/document/NoSuchFilterRequest.hpp>
#include <com/sun/star/document/OwnLockOnDocumentRequest.hpp>
#include <com/sun/star/task/ErrorCodeRequest.hpp>
#include <com/sun/star/task/PasswordRequest.hpp>
#include <com/sun/star/task/XInteractionAbort.hpp>
#include <com/sun/star/task/XInteractionDisapprove.hpp>
#include <com/sun/star/task/XInteractionRequest.hpp>
#include <com/sun/star/ucb/IOErrorCode.hpp>
#include <com/sun/star/ucb/InteractiveIOException.hpp>

#include <algorithm>
#include <iterator>
#include <vector>

namespace office {

namespace {

using css::uno::Reference;
using css::uno::UNO_QUERY;

// How long a load may run before the first look for a box, and between two looks.
constexpr auto kFirstLook = std::chrono::milliseconds(150);
constexpr auto kNextLook = std::chrono::milliseconds(100);

// The office's error codes: area << 13 | class << 8 | number, under flags for warnings and for
// errors that carry words of their own. A headless office tells a file it cannot read this way
// (a .docx or .rtf whose text breaks off: "format error at row, column"), without a box.
bool IsFormatError(sal_uInt32 code) {
    const sal_uInt32 base = code & 0x3FFFFFFu;
    const sal_uInt32 area = base >> 13;
    const sal_uInt32 kind = (base >> 8) & 31u;
    const sal_uInt32 number = base & 0xFFu;
    constexpr sal_uInt32 kAreaSfx = 2, kClassFormat = 15, kFormatRowCol = 57;
    return kind == kClassFormat || (area == kAreaSfx && number == kFormatRowCol);
}

Asked Classify(const css::uno::Any& request) {
    if (css::task::PasswordRequest r; request >>= r)
        return Asked::Password;
    if (css::document::BrokenPackageRequest r; request >>= r)
        return Asked::Damaged;
    if (css::document::NoSuchFilterRequest r; request >>= r)
        return Asked::UnknownFormat;
    if (css::document::LockedDocumentRequest r; request >>= r)
        return Asked::Locked;
    if (css::document::LockedOnSavingRequest r; request >>= r)
        return Asked::Locked;
    if (css::document::OwnLockOnDocumentRequest r; request >>= r)
        return Asked::Locked;
    if (css::document::LockFileIgnoreRequest r; request >>= r)
        return Asked::Locked;
    if (css::document::LockFileCorruptRequest r; request >>= r)
        return Asked::Locked;
    if (css::ucb::InteractiveIOException r; request >>= r)
        return r.Code == css::ucb::IOErrorCode_OUT_OF_DISK_SPACE ? Asked::NoSpace : Asked::InputOutput;
    if (css::task::ErrorCodeRequest r; request >>= r)
        return IsFormatError(sal_uInt32(r.ErrCode)) ? Asked::Damaged : Asked::Other;
    return Asked::Other;
}

// The push button of a box that says no, in the order of preference; by the ids the office
// gives its standard buttons, which do not depend on the language of its texts.
Reference<css::accessibility::XAccessibleAction> NoButton(const Reference<css::accessibility::XAccessibleContext>& box) {
    static const char* const preferred[] = {"no", "cancel", "close", "abort", "ok"};
    std::vector<Reference<css::accessibility::XAccessibleContext>> todo{box};
    std::vector<std::pair<int, Reference<css::accessibility::XAccessibleAction>>> found;
    for (std::size_t i = 0; i < todo.size() && i < 200; ++i) {
        const Reference<css::accessibility::XAccessibleContext> context = todo[i]; // todo grows below
        if (Reference<css::accessibility::XAccessibleContext2> named{context, UNO_QUERY}; named.is()) {
            const rtl::OUString id = named->getAccessibleId();
            for (int rank = 0; rank < int(std::size(preferred)); ++rank)
                if (id.equalsAscii(preferred[rank]))
                    if (Reference<css::accessibility::XAccessibleAction> action{context, UNO_QUERY}; action.is())
                        found.emplace_back(rank, action);
        }
        const sal_Int32 children = context->getAccessibleChildCount();
        for (sal_Int32 c = 0; c < children && c < 100; ++c)
            if (Reference<css::accessibility::XAccessible> child = context->getAccessibleChild(c); child.is())
                if (auto childContext = child->getAccessibleContext(); childContext.is())
                    todo.push_back(childContext);
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return found.empty() ? Reference<css::accessibility::XAccessibleAction>() : found.front().second;
}

} // namespace

void DecliningHandler::handle(const Reference<css::task::XInteractionRequest>& request) {
    if (!request.is())
        return;
    Note(Classify(request->getRequest()));
    const auto continuations = request->getContinuations();
    for (const auto& c : continuations)
        if (Reference<css::task::XInteractionAbort>(c, UNO_QUERY).is()) {
            c->select();
            return;
        }
    for (const auto& c : continuations)
        if (Reference<css::task::XInteractionDisapprove>(c, UNO_QUERY).is()) {
            c->select();
            return;
        }
    // Nothing selected is a no as well.
}

Asked DecliningHandler::What() const {
    std::lock_guard lock(mutex_);
    return asked_;
}

void DecliningHandler::Note(Asked what) {
    std::lock_guard lock(mutex_);
    if (asked_ == Asked::Nothing || (what != Asked::Nothing && int(what) < int(asked_)))
        asked_ = what;
}

DialogCloser::DialogCloser(Reference<css::uno::XComponentContext> remote, rtl::Reference<DecliningHandler> note)
    : remote_(std::move(remote)), note_(std::move(note)), thread_([this] { Watch(); }) {}

DialogCloser::~DialogCloser() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void DialogCloser::Watch() {
    // The references made here are let go of here as well.
    Reference<css::uno::XInterface> toolkit;
    auto wait = kFirstLook;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            if (wake_.wait_for(lock, wait, [this] { return stop_; }))
                return;
        }
        wait = kNextLook;
        try {
            if (CloseBoxes(toolkit))
                note_->Note(Asked::Damaged);
        } catch (const css::uno::Exception&) {
            return; // the office went away: the call will tell
        }
    }
}

bool DialogCloser::CloseBoxes(Reference<css::uno::XInterface>& toolkit) {
    if (!toolkit.is())
        toolkit = css::awt::Toolkit::create(remote_);
    Reference<css::awt::XExtendedToolkit> windows(toolkit, UNO_QUERY);
    if (!windows.is())
        return false;
    bool closed = false;
    for (sal_Int32 i = windows->getTopWindowCount() - 1; i >= 0; --i) {
        Reference<css::awt::XTopWindow> top = windows->getTopWindow(i);
        Reference<css::awt::XWindow2> window(top, UNO_QUERY);
        Reference<css::accessibility::XAccessible> accessible(top, UNO_QUERY);
        if (!window.is() || !accessible.is() || !window->isVisible())
            continue;
        const auto context = accessible->getAccessibleContext();
        if (!context.is())
            continue;
        const sal_Int16 role = context->getAccessibleRole();
        if (role != css::accessibility::AccessibleRole::ALERT && role != css::accessibility::AccessibleRole::DIALOG)
            continue;
        if (auto no = NoButton(context); no.is() && no->getAccessibleActionCount() > 0) {
            no->doAccessibleAction(0);
            closed = true;
        }
    }
    return closed;
}

} // namespace office
