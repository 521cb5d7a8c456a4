#pragma once
// A multi-line text to read, select and copy, which nobody types into; a screen reader is told so.
#include <QTextEdit>

class TReadOnlyMemo : public QTextEdit {
    Q_OBJECT
public:
    explicit TReadOnlyMemo(QWidget* parent = nullptr) : QTextEdit(parent) { setReadOnly(true); }
};
