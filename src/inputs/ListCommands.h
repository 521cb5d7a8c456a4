#pragma once
// The open and save commands of the recipient list, on the list's text.
#include <QString>
#include <optional>

class TOpenDialog;
class TSaveDialog;

// Open (serves SpeedButton2Click): OD2 starts in the folder of its file name; a picked file that
// does not exist is reported. Returns the loaded text, for the editor, or nothing when nothing was
// loaded; on success SD1 and ListFileName take the picked path. Errors of the load pass through.
std::optional<QString> OpenList(TOpenDialog& OD2, TSaveDialog& SD1, QString& ListFileName, qsizetype capacity);

// Save (serves SpeedButton3Click): SD1 starts in the folder of its file name; on success
// ListFileName and OD2 take the picked path. Errors of the save pass through.
void SaveList(TSaveDialog& SD1, TOpenDialog& OD2, const QString& text, QString& ListFileName);

// The folder a dialog starts in: the name up to its last '/', without that '/' unless it is
// the root; empty when there is no '/'.
QString DialogFolder(const QString& fileName);

// Everything up to and including the last '/' (empty when there is none).
QString ExtractFilePath(const QString& fileName);
