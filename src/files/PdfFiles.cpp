#include "files/PdfFiles.h"

#include "os/Folders.h"
#include "os/ReplaceFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTextStream>

#include <qpdf/ClosedFileInputSource.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFSystemError.hh>
#include <qpdf/QPDFWriter.hh>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kNoName = QStringLiteral("Без имени");
const QString kRunFileDefault = QStringLiteral("Поздравления");
// A run's file joins this many files or fewer with all of them open at once (a system allows a
// program about a thousand open files).
constexpr qsizetype kInputsKeptOpen = 200;

bool Unsafe(char32_t c) {
    switch (c) {
    case U'/': case U'\\': case U':': case U'*': case U'?': case U'"': case U'<': case U'>': case U'|':
        return true;
    default:
        // C0, DEL and C1: what no name should hold.
        return c < 0x20 || (c >= 0x7f && c <= 0x9f);
    }
}

// A name that Windows takes for a device, whatever follows its first dot.
bool IsDeviceName(const QString& stem) {
    const QString s = stem.toUpper();
    if (s == u"CON" || s == u"PRN" || s == u"AUX" || s == u"NUL")
        return true;
    return s.size() == 4 && (s.startsWith(u"COM") || s.startsWith(u"LPT")) && s[3] >= u'1' && s[3] <= u'9';
}

void DropTrailingDotsAndSpaces(QString& s) {
    while (!s.isEmpty() && (s.back() == u'.' || s.back() == u' '))
        s.chop(1);
}

// Whole characters from the end go until the UTF-8 form fits.
void CutToBytes(QString& s, int bytes) {
    while (s.toUtf8().size() > bytes) {
        s.chop(1);
        if (!s.isEmpty() && s.back().isHighSurrogate())
            s.chop(1);
    }
}

QString Native(const QString& folder) { return QDir::toNativeSeparators(folder); }
QString Quoted(const QString& s) { return u'«' + s + u'»'; }

QString SystemText(int error) {
    QString text = QString::fromLocal8Bit(std::strerror(error));
    while (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

// What the user reads for a file that could not be put into the folder, and what to do.
[[noreturn]] void Fail(const QString& folder, const QString& name, int error) {
    const QString where = Quoted(Native(folder));
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        throw EPdfFileError(QStringLiteral("На диске нет места для файла PDF %1 в папке %2. Освободите место на "
                                           "диске и повторите печать")
                                .arg(Quoted(name), where));
    case ENOENT:
    case ENOTDIR:
        throw EPdfFileError(QStringLiteral("Папка для файлов PDF %1 не найдена. Создайте её или выберите другую "
                                           "папку на странице «Настройка» и повторите печать")
                                .arg(where));
    case EACCES:
    case EPERM:
    case EROFS:
        throw EPdfFileError(QStringLiteral("В папку %1 нельзя записать файлы PDF. Разрешите запись в неё или "
                                           "выберите другую папку на странице «Настройка» и повторите печать")
                                .arg(where));
    case EEXIST:
        throw EPdfFileError(QStringLiteral("В папке %1 уже есть файл %2. Повторите печать").arg(where, Quoted(name)));
    default:
        throw EPdfFileError(QStringLiteral("Не удаётся записать файл PDF %1 в папку %2: %3. Проверьте папку и "
                                           "повторите печать")
                                .arg(Quoted(name), where, SystemText(error)));
    }
}

// A folder of our own inside `folder`, for a file being made there; gone with the object.
class WorkFolder {
public:
    explicit WorkFolder(const QString& folder, const QString& name) {
        QByteArray pattern = QFile::encodeName(folder) + "/.~velmora-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            Fail(folder, name, errno);
        path_ = QFile::decodeName(pattern);
    }
    ~WorkFolder() { QDir(path_).removeRecursively(); }
    QString Path() const { return path_; }

private:
    QString path_;
};

} // namespace

QString SafeFileName(const QString& name) {
    QString safe;
    for (char32_t c : name.toUcs4())
        safe += Unsafe(c) ? QString(u'_') : QString::fromUcs4(&c, 1);
    qsizetype lead = 0;
    while (lead < safe.size() && safe[lead] == u'.')
        ++lead;
    safe.remove(0, lead);
    CutToBytes(safe, kMaxFileNameBytes);
    DropTrailingDotsAndSpaces(safe);
    const qsizetype dot = safe.indexOf(u'.');
    if (IsDeviceName(dot < 0 ? safe : safe.left(dot))) {
        safe.insert(dot < 0 ? safe.size() : dot, u'_');
        while (safe.toUtf8().size() > kMaxFileNameBytes) {
            CutToBytes(safe, int(safe.toUtf8().size()) - 1);
            DropTrailingDotsAndSpaces(safe);
        }
    }
    return safe.isEmpty() ? kNoName : safe;
}

QString RunFileName(const QString& listFile) {
    const QString base = QFileInfo(listFile).completeBaseName();
    return SafeFileName(listFile.isEmpty() || base.isEmpty() ? kRunFileDefault : base);
}

QStringList PdfFileNames(const QStringList& parts, const QString& pastFilesIn, const QStringList& given) {
    QSet<QString> taken;
    for (const QString& name : given)
        taken.insert(name.toCaseFolded());
    QStringList names;
    for (const QString& part : parts) {
        for (int n = 1;; ++n) {
            const QString name = (n == 1 ? part : part + QStringLiteral(" (%1)").arg(n)) + QStringLiteral(".pdf");
            if (taken.contains(name.toCaseFolded()))
                continue;
            if (!pastFilesIn.isEmpty() && ExistingFiles(pastFilesIn, {name}) > 0)
                continue;
            taken.insert(name.toCaseFolded());
            names << name;
            break;
        }
    }
    return names;
}

int ExistingFiles(const QString& folder, const QStringList& names) {
    int n = 0;
    for (const QString& name : names) {
        struct stat st;
        if (::lstat(QFile::encodeName(folder + u'/' + name).constData(), &st) == 0)
            ++n;
    }
    return n;
}

void MakePdfFolder(const QString& folder) {
    const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // Each missing folder on the way, as the user's own folders are made.
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    QString at;
    for (const QString& part : parts) {
        at += u'/' + part;
        struct stat st;
        if (::stat(QFile::encodeName(at).constData(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                Fail(folder, QString(), ENOTDIR);
            continue;
        }
        if (::mkdir(QFile::encodeName(at).constData(), 0777) != 0 && errno != EEXIST)
            Fail(at == path ? folder : at, QString(), errno == ENOENT ? EACCES : errno);
    }
}

void WritePdfFile(const QString& folder, const QString& name, const QByteArray& content, bool replace) {
    const QString path = folder + u'/' + name;
    const FileWrite written = replace ? PutFileContent(path, content) : CreateFileContent(path, content);
    if (!written.Ok())
        Fail(folder, name, written.result == ReplaceFileResult::Exists ? EEXIST : written.error);
}

void JoinPdfFiles(const QStringList& inputs, const QString& folder, const QString& name, bool replace) {
    const WorkFolder work(folder, name);
    const QString joined = work.Path() + QStringLiteral("/joined.pdf");
    int error = 0;
    try {
        QPDF out;
        out.setSuppressWarnings(true);
        out.emptyPDF();
        QPDFPageDocumentHelper pages(out);
        // A file is read again as its pages are written out: only so many stay open meanwhile.
        const bool keepOpen = inputs.size() <= kInputsKeptOpen;
        std::vector<std::shared_ptr<QPDF>> sources;
        for (const QString& input : inputs) {
            auto file = std::make_shared<ClosedFileInputSource>(QFile::encodeName(input).constData());
            file->stayOpen(true);
            auto pdf = std::make_shared<QPDF>();
            pdf->setSuppressWarnings(true);
            pdf->processInputSource(file);
            for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(*pdf).getAllPages())
                pages.addPage(page, false);
            file->stayOpen(keepOpen);
            sources.push_back(std::move(pdf));
        }
        // Written through a stream of ours: qpdf takes a write that the disk could not hold for
        // done, so every error is looked at here.
        const int fd = ::open(QFile::encodeName(joined).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0)
            Fail(folder, name, errno);
        FILE* stream = ::fdopen(fd, "wb");
        if (!stream) {
            error = errno;
            ::close(fd);
            Fail(folder, name, error);
        }
        try {
            QPDFWriter writer(out);
            writer.setOutputFile(QFile::encodeName(joined).constData(), stream, false);
            writer.write();
        } catch (...) {
            error = errno;
            std::fclose(stream);
            throw;
        }
        if (std::fflush(stream) != 0 || std::ferror(stream))
            error = errno ? errno : EIO;
        else if (::fsync(fd) != 0)
            error = errno;
        if (std::fclose(stream) != 0 && !error)
            error = errno ? errno : EIO;
    } catch (const EPdfFileError&) {
        throw;
    } catch (const QPDFSystemError& e) {
        Fail(folder, name, e.getErrno() ? e.getErrno() : EIO);
    } catch (const std::exception& e) {
        if (error)
            Fail(folder, name, error);
        throw EPdfFileError(QStringLiteral("Не удаётся собрать общий файл PDF %1 в папке %2 (%3). Повторите печать")
                                .arg(Quoted(name), Quoted(Native(folder)), QString::fromLocal8Bit(e.what())));
    }
    if (error)
        Fail(folder, name, error);
    const FileWrite put = PutFile(joined, folder + u'/' + name, replace);
    if (!put.Ok())
        Fail(folder, name, put.result == ReplaceFileResult::Exists ? EEXIST : put.error);
}

QString DefaultPdfFolder() {
    const QString home = QDir::homePath();
    QString documents = home;
    // The user's folders as xdg-user-dirs keeps them: XDG_DOCUMENTS_DIR="$HOME/..." or an absolute path.
    const QString config = qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME") ? home + QStringLiteral("/.config")
                                                                          : qEnvironmentVariable("XDG_CONFIG_HOME");
    QFile dirs(config + QStringLiteral("/user-dirs.dirs"));
    if (dirs.open(QIODevice::ReadOnly)) {
        QTextStream in(&dirs);
        while (!in.atEnd()) {
            const QString line = in.readLine().trimmed();
            if (!line.startsWith(QStringLiteral("XDG_DOCUMENTS_DIR=")))
                continue;
            QString value = line.mid(line.indexOf(u'=') + 1);
            if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
                value = value.mid(1, value.size() - 2);
            if (value.startsWith(QStringLiteral("$HOME")))
                value = home + value.mid(5);
            // The documents folder set to the home folder itself means none of its own.
            if (value.startsWith(u'/') && QDir::cleanPath(value) != QDir::cleanPath(home))
                documents = QDir::cleanPath(value);
        }
    }
    return documents + QStringLiteral("/Поздравления");
}
