#pragma once
// The markers a greeting template holds and what one line of the list gives for each: the merge,
// the check of the lines before a run and anything else that shows a greeting share these rules.
//   "@1" ... "@9"                 the line's columns ("@1", the first, names the person)
//   "@Фамилия" "@Имя" "@Отчество" the parts of the full name in column 1
//   "@{for a man|for a woman}"    the form chosen by the person's sex
// A template whose only marker is "@1" (or that holds none) is merged as it always was: its first
// "@1" replaced by column 1.
#include "files/RussianName.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The one marker of old: its template is merged as it always was.
inline constexpr const char* kFirstColumnMarker = "@1";

struct TemplateMarker {
    enum Kind { Column, Surname, Name, Patronymic, Form };
    Kind kind = Column;
    int column = 0;    // Column: 1 to 9
    QString man;       // Form: the text before '|'
    QString woman;     // Form: the text after it
    QString text;      // as the template writes it

    // The same marker, whatever the case of its letters; a form by its two texts.
    bool SameAs(const TemplateMarker& other) const;
};

// The regular expression (the office's, any case) that finds every marker.
QString MarkerPattern();

// The marker a found text is, or nothing when it is none (any case for the names' markers).
std::optional<TemplateMarker> ReadMarker(const QString& text);

// The distinct markers of a template, in the order they were found.
class TemplateMarkers {
public:
    TemplateMarkers() = default;
    // From the texts the pattern found in the template; texts that are no marker are left out.
    static TemplateMarkers FromFound(const QStringList& found);

    const QList<TemplateMarker>& Markers() const { return markers_; }
    // None, or "@1" alone: the template is merged as it always was.
    bool OnlyFirstColumn() const;

private:
    QList<TemplateMarker> markers_;
};

// One line of the list as the markers read it.
class RecipientLine {
public:
    explicit RecipientLine(const QString& line);

    const QStringList& Columns() const { return columns_; }
    // Column 1, which names the person in every message and job.
    QString Person() const { return columns_.front(); }
    const FullNameParts& Name() const { return name_; }
    // A column naming it ("м", "жен", ...) decides, else the patronymic; Unknown when neither
    // tells, or two columns disagree.
    Sex PersonSex() const { return sex_; }

    // What the line gives for the marker: nothing when it lacks it (a column it has not, or an
    // empty one; name parts or a sex that cannot be told).
    std::optional<QString> ValueOf(const TemplateMarker& marker) const;
    // For a text the office found: its value, or the text itself when it is no marker the line
    // can fill (the check before a run leaves no such line to print).
    QString ValueOfFound(const QString& found) const;
    // The markers of the template the line lacks, as the template writes them.
    QStringList Lacking(const TemplateMarkers& markers) const;

private:
    QStringList columns_;
    FullNameParts name_;
    Sex sex_ = Sex::Unknown;
};
