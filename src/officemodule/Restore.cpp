// Giving a document back to the state it was loaded in, so that one load of the template serves
// every name of a run: the replace undone, the properties that storing and printing set (the
// print date among them, which the next name's document would otherwise carry) put back, the
// pages laid out as they were, and the text around the marker checked against what it was before
// the first replace. Every step is a call into the office, so each is made only when needed.
#include "officemodule/UnoSession.h"

#include <com/sun/star/awt/XWindow2.hpp>
#include <com/sun/star/document/XDocumentPropertiesSupplier.hpp>
#include <com/sun/star/document/XUndoManagerSupplier.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/text/XTextViewCursorSupplier.hpp>
#include <com/sun/star/util/XRefreshable.hpp>

namespace office {

namespace {

// More undo steps than one name's merge makes: a document needing more is not ours to trust.
constexpr int kMaxUndoSteps = 64;
// Times the pages are laid out again before a document whose pages do not come back is given up.
constexpr int kLayoutTries = 3;

// The properties that may change besides the print date (the generator is written anew by every store).
enum Changing : unsigned {
    kPrintedBy = 1,
    kModifiedBy = 2,
    kModificationDate = 4,
    kEditingCycles = 8,
    kEditingDuration = 16,
};

bool Same(const css::util::DateTime& a, const css::util::DateTime& b) {
    return a.Year == b.Year && a.Month == b.Month && a.Day == b.Day && a.Hours == b.Hours && a.Minutes == b.Minutes &&
           a.Seconds == b.Seconds && a.NanoSeconds == b.NanoSeconds && a.IsUTC == b.IsUTC;
}

// How many pages the document is laid out on; 0 when it cannot tell.
sal_Int16 Pages(KeptState& k) {
    if (!k.pageCursor.is())
        return 0;
    k.pageCursor->jumpToLastPage();
    k.viewMoved = true;
    return k.pageCursor->getPage();
}

// The first time, every property is looked at and those storing and printing changed are noted;
// afterwards only those are put back.
void PutBackProperties(KeptState& k) {
    const auto& p = k.properties;
    p->setPrintDate(k.printDate);
    if (!k.propertiesLearnt) {
        k.propertiesLearnt = true;
        k.changing = (p->getPrintedBy() != k.printedBy ? kPrintedBy : 0) |
                     (p->getModifiedBy() != k.modifiedBy ? kModifiedBy : 0) |
                     (!Same(p->getModificationDate(), k.modificationDate) ? kModificationDate : 0) |
                     (p->getEditingCycles() != k.editingCycles ? kEditingCycles : 0) |
                     (p->getEditingDuration() != k.editingDuration ? kEditingDuration : 0);
    }
    if (k.changing & kPrintedBy)
        p->setPrintedBy(k.printedBy);
    if (k.changing & kModifiedBy)
        p->setModifiedBy(k.modifiedBy);
    if (k.changing & kModificationDate)
        p->setModificationDate(k.modificationDate);
    if (k.changing & kEditingCycles)
        p->setEditingCycles(k.editingCycles);
    if (k.changing & kEditingDuration)
        p->setEditingDuration(k.editingDuration);
}

} // namespace

bool UnoSession::Remember(SessionDocument& doc) {
    return Guard({.operation = Operation::Opening}, [&] {
        DocumentParts& d = doc.Parts();
        auto kept = std::make_unique<KeptState>();
        Reference<css::document::XUndoManagerSupplier> undoSupplier(d.component, UNO_QUERY);
        Reference<css::document::XDocumentPropertiesSupplier> propertiesSupplier(d.component, UNO_QUERY);
        if (!undoSupplier.is() || !propertiesSupplier.is())
            return false;
        kept->undo = undoSupplier->getUndoManager();
        kept->properties = propertiesSupplier->getDocumentProperties();
        if (!kept->undo.is() || !kept->properties.is() || kept->undo->isLocked())
            return false;
        kept->undo->clear();
        const auto& p = kept->properties;
        kept->printedBy = p->getPrintedBy();
        kept->printDate = p->getPrintDate();
        kept->modifiedBy = p->getModifiedBy();
        kept->modificationDate = p->getModificationDate();
        kept->editingCycles = p->getEditingCycles();
        kept->editingDuration = p->getEditingDuration();
        kept->statistics = p->getDocumentStatistics();
        if (Reference<css::frame::XModel> model{d.component, UNO_QUERY}; model.is()) {
            kept->loadedFrom = model->getURL();
            if (Reference<css::text::XTextViewCursorSupplier> view{model->getCurrentController(), UNO_QUERY}; view.is())
                kept->view = view->getViewCursor();
        }
        kept->pageCursor.set(kept->view, UNO_QUERY);
        kept->pages = Pages(*kept);
        if (kept->viewMoved) {
            kept->view->gotoStart(false);
            kept->viewMoved = false;
        }
        d.kept = std::move(kept);
        return true;
    });
}

bool UnoSession::Restore(SessionDocument& doc) {
    return Guard({.operation = Operation::Opening}, [&] {
        DocumentParts& d = doc.Parts();
        if (!d.kept)
            return false;
        KeptState& k = *d.kept;
        // The pages the last name took, while it is there (printing laid them all out): a name
        // that took more leaves pages the office takes away only when it finds time.
        const sal_Int16 before = k.replaced ? Pages(k) : k.pages;
        if (k.replaced) {
            k.undo->undo();
            k.viewMoved = true; // undoing puts the cursor where the change was
        }
        // The steps of several replaces counted with one question, rather than one a step.
        if (k.replacedMore) {
            const sal_Int32 steps = k.undo->getAllUndoActionTitles().getLength();
            if (steps >= kMaxUndoSteps)
                return false;
            for (sal_Int32 i = 0; i < steps; ++i)
                k.undo->undo();
        }
        for (int step = 0; k.undo->isUndoPossible(); ++step) {
            if (step == kMaxUndoSteps)
                return false;
            k.undo->undo();
        }
        k.replaced = false;
        k.replacedMore = false;
        PutBackProperties(k);
        if (before != k.pages) {
            // Laid out again at once, and the counts of pages and words as loaded: a store made
            // before the office gets round to it would count the last name's pages.
            const Reference<css::util::XRefreshable> layout(d.component, UNO_QUERY);
            for (int tries = 0;; ++tries) {
                if (tries == kLayoutTries || !layout.is())
                    return false;
                layout->refresh();
                if (Pages(k) == k.pages)
                    break;
            }
            k.properties->setDocumentStatistics(k.statistics);
        }
        if (k.place.is()) {
            if (k.container->getString() != k.containerText)
                return false;
            // Undoing the replace leaves the place just after the marker it put back.
            k.place->goLeft(sal_Int16(k.marker.size()), true);
            if (k.place->getString() != ToOU(k.marker))
                k.place.clear(); // the next name searches
        }
        // A document on show is seen from its start, as it was when loaded (hidden, it is put
        // there when it is shown).
        if (k.viewMoved && k.view.is()) {
            Frame(d);
            if (const Reference<css::awt::XWindow2> window{d.window, UNO_QUERY}; window.is() && window->isVisible()) {
                k.view->gotoStart(false);
                k.viewMoved = false;
            }
        }
        k.pristine = true;
        return true;
    });
}

} // namespace office
