#pragma once
// The greetings kept as PDF files in a folder of the user's: a file per person named after them,
// and one file holding the whole run. Their names are made safe for any system the files may
// travel to, two files of one run never share a name, and every file appears whole or not at all.
#include "util/Exceptions.h"

#include <QString>
#include <QStringList>

// A file of the folder could not be written: the message names the folder and what to do.
class EPdfFileError : public Exception {
    using Exception::Exception;
};

// The name part ("<name>" of "<name>.pdf") a person's name makes: '/', '\', ':', '*', '?', '"',
// '<', '>', '|' and control characters become '_'; leading dots and trailing dots and spaces
// go; the device names of Windows (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, in any letter case)
// get a '_' after them; at most 200 bytes (UTF-8), cut between two characters; never empty
// ("Без имени").
QString SafeFileName(const QString& name);

// The most bytes SafeFileName leaves.
inline constexpr int kMaxFileNameBytes = 200;

// The run file's name part: the list file's name without its extension, or "Поздравления" when
// there is no list file; then as SafeFileName makes it.
QString RunFileName(const QString& listFile);

// The file names ("<part>.pdf") for these name parts in their order: a part met before in the
// run (in any letter case, as the systems that ignore case would meet it) gets " (2)", " (3)",
// ... before ".pdf". With `pastFilesIn` set, a name whose file is there in that folder also
// takes the next free number. `taken`: names the run has given already.
QStringList PdfFileNames(const QStringList& parts, const QString& pastFilesIn = {}, const QStringList& taken = {});

// How many of these names (in `folder`) are there already, as files, links or anything else.
int ExistingFiles(const QString& folder, const QStringList& names);

// The folder made when missing. Raises EPdfFileError.
void MakePdfFolder(const QString& folder);

// Writes `content` as `folder`/`name`: under a temporary name in the folder, flushed, then put in
// place; whatever has that name is replaced when `replace` (a link itself, never what it points
// to), else left alone (EPdfFileError). Nothing half-written stays on any failure. Raises
// EPdfFileError.
void WritePdfFile(const QString& folder, const QString& name, const QByteArray& content, bool replace);

// The pages of `inputs`, in their order, joined into `folder`/`name` as WritePdfFile puts a file
// in place. Raises EPdfFileError.
void JoinPdfFiles(const QStringList& inputs, const QString& folder, const QString& name, bool replace);

// The folder the files go to unless the user chose another: "Поздравления" in the user's
// documents folder (as xdg-user-dir DOCUMENTS names it), else in the home folder.
QString DefaultPdfFolder();
