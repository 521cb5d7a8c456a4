#pragma once
// Recipient list files: the editor's text with lines separated by CR LF, as Windows-1251 bytes or,
// for a list written in UTF-8 (by any Linux editor), as UTF-8, each saved back as it was read.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

enum class ListEncoding {
    Windows1251, // every byte a character: whatever is not UTF-8 loads so, nothing lost
    Utf8,
    Utf8WithBom, // the byte-order mark is kept for the save
};

// The text a list file loads as: lone CR and lone LF become CR LF, and the text ends before the
// first zero byte. capacity is the most characters the editor takes; a longer text (or a file of
// more bytes) raises EOutOfResources before the file is read whole. encoding, when given, is set
// to the encoding the file was read in. Raises EFOpenError.
QString LoadListFile(const QString& path, qsizetype capacity, ListEncoding* encoding = nullptr);

// Writes the whole text in the encoding (see ReplaceFileContent: into the file itself where a
// rename would lose its owner, links or folder). The old file keeps its text unless the new one
// is complete. Raises EEncodingError (nothing written) for a character the encoding cannot hold,
// EFCreateError, EWriteError.
void SaveListFile(const QString& path, const QString& text, ListEncoding encoding = ListEncoding::Windows1251);

// CR LF stays, a lone CR or a lone LF becomes CR LF, every other byte is copied.
QByteArray NormaliseLineBreaks(QByteArrayView bytes);

// The text that a file's bytes load as (normalised, cut before the first zero byte), and the
// encoding they are read in: UTF-8 when they are valid UTF-8 and hold a byte above 127 (a
// byte-order mark is one), else Windows-1251.
QString ListFileText(QByteArrayView bytes, ListEncoding* encoding = nullptr);

// The bytes a text is saved as; raises EEncodingError naming the first line that holds a character
// the encoding cannot hold.
QByteArray ListFileBytes(const QString& text, ListEncoding encoding = ListEncoding::Windows1251);
