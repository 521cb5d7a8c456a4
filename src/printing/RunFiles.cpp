#include "printing/RunFiles.h"

#include "files/PdfFiles.h"

#include <QDir>
#include <QFile>
#include <algorithm>

RunFiles::RunFiles(const PdfSettings& pdf, const QString& listFile, const QList<Person>& people)
    : save_(pdf.save), only_(pdf.only), oneFile_(pdf.oneFile),
      folder_(pdf.folder.isEmpty() ? DefaultPdfFolder() : QDir::cleanPath(pdf.folder)), people_(people) {
    if (!save_)
        return;
    for (const Person& person : people_)
        parts_ << SafeFileName(person.name);
    QStringList parts = parts_;
    if (oneFile_)
        parts << (runPart_ = RunFileName(listFile));
    names_ = PdfFileNames(parts);
    if (oneFile_)
        runName_ = names_.takeLast();
}

QString RunFiles::Folder() const { return QDir::toNativeSeparators(folder_); }

QStringList RunFiles::Written() const {
    QStringList written;
    for (int i = 0; i < people_.size(); ++i)
        if (people_[i].inRun)
            written << names_[i];
    if (oneFile_)
        written << runName_;
    return written;
}

bool RunFiles::Prepare(IRunPrompts& prompts) {
    if (!save_)
        return true;
    MakePdfFolder(folder_);
    const int existing = ExistingFiles(folder_, Written());
    if (existing == 0)
        return true;
    const QString question = QStringLiteral("В папке «") + Folder() + QStringLiteral("» уже есть файлы с этими именами (") +
                             QString::number(existing) + QStringLiteral("). Заменить их ?");
    switch (prompts.ConfirmYesNoCancel(question)) {
    case IRunPrompts::Choice::Yes:
        replace_ = true;
        return true;
    case IRunPrompts::Choice::No: {
        replace_ = false;
        // The run's own files numbered on past what is there; the others keep their names.
        QStringList parts, others;
        for (int i = 0; i < people_.size(); ++i) {
            if (people_[i].inRun)
                parts << parts_[i];
            else
                others << names_[i];
        }
        if (oneFile_)
            parts << runPart_;
        QStringList renamed = PdfFileNames(parts, folder_, others);
        for (int i = 0; i < people_.size(); ++i)
            if (people_[i].inRun)
                names_[i] = renamed.takeFirst();
        if (oneFile_)
            runName_ = renamed.takeFirst();
        return true;
    }
    case IRunPrompts::Choice::Cancel:
        break;
    }
    return false;
}

void RunFiles::Keep(int line, const QString& pdf) {
    if (!save_)
        return;
    const auto person = std::find_if(people_.cbegin(), people_.cend(), [line](const Person& p) { return p.line == line; });
    if (person == people_.cend() || !person->inRun)
        return;
    const QString name = names_[person - people_.cbegin()];
    QFile file(pdf);
    if (!file.open(QIODevice::ReadOnly))
        throw EPdfFileError(QStringLiteral("Не удаётся прочитать поздравление, сохранённое текстовым процессором (") +
                            file.errorString() + QStringLiteral("). Повторите печать"));
    WritePdfFile(folder_, name, file.readAll(), replace_);
    kept_ << folder_ + u'/' + name;
}

void RunFiles::Finish() {
    if (finished_ || !save_ || !oneFile_ || kept_.isEmpty())
        return;
    finished_ = true;
    JoinPdfFiles(kept_, folder_, runName_, replace_);
}

QString RunFiles::SavedLine() const {
    if (kept_.isEmpty())
        return {};
    return QStringLiteral("Файлы PDF (") + QString::number(kept_.size()) + QStringLiteral(") сохранены в папке «") +
           Folder() + QStringLiteral("»");
}
