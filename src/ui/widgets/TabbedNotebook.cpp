#include "ui/widgets/TabbedNotebook.h"

#include "ui/Guard.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QShortcutEvent>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionTab>
#include <QStyleOptionTabBarBase>
#include <QStyleOptionTabWidgetFrame>
#include <QWheelEvent>

namespace {

// The application's style with the notebook's own geometry and colours: a page's client area
// starts 4 pixels in from the left and 24 down from the top, and the pages and the current
// tab show the window's face colour rather than a lighter shade.
class NotebookStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override {
        if (element == SE_TabWidgetTabContents) {
            const auto* frame = qstyleoption_cast<const QStyleOptionTabWidgetFrame*>(option);
            if (frame && (frame->shape == QTabBar::RoundedNorth || frame->shape == QTabBar::TriangularNorth))
                return option->rect.adjusted(PageLeft, PageTop, -PageRight, -PageBottom);
        }
        return QProxyStyle::subElementRect(element, option, widget);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if (element == PE_FrameTabWidget && option->rect.width() > 4 && option->rect.height() > 5) {
            // Inside the two-line frame (and the shadow line below it).
            painter->fillRect(option->rect.adjusted(2, 2, -2, -3), option->palette.window());
        }
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (element == CE_TabBarTabShape) {
            if (const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option)) {
                // Without the frame feature the tab takes the window colour, like the page under it.
                QStyleOptionTab plain = *tab;
                plain.features &= ~QStyleOptionTab::HasFrame;
                QProxyStyle::drawControl(element, &plain, painter, widget);
                return;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    static constexpr int PageLeft = 4;
    static constexpr int PageTop = 24;
    static constexpr int PageRight = 4;
    static constexpr int PageBottom = 4;
};

// One style for every notebook, living as long as the application: a widget's style must
// outlive the widget.
QStyle* SharedNotebookStyle() {
    static QPointer<QStyle> style;
    if (!style) {
        QStyle* base = QStyleFactory::create(QApplication::style()->name());
        if (!base)
            base = QStyleFactory::create(QStringLiteral("Fusion"));
        style = new NotebookStyle(base);
        style->setParent(qApp);
    }
    return style;
}

} // namespace

PageTabBar::PageTabBar(TTabbedNotebook* notebook) : QTabBar(notebook), notebook_(notebook) {
    // The stock bar tells a screen reader of the tab selected, not of the one that stops being so.
    connect(this, &QTabBar::currentChanged, this, [this](int index) {
        if (QAccessible::isActive() && shownTab_ >= 0 && shownTab_ != index && shownTab_ < count()) {
            QAccessibleEvent left(this, QAccessible::SelectionRemove);
            left.setChild(shownTab_);
            QAccessible::updateAccessibility(&left);
        }
        shownTab_ = index;
    });
}

int PageTabBar::NextEnabledIndex(int offset, bool wrap) const {
    const int n = count();
    if (n == 0 || offset == 0)
        return -1;
    int index = currentIndex();
    for (int pass = 0; pass < n; ++pass) {
        index += offset;
        if (index < 0 || index >= n) {
            if (!wrap)
                return -1;
            index = index < 0 ? n - 1 : 0;
        }
        if (index == currentIndex())
            return -1;
        if (isTabEnabled(index) && isTabVisible(index))
            return index;
    }
    return -1;
}

bool PageTabBar::SelectsOn(QEvent::Type type) const {
    QStyleOptionTabBarBase option;
    option.initFrom(this);
    option.documentMode = documentMode();
    return type == QEvent::Type(style()->styleHint(QStyle::SH_TabBar_SelectMouseType, &option, this));
}

bool PageTabBar::GateMouse(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !SelectsOn(event->type()))
        return true;
    const int index = tabAt(event->position().toPoint());
    if (index < 0 || index == currentIndex() || !isTabEnabled(index))
        return true;
    if (notebook_->UserSelectPage(index))
        return true;
    event->accept();
    return false;
}

void PageTabBar::mousePressEvent(QMouseEvent* event) {
    // After an allowed change the tab is already current, so the stock handler changes nothing more.
    if (GateMouse(event))
        QTabBar::mousePressEvent(event);
}

void PageTabBar::mouseReleaseEvent(QMouseEvent* event) {
    if (GateMouse(event))
        QTabBar::mouseReleaseEvent(event);
}

void PageTabBar::keyPressEvent(QKeyEvent* event) {
    int offset = 0;
    if (event->key() == Qt::Key_Left)
        offset = -1;
    else if (event->key() == Qt::Key_Right)
        offset = 1;
    if (offset == 0) {
        event->ignore();
        return;
    }
    if (isRightToLeft())
        offset = -offset;
    event->accept();
    const int index = NextEnabledIndex(offset, false);
    if (index >= 0)
        notebook_->UserSelectPage(index);
}

void PageTabBar::wheelEvent(QWheelEvent* event) {
    if (!style()->styleHint(QStyle::SH_TabBar_AllowWheelScrolling, nullptr, this)) {
        event->ignore();
        return;
    }
    // Whole wheel steps only; a touchpad's small deltas add up until they make one.
    wheelDelta_ += event->angleDelta();
    const QPoint steps = wheelDelta_ / QWheelEvent::DefaultDeltasPerStep;
    int offset = 0;
    if (steps.x() > 0 || steps.y() > 0)
        offset = -1;
    else if (steps.x() < 0 || steps.y() < 0)
        offset = 1;
    if (offset == 0) {
        event->accept();
        return;
    }
    wheelDelta_ = QPoint();
    event->accept();
    const int index = NextEnabledIndex(offset, false);
    if (index >= 0)
        notebook_->UserSelectPage(index);
}

bool PageTabBar::event(QEvent* event) {
    if (event->type() == QEvent::Shortcut) {
        // Alt plus a tab's mnemonic.
        const auto* shortcut = static_cast<QShortcutEvent*>(event);
        for (int i = 0; i < count(); ++i) {
            if (!tabText(i).isEmpty() && QKeySequence::mnemonic(tabText(i)) == shortcut->key()) {
                if (i != currentIndex() && isTabEnabled(i))
                    notebook_->UserSelectPage(i);
                return true;
            }
        }
    }
    return QTabBar::event(event);
}

TTabbedNotebook::TTabbedNotebook(QWidget* parent) : QTabWidget(parent), bar_(new PageTabBar(this)) {
    setTabBar(bar_);
    setStyle(SharedNotebookStyle());
    bar_->setStyle(SharedNotebookStyle());
}

void TTabbedNotebook::SetPageIndex(int index) {
    if (index != currentIndex())
        setCurrentIndex(index);
}

QWidget* TTabbedNotebook::AddPage(const QString& caption) {
    auto* page = new TTabPage;
    addTab(page, caption);
    return page;
}

bool TTabbedNotebook::UserSelectPage(int index) {
    if (index < 0 || index >= count() || index == currentIndex())
        return false;
    bool allowChange = true;
    // A handler that fails ends with its error shown, and the page stays as it was.
    if (OnChange && !RunGuarded([&] { OnChange(index, allowChange); }))
        return false;
    // The handler may have changed the notebook itself; switch only to a page that still exists.
    if (!allowChange || index >= count())
        return false;
    setCurrentIndex(index);
    return currentIndex() == index;
}

void TTabbedNotebook::keyPressEvent(QKeyEvent* event) {
    const bool control = event->modifiers() & Qt::ControlModifier;
    if (control && (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) && count() > 1) {
        const bool back = event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
        event->accept();
        const int index = bar_->NextEnabledIndex(back ? -1 : 1, true);
        if (index >= 0)
            UserSelectPage(index);
        if (!QApplication::focusWidget())
            bar_->setFocus();
        return;
    }
    QTabWidget::keyPressEvent(event);
}
