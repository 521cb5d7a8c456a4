#pragma once
// Small text helpers shared by the whole program.
#include <QString>
#include <QStringView>

// Removes space characters (code 32 only) from the right end, then from the left end.
// Tabs and other blanks stay.
QString TrimSpaces(const QString& s);

// True when the text, after TrimSpaces, reads as a whole as a decimal real number:
// [sign] digits [. digits] [E|e [sign] digit...], with at least something after the sign.
bool IsNumber(const QString& s);

// Reads a whole text as a decimal integer: optional sign, then one or more digits (the seconds
// field's rule).
bool ParseSpinInteger(const QString& text, int& value);

// A character of a text as messages name it: «c» (U+XXXX); a surrogate pair counts as one character.
QString CharacterName(QStringView text, qsizetype at);

// The first surrogate without its partner (a character no encoding can hold), or -1.
qsizetype FirstLoneSurrogate(QStringView text);

// How many UTF-16 units the character at `at` takes (2 for a surrogate pair, else 1).
qsizetype CharacterLength(QStringView text, qsizetype at);
