#include "office/Printers.h"

#include "office/LibreOffice.h"

namespace office {

namespace {

QString Installed(const QStringList& names) {
    QStringList quoted;
    for (const QString& name : names)
        quoted << QStringLiteral("«%1»").arg(name);
    return QStringLiteral("Установленные принтеры: %1.").arg(quoted.join(QStringLiteral(", ")));
}

} // namespace

QString ResolveQueue(const PrintQueues& queues, const QString& chosen) {
    if (!chosen.isEmpty()) {
        if (queues.names.contains(chosen))
            return chosen;
        if (queues.names.isEmpty())
            Raise(QStringLiteral("Принтер «%1», выбранный на странице «Настройка», не найден: в системе не установлено "
                                 "ни одного принтера. Установите принтер и повторите печать")
                      .arg(chosen),
                  kFail);
        Raise(QStringLiteral("Принтер «%1», выбранный на странице «Настройка», не найден. %2 Выберите один из них "
                             "на странице «Настройка» и повторите печать")
                  .arg(chosen, Installed(queues.names)),
              kFail);
    }
    if (!queues.defaultName.isEmpty() && queues.names.contains(queues.defaultName))
        return queues.defaultName;
    if (queues.names.isEmpty())
        Raise(QStringLiteral("В системе не установлено ни одного принтера. Установите принтер и повторите печать"),
              kFail);
    if (!queues.defaultName.isEmpty())
        Raise(QStringLiteral("Принтер по умолчанию «%1» не найден. %2 Выберите принтер на странице «Настройка» "
                             "и повторите печать")
                  .arg(queues.defaultName, Installed(queues.names)),
              kFail);
    Raise(QStringLiteral("Принтер по умолчанию не задан, а на странице «Настройка» принтер не выбран. %1 Выберите "
                         "принтер на странице «Настройка» и повторите печать")
              .arg(Installed(queues.names)),
          kFail);
}

} // namespace office
