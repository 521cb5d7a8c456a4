#include "files/RussianName.h"

#include <QStringList>

namespace {

// The form the rules compare: lower case, "ё" as "е".
QString Folded(const QString& word) {
    QString folded = word.toLower();
    folded.replace(u'ё', u'е');
    return folded;
}

bool IsCyrillicLetter(QChar c) { return c.script() == QChar::Script_Cyrillic && c.isLetter(); }

// Joins letters inside a word: a hyphen, an apostrophe ("Мар'яна").
bool IsJoiner(QChar c) { return c == u'-' || c == u'\'' || c == u'’'; }

// Cyrillic letters, perhaps joined (a hyphenated surname): no initials, digits or punctuation.
bool IsWord(const QString& word) {
    if (word.isEmpty() || IsJoiner(word.front()) || IsJoiner(word.back()))
        return false;
    for (QChar c : word)
        if (!IsJoiner(c) && !IsCyrillicLetter(c))
            return false;
    return true;
}

// The words that close a Turkic patronymic, and the sex they name.
Sex TurkicClosing(const QString& folded) {
    if (folded == u"оглы" || folded == u"улы")
        return Sex::Man;
    if (folded == u"кызы" || folded == u"гызы")
        return Sex::Woman;
    return Sex::Unknown;
}

// The sex a patronymic names, or Unknown when the text (one or two words) is none.
Sex PatronymicSex(const QString& unit) {
    const QStringList words = unit.split(u' ');
    if (words.size() == 2)
        return IsWord(words[0]) ? TurkicClosing(Folded(words[1])) : Sex::Unknown;
    if (!IsWord(unit))
        return Sex::Unknown;
    const QString folded = Folded(unit);
    // Written as one hyphenated word: "Исмаил-оглы".
    if (const qsizetype dash = folded.lastIndexOf(u'-'); dash > 0)
        if (const Sex turkic = TurkicClosing(folded.mid(dash + 1)); turkic != Sex::Unknown)
            return turkic;
    // Something before the ending: "Ильич", not "-ич" alone.
    auto endsIn = [&](const char16_t* ending) {
        const QString e = QString::fromUtf16(ending);
        return folded.size() > e.size() + 1 && folded.endsWith(e);
    };
    if (endsIn(u"ич"))
        return Sex::Man;
    if (endsIn(u"вна") || endsIn(u"ична"))
        return Sex::Woman;
    return Sex::Unknown;
}

} // namespace

FullNameParts ReadFullName(const QString& text) {
    QStringList words;
    QString word;
    for (QChar c : text) {
        if (c.isSpace()) {
            if (!word.isEmpty())
                words << word;
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.isEmpty())
        words << word;
    // A closing "оглы" goes with the name before it: the two are one patronymic.
    QStringList units;
    for (const QString& w : words) {
        if (!units.isEmpty() && TurkicClosing(Folded(w)) != Sex::Unknown && !units.back().contains(u' '))
            units.back() += u' ' + w;
        else
            units << w;
    }
    FullNameParts parts;
    auto take = [&](int surname, int name, int patronymic, Sex sex) {
        if (surname >= 0 && !IsWord(units[surname]))
            return false;
        if (!IsWord(units[name]))
            return false;
        parts.known = true;
        parts.surname = surname >= 0 ? units[surname] : QString();
        parts.name = units[name];
        parts.patronymic = units[patronymic];
        parts.sex = sex;
        return true;
    };
    if (units.size() == 3) {
        // The second of three comes first: "Иван Петрович Карпович" has its surname last, while a
        // first name never looks like a patronymic.
        if (const Sex sex = PatronymicSex(units[1]); sex != Sex::Unknown && take(2, 0, 1, sex))
            return parts;
        if (const Sex sex = PatronymicSex(units[2]); sex != Sex::Unknown && take(0, 1, 2, sex))
            return parts;
    } else if (units.size() == 2) {
        if (const Sex sex = PatronymicSex(units[1]); sex != Sex::Unknown && take(-1, 0, 1, sex))
            return parts;
    }
    return {};
}

Sex SexNamed(const QString& column) {
    const QString folded = Folded(column);
    if (folded == u"м" || folded == u"муж" || folded == u"мужской")
        return Sex::Man;
    if (folded == u"ж" || folded == u"жен" || folded == u"женский")
        return Sex::Woman;
    return Sex::Unknown;
}
