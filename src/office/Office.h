#pragma once
// What the program needs of the word processor, as an interface: the real one drives
// LibreOffice Writer through UNO; tests put a recording fake in its place.
#include <QString>
#include <chrono>
#include <memory>

class IOfficeDocument {
public:
    virtual ~IOfficeDocument() = default;
    // Replaces the first occurrence of findText in the main text (body and its tables,
    // nested tables included; not frames, text boxes, headers, footers or notes). True when found.
    virtual bool ReplaceFirst(const QString& findText, const QString& replaceWith) = 0;
    // Saves in Word 97 format, replacing an existing file.
    virtual void SaveAs(const QString& path) = 0;
    // Prints on the office's current default printer, as a job titled jobTitle (the saved file
    // keeps its name and content); raises when the job could not be handed to the printer.
    virtual void PrintOut(const QString& jobTitle) = 0;
    // Shows the print preview; raises when it could not be shown.
    virtual void PrintPreview() = 0;
    // Closes without saving. Closing a closed document does nothing.
    virtual void Close() = 0;
};

class IOfficeServer {
public:
    virtual ~IOfficeServer() = default;
    // Use our office when it runs, else start it. Raises OfficeError (Failure.h) when none can be reached.
    virtual void Connect() = 0;
    virtual bool Connected() const = 0;
    // Lets go of the connection; never asks the office to quit. Never raises.
    virtual void Disconnect() noexcept = 0;
    // Ends the office that this program started (never one of the user's); a later use starts
    // it again. Call after Disconnect. Never raises.
    virtual void EndOffice() noexcept = 0;
    // Opens a document hidden and read-only; it becomes the active document. Raises OfficeError.
    virtual std::shared_ptr<IOfficeDocument> Open(const QString& path) = 0;
    // The document opened last and not yet closed (nullptr when none).
    virtual std::shared_ptr<IOfficeDocument> ActiveDocument() = 0;
    // Whether the office's window is shown; showing applies to the open documents and those opened later.
    virtual bool Visible() = 0;
    virtual void SetVisible(bool visible) = 0;
};

// How long the office and the print scheduler may take before a call gives up with an error.
inline constexpr std::chrono::milliseconds kOfficeStartBound{30'000};     // start and connect
inline constexpr std::chrono::milliseconds kOfficeCallBound{120'000};     // open, save, print, ...
inline constexpr std::chrono::milliseconds kPrinterCheckBound{5'000};     // one question to the scheduler
inline constexpr std::chrono::milliseconds kFullQueueBound{600'000};      // waiting for room in a full queue

struct OfficeBounds {
    std::chrono::milliseconds start = kOfficeStartBound;
    std::chrono::milliseconds call = kOfficeCallBound;
    std::chrono::milliseconds printerCheck = kPrinterCheckBound;
    std::chrono::milliseconds fullQueue = kFullQueueBound;
    // The office runs without a network; only the tests of that barrier switch it off, to show
    // what it stops.
    bool officeOffline = true;
};

// The LibreOffice implementation (src/office/). Tests shorten the bounds.
std::unique_ptr<IOfficeServer> CreateLibreOfficeServer(const OfficeBounds& bounds = {});
