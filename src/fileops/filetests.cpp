/*
 * Answers questions about single paths, mostly through QFileInfo, which follows symbolic links, so
 * a link counts as what it points to. The lock test uses system calls directly, and the waiting
 * function repeats it. An empty path is answered before the file system is asked.
 */
#include "fileops/filetests.h"

#include "fileops/datetimevalue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <fcntl.h>
#include <unistd.h>

bool IsExistingFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

bool FolderExistsQuiet(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

bool FileIsLocked(const QString& path)
{
    if (path.isEmpty())
        return true;
    const QByteArray native = QFile::encodeName(path);
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return true;
    // Linux has no share modes: a writer that wants others to wait takes a write lock. Ask
    // whether a read lock of ours would conflict with one (open-file-description and classic
    // record locks both count).
    struct flock probe {};
    // A read lock conflicts only with write locks, so other readers do not count. Start 0 with
    // length 0 covers the whole file, and the call sets l_type to F_UNLCK when nothing conflicts.
    probe.l_type = F_RDLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0;
    probe.l_len = 0;
    bool locked = false;
    if (::fcntl(fd, F_OFD_GETLK, &probe) == 0)
        locked = probe.l_type != F_UNLCK;
    ::close(fd);
    return locked;
}

void WaitWhileLocked(const QString& path)
{
    // A missing file would count as locked and cost the full eight seconds, so it is ruled out
    // first.
    if (path.contains(QLatin1Char('?')) || !IsExistingFile(path))
        return;
    // A lock released after 2.5 seconds is noticed by the fourth test, about 3 seconds in. The
    // calling thread sleeps meanwhile, and nothing tells the caller whether the lock is gone.
    for (int wait = 0; wait < 8 && FileIsLocked(path); ++wait)
        QThread::msleep(1000);
}

double FileDateTime(const QString& path)
{
    if (path.isEmpty())
        return 0;
    const QFileInfo info(path);
    if (!info.exists())
        return 0;
    return DateTimeToDays(info.lastModified());
}

qint64 FileSizeOf(const QString& path)
{
    if (path.isEmpty())
        return -1;
    const QFileInfo info(path);
    if (!info.exists())
        return -1;
    return info.isDir() ? 0 : info.size();
}

void DeleteFilesInFolder(const QString& folder)
{
    if (!FolderExistsQuiet(folder))
        return;
    QDir dir(folder);
    // The names are collected before the first removal, so deleting does not disturb the listing.
    const QStringList files = dir.entryList(QDir::Files | QDir::NoDotAndDotDot);
    for (const QString& name : files)
        QFile::remove(dir.filePath(name)); // failures are ignored
}
