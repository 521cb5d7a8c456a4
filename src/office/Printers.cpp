/*
 * Settles on a queue by ruling out cases in order, so that each failure names its own cause; a
 * chosen queue that is missing never falls back to the default.
 */
#include "office/Printers.h"

#include "office/Failure.h"

namespace office {

QString ResolveQueue(const PrintQueues& queues, const QString& chosen) {
    if (!chosen.isEmpty()) {
        if (!queues.names.contains(chosen))
            Raise(Failure::ChosenPrinterMissing, {.printer = chosen, .printers = queues.names});
        return chosen;
    }
    if (!queues.defaultName.isEmpty() && queues.names.contains(queues.defaultName))
        return queues.defaultName;
    if (queues.names.isEmpty())
        Raise(Failure::NoPrinterInstalled);
    // Here the list has queues, but not the default.
    if (!queues.defaultName.isEmpty())
        Raise(Failure::DefaultPrinterMissing, {.printer = queues.defaultName, .printers = queues.names});
    Raise(Failure::NoDefaultPrinter, {.printers = queues.names});
}

} // namespace office
