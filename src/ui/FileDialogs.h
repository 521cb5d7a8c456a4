#pragma once
// Open and save file dialogs with the settings the program gives them, run through a
// replaceable runner so that tests can answer them.
#include <QFlags>
#include <QString>

enum class TOpenOption {
    ofOverwritePrompt = 0x1,
    ofHideReadOnly = 0x2,
    ofPathMustExist = 0x4,
    ofFileMustExist = 0x8,
    ofCreatePrompt = 0x10,
    ofEnableSizing = 0x20,
};
Q_DECLARE_FLAGS(TOpenOptions, TOpenOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TOpenOptions)

class TOpenDialog {
public:
    virtual ~TOpenDialog() = default;
    QString Title;
    QString Filter;      // "Name|pattern|Name|pattern", as the program writes it
    int FilterIndex = 1; // 1-based, the entry selected when the dialog opens
    QString DefaultExt;  // without the dot
    QString FileName;    // current file name: pre-fills the dialog, set to the pick
    QString InitialDir;
    TOpenOptions Options;

    virtual bool IsSave() const { return false; }
    // Picks a folder, not a file: the name filters and file options do not apply.
    virtual bool IsFolder() const { return false; }
    // Shows the dialog modally. True when the user confirmed; FileName then holds the pick.
    bool Execute();
};

class TSaveDialog : public TOpenDialog {
public:
    bool IsSave() const override { return true; }
};

// A folder dialog: Title, InitialDir (the folder it opens in) and FileName (the pick).
class TFolderDialog : public TOpenDialog {
public:
    bool IsFolder() const override { return true; }
};

class IFileDialogRunner {
public:
    virtual ~IFileDialogRunner() = default;
    // Returns true and the picked path, or false when cancelled.
    virtual bool Run(const TOpenDialog& dialog, QString& picked) = 0;
};

IFileDialogRunner& QtFileDialogRunner();
// nullptr restores the real dialogs. Not owned.
void SetFileDialogRunner(IFileDialogRunner* runner);

// "A|*.x;*.y|B|*.*" -> {"A (*.x *.y)", "B (*)"} for Qt: patterns match without regard to case,
// and "*.*" is every file, as on the system the filters come from.
QStringList QtNameFilters(const QString& filter);

// The 1-based entry of the filter whose patterns first match the file's name (case aside);
// 1 when none does.
int MatchingFilterIndex(const QString& filter, const QString& fileName);
