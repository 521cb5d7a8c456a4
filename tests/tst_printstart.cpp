// What the print command checks before a run begins: an empty list, the confirmation, the
// template's path.
#include "support/PrintRunFixture.h"
#include "support/VelmoraTest.h"

#include "ui/widgets/Gauge.h"
#include "ui/widgets/ListBox.h"
#include "ui/widgets/SpinEdit.h"
#include "ui/widgets/Timer.h"

#include <QLineEdit>

// Covers the ways the print command ends before a run starts; in each of them the office must get
// no call at all.
class TstPrintStart : public QObject {
    Q_OBJECT
private slots:
    void emptyEditorDoesNothing();
    void declinedConfirmation();
    void templatePathChecks_data();
    void templatePathChecks();
};

// The odd values are set on purpose: 99 would become 60 if the delay were normalised, and the
// enabled timer would show any attempt to stop it. The command has to return before it touches
// either one.
void TstPrintStart::emptyEditorDoesNothing() {
    RunFixture fx;
    TForm1& f = fx.Prepare(QString(), 1);
    f.SpinEdit1->SetText(QStringLiteral("99"));
    f.Timer1->SetEnabled(true);
    f.SpeedButton4Click();
    QVERIFY(fx.boxes.shown.isEmpty());
    QVERIFY(fx.office.calls.isEmpty());
    QCOMPARE(f.SpinEdit1->Text(), QStringLiteral("99")); // not normalised
    QVERIFY(f.Timer1->Enabled());
}

// Normalising the delay does not depend on the answer: 99 becomes 60 in both the field and
// DelaySeconds although the user says no. The window otherwise keeps its look from before a run.
void TstPrintStart::declinedConfirmation() {
    RunFixture fx;
    TForm1& f = fx.Prepare(QStringLiteral("A"), 1);
    f.SpinEdit1->SetText(QStringLiteral("99"));
    fx.boxes.confirmAnswers = {false};
    f.SpeedButton4Click();
    QCOMPARE(fx.boxes.shown, (QStringList{"confirm: Печатаем ?"}));
    QVERIFY(fx.office.calls.isEmpty());
    QCOMPARE(f.SpinEdit1->Text(), QStringLiteral("60"));
    QCOMPARE(f.DelaySeconds, 60);
    QVERIFY(!f.SpinEdit1->isHidden());
    QVERIFY(f.ListBox1->isHidden());
    QVERIFY(f.Gauge1->isHidden());
}

// A path of spaces counts as not given. The folder row needs a path that does exist, to show that
// existing is not enough and that it must be a file.
void TstPrintStart::templatePathChecks_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << QString() << "Файл документа-шаблона не задан !";
    QTest::newRow("spaces") << "   " << "Файл документа-шаблона не задан !";
    QTest::newRow("missing") << "/nonexistent/t.doc" << "Файл документа-шаблона не найден !";
    QTest::newRow("folder") << "/tmp" << "Файл документа-шаблона не найден !";
}

void TstPrintStart::templatePathChecks() {
    QFETCH(QString, path);
    QFETCH(QString, message);
    RunFixture fx;
    TForm1& f = fx.Prepare(QStringLiteral("A"), 0);
    // Set after Prepare, so the path is what keeps this run from starting.
    f.Edit1->setText(path);
    f.SpeedButton4Click();
    // The message is the sole box, so the template is checked before the user is asked to confirm.
    QCOMPARE(fx.boxes.shown, (QStringList{"message: " + message}));
    QVERIFY(fx.office.calls.isEmpty());
}

VELMORA_TEST_MAIN(TstPrintStart)
#include "tst_printstart.moc"
