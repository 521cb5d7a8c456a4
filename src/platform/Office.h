#pragma once
// What the program needs of the word processor, as an interface: the real one drives
// LibreOffice Writer through UNO; tests put a recording fake in its place.
#include <QString>
#include <memory>

class IOfficeDocument {
public:
    virtual ~IOfficeDocument() = default;
    // Replaces the first occurrence of findText in the main text (body and its tables,
    // nested tables included; not frames, text boxes, headers, footers or notes). True when found.
    virtual bool ReplaceFirst(const QString& findText, const QString& replaceWith) = 0;
    // Saves in Word 97 format, replacing an existing file.
    virtual void SaveAs(const QString& path) = 0;
    // Prints on the office's current default printer; raises when the job could not be spooled.
    virtual void PrintOut() = 0;
    // Shows the print preview; raises when no window can be shown.
    virtual void PrintPreview() = 0;
    // Closes without saving. Closing a closed document does nothing.
    virtual void Close() = 0;
};

class IOfficeServer {
public:
    virtual ~IOfficeServer() = default;
    // Use a running office on our pipe, else start one. Raises EOleException when none can be reached.
    virtual void Connect() = 0;
    virtual bool Connected() const = 0;
    // Lets go of the connection; never asks the office to quit. Never raises.
    virtual void Disconnect() noexcept = 0;
    // Opens a document hidden; it becomes the active document. Raises EOleException.
    virtual std::shared_ptr<IOfficeDocument> Open(const QString& path) = 0;
    // The document opened last and not yet closed (nullptr when none).
    virtual std::shared_ptr<IOfficeDocument> ActiveDocument() = 0;
    // Whether the office's window is shown; showing applies to the open documents and those opened later.
    virtual bool Visible() = 0;
    virtual void SetVisible(bool visible) = 0;
};

// The LibreOffice implementation (src/platform/office).
std::unique_ptr<IOfficeServer> CreateLibreOfficeServer();
