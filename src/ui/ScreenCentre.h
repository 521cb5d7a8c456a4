#pragma once
// Windows and boxes that stand in the middle of the screen: their client area is centred, at the
// size they finally have, the same way with or without a window manager.
#include <QMessageBox>

class QWidget;

// Places a top-level window so that its client area is centred on the available area of its
// screen (its parent's screen, else the primary one), moved by this program's instance offset.
// Call it once the window has its final size.
void CentreOnScreen(QWidget& window);

// A second Velmora running at the same time stands a title bar's height lower and to the right
// of the first, its boxes too, so that both can be seen; a third two steps, and so on, as far as
// the screen has room. number is this program's (1 for the first), step the title bar's height.
void SetInstanceOffset(int number, int step);

// Moves the main window from where the layout puts it by the instance offset, as many steps as
// the screen has room for (counted round again from none beyond that); boxes follow it.
void PlaceForInstance(QWidget& window);

// A message box that centres itself as it is shown: the box works out its own size only then.
class CentredMessageBox : public QMessageBox {
    Q_OBJECT
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override;
};
