#include "files/Settings.h"

#include "files/IniFile.h"
#include "util/Exceptions.h"
#include "util/Text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>

qint32 ClampDelayMode(qint32 mode) { return std::clamp(mode, kMinDelayMode, kMaxDelayMode); }
qint32 ClampDelaySeconds(qint32 seconds) { return std::clamp(seconds, kMinDelaySeconds, kMaxDelaySeconds); }

namespace {

QString Read(const QString& file, const SettingKey& k) { return ReadIniString(file, k.Section(), k.Key()); }
qint32 ReadInteger(const QString& file, const SettingKey& k) { return ReadIniInteger(file, k.Section(), k.Key()); }
bool ReadFlag(const QString& file, const SettingKey& k) { return ReadInteger(file, k) == 1; }
bool Present(const QString& file, const SettingKey& k) { return !ReadIniValue(file, k.Section(), k.Key()).isNull(); }

// Runs each write, keeping the first failure for the end.
class Writes {
public:
    template <class F>
    void Step(F&& write) {
        try {
            write();
        } catch (...) {
            if (!first_)
                first_ = std::current_exception();
        }
    }
    void Finish() {
        if (first_)
            std::rethrow_exception(first_);
    }

private:
    std::exception_ptr first_;
};

} // namespace

Settings SettingsFile::Load() const {
    Settings s;
    // Missing or no number reads as -1, which the clamps turn into the first value.
    s.delayMode = ClampDelayMode(ReadInteger(path_, settings::DelayMode));
    s.delaySeconds = ClampDelaySeconds(ReadInteger(path_, settings::DelayTime));
    s.templatePath = Read(path_, settings::Template);
    s.listFileName = TrimSpaces(Read(path_, settings::ListName));
    s.printer = Read(path_, settings::Printer);
    s.pdf.save = ReadFlag(path_, settings::PdfSave);
    s.pdf.folder = Read(path_, settings::PdfFolder);
    s.pdf.only = ReadFlag(path_, settings::PdfOnly);
    s.pdf.oneFile = ReadFlag(path_, settings::PdfOneFile);
    const qint32 width = ReadInteger(path_, settings::SampleWidth);
    const qint32 height = ReadInteger(path_, settings::SampleHeight);
    if (width > 0 && height > 0 && Present(path_, settings::SampleLeft) && Present(path_, settings::SampleTop)) {
        qint32 left = 0, top = 0;
        if (ParseIniInteger(ReadIniValue(path_, settings::SampleLeft.Section(), settings::SampleLeft.Key()), left) &&
            ParseIniInteger(ReadIniValue(path_, settings::SampleTop.Section(), settings::SampleTop.Key()), top))
            s.sampleGeometry = QRect(left, top, width, height);
    }
    return s;
}

void SettingsFile::Save(const Settings& v,
                        const std::function<bool(const SettingKey&, const QString&)>& skip) const {
    Writes writes;
    auto text = [&](const SettingKey& k, const QString& value) {
        writes.Step([&] {
            if (!skip || !skip(k, value))
                WriteIniString(path_, k.Section(), k.Key(), value);
        });
    };
    auto integer = [&](const SettingKey& k, qint32 value) {
        writes.Step([&] { WriteIniInteger(path_, k.Section(), k.Key(), value); });
    };
    text(settings::Template, v.templatePath);
    text(settings::ListName, v.listFileName);
    integer(settings::DelayMode, v.delayMode);
    integer(settings::DelayTime, v.delaySeconds);

    // The printer: only a file that has the key, or a choice other than the default, gets it.
    writes.Step([&] {
        const QString kept = ReadIniValue(path_, settings::Printer.Section(), settings::Printer.Key());
        if ((!kept.isNull() || !v.printer.isEmpty()) && TrimSpaces(kept) != v.printer)
            WriteIniString(path_, settings::Printer.Section(), settings::Printer.Key(), v.printer);
    });

    // The PDF files: a user who never ticked "Сохранять поздравления в файлы PDF" gets no section
    // (a folder chosen without it is not kept).
    bool pdfKept = false;
    writes.Step([&] {
        pdfKept = ReadIniSection(path_, settings::PdfSave.Section()).has_value();
    });
    if (pdfKept || v.pdf.save) {
        const Settings stored = Load();
        auto flag = [&](const SettingKey& k, bool now, bool before) {
            if (now != before || !Present(path_, k))
                integer(k, now ? 1 : 0);
        };
        flag(settings::PdfSave, v.pdf.save, stored.pdf.save);
        writes.Step([&] {
            if (v.pdf.folder != stored.pdf.folder || !Present(path_, settings::PdfFolder))
                WriteIniString(path_, settings::PdfFolder.Section(), settings::PdfFolder.Key(), v.pdf.folder);
        });
        flag(settings::PdfOnly, v.pdf.only, stored.pdf.only);
        flag(settings::PdfOneFile, v.pdf.oneFile, stored.pdf.oneFile);
    }

    // The sample window's place, once it was shown.
    if (v.sampleGeometry) {
        const QRect g = *v.sampleGeometry;
        if (Load().sampleGeometry != g) {
            integer(settings::SampleLeft, g.x());
            integer(settings::SampleTop, g.y());
            integer(settings::SampleWidth, g.width());
            integer(settings::SampleHeight, g.height());
        }
    }
    writes.Finish();
}

QString SettingsFile::StoreProblem(const SettingKey& key, const QString& value) const {
    return WriteIniStringProblem(path_, key.Section(), key.Key(), value);
}

QString SettingsNotSavedLine(int error) {
    QString why;
    QString todo;
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        why = QStringLiteral("на диске не хватает места");
        todo = QStringLiteral("Освободите место на диске");
        break;
    case EACCES:
    case EPERM:
    case EROFS:
        why = QStringLiteral("нет права записи в файл или его папку, или файл защищён от изменений");
        todo = QStringLiteral("Проверьте права доступа к файлу и папке");
        break;
    case EISDIR:
        why = QStringLiteral("на месте файла настроек находится папка");
        todo = QStringLiteral("Переименуйте или удалите эту папку");
        break;
    case ENOENT:
    case ENOTDIR:
        why = QStringLiteral("папки файла настроек нет");
        todo = QStringLiteral("Проверьте, что папка существует");
        break;
    default:
        why = error ? QString::fromLocal8Bit(std::strerror(error)) : QStringLiteral("ошибка записи");
        todo = QStringLiteral("Проверьте файл и папку");
        break;
    }
    return QStringLiteral("Настройки не сохранены: %1. %2, чтобы программа могла их сохранить.").arg(why, todo);
}
