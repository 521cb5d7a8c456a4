#pragma once
// What the main window keeps of its sample window (Form1Sample.cpp).
#include "app/Form1.h"
#include "ui/SampleWindow.h"

#include <QDateTime>
#include <QShortcut>

class QFileSystemWatcher;

// The sample window as the follower sees it.
class SampleViewOf final : public ISampleView {
public:
    explicit SampleViewOf(SampleWindow& window) : window_(window) {}
    void ShowPerson(const QString& person) override { window_.ShowPerson(person); }
    void ShowPreparing() override { window_.ShowPreparing(); }
    void ShowBlank() override { window_.ShowBlank(); }
    void ShowPage(const QByteArray& pdf, const QStringList& lacking) override { window_.ShowPage(pdf, lacking); }
    void ShowMessage(const QString& text) override { window_.ShowMessage(text); }
    void ShowFailure(const QString& message) override { window_.ShowFailure(message); }
    void MarkOutdated(bool outdated) override { window_.MarkOutdated(outdated); }

private:
    SampleWindow& window_;
};

// What of the template file tells that it changed.
struct FileMark {
    bool exists = false;
    qint64 size = 0;
    QDateTime modified, changed;
    bool operator==(const FileMark&) const = default;
};

struct TForm1::Sample {
    SampleWindow* window = nullptr; // a child of the main window, made on first use
    std::unique_ptr<SampleViewOf> view;
    std::unique_ptr<SampleFollower> follower;
    QShortcut* escape = nullptr;     // Esc in the main window closes it too
    QFileSystemWatcher* watcher = nullptr;
    QString watched;                 // the template file watched
    FileMark mark;                   // as it was when last looked at
};
