#include "ui/SampleWindow.h"

#include "ui/Accessibility.h"
#include "ui/Guard.h"
#include "ui/Look.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <memory>

namespace {

constexpr qreal kZoomStep = 1.25;
constexpr qreal kMinZoom = 0.25;
constexpr qreal kMaxZoom = 8.0;

const QString kPagesName = QStringLiteral("Страницы образца");

// A light wash over pages that no longer show the line under the cursor.
class Dim final : public QWidget {
public:
    explicit Dim(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(255, 255, 255, 150));
    }
};

// Keeps the wash over the pages' viewport as it changes size.
class FollowViewport final : public QObject {
public:
    FollowViewport(QAbstractScrollArea* area, QWidget* over) : QObject(area), area_(area), over_(over) {
        area->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest)
            over_->setGeometry(area_->viewport()->geometry());
        return false;
    }

private:
    QAbstractScrollArea* area_;
    QWidget* over_;
};

int Clamp(int value, int low, int high) { return std::max(low, std::min(value, high)); }

} // namespace

QString SampleCaption(const QString& person) {
    const QString caption = QStringLiteral("Образец поздравления");
    return person.isEmpty() ? caption : caption + QStringLiteral(" — ") + person;
}

SamplePages::SamplePages(QWidget* parent) : QPdfView(parent) {
    setPageMode(PageMode::MultiPage);
    setZoomMode(ZoomMode::FitToWidth);
    setFocusPolicy(Qt::StrongFocus);
    // Fitted to the width, a page that just fits the height would bring the scroll bar in and out
    // for ever, each taking the width from the other.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

qreal SamplePages::ShownZoom() const {
    if (zoomMode() == ZoomMode::Custom || !document() || document()->pageCount() == 0)
        return zoomFactor();
    // Fitted, the view works the zoom out for itself: the first page's width in the viewport.
    const qreal pageWidth = document()->pagePointSize(0).width() * logicalDpiX() / 72.0;
    const QMargins margins = documentMargins();
    const qreal room = viewport()->width() - margins.left() - margins.right();
    return pageWidth > 0 ? room / pageWidth : 1.0;
}

void SamplePages::ZoomBy(qreal factor) {
    const qreal zoom = std::clamp(ShownZoom() * factor, kMinZoom, kMaxZoom);
    setZoomMode(ZoomMode::Custom);
    setZoomFactor(zoom);
}

void SamplePages::ZoomIn() { ZoomBy(kZoomStep); }
void SamplePages::ZoomOut() { ZoomBy(1.0 / kZoomStep); }

void SamplePages::wheelEvent(QWheelEvent* event) {
    if (event->modifiers() & Qt::ControlModifier) {
        const int delta = event->angleDelta().y();
        if (delta > 0)
            ZoomIn();
        else if (delta < 0)
            ZoomOut();
        event->accept();
        return;
    }
    QPdfView::wheelEvent(event);
}

SampleWindow::SampleWindow(QWidget* mainWindow) : QWidget(mainWindow, Qt::Window) {
    setObjectName(QStringLiteral("SampleWindow"));
    // It stands beside the main window, which keeps the focus: the cursor goes on moving there.
    setAttribute(Qt::WA_ShowWithoutActivating);
    KeepLayoutFont(*this);

    stack_ = new QStackedWidget(this);
    pages_ = new SamplePages(stack_);
    pages_->setObjectName(QStringLiteral("SamplePages"));
    text_ = new QLabel(stack_);
    text_->setObjectName(QStringLiteral("SampleText"));
    text_->setAlignment(Qt::AlignCenter);
    text_->setWordWrap(true);
    text_->setMargin(12);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text_->setFocusPolicy(Qt::StrongFocus);
    stack_->addWidget(pages_);
    stack_->addWidget(text_);

    lacking_ = new QLabel(this);
    lacking_->setObjectName(QStringLiteral("SampleLacking"));
    lacking_->setWordWrap(true);
    lacking_->setMargin(4);
    lacking_->hide();

    dim_ = new Dim(pages_);
    dim_->hide();
    new FollowViewport(pages_, dim_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(stack_, 1);
    layout->addWidget(lacking_);
    setFocusProxy(pages_);

    auto shortcut = [this](const QKeySequence& keys, auto action) {
        auto* s = new QShortcut(keys, this);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, Guarded(action));
    };
    shortcut(QKeySequence(Qt::Key_Escape), [this] { close(); });
    shortcut(QKeySequence(Qt::Key_F3), [this] { close(); });
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)})
        shortcut(keys, [this] { pages_->ZoomIn(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus), [this] { pages_->ZoomOut(); });

    SetAccessibleText(pages_, kPagesName);
    ShowPerson(QString());
}

SampleWindow::~SampleWindow() = default;

void SampleWindow::ShowPerson(const QString& person) {
    setWindowTitle(SampleCaption(person));
    SetAccessibleText(this, SampleCaption(person));
}

void SampleWindow::ShowInPlaceOfPage(const QString& text) {
    text_->setText(text);
    SetAccessibleText(text_, text);
    lacking_->hide();
    lacking_->clear();
    const bool focused = pages_->hasFocus();
    stack_->setCurrentWidget(text_);
    if (focused)
        text_->setFocus();
}

void SampleWindow::ShowPreparing() { ShowInPlaceOfPage(QStringLiteral("Подготовка образца…")); }

void SampleWindow::ShowBlank() { ShowInPlaceOfPage(QStringLiteral("Строка пуста")); }

void SampleWindow::ShowMessage(const QString& text) { ShowInPlaceOfPage(text); }

void SampleWindow::ShowFailure(const QString& message) { ShowInPlaceOfPage(ErrorBoxText(message)); }

void SampleWindow::ShowPage(const QByteArray& pdf, const QStringList& lacking) {
    auto* buffer = new QBuffer(this);
    buffer->setData(pdf);
    buffer->open(QIODevice::ReadOnly);
    auto* document = new QPdfDocument(this);
    // The pages shown stay until the new ones are ready, which may be at once, within load().
    auto taken = std::make_shared<bool>(false);
    auto take = [this, document, buffer, lacking, taken] {
        const auto status = document->status();
        if (*taken || (status != QPdfDocument::Status::Ready && status != QPdfDocument::Status::Error))
            return;
        *taken = true;
        Loaded(document, buffer, lacking);
    };
    connect(document, &QPdfDocument::statusChanged, this, Guarded(take));
    document->load(buffer);
    take();
}

void SampleWindow::Loaded(QPdfDocument* document, QBuffer* buffer, const QStringList& lacking) {
    disconnect(document, &QPdfDocument::statusChanged, this, nullptr);
    if (document->status() != QPdfDocument::Status::Ready || document->pageCount() == 0) {
        document->deleteLater();
        buffer->deleteLater();
        ShowFailure(QStringLiteral("Образец не удаётся показать: файл PDF повреждён"));
        return;
    }
    QPdfDocument* old = document_;
    QBuffer* oldBuffer = buffer_;
    document_ = document;
    buffer_ = buffer;
    const bool focused = text_->hasFocus();
    stack_->setCurrentWidget(pages_); // the view lays the pages out for the size it has when shown
    pages_->setDocument(document_);
    if (old)
        old->deleteLater();
    if (oldBuffer)
        oldBuffer->deleteLater();
    SetAccessibleText(pages_, kPagesName, GreetingText());
    if (lacking.isEmpty()) {
        lacking_->hide();
        lacking_->clear();
    } else {
        lacking_->setText(QStringLiteral("нет ") + lacking.join(QStringLiteral(", ")));
        SetAccessibleText(lacking_, lacking_->text());
        lacking_->show();
    }
    if (focused)
        pages_->setFocus();
}

void SampleWindow::MarkOutdated(bool outdated) {
    outdated_ = outdated;
    dim_->setGeometry(pages_->viewport()->geometry());
    dim_->setVisible(outdated);
    dim_->raise();
    text_->setEnabled(!outdated);
}

bool SampleWindow::PageShown() const { return stack_->currentWidget() == pages_ && document_; }

int SampleWindow::PageCount() const { return document_ ? document_->pageCount() : 0; }

QString SampleWindow::GreetingText() const {
    if (!document_)
        return {};
    QStringList pages;
    for (int page = 0; page < document_->pageCount(); ++page)
        pages << document_->getAllText(page).text().replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return pages.join(u'\n');
}

QRect SampleWindow::DefaultPlace(const QRect& mainFrame, const QSize& frameSize, const QRect& available) {
    return InsideScreen(QRect(QPoint(mainFrame.right() + 1, mainFrame.top()), frameSize), available);
}

QRect SampleWindow::InsideScreen(const QRect& frame, const QRect& available) {
    const int width = std::min(frame.width(), available.width());
    const int height = std::min(frame.height(), available.height());
    const int left = Clamp(frame.left(), available.left(), available.left() + available.width() - width);
    const int top = Clamp(frame.top(), available.top(), available.top() + available.height() - height);
    return {left, top, width, height};
}

void SampleWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (!event->isAccepted())
        return;
    // Told once it has gone, so that the focus can go back to the main window.
    QMetaObject::invokeMethod(this, Guarded([this] {
                                  if (OnClosed && !isVisible())
                                      OnClosed();
                              }),
                              Qt::QueuedConnection);
}
