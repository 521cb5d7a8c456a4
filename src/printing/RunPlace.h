#pragma once
// Where a print run broke off: its list, known by a fingerprint of the list's lines, and the line
// to go on from, so that the next print of the same list can carry on there.
#include <QString>
#include <QStringList>

struct RunPlace {
    QString list; // ListFingerprint of the run's lines
    int line = 0; // 1-based; 0 when there is nothing to go on with
};

// A short text (16 hexadecimal digits) that changes whenever a line of the list, their number or
// their order changes. Cheap enough for a list of hundreds of thousands of names.
QString ListFingerprint(const QStringList& lines);
