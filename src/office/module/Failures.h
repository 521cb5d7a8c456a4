#pragma once
// A failed load or store told for what it was, from what the office asked about on the way:
// a password, a damaged file, a full disk, an error of the disk.
#include "office/module/Interaction.h"

#include <QString>
#include <cstdint>

namespace office {

// `path` is the template as the user named it; `officeText` the office's own words for the
// failure, used when nothing more telling is known.
[[noreturn]] void RaiseLoadFailure(Asked asked, const QString& path, const QString& officeText, std::uint32_t code);

// `path` is the file being written; `room` how much room the content needs at the least.
[[noreturn]] void RaiseStoreFailure(Asked asked, const QString& path, const QString& officeText, std::uint32_t code,
                                    qint64 room);

// Whether the disk holding `path` (a file to be written) has less room left than `room`, or
// no file can be made there any more.
bool LowOnSpace(const QString& path, qint64 room);

} // namespace office
