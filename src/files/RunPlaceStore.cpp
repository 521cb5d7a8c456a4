#include "files/RunPlaceStore.h"

#include "files/IniFile.h"
#include "files/Settings.h"
#include "util/Exceptions.h"

namespace {

const QString Section = QString::fromLatin1(settings::PlacesSection);
// The keys of a file of an earlier version, which kept one place only.
const QString EarlierList = QStringLiteral("List");
const QString EarlierLine = QStringLiteral("Line");

QString LineValue(int line) { return QString::number(line).rightJustified(10, u'0'); }

int LineOf(const QString& value) {
    qint32 line = 0;
    return ParseIniInteger(value, line) && line > 0 ? line : 0;
}

bool IsEarlierKey(const QString& key) {
    return key.compare(EarlierList, Qt::CaseInsensitive) == 0 || key.compare(EarlierLine, Qt::CaseInsensitive) == 0;
}

} // namespace

int RunPlaceStore::PlaceOf(const QString& list) const {
    if (list.isEmpty() || IsEarlierKey(list))
        return 0;
    const QString value = ReadIniValue(file_, Section, list);
    if (!value.isNull())
        return LineOf(value);
    if (ReadIniString(file_, Section, EarlierList) == list)
        return LineOf(ReadIniValue(file_, Section, EarlierLine));
    return 0;
}

void RunPlaceStore::TakeOverEarlierPlace() {
    if (earlierChecked_)
        return;
    const QString list = ReadIniString(file_, Section, EarlierList);
    const QString line = ReadIniValue(file_, Section, EarlierLine);
    if (!list.isEmpty() && !IsEarlierKey(list) && LineOf(line) > 0 && ReadIniValue(file_, Section, list).isNull())
        WriteIniString(file_, Section, list, LineValue(LineOf(line)));
    if (!line.isNull())
        RemoveIniKey(file_, Section, EarlierLine);
    if (!ReadIniValue(file_, Section, EarlierList).isNull())
        RemoveIniKey(file_, Section, EarlierList);
    earlierChecked_ = true;
}

bool RunPlaceStore::Keep(const QString& list, int line) {
    if (list.isEmpty() || IsEarlierKey(list))
        return false;
    try {
        TakeOverEarlierPlace();
        if (!line_ || list_ != list) {
            line_ = std::make_unique<IniValueInPlace>(file_, Section, list);
            list_ = list;
        }
        line_->Write(LineValue(line));
        return true;
    } catch (const EIniFileException&) {
        line_.reset();
        return false;
    }
}

void RunPlaceStore::ForgetFinished() {
    line_.reset();
    list_.clear();
    const std::optional<QList<IniEntry>> section = ReadIniSection(file_, Section);
    if (!section)
        return;
    const QList<IniEntry>& entries = *section;
    bool earlierOpen = false;
    for (const IniEntry& e : entries)
        if (e.key.compare(EarlierLine, Qt::CaseInsensitive) == 0)
            earlierOpen = LineOf(e.value) > 0;
    int open = 0;
    QStringList finished;
    for (const IniEntry& e : entries) {
        if (IsEarlierKey(e.key) ? earlierOpen : LineOf(e.value) > 0)
            ++open;
        else
            finished << e.key;
    }
    if (open == 0) {
        RemoveIniSection(file_, Section);
        return;
    }
    for (const QString& key : finished)
        RemoveIniKey(file_, Section, key);
}
