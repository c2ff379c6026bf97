/*
 * Works out where the program and its per-user files live. Each public function takes folderMutex
 * and then calls the unlocked helpers, which expect that lock to be held. The settings folder is
 * decided once and kept in decidedSettingsFolder, while the program folder and portable mode are
 * worked out again on each call. Setting a test folder clears the decision under the same lock.
 */
#include "settings/settingsfolder.h"

#include "fileops/pathhelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>

namespace {

QMutex folderMutex;
QString programFolderOverride; // set by tests
QString decidedSettingsFolder; // empty until decided

// The result is absolute in normal use: the application's folder, else the target of
// /proc/self/exe, else the current folder.
QString realProgramFolder()
{
    QString dir;
    if (QCoreApplication::instance())
        dir = QCoreApplication::applicationDirPath();
    if (dir.isEmpty()) {
        // No application object yet (early start, small tools): ask the kernel.
        const QFileInfo exe(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget());
        dir = exe.absolutePath();
    }
    if (dir.isEmpty())
        dir = QDir::currentPath();
    return WithTrailingSeparator(QDir::cleanPath(dir));
}

QString programFolderLocked()
{
    if (!programFolderOverride.isEmpty())
        return programFolderOverride;
    return realProgramFolder();
}

bool portableLocked(const QString& programFolder)
{
    return QFileInfo(programFolder + QStringLiteral("Portable.db")).isFile();
}

QString decideSettingsFolder(const QString& programFolder)
{
    // Portable mode wins before the per-user location is even looked up, so no folder is created
    // there.
    if (portableLocked(programFolder))
        return programFolder;
    const QString configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (configHome.isEmpty())
        return programFolder;
    const QString folder = WithTrailingSeparator(QDir::cleanPath(configHome)) + QStringLiteral("Lumenkite/VOZO/");
    QDir().mkpath(folder);
    // The result of mkpath is not used; what counts is whether the folder exists now, whoever made
    // it.
    if (!QFileInfo(folder).isDir())
        return programFolder;
    return folder;
}

} // namespace

QString ProgramFolder()
{
    QMutexLocker lock(&folderMutex);
    return programFolderLocked();
}

bool IsPortableMode()
{
    QMutexLocker lock(&folderMutex);
    return portableLocked(programFolderLocked());
}

QString SettingsFolder()
{
    QMutexLocker lock(&folderMutex);
    if (decidedSettingsFolder.isEmpty())
        decidedSettingsFolder = decideSettingsFolder(programFolderLocked());
    // Created on demand: recreate it if it vanished since it was decided.
    if (!QFileInfo(decidedSettingsFolder).isDir())
        QDir().mkpath(decidedSettingsFolder);
    return decidedSettingsFolder;
}

void SetProgramFolderForTesting(const QString& folder)
{
    QMutexLocker lock(&folderMutex);
    // An empty folder must stay empty here, since programFolderLocked() reads a non-empty override
    // as set.
    programFolderOverride = folder.isEmpty() ? QString() : WithTrailingSeparator(QDir::cleanPath(folder));
    decidedSettingsFolder.clear();
}
