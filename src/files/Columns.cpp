#include "files/Columns.h"

#include "util/Text.h"

namespace {

// One column of a ';' line from `from` to its end (the next ';' outside quotes, or the line's
// end); `next` is set to where the next column begins (past the line's end after the last one).
QString SemicolonColumn(const QString& line, qsizetype from, qsizetype& next) {
    const qsizetype n = line.size();
    qsizetype start = from;
    while (start < n && line.at(start) == u' ')
        ++start;
    if (start < n && line.at(start) == u'"') {
        QString value;
        qsizetype i = start + 1;
        for (; i < n; ++i) {
            if (line.at(i) != u'"') {
                value += line.at(i);
            } else if (i + 1 < n && line.at(i + 1) == u'"') {
                value += u'"';
                ++i;
            } else {
                break;
            }
        }
        if (i < n) { // the closing quote: what follows it up to the ';' is kept as spreadsheets keep it
            const qsizetype end = line.indexOf(u';', i + 1);
            const qsizetype stop = end < 0 ? n : end;
            next = stop + 1;
            QString rest = line.mid(i + 1, stop - i - 1);
            while (rest.endsWith(u' '))
                rest.chop(1);
            return value + rest;
        }
        // A quote that never closes is an ordinary character: the column ends at the next ';'.
    }
    const qsizetype end = line.indexOf(u';', from);
    const qsizetype stop = end < 0 ? n : end;
    next = stop + 1;
    return TrimSpaces(line.mid(from, stop - from));
}

} // namespace

QStringList SplitColumns(const QString& line) {
    QStringList columns;
    if (line.contains(u'\t')) {
        for (const QString& column : line.split(u'\t'))
            columns << TrimSpaces(column);
        return columns;
    }
    if (!line.contains(u';'))
        return {TrimSpaces(line)};
    qsizetype at = 0;
    while (at <= line.size())
        columns << SemicolonColumn(line, at, at);
    return columns;
}
