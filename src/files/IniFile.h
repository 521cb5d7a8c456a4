#pragma once
// The settings file helpers: each call opens the profile (INI) file, handles one value and
// keeps nothing. The file is Windows-1251 text with CR LF lines while every character in it has
// a byte there; a value that needs more turns the file into UTF-8 after a byte-order mark (and
// back again once no such value is left). Both read back the same.
//
// Reading: section and key names match without regard to letter case, and spaces and tabs
// around them (inside the brackets too) do not count; lines whose first non-blank character
// is ';' are comments; of duplicate sections or keys the first one counts. The value is the
// text after the first '=' without the spaces and tabs around it, with one pair of enclosing
// double or single quotes removed, and at most 2047 characters of it.
//
// Writing replaces the whole file (write beside it, then rename), keeping every line it does
// not change byte for byte; two copies of the program take turns at it (FileTurn.h). Failures raise
// EIniFileException, with the system's error number.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

QString ReadIniString(const QString& file, const QString& section, const QString& key);
void WriteIniString(const QString& file, const QString& section, const QString& key, const QString& value);
// The error text WriteIniString would raise because the file cannot hold the value (a character
// outside Windows-1251, a line break), or an empty text when the value can be written. Lets a
// caller tell the user at once instead of at the write.
QString WriteIniStringProblem(const QString& file, const QString& section, const QString& key, const QString& value);
qint32 ReadIniInteger(const QString& file, const QString& section, const QString& key);
void WriteIniInteger(const QString& file, const QString& section, const QString& key, qint32 value);

// Removes the key's line from the first section of that name; nothing when it is missing.
void RemoveIniKey(const QString& file, const QString& section, const QString& key);

// The keys of the first section of that name, in their order, with their values as the readers
// see them before TrimSpaces (of duplicate keys the first one); nothing when the file or the
// section is missing.
struct IniEntry {
    QString key;
    QString value;
};
std::optional<QList<IniEntry>> ReadIniSection(const QString& file, const QString& section);

// Removes the first section of that name with all its lines (and, at the file's end, the blank
// line before it), keeping every other byte. Nothing to do when the file or the section is missing.
void RemoveIniSection(const QString& file, const QString& section);

// The integer syntax: leading spaces; then "$", "x", "X", "0x" or "0X" and hexadecimal digits
// (leading zeros, then at most 8 digits, the bit pattern taken as signed), or an optional sign
// and decimal digits within the 32-bit range; nothing after the digits.
bool ParseIniInteger(QStringView text, qint32& out);

// The value of a key as the readers see it before TrimSpaces; null when the file, the section
// or the key is missing (an existing key with nothing after '=' gives an empty, non-null text).
QString ReadIniValue(const QString& file, const QString& section, const QString& key);

// Where the value of a key lies in the file's bytes (blanks around it left out): its offset and
// length; nothing when the section or the key is missing.
struct IniValueSpan {
    qsizetype offset = 0;
    qsizetype length = 0;
};
std::optional<IniValueSpan> FindIniValue(const QByteArray& data, const QString& section, const QString& key);

// The longest value that is read.
inline constexpr qsizetype IniValueLimit = 2047;
