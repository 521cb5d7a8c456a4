// A spreadsheet read as a list: loaded as a template is (hidden, read-only, no macro, no link
// updated, every question answered no), the used rows of its first sheet read, closed again.
#include "officemodule/UnoSession.h"

#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/text/XTextRange.hpp>

namespace office {

namespace {

// The document kinds of a failed load, told as the table's.
bool TableKind(Failure kind) {
    return kind == Failure::DocumentMissing || kind == Failure::DocumentNotADocument ||
           kind == Failure::DocumentDamaged || kind == Failure::DocumentPassword || kind == Failure::DocumentNotOpened ||
           kind == Failure::FileNameUnusable;
}

} // namespace

QList<QStringList> UnoSession::ReadTable(const QString& url, const QString& path) {
    std::shared_ptr<SessionDocument> doc;
    try {
        doc = Load(url, path, false, {});
    } catch (const OfficeError& e) {
        if (!TableKind(e.Kind()))
            throw;
        FailureFacts facts = e.Facts();
        facts.operation = Operation::ReadingTable;
        Raise(e.Kind(), std::move(facts));
    }
    // Closed whatever the reading came to; a failure to close is no failure to read.
    struct Closing {
        UnoSession& session;
        SessionDocument& doc;
        ~Closing() {
            try {
                if (session.Usable())
                    session.Close(doc);
            } catch (...) {
            }
        }
    } closing{*this, *doc};

    return Guard({.operation = Operation::ReadingTable, .path = path}, [&] {
        Reference<css::sheet::XSpreadsheetDocument> book(doc->Parts().component, UNO_QUERY);
        if (!book.is()) // a text document, say, saved under a spreadsheet's name
            Raise(Failure::DocumentNotADocument, {.operation = Operation::ReadingTable, .path = path});
        Reference<css::container::XIndexAccess> sheets(book->getSheets(), UNO_QUERY_THROW);
        QList<QStringList> rows;
        if (sheets->getCount() == 0)
            return rows;
        Reference<css::sheet::XSpreadsheet> sheet(sheets->getByIndex(0), UNO_QUERY_THROW);
        Reference<css::sheet::XSheetCellCursor> cursor = sheet->createCursor();
        Reference<css::sheet::XUsedAreaCursor> used(cursor, UNO_QUERY_THROW);
        used->gotoStartOfUsedArea(false);
        used->gotoEndOfUsedArea(true);
        const css::table::CellRangeAddress area =
            Reference<css::sheet::XCellRangeAddressable>(cursor, UNO_QUERY_THROW)->getRangeAddress();
        // One question for all the values; a number is asked again for its text as shown
        // (a date, a sum of money, leading zeros), which the value alone does not tell.
        const css::uno::Sequence<css::uno::Sequence<Any>> values =
            Reference<css::sheet::XCellRangeData>(cursor, UNO_QUERY_THROW)->getDataArray();
        rows.reserve(values.getLength());
        for (sal_Int32 r = 0; r < values.getLength(); ++r) {
            const css::uno::Sequence<Any>& row = values[r];
            QStringList cells;
            cells.reserve(row.getLength());
            for (sal_Int32 c = 0; c < row.getLength(); ++c) {
                const Any& value = row[c];
                OUString text;
                if (value >>= text) {
                    cells << FromOU(text);
                } else if (value.hasValue()) {
                    Reference<css::text::XTextRange> cell(
                        sheet->getCellByPosition(area.StartColumn + c, area.StartRow + r), UNO_QUERY_THROW);
                    cells << FromOU(cell->getString());
                } else {
                    cells << QString();
                }
            }
            rows << cells;
        }
        return rows;
    });
}

} // namespace office
