/*
 * Turns the watcher's signals into the pending mark and keeps its watched set in line with the
 * listing. Watch adjusts the set by difference, while Off empties it and forgets the folder.
 * Suspend goes through Off, so the last Resume must be given folder and files again.
 */
#include "frame/foldermonitor.h"

#include <QSet>

TFolderMonitor::TFolderMonitor(QObject* parent) : QObject(parent), FWatcher(new QFileSystemWatcher(this))
{
    connect(FWatcher, &QFileSystemWatcher::directoryChanged, this, [this] { Changed(); });
    connect(FWatcher, &QFileSystemWatcher::fileChanged, this, [this] { Changed(); });
}

void TFolderMonitor::Changed()
{
    if (FSuspended == 0 && !FFolder.isEmpty())
        MarkPending();
}

void TFolderMonitor::Off()
{
    const QStringList watched = FWatcher->directories() + FWatcher->files();
    // Guarded because Qt warns about an empty list.
    if (!watched.isEmpty())
        FWatcher->removePaths(watched);
    FFolder.clear();
}

void TFolderMonitor::Watch(const QString& folder, const QStringList& files)
{
    if (FSuspended > 0 || folder.isEmpty()) {
        Off();
        return;
    }
    if (folder != FFolder) {
        Off();
        FFolder = folder;
        FWatcher->addPath(folder);
    }
    // Only the difference: a refresh of a large folder must not drop and make a thousand kernel
    // watches again. A file replaced on disk has already left the watched set, so it is added anew.
    const QStringList wanted = files.mid(0, kWatchedFileLimit);
    const QSet<QString> wantedSet(wanted.cbegin(), wanted.cend());
    const QStringList watched = FWatcher->files();
    QStringList gone;
    for (const QString& path : watched)
        if (!wantedSet.contains(path))
            gone.append(path);
    if (!gone.isEmpty())
        FWatcher->removePaths(gone);
    const QSet<QString> watchedSet(watched.cbegin(), watched.cend());
    QStringList added;
    for (const QString& path : wanted)
        if (!watchedSet.contains(path))
            added.append(path);
    if (!added.isEmpty())
        FWatcher->addPaths(added);
    // The watcher drops a directory that is deleted, so one recreated under the same name is
    // missing here although `FFolder` still matches.
    if (!FWatcher->directories().contains(folder))
        FWatcher->addPath(folder);
}

void TFolderMonitor::Suspend()
{
    // Only the outermost call clears the watches; inner ones just count.
    if (FSuspended++ == 0)
        Off();
}

void TFolderMonitor::Resume(const QString& folder, const QStringList& files)
{
    // A Resume without a matching Suspend is ignored, so the count can't go negative.
    if (FSuspended > 0 && --FSuspended == 0)
        Watch(folder, files);
}
