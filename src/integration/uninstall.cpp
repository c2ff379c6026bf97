/*
 * Undoes the file association and, if the answer is yes, deletes the thumbnail database and the
 * settings files. RunUninstallCleanup drives the steps, and their order matters: the backup is
 * dropped only after the defaults are restored, and the database is deleted before the settings,
 * because DBPath.db, which locates it, may be one of those settings files.
 */
#include "integration/uninstall.h"

#include "fileops/messageboxes.h"
#include "integration/association.h"
#include "integration/desktopentry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

QString UserSettingsFolderIfExists()
{
    const QString folder = XdgConfigHome() + QStringLiteral("/Lumenkite/VOZO/");
    return QFileInfo(folder).isDir() ? folder : QString();
}

bool AskRemoveData(QWidget* owner)
{
    return AskYesNo(owner, QStringLiteral("Do you want to remove all the settings including the thumbnail "
                                          "database for Lumenkite Flash Player ?"));
}

void DeleteThumbnailDatabase(const QString& programFolder)
{
    try {
        // programFolder is used only when the settings folder does not exist, not when that folder
        // merely lacks DBPath.db.
        QString folder = UserSettingsFolderIfExists();
        if (folder.isEmpty())
            folder = programFolder;
        if (folder.isEmpty())
            return;
        QFile location(QDir(folder).filePath(QStringLiteral("DBPath.db")));
        if (!location.open(QIODevice::ReadOnly | QIODevice::Text))
            return;
        QTextStream in(&location);
        QString line = in.readLine();
        if (line.isNull())
            return;
        if (line.startsWith(QLatin1Char('*')))
            line.remove(0, 1);
        line = line.trimmed();
        // A relative path would resolve against the current directory, so it is refused.
        if (line.isEmpty() || !QDir::isAbsolutePath(line) || !QFileInfo(line).isDir())
            return;
        const QString database = QDir(line).filePath(QStringLiteral("VURovid.db"));
        if (QFileInfo(database).isFile())
            QFile::remove(database);
    } catch (...) {
    }
}

void DeleteSettingsFiles()
{
    try {
        const QString folder = UserSettingsFolderIfExists();
        if (folder.isEmpty())
            return;
        QDir dir(folder);
        // Names are collected before deletion starts; hidden files are included, folders are not.
        const QStringList files = dir.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QString& name : files)
            QFile::remove(dir.filePath(name));
    } catch (...) {
    }
}

void RunUninstallCleanup(const QString& programFolder, const std::function<bool()>& ask)
{
    try {
        const TAssociationResult restored = Unassociate();
        if (restored == TAssociationResult::Done) {
            ForgetAssociationBackup();
            // The entry stays while a list we could not repair may still name it.
            RemoveUserDesktopEntry();
        } else {
            ShowError(nullptr, AssociationFailureText(restored));
        }
        NotifyAssociationsChanged();
        // An empty `ask` falls back to the message box, here without an owner window.
        const bool remove = ask ? ask() : AskRemoveData(nullptr);
        if (remove) {
            DeleteThumbnailDatabase(programFolder);
            DeleteSettingsFiles();
        }
    } catch (...) {
    }
}
