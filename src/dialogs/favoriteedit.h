#pragma once
// "Display Name": the small dialog that names a folder before it becomes a favorite. It shows the
// folder and proposes a name; OK is refused while the trimmed name is empty.

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

class TFavoriteEdit : public QDialog {
    Q_OBJECT
public:
    TFavoriteEdit(const QString& folder, const QString& proposedName, QWidget* parent = nullptr);

    // 1 after OK, 0 after Cancel, Escape or closing.
    int Tag() const { return FTag; }
    // The name as typed, trimmed.
    QString DisplayName() const;

    QLabel* FavText() const { return FFavText; }
    QLineEdit* EditDisplayName() const { return FEditDisplayName; }
    QPushButton* BntOK() const { return FBntOK; }
    QPushButton* BntCancel() const { return FBntCancel; }

    // Shows the dialog modally over `owner` (centred on its screen); the trimmed name after OK,
    // an empty string otherwise.
    static QString Ask(QWidget* owner, const QString& folder, const QString& proposedName);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OkClicked();

    QLabel* FFavText;
    QLineEdit* FEditDisplayName;
    QPushButton* FBntOK;
    QPushButton* FBntCancel;
    int FTag = 0;
};

// Test seam: while set, Ask hands the dialog to this function instead of showing it modally.
using TFavoriteEditRunner = std::function<void(TFavoriteEdit& dialog)>;
void SetFavoriteEditRunnerForTesting(TFavoriteEditRunner runner);
