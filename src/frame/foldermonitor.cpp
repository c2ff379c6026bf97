#include "frame/foldermonitor.h"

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
    if (!watched.isEmpty())
        FWatcher->removePaths(watched);
    FFolder.clear();
}

void TFolderMonitor::Watch(const QString& folder, const QStringList& files)
{
    Off();
    if (FSuspended > 0 || folder.isEmpty())
        return;
    FFolder = folder;
    FWatcher->addPath(folder);
    if (!files.isEmpty())
        FWatcher->addPaths(files.mid(0, kWatchedFileLimit));
}

void TFolderMonitor::Suspend()
{
    if (FSuspended++ == 0)
        Off();
}

void TFolderMonitor::Resume(const QString& folder, const QStringList& files)
{
    if (FSuspended > 0 && --FSuspended == 0)
        Watch(folder, files);
}
