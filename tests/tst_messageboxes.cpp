// The message boxes: captions, icons, buttons from left to right, the default one and the keys;
// and the default error handler, whose box shows an error that left a handler, the loop going on.
#include "support/FormFixture.h"
#include "support/VelmoraTest.h"

#include "ui/MessageBoxes.h"
#include "ui/widgets/SpeedButton.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

// Looks for the modal box that comes up, records it, and presses the button with the given text.
struct BoxAnswerer {
    // Filled in when a box is found. `pressed` stays empty unless a button had exactly the wanted
    // text, so comparing it proves that the box was really answered.
    QString caption, text, pressed;
    QStringList buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QTimer timer;
    // Has to be built before the call that opens the box. That call does not return until the box
    // is closed, and this timer ticks inside the box's own event loop.
    explicit BoxAnswerer(const QString& press) {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this, press] {
            // Null until a modal box is up; the timer then simply tries again 20 ms later.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            caption = box->windowTitle();
            text = box->text();
            icon = box->icon();
            for (QAbstractButton* b : box->buttons())
                buttons << b->text();
            // A second pass, so that all button texts are recorded before a click closes the box.
            // A text that matches no button leaves the box open.
            for (QAbstractButton* b : box->buttons())
                if (b->text() == press) {
                    pressed = press;
                    b->click();
                }
            // One answerer serves one box; a second box would need another.
            timer.stop();
        });
        timer.start();
    }
};

} // namespace

// The boxes here are real ones, answered from a timer while the call under test is blocked. Plain
// boxes use BoxAnswerer. runBoxes() has a watcher of its own, because it also needs button
// positions, the default button and key presses.
class TstMessageBoxes : public QObject {
    Q_OBJECT
private slots:
    void plainBoxAnsweredFromTest();
    void confirmationBox_data();
    void confirmationBox();
    void runBoxes_data();
    void runBoxes();
    void escapedErrorShowsBoxAndLoopGoesOn_data();
    void escapedErrorShowsBoxAndLoopGoesOn();
};

void TstMessageBoxes::plainBoxAnsweredFromTest() {
    BoxAnswerer answer(QStringLiteral("OK"));
    // Returns after the answerer has pressed OK, so the recorded values are complete when they are
    // compared below.
    ShowMessage(QStringLiteral("Список исчерпан"));
    QCOMPARE(answer.caption, QStringLiteral("Velmora"));
    QCOMPARE(answer.text, QStringLiteral("Список исчерпан"));
    QCOMPARE(answer.buttons, QStringList{"OK"});
    QCOMPARE(answer.icon, QMessageBox::NoIcon);
    QCOMPARE(answer.pressed, QStringLiteral("OK"));
}

void TstMessageBoxes::confirmationBox_data() {
    QTest::addColumn<QString>("press");
    QTest::addColumn<bool>("result");
    QTest::newRow("OK") << "OK" << true;
    QTest::newRow("Cancel") << "Cancel" << false;
}

void TstMessageBoxes::confirmationBox() {
    QFETCH(QString, press);
    QFETCH(bool, result);
    BoxAnswerer answer(press);
    // The result follows the button: OK gives true, Cancel gives false.
    QCOMPARE(MessageBoxes().Confirm(QStringLiteral("Печатаем ?")), result);
    QCOMPARE(answer.caption, QStringLiteral("Confirm"));
    QCOMPARE(answer.icon, QMessageBox::Question);
    QCOMPARE(answer.buttons, (QStringList{"OK", "Cancel"}));
}

void TstMessageBoxes::runBoxes_data() {
    QTest::addColumn<QString>("kind");     // "stop": a name's box with "Прервать"; "choice": Yes, No, Cancel
    QTest::addColumn<QString>("action");   // a key, or the button clicked
    QTest::addColumn<QString>("result");
    QTest::newRow("stop, Enter") << "stop" << "Enter" << "OK";
    // Esc means OK here, not "Прервать": closing the box by key must not stop the run.
    QTest::newRow("stop, Esc") << "stop" << "Esc" << "OK";
    QTest::newRow("stop, Прервать") << "stop" << "Прервать" << "Прервать";
    // Tab moves the focus from OK to the second button, and Space then presses the button that has
    // the focus.
    QTest::newRow("stop, Tab then Space") << "stop" << "Tab Space" << "Прервать";
    QTest::newRow("choice, Enter") << "choice" << "Enter" << "Yes";
    // Esc takes the Cancel answer, which is different from No.
    QTest::newRow("choice, Esc") << "choice" << "Esc" << "Cancel";
    QTest::newRow("choice, No") << "choice" << "No" << "No";
}

// The boxes a run adds: their buttons from left to right, the default, the keys.
void TstMessageBoxes::runBoxes() {
    QFETCH(QString, kind);
    QFETCH(QString, action);
    QFETCH(QString, result);
    QString caption, defaultButton;
    QStringList buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Started before the box opens, for the same reason as in BoxAnswerer. Its lambda writes to
    // the locals above by reference, and they outlive it because `watch` is declared after them.
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Button positions and keyboard focus mean something only once the box is on screen, so a
        // box that is not yet visible is left for the next tick.
        if (!box || !box->isVisible())
            return;
        // Stopped before any key is sent, so that a later tick cannot record the buttons a second
        // time.
        watch.stop();
        caption = box->windowTitle();
        icon = box->icon();
        QList<QAbstractButton*> row = box->buttons();
        // The order of buttons() need not be the order on screen, so the buttons are sorted by the
        // global x of their left edge.
        std::sort(row.begin(), row.end(), [](QAbstractButton* a, QAbstractButton* b) {
            return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
        });
        for (QAbstractButton* b : row)
            buttons << b->text();
        defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
        // An action may be several steps: "Tab Space" becomes two key presses. A word that is no
        // key name is taken as the text of a button to click.
        for (const QString& step : action.split(u' ')) {
            // The focus widget is looked up anew for every key, so a Space after Tab goes to the
            // button Tab has just reached.
            if (step == QStringLiteral("Enter"))
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            else if (step == QStringLiteral("Esc"))
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            else if (step == QStringLiteral("Tab"))
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            else if (step == QStringLiteral("Space"))
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
            else
                for (QAbstractButton* b : row)
                    if (b->text() == step)
                        b->click();
        }
    });
    watch.start();
    QString answered;
    if (kind == QStringLiteral("stop")) {
        // True means that the user chose to stop; OK and Esc both come back as false.
        answered = MessageBoxes().MessageOrStop(QStringLiteral("По окончанию печати для : \"A\" нажмите кнопку Ok"))
                       ? QStringLiteral("Прервать")
                       : QStringLiteral("OK");
        QCOMPARE(caption, QStringLiteral("Velmora"));
        QCOMPARE(icon, QMessageBox::NoIcon);
        QCOMPARE(buttons, (QStringList{"OK", "Прервать"}));
        QCOMPARE(defaultButton, QStringLiteral("OK"));
    } else {
        const auto choice = MessageBoxes().ConfirmYesNoCancel(QStringLiteral("Продолжить печать с «Б» (строка 2) ?"));
        // Anything other than Yes or No is reported as Cancel, the answer the Esc row expects.
        answered = choice == IMessageBoxes::Choice::Yes  ? QStringLiteral("Yes")
                   : choice == IMessageBoxes::Choice::No ? QStringLiteral("No")
                                                         : QStringLiteral("Cancel");
        QCOMPARE(caption, QStringLiteral("Confirm"));
        QCOMPARE(icon, QMessageBox::Question);
        QCOMPARE(buttons, (QStringList{"Yes", "No", "Cancel"}));
        QCOMPARE(defaultButton, QStringLiteral("Yes"));
    }
    QCOMPARE(answered, result);
}

void TstMessageBoxes::escapedErrorShowsBoxAndLoopGoesOn_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    // A message that ends in a letter or digit gets a full stop in the box; one that ends in other
    // punctuation is shown as it is.
    QTest::newRow("letter") << "Cannot open file /x/y.dat" << "Cannot open file /x/y.dat.";
    QTest::newRow("digit") << "OLE error 80004005" << "OLE error 80004005.";
    // Cyrillic letters count as letters too, so a test for Latin ones alone would fail here.
    QTest::newRow("cyrillic") << "Ошибка" << "Ошибка.";
    QTest::newRow("full stop") << "Done." << "Done.";
    QTest::newRow("bang") << "Stop !" << "Stop !";
    QTest::newRow("paren") << "Code (2)" << "Code (2)";
    // There is no last character to look at, and the text stays empty, without a lone full stop.
    QTest::newRow("empty") << "" << "";
}

void TstMessageBoxes::escapedErrorShowsBoxAndLoopGoesOn() {
    QFETCH(QString, message);
    QFETCH(QString, shown);
    FormFixture fx;
    TForm1& f = fx.Create();
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    int after = 0;
    // A null signal and a null slot match every connection from the button to the form, so the
    // form's own handlers are gone before the test adds its two.
    QObject::disconnect(f.SpeedButton5, nullptr, &f, nullptr); // no file dialog here
    QObject::connect(f.SpeedButton5, &QAbstractButton::clicked, &f, [message] { throw Exception(message); });
    // Slots run in the order they were connected, so this one would run after the throwing one.
    // `after` shows whether the exception really ended the signal.
    QObject::connect(f.SpeedButton5, &QAbstractButton::clicked, &f, [&after] { ++after; });
    // Must be ticking before the click, since the box may open and block inside mouseClick().
    BoxAnswerer answer(QStringLiteral("OK"));
    QTest::mouseClick(f.SpeedButton5, Qt::LeftButton);
    // Waits with the event loop running, which also covers a box that comes up after mouseClick()
    // has returned.
    QTRY_COMPARE(answer.pressed, QStringLiteral("OK"));
    QCOMPARE(answer.caption, QStringLiteral("Velmora"));
    QCOMPARE(answer.text, shown);
    QCOMPARE(answer.icon, QMessageBox::Critical);
    QCOMPARE(after, 0); // the handler chain ended where the error arose
    // The loop goes on: the window still works.
    bool ran = false;
    // A zero timer fires only from a running event loop, so `ran` proves that events are still
    // handled after the error.
    QTimer::singleShot(0, [&ran] { ran = true; });
    QTRY_VERIFY(ran);
    QVERIFY(f.isVisible());
}

VELMORA_TEST_MAIN(TstMessageBoxes)
#include "tst_messageboxes.moc"
