#pragma once
// The open and save commands of the recipient list, on the list's text: list files, and
// spreadsheets opened as a new list.
#include "files/ListFile.h"

#include <QString>
#include <functional>
#include <optional>

class IOfficeServer;
class TOpenDialog;
class TSaveDialog;

// The open dialog's entry for spreadsheets, after the list files and all files.
inline constexpr const char* TableFilter = "Таблицы (*.csv *.ods *.xlsx *.xls)|*.csv;*.ods;*.xlsx;*.xls";

// What the open command brought into the editor.
struct OpenedList {
    QString text;
    ListFormat format;  // what a save of it writes
    bool table = false; // read from a spreadsheet: a new list that no list file holds yet
};

// What the list commands need besides their dialogs.
struct ListPlaces {
    qsizetype capacity = 0;           // the editor's
    IOfficeServer* office = nullptr;  // reads .ods, .xlsx and .xls; without it they cannot be opened
    QString documentsFolder;          // where a list dialog starts when it knows no file name
};

// Whether the file is opened as a spreadsheet (.csv, .ods, .xlsx, .xls; case aside).
bool IsTableFile(const QString& path);

// Open (serves SpeedButton2Click): OD2 starts in the folder of its file name (the documents folder
// when it has none); the pick then goes on as OpenPickedList. Nothing when it was cancelled.
std::optional<OpenedList> OpenList(TOpenDialog& OD2, TSaveDialog& SD1, QString& ListFileName, const ListPlaces& places);

// The open command from the point where OD2 holds the picked path: a file that does not exist is
// reported; a list file is loaded (zero bytes in it told), SD1 and ListFileName take its path; a
// spreadsheet is read into a new list, its first row kept as a note when the user says it holds
// headings, ListFileName emptied and SD1 given a list file name beside it. Nothing when nothing
// was loaded. Errors of the load pass through, changing nothing.
std::optional<OpenedList> OpenPickedList(const TOpenDialog& OD2, TSaveDialog& SD1, QString& ListFileName,
                                         const ListPlaces& places);

// Save (serves SpeedButton3Click): SD1 starts in the folder of its file name (the documents folder
// when it has none); the text is written in the format (see SaveListFile); on success
// ListFileName and OD2 take the picked path. A spreadsheet is never written: an .ods, .xlsx or
// .xls name, or the table the list was read from (`tableSource`), is refused with a message.
// Returns the format written, nothing when nothing was saved. Errors of the save pass through.
std::optional<ListFormat> SaveList(TSaveDialog& SD1, TOpenDialog& OD2, const QString& text, QString& ListFileName,
                                   ListFormat format = {}, const QString& documentsFolder = {},
                                   const QString& tableSource = {});

// Before an unsaved list is let go (the window closes, another list opens): asks whether to save
// it. Yes saves through `save` (false when its dialog was cancelled; a failed save raises), No
// lets it go, Cancel keeps it. True when the caller may go on.
bool LetGoOfUnsavedList(const std::function<bool()>& save);

// Tells once that a list file held zero bytes, read as spaces: its path and the first such line.
void TellZeroBytes(const QString& path, int line);

// The folder a dialog starts in: the name up to its last '/', without that '/' unless it is
// the root; empty when there is no '/'.
QString DialogFolder(const QString& fileName);

// Everything up to and including the last '/' (empty when there is none).
QString ExtractFilePath(const QString& fileName);
