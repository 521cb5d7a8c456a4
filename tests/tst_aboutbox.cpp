// The About window: its instructions line for line and centred, its size and labels, Esc and
// Enter, and its text selectable.
#include "support/VelmoraTest.h"

#include "app/AboutBox.h"

#include <QLabel>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

// The first test compares the text with its source lines, the second the window's look and keys.
class TstAboutBox : public QObject {
    Q_OBJECT
private slots:
    void aboutText();
    void aboutWindow();
};

void TstAboutBox::aboutText() {
    const QStringList lines = TAboutBox::InstructionLines();
    QCOMPARE(lines.size(), 41);
    QCOMPARE(lines.at(0), QStringLiteral("Перед началом работы необходимо создать "));
    QCOMPARE(lines.at(2), QStringLiteral("с помощью  редактора MS WORD и сохранить "));
    QCOMPARE(lines.at(12), QStringLiteral("@1    (программа, при печати, вставит вместо "));
    QCOMPARE(lines.at(17), QString());
    QCOMPARE(lines.at(21), QStringLiteral("**********"));
    QCOMPARE(lines.at(29), QStringLiteral("==========="));
    QCOMPARE(lines.at(38), QStringLiteral("В \"Надписях\" и \"прочих местах\"  замена не "));
    QCOMPARE(lines.at(39), QStringLiteral("производится."));
    QCOMPARE(lines.at(40), QString());
    // Line numbers counted from 1, hence the i + 1 below: index 0 ends with a space and is listed
    // as 1, while index 39 ends with a full stop and 40 is absent.
    const QList<int> trailing{1, 2, 3, 6, 8, 10, 11, 13, 14, 16, 19, 24, 25, 32, 35, 37, 39};
    for (int i = 0; i < lines.size(); ++i)
        QVERIFY2(lines.at(i).endsWith(u' ') == trailing.contains(i + 1), qPrintable(QString::number(i + 1)));

    TAboutBox box;
    QTextDocument* doc = box.Memo1->document();
    // The empty last line is a block of its own; a document that dropped it would have 40.
    QCOMPARE(doc->blockCount(), 41);
    for (int i = 0; i < 41; ++i) {
        QCOMPARE(doc->findBlockByNumber(i).text(), lines.at(i));
        // The mask leaves only the horizontal flags, so a vertical flag cannot spoil the
        // comparison.
        QCOMPARE(doc->findBlockByNumber(i).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    }
}

void TstAboutBox::aboutWindow() {
    TAboutBox box;
    QCOMPARE(box.windowTitle(), QStringLiteral("About"));
    QCOMPARE(box.size(), QSize(298, 341));
    QCOMPARE(box.ProductName->text(), QStringLiteral("Velmora"));
    QCOMPARE(box.Version->text(), QStringLiteral("Версия 1.00  от  05.12.2000"));
    QCOMPARE(box.Label1->text(), box.Label2->text());
    // Two labels with the same text, Label2 exactly one pixel to the right of Label1 and of equal
    // size.
    QCOMPARE(box.Label2->geometry().translated(-1, 0), box.Label1->geometry());
    QVERIFY(box.Memo1->isReadOnly());
    QVERIFY(box.Memo1->textInteractionFlags() & Qt::TextSelectableByMouse);
    QVERIFY(!(box.Memo1->focusPolicy() & Qt::TabFocus));
    QVERIFY(box.OKButton->isDefault());

    // Esc does not close it; Enter on OK does, twice in a row with the same text.
    for (int round = 0; round < 2; ++round) {
        bool escapeIgnored = false;
        // exec() blocks until the box closes, so the keys are scheduled beforehand and pressed
        // from inside its event loop.
        QTimer::singleShot(50, &box, [&] {
            QTest::keyClick(&box, Qt::Key_Escape);
            // Read between the two keys: had Esc closed the box, this would be false and the check
            // after exec() would fail.
            escapeIgnored = box.isVisible();
            QTest::keyClick(box.OKButton, Qt::Key_Return);
        });
        QCOMPARE(box.exec(), int(QDialog::Accepted));
        QVERIFY(escapeIgnored);
        QCOMPARE(box.Memo1->document()->blockCount(), 41);
    }
    // Selecting and copying works.
    box.Memo1->selectAll();
    // Only the start is compared, because selectedText() separates blocks with U+2029 instead of a
    // newline.
    QVERIFY(box.Memo1->textCursor().selectedText().startsWith(QStringLiteral("Перед началом")));
}

VELMORA_TEST_MAIN(TstAboutBox)
#include "tst_aboutbox.moc"
