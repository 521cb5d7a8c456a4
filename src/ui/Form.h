#pragma once
// A top-level window whose close request first asks OnCloseQuery, like the form class the
// program was designed around. A close request that arrives while the window thread waits for
// the office is carried out once the call has returned.
#include <QWidget>
#include <functional>

class TForm : public QWidget {
    Q_OBJECT
public:
    explicit TForm(QWidget* parent = nullptr);

    // CanClose starts true; leaving it false keeps the window open.
    std::function<void(bool& CanClose)> OnCloseQuery;

    // Fixed border with system menu, minimise and close, no maximise.
    void SetFixedClientSize(int width, int height);

    // Asks the window to close, exactly as its close box does.
    void Close() { close(); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool closeDeferred_ = false;
};
