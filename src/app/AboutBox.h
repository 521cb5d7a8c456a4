#pragma once
// The About window: program name and version, the maker's line, and the user's instructions
// for preparing a greeting template.
#include "ui/widgets/ReadOnlyMemo.h" // the instructions are used as a text edit

#include <QDialog>
#include <QStringList>

class QLabel;
class QTextEdit;
class QPushButton;
class TPanel;

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);

    TPanel* Panel1 = nullptr;
    QLabel* ProgramIcon = nullptr;
    QLabel* ProductName = nullptr;
    QLabel* Version = nullptr;
    QLabel* Copyright = nullptr;
    QLabel* Comments = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    TReadOnlyMemo* Memo1 = nullptr;
    QPushButton* OKButton = nullptr;

    // The instruction text, one entry per line.
    static QStringList InstructionLines();
    static QString ContactLine();

private:
    void TakeContactColours();

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
};
