// The start-up benchmark's baseline: a plain Qt window of the main window's size, in a program that
// links Qt Widgets and nothing else.
//   bench_emptywindow [idle ms]
#include "../FirstPaint.h"

#include <QApplication>
#include <QWidget>

#include <cstdlib>

int main(int argc, char** argv) {
    const int idleMs = argc > 1 ? std::atoi(argv[1]) : 0;
    QApplication app(argc, argv);
    FirstPaintReporter reporter(idleMs);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Velmora"));
    window.setFixedSize(324, 383);
    window.show();
    return app.exec();
}
