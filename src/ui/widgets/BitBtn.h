#pragma once
// A push button (it takes the focus) with a glyph left of its caption.
#include <QImage>
#include <QPushButton>

class TBitBtn : public QPushButton {
    Q_OBJECT
public:
    explicit TBitBtn(QWidget* parent = nullptr);

    // A strip of two 16x16 cells: enabled picture, then disabled; the bottom-left colour is see-through.
    void SetGlyph(const QImage& twoCell);
};
