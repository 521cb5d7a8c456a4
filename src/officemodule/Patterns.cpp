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
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextTable.hpp>
#include <com/sun/star/util/XSearchDescriptor.hpp>

namespace office {

namespace {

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
void ReplaceKeepingFirst(const Reference<css::text::XTextRange>& range, const OUString& value) {
    Reference<css::text::XTextCursor> cursor = range->getText()->createTextCursorByRange(range->getStart());
    cursor->goRight(1, false);
    cursor->gotoRange(range->getEnd(), true);
    cursor->setString(OUString());
    cursor->goLeft(1, true);
    cursor->setString(value);
}

// The document's views told once, at the end, rather than at each replace: a replace costs about
// half then. (One step to undo for all would be cheaper still to undo, yet the print that follows
// takes longer than the undos it saves.)
class ViewsLocked {
public:
    explicit ViewsLocked(const Reference<css::lang::XComponent>& component) : model_(component, UNO_QUERY) {
        if (model_.is())
            model_->lockControllers();
    }
    ~ViewsLocked() {
        try {
            if (model_.is())
                model_->unlockControllers();
        } catch (const css::uno::Exception&) {
            // The office went away meanwhile: the call's own error tells of it.
        }
    }

private:
    Reference<css::frame::XModel> model_;
};

} // namespace

Reference<css::container::XIndexAccess> UnoSession::Search(DocumentParts& d, const QString& pattern) {
    if (!d.searchable.is()) {
        d.searchable.set(d.component, UNO_QUERY_THROW);
        d.body = Reference<css::text::XTextDocument>(d.component, UNO_QUERY_THROW)->getText();
    }
    // Case ignored, as a plain find; the search sees each paragraph's text whatever formatting
    // runs it is made of. Frames, headers, footers and notes are searched too (before the body).
    if (!d.patternSearch.is() || d.patternSearched != pattern) {
        d.patternSearch = d.searchable->createSearchDescriptor();
        d.patternSearch->setSearchString(ToOU(pattern));
        Reference<css::beans::XPropertySet>(d.patternSearch, UNO_QUERY_THROW)
            ->setPropertyValue("SearchRegularExpression", Any(true));
        d.patternSearched = pattern;
    }
    return d.searchable->findAll(d.patternSearch);
}

bool UnoSession::IsMainText(DocumentParts& d, const Reference<css::text::XText>& where) {
    if (where == d.body)
        return true;
    if (!Reference<css::table::XCell>(where, UNO_QUERY).is())
        return false;
    if (!d.mainCells)
        d.mainCells = TableCellsOf(d.body);
    for (const auto& cell : *d.mainCells)
        if (cell == where)
            return true;
    return false;
}

QStringList UnoSession::FindAll(SessionDocument& doc, const QString& pattern) {
    if (pattern.isEmpty())
        return {};
    return Guard({.operation = Operation::Searching}, [&] {
        DocumentParts& d = doc.Parts();
        QStringList texts;
        const Reference<css::container::XIndexAccess> found = Search(d, pattern);
        for (sal_Int32 i = 0, count = found.is() ? found->getCount() : 0; i < count; ++i)
            if (Reference<css::text::XTextRange> range(found->getByIndex(i), UNO_QUERY); range.is())
                if (IsMainText(d, range->getText()))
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
        KeptState* kept = d.kept.get();
        const bool pristine = kept && kept->pristine;
        const Reference<css::container::XIndexAccess> found = Search(d, pattern);
        const sal_Int32 count = found.is() ? found->getCount() : 0;
        // A kept template as loaded has the matches the last replace learnt.
        const bool known = pristine && kept->matchesOf == pattern && kept->matches.size() == std::size_t(count);
        std::vector<KeptState::Match> learnt;
        std::vector<std::pair<Reference<css::text::XTextRange>, KeptState::Match>> matches;
        for (sal_Int32 i = 0; i < count; ++i) {
            Reference<css::text::XTextRange> range(found->getByIndex(i), UNO_QUERY);
            KeptState::Match m;
            if (!range.is()) {
                if (!known)
                    learnt.push_back(m); // nothing to replace; the next matches keep their places
                continue;
            }
            if (known) {
                m = kept->matches[std::size_t(i)];
            } else {
                m.main = IsMainText(d, range->getText());
                if (m.main) {
                    m.text = range->getString();
                    if (!d.characterProperties)
                        d.characterProperties = CharacterProperties(range);
                    m.split = FormattingSplit(range, *d.characterProperties);
                }
                learnt.push_back(m);
            }
            if (m.main)
                matches.emplace_back(range, m);
        }
        if (pristine && !known) {
            kept->matchesOf = pattern;
            kept->matches = std::move(learnt);
        }
        if (matches.empty())
            return 0;
        if (kept) {
            kept->pristine = false;
            kept->replaced = true;
            kept->replacedMore = true; // a step to undo for each
        }
        ViewsLocked locked(d.component);
        for (const auto& [range, m] : matches) {
            const OUString value = ToOU(valueOf(FromOU(m.text)));
            if (m.split)
                ReplaceKeepingFirst(range, value);
            else
                range->setString(value);
        }
        return int(matches.size());
    });
}

} // namespace office
