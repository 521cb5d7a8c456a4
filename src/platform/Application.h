#pragma once
// The application object: title, icon, and the default handler for errors that escape an event handler.
#include <QApplication>
#include <QString>
#include <exception>

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);

    // Kept here rather than in applicationDisplayName, which Qt appends to every caption.
    QString Title() const { return title_; }
    void SetTitle(const QString& title) { title_ = title; }

    // Shows the error box for the error in flight (call from a catch block) and returns.
    void HandleException();
    void ShowException(const QString& message);

    bool notify(QObject* receiver, QEvent* event) override;

private:
    QString title_;
    int showing_ = 0;
};

// The one application object (nullptr before it exists).
TApplication* Application();

// The message of an error as the default handler shows it: a full stop is added
// when the last character's code is above that of '.'.
QString ErrorBoxText(const QString& message);

// Message text of any exception (ours, std, or unknown).
QString ExceptionMessage(std::exception_ptr error);
