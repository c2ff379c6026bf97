/*
 * Judges typed names and returns a verdict with its message; nothing is renamed, created or asked
 * here. Both checks trim the text first and stop at the first rule that fails. The rename check
 * also hands back the final name, which can differ from the typed one because the old extension
 * may be added. The folder check returns only a message, so its caller has to trim the name the
 * same way.
 */
#include "fileops/namechecks.h"

#include "fileops/pathhelpers.h"

#include <QDir>
#include <QFileInfo>

QString NameExtension(const QString& name)
{
    // Covers both no dot (-1) and a leading dot (0): ".swf" has no extension, while "a.tar.gz"
    // gives ".gz".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot <= 0 ? QString() : name.mid(dot);
}

TRenameCheck CheckRenameInput(const QString& oldName, const QString& typed, bool isFolder, bool showExtension,
                              const QSet<QString>& supportedUpper)
{
    // Result starts as Error, so the early returns below need to set only the message.
    TRenameCheck check;
    QString text = typed.trimmed();
    if (text.isEmpty()) {
        check.Message = QStringLiteral("New name cannot be empty!");
        return check;
    }
    // A slash would put the item into another folder; "." and ".." are not names at all.
    if (text.contains(QLatin1Char('/')) || text == QLatin1String(".") || text == QLatin1String("..")) {
        check.Message = QStringLiteral("Invalid name! No \"/\" is allowed, and \".\" or \"..\" is not a name.");
        return check;
    }
    if (FileBodyName(text).isEmpty()) {
        check.Message = QStringLiteral("New name has no main part!");
        return check;
    }
    // With the extension hidden, "clip.swf" renamed to "my.clip" becomes "my.clip.swf". With it
    // shown, "my" still becomes "my.swf", but "my.flv" keeps its ending and counts as a change.
    if (!isFolder) {
        const QString oldExt = NameExtension(oldName);
        const QString newExt = NameExtension(text);
        if (newExt.isEmpty())
            text += oldExt;
        else if (!showExtension && newExt != oldExt)
            text += oldExt; // a dot of the user's own stays part of the body
        const QString finalExt = NameExtension(text);
        // Compared without case, so going from ".swf" to ".SWF" needs no question. A real change
        // must lead to a supported extension, and even then the caller has to ask the user.
        if (finalExt.toUpper() != oldExt.toUpper()) {
            if (!supportedUpper.contains(finalExt.toUpper())) {
                check.Message = QStringLiteral("Changed file extension is not supported: cannot proceed!");
                return check;
            }
            check.Result = TRenameCheck::AskExtensionChange;
            check.Message = QStringLiteral("File extension has been changed, are you sure?");
            check.NewName = text;
            return check;
        }
    }
    check.Result = TRenameCheck::Accept;
    check.NewName = text;
    return check;
}

QString CheckNewFolderName(const QString& parent, const QString& typed)
{
    const QString name = typed.trimmed();
    if (name.isEmpty())
        return QStringLiteral("Folder Name Cannot be Empty!");
    if (name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char('/')))
        return QStringLiteral("Invalid folder name! No \"\\\" or \"/\" is allowed.");
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("Invalid folder name! \".\" and \"..\" are not names.");
    const QFileInfo existing(QDir(parent).filePath(name));
    // Tested before the general case, so a folder, or a link to one, gets its own message.
    if (existing.isDir())
        return QStringLiteral("Folder already exists. Choose another name.");
    // exists() follows links and is false for a dangling one, yet its name is taken all the same;
    // isSymLink() catches that.
    if (existing.exists() || existing.isSymLink())
        return QStringLiteral("A file with this name already exists. Choose another name.");
    return QString();
}
