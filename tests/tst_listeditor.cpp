// The list in the main window's editor: typed and pasted line breaks make its lines, a list
// opened with the text the editor already holds leaves the editor alone, and a list is saved in
// the encoding it was read in.
#include "support/FakeBoxes.h"
#include "support/FakeDialogs.h"
#include "support/FormFixture.h"
#include "support/VelmoraTest.h"

#include "ui/widgets/Memo.h"

#include <QClipboard>
#include <QMimeData>
#include <QTextBlock>

class TstListEditor : public QObject {
    Q_OBJECT
private slots:
    void editorBreaksAreListLines();
    void loadedListEqualToEditorLeavesItAlone_data();
    void loadedListEqualToEditorLeavesItAlone();
    void listSavedInEncodingItWasRead_data();
    void listSavedInEncodingItWasRead();
    void listNamedOutsideWindows1251Remembered();
};

void TstListEditor::editorBreaksAreListLines() {
    FormFixture fx;
    TForm1& f = fx.Create();
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.Memo1->setFocus();
    // Letters outside Latin need the key code and the typed text passed separately; the code is
    // that of the capital letter, the text keeps the case.
    for (QChar ch : QStringLiteral("Анна"))
        QTest::sendKeyEvent(QTest::Click, f.Memo1, Qt::Key(ch.toUpper().unicode()), QString(ch), {});
    // In Qt's text editors Shift+Return puts a line separator inside the paragraph while Return
    // starts a new one; both must read back as CR LF.
    QTest::keyClick(f.Memo1, Qt::Key_Return, Qt::ShiftModifier);
    for (QChar ch : QStringLiteral("Борис"))
        QTest::sendKeyEvent(QTest::Click, f.Memo1, Qt::Key(ch.toUpper().unicode()), QString(ch), {});
    QTest::keyClick(f.Memo1, Qt::Key_Return);
    // Pasted line and paragraph separators break lines as well.
    auto* mime = new QMimeData;
    mime->setText(QStringLiteral("Вера") + QChar(QChar::LineSeparator) + QStringLiteral("Глеб"));
    // The clipboard takes ownership of the data object, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(mime);
    f.Memo1->paste();
    QCOMPARE(f.Memo1->Text(), QStringLiteral("Анна\r\nБорис\r\nВера\r\nГлеб"));
    QCOMPARE(f.Memo1->LinesCount(), 4);
    // Lines are counted from zero, so 1 is the second name.
    QCOMPARE(f.Memo1->Line(1), QStringLiteral("Борис"));
}

void TstListEditor::loadedListEqualToEditorLeavesItAlone_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("untouched");
    QTest::addColumn<QString>("text"); // the editor's afterwards
    const QString both = QStringLiteral("Иванов\r\nПетров");
    QTest::newRow("same text") << QByteArray("\xC8\xE2\xE0\xED\xEE\xE2\r\n\xCF\xE5\xF2\xF0\xEE\xE2") << true << both;
    QTest::newRow("same after normalising") << QByteArray("\xC8\xE2\xE0\xED\xEE\xE2\n\xCF\xE5\xF2\xF0\xEE\xE2")
                                            << true << both;
    // A zero byte ends nothing: what follows it is part of the list.
    QTest::newRow("same before a zero byte")
        << QByteArray("\xC8\xE2\xE0\xED\xEE\xE2\r\n\xCF\xE5\xF2\xF0\xEE\xE2\0tail", 19) << false
        << QStringLiteral("Иванов\r\nПетров tail");
    QTest::newRow("different text") << QByteArray("\xC8\xE2\xE0\xED\xEE\xE2\r\n") << false << QStringLiteral("Иванов\r\n");
}

void TstListEditor::loadedListEqualToEditorLeavesItAlone() {
    QFETCH(QByteArray, file);
    QFETCH(bool, untouched);
    QFETCH(QString, text);
    FormFixture fx;
    TForm1& f = fx.Create();
    FakeDialogs dialogs;
    FakeBoxes boxes; // the typed list is let go when asked
    f.Memo1->SetText(QStringLiteral("Иванов\r\nПетро"));
    QTextCursor cursor(f.Memo1->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("в")); // leaves an undo step as the marker
    QVERIFY(f.Memo1->document()->isUndoAvailable());
    dialogs.pick = fx.ExeDir() + QStringLiteral("list.dat");
    WriteBytes(dialogs.pick, file);
    f.SpeedButton2Click();
    QCOMPARE(f.Memo1->document()->isUndoAvailable(), untouched);
    QCOMPARE(f.Memo1->Text(), text);
    QCOMPARE(f.ListFileName, dialogs.pick); // the path is taken either way
}

void TstListEditor::listSavedInEncodingItWasRead_data() {
    QTest::addColumn<QByteArray>("remembered"); // the list restored at start-up; empty: none
    QTest::addColumn<QByteArray>("opened");     // then opened by the open command; empty: none
    QTest::addColumn<QByteArray>("saved");      // the file the save command writes
    // The same name in two encodings: the editor's text is equal in every row and only the saved
    // bytes tell them apart.
    const QByteArray utf8 = QStringLiteral("Анна\r\n").toUtf8(), cp("\xC0\xED\xED\xE0\r\n");
    QTest::newRow("opened in UTF-8") << QByteArray() << utf8 << utf8;
    QTest::newRow("opened with a byte-order mark") << QByteArray() << "\xEF\xBB\xBF" + utf8 << "\xEF\xBB\xBF" + utf8;
    QTest::newRow("opened in Windows-1251") << QByteArray() << cp << cp;
    QTest::newRow("restored in UTF-8") << utf8 << QByteArray() << utf8;
    // Both files hold the same text, so opening the second need not change the editor, yet its
    // encoding must still replace the remembered one.
    QTest::newRow("the last one opened decides") << utf8 << cp << cp;
    // A list that was never read from a file has no encoding to keep and is saved in Windows-1251.
    QTest::newRow("a new list") << QByteArray() << QByteArray() << cp;
}

void TstListEditor::listSavedInEncodingItWasRead() {
    QFETCH(QByteArray, remembered);
    QFETCH(QByteArray, opened);
    QFETCH(QByteArray, saved);
    FormFixture fx;
    if (!remembered.isEmpty()) {
        WriteBytes(fx.ExeDir() + QStringLiteral("old.dat"), remembered);
        fx.WriteIni("[ANY]\r\nListName=" + fx.ExeDir().toUtf8() + "old.dat\r\n");
    }
    // The form restores the remembered list while it is being created, so the settings and the
    // list file must be on disk by now.
    TForm1& f = fx.Create();
    FakeDialogs dialogs;
    if (!opened.isEmpty()) {
        dialogs.pick = fx.ExeDir() + QStringLiteral("in.dat");
        WriteBytes(dialogs.pick, opened);
        f.SpeedButton2Click();
    }
    if (remembered.isEmpty() && opened.isEmpty())
        f.Memo1->SetText(QStringLiteral("Анна\r\n"));
    // Whichever way the text came in, it must be the same before saving, or the byte comparison
    // would not be about encoding.
    QCOMPARE(f.Memo1->Text(), QStringLiteral("Анна\r\n"));
    dialogs.pick = fx.ExeDir() + QStringLiteral("out.dat");
    f.SpeedButton3Click();
    QCOMPARE(ReadBytes(dialogs.pick), saved);
}

void TstListEditor::listNamedOutsideWindows1251Remembered() {
    // "Łódź.dat" opens, is remembered at closing and opens again at the next start, with no box.
    FormFixture fx;
    const QString list = fx.ExeDir() + QStringLiteral("Łódź.dat");
    WriteBytes(list, "Anna\nBoris\n");
    FakeBoxes boxes;
    {
        TForm1& f = fx.Create();
        f.OpenListFile(list);
        QCOMPARE(f.ListFileName, list);
        QVERIFY(f.close());
        fx.form.reset();
    }
    QCOMPARE(boxes.shown, QStringList{});
    TForm1& f = fx.Create();
    QCOMPARE(f.ListFileName, list);
    QCOMPARE(f.Memo1->Text(), QStringLiteral("Anna\r\nBoris\r\n"));
    QVERIFY(!f.ListUnsaved());
    QCOMPARE(boxes.shown, QStringList{});
}

VELMORA_TEST_MAIN(TstListEditor)
#include "tst_listeditor.moc"
