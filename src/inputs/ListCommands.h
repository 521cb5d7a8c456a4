#pragma once
// The open and save commands of the recipient list, on the list's text.
#include "files/ListFile.h"

#include <QString>
#include <optional>

class TOpenDialog;
class TSaveDialog;

// Open (serves SpeedButton2Click): OD2 starts in the folder of its file name; the pick then goes
// on as OpenPickedList. Returns nothing when the dialog was cancelled.
std::optional<QString> OpenList(TOpenDialog& OD2, TSaveDialog& SD1, QString& ListFileName, qsizetype capacity,
                                ListEncoding* encoding = nullptr);

// The open command from the point where OD2 holds the picked path: a file that does not exist is
// reported; otherwise returns the loaded text, for the editor, SD1 and ListFileName take the path,
// and encoding (when given) the encoding the file was read in. Nothing when nothing was loaded.
// Errors of the load pass through, changing nothing.
std::optional<QString> OpenPickedList(const TOpenDialog& OD2, TSaveDialog& SD1, QString& ListFileName,
                                      qsizetype capacity, ListEncoding* encoding = nullptr);

// Save (serves SpeedButton3Click): SD1 starts in the folder of its file name; the text is written
// in the encoding; on success ListFileName and OD2 take the picked path. Errors of the save pass
// through.
void SaveList(TSaveDialog& SD1, TOpenDialog& OD2, const QString& text, QString& ListFileName,
              ListEncoding encoding = ListEncoding::Windows1251);

// The folder a dialog starts in: the name up to its last '/', without that '/' unless it is
// the root; empty when there is no '/'.
QString DialogFolder(const QString& fileName);

// Everything up to and including the last '/' (empty when there is none).
QString ExtractFilePath(const QString& fileName);
