// The office reaches no network, whatever a template links to and in whatever format: every
// hostile template below is printed and previewed against a web server of the test's own, and
// no request arrives. The control rows switch the barrier off and see the same fixtures fetch.
// Printing still reaches the scheduler, through Velmora: its socket, and a server named by host
// and port; the office itself has no way to either.
#include "OfficeFixture.h"
#include "WebServer.h"

#include "office/Office.h"
#include "util/Exceptions.h"

#include <QLocalSocket>
#include <QMap>
#include <QTemporaryDir>
#include <QtTest>

#include <map>

using namespace officetest;

namespace {

const QString kLinkNamespaces = QStringLiteral(" xmlns:xlink=\"http://www.w3.org/1999/xlink\" office:version=");

// A flat ODF template whose body starts with `links` (xlink: names allowed), `decls` before it.
QByteArray OdfTemplate(const QString& links, const QString& decls = {}) {
    QByteArray xml = FlatOdf(decls + links + QStringLiteral("<text:p>Дорогой @1!</text:p>"));
    xml.replace(" office:version=", kLinkNamespaces.toUtf8());
    return xml;
}

// An RTF template whose first paragraph is the field with the code `code`.
QByteArray RtfTemplate(const QString& code) {
    return "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0 Liberation Serif;}}\n{\\field{\\*\\fldinst " +
           code.toLatin1() + "}{\\fldrslt old}}\\par\n\\'c4\\'ee\\'f0\\'ee\\'e3\\'ee\\'e9 @1!\\par\n}\n";
}

// Each kind of link, written in the format that has it natively; the office turns it into the
// others (what a format cannot hold is dropped there, and the row proves that much less).
struct Kind {
    const char* name;
    const char* native; // "fodt" or "rtf"
};
const Kind kKinds[] = {
    {"linked picture", "fodt"}, {"INCLUDEPICTURE", "rtf"}, {"INCLUDETEXT", "rtf"},
    {"linked section", "fodt"}, {"OLE link", "fodt"},      {"DDE field", "rtf"},
};
const char* const kFormats[] = {"doc", "docx", "odt", "rtf", "fodt"};

QByteArray Source(const QString& kind, const WebServer& web) {
    const QString slug = QString(kind).replace(u' ', u'-').toLower();
    const QString url = web.Url(slug);
    if (kind == "linked picture")
        return OdfTemplate(QStringLiteral(
            "<text:p><draw:frame draw:name=\"P\" text:anchor-type=\"as-char\" svg:width=\"2cm\" svg:height=\"2cm\">"
            "<draw:image xlink:href=\"%1.png\" xlink:type=\"simple\" xlink:show=\"embed\" xlink:actuate=\"onLoad\"/>"
            "</draw:frame></text:p>").arg(url));
    if (kind == "linked section")
        return OdfTemplate(QStringLiteral("<text:section text:name=\"S1\"><text:section-source xlink:href=\"%1.rtf\" "
                                          "xlink:type=\"simple\"/><text:p>old</text:p></text:section>").arg(url));
    if (kind == "OLE link")
        return OdfTemplate(QStringLiteral(
            "<text:p><draw:frame draw:name=\"O\" text:anchor-type=\"as-char\" svg:width=\"4cm\" svg:height=\"2cm\">"
            "<draw:object xlink:href=\"%1.ods\" xlink:type=\"simple\" xlink:show=\"embed\" xlink:actuate=\"onLoad\"/>"
            "</draw:frame></text:p>").arg(url));
    if (kind == "INCLUDEPICTURE")
        return RtfTemplate(QStringLiteral("INCLUDEPICTURE \"%1.png\" \\\\d").arg(url));
    if (kind == "INCLUDETEXT")
        return RtfTemplate(QStringLiteral("INCLUDETEXT \"%1.rtf\"").arg(url));
    return RtfTemplate(QStringLiteral("DDEAUTO soffice \"%1.rtf\" x").arg(url));
}

// Passes each connection to the loopback port on to the scheduler's socket: a print server that
// the office could reach only over the network.
class SchedulerByPort : public LoopbackServer {
public:
    explicit SchedulerByPort(QString socket) : socket_(std::move(socket)) {}
    ~SchedulerByPort() override { Stop(); }

protected:
    void Serve(QTcpSocket* tcp) override {
        auto* local = new QLocalSocket(tcp);
        QObject::connect(tcp, &QTcpSocket::readyRead, local, [tcp, local] { local->write(tcp->readAll()); });
        QObject::connect(local, &QLocalSocket::readyRead, tcp, [tcp, local] { tcp->write(local->readAll()); });
        QObject::connect(local, &QLocalSocket::connected, local, [tcp, local] { local->write(tcp->readAll()); });
        QObject::connect(tcp, &QTcpSocket::disconnected, tcp, [tcp, local] {
            local->disconnectFromServer();
            tcp->deleteLater();
        });
        QObject::connect(local, &QLocalSocket::disconnected, tcp, [tcp] { tcp->disconnectFromHost(); });
        local->connectToServer(socket_);
    }

private:
    QString socket_;
};

// The entries of an environment that set `name`.
QByteArrayList Setting(const QByteArrayList& env, const QByteArray& name) {
    QByteArrayList found;
    for (const QByteArray& e : env)
        if (e.startsWith(name + '='))
            found << e;
    return found;
}

// Whether process `pid` runs in a network namespace other than ours.
QByteArray Namespace(const QByteArray& link) {
    char target[128];
    const ssize_t n = ::readlink(link.constData(), target, sizeof target);
    return n > 0 ? QByteArray(target, int(n)) : QByteArray();
}

bool OwnNetwork(qint64 pid) {
    const QByteArray theirs = Namespace("/proc/" + QByteArray::number(pid) + "/ns/net");
    return !theirs.isEmpty() && theirs != Namespace("/proc/self/ns/net");
}

} // namespace

class TestOfficeNetwork : public QObject {
    Q_OBJECT

    QTemporaryDir tmp_;
    WebServer web_;
    QMap<QString, QString> fixtures_; // "kind.format" -> file
    std::map<QString, std::unique_ptr<IOfficeServer>> servers_;
    std::unique_ptr<RawOffice> raw_;

    // One office prints, another previews (it then runs able to show windows), each with the
    // barrier or, for the control rows, without.
    IOfficeServer& Server(bool barrier, bool preview) {
        const QString key = QStringLiteral("%1-%2").arg(barrier).arg(preview);
        auto& server = servers_[key];
        if (!server) {
            OfficeBounds bounds;
            bounds.officeOffline = barrier;
            server = CreateLibreOfficeServer(bounds);
        }
        return *server;
    }

private slots:
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("VELMORA_TEST_QUEUE") || qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs scripts/with-office-env.sh");
        web_.start();
        QVERIFY(WaitUntil([&] { return web_.port != 0; }, 5000));
        raw_ = std::make_unique<RawOffice>(tmp_.path());
        RawOffice& raw = *raw_;
        const QString dir = tmp_.path() + QStringLiteral("/Шаблоны");
        QVERIFY(QDir().mkpath(dir));
        for (const Kind& kind : kKinds) {
            const QString name = QString::fromLatin1(kind.name);
            const QString slug = QString(name).replace(u' ', u'-').toLower();
            const QString native = dir + u'/' + slug + u'.' + QLatin1String(kind.native);
            WriteBytes(native, Source(name, web_));
            for (const char* format : kFormats) {
                const QString file = dir + u'/' + slug + u'.' + QLatin1String(format);
                if (file != native && QLatin1String(format) != "fodt")
                    raw.Convert(native, file);
                if (QFile::exists(file))
                    fixtures_.insert(name + u'.' + QLatin1String(format), file);
            }
        }
    }

    void cleanupTestCase() {
        servers_.clear();
        raw_.reset();
    }

    // More of the fixtures are live: a plain office (its own fresh profile, no barrier) fetches
    // these on opening; the layer's profile settings alone stop them, and the barrier would.
    void fixturesFetchInAPlainOffice_data() {
        QTest::addColumn<QString>("fixture");
        for (const char* fixture : {"linked picture.doc", "linked picture.docx", "OLE link.fodt"})
            QTest::newRow(fixture) << QString::fromLatin1(fixture);
    }

    void fixturesFetchInAPlainOffice() {
        QFETCH(QString, fixture);
        const int before = web_.Requests().size();
        RawOffice::CloseDoc(raw_->Load(fixtures_.value(fixture)));
        QVERIFY2(WaitUntil([&] { return web_.Requests().size() > before; }, 10000), "nothing was fetched");
    }

    void hostileTemplates_data() {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<bool>("barrier");
        for (const Kind& kind : kKinds)
            for (const char* format : kFormats)
                if (QLatin1String(format) != "fodt" || QLatin1String(kind.native) == "fodt") {
                    const QString fixture = QString::fromLatin1(kind.name) + u'.' + QLatin1String(format);
                    QTest::newRow(qPrintable(fixture)) << fixture << true;
                }
        // Without the barrier these fetch even on our profile, through print or preview: the
        // fixtures are live, and the office's own settings alone do not stop them.
        for (const char* fixture : {"linked picture.doc"})
            QTest::newRow(qPrintable(QStringLiteral("control, no barrier: ") + QLatin1String(fixture)))
                << QString::fromLatin1(fixture) << false;
    }

    void hostileTemplates() {
        QFETCH(QString, fixture);
        QFETCH(bool, barrier);
        const QString path = fixtures_.value(fixture);
        QVERIFY2(!path.isEmpty(), qPrintable(fixture));
        const int requestsBefore = web_.Requests().size();
        const int pdfsBefore = Pdfs().size();
        const QString name = QStringLiteral("Иванов Иван");

        IOfficeServer& printer = Server(barrier, false);
        PrintGreeting(printer, path, tmp_.path() + QStringLiteral("/~~Tmp.doc"), name);
        QCOMPARE(office::Offline(printer), barrier);
        for (qint64 pid : OfficePids(printer))
            QCOMPARE(OwnNetwork(pid), barrier);

        IOfficeServer& viewer = Server(barrier, true);
        auto doc = viewer.Open(path);
        QVERIFY(doc->ReplaceFirst(QStringLiteral("@1"), name));
        doc->SaveAs(tmp_.path() + QStringLiteral("/~~Tmp-preview.doc"));
        doc->PrintPreview();
        QTest::qWait(500); // what the preview's pages need is fetched by now
        QCOMPARE(office::Offline(viewer), barrier);
        doc->Close();

        WaitForQueue();
        QCOMPARE(Pdfs().size(), pdfsBefore + 1); // the print reached the scheduler
        QTest::qWait(300);                       // a late fetch would show by now
        const QStringList fetched = web_.Requests().mid(requestsBefore);
        if (qEnvironmentVariableIsSet("VELMORA_TEST_SHOW_FETCHES"))
            qInfo() << fixture << barrier << fetched;
        if (barrier)
            QVERIFY2(fetched.isEmpty(), qPrintable(fetched.join(u'\n')));
        else
            QVERIFY2(!fetched.isEmpty(), "the fixture fetches nothing even without the barrier");
    }

    // A print server named by host and port (CUPS_SERVER, as a client.conf names one) is out of
    // the office's reach, and needs not be in it: Velmora prints, reaching the server itself, and
    // no relay is made for the office. Here the server is the test's scheduler behind a port on
    // the loopback.
    void remotePrintServerWithoutRelay() {
        SchedulerByPort scheduler(qEnvironmentVariable("CUPS_SERVER"));
        scheduler.start();
        QVERIFY(WaitUntil([&] { return scheduler.port != 0; }, 5000));
        const QByteArray socket = qgetenv("CUPS_SERVER");
        qputenv("CUPS_SERVER", "127.0.0.1:" + QByteArray::number(int(scheduler.port)));
        const int pdfsBefore = Pdfs().size();
        QString error;
        bool offline = false;
        QByteArrayList office;
        QString slot;
        {
            auto server = CreateLibreOfficeServer();
            try {
                const QString path = tmp_.path() + QStringLiteral("/plain.fodt");
                WriteBytes(path, FlatOdf(QStringLiteral("<text:p>Дорогой @1!</text:p>")));
                PrintGreeting(*server, path, tmp_.path() + QStringLiteral("/~~Tmp-remote.doc"), QStringLiteral("Иван"));
                offline = office::Offline(*server);
                slot = QFileInfo(office::ProfileFolder(*server)).path();
                QFile environ(QStringLiteral("/proc/%1/environ").arg(OfficePids(*server).value(0)));
                QVERIFY(environ.open(QIODevice::ReadOnly));
                office = environ.readAll().split('\0');
            } catch (const EOleException& e) {
                error = e.Message();
            }
        }
        qputenv("CUPS_SERVER", socket);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(offline);
        WaitForQueue();
        QCOMPARE(Pdfs().size(), pdfsBefore + 1);
        QVERIFY(scheduler.connections > 0);
        // The office's print client is pointed where nothing listens, and no relay is there.
        QVERIFY2(office.contains("CUPS_SERVER=" + QFile::encodeName(slot) + "/no-print-service"),
                 qPrintable(QString::fromLocal8Bit(Setting(office, "CUPS_SERVER").join(' '))));
        QVERIFY(!QFileInfo::exists(slot + QStringLiteral("/print-server")));
    }

    // The office renders and prints nothing: it has no way to the print scheduler. Its print
    // client is pointed at a socket where nothing listens, and where the office runs in
    // namespaces of its own, the scheduler's socket as the office sees it takes no connection,
    // while it takes ours.
    void officeHasNoWayToTheScheduler() {
        IOfficeServer& server = Server(true, false);
        PrintGreeting(server, fixtures_.value(QStringLiteral("linked picture.fodt")), tmp_.path() + QStringLiteral("/~~Tmp.doc"),
                      QStringLiteral("Иван"));
        const QList<qint64> pids = OfficePids(server);
        QVERIFY(!pids.isEmpty());
        const QString schedulerSocket = qEnvironmentVariable("CUPS_SERVER");
        const auto reaches = [](const QString& path) {
            QLocalSocket probe;
            probe.connectToServer(path);
            const bool connected = probe.waitForConnected(2000);
            probe.abort();
            return connected;
        };
        QVERIFY2(reaches(schedulerSocket), "the control: our side reaches the scheduler");
        for (qint64 pid : pids) {
            QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
            if (!environ.open(QIODevice::ReadOnly))
                continue; // gone meanwhile
            const QByteArrayList env = environ.readAll().split('\0');
            const QByteArrayList client = Setting(env, "CUPS_SERVER");
            QCOMPARE(client.size(), 1);
            const QString pointed = QFile::decodeName(client.first().mid(int(qstrlen("CUPS_SERVER="))));
            QVERIFY2(pointed.endsWith(QStringLiteral("/no-print-service")), qPrintable(pointed));
            QVERIFY(!reaches(pointed));
            if (!office::Offline(server))
                continue; // no namespaces of its own on this system: the pointer is all
            for (const QString& socket : {schedulerSocket, QStringLiteral("/run/cups/cups.sock")}) {
                const QString inside = QStringLiteral("/proc/%1/root").arg(pid) + QFileInfo(socket).canonicalFilePath();
                if (QFileInfo(socket).canonicalFilePath().isEmpty())
                    continue;
                QVERIFY2(!reaches(inside), qPrintable(inside));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestOfficeNetwork)
#include "tst_officenetwork.moc"
