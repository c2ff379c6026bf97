#pragma once
// "Rename": asks for a new name of a file or folder and guards the file's extension.

#include <QDialog>
#include <QSet>

class QCheckBox;
class QLabel;
class QLineEdit;

class TRenameFileWindow : public QDialog {
    Q_OBJECT
public:
    TRenameFileWindow(const QString& oldName, bool isFolder, bool showExtension, const QSet<QString>& supportedUpper,
                      QWidget* parent);

    // The accepted name; equal to the old name after Cancel (no rename then).
    QString NewName() const { return FNewName; }
    // The state of "Show extension" when the dialog closed (files only).
    bool ShowExtension() const;

    QLineEdit* NameEdit() const { return FEdit; }
    QCheckBox* ExtensionCheck() const { return FChkExtension; }
    void BntOKClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ChkExtensionClick();

    QString FOldName;
    QString FNewName;
    bool FIsFolder;
    QSet<QString> FSupported;
    QLineEdit* FEdit = nullptr;
    QCheckBox* FChkExtension = nullptr;
};

// "New Folder": asks for the name of a folder to create inside a parent.
class TCreateSubFolder : public QDialog {
    Q_OBJECT
public:
    TCreateSubFolder(const QString& parentFolder, QWidget* parent);
    // The full path to create; empty after Cancel.
    QString Result() const { return FResult; }
    QLineEdit* NameEdit() const { return FName; }
    void BntOKClick();

private:
    QString FParent;
    QString FResult;
    QLineEdit* FName = nullptr;
};
