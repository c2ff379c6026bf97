#pragma once
// Watches the listed folder for changes made by other programs. A change only sets a mark
// (Pending): the frame brings the list in line at its next quiet moment, so a burst of changes
// (ten files copied in) costs one refresh.
//
//     monitor.Watch(folder, movieFiles);   // after every listing and every refresh
//     monitor.Suspend(); ...file work...; monitor.Resume(currentFolder, movieFiles);
//     if (monitor.Pending()) { monitor.ClearPending(); refresh... }
//
// The folder's entries (created, deleted, renamed) are watched, and its movie files up to a limit,
// so that a movie rewritten in place is noticed too; in larger folders only the entries are.
// Suspend/Resume nest; while suspended nothing is watched and no change is marked.
// Thread: UI thread only.

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QStringList>

class TFolderMonitor : public QObject {
    Q_OBJECT
public:
    // Movie files watched one by one at most (each costs the user's share of kernel watches).
    static constexpr int kWatchedFileLimit = 1000;

    explicit TFolderMonitor(QObject* parent = nullptr);

    // Watches `folder` (and `files` of it, up to the limit) instead of what was watched.
    void Watch(const QString& folder, const QStringList& files);
    // Nothing is watched (the folder vanished, the drives are listed).
    void Off();
    void Suspend();
    void Resume(const QString& folder, const QStringList& files);
    bool Suspended() const { return FSuspended > 0; }

    bool Pending() const { return FPending; }
    // How many changes were marked so far: a mark that was already applied still shows here.
    int MarkCount() const { return FMarkCount; }
    void MarkPending()
    {
        FPending = true;
        ++FMarkCount;
    }
    void ClearPending() { FPending = false; }
    QString Folder() const { return FFolder; }

private:
    void Changed();

    QFileSystemWatcher* FWatcher;
    QString FFolder;
    int FSuspended = 0;
    bool FPending = false;
    int FMarkCount = 0;
};
