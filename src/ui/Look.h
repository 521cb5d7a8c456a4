#pragma once
// The look the layout fixes, kept whatever the desktop's theme sets: its font on every window,
// and for every colour it fixes the text colour that goes with it, so each text stays legible
// under a dark palette too.
#include <QColor>
#include <QFont>
#include <QPalette>

class QWidget;

// The layout's font: made for a narrow 8-point font, Liberation Sans at 11 px fits it and has
// Cyrillic. Every property is set, so that no part of a theme's font comes through.
QFont LayoutFont();

// Puts the layout's font on a window: its controls take it from there, whatever font the
// application or a class of widget is given later (a platform theme sets its own after start).
void KeepLayoutFont(QWidget& window);

// clSilver, the grey of the read-only fields, and the text colour that goes with it.
inline const QColor kSilver{192, 192, 192};
inline const QColor kTextOnSilver{0, 0, 0};

// Gives the widget the background and the text colour on it, in every state.
void FixColours(QWidget& widget, QPalette::ColorRole background, const QColor& back, QPalette::ColorRole text,
                const QColor& fore);

// The contrast ratio of two colours, 1 to 21, as the accessibility guidelines count it.
double ContrastRatio(const QColor& a, const QColor& b);

// The text colour for `background`: `preferred` where it stands out from it by 4.5:1, else the
// nearest grey towards `towards` (the palette's own text colour) that does.
QColor LegibleOn(const QColor& preferred, const QColor& background, const QColor& towards);
