#include "ui/Accessibility.h"

#include "ui/widgets/Gauge.h"
#include "ui/widgets/SpinEdit.h"
#include "ui/widgets/TabbedNotebook.h"

#include <QAccessibleWidget>
#include <QFocusFrame>
#include <QFontMetrics>
#include <QHash>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QWidget>
#include <QWindow>

namespace {

const char* const kNotForScreenReader = "velmoraNotForScreenReader";

// What a screen reader meets for a child widget: nothing for one that only repeats another's
// text, the typing part for the seconds field (it holds the focus, so focus events name it).
QWidget* ShownAs(QWidget* child) {
    if (child->property(kNotForScreenReader).toBool())
        return nullptr;
    if (auto* spin = qobject_cast<TSpinEdit*>(child))
        return spin->Editor();
    return child;
}

// A container's children as the stock interface lists them, each as a screen reader meets it.
QList<QWidget*> ShownChildren(const QWidget* widget) {
    QList<QWidget*> out;
    for (QObject* object : widget->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child || child->isWindow() || qobject_cast<QFocusFrame*>(child) || qobject_cast<QMenu*>(child) ||
            child->objectName() == QLatin1String("qt_rubberband"))
            continue;
        if (QWidget* shown = ShownAs(child))
            out << shown;
    }
    return out;
}

// A window, a panel or a notebook page: a plain container of the children above.
class ContainerAccessible final : public QAccessibleWidget {
public:
    ContainerAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    int childCount() const override { return int(ShownChildren(widget()).size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QWidget*> children = ShownChildren(widget());
        return index >= 0 && index < children.size() ? QAccessible::queryAccessibleInterface(children.at(index))
                                                     : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child || !child->object() || !child->object()->isWidgetType())
            return -1;
        return int(ShownChildren(widget()).indexOf(static_cast<QWidget*>(child->object())));
    }
};

// The text of a one-line field, read and, unless the field is read-only, written. A read-only
// field offers no editing: the stock interface writes into it whatever its state.
class LineText : public QAccessibleTextInterface, public QAccessibleEditableTextInterface {
protected:
    virtual QLineEdit* Line() const = 0;

    bool Writable() const { return Line() && !Line()->isReadOnly(); }

public:
    QString Shown() const {
        const QLineEdit* line = Line();
        if (!line)
            return {};
        return line->echoMode() == QLineEdit::Normal ? line->text() : line->displayText();
    }

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        const QLineEdit* line = Line();
        if (selectionIndex == 0 && line && line->hasSelectedText()) {
            *startOffset = line->selectionStart();
            *endOffset = line->selectionStart() + line->selectionLength();
        }
    }
    int selectionCount() const override { return Line() && Line()->hasSelectedText() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override {
        if (selectionIndex == 0 && Line())
            Line()->deselect();
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        if (selectionIndex == 0 && Line())
            Line()->setSelection(startOffset, endOffset - startOffset);
    }
    int cursorPosition() const override { return Line() ? Line()->cursorPosition() : 0; }
    void setCursorPosition(int position) override {
        if (Line())
            Line()->setCursorPosition(position);
    }
    QString text(int startOffset, int endOffset) const override {
        const QString shown = Shown();
        startOffset = qBound(0, startOffset, int(shown.size()));
        endOffset = qBound(startOffset, endOffset, int(shown.size()));
        return shown.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(Shown().size()); }
    QRect characterRect(int offset) const override {
        QLineEdit* line = Line();
        const QString shown = Shown();
        if (!line || offset < 0 || offset >= shown.size())
            return {};
        // Measured from the caret, whose place the field knows with its scrolling and margins.
        const QFontMetrics metrics(line->font());
        const QRect caret = line->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const int x = caret.x() + metrics.horizontalAdvance(shown.left(offset)) -
                      metrics.horizontalAdvance(shown.left(line->cursorPosition()));
        const QRect local(x, caret.y(), qMax(1, metrics.horizontalAdvance(shown.mid(offset, 1))), caret.height());
        return QRect(line->mapToGlobal(local.topLeft()), local.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        QLineEdit* line = Line();
        return line ? line->cursorPositionAt(line->mapFromGlobal(point)) : -1;
    }
    void scrollToSubstring(int startIndex, int endIndex) override {
        if (!Line())
            return;
        Line()->setCursorPosition(endIndex);
        Line()->setCursorPosition(startIndex);
    }
    QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

    void deleteText(int startOffset, int endOffset) override {
        if (!Writable())
            return;
        Line()->setSelection(startOffset, endOffset - startOffset);
        Line()->del();
    }
    void insertText(int offset, const QString& text) override {
        if (!Writable())
            return;
        Line()->setCursorPosition(offset);
        Line()->insert(text);
    }
    void replaceText(int startOffset, int endOffset, const QString& text) override {
        if (!Writable())
            return;
        Line()->setSelection(startOffset, endOffset - startOffset);
        Line()->insert(text);
    }

protected:
    void* TextCast(QAccessible::InterfaceType type) {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface && Writable())
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return nullptr;
    }
    void AddTextState(QAccessible::State& state) const {
        state.selectableText = true;
        state.readOnly = !Writable();
        state.editable = Writable();
    }
};

// A one-line field of ours (the template path, the grey "секунд").
class EditAccessible final : public QAccessibleWidget, public LineText {
public:
    explicit EditAccessible(QLineEdit* edit) : QAccessibleWidget(edit, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (void* text = TextCast(type))
            return text;
        return QAccessibleWidget::interface_cast(type);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        AddTextState(state);
        return state;
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return Shown();
        return QAccessibleWidget::text(t);
    }

protected:
    QLineEdit* Line() const override { return static_cast<QLineEdit*>(widget()); }
};

// The seconds field, met in its typing part: a spin box with its number as value, minimum and
// maximum, its text, and no children (the line and the arrows are its own parts).
class SpinAccessible final : public QAccessibleWidget, public QAccessibleValueInterface, public LineText {
public:
    explicit SpinAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::SpinBox) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        if (void* text = TextCast(type))
            return text;
        return QAccessibleWidget::interface_cast(type);
    }
    QAccessibleInterface* parent() const override {
        TSpinEdit* spin = Spin();
        return spin && spin->parentWidget() ? QAccessible::queryAccessibleInterface(spin->parentWidget())
                                            : QAccessibleWidget::parent();
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override {
        TSpinEdit* spin = Spin();
        if (t == QAccessible::Value)
            return Shown();
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty() && spin)
            return spin->accessibleName();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        AddTextState(state);
        if (Line() && Line()->hasFocus())
            state.focused = true;
        return state;
    }

    QVariant currentValue() const override { return Spin() ? Spin()->Value() : QVariant(); }
    void setCurrentValue(const QVariant& value) override {
        if (Spin() && Spin()->isEnabled())
            Spin()->SetValue(value.toInt());
    }
    QVariant maximumValue() const override { return Spin() ? Spin()->MaxValue() : QVariant(); }
    QVariant minimumValue() const override { return Spin() ? Spin()->MinValue() : QVariant(); }
    QVariant minimumStepSize() const override { return 1; }

protected:
    QLineEdit* Line() const override { return Spin() ? Spin()->Editor() : nullptr; }

private:
    // The field itself or the one whose typing part this is; none while it is being destroyed.
    TSpinEdit* Spin() const {
        if (auto* spin = qobject_cast<TSpinEdit*>(widget()))
            return spin;
        return qobject_cast<TSpinEdit*>(widget()->parentWidget());
    }
};

// A text of several lines that is read, selected and copied, never typed into.
class ReadOnlyTextAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ReadOnlyTextAccessible(QTextEdit* edit) : QAccessibleWidget(edit, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return nullptr;
        return QAccessibleWidget::interface_cast(type);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.editable = false;
        state.multiLine = true;
        state.selectableText = true;
        return state;
    }

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        const QTextCursor cursor = Edit()->textCursor();
        *startOffset = *endOffset = 0;
        if (selectionIndex == 0 && cursor.hasSelection()) {
            *startOffset = cursor.selectionStart();
            *endOffset = cursor.selectionEnd();
        }
    }
    int selectionCount() const override { return Edit()->textCursor().hasSelection() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override {
        if (selectionIndex != 0)
            return;
        QTextCursor cursor = Edit()->textCursor();
        cursor.clearSelection();
        Edit()->setTextCursor(cursor);
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        if (selectionIndex != 0)
            return;
        QTextCursor cursor = At(startOffset);
        cursor.setPosition(Clamped(endOffset), QTextCursor::KeepAnchor);
        Edit()->setTextCursor(cursor);
    }
    int cursorPosition() const override { return Edit()->textCursor().position(); }
    void setCursorPosition(int position) override { Edit()->setTextCursor(At(position)); }
    QString text(int startOffset, int endOffset) const override {
        QTextCursor cursor = At(startOffset);
        cursor.setPosition(Clamped(endOffset), QTextCursor::KeepAnchor);
        QString text = cursor.selectedText();
        text.replace(QChar::ParagraphSeparator, u'\n');
        text.replace(QChar::LineSeparator, u'\n');
        return text;
    }
    int characterCount() const override { return qMax(0, Edit()->document()->characterCount() - 1); }
    QRect characterRect(int offset) const override {
        if (offset < 0 || offset >= characterCount())
            return {};
        QRect local = Edit()->cursorRect(At(offset));
        const QChar c = Edit()->document()->characterAt(offset);
        local.setWidth(qMax(1, QFontMetrics(Edit()->font()).horizontalAdvance(c)));
        return QRect(Edit()->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        return Edit()->cursorForPosition(Edit()->viewport()->mapFromGlobal(point)).position();
    }
    void scrollToSubstring(int startIndex, int endIndex) override {
        for (int offset : {endIndex, startIndex}) {
            Edit()->setTextCursor(At(offset));
            Edit()->ensureCursorVisible();
        }
    }
    QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

private:
    QTextEdit* Edit() const { return static_cast<QTextEdit*>(widget()); }
    int Clamped(int offset) const { return qBound(0, offset, characterCount()); }
    QTextCursor At(int offset) const {
        QTextCursor cursor(Edit()->document());
        cursor.setPosition(Clamped(offset));
        return cursor;
    }
};

// The gauge shows progress and takes none: no value a screen reader could change, hence no
// actions (the AT-SPI bridge gives everything with a value "increase" and "decrease"). The
// percentage is its description, and each change of it is told.
class GaugeAccessible final : public QAccessibleWidget {
public:
    explicit GaugeAccessible(TGauge* gauge) : QAccessibleWidget(gauge, QAccessible::ProgressBar) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ActionInterface)
            return nullptr;
        return QAccessibleWidget::interface_cast(type);
    }
    QStringList actionNames() const override { return {}; }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value || (t == QAccessible::Description && widget()->accessibleDescription().isEmpty()))
            return QStringLiteral("%1%").arg(static_cast<TGauge*>(widget())->Progress());
        return QAccessibleWidget::text(t);
    }
};

// A caption without its mnemonic marks: "&&" is a literal ampersand.
QString WithoutMnemonic(const QString& caption) {
    QString out;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == u'&') {
            if (i + 1 < caption.size() && caption.at(i + 1) == u'&') {
                out += u'&';
                ++i;
            }
            continue;
        }
        out += caption.at(i);
    }
    return out;
}

// One tab of the notebook. It is selected exactly when its page is the one shown, and pressing
// it turns the page as a click does, through the notebook's handler.
class PageTab final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    PageTab(PageTabBar* bar, int index) : bar_(bar), index_(index) {}

    int Index() const { return index_; }
    const PageTabBar* Bar() const { return bar_; }

    bool isValid() const override { return bar_ && index_ < bar_->count(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return bar_ ? bar_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return bar_ ? QAccessible::queryAccessibleInterface(bar_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override {
        if (!isValid())
            return {};
        if (t == QAccessible::Name)
            return WithoutMnemonic(bar_->tabText(index_));
        if (t == QAccessible::Description)
            return bar_->tabToolTip(index_);
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.focusable = true;
        state.selectable = true;
        state.selected = index_ == bar_->currentIndex();
        state.focused = state.selected && bar_->hasFocus();
        state.disabled = !bar_->isEnabled() || !bar_->isTabEnabled(index_);
        state.invisible = !bar_->isVisible() || !bar_->isTabVisible(index_);
        state.offscreen = !bar_->rect().intersects(bar_->tabRect(index_));
        return state;
    }
    QRect rect() const override {
        if (!isValid())
            return {};
        const QRect local = bar_->tabRect(index_);
        return QRect(bar_->mapToGlobal(local.topLeft()), local.size());
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name != pressAction() || !isValid())
            return;
        // After the call has answered: whatever the change shows must not keep the screen
        // reader waiting for its answer.
        QPointer<PageTabBar> bar = bar_;
        const int index = index_;
        QMetaObject::invokeMethod(
            bar_.data(),
            [bar, index] {
                if (bar && index < bar->count() && bar->isTabEnabled(index))
                    bar->Notebook()->UserSelectPage(index);
            },
            Qt::QueuedConnection);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<PageTabBar> bar_;
    int index_;
};

// The notebook's tab strip: its tabs and nothing else (its scroll buttons are parts of it,
// hidden while every tab fits).
class PageTabBarAccessible final : public QAccessibleWidget {
public:
    explicit PageTabBarAccessible(PageTabBar* bar) : QAccessibleWidget(bar, QAccessible::PageTabList) {}
    ~PageTabBarAccessible() override {
        for (QAccessible::Id id : std::as_const(tabs_))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return Bar()->count(); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= Bar()->count())
            return nullptr;
        if (const QAccessible::Id id = tabs_.value(index))
            return QAccessible::accessibleInterface(id);
        auto* tab = new PageTab(Bar(), index);
        tabs_.insert(index, QAccessible::registerAccessibleInterface(tab));
        return tab;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* tab = dynamic_cast<const PageTab*>(child);
        return tab && tab->Bar() == Bar() && tab->isValid() ? tab->Index() : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = 0; i < childCount(); ++i) {
            QAccessibleInterface* tab = child(i);
            if (tab && tab->rect().contains(x, y))
                return tab;
        }
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        return Bar()->hasFocus() ? child(Bar()->currentIndex()) : nullptr;
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return WithoutMnemonic(Bar()->tabText(Bar()->currentIndex()));
        return QAccessibleWidget::text(t);
    }

private:
    PageTabBar* Bar() const { return static_cast<PageTabBar*>(widget()); }
    mutable QHash<int, QAccessible::Id> tabs_;
};

QAccessibleInterface* Factory(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (className == QLatin1String("TForm"))
        return new ContainerAccessible(widget, QAccessible::Window);
    if (className == QLatin1String("TPanel") || className == QLatin1String("TTabPage"))
        return new ContainerAccessible(widget, QAccessible::Pane);
    if (className == QLatin1String("TSpinEdit") || className == QLatin1String("SpinEditField"))
        return new SpinAccessible(widget);
    if (className == QLatin1String("TGauge"))
        return new GaugeAccessible(static_cast<TGauge*>(widget));
    if (className == QLatin1String("TEdit"))
        return new EditAccessible(static_cast<QLineEdit*>(widget));
    if (className == QLatin1String("TReadOnlyMemo"))
        return new ReadOnlyTextAccessible(static_cast<QTextEdit*>(widget));
    if (className == QLatin1String("PageTabBar"))
        return new PageTabBarAccessible(static_cast<PageTabBar*>(widget));
    return nullptr;
}

} // namespace

void InstallAccessibility() {
    static bool installed = false;
    if (!installed)
        QAccessible::installFactory(Factory);
    installed = true;
}

void SetAccessibleText(QWidget* widget, const QString& name, const QString& description) {
    widget->setAccessibleName(name);
    // An empty description leaves the one set earlier in place; it does not clear it.
    if (!description.isEmpty())
        widget->setAccessibleDescription(description);
}

void HideFromScreenReader(QWidget* widget) { widget->setProperty(kNotForScreenReader, true); }
