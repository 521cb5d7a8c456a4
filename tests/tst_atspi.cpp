// The main window as a screen reader sees it through AT-SPI: the program runs on an X display of
// its own with a session bus of its own, and the accessibility tree it offers is read over D-Bus.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

// Brings up the whole chain a screen reader relies on and compares what comes out of it with a
// table. initTestCase starts an X server, a session bus and the program, each handed the
// environment that the step before completed. It then asks the session bus for the separate
// accessibility bus and lets Walk read the tree from the registry's root. The first walk that
// finds the close button is kept as a flat list in seen_, and the rows of tree only search that
// list, making no D-Bus calls. Node is the D-Bus address of one accessible object, Seen what was
// read from it.
struct Node {
    QString service;
    QString path;
};

// Written as a structure of string and object path, "(so)" in D-Bus terms. Qt derives the
// registered signature by running this operator, so the field order must stay that of the reading
// operator.
QDBusArgument& operator<<(QDBusArgument& a, const Node& n) {
    a.beginStructure();
    a << n.service << QDBusObjectPath(n.path);
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, Node& n) {
    QDBusObjectPath path;
    a.beginStructure();
    a >> n.service >> path;
    a.endStructure();
    n.path = path.path();
    return a;
}

} // namespace

// The macro specializes a Qt template and has to stand at global scope, so the unnamed namespace
// is closed before it and opened again after.
Q_DECLARE_METATYPE(Node)
Q_DECLARE_METATYPE(QList<Node>)

namespace {

const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");

// One accessible object without its place in the tree. A property that could not be read is left
// as an empty string.
struct Seen {
    QString role, name, description;
};

// Starts a program whose first line of output is what the test needs (a display number, a bus
// address); empty when it does not come.
QString StartAndRead(QProcess& p, const QString& program, const QStringList& args, const QProcessEnvironment& env) {
    p.setProcessEnvironment(env);
    // Standard error stays apart, so a warning cannot be taken for the line that is awaited.
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return {};
    QElapsedTimer t;
    t.start();
    // Data may arrive in pieces, so the loop waits for a complete line and not just for some
    // bytes.
    while (!p.canReadLine() && t.elapsed() < 20000)
        p.waitForReadyRead(500);
    return QString::fromUtf8(p.readLine()).trimmed();
}

// Asks first and kills only after ten seconds. A process that never started is passed over, so
// this also works after an initTestCase that failed halfway.
void Stop(QProcess& p) {
    if (p.state() == QProcess::NotRunning)
        return;
    p.terminate();
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(5000);
    }
}

} // namespace

class TstAtspi : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void tree_data();
    void tree();

private:
    QList<Seen> Walk(const QDBusConnection& bus, const Node& node, int depth);
    // Declared before the processes, and so destroyed after them: the folder they run in outlives
    // them.
    QTemporaryDir dir_;
    QProcess xvfb_, bus_, program_;
    QList<Seen> seen_;
};

// Depth first: the node itself, then each child with all its descendants, in the order GetChildren
// gives them. The calls block, and an object may vanish between two of them; it then adds empty
// strings instead of ending the walk.
QList<Seen> TstAtspi::Walk(const QDBusConnection& bus, const Node& node, int depth) {
    QList<Seen> out;
    // The root is depth 0, so levels 0 to 20 are read. The limit also ends the recursion should an
    // object list one of its own ancestors as a child.
    if (depth > 20)
        return out;
    QDBusInterface props(node.service, node.path, QStringLiteral("org.freedesktop.DBus.Properties"), bus);
    QDBusInterface acc(node.service, node.path, kAccessible, bus);
    // Get answers with a variant, which is why the text is unwrapped twice below. A failed call
    // yields an empty variant and so an empty string.
    const QDBusReply<QDBusVariant> name = props.call(QStringLiteral("Get"), kAccessible, QStringLiteral("Name"));
    const QDBusReply<QDBusVariant> description =
        props.call(QStringLiteral("Get"), kAccessible, QStringLiteral("Description"));
    const QDBusReply<QString> role = acc.call(QStringLiteral("GetRoleName"));
    out << Seen{role.value(), name.value().variant().toString(), description.value().variant().toString()};
    const QDBusMessage children = acc.call(QStringLiteral("GetChildren"));
    // Without a usable answer the node counts as a leaf, and its own entry is kept.
    if (children.type() != QDBusMessage::ReplyMessage || children.arguments().isEmpty())
        return out;
    QList<Node> list;
    // An array of structures arrives still marshalled; the reading operator for Node unpacks it
    // item by item.
    children.arguments().first().value<QDBusArgument>() >> list;
    for (const Node& child : list)
        out << Walk(bus, child, depth + 1);
    return out;
}

void TstAtspi::initTestCase() {
    qDBusRegisterMetaType<Node>();
    qDBusRegisterMetaType<QList<Node>>();
    QVERIFY(dir_.isValid());
    const QString home = dir_.filePath(QStringLiteral("home")), run = dir_.filePath(QStringLiteral("run"));
    QVERIFY(QDir().mkpath(home) && QDir().mkpath(run));
    // The runtime directory has to be accessible to its owner alone, as the XDG specification
    // demands.
    QFile::setPermissions(run, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // These would lead the children to the display, buses and settings of the session the test is
    // started from.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_CONFIG_HOME",
                             "XDG_DATA_HOME", "XDG_CACHE_HOME", "QT_QPA_PLATFORM", "AT_SPI_BUS_ADDRESS"})
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), run);

    // With -displayfd the server picks a free display number itself and writes it to descriptor 1
    // once it is ready. A line "99" becomes DISPLAY ":99" below.
    const QString display = StartAndRead(xvfb_, QStringLiteral("Xvfb"),
                                         {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                          QStringLiteral("0"), QStringLiteral("1024x768x24"),
                                          QStringLiteral("-nolisten"), QStringLiteral("tcp")},
                                         env);
    QVERIFY2(!display.isEmpty(), "Xvfb gave no display");
    env.insert(QStringLiteral("DISPLAY"), u':' + display);
    // DISPLAY is set before this because services the bus starts on demand inherit the daemon's
    // environment. With --nofork the daemon remains the process that Stop can end.
    const QString address =
        StartAndRead(bus_, QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")}, env);
    QVERIFY2(!address.isEmpty(), "dbus-daemon gave no address");
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);

    // The program as unpacked anywhere, on the X display, with its accessibility switched on as a
    // screen reader switches it on.
    for (const char* name : {"velmora", "libvelmora-office.so", "Velmora.doc"}) {
        const QString from = QStringLiteral(VELMORA_BUILD_DIR "/") + QLatin1String(name);
        QVERIFY(QFile::copy(from, dir_.filePath(QLatin1String(name))));
        QFile::setPermissions(dir_.filePath(QLatin1String(name)), QFile::permissions(from));
    }
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    program_.setProcessEnvironment(env);
    program_.setProcessChannelMode(QProcess::ForwardedChannels);
    program_.start(dir_.filePath(QStringLiteral("velmora")));
    QVERIFY(program_.waitForStarted());

    // Connected by address, since only the children's environment names this bus; the test's own
    // environment is unchanged.
    QDBusConnection session = QDBusConnection::connectToBus(address, QStringLiteral("velmora-test-session"));
    QVERIFY(session.isConnected());
    QDBusInterface launcher(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                            QStringLiteral("org.a11y.Bus"), session);
    QDBusReply<QString> a11y;
    // The accessibility service may still be starting, so the question is repeated until a valid
    // answer comes.
    QTRY_VERIFY_WITH_TIMEOUT((a11y = launcher.call(QStringLiteral("GetAddress"))).isValid(), 30000);
    QDBusConnection bus = QDBusConnection::connectToBus(a11y.value(), QStringLiteral("velmora-test-a11y"));
    QVERIFY(bus.isConnected());

    // Wait until the program's window shows in the registry's tree.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 60000) {
        const QList<Seen> all = Walk(bus, {QStringLiteral("org.a11y.atspi.Registry"),
                                           QStringLiteral("/org/a11y/atspi/accessible/root")},
                                     0);
        // The close button serves as the sign that the window is in the tree. A walk without it is
        // thrown away whole, so seen_ is not filled from a window half built.
        const bool ready = std::any_of(all.cbegin(), all.cend(), [](const Seen& s) {
            return s.name == QStringLiteral("Закрыть программу");
        });
        if (ready) {
            seen_ = all;
            break;
        }
        QTest::qWait(200);
    }
    QVERIFY2(!seen_.isEmpty(), "the program's window never showed over AT-SPI");
}

void TstAtspi::cleanupTestCase() {
    // The program goes first, while its display and bus still exist, so that it can close in the
    // ordinary way.
    if (program_.state() != QProcess::NotRunning) {
        ::kill(pid_t(program_.processId()), SIGTERM);
        if (!program_.waitForFinished(20000))
            program_.kill();
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("velmora-test-a11y"));
    QDBusConnection::disconnectFromBus(QStringLiteral("velmora-test-session"));
    Stop(bus_);
    Stop(xvfb_);
}

// An empty description means that it is not compared; the role and the name are still required.
void TstAtspi::tree_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::newRow("main window") << "frame" << "Velmora" << "";
    QTest::newRow("open") << "push button" << "Открыть список поздравляемых" << "Открыть список поздравляемых (Ctrl+O)";
    QTest::newRow("save") << "push button" << "Сохранить список поздравляемых"
                          << "Сохранить список поздравляемых (Ctrl+S)";
    QTest::newRow("print") << "push button" << "Напечать Velmora" << "Напечать Velmora (Ctrl+P)";
    QTest::newRow("choose the template") << "push button" << "Выбрать документ WORD в качестве Шаблона"
                                         << "Выбрать документ WORD в качестве Шаблона (Ctrl+T)";
    QTest::newRow("edit the template") << "push button" << "Редактировать Шаблон ..."
                                       << "Редактировать Шаблон ... (F2)";
    QTest::newRow("About") << "push button" << "О программе" << "О программе (F1)";
    QTest::newRow("close") << "push button" << "Закрыть программу" << "Закрыть программу (Ctrl+Q)";
    QTest::newRow("list") << "text" << "Список поздравляемых" << "";
    QTest::newRow("template field") << "text" << "Имя файл-шаблона с поздравлением" << "";
    QTest::newRow("seconds") << "spin box" << "секунд" << "";
    QTest::newRow("gauge") << "progress bar" << "Ход печати" << "";
    QTest::newRow("pacing") << "radio button" << "По таймеру" << "";
    QTest::newRow("preview") << "check box" << "Вместо печати предв.просмотр" << "";
    QTest::newRow("tab") << "page tab" << "Настройка" << "";
}

void TstAtspi::tree() {
    QFETCH(QString, role);
    QFETCH(QString, name);
    QFETCH(QString, description);
    // Several objects may share a name, so a wrong role or description does not end the search.
    // Each such miss is kept for the failure message.
    QStringList same;
    for (const Seen& s : seen_) {
        if (s.name != name)
            continue;
        same << s.role + QStringLiteral(" / ") + s.description;
        if (s.role == role && (description.isEmpty() || s.description == description))
            return;
    }
    QFAIL(qPrintable(QStringLiteral("no %1 «%2» (seen with that name: %3)").arg(role, name, same.join(u','))));
}

// The test itself opens no window, so it runs on a core application and needs no display of its
// own.
QTEST_GUILESS_MAIN(TstAtspi)
#include "tst_atspi.moc"
