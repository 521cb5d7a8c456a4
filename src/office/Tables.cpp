// A spreadsheet opened as a list: read in our office, hidden, under the same barrier as templates.
#include "office/LibreOfficeServer.h"

#include "office/Installation.h"
#include "office/Module.h"

#include <QDir>
#include <QFileInfo>

namespace office {

QList<QStringList> LibreOfficeServer::ReadTable(const QString& path) {
    const QString shown = QDir::toNativeSeparators(path);
    if (!QFileInfo(path).isFile())
        Raise(Failure::DocumentMissing, {.operation = Operation::ReadingTable, .path = shown});
    // Without the spreadsheet program the office answers yet reads nothing: say so first.
    if (const QString missing = MissingTableFile(OfficeProgramFolder(), path); !missing.isEmpty())
        Raise(Failure::OfficeIncomplete, {.operation = Operation::ReadingTable, .path = missing});
    const QString url = OfficeModule().FileUrl(path);
    // The office may have gone since the last call: one fresh connection, then give up.
    for (int attempt = 0;; ++attempt) {
        try {
            Connect();
            return Call<QList<QStringList>>(Operation::ReadingTable, bounds_.call,
                                            [session = session_, url, shown](WorkerObjects& objects) {
                                                return Use(objects, session).ReadTable(url, shown);
                                            });
        } catch (const OfficeError& e) {
            if (attempt == 0 && !Connected() && !IsStartFailure(e.Kind()) && e.Kind() != Failure::OfficeHung &&
                e.Kind() != Failure::OfficeWaitEnded)
                continue;
            throw;
        }
    }
}

} // namespace office
