#pragma once
// The multi-line editor: no wrapping, line breaks held as CR LF, a fixed capacity.
#include <QList>
#include <QPlainTextEdit>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class QAction;

class TMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    // The most characters the editor takes from the program; beyond it "Text exceeds memo capacity".
    static constexpr qsizetype Capacity = qsizetype(64) * 1024 * 1024;
    // An entry is read with at most this many characters.
    static constexpr qsizetype MaxLineLength = 4096;

    explicit TMemo(QWidget* parent = nullptr);

    // The whole text, lines separated by CR LF, characters exactly as held.
    QString Text() const;
    // Replaces the whole text; CR LF, lone CR and lone LF all break lines.
    void SetText(const QString& text);

    // Lines as the list counts them: an empty last line after a final break is not counted.
    int LinesCount() const;
    QString Line(int index) const;

    // Commands of the program offered in the editor's context menu, after the editing ones.
    void AddContextAction(QAction* action) { contextActions_ << action; }

    // The first and last line (0-based) that the selection touches; nothing without a selection.
    // A selection that ends at the very start of a line (whole lines picked with Shift+Down)
    // does not touch that line.
    std::optional<std::pair<int, int>> SelectedLines() const;

    // A file dropped on the editor (the first local file of the drop), instead of its name as
    // text. Called from the drop event: it must not raise.
    std::function<void(const QString& path)> OnFileDropped;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Every break the user makes is a line break of the list: Shift+Enter and pasted line or
    // paragraph separators too.
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QList<QAction*> contextActions_;
};
