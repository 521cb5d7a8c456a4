#pragma once
// Horizontal progress bar: black fill on white in a single-pixel frame, the percentage in the middle.
#include <QWidget>

class TGauge : public QWidget {
    Q_OBJECT
public:
    explicit TGauge(QWidget* parent = nullptr);

    int MinValue() const { return 0; }
    int MaxValue() const { return 100; }
    int Progress() const { return progress_; }
    // Clamped to 0..100; the bar is repainted before this returns.
    void SetProgress(int progress);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int progress_ = 0;
};
