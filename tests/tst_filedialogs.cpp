// The file dialogs: one opens in the folder of the file it had last, and the template dialog's
// filter follows the template's type, listing the files that filter lets through.
#include "support/FormFixture.h"
#include "support/VelmoraTest.h"

#include <QElapsedTimer>
#include <QFileDialog>
#include <QListView>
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

VELMORA_TEST_MAIN(TstFileDialogs)
#include "tst_filedialogs.moc"
