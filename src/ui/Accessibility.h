#pragma once
// What a screen reader learns of our own widgets, which Qt's accessibility knows only as plain
// containers: the main window is a frame, a panel and a notebook page are panels, the gauge is a
// progress bar with its value, the seconds field a spin box.
#include <QString>

class QWidget;

// Once, with the application object.
void InstallAccessibility();

// Names a widget for a screen reader, with its description (the hint shown, with the shortcut).
void SetAccessibleText(QWidget* widget, const QString& name, const QString& description = {});
