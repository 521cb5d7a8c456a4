// The sample window of the main window: F3 (and the list editor's menu entry) opens and closes it
// beside the window, its place kept in the settings file; it follows the line under the editor's
// cursor and the template, and gives the focus back to the editor when it closes.
#include "app/Form1Sample.h"

#include "ui/Guard.h"
#include "ui/SampleWindow.h"
#include "ui/widgets/ListBox.h"
#include "ui/widgets/Memo.h"
#include "util/Text.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLineEdit>
#include <QScreen>
#include <QShortcut>
#include <QTextBlock>

namespace {

// The client area a sample window first has: a page of A4 fitted to its width shows nearly whole.
constexpr QSize kSampleSize{440, 620};

FileMark MarkOf(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile())
        return {};
    return {true, info.size(), info.lastModified(), info.metadataChangeTime()};
}

} // namespace

void TForm1::BindSample() {
    sample_ = std::make_unique<Sample>();
    auto* f3 = new QShortcut(QKeySequence(Qt::Key_F3), this);
    f3->setContext(Qt::WindowShortcut);
    f3->setAutoRepeat(false);
    connect(f3, &QShortcut::activated, this, Guarded([this] { SampleCommand(); }));

    sampleAction_ = new QAction(QStringLiteral("Образец поздравления\tF3"), this);
    connect(sampleAction_, &QAction::triggered, this, Guarded([this] { SampleCommand(); }));
    Memo1->AddContextAction(sampleAction_);

    sample_->escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    sample_->escape->setContext(Qt::WindowShortcut);
    sample_->escape->setEnabled(false);
    connect(sample_->escape, &QShortcut::activated, this, Guarded([this] { CloseSample(); }));

    connect(Memo1, &QPlainTextEdit::cursorPositionChanged, this, Guarded([this] { FollowCursor(); }));
    connect(Memo1, &QPlainTextEdit::textChanged, this, Guarded([this] { FollowCursor(); }));
    connect(Edit1, &QLineEdit::textChanged, this, Guarded([this] {
                FollowCursor();
                WatchTemplate();
            }));
}

SampleWindow* TForm1::SampleShown() const {
    return sample_ && sample_->window && sample_->window->isVisible() ? sample_->window : nullptr;
}

void TForm1::SampleCommand() {
    if (SampleShown())
        CloseSample();
    else
        OpenSample();
}

SampleInputs TForm1::SampleInputsNow() const {
    return {Memo1->Line(Memo1->textCursor().blockNumber()), Edit1->text()};
}

void TForm1::OpenSample() {
    Sample& s = *sample_;
    if (!s.window) {
        s.window = new SampleWindow(this);
        s.view = std::make_unique<SampleViewOf>(*s.window);
        s.follower = std::make_unique<SampleFollower>(*sampleMaker_, *s.view);
        s.window->OnClosed = [this] { SampleClosed(); };
    }
    // Beside the main window, or where the user left it; inside the screen either way.
    const QScreen* screen = this->screen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QSize margins = frameGeometry().size() - geometry().size();
    const QRect frame = sampleGeometry_
                            ? SampleWindow::InsideScreen(QRect(sampleGeometry_->topLeft(), sampleGeometry_->size() + margins),
                                                         available)
                            : SampleWindow::DefaultPlace(frameGeometry(), kSampleSize + margins, available);
    s.window->resize(frame.size() - margins);
    s.window->move(frame.topLeft());
    s.follower->Start(SampleInputsNow());
    WatchTemplate();
    s.window->show();
    s.escape->setEnabled(true);
    sampleGeometry_ = QRect(s.window->pos(), s.window->size());
}

void TForm1::CloseSample() {
    if (!SampleShown())
        return;
    sample_->window->close();
    SampleClosed(); // at once: closing the main window keeps its place next
}

void TForm1::SampleClosed() {
    Sample& s = *sample_;
    if (!s.follower || !s.follower->Active())
        return;
    sampleGeometry_ = QRect(s.window->pos(), s.window->size());
    s.escape->setEnabled(false);
    s.follower->Stop();
    if (s.watcher)
        s.watcher->removePaths(s.watcher->files() + s.watcher->directories());
    s.watched.clear();
    // Back to the list, where the cursor is.
    activateWindow();
    raise();
    Memo1->setFocus(Qt::OtherFocusReason);
}

void TForm1::FollowCursor() {
    // The run's list stands over the editor meanwhile: the name it prints is shown.
    if (sample_ && sample_->follower && sample_->follower->Active() && ListBox1->isHidden())
        sample_->follower->Follow(SampleInputsNow());
}

void TForm1::FollowRun(int index) {
    if (sample_ && sample_->follower && sample_->follower->Active())
        sample_->follower->Follow({RunListItem(index), Edit1->text()});
}

void TForm1::WatchTemplate() {
    Sample& s = *sample_;
    if (!s.follower || !s.follower->Active())
        return;
    if (!s.watcher) {
        s.watcher = new QFileSystemWatcher(this);
        // A change of the file, or of its folder (an editor saves by writing a new file and
        // renaming it over the old): a sample is made again only when the file itself changed.
        auto changed = Guarded([this] {
            Sample& s = *sample_;
            const FileMark mark = MarkOf(s.watched);
            if (mark == s.mark)
                return;
            s.mark = mark;
            if (mark.exists && !s.watcher->files().contains(s.watched))
                s.watcher->addPath(s.watched);
            s.follower->Refresh();
        });
        connect(s.watcher, &QFileSystemWatcher::fileChanged, this, changed);
        connect(s.watcher, &QFileSystemWatcher::directoryChanged, this, changed);
    }
    const QString path = QFileInfo(TrimSpaces(Edit1->text())).absoluteFilePath();
    if (path == s.watched)
        return;
    if (!s.watcher->files().isEmpty() || !s.watcher->directories().isEmpty())
        s.watcher->removePaths(s.watcher->files() + s.watcher->directories());
    s.watched = path;
    s.mark = MarkOf(path);
    const QFileInfo info(path);
    if (info.dir().exists())
        s.watcher->addPath(info.absolutePath());
    if (info.isFile())
        s.watcher->addPath(path);
}
