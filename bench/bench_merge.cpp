// Warm per-name merge (open, replace, save, close): through our office layer, through the same
// UNO calls made by a bare client, and with one converting office process per document.
//   scripts/with-office-env.sh build/bench/bench_merge [rounds]
#include "platform/Office.h"
#include "platform/office/LibreOffice.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XSearchable.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <osl/file.hxx>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace css = com::sun::star;
using css::uno::Reference;
using css::uno::UNO_QUERY_THROW;
using rtl::OUString;

namespace {

OUString OU(const QString& s) { return OUString(reinterpret_cast<const sal_Unicode*>(s.utf16()), s.size()); }

OUString Url(const QString& path) {
    OUString url;
    osl::FileBase::getFileURLFromSystemPath(OU(path), url);
    return url;
}

css::uno::Sequence<css::beans::PropertyValue> Args(std::initializer_list<std::pair<const char*, css::uno::Any>> list) {
    css::uno::Sequence<css::beans::PropertyValue> seq(static_cast<sal_Int32>(list.size()));
    int i = 0;
    for (const auto& [name, value] : list) {
        seq.getArray()[i].Name = OUString::createFromAscii(name);
        seq.getArray()[i++].Value = value;
    }
    return seq;
}

// The bare client: the fewest UNO calls that do the same merge.
struct RawClient {
    Reference<css::uno::XComponentContext> local;
    Reference<css::frame::XComponentLoader> loader;

    explicit RawClient(const QString& connectUrl) {
        local = cppu::defaultBootstrap_InitialComponentContext();
        auto resolver = css::bridge::UnoUrlResolver::create(local);
        Reference<css::uno::XComponentContext> remote(resolver->resolve(OU(connectUrl)), UNO_QUERY_THROW);
        loader.set(css::frame::Desktop::create(remote), UNO_QUERY_THROW);
    }

    void Merge(const QString& templatePath, const QString& name, const QString& target) {
        auto doc = loader->loadComponentFromURL(Url(templatePath), "_blank", 0, Args({{"Hidden", css::uno::Any(true)}}));
        Reference<css::util::XSearchable> search(doc, UNO_QUERY_THROW);
        auto descriptor = search->createSearchDescriptor();
        descriptor->setSearchString("@1");
        Reference<css::text::XTextRange> hit(search->findFirst(descriptor), UNO_QUERY_THROW);
        hit->setString(OU(name));
        Reference<css::frame::XStorable>(doc, UNO_QUERY_THROW)
            ->storeAsURL(Url(target), Args({{"FilterName", css::uno::Any(OUString("MS Word 97"))},
                                            {"Overwrite", css::uno::Any(true)}}));
        Reference<css::util::XCloseable>(doc, UNO_QUERY_THROW)->close(true);
    }
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 40;
    QTemporaryDir tmp;
    const QString templatePath = tmp.path() + "/template.fodt";
    {
        QFile f(templatePath);
        f.open(QIODevice::WriteOnly);
        f.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
<office:body><office:text><text:p>Поздравляем!</text:p><text:p>Дорогой друг, @1!</text:p><text:p>Желаем здоровья, счастья и удачи.</text:p></office:text></office:body></office:document>
)");
    }
    const QString target = tmp.path() + "/~~Tmp.doc";

    // Our layer; its first merge starts the office and is not counted.
    auto server = CreateLibreOfficeServer();
    auto layerMerge = [&](const QString& name) {
        auto doc = server->Open(templatePath);
        doc->ReplaceFirst("@1", name);
        doc->SaveAs(target);
        doc->Close();
    };
    layerMerge("warm-up");
    setenv("URE_BOOTSTRAP", "vnd.sun.star.pathname:/usr/lib/libreoffice/program/fundamentalrc", 0);
    RawClient raw(office::ConnectUrl(office::PipeName(office::ProfileFolder(*server))));
    raw.Merge(templatePath, "warm-up", target);

    // Interleaved, so drift in the office hits both alike.
    std::vector<double> layerMs, rawMs;
    QElapsedTimer t;
    for (int i = 0; i < rounds; ++i) {
        const QString name = QStringLiteral("Иванов Иван %1").arg(i);
        t.start();
        layerMerge(name);
        layerMs.push_back(t.nsecsElapsed() / 1e6);
        t.start();
        raw.Merge(templatePath, name, target);
        rawMs.push_back(t.nsecsElapsed() / 1e6);
    }

    // One office process per document, on a profile of its own that a first run prepares.
    const QString outDir = tmp.path() + "/convert";
    QDir().mkpath(outDir);
    const QStringList convertArgs{"--headless", "--norestore", "--nologo", "--nolockcheck",
                                  "-env:UserInstallation=file://" + tmp.path() + "/convert-profile",
                                  "--convert-to", "doc:MS Word 97", "--outdir", outDir, templatePath};
    auto convert = [&] {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start("/usr/lib/libreoffice/program/soffice", convertArgs);
        p.waitForFinished(120000);
    };
    convert();
    std::vector<double> processMs;
    const int processRounds = std::min(rounds, 5);
    for (int i = 0; i < processRounds; ++i) {
        t.start();
        convert();
        processMs.push_back(t.nsecsElapsed() / 1e6);
    }

    const double layer = Median(layerMs), bare = Median(rawMs), process = Median(processMs);
    std::printf("per document (median of %d; process: %d)\n", rounds, processRounds);
    std::printf("  our layer           %8.1f ms\n", layer);
    std::printf("  bare UNO client     %8.1f ms\n", bare);
    std::printf("  process per doc     %8.1f ms\n", process);
    std::printf("layer / bare UNO      %8.2fx  (goal <= 1.1x)\n", layer / bare);
    std::printf("process / layer       %8.1fx  (goal >= 25x)\n", process / layer);
    server->Disconnect();
    return 0;
}
