#pragma once
// Stand-ins for the word processor's server components: the application and one document,
// with the calls the merge step makes, in front of an IOfficeServer.
#include "platform/Office.h"

#include <QString>
#include <memory>

enum class TConnectKind { ckRunningOrNew, ckNewInstance, ckAttachToInterface };

class TWordApplication;

class TWordDocuments {
public:
    explicit TWordDocuments(TWordApplication& app) : app_(app) {}
    // Opens FileName; the document becomes the application's ActiveDocument.
    std::shared_ptr<IOfficeDocument> Open(const QString& FileName);

private:
    TWordApplication& app_;
};

class TWordApplication {
public:
    explicit TWordApplication(std::unique_ptr<IOfficeServer> server);
    ~TWordApplication(); // releases without asking the office to quit (AutoQuit is false)

    bool AutoConnect = false;
    TConnectKind ConnectKind = TConnectKind::ckRunningOrNew;
    bool AutoQuit = false;

    void Connect();
    void Disconnect() noexcept;
    bool Connected() const;
    // Ends the office this program started; after Disconnect, when the program closes.
    void EndOffice() noexcept;

    // Each connects first when not yet connected.
    TWordDocuments& Documents();
    std::shared_ptr<IOfficeDocument> ActiveDocument();
    bool Visible();
    void SetVisible(bool visible);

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
    // Replace = 1 (wdReplaceOne) replaces the first occurrence. True when found.
    bool Execute(const QString& FindText, const QString& ReplaceWith, int Replace);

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
    bool AutoConnect = false;
    TConnectKind ConnectKind = TConnectKind::ckRunningOrNew;

    // Attaching releases the document held before.
    void ConnectTo(std::shared_ptr<IOfficeDocument> document) { document_ = std::move(document); }
    void Disconnect() noexcept { document_.reset(); }
    const std::shared_ptr<IOfficeDocument>& Document() const { return document_; }

    TWordRange& Range() { return range_; } // the whole main text
    void SaveAs(const QString& FileName);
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
