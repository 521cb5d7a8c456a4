/*
 * Puts the layout's font and colours on widgets over those of the desktop theme, and finds text
 * colours that can be read. LegibleOn measures each candidate with ContrastRatio, which in turn
 * compares the luminance of the two colours.
 */
#include "ui/Look.h"

#include <QWidget>

#include <cmath>

QFont LayoutFont() {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    font.setWeight(QFont::Normal);
    font.setStyle(QFont::StyleNormal);
    font.setStretch(QFont::Unstretched);
    font.setLetterSpacing(QFont::PercentageSpacing, 100);
    font.setWordSpacing(0);
    font.setCapitalization(QFont::MixedCase);
    font.setUnderline(false);
    font.setStrikeOut(false);
    font.setOverline(false);
    font.setKerning(true);
    font.setStyleHint(QFont::SansSerif);
    // Marks even the values equal to the defaults as set, so that Qt fills none of them in from an
    // inherited font.
    font.setResolveMask(QFont::AllPropertiesResolved);
    return font;
}

void KeepLayoutFont(QWidget& window) { window.setFont(LayoutFont()); }

void FixColours(QWidget& widget, QPalette::ColorRole background, const QColor& back, QPalette::ColorRole text,
                const QColor& fore) {
    // Starts from the widget's current palette, so the roles not named keep their colours.
    QPalette palette = widget.palette();
    palette.setColor(background, back);
    palette.setColor(text, fore);
    widget.setPalette(palette);
}

namespace {

double Luminance(const QColor& c) {
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

} // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = Luminance(a), lb = Luminance(b);
    // The lighter colour goes on top, so the order of arguments does not matter. White on black
    // gives 1.05 / 0.05 = 21.
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

QColor LegibleOn(const QColor& preferred, const QColor& background, const QColor& towards) {
    constexpr double kLegible = 4.5;
    if (ContrastRatio(preferred, background) >= kLegible)
        return preferred;
    // Small steps first, so the earliest hit is the one closest to `preferred`. Grey 192 on white,
    // moving towards black, starts near 1.8; step 6 reaches about 4.4 and step 7 passes.
    for (int step = 1; step <= 16; ++step) {
        const double t = step / 16.0;
        const QColor mixed = QColor::fromRgbF(float(preferred.redF() + (towards.redF() - preferred.redF()) * t),
                                              float(preferred.greenF() + (towards.greenF() - preferred.greenF()) * t),
                                              float(preferred.blueF() + (towards.blueF() - preferred.blueF()) * t));
        if (ContrastRatio(mixed, background) >= kLegible)
            return mixed;
    }
    // Step 16 was already `towards` itself, so this result falls short of 4.5 but is the end of
    // the range.
    return towards;
}
