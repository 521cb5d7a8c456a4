// Merging one recipient, against the recording office.
#include "support/FakeBoxes.h"
#include "support/FakeOffice.h"

#include "printing/Merge.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// The merge step over the two word-processor components, as the window holds them.
struct MergeFixture {
    // Member order matters here. `options` calls TempDocument(), which reads `dir`, and `word` is
    // built from `office`, so `dir` and `office` have to be declared before them.
    QTemporaryDir dir;
    FakeBoxes boxes;
    FakeOfficeLog office;
    // The application owns its FakeOffice, while the log stays in the fixture, where a test can
    // set it up before the merge and read it afterwards.
    TWordApplication word{std::make_unique<FakeOffice>(office)};
    TWordDocument document;
    MergeOptions options{QStringLiteral("/tpl/Шаблон.doc"), TempDocument()};

    QString TempDocument() const { return dir.path() + QStringLiteral("/~~Tmp.doc"); }
    // The merge step as the print run calls it, with `options` as the window would show them.
    bool Merge(const QString& name) {
        MergeStep merge(word, document, boxes);
        return merge.PrintGreeting(options, QStringLiteral("@1"), name);
    }
};

} // namespace

// callOrder() checks the complete list of office calls when all goes well; failureAtEachStep()
// breaks one call at a time and checks what still runs after it.
class TstMerge : public QObject {
    Q_OBJECT
private slots:
    void callOrder_data();
    void callOrder();
    void failureAtEachStep_data();
    void failureAtEachStep();
};

void TstMerge::callOrder_data() {
    QTest::addColumn<bool>("found");
    QTest::addColumn<bool>("show");
    QTest::addColumn<bool>("preview");
    QTest::addColumn<bool>("alreadyVisible");
    QTest::addColumn<QString>("calls");
    QTest::addColumn<QString>("boxes");
    const QString head = "Connect|Open:/tpl/Шаблон.doc|ActiveDocument|";
    // %1 stands for the temporary document. Its folder exists only once a fixture is built, so
    // callOrder() fills it in.
    const QString save = "SaveAs:%1|";
    QTest::newRow("found, print") << true << false << false << false
                                  << head + "Replace:@1->Иван Петров|" + save + "PrintOut|Close" << "";
    // When the mark is not found the document is still saved, but not printed: SaveAs is followed
    // directly by Close, and a message names the recipient and the mark.
    QTest::newRow("not found") << false << false << false << false
                               << head + "Replace:@1->Иван Петров|" + save + "Close"
                               << "message: Для : Иван Петров  Вхождение : @1 не найдено в шаблоне";
    QTest::newRow("found, preview, not shown")
        << true << false << true << false << head + "Replace:@1->Иван Петров|" + save + "PrintPreview|Close"
        << "message: Для прдолжения - нажмите кнопку Ok";
    // Not found outranks preview: no PrintPreview call is made, and the one box is the message
    // about the mark.
    QTest::newRow("not found, preview") << false << true << true << false
                                        << head + "Visible?|Visible=1|Replace:@1->Иван Петров|" + save + "Close"
                                        << "message: Для : Иван Петров  Вхождение : @1 не найдено в шаблоне";
    QTest::newRow("shown") << true << true << false << false
                           << head + "Visible?|Visible=1|Replace:@1->Иван Петров|" + save + "PrintOut|Close" << "";
    // Visibility is asked first and set only if needed, so with the window already visible
    // "Visible?" has no "Visible=1" after it.
    QTest::newRow("shown, already visible")
        << true << true << false << true << head + "Visible?|Replace:@1->Иван Петров|" + save + "PrintOut|Close"
        << "";
}

void TstMerge::callOrder() {
    QFETCH(bool, found);
    QFETCH(bool, show);
    QFETCH(bool, preview);
    QFETCH(bool, alreadyVisible);
    QFETCH(QString, calls);
    QFETCH(QString, boxes);
    MergeFixture fx;
    fx.options.keepOfficeVisible = show;
    fx.options.preview = preview;
    fx.office.visible = alreadyVisible;
    if (!found)
        fx.office.missingFor = {QStringLiteral("Иван Петров")};
    // The result tells whether the mark was found, not whether something was printed: the preview
    // row also expects true.
    QCOMPARE(fx.Merge(QStringLiteral("Иван Петров")), found);
    // Comparing the joined list pins the order and catches extra calls as well as absent ones.
    QCOMPARE(fx.office.calls.join(u'|'), calls.arg(fx.TempDocument()));
    // Boxes and office calls are recorded in separate lists, so this does not check at which point
    // between the calls a box came up.
    QCOMPARE(fx.boxes.shown.join(u'|'), boxes);
    QCOMPARE(fx.office.openDocuments, 0);
    // A printed greeting's job carries the recipient's name.
    QCOMPARE(fx.office.jobTitles, calls.contains("PrintOut") ? QStringList{"Иван Петров"} : QStringList());
}

void TstMerge::failureAtEachStep_data() {
    QTest::addColumn<QString>("step");
    QTest::addColumn<bool>("preview");
    QTest::addColumn<QString>("lastBeforeClose");
    // An empty last column means that no Close is expected, since a failed Open leaves no document
    // to close.
    QTest::newRow("Open") << "Open" << false << "";
    QTest::newRow("ActiveDocument") << "ActiveDocument" << false << "ActiveDocument";
    QTest::newRow("Visible?") << "Visible?" << false << "Visible?";
    // The step is named differently from the call it leaves in the log, hence a column of its own
    // for the log entry.
    QTest::newRow("SetVisible") << "SetVisible" << false << "Visible=1";
    QTest::newRow("Replace") << "Replace" << false << "Replace:@1->Анна";
    // Compared as a prefix, so the path that follows in the log need not be given.
    QTest::newRow("SaveAs") << "SaveAs" << false << "SaveAs";
    QTest::newRow("PrintOut") << "PrintOut" << false << "PrintOut";
    // The one row with preview on; without it the merge would take the PrintOut branch and not
    // reach this step.
    QTest::newRow("PrintPreview") << "PrintPreview" << true << "PrintPreview";
}

void TstMerge::failureAtEachStep() {
    QFETCH(QString, step);
    QFETCH(bool, preview);
    QFETCH(QString, lastBeforeClose);
    MergeFixture fx;
    // Without this the merge would not ask for or set the visibility, and the rows for those two
    // steps would have nothing to fail.
    fx.options.keepOfficeVisible = true;
    fx.options.preview = preview;
    fx.office.failAt = step;
    QString message;
    try {
        fx.Merge(QStringLiteral("Анна"));
    } catch (const EOleException& e) {
        message = e.Message();
    }
    // If no EOleException arrives, `message` is still empty and this comparison fails.
    QCOMPARE(message, QStringLiteral("Fake failure in ") + step);
    // The later steps are not carried out; a document that was opened is closed again.
    QVERIFY(fx.boxes.shown.isEmpty());
    QCOMPARE(fx.office.openDocuments, 0);
    if (lastBeforeClose.isEmpty()) {
        QVERIFY(!fx.office.calls.contains(QStringLiteral("Close")));
    } else {
        QCOMPARE(fx.office.calls.last(), QStringLiteral("Close"));
        // Close must come straight after the failed step. With SaveAs failing, the log has to end
        // in "SaveAs:..." and "Close", with nothing between them.
        QVERIFY(fx.office.calls.at(fx.office.calls.size() - 2).startsWith(lastBeforeClose));
    }
    QVERIFY(!fx.office.calls.contains(QStringLiteral("PrintOut")) || step == QStringLiteral("PrintOut"));
}

// Runs on a QCoreApplication, without widgets: all boxes in these tests have to go to FakeBoxes.
QTEST_GUILESS_MAIN(TstMerge)
#include "tst_merge.moc"
