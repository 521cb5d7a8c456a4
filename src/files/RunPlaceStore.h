#pragma once
// Where unfinished print runs broke off, kept in the settings file's section [CONTINUE]: one key
// per list, named by the list's fingerprint, with the line to go on from (1-based, ten digits, so
// that it is written in place at every name). Runs of different lists, also by two copies of the
// program in one folder, keep their places side by side; finishing one never erases another's.
// A file of an earlier version, with the keys List and Line, is read as the place of that list.
#include "files/IniInPlace.h"

#include <QString>

#include <memory>

class RunPlaceStore {
public:
    explicit RunPlaceStore(QString settingsFile) : file_(std::move(settingsFile)) {}

    // The line where the run of that list broke off; 0 when none is kept.
    int PlaceOf(const QString& list) const;
    // Keeps the place of that list now (line 0: it went to its end). Cheap at every name after the
    // first: the value is written in place, the file read again only when it changed. False when
    // the file cannot take it.
    bool Keep(const QString& list, int line);
    // At closing: the places with nothing left to go on with go, and the section once it holds none,
    // so that a file of a user whose runs all went to their end is as it was before any broke off.
    void ForgetFinished();

private:
    void TakeOverEarlierPlace();

    QString file_;
    QString list_; // the list whose place `line_` writes
    std::unique_ptr<IniValueInPlace> line_;
    bool earlierChecked_ = false;
};
