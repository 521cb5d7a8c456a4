// The document written as PDF by the office's own export, as it would print.
#include "officemodule/UnoSession.h"

#include "officemodule/Failures.h"
#include "officemodule/Interaction.h"

#include <QDir>

namespace office {

void UnoSession::ExportPdf(SessionDocument& doc, const QString& url) {
    const QString path = QDir::toNativeSeparators(LocalPath(url));
    Guard({.operation = Operation::Saving, .path = path}, [&] {
        DocumentParts& d = doc.Parts();
        if (!d.storable.is())
            d.storable.set(d.component, UNO_QUERY_THROW);
        const rtl::Reference<DecliningHandler> asked = new DecliningHandler;
        // The standard fonts too: whoever shows the file draws the glyphs the office laid out.
        const auto filterData = Props({Prop("EmbedStandardFonts", Any(true))});
        // storeToURL: the document keeps its own location, and so its next store and print.
        d.storable->storeToURL(
            ToOU(url), Props({Prop("FilterName", Any(OUString("writer_pdf_Export"))), Prop("Overwrite", Any(true)),
                              Prop("FilterData", Any(filterData)),
                              Prop("InteractionHandler", Any(Reference<css::task::XInteractionHandler>(asked.get())))}));
    });
}

} // namespace office
