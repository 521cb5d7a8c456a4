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
    // A person of the list: their line (0-based), their name as it is printed, and whether this
    // run prints them (a run that carries on, or prints the lines chosen, prints some only).
    struct Person {
        int line = 0;
        QString name;
        bool inRun = true;
    };

    // `pdf`: the user's choice on the page "Настройка"; `listFile`: the list's file, which names
    // the run's file; `people`: every person of the list, in its order. Those the run does not
    // print keep the names a run of theirs gives them, so that two people of one list never
    // share a file.
    RunFiles(const PdfSettings& pdf, const QString& listFile, const QList<Person>& people);

    // Each greeting kept as a file; and nothing printed at all.
    bool Wanted() const { return save_; }
    bool OnlyFiles() const { return save_ && only_; }

    // Makes the folder when missing and, when files the run would write are there, asks whether
    // to replace them (or to number the new ones on). False when the user cancels. Raises
    // EPdfFileError.
    bool Prepare(IRunPrompts& prompts);

    // Keeps the greeting of the person on that line, `pdf`, as their file. Raises EPdfFileError
    // (nothing of the file stays).
    void Keep(int line, const QString& pdf);

    // The run's file, of every greeting kept in their order (once, whatever ended the run;
    // nothing when none was kept or none is wanted). Raises EPdfFileError.
    void Finish();

    // How many people's files were written; the folder as the user reads it.
    int Kept() const { return int(kept_.size()); }
    QString Folder() const;
    // The end box's second line: "Файлы PDF (N) сохранены в папке «…»"; empty when none was kept.
    QString SavedLine() const;

private:
    // The file names this run writes, the run's file last.
    QStringList Written() const;

    bool save_ = false, only_ = false, oneFile_ = false;
    QString folder_;
    QList<Person> people_;
    QStringList parts_;   // each person's name part
    QStringList names_;   // the file name planned for each person
    QString runPart_, runName_; // the run file's name part and file name
    bool replace_ = true; // files of an earlier run are replaced (else numbered on)
    QStringList kept_;    // the people's files written, in order
    bool finished_ = false;
};
