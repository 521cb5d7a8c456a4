#pragma once
// Recipient list files: the editor's text as Windows-1251 bytes, lines separated by CR LF.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The text a list file loads as: lone CR and lone LF become CR LF, and the text ends before the
// first zero byte. capacity is the most characters the editor takes; a longer text raises
// EOutOfResources before the file is read whole. Raises EFOpenError.
QString LoadListFile(const QString& path, qsizetype capacity);

// Writes the whole text (see ReplaceFileContent: into the file itself where a rename would lose its
// owner, links or folder). The old file keeps its text unless the new one is complete.
// Raises EEncodingError (nothing written) for a character the code page cannot hold,
// EFCreateError, EWriteError.
void SaveListFile(const QString& path, const QString& text);

// CR LF stays, a lone CR or a lone LF becomes CR LF, every other byte is copied.
QByteArray NormaliseLineBreaks(QByteArrayView bytes);

// The text that a file's bytes load as (normalised, cut before the first zero byte).
QString ListFileText(QByteArrayView bytes);

// The bytes a text is saved as; raises EEncodingError naming the first line that the code page
// cannot hold.
QByteArray ListFileBytes(const QString& text);
