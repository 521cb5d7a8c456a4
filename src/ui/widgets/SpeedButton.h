#pragma once
// A flat-faced tool button that never takes the keyboard focus, with an optional glyph left of its caption.
#include <QImage>
#include <QString>
#include <QToolButton>

class TSpeedButton : public QToolButton {
    Q_OBJECT
public:
    explicit TSpeedButton(QWidget* parent = nullptr);

    // A strip of two 16x16 cells: enabled picture, then disabled; the bottom-left colour is see-through.
    void SetGlyph(const QImage& twoCell);
    void SetCaption(const QString& caption);
    // Hides the base's setText so that a caption set either way shows beside the glyph.
    void setText(const QString& caption) { SetCaption(caption); }
    void SetHint(const QString& hint) { setToolTip(hint); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void UpdateStyle();
};
