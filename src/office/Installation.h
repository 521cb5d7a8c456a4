#pragma once
// What of the office's installation Velmora needs besides its program: the word processor's own
// library and settings schema, and the import filter for a template's format. A LibreOffice
// without them starts and answers, yet opens no template: that is told before anything starts.
#include <QString>

namespace office {

// Where Debian installs the office's program.
inline constexpr const char* kOfficeProgram = "/usr/lib/libreoffice/program/soffice";

// The folder of the office's program files: that of kOfficeProgram, else of the soffice found
// on PATH (links followed); empty when there is none.
QString OfficeProgramFolder();

// The first file the office in `programFolder` lacks to open `templatePath` (its format
// decides the filter); empty when nothing is missing. An empty template path asks about the
// word processor alone.
QString MissingOfficeFile(const QString& programFolder, const QString& templatePath = QString());

// The first file the office in `programFolder` lacks to read the spreadsheet `tablePath` (the
// spreadsheet program of package libreoffice-calc, and the import filter of its format).
QString MissingTableFile(const QString& programFolder, const QString& tablePath);

} // namespace office
