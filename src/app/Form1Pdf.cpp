// The main window's PDF files: their rows on the page "Настройка", below the printer, and what
// they keep.
#include "app/Form1.h"

#include "files/PdfFiles.h"
#include "ui/Look.h"
#include "ui/widgets/SpeedButton.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

namespace {

template <class Widget>
Widget* Place(Widget* widget, const char* name, const QRect& geometry) {
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(geometry);
    return widget;
}

// The folder a dialog opens in: the one given, or the nearest one above it that is there.
QString NearestFolder(QString folder) {
    while (!folder.isEmpty() && !QFileInfo(folder).isDir()) {
        const QString up = QFileInfo(folder).path();
        if (up == folder)
            break;
        folder = up;
    }
    return folder;
}

} // namespace

void TForm1::CreatePdfRows() {
    CheckBox3 = Place(new QCheckBox(QStringLiteral("Сохранять поздравления в файлы PDF"), Page1), "CheckBox3",
                      {0, 176, 273, 17});

    // The folder row, as the template's row on "Работа": its field grey and read-only, "..." beside it.
    Label3 = Place(new QLabel(QStringLiteral("Папка для файлов PDF :"), Page1), "Label3", {0, 204, 129, 13});
    Edit3 = Place(new QLineEdit(Page1), "Edit3", {132, 200, 157, 21});
    Edit3->setReadOnly(true);
    FixColours(*Edit3, QPalette::Base, kSilver, QPalette::Text, kTextOnSilver);
    SpeedButton7 = Place(new TSpeedButton(Page1), "SpeedButton7", {290, 199, 23, 22});
    SpeedButton7->setText(QStringLiteral("..."));

    CheckBox4 = Place(new QCheckBox(QStringLiteral("Только файлы, без печати"), Page1), "CheckBox4", {0, 228, 273, 17});
    CheckBox5 = Place(new QCheckBox(QStringLiteral("И один общий файл всех поздравлений"), Page1), "CheckBox5",
                      {0, 252, 273, 17});

    FD1.Title = QStringLiteral("Папка для файлов PDF");
    ShowPdfSettings();
}

void TForm1::ShowPdfSettings() {
    CheckBox3->setChecked(pdfSettings_.save);
    Edit3->setText(QDir::toNativeSeparators(pdfSettings_.folder.isEmpty() ? DefaultPdfFolder() : pdfSettings_.folder));
    CheckBox4->setChecked(pdfSettings_.only);
    CheckBox5->setChecked(pdfSettings_.oneFile);
    CheckBox4->setEnabled(pdfSettings_.save);
    CheckBox5->setEnabled(pdfSettings_.save);
}

void TForm1::CheckBox3Click() {
    pdfSettings_.save = CheckBox3->isChecked();
    CheckBox4->setEnabled(pdfSettings_.save);
    CheckBox5->setEnabled(pdfSettings_.save);
}

void TForm1::CheckBox4Click() { pdfSettings_.only = CheckBox4->isChecked(); }

void TForm1::CheckBox5Click() { pdfSettings_.oneFile = CheckBox5->isChecked(); }

void TForm1::SpeedButton7Click() {
    FD1.InitialDir = NearestFolder(QDir::fromNativeSeparators(Edit3->text()));
    if (!FD1.Execute())
        return;
    pdfSettings_.folder = QDir::cleanPath(FD1.FileName);
    Edit3->setText(QDir::toNativeSeparators(pdfSettings_.folder));
    TellIfPathCannotBeStored(settings::PdfFolder, pdfSettings_.folder);
}

PdfSettings TForm1::PdfOutput() const { return pdfSettings_; }

QString TForm1::ListFile() const { return ListFileName; }
