#pragma once
// Details of the LibreOffice server that tests and benchmarks need beside IOfficeServer.
#include <QByteArray>
#include <QList>
#include <QString>
#include <chrono>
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

// The office of a server made by CreateLibreOfficeServer is connected and runs without a network.
bool Offline(const IOfficeServer& server);

// The settings file (registrymodifications.xcu) a new profile of ours starts with.
QByteArray ProfileSettings();

// Ids of this user's processes running on that profile (the office's launcher and the office).
QList<qint64> ProcessesOnProfile(const QString& profileFolder);

// The office's or the print service's own words for a failure, as the user reads them: less
// trailing blanks, control characters and full stops; else the system text for the code; else
// "OLE error %.8x".
QString ErrorMessage(const QString& description, std::uint32_t code);

// An office message about the file at `url` with the file named as the user gave it (`path`)
// instead of by its URL, percent-encoded or not.
QString NamePathInMessage(QString message, const QString& url, const QString& path);

// A bound as the user reads it: "2 мин", "30 с".
QString Duration(std::chrono::milliseconds d);

} // namespace office
