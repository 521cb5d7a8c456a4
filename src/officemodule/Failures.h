#pragma once
// A failed load or store told for what it was, from what the office asked about on the way:
// a password, a damaged file, a full disk, a file open elsewhere.
#include "office/Failure.h"
#include "officemodule/Interaction.h"

#include <QString>

namespace office {

// The kind a failed load comes to; `otherwise` when the office asked nothing telling.
Failure LoadFailure(Asked asked, Failure otherwise);

// The kind a failed store of the file `path` comes to; `room` is how much room its content
// needs at the least.
Failure StoreFailure(Asked asked, const QString& path, qint64 room, Failure otherwise);

// Whether the disk holding `path` (a file to be written) has less room left than `room` (and
// than a least amount no document fits in), or no file can be made there any more.
bool LowOnSpace(const QString& path, qint64 room);

} // namespace office
