#pragma once
// A plain container with up to two one-pixel bevels around its edge.
#include <QWidget>

enum class TBevel { bvNone, bvLowered, bvRaised };

class TPanel : public QWidget {
    Q_OBJECT
public:
    explicit TPanel(QWidget* parent = nullptr);

    TBevel BevelOuter() const { return outer_; }
    void SetBevelOuter(TBevel bevel);
    TBevel BevelInner() const { return inner_; }
    void SetBevelInner(TBevel bevel);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TBevel outer_ = TBevel::bvRaised;
    TBevel inner_ = TBevel::bvNone;
};
