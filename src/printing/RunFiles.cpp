#include "printing/RunFiles.h"

#include "files/PdfFiles.h"

#include <QDir>
#include <QFile>

#include <algorithm>

RunFiles::RunFiles(const PdfSettings& pdf, const QString& listFile, const QStringList& names, int first, int count)
    : save_(pdf.save), only_(pdf.only), oneFile_(pdf.oneFile),
      folder_(pdf.folder.isEmpty() ? DefaultPdfFolder() : QDir::cleanPath(pdf.folder)),
      first_(std::clamp(first, 0, int(names.size()))),
      count_(count < 0 ? int(names.size()) - first_ : std::clamp(count, 0, int(names.size()) - first_)) {
    if (!save_)
        return;
    for (const QString& name : names)
        parts_ << SafeFileName(name);
    if (oneFile_)
        parts_ << RunFileName(listFile);
    names_ = PdfFileNames(parts_);
}

QString RunFiles::Folder() const { return QDir::toNativeSeparators(folder_); }

QStringList RunFiles::Written(const QStringList& all) const {
    QStringList written = all.mid(first_, count_);
    if (oneFile_)
        written << all.last();
    return written;
}

bool RunFiles::Prepare(IRunPrompts& prompts) {
    if (!save_)
        return true;
    MakePdfFolder(folder_);
    const int existing = ExistingFiles(folder_, Written(names_));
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
        const qsizetype people = parts_.size() - (oneFile_ ? 1 : 0);
        const QStringList others = names_.mid(0, first_) + names_.mid(first_ + count_, people - first_ - count_);
        const QStringList renamed = PdfFileNames(Written(parts_), folder_, others);
        for (int i = 0; i < count_; ++i)
            names_[first_ + i] = renamed[i];
        if (oneFile_)
            names_.last() = renamed.last();
        return true;
    }
    case IRunPrompts::Choice::Cancel:
        break;
    }
    return false;
}

void RunFiles::Keep(const QString& pdf) {
    const qsizetype next = first_ + kept_.size();
    if (!save_ || kept_.size() >= count_)
        return;
    QFile file(pdf);
    if (!file.open(QIODevice::ReadOnly))
        throw EPdfFileError(QStringLiteral("Не удаётся прочитать поздравление, сохранённое текстовым процессором (") +
                            file.errorString() + QStringLiteral("). Повторите печать"));
    const QByteArray content = file.readAll();
    WritePdfFile(folder_, names_[next], content, replace_);
    kept_ << folder_ + u'/' + names_[next];
}

void RunFiles::Finish() {
    if (finished_ || !save_ || !oneFile_ || kept_.isEmpty())
        return;
    finished_ = true;
    JoinPdfFiles(kept_, folder_, names_.last(), replace_);
}

QString RunFiles::SavedLine() const {
    if (kept_.isEmpty())
        return {};
    return QStringLiteral("Файлы PDF (") + QString::number(kept_.size()) + QStringLiteral(") сохранены в папке «") +
           Folder() + QStringLiteral("»");
}
