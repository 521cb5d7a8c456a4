#include "ui/widgets/SpinEdit.h"

#include "ui/MessageBoxes.h"
#include "util/Text.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QToolButton>

#include <limits>

TSpinEdit::TSpinEdit(QWidget* parent)
    : QWidget(parent), editor_(new SpinEditField(this)), up_(new QToolButton(this)), down_(new QToolButton(this)) {
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(editor_);
    editor_->installEventFilter(this);

    for (QToolButton* button : {up_, down_}) {
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRepeat(true);
        button->setAutoRaise(false);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        // Pressing an arrow puts the caret in the field, as typing would.
        connect(button, &QToolButton::pressed, this, [this] {
            if (!editor_->hasFocus() && editor_->isEnabled())
                editor_->setFocus(Qt::MouseFocusReason);
        });
    }
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    up_->setAccessibleName(QStringLiteral("Больше"));
    down_->setAccessibleName(QStringLiteral("Меньше"));
    connect(up_, &QToolButton::clicked, this, &TSpinEdit::StepUp);
    connect(down_, &QToolButton::clicked, this, &TSpinEdit::StepDown);
    PlaceButtons();
}

QSize TSpinEdit::sizeHint() const { return editor_->sizeHint(); }

int TSpinEdit::Value() const {
    int value = 0;
    return ParseSpinInteger(editor_->text(), value) ? value : min_;
}

// Takes 64 bits so that a step beyond int arrives intact: 2147483647 + 1 comes in as 2147483648
// and is cut back to 2147483647. Equal limits, as in a new field, mean that only the int range
// applies.
int TSpinEdit::Clamped(qint64 value) const {
    if (max_ != min_) {
        if (value < min_)
            value = min_;
        if (value > max_)
            value = max_;
    }
    if (value < std::numeric_limits<int>::min())
        value = std::numeric_limits<int>::min();
    if (value > std::numeric_limits<int>::max())
        value = std::numeric_limits<int>::max();
    return int(value);
}

void TSpinEdit::SetValue(int value) { editor_->setText(QString::number(Clamped(value))); }

QString TSpinEdit::Text() const { return editor_->text(); }
void TSpinEdit::SetText(const QString& text) { editor_->setText(text); }
int TSpinEdit::MaxLength() const { return editor_->maxLength(); }
void TSpinEdit::SetMaxLength(int length) { editor_->setMaxLength(length > 0 ? length : 32767); }

// Text that is no integer counts as the lower limit: with limits 5..10 an empty field steps up to
// 6 and down to 5.
void TSpinEdit::Step(int delta) { editor_->setText(QString::number(Clamped(qint64(Value()) + delta))); }
void TSpinEdit::StepUp() { Step(1); }
void TSpinEdit::StepDown() { Step(-1); }

// Judges a character without its place, so 5-3 can be typed; ParseSpinInteger then refuses the
// text and Value returns the lower limit.
bool TSpinEdit::IsAcceptedChar(QChar c) {
    if ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-')
        return true;
    return QLocale().decimalPoint() == QString(c);
}

void TSpinEdit::ClampOnExit() {
    int value = 0;
    // Rewrites only a number outside the limits: with 1..59, 75 becomes 59, while 007 keeps its
    // zeros and unreadable text stays.
    if (ParseSpinInteger(editor_->text(), value) && Clamped(value) != value)
        SetValue(value);
}

bool TSpinEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == editor_) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            switch (key->key()) {
            case Qt::Key_Up:
                StepUp();
                return true;
            case Qt::Key_Down:
                StepDown();
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                MessageBeep(0);
                return true;
            default:
                break;
            }
            // Key combinations skip the character check, so that shortcuts such as copy and paste
            // still reach the line edit.
            const bool command = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
            const QString text = key->text();
            if (!command && !text.isEmpty()) {
                for (QChar c : text) {
                    // Control characters (Backspace, Tab, Escape and the like) pass through.
                    if (c.category() == QChar::Other_Control)
                        continue;
                    if (!IsAcceptedChar(c)) {
                        MessageBeep(0);
                        return true;
                    }
                }
            }
        } else if (event->type() == QEvent::FocusOut) {
            // Only leaving for another control counts; another window or a popup taking the
            // focus for a while does not.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                ClampOnExit();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TSpinEdit::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlaceButtons();
}

// The line edit fills the widget and the arrows lie over its right end, hence the raise calls and
// the text margin. At height 25 the inner height is 21, split 10 and 11; the minimum of 2 leaves
// each arrow at least one pixel.
void TSpinEdit::PlaceButtons() {
    editor_->setGeometry(rect());
    const int frame = 2;
    const int buttonWidth = 15;
    const int inner = qMax(2, height() - 2 * frame);
    const int upHeight = inner / 2;
    const int x = width() - frame - buttonWidth;
    up_->setGeometry(x, frame, buttonWidth, upHeight);
    down_->setGeometry(x, frame + upHeight, buttonWidth, inner - upHeight);
    up_->raise();
    down_->raise();
    editor_->setTextMargins(0, 0, buttonWidth, 0);
}
