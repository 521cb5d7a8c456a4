#include "ui/widgets/Memo.h"

#include "util/Exceptions.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(true);
    setUndoRedoEnabled(true);
}

QString TMemo::Text() const {
    // toPlainText would turn no-break spaces into spaces; the raw text keeps every character.
    QString raw = document()->toRawText();
    QString out;
    out.reserve(raw.size() + blockCount());
    for (QChar c : raw) {
        if (c == QChar::ParagraphSeparator)
            out += QStringLiteral("\r\n");
        else
            out += c;
    }
    return out;
}

void TMemo::SetText(const QString& text) {
    if (text.size() > Capacity)
        throw EOutOfResources(QStringLiteral("Text exceeds memo capacity"));
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r') {
            plain += u'\n';
            if (i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
        } else {
            plain += c;
        }
    }
    setPlainText(plain);
}

int TMemo::LinesCount() const {
    const QTextDocument* doc = document();
    int count = doc->blockCount();
    if (count == 1 && doc->firstBlock().length() <= 1)
        return 0;
    if (doc->lastBlock().length() <= 1)
        --count;
    return count;
}

QString TMemo::Line(int index) const {
    const QTextBlock block = document()->findBlockByNumber(index);
    if (!block.isValid())
        return {};
    return block.text().left(MaxLineLength);
}

void TMemo::contextMenuEvent(QContextMenuEvent* event) {
    if (contextActions_.isEmpty()) {
        QPlainTextEdit::contextMenuEvent(event);
        return;
    }
    QMenu* menu = createStandardContextMenu(event->pos());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addSeparator();
    menu->addActions(contextActions_);
    menu->popup(event->globalPos());
    event->accept();
}

void TMemo::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::InsertLineSeparator)) {
        textCursor().insertBlock();
        ensureCursorVisible();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TMemo::insertFromMimeData(const QMimeData* source) {
    if (!source || !source->hasText() || isReadOnly()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    QString text = source->text();
    text.replace(QChar::LineSeparator, u'\n');
    text.replace(QChar::ParagraphSeparator, u'\n');
    textCursor().insertText(text);
    ensureCursorVisible();
}
