#pragma once
// A question with OK and Cancel and a "Do not show this dialog again" check box.

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class TProgramSettings;

class TMessageWithNoMorebox : public QDialog {
    Q_OBJECT
public:
    explicit TMessageWithNoMorebox(QWidget* parent = nullptr);

    void SetQuestion(const QString& text);
    bool Result() const { return FResult; } // true only after OK
    bool NoMore() const;                    // the check box

    QLabel* Question() const { return FQuestion; }
    QCheckBox* ChkNoMore() const { return FChkNoMore; }
    QPushButton* BntOK() const { return FBntOK; }
    QPushButton* BntCancel() const { return FBntCancel; }

    // Sizes the box to its question and places the buttons symmetrically about the centre.
    void LayOut();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* FIcon;
    QLabel* FQuestion;
    QCheckBox* FChkNoMore;
    QPushButton* FBntOK;
    QPushButton* FBntCancel;
    bool FResult = false;
};

// Asks "Do you want to exit Lumenkite Flash Player ?". OK with the box ticked clears
// ConfirmOnESCExit. Any failure answers no.
bool ConfirmExit(QWidget* owner, TProgramSettings& settings);

// Test seam: when set, ConfirmExit hands the box to this function instead of showing it modally.
using TConfirmExitRunner = void (*)(TMessageWithNoMorebox& box);
void SetConfirmExitRunnerForTesting(TConfirmExitRunner runner);
