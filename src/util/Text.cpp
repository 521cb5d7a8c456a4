#include "util/Text.h"

#include <limits>

QString TrimSpaces(const QString& s) {
    qsizetype end = s.size();
    while (end > 0 && s.at(end - 1) == u' ')
        --end;
    qsizetype begin = 0;
    while (begin < end && s.at(begin) == u' ')
        ++begin;
    if (begin == 0 && end == s.size())
        return s;
    return s.mid(begin, end - begin);
}

namespace {

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

} // namespace

bool IsNumber(const QString& s) {
    const QString t = TrimSpaces(s);
    const qsizetype n = t.size();
    qsizetype i = 0;
    if (i < n && (t.at(i) == u'+' || t.at(i) == u'-'))
        ++i;
    const qsizetype body = i; // a sign alone is no number
    while (i < n && IsDigit(t.at(i)))
        ++i;
    if (i < n && t.at(i) == u'.') {
        ++i;
        while (i < n && IsDigit(t.at(i)))
            ++i;
    }
    if (i < n && (t.at(i) == u'E' || t.at(i) == u'e')) {
        ++i;
        if (i < n && (t.at(i) == u'+' || t.at(i) == u'-'))
            ++i;
        const qsizetype digits = i;
        while (i < n && IsDigit(t.at(i)))
            ++i;
        // An exponent mark needs a digit after it: 1E5 passes, 1E and 1E+ do not.
        if (i == digits)
            return false;
    }
    // Leftover characters stop the scan before n, so 5x and 1 2 fail.
    return i == n && i > body;
}

// On failure value keeps what the caller put there.
bool ParseSpinInteger(const QString& text, int& value) {
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    if (i == text.size())
        return false;
    qint64 magnitude = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c < u'0' || c > u'9')
            return false;
        magnitude = magnitude * 10 + (c.unicode() - u'0');
        // The extra one admits 2147483648, needed for -2147483648; the positive form is refused
        // below. Testing at each digit keeps the 64-bit magnitude from overflowing, however long
        // the text.
        if (magnitude > qint64(std::numeric_limits<int>::max()) + 1)
            return false;
    }
    const qint64 signedValue = negative ? -magnitude : magnitude;
    if (signedValue > std::numeric_limits<int>::max())
        return false;
    value = int(signedValue);
    return true;
}

// The index must lie inside the text. Half a pair on its own counts as one unit.
qsizetype CharacterLength(QStringView text, qsizetype at) {
    return text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate() ? 2 : 1;
}

// The code is padded to at least four hex digits: A gives «A» (U+0041).
QString CharacterName(QStringView text, qsizetype at) {
    const qsizetype len = CharacterLength(text, at);
    const char32_t code = len == 2 ? QChar::surrogateToUcs4(text[at], text[at + 1]) : text[at].unicode();
    return QStringLiteral("«%1» (U+%2)")
        .arg(text.mid(at, len).toString(), QString::number(quint32(code), 16).toUpper().rightJustified(4, u'0'));
}

qsizetype FirstLoneSurrogate(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return i;
    }
    return -1;
}
