#include "files/Markers.h"

#include "files/Columns.h"

namespace {

const QString kSurname = QStringLiteral("Фамилия");
const QString kName = QStringLiteral("Имя");
const QString kPatronymic = QStringLiteral("Отчество");

} // namespace

bool TemplateMarker::SameAs(const TemplateMarker& other) const {
    if (kind != other.kind)
        return false;
    switch (kind) {
    case Column:
        return column == other.column;
    case Form:
        return man == other.man && woman == other.woman;
    default:
        return true;
    }
}

QString MarkerPattern() {
    // A form's two texts hold no brace and no bar; the office searches each paragraph on its own.
    return QStringLiteral("@(?:[1-9]|%1|%2|%3|\\{[^{}|]*\\|[^{}|]*\\})").arg(kSurname, kName, kPatronymic);
}

std::optional<TemplateMarker> ReadMarker(const QString& text) {
    if (text.size() < 2 || text.front() != u'@')
        return std::nullopt;
    TemplateMarker m;
    m.text = text;
    const QStringView rest = QStringView(text).mid(1);
    if (rest.size() == 1 && rest.front() >= u'1' && rest.front() <= u'9') {
        m.kind = TemplateMarker::Column;
        m.column = rest.front().unicode() - u'0';
        return m;
    }
    if (rest.compare(kSurname, Qt::CaseInsensitive) == 0) {
        m.kind = TemplateMarker::Surname;
        return m;
    }
    if (rest.compare(kName, Qt::CaseInsensitive) == 0) {
        m.kind = TemplateMarker::Name;
        return m;
    }
    if (rest.compare(kPatronymic, Qt::CaseInsensitive) == 0) {
        m.kind = TemplateMarker::Patronymic;
        return m;
    }
    if (rest.size() >= 3 && rest.front() == u'{' && rest.back() == u'}') {
        const QStringView inner = rest.mid(1, rest.size() - 2);
        const qsizetype bar = inner.indexOf(u'|');
        if (bar < 0 || inner.indexOf(u'|', bar + 1) >= 0 || inner.contains(u'{') || inner.contains(u'}'))
            return std::nullopt;
        m.kind = TemplateMarker::Form;
        m.man = inner.left(bar).toString();
        m.woman = inner.mid(bar + 1).toString();
        return m;
    }
    return std::nullopt;
}

TemplateMarkers TemplateMarkers::FromFound(const QStringList& found) {
    TemplateMarkers t;
    for (const QString& text : found) {
        const std::optional<TemplateMarker> m = ReadMarker(text);
        if (!m)
            continue;
        bool known = false;
        for (const TemplateMarker& have : t.markers_)
            known = known || have.SameAs(*m);
        if (!known)
            t.markers_ << *m;
    }
    return t;
}

bool TemplateMarkers::OnlyFirstColumn() const {
    for (const TemplateMarker& m : markers_)
        if (m.kind != TemplateMarker::Column || m.column != 1)
            return false;
    return true;
}

RecipientLine::RecipientLine(const QString& line) : columns_(SplitColumns(line)) {
    name_ = ReadFullName(columns_.front());
    Sex named = Sex::Unknown;
    bool disagree = false;
    for (qsizetype i = 1; i < columns_.size(); ++i) {
        const Sex s = SexNamed(columns_[i]);
        if (s == Sex::Unknown)
            continue;
        disagree = disagree || (named != Sex::Unknown && named != s);
        named = s;
    }
    sex_ = disagree ? Sex::Unknown : named != Sex::Unknown ? named : name_.sex;
}

std::optional<QString> RecipientLine::ValueOf(const TemplateMarker& marker) const {
    auto given = [](const QString& value) -> std::optional<QString> {
        if (value.isEmpty())
            return std::nullopt;
        return value;
    };
    switch (marker.kind) {
    case TemplateMarker::Column:
        return given(columns_.value(marker.column - 1));
    case TemplateMarker::Surname:
        return given(name_.surname);
    case TemplateMarker::Name:
        return given(name_.name);
    case TemplateMarker::Patronymic:
        return given(name_.patronymic);
    case TemplateMarker::Form:
        if (sex_ == Sex::Unknown)
            return std::nullopt;
        return sex_ == Sex::Man ? marker.man : marker.woman;
    }
    return std::nullopt;
}

QString RecipientLine::ValueOfFound(const QString& found) const {
    if (const std::optional<TemplateMarker> m = ReadMarker(found))
        if (const std::optional<QString> value = ValueOf(*m))
            return *value;
    return found;
}

QStringList RecipientLine::Lacking(const TemplateMarkers& markers) const {
    QStringList lacking;
    for (const TemplateMarker& m : markers.Markers())
        if (!ValueOf(m))
            lacking << m.text;
    return lacking;
}
