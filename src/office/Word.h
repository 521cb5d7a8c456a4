#pragma once
// The merge step's vocabulary for the word processor: the application with its documents, and one
// document with its range, find, save, print and close, in front of an IOfficeServer.
#include "office/Office.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TWordApplication;

class TWordDocuments {
public:
    explicit TWordDocuments(TWordApplication& app) : app_(app) {}
    // Opens FileName; it becomes the application's ActiveDocument. The collection holds the
    // document it opened last, so that it lives until it is closed.
    void Open(const QString& FileName);

private:
    friend class TWordApplication;
    void CloseUnfinished() noexcept;

    TWordApplication& app_;
    std::shared_ptr<IOfficeDocument> opened_;
};

class TWordApplication {
public:
    explicit TWordApplication(std::unique_ptr<IOfficeServer> server);
    ~TWordApplication(); // lets go of the office without asking it to quit

    void Connect();
    bool Connected() const;
    void Disconnect() noexcept;
    // Ends the office this program started; after Disconnect, when the program closes.
    void EndOffice() noexcept;

    // Each connects first when not yet connected; hiding never does.
    TWordDocuments& Documents();
    std::shared_ptr<IOfficeDocument> ActiveDocument();
    bool Visible();
    void SetVisible(bool visible);
    // The texts the pattern matches in the main text of the document at FileName, which is
    // opened and closed again (see IOfficeServer::FindInDocument).
    QStringList FindInDocument(const QString& FileName, const QString& Pattern) {
        return server_->FindInDocument(FileName, Pattern);
    }
    // The queue the print jobs go to ("" for the print server's default), and the check that it
    // exists (see IOfficeServer); neither connects to the office.
    void ChoosePrinter(const QString& queue) { server_->ChoosePrinter(queue); }
    void CheckPrinter() { server_->CheckPrinter(); }
    // Prints a greeting's PDF on that queue, as a job titled JobTitle (see IOfficeServer): no
    // office is needed for it. The office's own folder for such PDFs.
    void PrintPdf(const QString& Pdf, const QString& JobTitle) { server_->PrintPdf(Pdf, JobTitle); }
    QString RenderFolder() { return server_->RenderFolder(); }
    // After a failed merge: closes the document opened last if it is still open; never connects,
    // never raises.
    void CloseUnfinishedDocument() noexcept { documents_.CloseUnfinished(); }

    IOfficeServer& Server() { return *server_; }

private:
    friend class TWordDocuments;
    void EnsureConnected();
    std::unique_ptr<IOfficeServer> server_;
    TWordDocuments documents_{*this};
};

class TWordDocument;

class TWordFind {
public:
    explicit TWordFind(TWordDocument& doc) : doc_(doc) {}
    // Replace = wdReplaceOne replaces the first occurrence. True when found.
    bool Execute(const QString& FindText, const QString& ReplaceWith, int Replace);
    // With wildcards: every text the pattern matches, nothing replaced.
    QStringList Found(const QString& Pattern);
    // With wildcards and wdReplaceAll: every match replaced by what ReplaceWith gives for its
    // text; how many were replaced.
    int ExecuteAll(const QString& Pattern, const std::function<QString(const QString&)>& ReplaceWith);

private:
    TWordDocument& doc_;
};

class TWordRange {
public:
    explicit TWordRange(TWordDocument& doc) : find_(doc) {}
    TWordFind& Find() { return find_; }

private:
    TWordFind find_;
};

class TWordDocument {
public:
    // Attaching releases the document held before.
    void ConnectTo(std::shared_ptr<IOfficeDocument> document) { document_ = std::move(document); }

    TWordRange& Range() { return range_; } // the whole main text
    void SaveAs(const QString& FileName);
    // The document as it is now, as a PDF file titled Title (fonts embedded).
    void ExportPdf(const QString& FileName, const QString& Title);
    // The print job carries JobTitle (the recipient's name) as its title.
    void PrintOut(const QString& JobTitle = QString());
    void PrintPreview();
    void Close();

private:
    friend class TWordFind;
    IOfficeDocument& Doc();
    std::shared_ptr<IOfficeDocument> document_;
    TWordRange range_{*this};
};

// The wdReplaceOne constant.
inline constexpr int wdReplaceOne = 1;
