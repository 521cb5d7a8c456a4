// Giving a document back to the state it was loaded in, so that one load of the template serves
// every name of a run: the replace undone, the properties that storing and printing set (the
// print date among them, which the next name's document would otherwise carry) put back, and
// the text around the marker checked against what it was before the first replace.
#include "office/module/UnoSession.h"

#include <com/sun/star/document/XDocumentPropertiesSupplier.hpp>
#include <com/sun/star/document/XUndoManagerSupplier.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/text/XPageCursor.hpp>
#include <com/sun/star/text/XTextViewCursor.hpp>
#include <com/sun/star/text/XTextViewCursorSupplier.hpp>
#include <com/sun/star/util/XRefreshable.hpp>
#include <com/sun/star/util/XModifiable.hpp>

namespace office {

namespace {

// More undo steps than one name's merge makes: a document needing more is not ours to trust.
constexpr int kMaxUndoSteps = 64;
// Times the pages are laid out again before a document whose pages do not come back is given up.
constexpr int kLayoutTries = 3;

// The document's view cursor (hidden as the document is), when it has one.
Reference<css::text::XTextViewCursor> ViewCursor(DocumentParts& d) {
    Reference<css::frame::XModel> model(d.component, UNO_QUERY);
    if (!model.is())
        return {};
    Reference<css::text::XTextViewCursorSupplier> view(model->getCurrentController(), UNO_QUERY);
    return view.is() ? view->getViewCursor() : Reference<css::text::XTextViewCursor>();
}

// How many pages the document is laid out on; 0 when it cannot tell. Leaves the view cursor at
// the start, where a document just loaded has it.
sal_Int16 Pages(DocumentParts& d) {
    const Reference<css::text::XTextViewCursor> cursor = ViewCursor(d);
    Reference<css::text::XPageCursor> pages(cursor, UNO_QUERY);
    if (!pages.is())
        return 0;
    pages->jumpToLastPage();
    const sal_Int16 count = pages->getPage();
    cursor->gotoStart(false);
    return count;
}

} // namespace

bool UnoSession::Remember(SessionDocument& doc, const QString& scratchUrl) {
    return Guard({.operation = Operation::Opening}, [&] {
        DocumentParts& d = doc.Parts();
        auto kept = std::make_unique<KeptState>();
        kept->scratch = ToOU(scratchUrl);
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
        kept->generator = p->getGenerator();
        kept->editingCycles = p->getEditingCycles();
        kept->editingDuration = p->getEditingDuration();
        kept->statistics = p->getDocumentStatistics();
        kept->pages = Pages(d);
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
        for (int step = 0; k.undo->isUndoPossible(); ++step) {
            if (step == kMaxUndoSteps)
                return false;
            k.undo->undo();
        }
        const auto& p = k.properties;
        p->setPrintedBy(k.printedBy);
        p->setPrintDate(k.printDate);
        p->setModifiedBy(k.modifiedBy);
        p->setModificationDate(k.modificationDate);
        p->setGenerator(k.generator);
        p->setEditingCycles(k.editingCycles);
        p->setEditingDuration(k.editingDuration);
        k.undo->clear();
        if (Reference<css::util::XModifiable> modifiable{d.component, UNO_QUERY}; modifiable.is())
            modifiable->setModified(false);
        // The pages are laid out again at once, and the counts of pages and words put back: the
        // office lays out and counts when it finds time, and a store made before would count the
        // last name's pages (a long name may take more than one).
        const Reference<css::util::XRefreshable> layout(d.component, UNO_QUERY);
        for (int tries = 0; layout.is(); ++tries) {
            if (tries == kLayoutTries)
                return false;
            layout->refresh();
            if (Pages(d) == k.pages)
                break;
        }
        p->setDocumentStatistics(k.statistics);
        if (k.place.is()) {
            if (k.container->getString() != k.containerText)
                return false;
            // Undoing the replace leaves the place just after the marker it put back.
            k.place->collapseToEnd();
            k.place->goLeft(sal_Int16(k.marker.size()), true);
            if (k.place->getString() != ToOU(k.marker))
                k.place.clear(); // the next name searches
        }
        k.pristine = true;
        return true;
    });
}

} // namespace office
