#pragma once
// The window "Образец поздравления": a greeting's pages as the office made them, fitted to the
// window's width one under the other, or a text in their place. It stands beside the main window
// and takes nothing from it: the main window stays in use while it is open.
#include <QByteArray>
#include <QPdfView>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QBuffer;
class QLabel;
class QPdfDocument;
class QStackedWidget;

// The pages: the wheel and PgUp/PgDn scroll, Ctrl with the wheel zooms.
class SamplePages : public QPdfView {
    Q_OBJECT
public:
    explicit SamplePages(QWidget* parent = nullptr);
    void ZoomIn();
    void ZoomOut();
    // The zoom shown: the page's width at it over its width at 100 %.
    qreal ShownZoom() const;

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    void ZoomBy(qreal factor);
};

class SampleWindow : public QWidget {
    Q_OBJECT
public:
    explicit SampleWindow(QWidget* mainWindow);
    ~SampleWindow() override;

    void ShowPerson(const QString& person);
    void ShowPreparing();
    void ShowBlank();
    void ShowPage(const QByteArray& pdf, const QStringList& lacking);
    void ShowMessage(const QString& text);
    void ShowFailure(const QString& message);
    void MarkOutdated(bool outdated);

    // Runs when the user closed it (Esc, F3, its close box), after it has gone.
    std::function<void()> OnClosed;

    // What it shows, as a user (or a test) sees it.
    SamplePages* Pages() const { return pages_; }
    QLabel* Text() const { return text_; }
    QLabel* Lacking() const { return lacking_; }
    bool PageShown() const;
    bool Outdated() const { return outdated_; }
    int PageCount() const;
    // The text of every page, as a screen reader reads the page.
    QString GreetingText() const;

    // Where it stands by default: to the right of the main window's frame, its top at the main
    // window's, inside the available area of the screen.
    static QRect DefaultPlace(const QRect& mainFrame, const QSize& frameSize, const QRect& available);
    // A place kept from an earlier run, moved (and made smaller, as far as it must) into the screen.
    static QRect InsideScreen(const QRect& frame, const QRect& available);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowInPlaceOfPage(const QString& text);
    void Loaded(QPdfDocument* document, QBuffer* buffer, const QStringList& lacking);

    QStackedWidget* stack_ = nullptr;
    SamplePages* pages_ = nullptr;
    QLabel* text_ = nullptr;
    QLabel* lacking_ = nullptr;
    QWidget* dim_ = nullptr; // over the pages while they are out of date
    QPdfDocument* document_ = nullptr;
    QBuffer* buffer_ = nullptr;
    bool outdated_ = false;
};

// The caption of the window for the person ("Образец поздравления — <name>").
QString SampleCaption(const QString& person);
