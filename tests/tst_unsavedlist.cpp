// Nothing typed is lost: every way of closing the window, and every way of opening another list,
// asks first about a list that differs from the one last loaded or saved (Yes saves as the save
// command does, No goes on, Cancel keeps all, a save that fails or is cancelled keeps all); an end
// nobody can be asked about keeps the list for the next start, which offers it back.
#include "support/FakeBoxes.h"
#include "support/FakeDialogs.h"
#include "support/FormFixture.h"
#include "support/VelmoraTest.h"

#include "app/Program.h"
#include "os/EndRequests.h"
#include "ui/Guard.h"
#include "ui/widgets/Memo.h"
#include "ui/widgets/SpeedButton.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <csignal>
#include <sys/stat.h>

namespace {

using Choice = IMessageBoxes::Choice;

const QString kAsked = QStringLiteral("Сохранить изменения в списке поздравляемых ?");
const QString kRestore = QStringLiteral("Восстановить несохранённый список поздравляемых ?");

// Drops the file on the editor as a file manager does.
void DropFile(TMemo* memo, const QString& path) {
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    const QPoint at = memo->viewport()->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(memo->viewport(), &enter);
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(memo->viewport(), &drop);
}

QStringList KeptFiles(const FormFixture& fx) {
    return QDir(fx.StateDir()).entryList(QDir::Files | QDir::Hidden);
}

} // namespace

class TstUnsavedList : public QObject {
    Q_OBJECT
private slots:
    void askedBeforeTheListGoes_data();
    void askedBeforeTheListGoes();
    void nothingAskedWhenNothingChanged_data();
    void nothingAskedWhenNothingChanged();
    void savedListIsNotAskedAbout();
    void signalKeepsTheListForTheNextStart_data();
    void signalKeepsTheListForTheNextStart();
    void sessionEndAsks();
};

void TstUnsavedList::askedBeforeTheListGoes_data() {
    QTest::addColumn<QString>("path");   // how the list is let go
    QTest::addColumn<int>("answer");     // Choice
    QTest::addColumn<QString>("pick");   // the save dialog's pick: a file name, "cancel" or "nowhere"
    QTest::addColumn<bool>("goesOn");    // the window closed, or the other list opened
    const QStringList paths{"close button", "title bar", "Ctrl+Q", "open command", "drop", "command line"};
    for (const QString& path : paths) {
        const QByteArray p = path.toUtf8();
        QTest::addRow("%s, Yes", p.constData()) << path << int(Choice::Yes) << "saved.dat" << true;
        QTest::addRow("%s, No", p.constData()) << path << int(Choice::No) << "" << true;
        QTest::addRow("%s, Cancel", p.constData()) << path << int(Choice::Cancel) << "" << false;
        QTest::addRow("%s, save cancelled", p.constData()) << path << int(Choice::Yes) << "cancel" << false;
        QTest::addRow("%s, save failed", p.constData()) << path << int(Choice::Yes) << "nowhere" << false;
    }
}

void TstUnsavedList::askedBeforeTheListGoes() {
    QFETCH(QString, path);
    QFETCH(int, answer);
    QFETCH(QString, pick);
    QFETCH(bool, goesOn);
    FormFixture fx;
    WriteBytes(fx.ExeDir() + "other.dat", "\xC1\xEE\xF0\xE8\xF1"); // "Борис"
    TForm1& f = fx.Create();
    FakeBoxes boxes;
    FakeDialogs dialogs;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.Memo1->setFocus();
    f.Memo1->SetText(QStringLiteral("Анна\r\nZoë")); // typed, never saved; Windows-1251 lacks "ë"
    boxes.saveAnswers = {Choice(answer)};
    dialogs.cancel = pick == "cancel";
    const QString saveAs = pick == "nowhere" ? fx.ExeDir() + "nowhere/list.dat" : fx.ExeDir() + pick;
    const QString other = fx.ExeDir() + "other.dat";
    const bool opening = path == "open command" || path == "drop" || path == "command line";
    // The question comes first; after a save (or none) the open dialog picks the other list.
    if (answer == int(Choice::Yes))
        dialogs.picks = {saveAs};
    dialogs.pick = other;

    if (path == "close button") {
        QTest::mouseClick(f.SpeedButton6, Qt::LeftButton);
    } else if (path == "title bar") {
        f.close(); // as the title bar's close box, Alt+F4 and the system menu ask
    } else if (path == "Ctrl+Q") {
        QTest::keyClick(f.Memo1, Qt::Key_Q, Qt::ControlModifier);
    } else if (path == "open command") {
        QTest::mouseClick(f.SpeedButton2, Qt::LeftButton);
    } else if (path == "drop") {
        DropFile(f.Memo1, other);
        QTRY_VERIFY(!boxes.shown.isEmpty()); // opened once the drop is over
        QTest::qWait(20);
    } else if (path == "command line") {
        RunGuarded([&] { f.OpenListFile(other); }); // as the program does after start-up
    }

    QCOMPARE(boxes.Texts("save").value(0), kAsked);
    if (opening)
        QCOMPARE(f.Memo1->Text(), goesOn ? QStringLiteral("Борис") : QStringLiteral("Анна\r\nZoë"));
    else
        QCOMPARE(!f.isVisible(), goesOn);
    // Yes saved the list as the save command does (UTF-8, since Windows-1251 cannot hold it).
    if (pick == "saved.dat")
        QCOMPARE(ReadBytes(fx.ExeDir() + "saved.dat"), QStringLiteral("Анна\r\nZoë").toUtf8());
    // A failed save is told, and keeps the window and the text.
    QCOMPARE(boxes.Texts("error").size(), pick == "nowhere" ? 1 : 0);
    if (pick == "nowhere")
        QVERIFY(boxes.Texts("error")[0].startsWith("Cannot create file " + saveAs + "\n"));
    if (!goesOn) {
        QVERIFY(f.isVisible());
        QCOMPARE(f.Memo1->Text(), QStringLiteral("Анна\r\nZoë"));
        QVERIFY(f.ListUnsaved());
    }
    boxes.saveAnswers = {Choice::No};
    f.close();
}

void TstUnsavedList::nothingAskedWhenNothingChanged_data() {
    QTest::addColumn<QString>("state");
    QTest::newRow("empty editor, no list file") << "empty";
    QTest::newRow("the list as loaded") << "loaded";
    QTest::newRow("edited back to the list as loaded") << "edited back";
}

void TstUnsavedList::nothingAskedWhenNothingChanged() {
    QFETCH(QString, state);
    FormFixture fx;
    WriteBytes(fx.ExeDir() + "list.dat", "Anna\nBoris\n");
    if (state != "empty")
        fx.WriteIni("[ANY]\r\nListName=" + fx.ExeDir().toUtf8() + "list.dat\r\n");
    TForm1& f = fx.Create();
    FakeBoxes boxes;
    FakeDialogs dialogs;
    dialogs.cancel = true;
    if (state == "edited back") {
        f.Memo1->SetText(QStringLiteral("Anna"));
        QVERIFY(f.ListUnsaved());
        f.Memo1->SetText(QStringLiteral("Anna\r\nBoris\r\n"));
    }
    QVERIFY(!f.ListUnsaved());
    f.SpeedButton2Click();
    QCOMPARE(dialogs.runs, 1);
    QVERIFY(f.close());
    QCOMPARE(boxes.Texts("save"), QStringList{});
}

void TstUnsavedList::savedListIsNotAskedAbout() {
    FormFixture fx;
    TForm1& f = fx.Create();
    FakeBoxes boxes;
    FakeDialogs dialogs;
    f.Memo1->SetText(QStringLiteral("Анна"));
    QVERIFY(f.ListUnsaved());
    dialogs.pick = fx.ExeDir() + "list.dat";
    f.SpeedButton3Click();
    QVERIFY(!f.ListUnsaved());
    f.Memo1->SetText(QStringLiteral("Анна\r\nБорис"));
    QVERIFY(f.ListUnsaved());
    boxes.saveAnswers = {Choice::Yes}; // saved again, to the same file the dialog proposes
    QVERIFY(f.close());
    QCOMPARE(dialogs.seenFileName, fx.ExeDir() + "list.dat");
    QCOMPARE(ReadBytes(fx.ExeDir() + "list.dat"), QByteArray("\xC0\xED\xED\xE0\r\n\xC1\xEE\xF0\xE8\xF1"));
}

void TstUnsavedList::signalKeepsTheListForTheNextStart_data() {
    QTest::addColumn<bool>("restore");
    QTest::newRow("restored") << true;
    QTest::newRow("declined") << false;
}

void TstUnsavedList::signalKeepsTheListForTheNextStart() {
    QFETCH(bool, restore);
    FormFixture fx;
    WriteBytes(fx.ExeDir() + "list.dat", "Anna\r\n");
    fx.WriteIni("[ANY]\r\nListName=" + fx.ExeDir().toUtf8() + "list.dat\r\n");
    const QString typed = QStringLiteral("Anna\r\nЁлкин «Ёж» \U0001F600\r\n");
    {
        TForm1& f = fx.Create();
        FakeBoxes boxes;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.Memo1->SetText(typed);
        EndRequests requests([&f](EndRequest request) { return CloseForEndRequest(f, request); });
        ::raise(SIGTERM);
        QTRY_VERIFY(!f.isVisible());
        // Nobody was asked; the list is in the user's state folder, for the user alone.
        QCOMPARE(boxes.shown, QStringList{});
        const QStringList kept = KeptFiles(fx);
        QCOMPARE(kept.size(), 1);
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(fx.StateDir() + kept[0]).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0600));
        QCOMPARE(::stat(QFile::encodeName(fx.StateDir()).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0700));
        QCOMPARE(ReadBytes(fx.ExeDir() + "list.dat"), QByteArray("Anna\r\n")); // the list file as it was
        fx.form.reset();
    }
    // The next start offers it once; the kept file goes whatever the answer.
    TForm1& f = fx.Create();
    FakeBoxes boxes;
    boxes.yesNoAnswers = {restore};
    QCOMPARE(f.Memo1->Text(), QStringLiteral("Anna\r\n"));
    f.OfferKeptList();
    QCOMPARE(boxes.shown, QStringList{"yesno: " + kRestore});
    QCOMPARE(f.Memo1->Text(), restore ? typed : QStringLiteral("Anna\r\n"));
    QCOMPARE(f.ListUnsaved(), restore); // restored, it is still to be saved
    QCOMPARE(KeptFiles(fx), QStringList{});
    boxes.Clear();
    f.OfferKeptList();
    QCOMPARE(boxes.shown, QStringList{});
    f.close();
}

void TstUnsavedList::sessionEndAsks() {
    // A session that lets the program ask hears the question; Cancel keeps the window, and the
    // session is told so.
    FormFixture fx;
    TForm1& f = fx.Create();
    FakeBoxes boxes;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.Memo1->SetText(QStringLiteral("Анна"));
    boxes.saveAnswers = {Choice::Cancel};
    QVERIFY(!CloseForEndRequest(f, EndRequest::Session));
    QVERIFY(f.isVisible());
    QCOMPARE(boxes.Texts("save"), QStringList{kAsked});
    QVERIFY(KeptFiles(fx).isEmpty());
    // One that lets nobody be asked: kept, closed, nothing asked.
    boxes.Clear();
    QVERIFY(CloseForEndRequest(f, EndRequest::SessionUnasked));
    QVERIFY(!f.isVisible());
    QCOMPARE(boxes.shown, QStringList{});
    QCOMPARE(KeptFiles(fx).size(), 1);
}

VELMORA_TEST_MAIN(TstUnsavedList)
#include "tst_unsavedlist.moc"
