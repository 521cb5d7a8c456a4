// A document's search of a pattern over its main text and the replace of every match, handed to
// the office worker like every other call; and the search of a template before a run.
#include "office/LibreOfficeServer.h"

namespace office {

QStringList LibreOfficeDocument::FindAll(const QString& pattern) {
    CheckOpen();
    return server_->Call<QStringList>(Operation::Searching, server_->Bounds().call,
                                      [session = server_->SessionName(), d = doc_, pattern](WorkerObjects& objects) {
                                          return Use(objects, session).FindAll(Use(objects, d), pattern);
                                      });
}

int LibreOfficeDocument::ReplaceAll(const QString& pattern, const std::function<QString(const QString&)>& valueOf) {
    CheckOpen();
    return server_->Call<int>(Operation::Replacing, server_->Bounds().call,
                              [session = server_->SessionName(), d = doc_, pattern, valueOf](WorkerObjects& objects) {
                                  return Use(objects, session).ReplaceAll(Use(objects, d), pattern, valueOf);
                              });
}

QStringList LibreOfficeServer::FindInDocument(const QString& path, const QString& pattern) {
    const std::shared_ptr<IOfficeDocument> doc = Open(path);
    QStringList found;
    try {
        found = doc->FindAll(pattern);
    } catch (...) {
        try {
            doc->Close();
        } catch (...) {
            // The office may be gone; the search's own error tells of it.
        }
        throw;
    }
    doc->Close();
    return found;
}

} // namespace office
