#pragma once
// The columns of one line of the recipient list: a table pasted from a spreadsheet (tabs) or a
// line as spreadsheets in Russian offices write CSV (';', double quotes), else the line itself.
#include <QString>
#include <QStringList>

// The markers reach the first nine columns ("@1" ... "@9").
inline constexpr int kMarkerColumns = 9;

// The line's columns, each trimmed of spaces as a name is (TrimSpaces). A line holding a tab is
// split at its tabs; otherwise one holding ';' is split at those, where a column may stand in
// double quotes (RFC 4180: a ';' inside stays, a quote is written twice); a line with neither is
// one column. Never empty: a blank line is one empty column.
QStringList SplitColumns(const QString& line);
