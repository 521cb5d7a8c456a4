// The seconds field: typing, pasting, steps and the value it holds, as the settings page relies on them.
#include "ui/widgets/SpinEdit.h"
#include "support/FakeBoxes.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QToolButton>
#include <QtTest>

namespace {

// One key press as the keyboard would send it; '\b', '\r' and '\n' stand for Backspace, Return and keypad Enter.
void SendChar(QWidget* target, QChar ch) {
    // The editing keys need their own key codes; other characters use their upper-case code as the
    // key and keep their case in the text: 'a' is sent as Key_A with the text "a".
    if (ch == u'\b')
        QTest::sendKeyEvent(QTest::Click, target, Qt::Key_Backspace, QString(QChar(8)), {});
    else if (ch == u'\r')
        QTest::sendKeyEvent(QTest::Click, target, Qt::Key_Return, QStringLiteral("\r"), {});
    else if (ch == u'\n')
        QTest::sendKeyEvent(QTest::Click, target, Qt::Key_Enter, QStringLiteral("\r"), Qt::KeypadModifier);
    else
        QTest::sendKeyEvent(QTest::Click, target, Qt::Key(ch.toUpper().unicode()), QString(ch), {});
}

// Each key is handled before the next is sent, so a later character meets the text the earlier
// ones left.
void SendChars(QWidget* target, const QString& chars) {
    for (QChar ch : chars)
        SendChar(target, ch);
}

// A shown, active window holding a seconds field like the settings page's, and another edit to move focus to.
struct SpinFixture {
    // Declared first because the two widgets below take it as their parent; it also deletes them.
    QWidget window;
    TSpinEdit* spin = new TSpinEdit(&window);
    QLineEdit* other = new QLineEdit(&window);

    SpinFixture() {
        spin->setGeometry(10, 10, 73, 28);
        other->setGeometry(10, 50, 100, 21);
        // The bounds go in before the value, since SetValue clamps to the bounds it finds.
        spin->SetMinValue(1);
        spin->SetMaxValue(60);
        spin->SetMaxLength(2);
        spin->SetValue(3);
        window.resize(200, 100);
        window.show();
        window.activateWindow();
    }
    // Has to hold before a test moves the focus: a widget only gets the keyboard focus in an
    // active window.
    bool Ready() { return QTest::qWaitForWindowActive(&window); }
};

}  // namespace

// One FakeBoxes serves every row and its beeps are not emptied between them, so the tests compare
// the list's size with the one they read beforehand.
class TstSpinEdit : public QObject {
    Q_OBJECT
private slots:
    void spinTyping_data();
    void spinTyping();
    void spinShortcutsAndPaste();
    void spinValue_data();
    void spinValue();
    void spinSetValue_data();
    void spinSetValue();
    void spinSteps_data();
    void spinSteps();
    void spinFocusOut_data();
    void spinFocusOut();
    void spinKeepsTextWhenAnotherWindowTakesFocus_data();
    void spinKeepsTextWhenAnotherWindowTakesFocus();

private:
    FakeBoxes boxes_; // the beeps
};

void TstSpinEdit::spinTyping_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("beeps");

    // Taken from the locale: where it is a comma, the comma is accepted, and the row that refuses
    // it is left out below.
    const QString point = QLocale().decimalPoint();
    QTest::newRow("digits") << "" << "42" << "42" << 0;
    QTest::newRow("plus") << "" << "+" << "+" << 0;
    QTest::newRow("minus") << "" << "-5" << "-5" << 0;
    QTest::newRow("decimal separator") << "" << point << point << 0;
    QTest::newRow("letter refused") << "" << "a" << "" << 1;
    QTest::newRow("cyrillic refused") << "4" << QStringLiteral("я") << "4" << 1;
    QTest::newRow("space refused") << "" << " " << "" << 1;
    QTest::newRow("every refused key beeps") << "" << "x1y" << "1" << 2;
    if (point != QStringLiteral(","))
        QTest::newRow("comma refused") << "" << "," << "" << 1;
    // A character that is allowed but finds no room is dropped silently; only a refused character
    // beeps.
    QTest::newRow("third character refused") << "" << "123" << "12" << 0;
    QTest::newRow("backspace") << "12" << "\b" << "1" << 0;
    // "12" becomes "1", which leaves room for the 7.
    QTest::newRow("backspace frees room") << "12" << "\b7" << "17" << 0;
    QTest::newRow("return refused") << "12" << "\r" << "12" << 1;
    QTest::newRow("keypad enter refused") << "12" << "\n" << "12" << 1;
}

void TstSpinEdit::spinTyping() {
    QFETCH(QString, before);
    QFETCH(QString, keys);
    QFETCH(QString, after);
    QFETCH(int, beeps);

    SpinFixture f;
    QVERIFY(f.Ready());
    f.spin->SetText(before);
    f.spin->Editor()->setFocus();
    // The caret goes to the end with nothing selected, so that Backspace takes the last digit and
    // typing appends.
    f.spin->Editor()->end(false);
    const qsizetype beepsBefore = boxes_.beeps.size();
    SendChars(f.spin->Editor(), keys);
    QCOMPARE(f.spin->Text(), after);
    QCOMPARE(boxes_.beeps.size() - beepsBefore, beeps);
}

void TstSpinEdit::spinShortcutsAndPaste() {
    SpinFixture f;
    QVERIFY(f.Ready());
    QLineEdit* editor = f.spin->Editor();
    editor->setFocus();
    f.spin->SetText(QStringLiteral("12"));
    const qsizetype beepsBefore = boxes_.beeps.size();

    // Select all, then type over the selection.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    // The field is full at two characters, yet the 7 gets in because it replaces the selection.
    SendChar(editor, u'7');
    QCOMPARE(f.spin->Text(), QStringLiteral("7"));
    // None of these keys may be taken for a refused character. Delete comes last, with the caret
    // behind the 7, so it has nothing to remove.
    for (Qt::Key key : {Qt::Key_Home, Qt::Key_End, Qt::Key_Left, Qt::Key_Right, Qt::Key_Delete})
        QTest::keyClick(editor, key);
    QCOMPARE(boxes_.beeps.size(), beepsBefore);

    // Pasted text is cut to the field's length as well.
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("12345"));
    // Without a working clipboard the paste would prove nothing; the checks above have already run
    // by then.
    if (clipboard->text() != QStringLiteral("12345"))
        QSKIP("no clipboard on this platform");
    // The paste must replace the 7: added behind it, only one more character would fit.
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(f.spin->Text(), QStringLiteral("12"));
    QCOMPARE(boxes_.beeps.size(), beepsBefore);
}

// Text that does not read as a whole number gives 1, the minimum set in spinValue. A number
// outside 1 to 60 comes back unchanged: Value does not clamp.
void TstSpinEdit::spinValue_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("leading zero") << "07" << 7;
    QTest::newRow("empty") << "" << 1;
    QTest::newRow("sign alone") << "-" << 1;
    QTest::newRow("trailing point") << "1." << 1;
    QTest::newRow("plus sign") << "+5" << 5;
    QTest::newRow("negative is not clamped") << "-3" << -3;
    QTest::newRow("above range is not clamped") << "99" << 99;
    QTest::newRow("letters after digits") << "5a" << 1;
    QTest::newRow("space") << " 5" << 1;
    // Past the range of a 32-bit int, so it counts as unreadable, not as the maximum.
    QTest::newRow("too large for int") << "99999999999" << 1;
}

void TstSpinEdit::spinValue() {
    QFETCH(QString, text);
    QFETCH(int, value);
    // No maximum length is set here, so the long rows reach Value uncut.
    TSpinEdit spin;
    spin.SetMinValue(1);
    spin.SetMaxValue(60);
    spin.SetText(text);
    QCOMPARE(spin.Value(), value);
    // Reading the value must not rewrite the text: "07" reads as 7 and still shows "07".
    QCOMPARE(spin.Text(), text);
}

void TstSpinEdit::spinSetValue_data() {
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("in range") << 1 << 60 << 30 << "30";
    QTest::newRow("below") << 1 << 60 << 0 << "1";
    QTest::newRow("above") << 1 << 60 << 61 << "60";
    // Equal bounds mean no limits: with 0 and 0 the 500 stays.
    QTest::newRow("equal bounds do not clamp") << 0 << 0 << 500 << "500";
}

void TstSpinEdit::spinSetValue() {
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, value);
    QFETCH(QString, shown);
    TSpinEdit spin;
    spin.SetMinValue(min);
    spin.SetMaxValue(max);
    spin.SetValue(value);
    QCOMPARE(spin.Text(), shown);
}

// A step starts from the number Value would give and then clamps. Empty text counts as 1, so up
// shows 2; "99" goes to 100 and is cut to 60; "07" goes down to "6".
void TstSpinEdit::spinSteps_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("after");
    QTest::newRow("up on empty") << "" << "key up" << "2";
    QTest::newRow("up on text") << "ab" << "key up" << "2";
    QTest::newRow("up at the top") << "60" << "key up" << "60";
    QTest::newRow("up above range") << "99" << "key up" << "60";
    QTest::newRow("down at the bottom") << "1" << "key down" << "1";
    QTest::newRow("down drops the zero") << "07" << "key down" << "6";
    QTest::newRow("up button") << "3" << "button up" << "4";
    QTest::newRow("down button") << "3" << "button down" << "2";
    QTest::newRow("down button at the bottom") << "1" << "button down" << "1";
}

void TstSpinEdit::spinSteps() {
    QFETCH(QString, before);
    QFETCH(QString, how);
    QFETCH(QString, after);
    SpinFixture f;
    QVERIFY(f.Ready());
    // The focus leaves the field before the text is set, since leaving it afterwards would clamp
    // "99" before the step. It also lets the button rows show that a click brings the focus to the
    // editor.
    f.other->setFocus();
    f.spin->SetText(before);
    const qsizetype beepsBefore = boxes_.beeps.size();
    if (how == QStringLiteral("key up") || how == QStringLiteral("key down")) {
        f.spin->Editor()->setFocus();
        QTest::keyClick(f.spin->Editor(), how.endsWith(QStringLiteral("up")) ? Qt::Key_Up : Qt::Key_Down);
    } else {
        QToolButton* button = how.endsWith(QStringLiteral("up")) ? f.spin->UpButton() : f.spin->DownButton();
        QTest::mouseClick(button, Qt::LeftButton);
        // The arrows never hold the focus; the caret goes to the field.
        QCOMPARE(QApplication::focusWidget(), f.spin->Editor());
    }
    QCOMPARE(f.spin->Text(), after);
    // A step that is stopped at a bound is silent too.
    QCOMPARE(boxes_.beeps.size(), beepsBefore);
}

// Leaving the field rewrites only a number out of range. One in range keeps its leading zero, and
// text that is no number stays as typed, though Value reads it as 1.
void TstSpinEdit::spinFocusOut_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("after");
    QTest::newRow("above") << "99" << "60";
    QTest::newRow("zero") << "0" << "1";
    QTest::newRow("negative") << "-5" << "1";
    QTest::newRow("in range keeps its form") << "07" << "07";
    QTest::newRow("in range") << "30" << "30";
    QTest::newRow("not a number") << "1." << "1.";
    QTest::newRow("sign alone") << "-" << "-";
    QTest::newRow("empty") << "" << "";
}

void TstSpinEdit::spinFocusOut() {
    QFETCH(QString, text);
    QFETCH(QString, after);
    SpinFixture f;
    QVERIFY(f.Ready());
    // The editor must hold the focus first, or moving it to the other edit would send no focus-out
    // here.
    f.spin->Editor()->setFocus();
    QVERIFY(f.spin->Editor()->hasFocus());
    f.spin->SetText(text);
    f.other->setFocus();
    QVERIFY(f.other->hasFocus());
    QCOMPARE(f.spin->Text(), after);
}

void TstSpinEdit::spinKeepsTextWhenAnotherWindowTakesFocus_data() {
    QTest::addColumn<int>("reason");
    QTest::newRow("window") << int(Qt::ActiveWindowFocusReason);
    QTest::newRow("popup") << int(Qt::PopupFocusReason);
}

// The same "99" that spinFocusOut sees clamped to 60 must survive here, so that switching windows
// or opening a menu does not change a half-typed number.
void TstSpinEdit::spinKeepsTextWhenAnotherWindowTakesFocus() {
    QFETCH(int, reason);
    SpinFixture f;
    QVERIFY(f.Ready());
    f.spin->SetText(QStringLiteral("99"));
    // Sent by hand to choose the reason without a second window. setFocus() in spinFocusOut gives
    // Qt::OtherFocusReason instead, which does clamp.
    QFocusEvent out(QEvent::FocusOut, Qt::FocusReason(reason));
    QApplication::sendEvent(f.spin->Editor(), &out);
    QCOMPARE(f.spin->Text(), QStringLiteral("99"));
}

QTEST_MAIN(TstSpinEdit)
#include "tst_spinedit.moc"
