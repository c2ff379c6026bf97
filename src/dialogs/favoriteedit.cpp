/*
 * Asks for the display name of a folder and returns it trimmed. Ask creates the dialog, runs it
 * modally or through the test runner, and then reads the outcome from FTag instead of the dialog's
 * result code. OkClicked is the one place that sets FTag to 1, and only for a name that is not
 * empty, so an empty return value means that no name was confirmed.
 */
#include "dialogs/favoriteedit.h"

#include "fileops/messageboxes.h"
#include "fileops/windowhelpers.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {
// A static inside the function is created on first use, so the runner exists however early it is
// set. An empty function brings back the modal dialog.
TFavoriteEditRunner& Runner()
{
    static TFavoriteEditRunner runner;
    return runner;
}
} // namespace

void SetFavoriteEditRunnerForTesting(TFavoriteEditRunner runner) { Runner() = std::move(runner); }

TFavoriteEdit::TFavoriteEdit(const QString& folder, const QString& proposedName, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FavoriteEdit"));
    setWindowTitle(tr("Display Name"));
    setFixedSize(425, 110);
    auto* folderCaption = new QLabel(tr("Favorite Folder:"), this);
    folderCaption->setGeometry(12, 12, 100, 20);
    FFavText = new QLabel(folder, this);
    FFavText->setObjectName(QStringLiteral("FavText"));
    FFavText->setGeometry(112, 12, 300, 20);
    FFavText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    FFavText->setToolTip(folder);
    auto* nameCaption = new QLabel(tr("Display name:"), this);
    nameCaption->setGeometry(12, 42, 100, 22);
    FEditDisplayName = new QLineEdit(proposedName, this);
    FEditDisplayName->setObjectName(QStringLiteral("EditDisplayName"));
    FEditDisplayName->setGeometry(112, 40, 300, 24);
    FBntOK = new QPushButton(tr("OK"), this);
    FBntOK->setObjectName(QStringLiteral("BntOK"));
    FBntOK->setGeometry(245, 74, 80, 26);
    FBntOK->setDefault(true);
    FBntCancel = new QPushButton(tr("Cancel"), this);
    FBntCancel->setObjectName(QStringLiteral("BntCancel"));
    FBntCancel->setGeometry(333, 74, 80, 26);
    connect(FBntOK, &QPushButton::clicked, this, [this] { OkClicked(); });
    connect(FBntCancel, &QPushButton::clicked, this, [this] {
        FTag = 0;
        reject();
    });
}

QString TFavoriteEdit::DisplayName() const { return FEditDisplayName->text().trimmed(); }

// On refusal the dialog stays open with the focus in the name field. A name of blanks only counts
// as empty, since DisplayName trims it.
void TFavoriteEdit::OkClicked()
{
    if (DisplayName().isEmpty()) {
        ShowInformation(this, tr("Display name cannot be empty."));
        FEditDisplayName->setFocus();
        return;
    }
    // Set before accept, so that code reacting to the dialog's end already sees the final value.
    FTag = 1;
    accept();
}

void TFavoriteEdit::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (parentWidget())
        CenterOnScreenOf(this, parentWidget()->window());
    // Focus once the window is up, so that typing goes to the name at once.
    QTimer::singleShot(0, this, [this] {
        FEditDisplayName->setFocus();
        // With the whole proposal selected, the first key typed replaces it.
        FEditDisplayName->selectAll();
    });
}

void TFavoriteEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        FTag = 0;
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

QString TFavoriteEdit::Ask(QWidget* owner, const QString& folder, const QString& proposedName)
{
    TFavoriteEdit dialog(folder, proposedName, owner);
    if (Runner())
        Runner()(dialog);
    else
        dialog.exec();
    // The name is read while the dialog still exists. A runner has to go through BntOK to get a
    // name back: setting the text alone leaves the tag at 0.
    return dialog.Tag() == 1 ? dialog.DisplayName() : QString();
}
