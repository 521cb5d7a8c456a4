#pragma once
// The PDF files of one print run: a file for each person, named after them, and, when asked,
// one file of the whole run. Their names are planned before the first name (the files of an
// earlier run asked about then), and each file is written as its greeting is made.
#include "files/Settings.h"
#include "printing/RunPrompts.h"

#include <QString>
#include <QStringList>

class RunFiles {
public:
    // `pdf`: the user's choice on the page "Настройка"; `listFile`: the list's file, which names
    // the run's file; `names`: the names of the whole list in their order, each as it is printed,
    // of which the run prints `count` from the one at `first` (a run carrying on, or the lines
    // chosen; -1: all from there). The others keep the files a run of theirs gave them, so that two
    // people of one list never share one.
    RunFiles(const PdfSettings& pdf, const QString& listFile, const QStringList& names, int first = 0,
             int count = -1);

    // Each greeting kept as a file; and nothing printed at all.
    bool Wanted() const { return save_; }
    bool OnlyFiles() const { return save_ && only_; }

    // Makes the folder when missing and, when files the run would write are there, asks whether
    // to replace them (or to number the new ones on). False when the user cancels. Raises
    // EPdfFileError.
    bool Prepare(IRunPrompts& prompts);

    // Keeps the next person's greeting, `pdf`, as their file. Raises EPdfFileError (nothing of
    // the file stays).
    void Keep(const QString& pdf);

    // The run's file, of every greeting kept (once, whatever ended the run; nothing when none
    // was kept or none is wanted). Raises EPdfFileError.
    void Finish();

    // How many people's files were written; the folder as the user reads it.
    int Kept() const { return int(kept_.size()); }
    QString Folder() const;
    // The end box's second line: "Файлы PDF (N) сохранены в папке «…»"; empty when none was kept.
    QString SavedLine() const;

private:
    // Of the people's (and the run file's) entries, those this run writes.
    QStringList Written(const QStringList& all) const;

    bool save_ = false, only_ = false, oneFile_ = false;
    QString folder_;
    QStringList parts_;   // each person's name part, then the run file's
    QStringList names_;   // the file names planned, in the same order
    int first_ = 0;       // the run's first person among them
    int count_ = 0;       // and how many it prints
    bool replace_ = true; // files of an earlier run are replaced (else numbered on)
    QStringList kept_;    // the people's files written, in order
    bool finished_ = false;
};
