#pragma once
// A group frame: an etched line (shadow, then light one pixel inside) with the caption standing on
// its top edge. Children are placed in the widget's own coordinates; the caption line is 13
// pixels high, as the layout expects.
#include <QGroupBox>

class TGroupBox : public QGroupBox {
    Q_OBJECT
public:
    explicit TGroupBox(QWidget* parent = nullptr);
    explicit TGroupBox(const QString& caption, QWidget* parent = nullptr);

    // Height of the caption line: the font's, but never less than the layout's 13 pixels.
    int CaptionHeight() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
