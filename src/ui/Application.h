#pragma once
// The application object: title, icon, and the default handler for errors that escape an event handler.
#include <QApplication>
#include <QString>

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);

    // The title is the application's name: applicationDisplayName would be appended to every caption.
    QString Title() const { return applicationName(); }
    void SetTitle(const QString& title) { setApplicationName(title); }

    // The last net: handlers run through the guard (ui/Guard.h), so nothing should reach it.
    bool notify(QObject* receiver, QEvent* event) override;
};

// The one application object (nullptr before it exists).
TApplication* Application();

