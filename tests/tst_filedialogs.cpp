// The file dialogs: one opens in the folder of the file it had last, and the template dialog's
// filter follows the template's type, listing the files that filter lets through; they speak
// Russian, their own prompts included, while the program's boxes keep their library words.
#include "support/FormFixture.h"
#include "support/VelmoraTest.h"

#include "support/FakeDialogs.h"

#include "inputs/ListCommands.h"
#include "ui/MessageBoxes.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace {

// Once a file dialog is up, `act` is done with it (once): the dialog's own loop runs meanwhile.
void WhenFileDialogShows(QTimer& look, const std::function<void(QFileDialog*)>& act) {
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, [&look, act] {
        auto* box = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!box)
            return;
        look.stop();
        act(box);
    });
    look.start();
}

// The files a dialog's list shows, sorted.
QStringList ShownFiles(const QListView* view) {
    QStringList shown;
    for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
        shown << view->model()->index(row, 0, view->rootIndex()).data().toString();
    shown.sort();
    return shown;
}

} // namespace

class TstFileDialogs : public QObject {
    Q_OBJECT
private slots:
    void dialogOpensInFolderOfItsFileName();
    void templateDialogFilters_data();
    void templateDialogFilters();
    void dialogsSpeakRussian_data();
    void dialogsSpeakRussian();
    void listDialogsStartInDocuments_data();
    void listDialogsStartInDocuments();
};

void TstFileDialogs::dialogOpensInFolderOfItsFileName() {
    QTemporaryDir first, second;
    TOpenDialog dialog;
    dialog.Title = QStringLiteral("Открыть шаблон поздравления");
    dialog.Filter = QStringLiteral("Документы MS WORD|*.DOC|Все файлы|*.*");
    dialog.InitialDir = first.path();
    dialog.FileName = second.path() + QStringLiteral("/new.doc"); // picked elsewhere last time
    QString folder;
    QStringList filters;
    QTimer look;
    WhenFileDialogShows(look, [&](QFileDialog* box) {
        folder = box->directory().absolutePath();
        filters = box->nameFilters();
        box->reject();
    });
    QVERIFY(!dialog.Execute());
    QCOMPARE(folder, QDir(second.path()).absolutePath());
    QCOMPARE(filters.size(), 2);
    QCOMPARE(dialog.FileName, second.path() + QStringLiteral("/new.doc")); // cancel changes nothing
}

void TstFileDialogs::templateDialogFilters_data() {
    QTest::addColumn<QString>("current"); // the template's file name
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QStringList>("listed");
    const QString word = QStringLiteral("Документы MS WORD"), all = QStringLiteral("Документы DOC, DOCX, ODT, RTF"),
                  any = QStringLiteral("Все файлы");
    const QStringList wordFiles{"a.DOC", "b.doc"}, templates{"a.DOC", "b.doc", "c.docx", "d.odt", "e.RTF"},
                      everything{"a.DOC", "b.doc", "c.docx", "d.odt", "e.RTF", "f.txt", "g"};
    QTest::newRow("Word 97") << "b.doc" << word << wordFiles;
    QTest::newRow("Word 97, capitals") << "a.DOC" << word << wordFiles;
    QTest::newRow("docx") << "c.docx" << all << templates;
    QTest::newRow("odt") << "d.odt" << all << templates;
    QTest::newRow("RTF, capitals") << "e.RTF" << all << templates;
    QTest::newRow("another type") << "f.txt" << any << everything;
    QTest::newRow("no extension") << "g" << any << everything;
    QTest::newRow("no template") << "" << word << wordFiles;
}

void TstFileDialogs::templateDialogFilters() {
    QFETCH(QString, current);
    QFETCH(QString, selected);
    QFETCH(QStringList, listed);
    FormFixture fx;
    TForm1& f = fx.Create();
    QTemporaryDir dir;
    for (const char* name : {"a.DOC", "b.doc", "c.docx", "d.odt", "e.RTF", "f.txt", "g"})
        WriteBytes(dir.filePath(QString::fromLatin1(name)), "x");
    f.OD1.FileName = current.isEmpty() ? QString() : dir.filePath(current);
    f.OD1.InitialDir = dir.path();
    QStringList names, shown;
    QString filter;
    QTimer look;
    WhenFileDialogShows(look, [&](QFileDialog* box) {
        // Shown by name only: the patterns stand in brackets after it.
        for (const QString& n : box->nameFilters())
            names << n.left(n.lastIndexOf(QStringLiteral(" (")));
        filter = box->selectedNameFilter();
        filter = filter.left(filter.lastIndexOf(QStringLiteral(" (")));
        auto* view = box->findChild<QListView*>(QStringLiteral("listView"));
        QVERIFY(view);
        // The folder is read in the background: wait until every file that should show is there.
        QElapsedTimer waited;
        waited.start();
        do {
            QTest::qWait(20);
            shown = ShownFiles(view);
        } while (shown.size() < listed.size() && waited.elapsed() < 10000);
        QTest::qWait(100); // and that no other comes after them
        shown = ShownFiles(view);
        box->reject();
    });
    f.SpeedButton5Click();
    QCOMPARE(names, QStringList({QStringLiteral("Документы MS WORD"), QStringLiteral("Документы DOC, DOCX, ODT, RTF"),
                                 QStringLiteral("Все файлы")}));
    QCOMPARE(filter, selected);
    QCOMPARE(shown, listed);
}

// The words of a window's buttons (mnemonic marks dropped), in their order.
QStringList ButtonTexts(const QWidget* window) {
    QStringList texts;
    for (const QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (qobject_cast<const QPushButton*>(b) && b->isVisible())
            texts << b->text().remove(u'&');
    return texts;
}

void TstFileDialogs::dialogsSpeakRussian_data() {
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("accept");
    QTest::addColumn<QString>("prompt"); // what the dialog asks about a file that is not there
    QTest::newRow("open") << false << "Открыть" << "new.dat\nЭтот файл не существует.\nСоздать его?";
    QTest::newRow("save") << true << "Сохранить" << "new.dat\nЭтот файл не существует.\nСоздать его?";
}

void TstFileDialogs::dialogsSpeakRussian() {
    QFETCH(bool, save);
    QFETCH(QString, accept);
    QFETCH(QString, prompt);
    QTemporaryDir dir;
    TOpenDialog open;
    TSaveDialog saveDialog;
    TOpenDialog& dialog = save ? saveDialog : open;
    dialog.Title = QStringLiteral("Список поздравляемых");
    dialog.Filter = QStringLiteral("Список поздравляемых|*.dat|Все файлы|*.*|") + QString::fromUtf8(TableFilter);
    dialog.DefaultExt = QStringLiteral("dat");
    dialog.Options = TOpenOption::ofPathMustExist | TOpenOption::ofCreatePrompt;
    dialog.InitialDir = dir.path();
    QStringList buttons, labels, promptButtons, shownFilters;
    QString promptText;
    QTimer look;
    WhenFileDialogShows(look, [&](QFileDialog* box) {
        buttons = ButtonTexts(box);
        for (const QLabel* label : box->findChildren<QLabel*>())
            if (label->isVisible() && !label->text().isEmpty())
                labels << label->text().remove(u'&');
        if (auto* types = box->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
            for (int i = 0; i < types->count(); ++i)
                shownFilters << types->itemText(i);
        // A name that is not there: the dialog's own question, in Russian, with Russian buttons.
        QTimer answer;
        answer.setInterval(20);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!question)
                return;
            answer.stop();
            promptText = question->text();
            promptButtons = ButtonTexts(question);
            question->reject();
        });
        answer.start();
        box->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("new.dat"));
        static_cast<QDialog*>(box)->accept(); // as Enter in the name field
        box->reject();
    });
    QVERIFY(!dialog.Execute());
    QVERIFY2(buttons.contains(accept) && buttons.contains(QStringLiteral("Отмена")), qPrintable(buttons.join(u'|')));
    QVERIFY2(labels.contains(QStringLiteral("Имя файла:")) && labels.contains(QStringLiteral("Типы файлов:")) &&
                 labels.contains(QStringLiteral("Перейти к:")),
             qPrintable(labels.join(u'|')));
    QCOMPARE(shownFilters, (QStringList{"Список поздравляемых", "Все файлы", "Таблицы (*.csv *.ods *.xlsx *.xls)"}));
    QCOMPARE(promptText, prompt);
    QCOMPARE(promptButtons, (QStringList{"Да", "Нет"}));

    // The program's own boxes keep the library's words.
    QStringList ours;
    QTimer answerOurs;
    answerOurs.setInterval(20);
    QObject::connect(&answerOurs, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            answerOurs.stop();
            ours = ButtonTexts(box);
            box->reject();
        }
    });
    answerOurs.start();
    QtMessageBoxes().ConfirmYesNoCancel(QStringLiteral("Сохранить изменения в списке поздравляемых ?"));
    QCOMPARE(ours, (QStringList{"Yes", "No", "Cancel"}));
}

void TstFileDialogs::listDialogsStartInDocuments_data() {
    QTest::addColumn<QString>("named");  // XDG_DOCUMENTS_DIR in the user's user-dirs.dirs; empty: no file
    QTest::addColumn<QString>("folder"); // where the list dialogs start, under the home folder
    QTest::newRow("the documents folder") << "\"$HOME/Документы\"" << "/Документы";
    QTest::newRow("an absolute path") << "\"%1/Мои списки\"" << "/Мои списки";
    QTest::newRow("no such folder") << "\"$HOME/Нет\"" << "";
    QTest::newRow("no user-dirs.dirs") << "" << "";
}

void TstFileDialogs::listDialogsStartInDocuments() {
    QFETCH(QString, named);
    QFETCH(QString, folder);
    FormFixture fx;
    const QString home = fx.dir.path() + QStringLiteral("/home");
    QVERIFY(QDir().mkpath(home + QStringLiteral("/Документы")));
    QVERIFY(QDir().mkpath(home + QStringLiteral("/Мои списки")));
    QVERIFY(QDir().mkpath(home + QStringLiteral("/.config")));
    if (!named.isEmpty())
        WriteBytes(home + QStringLiteral("/.config/user-dirs.dirs"),
                   ("# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=" +
                    named.arg(home) + "\n")
                       .toUtf8());
    TForm1& f = fx.Create();
    FakeDialogs dialogs;
    dialogs.cancel = true;
    // No file name known: never the folder the program was started from.
    f.OD2.FileName.clear();
    f.SD1.FileName.clear();
    f.SpeedButton2Click();
    QCOMPARE(dialogs.seenInitialDir, home + folder);
    f.SpeedButton3Click();
    QCOMPARE(dialogs.seenInitialDir, home + folder);
    // A file name known: its folder.
    f.OD2.FileName = fx.ExeDir() + QStringLiteral("list.dat");
    f.SpeedButton2Click();
    QCOMPARE(dialogs.seenInitialDir, fx.dir.path());
}

VELMORA_TEST_MAIN(TstFileDialogs)
#include "tst_filedialogs.moc"
