// A regular expression searched over the main text, and every match replaced: how a template's
// markers are learnt before a run and filled in for each name.
#include "officemodule/UnoSession.h"

#include <com/sun/star/beans/PropertyState.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/beans/XPropertySetInfo.hpp>
#include <com/sun/star/beans/XPropertyState.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/document/XUndoManagerSupplier.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextTable.hpp>
#include <com/sun/star/util/XSearchDescriptor.hpp>

namespace office {

namespace {

// The cells of every table reachable from the body, nested ones included.
std::vector<Reference<css::text::XText>> CellsOf(const Reference<css::text::XText>& body) {
    std::vector<Reference<css::text::XText>> cells;
    std::vector<Reference<css::text::XText>> texts{body};
    for (std::size_t i = 0; i < texts.size() && i < 10000; ++i) {
        Reference<css::container::XEnumerationAccess> access(texts[i], UNO_QUERY);
        if (!access.is())
            continue;
        auto items = access->createEnumeration();
        while (items->hasMoreElements()) {
            Reference<css::text::XTextTable> table(items->nextElement(), UNO_QUERY);
            if (!table.is())
                continue;
            for (const OUString& name : table->getCellNames())
                if (Reference<css::text::XText> cell(table->getCellByName(name), UNO_QUERY); cell.is()) {
                    cells.push_back(cell);
                    texts.push_back(cell);
                }
        }
    }
    return cells;
}

// The character properties of a text: where one of them differs inside a match, its formatting
// is split, and a plain setString would give the value the formatting of the match's last
// character.
css::uno::Sequence<OUString> CharacterProperties(const Reference<css::text::XTextRange>& range) {
    std::vector<OUString> names;
    if (Reference<css::beans::XPropertySet> set{range, UNO_QUERY}; set.is())
        for (const css::beans::Property& p : set->getPropertySetInfo()->getProperties())
            if (p.Name.startsWith("Char") || p.Name.startsWith("HyperLink") || p.Name.startsWith("Ruby"))
                names.push_back(p.Name);
    return css::uno::Sequence<OUString>(names.data(), sal_Int32(names.size()));
}

bool FormattingSplit(const Reference<css::text::XTextRange>& range, const css::uno::Sequence<OUString>& properties) {
    Reference<css::beans::XPropertyState> state(range, UNO_QUERY);
    if (!state.is() || !properties.hasElements())
        return true;
    for (css::beans::PropertyState s : state->getPropertyStates(properties))
        if (s == css::beans::PropertyState_AMBIGUOUS_VALUE)
            return true;
    return false;
}

// Replaces the match by `value` in the formatting of its first character: what follows that
// character goes first, then the character itself is written over.
void ReplaceKeepingFirst(const Reference<css::text::XTextRange>& range, sal_Int32 length, const OUString& value) {
    Reference<css::text::XTextCursor> cursor = range->getText()->createTextCursorByRange(range);
    cursor->collapseToEnd();
    if (length > 1) {
        cursor->goLeft(sal_Int16(length - 1), true);
        cursor->setString(OUString());
    }
    cursor->goLeft(1, true);
    cursor->setString(value);
}

// All the replaces of one name as one step to undo, and the document's views told once at the
// end rather than at each change (which halves what a replace costs).
class OneStep {
public:
    OneStep(const Reference<css::lang::XComponent>& component, Reference<css::document::XUndoManager> undo)
        : model_(component, UNO_QUERY), undo_(std::move(undo)) {
        if (!undo_.is())
            if (Reference<css::document::XUndoManagerSupplier> supplier{component, UNO_QUERY}; supplier.is())
                undo_ = supplier->getUndoManager();
        if (undo_.is() && !undo_->isLocked()) {
            undo_->enterUndoContext("Velmora");
            entered_ = true;
        }
        if (model_.is())
            model_->lockControllers();
    }
    ~OneStep() {
        try {
            if (model_.is())
                model_->unlockControllers();
            if (entered_)
                undo_->leaveUndoContext();
        } catch (const css::uno::Exception&) {
            // The office went away meanwhile: the call's own error tells of it.
        }
    }

private:
    Reference<css::frame::XModel> model_;
    Reference<css::document::XUndoManager> undo_;
    bool entered_ = false;
};

} // namespace

std::vector<Reference<css::text::XTextRange>> UnoSession::MainTextMatches(DocumentParts& d, const QString& pattern) {
    if (!d.searchable.is()) {
        d.searchable.set(d.component, UNO_QUERY_THROW);
        d.body = Reference<css::text::XTextDocument>(d.component, UNO_QUERY_THROW)->getText();
    }
    // Literal case ignored, as a plain find; the search sees each paragraph's text whatever
    // formatting runs it is made of.
    Reference<css::util::XSearchDescriptor> descriptor = d.searchable->createSearchDescriptor();
    descriptor->setSearchString(ToOU(pattern));
    Reference<css::beans::XPropertySet>(descriptor, UNO_QUERY_THROW)->setPropertyValue("SearchRegularExpression", Any(true));
    const Reference<css::container::XIndexAccess> found = d.searchable->findAll(descriptor);
    std::vector<Reference<css::text::XTextRange>> matches;
    const sal_Int32 count = found.is() ? found->getCount() : 0;
    for (sal_Int32 i = 0; i < count; ++i) {
        Reference<css::text::XTextRange> range(found->getByIndex(i), UNO_QUERY);
        if (!range.is())
            continue;
        // Frames, headers, footers and notes are found too (before the body): not the main text.
        const Reference<css::text::XText> where = range->getText();
        bool main = where == d.body;
        if (!main && Reference<css::table::XCell>(where, UNO_QUERY).is()) {
            if (!d.mainCells)
                d.mainCells = CellsOf(d.body);
            for (const auto& cell : *d.mainCells)
                if ((main = cell == where))
                    break;
        }
        if (main)
            matches.push_back(range);
    }
    return matches;
}

QStringList UnoSession::FindAll(SessionDocument& doc, const QString& pattern) {
    if (pattern.isEmpty())
        return {};
    return Guard({.operation = Operation::Searching}, [&] {
        QStringList texts;
        for (const auto& range : MainTextMatches(doc.Parts(), pattern))
            texts << FromOU(range->getString());
        return texts;
    });
}

int UnoSession::ReplaceAll(SessionDocument& doc, const QString& pattern,
                           const std::function<QString(const QString&)>& valueOf) {
    if (pattern.isEmpty())
        return 0;
    return Guard({.operation = Operation::Replacing}, [&] {
        DocumentParts& d = doc.Parts();
        const auto matches = MainTextMatches(d, pattern);
        if (matches.empty())
            return 0;
        KeptState* kept = d.kept.get();
        if (kept) {
            kept->pristine = false;
            kept->replaced = true; // one undo gives it all back
        }
        const css::uno::Sequence<OUString> properties = CharacterProperties(matches.front());
        OneStep step(d.component, kept ? kept->undo : Reference<css::document::XUndoManager>());
        for (const auto& range : matches) {
            const OUString found = range->getString();
            const OUString value = ToOU(valueOf(FromOU(found)));
            if (FormattingSplit(range, properties))
                ReplaceKeepingFirst(range, found.getLength(), value);
            else
                range->setString(value);
        }
        return int(matches.size());
    });
}

} // namespace office
