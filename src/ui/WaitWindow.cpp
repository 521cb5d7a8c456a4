#include "ui/WaitWindow.h"

#include "ui/Accessibility.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

WaitWindow::WaitWindow(QWidget* over, std::chrono::milliseconds showAfter, WaitClock clock)
    : QDialog(over), clock_(clock ? std::move(clock) : WaitClock(&std::chrono::steady_clock::now)) {
    setObjectName(QStringLiteral("WaitWindow"));
    setWindowTitle(QStringLiteral("Velmora"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(false); // it holds the windows below itself, letting their close requests through

    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("WaitText"));
    text_->setWordWrap(true);
    text_->setMinimumWidth(260);
    seconds_ = new QLabel(this);
    seconds_->setObjectName(QStringLiteral("WaitSeconds"));
    end_ = new QPushButton(QStringLiteral("Прервать"), this);
    end_->setObjectName(QStringLiteral("WaitEnd"));
    end_->setDefault(true);
    end_->setAutoDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(text_);
    layout->addWidget(seconds_);
    layout->addWidget(end_, 0, Qt::AlignHCenter);
    setFocusProxy(end_);

    connect(end_, &QPushButton::clicked, this, [this] {
        endRequested_ = true;
        end_->setEnabled(false);
    });
    showTimer_.setSingleShot(true);
    showTimer_.setTimerType(Qt::PreciseTimer); // a coarse timer may fire a twentieth early
    showTimer_.setInterval(int(showAfter.count()));
    connect(&showTimer_, &QTimer::timeout, this, [this] { Appear(); });
    tick_.setInterval(200);
    connect(&tick_, &QTimer::timeout, this, [this] { Count(); });
}

WaitWindow::~WaitWindow() {
    // Another observer may have been set since, and that one must stay.
    if (CurrentWaitObserver() == this)
        SetWaitObserver(nullptr);
    qApp->removeEventFilter(this);
}

void WaitWindow::LetThrough(QWidget* control) { letThrough_ << control; }

QString WaitWindow::TextFor(const WaitSubject& subject) {
    switch (subject.kind) {
    case WaitSubject::RoomInQueue:
        return QStringLiteral("Очередь принтера %1 заполнена, ожидание…").arg(subject.printer);
    case WaitSubject::PrintService:
        if (subject.printer.isEmpty())
            return QStringLiteral("Ожидание ответа службы печати…");
        return QStringLiteral("Ожидание ответа службы печати (принтер %1)…").arg(subject.printer);
    case WaitSubject::OfficeAnswer:
        break;
    }
    return QStringLiteral("Ожидание ответа текстового процессора…");
}

QString WaitWindow::Text() const { return text_->text(); }
QString WaitWindow::SecondsText() const { return seconds_->text(); }

void WaitWindow::WaitBegan(const WaitSubject& subject) {
    waiting_ = true;
    endRequested_ = false;
    began_ = clock_();
    text_->setText(TextFor(subject));
    SetAccessibleText(this, TextFor(subject)); // what a screen reader says as the window comes up
    end_->setEnabled(true);
    showTimer_.start();
}

void WaitWindow::WaitEnded() {
    waiting_ = false;
    endRequested_ = false;
    showTimer_.stop();
    tick_.stop();
    // A wait that ended before the timer fired has no filter to remove and no activation to hand
    // back.
    if (!isVisible())
        return;
    qApp->removeEventFilter(this);
    hide();
    if (QWidget* below = parentWidget(); below && below->isVisible())
        below->activateWindow();
}

void WaitWindow::Appear() {
    if (!waiting_)
        return;
    // Filled in before the size is taken below, since sizeHint depends on the text of both labels.
    Count();
    tick_.start();
    qApp->installEventFilter(this);
    setFixedSize(sizeHint()); // its text decides; nothing to resize
    show();
    raise();
    activateWindow();
    end_->setFocus(Qt::OtherFocusReason);
}

void WaitWindow::Count() {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(clock_() - began_);
    seconds_->setText(QStringLiteral("Прошло %1 с").arg(seconds.count()));
}

void WaitWindow::closeEvent(QCloseEvent* event) { event->ignore(); } // a wait ends by "Прервать" or by itself

bool WaitWindow::LetThroughTarget(const QWidget* target) const {
    // The pointers turn null when their control is destroyed, so a control may go before this
    // window does. A click on a child of a control counts as one on the control.
    for (const QPointer<QWidget>& control : letThrough_)
        if (control && (control == target || control->isAncestorOf(target)))
            return true;
    return false;
}

// Returning true stops the event here; false lets it go on to its receiver.
bool WaitWindow::eventFilter(QObject* watched, QEvent* event) {
    bool click = false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        click = true;
        break;
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::ToolTip:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::Drop:
        break;
    default:
        return false; // painting, closing, the window system's own: as ever
    }
    // The widget the event is for (a shortcut's is the widget it belongs to); the windows'
    // own objects pass it on to their widgets, which decide.
    if (watched->isWindowType())
        return false;
    // A receiver that is no widget, such as a shortcut, is judged by its nearest widget ancestor.
    QObject* o = watched;
    while (o && !o->isWidgetType())
        o = o->parent();
    const auto* target = static_cast<QWidget*>(o);
    if (!target || target->window() == this)
        return false;
    // Only mouse buttons reach the controls let through; keys and the wheel are held back from
    // them as well.
    if (click && LetThroughTarget(target))
        return false;
    return true;
}
