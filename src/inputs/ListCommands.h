#pragma once
// The open and save commands of the recipient list.
#include <QString>

class TMemo;
class TOpenDialog;
class TSaveDialog;

// Open: OD2 from the folder of its file name; a picked file that does not exist is reported;
// on success SD1 and ListFileName take the picked path. Errors of the load pass through.
void SpeedButton2Command(TOpenDialog& OD2, TSaveDialog& SD1, TMemo& Memo1, QString& ListFileName);

// Save: SD1 from the folder of its file name; on success ListFileName and OD2 take the path.
void SpeedButton3Command(TSaveDialog& SD1, TOpenDialog& OD2, TMemo& Memo1, QString& ListFileName);

// The folder a dialog starts in: the name up to its last '/', without that '/' unless it is
// the root; empty when there is no '/'.
QString DialogFolder(const QString& fileName);

// Everything up to and including the last '/' (empty when there is none).
QString ExtractFilePath(const QString& fileName);
