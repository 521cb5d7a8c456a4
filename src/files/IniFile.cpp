#include "files/IniFile.h"

#include "files/FileTurn.h"
#include "os/ReplaceFile.h"
#include "util/Exceptions.h"
#include "util/Cp1251.h"
#include "util/Text.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr QByteArrayView kUtf8Bom("\xEF\xBB\xBF");

// The file's text: Windows-1251 bytes, or UTF-8 after a byte-order mark once a value needed it.
bool IsUtf8(const QByteArray& data) { return data.startsWith(kUtf8Bom); }

QString DecodeIn(const QByteArray& data, QByteArrayView bytes) {
    return IsUtf8(data) ? QString::fromUtf8(bytes) : DecodeCp1251(bytes);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

struct Span {
    qsizetype begin = 0;
    qsizetype end = 0;
    qsizetype size() const { return end - begin; }
};

Span TrimBlanks(const QByteArray& data, Span s) {
    while (s.begin < s.end && IsBlank(data[s.begin]))
        ++s.begin;
    while (s.end > s.begin && IsBlank(data[s.end - 1]))
        --s.end;
    return s;
}

// First ch in [begin, end), or -1; never looks past the line.
qsizetype IndexIn(const QByteArray& data, char ch, qsizetype begin, qsizetype end) {
    const void* hit = std::memchr(data.constData() + begin, ch, size_t(end - begin));
    return hit ? static_cast<const char*>(hit) - data.constData() : -1;
}

bool NameEquals(const QByteArray& data, Span name, const QString& wanted) {
    // Case folding keeps the length of every character the code page has.
    if (!IsUtf8(data) && name.size() != wanted.size())
        return false;
    return DecodeIn(data, QByteArrayView(data.constData() + name.begin, name.size()))
               .compare(wanted, Qt::CaseInsensitive) == 0;
}

// One line of the file: its bytes without the line break, where the next line begins, and the
// text with the blanks around it dropped.
struct Line {
    Span whole;
    qsizetype next = 0;
    bool terminated = false;
    Span text;
};

// Calls f(line) for each line after a byte-order mark, until f returns false.
template <class F>
void ForEachLine(const QByteArray& data, F&& f) {
    qsizetype pos = IsUtf8(data) ? kUtf8Bom.size() : 0;
    const qsizetype size = data.size();
    while (pos < size) {
        const qsizetype lf = data.indexOf('\n', pos);
        Line line;
        line.terminated = lf >= 0;
        qsizetype end = line.terminated ? lf : size;
        if (line.terminated && end > pos && data[end - 1] == '\r')
            --end;
        line.whole = {pos, end};
        line.next = line.terminated ? lf + 1 : size;
        line.text = TrimBlanks(data, line.whole);
        if (!f(line))
            return;
        pos = line.next;
    }
}

// The name of a section line "[name]" (blanks inside the brackets dropped); nothing for other lines.
std::optional<Span> SectionName(const QByteArray& data, const Line& line) {
    if (line.text.size() == 0 || data[line.text.begin] != '[')
        return std::nullopt;
    qsizetype close = IndexIn(data, ']', line.text.begin + 1, line.text.end);
    if (close < 0)
        close = line.text.end;
    return TrimBlanks(data, {line.text.begin + 1, close});
}

// An entry line "key = value" of a section: the key and the value, blanks around them dropped.
struct Entry {
    Span key, value;
};
std::optional<Entry> EntryOf(const QByteArray& data, const Line& line) {
    if (line.text.size() == 0 || data[line.text.begin] == ';' || data[line.text.begin] == '[')
        return std::nullopt;
    const qsizetype eq = IndexIn(data, '=', line.text.begin, line.text.end);
    if (eq < 0)
        return std::nullopt;
    return Entry{TrimBlanks(data, {line.text.begin, eq}), TrimBlanks(data, {eq + 1, line.text.end})};
}

// Where a key lives in the file, or where it would go.
struct Location {
    bool sectionFound = false;
    bool keyFound = false;
    Span keyLine;             // the key's line without its line break
    Span value;               // the key's value, blanks around it dropped
    qsizetype insertAt = 0;   // where a missing key's line goes: after the section's last entry
    bool insertAfterUnterminated = false; // the line before insertAt has no line break
};

Location Find(const QByteArray& data, const QString& section, const QString& key) {
    Location loc;
    bool inSection = false;
    ForEachLine(data, [&](const Line& line) {
        if (const auto name = SectionName(data, line)) {
            if (inSection)
                return false; // only the first section of that name counts
            if (NameEquals(data, *name, section)) {
                inSection = true;
                loc.sectionFound = true;
                loc.insertAt = line.next;
                loc.insertAfterUnterminated = !line.terminated;
            }
        } else if (const auto entry = inSection ? EntryOf(data, line) : std::nullopt) {
            loc.insertAt = line.next;
            loc.insertAfterUnterminated = !line.terminated;
            if (NameEquals(data, entry->key, key)) {
                loc.keyFound = true;
                loc.keyLine = line.whole;
                loc.value = entry->value;
                return false;
            }
        }
        return true;
    });
    return loc;
}

// False with errno set when the file cannot be read (a folder in its place gives EISDIR). A pipe
// or a device in its place is no settings file: it is not waited on.
bool ReadWholeFile(const QString& file, QByteArray& data) {
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    data.clear();
    struct stat st;
    if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return false;
    }
    if (::fstat(fd, &st) == 0 && st.st_size > 0)
        data.reserve(qsizetype(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return false;
        }
        if (n == 0)
            break;
        data.append(buffer, n);
    }
    ::close(fd);
    return true;
}

QString Unquote(QString v) {
    if (v.size() >= 2 && v.front() == v.back() && (v.front() == u'"' || v.front() == u'\''))
        return v.mid(1, v.size() - 2);
    return v;
}

// The written form of a value that reads back as the same text: quotes are put around it
// when the reader would otherwise drop its outer tabs or a pair of quotes of its own.
QString WrittenForm(const QString& v) {
    if (v.isEmpty())
        return v;
    const bool outerTab = v.front() == u'\t' || v.back() == u'\t';
    const bool ownQuotes = v.size() >= 2 && v.front() == v.back() && (v.front() == u'"' || v.front() == u'\'');
    return outerTab || ownQuotes ? u'"' + v + u'"' : v;
}

QString CannotStoreMessage(const QString& file, const QString& section, const QString& key, const QString& value,
                           const QString& reason) {
    return QStringLiteral("Не удалось записать в файл настроек %1 значение [%2] %3 = «%4»: %5")
        .arg(file, section, key, value, reason);
}

// Why the text cannot stand in the file, or an empty text when it can. A character that
// Windows-1251 lacks is no reason: the file is then written in UTF-8.
QString CannotStoreReason(const QString& text) {
    if (const qsizetype bad = FirstLoneSurrogate(text); bad >= 0)
        return QStringLiteral("знак %1 нельзя сохранить в файле настроек").arg(CharacterName(text, bad));
    if (text.contains(u'\r') || text.contains(u'\n'))
        return QStringLiteral("перевод строки нельзя сохранить в файле настроек");
    return {};
}

// The file's bytes in UTF-8 after a byte-order mark (from Windows-1251 unless they are so already).
QByteArray AsUtf8(const QByteArray& data) {
    if (IsUtf8(data))
        return data;
    return kUtf8Bom.toByteArray() + DecodeCp1251(data).toUtf8();
}

// Windows-1251 while every character of the file has a byte there; UTF-8 after a mark otherwise.
QByteArray InBestEncoding(const QByteArray& data) {
    if (!IsUtf8(data))
        return data;
    qsizetype bad = -1;
    const QByteArray narrow = EncodeCp1251(QString::fromUtf8(QByteArrayView(data).sliced(kUtf8Bom.size())), &bad);
    return bad < 0 ? narrow : data;
}

[[noreturn]] void CannotWrite(const QString& file, int error) {
    throw EIniFileException(QStringLiteral("Unable to write to ") + file, error);
}

// The file read whole for a change, in this program's turn (FileTurn.h), and written back whole.
class Change {
public:
    explicit Change(const QString& file) : file_(file), turn_(file, O_RDONLY), exists_(QFileInfo::exists(file)) {
        if (exists_ && !ReadWholeFile(file, data))
            CannotWrite(file, errno); // never drop what we cannot read
    }
    void Write() {
        const FileWrite written = ReplaceFileContent(file_, InBestEncoding(data));
        if (!written.Ok())
            CannotWrite(file_, written.error);
    }

    QByteArray data;

private:
    QString file_;
    FileTurn turn_;
    bool exists_;
};

// The message a write of the value raises, or an empty text when it can be written. The value
// is the one the writer stores, after TrimSpaces.
QString StoreProblem(const QString& file, const QString& section, const QString& key, const QString& value) {
    for (const QString& text : {section, key, WrittenForm(value)}) {
        const QString reason = CannotStoreReason(text);
        if (!reason.isEmpty())
            return CannotStoreMessage(file, section, key, value, reason);
    }
    return {};
}

void WriteValue(const QString& file, const QString& section, const QString& key, const QString& value) {
    const QString problem = StoreProblem(file, section, key, value);
    if (!problem.isEmpty())
        throw EIniFileException(problem);
    Change change(file);
    QByteArray& data = change.data;
    const QString written = WrittenForm(value);
    bool fits = true;
    for (const QString& text : {section, key, written}) {
        qsizetype bad = -1;
        EncodeCp1251(text, &bad);
        fits = fits && bad < 0;
    }
    if (!fits)
        data = AsUtf8(data);
    auto encode = [&](const QString& text) { return IsUtf8(data) ? text.toUtf8() : EncodeCp1251(text); };
    const QByteArray sectionBytes = encode(section);
    const QByteArray entry = encode(key) + '=' + encode(written);

    const Location loc = Find(data, section, key);
    if (loc.keyFound) {
        data.replace(loc.keyLine.begin, loc.keyLine.size(), entry);
    } else if (loc.sectionFound) {
        QByteArray insert = entry + "\r\n";
        if (loc.insertAfterUnterminated)
            insert.prepend("\r\n");
        data.insert(loc.insertAt, insert);
    } else {
        if (!data.isEmpty()) {
            if (!data.endsWith('\n'))
                data += "\r\n";
            // Blank line before the new section unless the file already ends with one.
            qsizetype end = data.size() - 1;
            if (end > 0 && data[end - 1] == '\r')
                --end;
            const qsizetype start = end == 0 ? 0 : data.lastIndexOf('\n', end - 1) + 1;
            if (TrimBlanks(data, {start, end}).size() > 0)
                data += "\r\n";
        }
        data += '[' + sectionBytes + "]\r\n" + entry + "\r\n";
    }
    change.Write();
}

int HexDigit(QChar c) {
    if (c >= u'0' && c <= u'9')
        return c.unicode() - '0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - 'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - 'A' + 10;
    return -1;
}

} // namespace

void RemoveIniSection(const QString& file, const QString& section) {
    if (!QFileInfo::exists(file))
        return;
    Change change(file);
    QByteArray& data = change.data;
    qsizetype start = -1, stop = -1;
    qsizetype afterLastFilled = IsUtf8(data) ? kUtf8Bom.size() : 0; // where the blank lines before a line begin
    ForEachLine(data, [&](const Line& line) {
        if (const auto name = SectionName(data, line)) {
            if (start >= 0) {
                stop = line.whole.begin;
                return false;
            }
            if (NameEquals(data, *name, section))
                start = line.whole.begin;
        }
        if (line.text.size() > 0 && start < 0)
            afterLastFilled = line.next;
        return true;
    });
    const qsizetype size = data.size();
    if (start < 0)
        return;
    // A section at the end takes the blank line that was put before it along.
    if (stop < 0) {
        stop = size;
        start = afterLastFilled;
    }
    data.remove(start, stop - start);
    change.Write();
}

void RemoveIniKey(const QString& file, const QString& section, const QString& key) {
    if (!QFileInfo::exists(file))
        return;
    Change change(file);
    QByteArray& data = change.data;
    const Location loc = Find(data, section, key);
    if (!loc.keyFound)
        return;
    qsizetype end = loc.keyLine.end;
    if (end < data.size() && data[end] == '\r')
        ++end;
    if (end < data.size() && data[end] == '\n')
        ++end;
    data.remove(loc.keyLine.begin, end - loc.keyLine.begin);
    change.Write();
}

std::optional<QList<IniEntry>> ReadIniSection(const QString& file, const QString& section) {
    QList<IniEntry> entries;
    QByteArray data;
    if (!ReadWholeFile(file, data))
        return std::nullopt;
    bool found = false;
    bool inSection = false;
    ForEachLine(data, [&](const Line& line) {
        if (const auto name = SectionName(data, line)) {
            if (inSection)
                return false;
            inSection = NameEquals(data, *name, section);
            found = found || inSection;
            return true;
        }
        const auto entry = inSection ? EntryOf(data, line) : std::nullopt;
        if (!entry)
            return true;
        const QString key = DecodeIn(data, QByteArrayView(data.constData() + entry->key.begin, entry->key.size()));
        if (std::any_of(entries.begin(), entries.end(),
                        [&](const IniEntry& e) { return e.key.compare(key, Qt::CaseInsensitive) == 0; }))
            return true; // of duplicate keys the first one counts
        const QString v = DecodeIn(data, QByteArrayView(data.constData() + entry->value.begin, entry->value.size()));
        entries.push_back({key, Unquote(v.isNull() ? QStringLiteral("") : v).left(IniValueLimit)});
        return true;
    });
    if (!found)
        return std::nullopt;
    return entries;
}

std::optional<IniValueSpan> FindIniValue(const QByteArray& data, const QString& section, const QString& key) {
    const Location loc = Find(data, section, key);
    if (!loc.keyFound)
        return std::nullopt;
    return IniValueSpan{loc.value.begin, loc.value.size()};
}

QString ReadIniValue(const QString& file, const QString& section, const QString& key) {
    QByteArray data;
    if (!ReadWholeFile(file, data))
        return {};
    const Location loc = Find(data, section, key);
    if (!loc.keyFound)
        return {};
    QString v = DecodeIn(data, QByteArrayView(data.constData() + loc.value.begin, loc.value.size()));
    if (v.isNull())
        v = QStringLiteral("");
    return Unquote(v).left(IniValueLimit);
}

QString ReadIniString(const QString& file, const QString& section, const QString& key) {
    return TrimSpaces(ReadIniValue(file, section, key));
}

qint32 ReadIniInteger(const QString& file, const QString& section, const QString& key) {
    qint32 v = -1;
    if (!ParseIniInteger(ReadIniValue(file, section, key), v))
        return -1;
    return v;
}

void WriteIniString(const QString& file, const QString& section, const QString& key, const QString& value) {
    WriteValue(file, section, key, TrimSpaces(value));
}

QString WriteIniStringProblem(const QString& file, const QString& section, const QString& key,
                              const QString& value) {
    return StoreProblem(file, section, key, TrimSpaces(value));
}

void WriteIniInteger(const QString& file, const QString& section, const QString& key, qint32 value) {
    WriteValue(file, section, key, QString::number(value));
}

bool ParseIniInteger(QStringView text, qint32& out) {
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && text[i] == u' ')
        ++i;
    if (i >= n)
        return false;

    qsizetype digits = -1; // start of hexadecimal digits
    if (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')
        digits = i + 1;
    else if (text[i] == u'0' && i + 1 < n && (text[i + 1] == u'x' || text[i + 1] == u'X'))
        digits = i + 2;

    if (digits >= 0) {
        if (digits >= n)
            return false;
        i = digits;
        while (i < n && text[i] == u'0')
            ++i;
        quint32 value = 0;
        int count = 0;
        for (; i < n; ++i) {
            const int d = HexDigit(text[i]);
            if (d < 0 || ++count > 8)
                return false;
            value = value << 4 | quint32(d);
        }
        out = qint32(value);
        return true;
    }

    bool negative = false;
    if (text[i] == u'+' || text[i] == u'-') {
        negative = text[i] == u'-';
        ++i;
    }
    if (i >= n)
        return false;
    qint64 value = 0;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + (c.unicode() - '0');
        if (value > qint64(1) << 31) // stays small however many digits follow
            value = (qint64(1) << 31) + 1;
    }
    if (negative)
        value = -value;
    if (value < -(qint64(1) << 31) || value > (qint64(1) << 31) - 1)
        return false;
    out = qint32(value);
    return true;
}
