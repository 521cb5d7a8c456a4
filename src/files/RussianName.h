#pragma once
// The parts of a Russian full name and the sex of its person, told by the patronymic.
#include <QString>

enum class Sex { Unknown, Man, Woman };

struct FullNameParts {
    bool known = false; // a patronymic was found where one stands: the parts below are told
    QString surname;    // empty for "Имя Отчество"
    QString name;
    QString patronymic; // "Исмаил оглы" for a Turkic one
    Sex sex = Sex::Unknown; // the patronymic's; Unknown when there is none
};

// Reads "Фамилия Имя Отчество", "Имя Отчество Фамилия" or "Имя Отчество" (words separated by
// blanks; a hyphenated surname is one word). A patronymic is a word ending in -ич (a man) or
// -вна, -ична (a woman), or a name followed by "оглы", "улы" (a man) or "кызы", "гызы" (a
// woman); case does not matter and "ё" counts as "е". Anything else, initials included, has no
// parts. The parts keep the letters they were written with.
FullNameParts ReadFullName(const QString& text);

// The sex a column names by its whole text: "м", "муж", "мужской", "ж", "жен", "женский", in
// any case; Unknown for any other text.
Sex SexNamed(const QString& column);
