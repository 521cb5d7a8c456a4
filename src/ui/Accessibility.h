#pragma once
// What a screen reader learns of our own widgets, which Qt's accessibility knows only as plain
// containers or tells wrongly: the main window is a frame, a panel and a notebook page are
// panels, the gauge is a progress bar that takes no value, the seconds field a spin box with its
// number as value and no inner parts, a read-only field is read-only (and offers no editing),
// the notebook's strip holds its tabs alone, the one shown selected.
#include <QString>

class QWidget;

// Once, with the application object.
void InstallAccessibility();

// Names a widget for a screen reader, with its description (the hint shown, with the shortcut).
void SetAccessibleText(QWidget* widget, const QString& name, const QString& description = {});

// Leaves a widget that only repeats what another says (a shadow drawn under a text) out of what
// a screen reader reads; a panel, a page or a window of ours then lists it no more.
void HideFromScreenReader(QWidget* widget);
