#include "ui/FileDialogs.h"

#include "ui/ScreenCentre.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>

namespace {

// Null means the real dialogs. The object is only pointed to, so it must outlive its use here or
// be reset first.
IFileDialogRunner* g_runner = nullptr;

// Name filters match without regard to case, as on the system the list files come from, and
// "*.*" means every file there, also one without a dot.
QString CaseFreePattern(const QString& pattern) {
    if (pattern == QStringLiteral("*.*"))
        return QStringLiteral("*");
    QString out;
    for (QChar c : pattern) {
        // Each letter with two cases becomes a set of both: "*.Tx1" turns into "*.[tT][xX]1".
        // Digits, signs and letters without case pass through unchanged.
        if (c.isLetter() && c.toLower() != c.toUpper())
            out += QStringLiteral("[%1%2]").arg(c.toLower(), c.toUpper());
        else
            out += c;
    }
    return out;
}

class VelmoraFileDialog : public QFileDialog {
public:
    VelmoraFileDialog(const TOpenDialog& settings, QWidget* parent)
        : QFileDialog(parent, settings.Title), settings_(settings) {
        setOption(QFileDialog::DontUseNativeDialog, true);
        setOption(QFileDialog::DontConfirmOverwrite, true); // asked below, with the system's wording
        setOption(QFileDialog::HideNameFilterDetails, true); // the filter shows its name only
        setAcceptMode(settings.IsSave() ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        setFileMode(QFileDialog::AnyFile);
        if (settings.IsFolder()) {
            setFileMode(QFileDialog::Directory);
            setOption(QFileDialog::ShowDirsOnly, true);
            if (!settings.InitialDir.isEmpty())
                setDirectory(settings.InitialDir);
            setWindowModality(Qt::ApplicationModal);
            return;
        }
        if (!settings.DefaultExt.isEmpty())
            setDefaultSuffix(settings.DefaultExt);
        const QStringList shown = QtNameFilters(settings.Filter);
        QStringList matching;
        for (const QString& f : shown)
            matching << f;
        setNameFilters(matching);
        if (settings.FilterIndex >= 1 && settings.FilterIndex <= matching.size())
            selectNameFilter(matching.at(settings.FilterIndex - 1));
        // A current file name with a folder opens in that folder, as the system dialog does;
        // the initial folder serves when the name has none.
        if (!settings.InitialDir.isEmpty())
            setDirectory(settings.InitialDir);
        if (!settings.FileName.isEmpty()) {
            const QFileInfo info(settings.FileName);
            if (settings.FileName.contains(u'/') && info.absoluteDir().exists())
                setDirectory(info.absolutePath());
            selectFile(info.fileName());
        }
        setSizeGripEnabled(settings.Options.testFlag(TOpenOption::ofEnableSizing));
        setWindowModality(Qt::ApplicationModal);
    }

    void accept() override {
        if (settings_.IsFolder()) {
            QFileDialog::accept();
            return;
        }
        const QStringList files = selectedFiles();
        if (files.isEmpty())
            return;
        const QString path = files.first();
        const QFileInfo info(path);
        if (info.isDir()) {
            QFileDialog::accept(); // lets the dialog enter the folder
            return;
        }
        const auto opts = settings_.Options;
        if (opts.testFlag(TOpenOption::ofPathMustExist) && !info.dir().exists()) {
            Warn(QStringLiteral("%1\nПуть не существует.\nПроверьте путь и повторите попытку.").arg(path));
            return;
        }
        if (!settings_.IsSave() && opts.testFlag(TOpenOption::ofFileMustExist) && !info.exists()) {
            Warn(QStringLiteral("%1\nФайл не найден.\nПроверьте имя файла и повторите попытку.").arg(info.fileName()));
            return;
        }
        // Creating a new file loses nothing, so Enter says yes; replacing one does, so Enter says no.
        if (!info.exists() && opts.testFlag(TOpenOption::ofCreatePrompt)) {
            if (!Ask(QStringLiteral("%1\nЭтот файл не существует.\nСоздать его?").arg(info.fileName()),
                     QMessageBox::Yes))
                return;
        }
        if (settings_.IsSave() && info.exists() && opts.testFlag(TOpenOption::ofOverwritePrompt)) {
            if (!Ask(QStringLiteral("%1 уже существует.\nЗаменить его?").arg(info.fileName()),
                     QMessageBox::No))
                return;
        }
        QFileDialog::accept();
    }

private:
    void Warn(const QString& text) {
        CentredMessageBox box(QMessageBox::Warning, settings_.Title, text, QMessageBox::Ok, this);
        box.exec();
    }
    bool Ask(const QString& text, QMessageBox::StandardButton defaultButton) {
        CentredMessageBox box(QMessageBox::Question, settings_.Title, text, QMessageBox::Yes | QMessageBox::No, this);
        box.setDefaultButton(defaultButton);
        // Esc counts as No even where Yes is the default button, so dismissing the question never
        // agrees to it.
        box.setEscapeButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    }
    const TOpenDialog& settings_;
};

class QtRunner final : public IFileDialogRunner {
public:
    bool Run(const TOpenDialog& dialog, QString& picked) override {
        VelmoraFileDialog box(dialog, QApplication::activeWindow());
        if (box.exec() != QDialog::Accepted)
            return false;
        const QStringList files = box.selectedFiles();
        if (files.isEmpty())
            return false;
        picked = files.first();
        return true;
    }
};

} // namespace

QStringList QtNameFilters(const QString& filter) {
    const QStringList parts = filter.split(u'|');
    QStringList out;
    // Steps over whole pairs; a last name without a pattern is dropped, so "A|*.x|B" yields one
    // entry. An empty filter splits into a single empty part and yields none.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts.at(i + 1).split(u';', Qt::SkipEmptyParts);
        for (QString& p : patterns)
            p = CaseFreePattern(p.trimmed());
        out << QStringLiteral("%1 (%2)").arg(parts.at(i), patterns.join(u' '));
    }
    return out;
}

int MatchingFilterIndex(const QString& filter, const QString& fileName) {
    // The folder is cut off because "*" in the converted wildcard does not match a slash.
    const QString name = QFileInfo(fileName).fileName();
    const QStringList parts = filter.split(u'|');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        for (const QString& p : parts.at(i + 1).split(u';', Qt::SkipEmptyParts)) {
            // The converted expression is anchored at both ends: "*.tx" does not match "a.txt".
            const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(CaseFreePattern(p.trimmed())));
            // An empty name would match "*", so it is kept out and gets the fallback 1.
            if (!name.isEmpty() && re.match(name).hasMatch())
                return int(i / 2) + 1;
        }
    }
    return 1;
}

IFileDialogRunner& QtFileDialogRunner() {
    static QtRunner runner;
    return runner;
}

void SetFileDialogRunner(IFileDialogRunner* runner) { g_runner = runner; }

bool TOpenDialog::Execute() {
    IFileDialogRunner& runner = g_runner ? *g_runner : QtFileDialogRunner();
    // The pick goes into a local first, so cancelling leaves FileName as it was.
    QString picked;
    if (!runner.Run(*this, picked))
        return false;
    FileName = picked;
    return true;
}
