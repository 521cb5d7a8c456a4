#pragma once
// Windows and boxes that stand in the middle of the screen: their client area is centred, at the
// size they finally have, the same way with or without a window manager.
#include <QMessageBox>

class QWidget;

// Places a top-level window so that its client area is centred on the available area of its
// screen (its parent's screen, else the primary one). Call it once the window has its final size.
void CentreOnScreen(QWidget& window);

// A message box that centres itself as it is shown: the box works out its own size only then.
class CentredMessageBox : public QMessageBox {
    Q_OBJECT
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override;
};
