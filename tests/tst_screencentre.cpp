// Boxes and windows in the middle of the screen: every box centred at the size it finally has,
// the save dialog's prompts too (and what Enter answers there), the About window each time it
// opens, and a second Velmora standing aside with its boxes and its About window.
#include "support/FormFixture.h"
#include "support/VelmoraTest.h"

#include "app/AboutBox.h"
#include "ui/FileDialogs.h"
#include "ui/MessageBoxes.h"
#include "ui/ScreenCentre.h"

#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace {

// Watches for modal windows while a box or dialog runs and hands each to the test. A window still
// open after the deadline is closed, so that a fault fails the test instead of hanging it.
struct ModalWatch {
    QTimer timer;
    QElapsedTimer running;
    std::function<void(QWidget*)> onModal;
    ModalWatch() {
        timer.setInterval(10);
        running.start();
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w || !w->isVisible())
                return;
            if (running.elapsed() > 20000) {
                qWarning("%s left unanswered", w->metaObject()->className());
                if (auto* dialog = qobject_cast<QDialog*>(w))
                    dialog->reject();
                return;
            }
            if (onModal)
                onModal(w);
        });
        timer.start();
    }
};

struct BoxSeen {
    QRect geometry;
    QRect screen;
    QString text;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

void Record(QMessageBox* box, BoxSeen& seen) {
    seen.geometry = box->geometry();
    seen.screen = box->screen()->availableGeometry();
    seen.text = box->text();
    if (box->defaultButton())
        seen.defaultButton = box->standardButton(box->defaultButton());
}

// Runs a save dialog whose file name is typed as `name` and confirmed; `answer` handles the prompt
// that comes up. Returns what Execute returned; a dialog still open after the prompt is cancelled.
bool SaveAs(const QString& folder, const QString& name, BoxSeen& prompt,
            const std::function<void(QMessageBox*)>& answer) {
    TSaveDialog dialog;
    dialog.Title = QStringLiteral("Список поздравляемых");
    dialog.Filter = QStringLiteral("Список поздравляемых|*.dat|Все файлы|*.*");
    dialog.DefaultExt = QStringLiteral("dat");
    dialog.InitialDir = folder;
    dialog.Options = TOpenOption::ofOverwritePrompt | TOpenOption::ofHideReadOnly | TOpenOption::ofPathMustExist |
                     TOpenOption::ofCreatePrompt | TOpenOption::ofEnableSizing;
    bool typed = false;
    ModalWatch watch;
    watch.onModal = [&](QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            Record(box, prompt);
            answer(box);
            return;
        }
        auto* files = qobject_cast<QFileDialog*>(w);
        if (!files)
            return;
        if (!prompt.geometry.isNull()) {
            files->reject();
            return;
        }
        // Typed into the name box once the dialog's activation has given it the keyboard, as a
        // user types: QFileDialog::selectFile leaves a box that has the keyboard as it is, so a
        // watch that first looked after the activation (on a busy machine) typed nothing.
        auto* nameBox = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (typed || !nameBox || !nameBox->hasFocus())
            return;
        typed = true;
        nameBox->setText(name);
        // From the dialog's own loop, so that this watch sees the prompt it opens.
        QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
    };
    return dialog.Execute();
}

void ExpectCentred(const BoxSeen& seen) {
    QVERIFY2(!seen.geometry.isNull(), "no box came up");
    const QRect g = seen.geometry, s = seen.screen;
    const int left = g.left() - s.left(), right = s.right() - g.right();
    const int top = g.top() - s.top(), bottom = s.bottom() - g.bottom();
    QVERIFY2(qAbs(left - right) <= 1 && qAbs(top - bottom) <= 1,
             qPrintable(QStringLiteral("box %1,%2 %3x%4 on %5x%6")
                            .arg(g.x())
                            .arg(g.y())
                            .arg(g.width())
                            .arg(g.height())
                            .arg(s.width())
                            .arg(s.height())));
}

const QString LongText = QStringLiteral("По окончанию печати для : \"Константинопольский-Старорежимский Вольдемар "
                                        "Аполлинариевич\" нажмите кнопку OK, и программа напечатает следующее "
                                        "поздравление из списка");

} // namespace

class TstScreenCentre : public QObject {
    Q_OBJECT
private slots:
    void boxesCentred_data();
    void boxesCentred();
    void promptsCentred_data();
    void promptsCentred();
    void promptDefaults_data();
    void promptDefaults();
    void aboutCentredEveryTime();
    void secondInstanceStandsAside_data();
    void secondInstanceStandsAside();
};

void TstScreenCentre::boxesCentred_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    for (const char* kind : {"message", "confirm", "launch", "error"}) {
        QTest::addRow("%s short", kind) << kind << QStringLiteral("Список исчерпан");
        QTest::addRow("%s long", kind) << kind << LongText;
    }
}

void TstScreenCentre::boxesCentred() {
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QWidget owner; // a window elsewhere on the screen must not pull the box towards it
    owner.setGeometry(10, 10, 200, 100);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    BoxSeen seen;
    ModalWatch watch;
    watch.onModal = [&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box)
            return;
        Record(box, seen);
        box->reject();
    };
    IMessageBoxes& boxes = QtMessageBoxes();
    if (kind == QStringLiteral("message"))
        boxes.ShowMessage(text);
    else if (kind == QStringLiteral("confirm"))
        boxes.Confirm(text);
    else if (kind == QStringLiteral("launch"))
        boxes.LaunchError(text);
    else
        boxes.ShowException(text);
    QCOMPARE(seen.text, text);
    ExpectCentred(seen);
}

void TstScreenCentre::promptsCentred_data() {
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("name");
    // A long name makes the box wider than its first guess, yet narrower than a small screen.
    const QString longName = QString(30, u'ж') + QString(30, u'w') + QStringLiteral(".dat");
    QTest::newRow("create, short name") << false << "a.dat";
    QTest::newRow("create, long name") << false << longName;
    QTest::newRow("overwrite, short name") << true << "a.dat";
    QTest::newRow("overwrite, long name") << true << longName;
}

void TstScreenCentre::promptsCentred() {
    QFETCH(bool, exists);
    QFETCH(QString, name);
    QTemporaryDir dir;
    if (exists) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    BoxSeen prompt;
    SaveAs(dir.path(), name, prompt, [](QMessageBox* box) { box->button(QMessageBox::No)->click(); });
    QVERIFY(prompt.text.contains(name));
    ExpectCentred(prompt);
}

void TstScreenCentre::promptDefaults_data() {
    QTest::addColumn<bool>("exists");
    QTest::addColumn<int>("defaultButton");
    QTest::addColumn<bool>("saved");
    // Enter on the prompt: a new file is created; an existing one is not replaced.
    QTest::newRow("create") << false << int(QMessageBox::Yes) << true;
    QTest::newRow("overwrite") << true << int(QMessageBox::No) << false;
}

void TstScreenCentre::promptDefaults() {
    QFETCH(bool, exists);
    QFETCH(int, defaultButton);
    QFETCH(bool, saved);
    QTemporaryDir dir;
    if (exists) {
        QFile file(dir.filePath(QStringLiteral("list.dat")));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    BoxSeen prompt;
    const bool result = SaveAs(dir.path(), QStringLiteral("list.dat"), prompt,
                               [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); });
    QCOMPARE(int(prompt.defaultButton), defaultButton);
    QCOMPARE(result, saved);
}

void TstScreenCentre::aboutCentredEveryTime() {
    FormFixture fx;
    TForm1& form = fx.Create();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TAboutBox about(&form);
    for (int round = 0; round < 3; ++round) {
        BoxSeen seen;
        ModalWatch watch;
        watch.onModal = [&](QWidget* w) {
            if (w != &about)
                return;
            seen.geometry = about.geometry();
            seen.screen = about.screen()->availableGeometry();
            about.accept();
        };
        about.exec();
        QCOMPARE(seen.geometry.size(), QSize(298, 341));
        ExpectCentred(seen);
        about.move(about.pos() + QPoint(37, 23)); // moved away meanwhile: still centred next time
    }
}

void TstScreenCentre::secondInstanceStandsAside_data() {
    QTest::addColumn<int>("number"); // which Velmora running this one is
    QTest::addColumn<int>("steps");  // how many title bars it stands aside
    QTest::newRow("the first") << 1 << 0;
    QTest::newRow("a second") << 2 << 1;
    QTest::newRow("a third") << 3 << 2;
    // Where the screen has no room left the count starts again.
    QTest::newRow("the fortieth") << 40 << -1;
}

void TstScreenCentre::secondInstanceStandsAside() {
    QFETCH(int, number);
    QFETCH(int, steps);
    const int step = 23;
    SetInstanceOffset(number, step);
    struct Reset {
        ~Reset() { SetInstanceOffset(1, 0); }
    } reset;
    FormFixture fx;
    TForm1& form = fx.Create();
    PlaceForInstance(form);
    const QRect area = form.screen()->availableGeometry();
    const QPoint moved = form.pos() - QPoint(264, 134);
    QCOMPARE(moved.x(), moved.y());
    if (steps >= 0)
        QCOMPARE(moved.x(), steps * step);
    else
        QVERIFY(moved.x() % step == 0 && moved.x() < (number - 1) * step);
    QVERIFY(area.contains(form.frameGeometry()));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Its boxes and its About window stand aside from the middle of the screen as far.
    BoxSeen seen;
    ModalWatch watch;
    watch.onModal = [&](QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            Record(box, seen);
            box->reject();
        }
    };
    QtMessageBoxes().ShowMessage(QStringLiteral("Список исчерпан"));
    const QPoint boxCentre = seen.geometry.center() - seen.screen.center();
    QVERIFY2(qAbs(boxCentre.x() - moved.x()) <= 1 && qAbs(boxCentre.y() - moved.y()) <= 1,
             qPrintable(QStringLiteral("box centre off by %1,%2").arg(boxCentre.x()).arg(boxCentre.y())));
    TAboutBox about(&form);
    QRect aboutSeen;
    watch.onModal = [&](QWidget* w) {
        if (w == &about) {
            aboutSeen = about.geometry();
            about.accept();
        }
    };
    about.exec();
    const QPoint aboutCentre = aboutSeen.center() - area.center();
    QVERIFY(qAbs(aboutCentre.x() - moved.x()) <= 1 && qAbs(aboutCentre.y() - moved.y()) <= 1);
}

VELMORA_TEST_MAIN(TstScreenCentre)
#include "tst_screencentre.moc"
