#pragma once
// Details of the LibreOffice server that tests and benchmarks need beside IOfficeServer.
#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>

class IOfficeServer;

namespace office {

// Where Velmora keeps its offices' profiles: $XDG_CACHE_HOME/velmora, else ~/.cache/velmora.
QString CacheFolder();

// The pipe an office on the profile in `profileFolder` listens on: one per user and profile.
QString PipeName(const QString& profileFolder);

// "uno:pipe,name=...;urp;StarOffice.ComponentContext" for a pipe name.
QString ConnectUrl(const QString& pipeName);

// The profile folder of the office of a server made by CreateLibreOfficeServer (empty until
// its first connection).
QString ProfileFolder(const IOfficeServer& server);

// The settings file (registrymodifications.xcu) a new profile of ours starts with.
QByteArray ProfileSettings();

// Ids of this user's processes running on that profile (the office's launcher and the office).
QList<qint64> ProcessesOnProfile(const QString& profileFolder);

// The message an EOleException carries: the office's description less trailing blanks,
// control characters and full stops; else the system text for the code; else "OLE error %.8x".
QString ErrorMessage(const QString& description, std::uint32_t code);

// Raises the EOleException for a failure of the layer, with that message.
[[noreturn]] void Raise(const QString& description, std::uint32_t code);

// An office message about the file at `url` with the file named as the user gave it (`path`)
// instead of by its URL, percent-encoded or not.
QString NamePathInMessage(QString message, const QString& url, const QString& path);

// Result codes the layer raises with.
inline constexpr std::uint32_t kFail = 0x80004005u;           // unspecified failure
inline constexpr std::uint32_t kInvalidArg = 0x80070057u;     // bad argument (e.g. a file the office cannot open)
inline constexpr std::uint32_t kDisconnected = 0x80010108u;   // the office went away during the call
inline constexpr std::uint32_t kServerExecFailure = 0x80080005u; // the office could not be started or reached
inline constexpr std::uint32_t kCantSave = 0x80030103u;       // the document could not be written
inline constexpr std::uint32_t kTimeout = 0x800705B4u;        // the office or the scheduler did not answer in time
inline constexpr std::uint32_t kNoPrinter = 0x80040201u;      // no usable printer: the office's list may be stale

} // namespace office
