#pragma once
// The checks of the rename and new-folder dialogs, apart from the dialogs so that they can be
// tested and reused (the full-screen list renames too).

#include <QSet>
#include <QString>

struct TRenameCheck {
    enum Kind { Accept, Error, AskExtensionChange };
    Kind Result = Error;
    QString Message; // the error text, or the question for AskExtensionChange
    QString NewName; // the name to rename to (Accept and AskExtensionChange)
};

// The extension of a name: from its last "." on, empty when there is none or the only dot is
// the first character.
QString NameExtension(const QString& name);

// Checks what the user typed as the new name of `oldName`. `supportedUpper` holds the supported
// extensions upper-cased with their dot (".SWF").
TRenameCheck CheckRenameInput(const QString& oldName, const QString& typed, bool isFolder, bool showExtension,
                              const QSet<QString>& supportedUpper);

// Checks a new folder's name inside `parent`; empty text when it may be created, else the message.
QString CheckNewFolderName(const QString& parent, const QString& typed);
