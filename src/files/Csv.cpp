#include "files/Csv.h"

#include "files/ListFile.h"

namespace {

bool IsBreak(QChar c) { return c == u'\r' || c == u'\n'; }

// Whether a row has anything in it.
bool HasText(const QStringList& cells) {
    for (const QString& cell : cells)
        if (!cell.trimmed().isEmpty())
            return true;
    return false;
}

// Digits with the marks of numbers, sums and dates between them: "1 234,50", "01.02.2024",
// "-5%", "12:30".
bool LooksNumeric(const QString& cell) {
    const QString t = cell.trimmed();
    bool digit = false;
    for (const QChar c : t) {
        if (c.isDigit())
            digit = true;
        else if (!QStringView(u" .,:/-+%()\u00A0\u20BD$\u20AC").contains(c))
            return false;
    }
    return digit;
}

} // namespace

QChar CsvSeparator(QStringView text) {
    int semicolons = 0, tabs = 0, commas = 0;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == u'"') {
            quoted = !quoted; // a doubled quote toggles twice
        } else if (!quoted) {
            if (IsBreak(c))
                break;
            semicolons += c == u';';
            tabs += c == u'\t';
            commas += c == u',';
        }
    }
    if (semicolons >= tabs && semicolons >= commas && semicolons > 0)
        return u';';
    if (tabs >= commas && tabs > 0)
        return u'\t';
    if (commas > 0)
        return u',';
    return u';';
}

QList<QStringList> ParseCsv(QStringView text, QChar separator) {
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;   // inside a quoted part of the cell
    bool rowOpen = false;  // something of the current row has been read
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < n && text[i + 1] == u'"') {
                    cell += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cell += c;
            }
            continue;
        }
        if (c == u'"' && cell.isEmpty()) {
            quoted = true;
            rowOpen = true;
        } else if (c == separator) {
            row << cell;
            cell.clear();
            rowOpen = true;
        } else if (IsBreak(c)) {
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            row << cell;
            rows << row;
            row.clear();
            cell.clear();
            rowOpen = false;
        } else {
            cell += c; // a quote inside an unquoted cell is only a character
            rowOpen = true;
        }
    }
    if (rowOpen || !cell.isEmpty()) {
        row << cell;
        rows << row;
    }
    return rows;
}

QString ListLineOfRow(const QStringList& cells) {
    qsizetype count = cells.size();
    while (count > 0 && cells.at(count - 1).isEmpty())
        --count;
    QStringList out;
    out.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        QString cell = cells.at(i);
        // A line of the list is one line; its columns are told apart by ';' alone.
        for (qsizetype k = 0; k < cell.size(); ++k) {
            if (cell.at(k) == u'\r' && k + 1 < cell.size() && cell.at(k + 1) == u'\n')
                cell.remove(k + 1, 1);
            const QChar c = cell.at(k);
            if (IsBreak(c) || c == u'\t' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
                cell[k] = u' ';
        }
        if (cell.contains(u';') || cell.contains(u'"') || (i == 0 && IsNoteLine(cell)))
            cell = u'"' + QString(cell).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
        out << cell;
    }
    return out.join(u';');
}

bool FirstRowMayBeHeadings(const QList<QStringList>& rows) {
    if (rows.size() < 2 || !HasText(rows.first()))
        return false;
    for (const QString& cell : rows.first())
        if (LooksNumeric(cell))
            return false;
    for (qsizetype i = 1; i < rows.size(); ++i)
        if (HasText(rows.at(i)))
            return true;
    return false;
}

QString ListTextOfRows(const QList<QStringList>& rows, bool headings) {
    QStringList lines;
    lines.reserve(rows.size());
    for (const QStringList& row : rows)
        lines << ListLineOfRow(row);
    if (headings && !lines.isEmpty())
        lines.first().prepend(u'#');
    return lines.join(QStringLiteral("\r\n"));
}
