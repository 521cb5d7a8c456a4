#pragma once
// Tabbed notebook whose change handler runs before a user's page change and may refuse it.
#include <QEvent>
#include <QPoint>
#include <QString>
#include <QTabBar>
#include <QTabWidget>

#include <functional>

class TTabbedNotebook;

// One page of the notebook: a plain container, told apart for a screen reader.
class TTabPage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};

// Tab bar that hands every user page change to its notebook instead of switching by itself.
class PageTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit PageTabBar(TTabbedNotebook* notebook);

    // The next enabled, visible tab from the current one in steps of offset; -1 when none.
    int NextEnabledIndex(int offset, bool wrap) const;

    TTabbedNotebook* Notebook() const { return notebook_; }

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    bool SelectsOn(QEvent::Type type) const;
    // True when the event may go on to the stock handler.
    bool GateMouse(QMouseEvent* event);

    TTabbedNotebook* notebook_;
    QPoint wheelDelta_;
    int shownTab_ = -1; // the tab a screen reader was last told is selected
};

class TTabbedNotebook : public QTabWidget {
    Q_OBJECT
public:
    explicit TTabbedNotebook(QWidget* parent = nullptr);

    // Runs before a page change made by the user, while the old page is still current.
    // Leaving allowChange false keeps the old page.
    std::function<void(int newIndex, bool& allowChange)> OnChange;

    int PageIndex() const { return currentIndex(); }
    // Program change: no handler; selecting the current page does nothing.
    void SetPageIndex(int index);

    // A new empty page; its children are placed with absolute geometry.
    QWidget* AddPage(const QString& caption);

    PageTabBar* NotebookTabBar() const { return bar_; }

    // The one way a user's page change goes: asks OnChange, then switches.
    // Returns true when the page changed. An exception from OnChange leaves the page as it was.
    bool UserSelectPage(int index);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    PageTabBar* bar_;
};
