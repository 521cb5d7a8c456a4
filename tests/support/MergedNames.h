#pragma once
// The names the recording office was given to merge, in order.
#include "support/FakeOffice.h"

#include <QString>
#include <QStringList>

inline QStringList Opens(const FakeOfficeLog& log) {
    QStringList out;
    for (const QString& c : log.calls)
        if (c.startsWith(QStringLiteral("Replace:")))
            out << c.mid(QStringLiteral("Replace:@1->").size());
    return out;
}
