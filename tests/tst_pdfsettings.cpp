// The PDF files on the page "Настройка": the rows below the printer, in the page's look and next
// in the Tab order, the last two enabled only with the first, the folder dialog, what the settings
// file keeps (nothing for a user who never ticks the first box), and a print of files only from
// the window.
#include "support/FakeBoxes.h"
#include "support/FakeDialogs.h"
#include "support/FormFixture.h"
#include "support/VelmoraTest.h"

#include "files/PdfFiles.h"
#include "ui/widgets/ComboBox.h"
#include "ui/widgets/Memo.h"
#include "ui/widgets/SpeedButton.h"
#include "ui/widgets/TabbedNotebook.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

class TstPdfSettings : public QObject {
    Q_OBJECT
private slots:
    void rowsBelowThePrinter() {
        FormFixture fx;
        TForm1& f = fx.Create();
        QCOMPARE(f.CheckBox3->text(), QStringLiteral("Сохранять поздравления в файлы PDF"));
        QCOMPARE(f.Label3->text(), QStringLiteral("Папка для файлов PDF :"));
        QCOMPARE(f.SpeedButton7->text(), QStringLiteral("..."));
        QCOMPARE(f.CheckBox4->text(), QStringLiteral("Только файлы, без печати"));
        QCOMPARE(f.CheckBox5->text(), QStringLiteral("И один общий файл всех поздравлений"));
        // One row each, in this order, below the printer's drop-down, on the page.
        const QList<QWidget*> rows{f.ComboBox1, f.CheckBox3, f.Edit3, f.CheckBox4, f.CheckBox5};
        for (int i = 1; i < rows.size(); ++i) {
            QCOMPARE(rows[i]->parentWidget(), f.Page1);
            QVERIFY2(rows[i]->geometry().top() >= rows[i - 1]->geometry().bottom(), qPrintable(rows[i]->objectName()));
            QVERIFY(f.Page1->rect().contains(rows[i]->geometry()));
        }
        // The folder row as the template's row: caption, grey read-only field, "..." at its right.
        QCOMPARE(f.Label3->geometry().center().y(), f.Edit3->geometry().center().y());
        QVERIFY(f.Label3->geometry().right() < f.Edit3->geometry().left());
        QCOMPARE(f.SpeedButton7->size(), f.SpeedButton5->size());
        QCOMPARE(f.SpeedButton7->geometry().left() - f.Edit3->geometry().right(),
                 f.SpeedButton5->geometry().left() - f.Edit1->geometry().right());
        QVERIFY(f.Edit3->isReadOnly());
        QCOMPARE(f.Edit3->palette().color(QPalette::Base), f.Edit1->palette().color(QPalette::Base));
        QCOMPARE(f.Edit3->palette().color(QPalette::Text), f.Edit1->palette().color(QPalette::Text));
        for (QWidget* w : QList<QWidget*>{f.CheckBox3, f.Label3, f.Edit3, f.CheckBox4, f.CheckBox5})
            QCOMPARE(w->font(), f.CheckBox2->font());
        QCOMPARE(f.Label3->buddy(), f.Edit3);
        // The folder shown by default, made only when first used.
        QCOMPARE(f.Edit3->text(), DefaultPdfFolder());
        // Next in the Tab order after the printer; the speed button takes no focus.
        QCOMPARE(f.ComboBox1->nextInFocusChain(), f.CheckBox3);
        QCOMPARE(f.CheckBox3->nextInFocusChain(), f.Edit3);
        QCOMPARE(f.Edit3->nextInFocusChain(), f.CheckBox4);
        QCOMPARE(f.CheckBox4->nextInFocusChain(), f.CheckBox5);
        QVERIFY(!(f.SpeedButton7->focusPolicy() & Qt::TabFocus));
    }

    void lastTwoOnlyWithTheFirst() {
        FormFixture fx;
        TForm1& f = fx.Create();
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.TN1->SetPageIndex(1);
        QVERIFY(!f.CheckBox3->isChecked());
        QVERIFY(!f.CheckBox4->isEnabled() && !f.CheckBox5->isEnabled());
        QVERIFY(f.Edit3->isEnabled() && f.SpeedButton7->isEnabled());
        QTest::mouseClick(f.CheckBox3, Qt::LeftButton);
        QVERIFY(f.CheckBox3->isChecked());
        QVERIFY(f.CheckBox4->isEnabled() && f.CheckBox5->isEnabled());
        f.CheckBox3->setFocus();
        QTest::keyClick(f.CheckBox3, Qt::Key_Space);
        QVERIFY(!f.CheckBox4->isEnabled() && !f.CheckBox5->isEnabled());
    }

    void folderDialog() {
        FormFixture fx;
        FakeDialogs dialogs;
        TForm1& f = fx.Create();
        const QString picked = fx.ExeDir() + QStringLiteral("Мои поздравления");
        QVERIFY(QDir().mkpath(picked));
        dialogs.pick = picked;
        f.SpeedButton7->click();
        QCOMPARE(dialogs.runs, 1);
        QVERIFY(dialogs.seenFolder);
        QCOMPARE(dialogs.seenTitle, QStringLiteral("Папка для файлов PDF"));
        QVERIFY(QFileInfo(dialogs.seenInitialDir).isDir()); // the default's nearest folder that is there
        QCOMPARE(f.Edit3->text(), picked);
        // Cancelled, the folder stays; the next dialog opens in it.
        dialogs.Clear();
        dialogs.cancel = true;
        f.SpeedButton7->click();
        QCOMPARE(dialogs.seenInitialDir, picked);
        QCOMPARE(f.Edit3->text(), picked);
    }

    // Kept in the section [PDF] at closing, and shown again at the next start.
    void keptInTheSettingsFile() {
        FormFixture fx;
        FakeDialogs dialogs;
        const QString folder = fx.ExeDir() + QStringLiteral("PDF");
        QVERIFY(QDir().mkpath(folder));
        {
            TForm1& f = fx.Create();
            dialogs.pick = folder;
            f.CheckBox3->click();
            f.SpeedButton7->click();
            f.CheckBox5->click();
            f.close();
        }
        QVERIFY2(fx.ReadIni().endsWith("\r\n[PDF]\r\nSave=1\r\nFolder=" + folder.toUtf8() + "\r\nOnly=0\r\nOneFile=1\r\n"),
                 fx.ReadIni().constData());
        {
            TForm1& f = fx.Create();
            QVERIFY(f.CheckBox3->isChecked());
            QCOMPARE(f.Edit3->text(), folder);
            QVERIFY(!f.CheckBox4->isChecked());
            QVERIFY(f.CheckBox5->isChecked());
            QVERIFY(f.CheckBox4->isEnabled());
            f.close();
        }
    }

    // A user who never ticks the first box gets no section, whatever else they do on the page.
    void noSectionWhenNeverTicked() {
        FormFixture fx;
        {
            TForm1& f = fx.Create();
            f.show();
            f.TN1->SetPageIndex(1);
            f.close();
        }
        const QByteArray file = fx.ReadIni();
        QVERIFY(!file.isEmpty());
        QVERIFY2(!file.contains("[PDF]"), file.constData());
        QVERIFY(file.endsWith("\r\n[DELAY]\r\nMode=0\r\nTime=1\r\n"));
    }

    // Files only, from the window: no printer asked about, nothing paced, the files written.
    void filesOnlyFromTheWindow() {
        FormFixture fx;
        FakeBoxes boxes;
        FakeDialogs dialogs;
        const QString folder = fx.ExeDir() + QStringLiteral("Файлы");
        QVERIFY(QDir().mkpath(folder));
        TForm1& f = fx.Create();
        f.Edit1->setText(fx.MakeTemplate());
        dialogs.pick = folder;
        f.SpeedButton7->click();
        f.CheckBox3->click();
        f.CheckBox4->click();
        f.Memo1->SetText(QStringLiteral("Анна\r\nБорис"));
        f.SpeedButton4Click();
        QCOMPARE(boxes.shown, (QStringList{"confirm: Печатаем ?",
                                           "message: Список исчерпан\nФайлы PDF (2) сохранены в папке «" + folder + "»"}));
        QCOMPARE(QDir(folder).entryList(QDir::Files), (QStringList{"Анна.pdf", "Борис.pdf"}));
        QCOMPARE(fx.office.printerChecks, 0);
        QVERIFY(fx.office.pdfJobTitles.isEmpty());
        f.close();
    }
};

VELMORA_TEST_MAIN(TstPdfSettings)
#include "tst_pdfsettings.moc"
