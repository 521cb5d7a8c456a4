#pragma once
// File dialogs that answer with a scripted pick (or a cancel) and note what they were shown.
#include "ui/FileDialogs.h"

#include <QString>
#include <QStringList>

class FakeDialogs final : public IFileDialogRunner {
public:
    // The destructor sets the runner to null instead of restoring an earlier one, so two of these
    // must not overlap.
    FakeDialogs() { SetFileDialogRunner(this); }
    ~FakeDialogs() override { SetFileDialogRunner(nullptr); }
    FakeDialogs(const FakeDialogs&) = delete;
    FakeDialogs& operator=(const FakeDialogs&) = delete;

    QString pick;
    QStringList picks; // picked in turn before `pick`
    bool cancel = false;
    int runs = 0;
    QString seenInitialDir, seenFileName, seenTitle;
    bool seenSave = false;
    bool seenFolder = false;

    bool Run(const TOpenDialog& dialog, QString& picked) override {
        ++runs;
        seenInitialDir = dialog.InitialDir;
        seenFileName = dialog.FileName;
        seenSave = dialog.IsSave();
        seenFolder = dialog.IsFolder();
        seenTitle = dialog.Title;
        if (cancel)
            return false;
        picked = picks.isEmpty() ? pick : picks.takeFirst();
        return true;
    }

    void Clear() {
        pick.clear();
        picks.clear();
        cancel = false;
        runs = 0;
        seenInitialDir.clear();
        seenFileName.clear();
        seenTitle.clear();
        seenSave = false;
        seenFolder = false;
    }
};
