#pragma once
// Recipient list files: the editor's text as Windows-1251 bytes, lines separated by CR LF.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class TMemo;

// Replaces the editor's text with the file's. Lone CR and lone LF become CR LF; the text ends
// before the first zero byte. When that text equals the editor's, the editor is left alone.
// Raises EFOpenError, EOutOfResources.
void LoadListFile(TMemo& memo, const QString& path);

// Writes the editor's whole text. The old file stays as it was unless the new one is complete.
// Raises EEncodingError (nothing written) for a character the code page cannot hold,
// EFCreateError, EWriteError.
void SaveListFile(const TMemo& memo, const QString& path);

// CR LF stays, a lone CR or a lone LF becomes CR LF, every other byte is copied.
QByteArray NormaliseLineBreaks(QByteArrayView bytes);

// The text that a file's bytes load as (normalised, cut before the first zero byte).
QString ListFileText(QByteArrayView bytes);

// The bytes a text is saved as; raises EEncodingError naming the first line that the code page
// cannot hold.
QByteArray ListFileBytes(const QString& text);
