#include "officemodule/Uno.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/io/IOException.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/IllegalArgumentException.hpp>
#include <com/sun/star/text/XTextTable.hpp>
#include <com/sun/star/uno/RuntimeException.hpp>
#include <cppuhelper/exc_hlp.hxx>
#include <osl/file.hxx>

#include <mutex>

namespace office {

css::uno::Sequence<css::beans::PropertyValue> Props(std::initializer_list<css::beans::PropertyValue> list) {
    css::uno::Sequence<css::beans::PropertyValue> seq(static_cast<sal_Int32>(list.size()));
    auto* out = seq.getArray();
    for (const auto& p : list)
        *out++ = p;
    return seq;
}

QString Description(const css::uno::Exception& e) {
    // Cuts only a location at the very end: "cannot load at /src/a.cxx:12" becomes "cannot load".
    static const QRegularExpression where(QStringLiteral(R"(\s+at\s+\S+:\d+\s*$)"));
    QString text = FromOU(e.Message);
    text.remove(where);
    return text;
}

QString FileUrl(const QString& path) {
    const QString abs = QFileInfo(path).absoluteFilePath();
    rtl::OUString url;
    if (osl::FileBase::getFileURLFromSystemPath(ToOU(QDir::cleanPath(abs)), url) != osl::FileBase::E_None)
        Raise(Failure::FileNameUnusable, {.path = path});
    return FromOU(url);
}

QString LocalPath(const QString& url) {
    rtl::OUString path;
    if (osl::FileBase::getSystemPathFromFileURL(ToOU(url), path) != osl::FileBase::E_None)
        return url;
    return FromOU(path);
}

Failure CurrentFailure(Operation operation) {
    try {
        throw;
    } catch (const css::lang::DisposedException&) {
        return Failure::ConnectionLost;
    } catch (const css::connection::NoConnectException&) {
        return Failure::OfficeUnreachable;
    } catch (const css::lang::IllegalArgumentException&) {
        // The office's "type detection failed": no filter of its own takes the file.
        if (operation == Operation::Opening)
            return Failure::DocumentNotADocument;
    } catch (...) {
    }
    switch (operation) {
    case Operation::Starting: return Failure::OfficeUnreachable;
    case Operation::Opening: return Failure::DocumentNotOpened;
    case Operation::Saving:
    case Operation::ExportingPdf: return Failure::StoreFailed;
    default: return Failure::CallFailed;
    }
}

void PrepareExceptionHandOver() {
    // The bridge hands a failed call's exception over through a type the UNO runtime builds on
    // first use and marks as built before it is. When the office dies, every thread in a call to
    // it (the worker, the watcher closing boxes, a print listener) fails at the same moment, and
    // one of them could find the type half-built and crash. So it is built here, once, while no
    // call is under way.
    static std::once_flag once;
    std::call_once(once, [] {
        try {
            throw css::uno::RuntimeException(rtl::OUString("ready"));
        } catch (const css::uno::RuntimeException&) {
            (void)cppu::getCaughtException();
        }
    });
}

// The cells of every table reachable from the body, nested ones included.
std::vector<css::uno::Reference<css::text::XText>> TableCellsOf(const css::uno::Reference<css::text::XText>& body) {
    std::vector<css::uno::Reference<css::text::XText>> cells;
    std::vector<css::uno::Reference<css::text::XText>> texts{body};
    for (std::size_t i = 0; i < texts.size() && i < 10000; ++i) {
        css::uno::Reference<css::container::XEnumerationAccess> access(texts[i], css::uno::UNO_QUERY);
        if (!access.is())
            continue;
        auto items = access->createEnumeration();
        while (items->hasMoreElements()) {
            css::uno::Reference<css::text::XTextTable> table(items->nextElement(), css::uno::UNO_QUERY);
            if (!table.is())
                continue;
            for (const rtl::OUString& name : table->getCellNames()) {
                css::uno::Reference<css::text::XText> cell{table->getCellByName(name), css::uno::UNO_QUERY};
                if (!cell.is())
                    continue;
                cells.push_back(cell);
                texts.push_back(cell);
            }
        }
    }
    return cells;
}

} // namespace office
