// The document written as PDF by the office's own export, as it would print.
#include "officemodule/UnoSession.h"

#include "officemodule/Failures.h"
#include "officemodule/Interaction.h"

#include <QDir>
#include <QFileInfo>

#include <com/sun/star/frame/XModel.hpp>

namespace office {

void UnoSession::ExportPdf(SessionDocument& doc, const QString& url) {
    if (!Usable())
        Raise(Failure::ConnectionLost);
    DocumentParts& d = doc.Parts();
    const rtl::Reference<DecliningHandler> asked = new DecliningHandler;
    try {
        if (!d.storable.is())
            d.storable.set(d.component, UNO_QUERY_THROW);
        // The standard fonts too: whoever shows the file draws the glyphs the office laid out.
        const auto filterData = Props({Prop("EmbedStandardFonts", Any(true))});
        // storeToURL: the document keeps its own location, and so its next store and print.
        d.storable->storeToURL(
            ToOU(url), Props({Prop("FilterName", Any(OUString("writer_pdf_Export"))), Prop("Overwrite", Any(true)),
                              Prop("FilterData", Any(filterData)),
                              Prop("InteractionHandler", Any(Reference<css::task::XInteractionHandler>(asked.get())))}));
    } catch (const css::uno::Exception& e) {
        const Failure kind = CurrentFailure(Operation::Saving);
        if (kind == Failure::ConnectionLost)
            parts_->lost->store(true);
        const QString path = QDir::toNativeSeparators(LocalPath(url));
        // A greeting's PDF is about as large as the document it is made of, at the least.
        qint64 room = 0;
        if (kind != Failure::ConnectionLost)
            if (Reference<css::frame::XModel> model{d.component, UNO_QUERY}; model.is())
                room = QFileInfo(LocalPath(FromOU(model->getURL()))).size();
        Raise(kind == Failure::ConnectionLost ? kind : StoreFailure(asked->What(), path, room, kind),
              {.operation = Operation::Saving, .path = path, .detail = NamePathInMessage(Description(e), url, path)});
    }
}

} // namespace office
