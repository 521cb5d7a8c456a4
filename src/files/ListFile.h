#pragma once
// Recipient list files: the editor's text (lines separated by CR LF) in the encoding and with the
// line breaks the file was read with, so that a list saved again keeps its bytes. A new list is
// Windows-1251 with CR LF; a text the encoding cannot hold is saved as UTF-8 instead.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

enum class ListEncoding {
    Windows1251, // every byte a character: whatever is not UTF-8 or UTF-16 loads so, nothing lost
    Utf8,
    Utf8WithBom, // the byte-order mark is kept for the save
    Utf16LE,     // with its byte-order mark, as Windows Notepad writes "Unicode"
    Utf16BE,     // with its byte-order mark
};

enum class LineBreak { CrLf, Lf, Cr };

// How a list is written: a file keeps the format it was read in.
struct ListFormat {
    ListEncoding encoding = ListEncoding::Windows1251;
    LineBreak lineBreak = LineBreak::CrLf;

    ListFormat() = default;
    ListFormat(ListEncoding e, LineBreak b = LineBreak::CrLf) : encoding(e), lineBreak(b) {}
    bool operator==(const ListFormat&) const = default;
};

// What a list file loads as.
struct ListText {
    QString text;         // lines separated by CR LF
    ListFormat format;    // the encoding and line break it was read with
    int zeroByteLine = 0; // the first line (from 1) that held a zero byte, read as a space; 0 for none
};

// The text a file's bytes load as. The encoding: UTF-16 when they begin with its byte-order mark,
// UTF-8 when they are valid UTF-8 and hold a byte above 127 (its byte-order mark is one), else
// Windows-1251. The line break: the file's first one (CR LF when it has none); CR LF, a lone CR
// and a lone LF all break lines. A zero byte is read as a space.
ListText ReadListBytes(QByteArrayView bytes);

// ReadListBytes of the file. capacity is the most characters the editor takes; a longer text
// (or a file too large to hold fewer) raises EOutOfResources before the file is read whole.
// Raises EFOpenError.
ListText LoadListFile(const QString& path, qsizetype capacity);

// The format a text is written in: the one asked for, or UTF-8 with the same line break when the
// encoding cannot hold every character of the text.
ListFormat SavedFormat(const QString& text, ListFormat format);

// The bytes a text is saved as, in SavedFormat(text, format); raises EEncodingError only for a
// text that no encoding can hold (a surrogate without its partner), naming its line.
QByteArray ListFileBytes(const QString& text, ListFormat format = {});

// Writes the whole text as ListFileBytes makes it (see ReplaceFileContent: into the file itself
// where a rename would lose its owner, links or folder) and returns the format it was written
// in. The old file keeps its text unless the new one is complete. Raises EEncodingError (nothing
// written), EFCreateError, EWriteError.
ListFormat SaveListFile(const QString& path, const QString& text, ListFormat format = {});

// CR LF stays, a lone CR or a lone LF becomes CR LF, every other byte is copied.
QByteArray NormaliseLineBreaks(QByteArrayView bytes);

// A line beginning with '#' (spaces before it aside) is a note in the list: never printed, never
// counted as a line of the run.
bool IsNoteLine(QStringView line);

// Russian words for a size in bytes: "512 байт", "12 800 байт (12,5 КБ)", "3 221 225 472 байт (3,0 ГБ)".
QString SizeText(qint64 bytes);
