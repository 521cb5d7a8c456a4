#pragma once
// Which print queue a job goes to: the one the user chose, else the print server's default; and
// what the user is told when there is none.
#include "office/Office.h"

#include <QString>

namespace office {

// The queue for `chosen` ("" for the default) among `queues`. Raises EOleException saying
// what is missing and naming the queues there are.
QString ResolveQueue(const PrintQueues& queues, const QString& chosen);

} // namespace office
