#pragma once
// Details of the LibreOffice server that tests and benchmarks need beside IOfficeServer.
#include <QString>
#include <cstdint>

namespace office {

// The pipe our office listens on: one per user and per HOME, so a run with a temporary
// HOME never reaches the user's own office.
QString PipeName();

// "uno:pipe,name=...;urp;StarOffice.ComponentContext" for PipeName().
QString ConnectUrl();

// The message an EOleException carries: the office's description less trailing blanks,
// control characters and full stops; else the system text for the code; else "OLE error %.8x".
QString ErrorMessage(const QString& description, std::uint32_t code);

// Result codes the layer raises with.
inline constexpr std::uint32_t kFail = 0x80004005u;           // unspecified failure
inline constexpr std::uint32_t kInvalidArg = 0x80070057u;     // bad argument (e.g. a file the office cannot open)
inline constexpr std::uint32_t kDisconnected = 0x80010108u;   // the office went away during the call
inline constexpr std::uint32_t kServerExecFailure = 0x80080005u; // the office could not be started or reached
inline constexpr std::uint32_t kCantSave = 0x80030103u;       // the document could not be written

} // namespace office
