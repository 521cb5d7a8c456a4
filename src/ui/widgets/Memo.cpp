#include "ui/widgets/Memo.h"

#include "util/Exceptions.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QUrl>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

namespace {

// The first local file a drop carries; empty when it carries none.
QString DroppedFile(const QMimeData* mime) {
    if (!mime || !mime->hasUrls())
        return {};
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile())
            return url.toLocalFile();
    return {};
}

} // namespace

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
    // Each separator grows from one character to two, so one extra per block is room enough.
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
        throw EOutOfResources(QStringLiteral("Text exceeds memo capacity\nТекст не помещается в список: в нём %1 "
                                             "знаков, а список вмещает не больше %2. Разделите список на части")
                                  .arg(QLocale(QLocale::Russian).toString(qint64(text.size())),
                                       QLocale(QLocale::Russian).toString(qint64(Capacity))));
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
    // A block's length includes its separator, so an empty block has length 1. An empty document
    // still has one block but counts as 0 lines.
    if (count == 1 && doc->firstBlock().length() <= 1)
        return 0;
    // "a\r\nb\r\n" makes three blocks, the last one empty, and counts as 2.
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

std::optional<std::pair<int, int>> TMemo::SelectedLines() const {
    const QTextCursor cursor = textCursor();
    if (!cursor.hasSelection())
        return std::nullopt;
    const QTextDocument* doc = document();
    const int start = cursor.selectionStart(), end = cursor.selectionEnd();
    const QTextBlock first = doc->findBlock(start);
    QTextBlock last = doc->findBlock(end);
    if (last.position() == end && last.blockNumber() > first.blockNumber())
        last = last.previous();
    return std::make_pair(first.blockNumber(), last.blockNumber());
}

void TMemo::dragEnterEvent(QDragEnterEvent* event) {
    if (OnFileDropped && !DroppedFile(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
        return;
    }
    QPlainTextEdit::dragEnterEvent(event);
}

void TMemo::dragMoveEvent(QDragMoveEvent* event) {
    if (OnFileDropped && !DroppedFile(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
        return;
    }
    QPlainTextEdit::dragMoveEvent(event);
}

void TMemo::dropEvent(QDropEvent* event) {
    const QString path = OnFileDropped ? DroppedFile(event->mimeData()) : QString();
    if (path.isEmpty()) {
        QPlainTextEdit::dropEvent(event);
        return;
    }
    event->acceptProposedAction();
    // Opened once the drop is over: the open may show boxes and dialogs of its own.
    QMetaObject::invokeMethod(this, [this, path] {
        if (OnFileDropped)
            OnFileDropped(path);
    }, Qt::QueuedConnection);
}
