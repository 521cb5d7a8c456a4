#pragma once
// Tables as text: CSV as spreadsheets write it (a separator between cells, a cell holding the
// separator, a quote or a line break in double quotes, a quote inside doubled), and a table's rows
// as the lines of a list, their cells joined by ';' with the same quoting.
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// The separator of a CSV text: whichever of ';', tab and ',' its first line holds most often
// outside quotes (';' first, then tab, on a tie); ';' when it holds none.
QChar CsvSeparator(QStringView text);

// The rows of a CSV text (line breaks CR LF, CR or LF). A break after the last row makes no row
// of its own; a blank line is a row with one empty cell. A quote that is never closed runs to the
// end of the text.
QList<QStringList> ParseCsv(QStringView text, QChar separator);

// One row as a line of the list: the cells joined by ';', empty cells at the end dropped; a cell
// holding ';' or '"' quoted as CSV, a line break or a tab inside a cell made a space, and a first
// cell beginning with '#' quoted, so that a row of data never reads as a note.
QString ListLineOfRow(const QStringList& cells);

// Whether the first row may hold the columns' headings: another row with something in it
// follows, and the first has text in it and no cell that reads as a number or a date.
bool FirstRowMayBeHeadings(const QList<QStringList>& rows);

// The list's text of a table: a line for each row, CR LF between them; with `headings` the first
// row's line begins with "#", a note that is never printed.
QString ListTextOfRows(const QList<QStringList>& rows, bool headings);
