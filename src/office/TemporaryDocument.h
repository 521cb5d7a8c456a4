#pragma once
// The temporary document each greeting is saved as before it prints, one per copy of the program:
// copies run from one folder must not write over each other's. The first copy using the folder
// keeps "~~Tmp.doc"; a later one, while others hold theirs, "~~Tmp-N.doc" beside it. Which copy
// this is comes from a lock beside the documents (never taken through a link). The document goes
// with the office's lock and work files at closing, and also when the program ends without
// closing its window (exit(), as when the display is lost).
#include <QString>

#include <memory>

class InstanceLock;

namespace office {

// The name of the temporary document of copy `number`: "~~Tmp.doc" for the first.
QString TemporaryDocumentName(int number);

class TemporaryDocument {
public:
    // Takes this copy's number among those using `folder` (ending with '/').
    explicit TemporaryDocument(const QString& folder);
    // Removes the document (Remove()).
    ~TemporaryDocument();
    TemporaryDocument(const TemporaryDocument&) = delete;
    TemporaryDocument& operator=(const TemporaryDocument&) = delete;

    QString Path() const { return path_; }

    // The document with its lock (unless another office has it open) and the office's work files
    // beside it; the number is let go of. Call once the office has ended. Never raises.
    void Remove() noexcept;

private:
    QString path_;
    std::unique_ptr<InstanceLock> lock_;
};

// Removes every temporary document of this program not removed yet (as Remove does), for a
// program that ends without closing its window; call once its offices have ended.
void RemoveLiveTemporaryDocuments() noexcept;

} // namespace office
