#include "util/Text.h"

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
        if (i == digits)
            return false;
    }
    return i == n && i > body;
}
