// The main window and the About window as a screen reader sees them through AT-SPI: the program
// runs on an X display of its own with a session bus of its own, and the accessibility tree it
// offers is read, and acted on, over D-Bus.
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

#include <algorithm>
#include <csignal>
#include <functional>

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
const QString kAction = QStringLiteral("org.a11y.atspi.Action");
const QString kValue = QStringLiteral("org.a11y.atspi.Value");
const QString kText = QStringLiteral("org.a11y.atspi.Text");
const QString kEditableText = QStringLiteral("org.a11y.atspi.EditableText");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// The AT-SPI states the tests read (AtspiStateType).
enum State { Editable = 7, Focused = 12, Selected = 23, Showing = 25, ReadOnly = 43 };

struct Seen {
    Node node;
    QString role, name, description;
    quint64 states = 0;
    QStringList interfaces;
    QStringList actions;
    QList<int> children; // indexes into the same walk
    int parent = -1;
    QString window; // the name of the window it is in

    bool Has(State s) const { return states & (quint64(1) << int(s)); }
    bool Offers(const QString& interface) const { return interfaces.contains(interface); }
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
    void innerParts_data();
    void innerParts();
    void childrenOnly_data();
    void childrenOnly();
    void secondsValue();
    void secondsSetByScreenReader_data();
    void secondsSetByScreenReader();
    void selectedTabIsThePageShown();
    void gaugeOffersNoActions();
    // These open the About window, which stays open.
    void readOnlyFields_data();
    void readOnlyFields();
    void contactLineReadOnce();

private:
    QList<Seen> Walk() const;
    void WalkFrom(const Node& node, int parent, const QString& window, QList<Seen>& out, int depth) const;
    // Walks again until the predicate holds of the tree, for up to 30 s; the last tree read.
    QList<Seen> WaitFor(const std::function<bool(const QList<Seen>&)>& holds) const;
    QVariant Property(const Seen& s, const QString& interface, const QString& name) const;
    // Asks for an action without waiting for its answer: a button whose click shows a modal
    // window answers only once that window closes.
    bool Act(const Seen& s, const QString& action) const;
    void OpenAbout();

    QTemporaryDir dir_;
    QProcess xvfb_, bus_, program_;
    QDBusConnection a11y_{QString()};
    QList<Seen> seen_;
};

// The one node of that role and name in the tree, or none.
static const Seen* Find(const QList<Seen>& all, const QString& role, const QString& name) {
    const Seen* found = nullptr;
    for (const Seen& s : all) {
        if (s.role == role && s.name == name) {
            if (found)
                return nullptr;
            found = &s;
        }
    }
    return found;
}

void TstAtspi::WalkFrom(const Node& node, int parent, const QString& window, QList<Seen>& out, int depth) const {
    if (depth > 20)
        return;
    QDBusInterface props(node.service, node.path, kProperties, a11y_);
    QDBusInterface acc(node.service, node.path, kAccessible, a11y_);
    Seen seen;
    seen.node = node;
    seen.parent = parent;
    seen.name = QDBusReply<QDBusVariant>(props.call(QStringLiteral("Get"), kAccessible, QStringLiteral("Name")))
                    .value()
                    .variant()
                    .toString();
    seen.description =
        QDBusReply<QDBusVariant>(props.call(QStringLiteral("Get"), kAccessible, QStringLiteral("Description")))
            .value()
            .variant()
            .toString();
    seen.role = QDBusReply<QString>(acc.call(QStringLiteral("GetRoleName"))).value();
    const QDBusMessage states = acc.call(QStringLiteral("GetState"));
    if (states.type() == QDBusMessage::ReplyMessage && !states.arguments().isEmpty()) {
        QList<uint> words;
        states.arguments().first().value<QDBusArgument>() >> words;
        if (words.size() == 2)
            seen.states = quint64(words.at(0)) | (quint64(words.at(1)) << 32);
    }
    seen.interfaces = QDBusReply<QStringList>(acc.call(QStringLiteral("GetInterfaces"))).value();
    if (seen.Offers(kAction)) {
        QDBusInterface act(node.service, node.path, kAction, a11y_);
        const int count = Property(seen, kAction, QStringLiteral("NActions")).toInt();
        for (int i = 0; i < count; ++i)
            seen.actions << QDBusReply<QString>(act.call(QStringLiteral("GetName"), i)).value();
    }
    seen.window = seen.role == QStringLiteral("frame") || seen.role == QStringLiteral("dialog") ? seen.name : window;
    const int self = int(out.size());
    out << seen;
    if (parent >= 0)
        out[parent].children << self;
    const QDBusMessage children = acc.call(QStringLiteral("GetChildren"));
    if (children.type() != QDBusMessage::ReplyMessage || children.arguments().isEmpty())
        return;
    QList<Node> list;
    children.arguments().first().value<QDBusArgument>() >> list;
    for (const Node& child : list)
        WalkFrom(child, self, out[self].window, out, depth + 1);
}

QList<Seen> TstAtspi::Walk() const {
    QList<Seen> out;
    WalkFrom({QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root")}, -1, {},
             out, 0);
    return out;
}

QList<Seen> TstAtspi::WaitFor(const std::function<bool(const QList<Seen>&)>& holds) const {
    QElapsedTimer waited;
    waited.start();
    QList<Seen> all = Walk();
    while (!holds(all) && waited.elapsed() < 30000) {
        QTest::qWait(100);
        all = Walk();
    }
    return all;
}

QVariant TstAtspi::Property(const Seen& s, const QString& interface, const QString& name) const {
    QDBusInterface props(s.node.service, s.node.path, kProperties, a11y_);
    return QDBusReply<QDBusVariant>(props.call(QStringLiteral("Get"), interface, name)).value().variant();
}

bool TstAtspi::Act(const Seen& s, const QString& action) const {
    const qsizetype index = s.actions.indexOf(action);
    if (index < 0)
        return false;
    QDBusInterface act(s.node.service, s.node.path, kAction, a11y_);
    act.asyncCall(QStringLiteral("DoAction"), int(index));
    return true;
}

void TstAtspi::OpenAbout() {
    const auto open = [](const QList<Seen>& all) {
        return Find(all, QStringLiteral("dialog"), QStringLiteral("О программе")) != nullptr;
    };
    if (open(seen_))
        return;
    const Seen* about = Find(seen_, QStringLiteral("push button"), QStringLiteral("О программе"));
    QVERIFY(about);
    QVERIFY(Act(*about, QStringLiteral("Press")));
    seen_ = WaitFor(open);
    QVERIFY2(open(seen_), "the About window never showed over AT-SPI");
}

void TstAtspi::initTestCase() {
    qDBusRegisterMetaType<Node>();
    qDBusRegisterMetaType<QList<Node>>();
    QVERIFY(dir_.isValid());
    const QString home = dir_.filePath(QStringLiteral("home")), run = dir_.filePath(QStringLiteral("run"));
    QVERIFY(QDir().mkpath(home) && QDir().mkpath(run));
    QFile::setPermissions(run, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_CONFIG_HOME",
                             "XDG_DATA_HOME", "XDG_CACHE_HOME", "QT_QPA_PLATFORM", "AT_SPI_BUS_ADDRESS"})
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), run);

    const QString display = StartAndRead(xvfb_, QStringLiteral("Xvfb"),
                                         {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                          QStringLiteral("0"), QStringLiteral("1024x768x24"),
                                          QStringLiteral("-nolisten"), QStringLiteral("tcp")},
                                         env);
    QVERIFY2(!display.isEmpty(), "Xvfb gave no display");
    env.insert(QStringLiteral("DISPLAY"), u':' + display);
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

    QDBusConnection session = QDBusConnection::connectToBus(address, QStringLiteral("velmora-test-session"));
    QVERIFY(session.isConnected());
    QDBusInterface launcher(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                            QStringLiteral("org.a11y.Bus"), session);
    QDBusReply<QString> a11y;
    QTRY_VERIFY_WITH_TIMEOUT((a11y = launcher.call(QStringLiteral("GetAddress"))).isValid(), 30000);
    a11y_ = QDBusConnection::connectToBus(a11y.value(), QStringLiteral("velmora-test-a11y"));
    QVERIFY(a11y_.isConnected());

    // Wait until the program's window shows in the registry's tree.
    seen_ = WaitFor([](const QList<Seen>& all) {
        return std::any_of(all.cbegin(), all.cend(),
                           [](const Seen& s) { return s.name == QStringLiteral("Закрыть программу"); });
    });
    QVERIFY2(Find(seen_, QStringLiteral("push button"), QStringLiteral("Закрыть программу")),
             "the program's window never showed over AT-SPI");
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

void TstAtspi::innerParts_data() {
    // The parts our widgets are made of are theirs alone: a screen reader meets each control once.
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("count");
    QTest::newRow("the tab strip's left scroll button") << "push button" << "Scroll Left" << 0;
    QTest::newRow("the tab strip's right scroll button") << "push button" << "Scroll Right" << 0;
    QTest::newRow("the seconds' up arrow") << "push button" << "Больше" << 0;
    QTest::newRow("the seconds' down arrow") << "push button" << "Меньше" << 0;
    QTest::newRow("the seconds field, once") << "spin box" << "секунд" << 1;
    QTest::newRow("its typing part is no text of its own") << "text" << "секунд" << 1; // Edit2 alone
}

void TstAtspi::innerParts() {
    QFETCH(QString, role);
    QFETCH(QString, name);
    QFETCH(int, count);
    const auto n = std::count_if(seen_.cbegin(), seen_.cend(), [&](const Seen& s) {
        return s.window == QStringLiteral("Velmora") && s.role == role && s.name == name;
    });
    QCOMPARE(int(n), count);
}

void TstAtspi::childrenOnly_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("children");
    QTest::newRow("tab strip") << "page tab list" << "Работа" << QStringList{"Работа", "Настройка"};
    QTest::newRow("seconds field") << "spin box" << "секунд" << QStringList{};
    QTest::newRow("gauge") << "progress bar" << "Ход печати" << QStringList{};
}

void TstAtspi::childrenOnly() {
    QFETCH(QString, role);
    QFETCH(QString, name);
    QFETCH(QStringList, children);
    const Seen* node = Find(seen_, role, name);
    QVERIFY(node);
    QStringList names;
    for (int child : node->children)
        names << seen_.at(child).name;
    QCOMPARE(names, children);
    QCOMPARE(Property(*node, kAccessible, QStringLiteral("ChildCount")).toInt(), int(children.size()));
}

void TstAtspi::secondsValue() {
    const Seen* seconds = Find(seen_, QStringLiteral("spin box"), QStringLiteral("секунд"));
    QVERIFY(seconds);
    QVERIFY(seconds->Offers(kValue));
    // A first start, without a settings file: the seconds read 1.
    QCOMPARE(Property(*seconds, kValue, QStringLiteral("CurrentValue")).toDouble(), 1.0);
    QCOMPARE(Property(*seconds, kValue, QStringLiteral("MinimumValue")).toDouble(), 1.0);
    QCOMPARE(Property(*seconds, kValue, QStringLiteral("MaximumValue")).toDouble(), 60.0);
    // Its text is the field's own, read in it rather than in a child.
    QVERIFY(seconds->Offers(kText));
    QDBusInterface text(seconds->node.service, seconds->node.path, kText, a11y_);
    QCOMPARE(QDBusReply<QString>(text.call(QStringLiteral("GetText"), 0, -1)).value(), QStringLiteral("1"));
}

void TstAtspi::secondsSetByScreenReader_data() {
    QTest::addColumn<double>("set");
    QTest::addColumn<QString>("shown");
    QTest::newRow("in range") << 45.0 << "45";
    QTest::newRow("above the maximum") << 70.0 << "60";
    QTest::newRow("below the minimum") << 0.0 << "1";
    QTest::newRow("back to the start") << 1.0 << "1";
}

void TstAtspi::secondsSetByScreenReader() {
    QFETCH(double, set);
    QFETCH(QString, shown);
    const Seen* seconds = Find(seen_, QStringLiteral("spin box"), QStringLiteral("секунд"));
    QVERIFY(seconds);
    QDBusInterface props(seconds->node.service, seconds->node.path, kProperties, a11y_);
    const QDBusMessage reply =
        props.call(QStringLiteral("Set"), kValue, QStringLiteral("CurrentValue"), QVariant::fromValue(QDBusVariant(set)));
    QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
    QDBusInterface text(seconds->node.service, seconds->node.path, kText, a11y_);
    QCOMPARE(QDBusReply<QString>(text.call(QStringLiteral("GetText"), 0, -1)).value(), shown);
    QCOMPARE(Property(*seconds, kValue, QStringLiteral("CurrentValue")).toDouble(), shown.toDouble());
}

void TstAtspi::selectedTabIsThePageShown() {
    const auto shownIs = [](const QList<Seen>& all, const QString& page) {
        for (const QString& name : {QStringLiteral("Работа"), QStringLiteral("Настройка")}) {
            const Seen* tab = Find(all, QStringLiteral("page tab"), name);
            const Seen* pane = Find(all, QStringLiteral("panel"), name);
            if (!tab || !pane)
                return false;
            if (tab->Has(Selected) != (name == page) || pane->Has(Showing) != (name == page))
                return false;
        }
        return true;
    };
    QVERIFY(shownIs(seen_, QStringLiteral("Работа")));

    // What a screen reader types into the seconds field is taken by the page's handler when the
    // page is turned, as it is after a click on the tab.
    const Seen* seconds = Find(seen_, QStringLiteral("spin box"), QStringLiteral("секунд"));
    QVERIFY(seconds && seconds->Offers(kEditableText));
    QDBusInterface editable(seconds->node.service, seconds->node.path, kEditableText, a11y_);
    QVERIFY(QDBusReply<bool>(editable.call(QStringLiteral("SetTextContents"), QStringLiteral("99"))).value());

    const Seen* settings = Find(seen_, QStringLiteral("page tab"), QStringLiteral("Настройка"));
    QVERIFY(settings);
    QVERIFY(Act(*settings, QStringLiteral("Press")));
    seen_ = WaitFor([&](const QList<Seen>& all) { return shownIs(all, QStringLiteral("Настройка")); });
    QVERIFY(shownIs(seen_, QStringLiteral("Настройка")));
    QCOMPARE(Property(*seconds, kValue, QStringLiteral("CurrentValue")).toDouble(), 60.0);

    const Seen* work = Find(seen_, QStringLiteral("page tab"), QStringLiteral("Работа"));
    QVERIFY(work);
    QVERIFY(Act(*work, QStringLiteral("Press")));
    seen_ = WaitFor([&](const QList<Seen>& all) { return shownIs(all, QStringLiteral("Работа")); });
    QVERIFY(shownIs(seen_, QStringLiteral("Работа")));
}

void TstAtspi::gaugeOffersNoActions() {
    const Seen* gauge = Find(seen_, QStringLiteral("progress bar"), QStringLiteral("Ход печати"));
    QVERIFY(gauge);
    QVERIFY2(gauge->actions.isEmpty(), qPrintable(gauge->actions.join(u',')));
    QVERIFY(!gauge->Offers(kAction));
    QVERIFY(!gauge->Offers(kValue));
    QCOMPARE(gauge->description, QStringLiteral("0%")); // its percentage is read as its description
}

void TstAtspi::readOnlyFields_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("template path") << "Velmora" << "text" << "Имя файл-шаблона с поздравлением" << true;
    QTest::newRow("grey «секунд»") << "Velmora" << "text" << "секунд" << true;
    QTest::newRow("the list is typed into") << "Velmora" << "text" << "Список поздравляемых" << false;
    QTest::newRow("the seconds are typed into") << "Velmora" << "spin box" << "секунд" << false;
    QTest::newRow("About: the instructions") << "О программе" << "text" << "Как подготовить шаблон" << true;
}

void TstAtspi::readOnlyFields() {
    QFETCH(QString, window);
    QFETCH(QString, role);
    QFETCH(QString, name);
    QFETCH(bool, readOnly);
    if (window != QStringLiteral("Velmora"))
        OpenAbout();
    const Seen* field = Find(seen_, role, name);
    QVERIFY(field);
    QCOMPARE(field->window, window);
    QCOMPARE(field->Has(ReadOnly), readOnly);
    QCOMPARE(field->Has(Editable), !readOnly);
    QCOMPARE(field->Offers(kEditableText), !readOnly);
    QVERIFY(field->Offers(kText)); // read-only text is still read
}

void TstAtspi::contactLineReadOnce() {
    // The embossed contact line is two labels drawn one over the other; it is read once, as is
    // every other line of the window.
    OpenAbout();
    QStringList labels;
    for (const Seen& s : seen_) {
        if (s.window == QStringLiteral("О программе") && s.role == QStringLiteral("label"))
            labels << s.name;
    }
    QVERIFY2(labels.size() >= 5, qPrintable(labels.join(u'|')));
    QVERIFY2(std::any_of(labels.cbegin(), labels.cend(), [](const QString& l) { return l.startsWith(u"Автор"); }),
             qPrintable(labels.join(u'|')));
    QCOMPARE(QSet<QString>(labels.cbegin(), labels.cend()).size(), labels.size());
}

// The test itself opens no window, so it runs on a core application and needs no display of its
// own.
QTEST_GUILESS_MAIN(TstAtspi)
#include "tst_atspi.moc"
