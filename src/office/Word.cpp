#include "office/Word.h"

#include "office/Failure.h"

void TWordDocuments::Open(const QString& FileName) {
    opened_.reset();
    app_.EnsureConnected();
    opened_ = app_.server_->Open(FileName);
}

void TWordDocuments::CloseUnfinished() noexcept {
    const std::shared_ptr<IOfficeDocument> doc = std::move(opened_);
    opened_.reset();
    if (!doc)
        return;
    try {
        doc->Close();
    } catch (...) {
        // The office may be gone; there is nothing left to close then.
    }
}

TWordApplication::TWordApplication(std::unique_ptr<IOfficeServer> server) : server_(std::move(server)) {}

TWordApplication::~TWordApplication() { Disconnect(); }

void TWordApplication::Connect() { server_->Connect(); }
bool TWordApplication::Connected() const { return server_->Connected(); }
void TWordApplication::Disconnect() noexcept { server_->Disconnect(); }
void TWordApplication::EndOffice() noexcept { server_->EndOffice(); }

void TWordApplication::EnsureConnected() {
    if (!server_->Connected())
        server_->Connect();
}

TWordDocuments& TWordApplication::Documents() {
    EnsureConnected();
    return documents_;
}

std::shared_ptr<IOfficeDocument> TWordApplication::ActiveDocument() {
    EnsureConnected();
    return server_->ActiveDocument();
}

bool TWordApplication::Visible() {
    EnsureConnected();
    return server_->Visible();
}

void TWordApplication::SetVisible(bool visible) {
    // Hiding a word processor that is not running is nothing to do: the end steps of a run that
    // failed to start one, or ended a hung one, start no fresh one. The server still takes the
    // choice for the documents it opens later.
    if (visible)
        EnsureConnected();
    server_->SetVisible(visible);
}

IOfficeDocument& TWordDocument::Doc() {
    if (!document_)
        office::Raise(office::Failure::NoDocument);
    return *document_;
}

bool TWordFind::Execute(const QString& FindText, const QString& ReplaceWith, int Replace) {
    IOfficeDocument& doc = doc_.Doc();
    if (Replace != wdReplaceOne)
        office::Raise(office::Failure::ReplaceAllUnsupported);
    return doc.ReplaceFirst(FindText, ReplaceWith);
}

QStringList TWordFind::Found(const QString& Pattern) { return doc_.Doc().FindAll(Pattern); }

int TWordFind::ExecuteAll(const QString& Pattern, const std::function<QString(const QString&)>& ReplaceWith) {
    return doc_.Doc().ReplaceAll(Pattern, ReplaceWith);
}

void TWordDocument::SaveAs(const QString& FileName) { Doc().SaveAs(FileName); }
void TWordDocument::ExportPdf(const QString& FileName, const QString& Title) { Doc().ExportPdf(FileName, Title); }
void TWordDocument::PrintOut(const QString& JobTitle) { Doc().PrintOut(JobTitle); }
void TWordDocument::PrintPreview() { Doc().PrintPreview(); }
void TWordDocument::Close() { Doc().Close(); }
