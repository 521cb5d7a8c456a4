#pragma once
// A one-line number field with a pair of small up and down arrow buttons at its right end.
#include <QLineEdit>
#include <QString>
#include <QWidget>

class QToolButton;

// The field's typing part. It holds the focus, so a screen reader meets the whole field in it:
// it stands in the accessibility tree for the field, with the number as its value.
class SpinEditField : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;
};

class TSpinEdit : public QWidget {
    Q_OBJECT
public:
    explicit TSpinEdit(QWidget* parent = nullptr);

    int MinValue() const { return min_; }
    void SetMinValue(int value) { min_ = value; }
    int MaxValue() const { return max_; }
    void SetMaxValue(int value) { max_ = value; }

    // The text as a decimal integer; any other text reads as MinValue. Not clamped.
    int Value() const;
    // Brought into MinValue..MaxValue (unless both are equal), then shown as plain decimal.
    void SetValue(int value);

    QString Text() const;
    void SetText(const QString& text);
    int MaxLength() const;
    void SetMaxLength(int length);

    QLineEdit* Editor() const { return editor_; }
    QToolButton* UpButton() const { return up_; }
    QToolButton* DownButton() const { return down_; }

    // What the arrow buttons and the Up and Down keys do.
    void StepUp();
    void StepDown();

    // Whether the typing filter lets the character through.
    static bool IsAcceptedChar(QChar c);

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int Clamped(qint64 value) const;
    void Step(int delta);
    void ClampOnExit();
    void PlaceButtons();

    SpinEditField* editor_;
    QToolButton* up_;
    QToolButton* down_;
    int min_ = 0;
    int max_ = 0;
};
