/*
 * Two small dialogs that ask for a name: one for renaming an item, one for a new folder. Neither
 * touches the disk to rename or create. Their OK buttons run the checks of namechecks and close
 * the dialog only when the name passes; otherwise it stays open with the typed text. The checked
 * outcome is kept in FNewName or FResult before accept() is called.
 */
#include "fileops/renamefilewindow.h"

#include "fileops/namechecks.h"
#include "fileops/pathhelpers.h"
#include "fileops/texthelpers.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

// FNewName starts as the old name, so a cancelled dialog still holds a valid name that means no
// change.
TRenameFileWindow::TRenameFileWindow(const QString& oldName, bool isFolder, bool showExtension,
                                     const QSet<QString>& supportedUpper, QWidget* parent)
    : QDialog(parent), FOldName(oldName), FNewName(oldName), FIsFolder(isFolder), FSupported(supportedUpper)
{
    setObjectName(QStringLiteral("RenameFileWindow"));
    setWindowTitle(QStringLiteral("Rename"));
    auto* grid = new QGridLayout(this);
    auto* typeText = new QLabel(isFolder ? QStringLiteral("Folder Name:") : QStringLiteral("File Name:"), this);
    auto* oldLabel = new QLabel(this);
    oldLabel->setObjectName(QStringLiteral("Label_oldName"));
    // Set before the text, so a name with markup characters is shown literally.
    oldLabel->setTextFormat(Qt::PlainText);
    oldLabel->setText(oldName);
    QFont bold = oldLabel->font();
    bold.setBold(true);
    oldLabel->setFont(bold);
    grid->addWidget(typeText, 0, 0);
    grid->addWidget(oldLabel, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Rename to:"), this), 1, 0);
    FEdit = new QLineEdit(this);
    FEdit->setObjectName(QStringLiteral("newNameEdit"));
    grid->addWidget(FEdit, 1, 1);
    FChkExtension = new QCheckBox(QStringLiteral("Show extension"), this);
    FChkExtension->setObjectName(QStringLiteral("ChkExtension"));
    // Set before toggled is connected further down, so this does not run ChkExtensionClick early.
    FChkExtension->setChecked(showExtension);
    // For a folder the box is hidden but its state is still passed on; CheckRenameInput ignores it
    // for folders.
    FChkExtension->setVisible(!isFolder);
    grid->addWidget(FChkExtension, 2, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("BntOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("BntCancel"));
    grid->addWidget(buttons, 3, 0, 1, 2);
    // OK leads to the check and not straight to accept(), so a refused name cannot close the
    // dialog.
    connect(buttons, &QDialogButtonBox::accepted, this, &TRenameFileWindow::BntOKClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(FChkExtension, &QCheckBox::toggled, this, &TRenameFileWindow::ChkExtensionClick);
    FEdit->setText(FNewName);
    // A folder keeps its full name in the edit, even with a dot in it. For a file the call picks
    // the text that fits the check box and selects it.
    if (!isFolder)
        ChkExtensionClick();
    resize(369, 107);
}

bool TRenameFileWindow::ShowExtension() const { return FChkExtension->isChecked(); }

void TRenameFileWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FEdit->setFocus();
}

void TRenameFileWindow::ChkExtensionClick()
{
    // Starts again from the old name, so switching the box discards what was typed: "clip.swf"
    // when shown, "clip" when hidden. With everything selected, the first key replaces it.
    FEdit->setText(FChkExtension->isChecked() ? FOldName : FileBodyName(FOldName));
    FEdit->selectAll();
}

void TRenameFileWindow::BntOKClick()
{
    // The state of the check box matters to the check: with the extension hidden, a dot the user
    // types belongs to the body of the name.
    const TRenameCheck check =
        CheckRenameInput(FOldName, FEdit->text(), FIsFolder, FChkExtension->isChecked(), FSupported);
    if (check.Result == TRenameCheck::Error) {
        QMessageBox::critical(this, QStringLiteral("Error"), check.Message);
        FEdit->setFocus();
        return;
    }
    // No is the default button, so pressing Enter does not confirm a changed extension. Any answer
    // but Yes returns to the open dialog.
    if (check.Result == TRenameCheck::AskExtensionChange
        && QMessageBox::question(this, QStringLiteral("Confirm"), check.Message, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No)
               != QMessageBox::Yes)
        return;
    // Taken from the check and not from the edit, since the old extension may have been added:
    // "clip" typed for "old.swf" is kept as "clip.swf".
    FNewName = check.NewName;
    accept();
}

// FParent is stored with a closing "/", so the result can be formed by simply appending the name:
// "/movies" becomes "/movies/".
TCreateSubFolder::TCreateSubFolder(const QString& parentFolder, QWidget* parent)
    : QDialog(parent), FParent(parentFolder.endsWith(QLatin1Char('/')) ? parentFolder : parentFolder + QLatin1Char('/'))
{
    setObjectName(QStringLiteral("CreateSubFolder"));
    setWindowTitle(QStringLiteral("New Folder"));
    auto* grid = new QGridLayout(this);
    auto* where = new QLabel(this);
    where->setObjectName(QStringLiteral("CurrentFolderText"));
    where->setTextFormat(Qt::PlainText);
    where->setText(FillPlaceholders(QStringLiteral("New folder will be created in: %1%"), FolderDisplayName(FParent)));
    grid->addWidget(where, 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("New folder's name:"), this), 1, 0);
    FName = new QLineEdit(this);
    FName->setObjectName(QStringLiteral("subFolderName"));
    grid->addWidget(FName, 1, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("BntOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("BntCancel"));
    grid->addWidget(buttons, 2, 0, 1, 2);
    connect(buttons, &QDialogButtonBox::accepted, this, &TCreateSubFolder::BntOKClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(325, 112);
    FName->setFocus();
}

void TCreateSubFolder::BntOKClick()
{
    // An empty message means the name is free and valid. The check looks at the disk at this
    // moment only, so the later creation can still fail.
    const QString message = CheckNewFolderName(FParent, FName->text());
    if (!message.isEmpty()) {
        QMessageBox::critical(this, QStringLiteral("Error"), message);
        return;
    }
    // Trimmed again because the check trims only its own copy: " new " is tested as "new" and must
    // give "/movies/new".
    FResult = FParent + FName->text().trimmed();
    accept();
}
