// The document written as PDF by the office's own export, as it would print: what Velmora prints
// itself, keeps as a person's file, and shows in the sample window.
#include "officemodule/UnoSession.h"

#include <QDir>

#include <com/sun/star/document/XDocumentPropertiesSupplier.hpp>

namespace office {

void UnoSession::ExportPdf(SessionDocument& doc, const QString& url, const QString& title) {
    Guard({.operation = Operation::ExportingPdf, .path = QDir::toNativeSeparators(LocalPath(url))}, [&] {
        DocumentParts& d = doc.Parts();
        if (!d.storable.is())
            d.storable.set(d.component, UNO_QUERY_THROW);
        if (!d.properties.is())
            d.properties = Reference<css::document::XDocumentPropertiesSupplier>(d.component, UNO_QUERY_THROW)
                               ->getDocumentProperties();
        // The PDF takes its title from the document's: the person's name for the export, and
        // the document's own again after it.
        const OUString own = d.properties->getTitle();
        if (!title.isEmpty())
            d.properties->setTitle(ToOU(title));
        struct PutBack {
            DocumentParts& d;
            const OUString& own;
            bool wanted;
            ~PutBack() {
                try {
                    if (wanted)
                        d.properties->setTitle(own);
                } catch (const css::uno::Exception&) {
                }
            }
        } putBack{d, own, !title.isEmpty()};
        // Every font in the file, the standard fourteen too: the page looks the same wherever
        // it is printed or read.
        Store(d, url, "writer_pdf_Export", Operation::ExportingPdf, false,
              Props({Prop("EmbedStandardFonts", Any(true))}));
    });
}

} // namespace office
