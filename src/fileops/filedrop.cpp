/*
 * Filters dropped paths and chooses between copy and move from the held keys and the file systems
 * involved.
 */
#include "fileops/filedrop.h"

#include "fileops/pathhelpers.h"

#include <QDir>
#include <QFileInfo>

#include <cstdlib>
#include <sys/stat.h>

QStringList DroppedPathsToTake(const QStringList& dropped, const QString& currentFolder)
{
    QStringList taken;
    for (const QString& raw : dropped) {
        const QString path = QDir::cleanPath(raw);
        const QFileInfo info(path);
        // exists() follows links, so the second test is what lets a link with a missing target
        // through.
        if (!info.exists() && !info.isSymLink())
            continue;
        if (path == QLatin1String("/")) {
            taken.append(path);
            continue;
        }
        if (!SameFolder(info.absolutePath(), currentFolder))
            taken.append(path);
    }
    return taken;
}

Qt::DropAction ListDropAction(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & Qt::ControlModifier) ? Qt::CopyAction : Qt::MoveAction;
}

Qt::DropAction TreeDropAction(Qt::KeyboardModifiers modifiers, const QStringList& sources, const QString& targetFolder)
{
    if (modifiers & Qt::ControlModifier)
        return Qt::CopyAction;
    if (modifiers & Qt::ShiftModifier)
        return Qt::MoveAction;
    // stat follows a link to the target folder, while lstat below looks at a source link itself,
    // since moving a link moves just the link. Whatever cannot be examined leads to a copy, which
    // leaves the sources in place.
    struct stat target;
    if (::stat(QFile::encodeName(targetFolder).constData(), &target) != 0)
        return Qt::CopyAction;
    for (const QString& s : sources) {
        struct stat st;
        if (::lstat(QFile::encodeName(s).constData(), &st) != 0 || st.st_dev != target.st_dev)
            return Qt::CopyAction;
    }
    return Qt::MoveAction;
}

bool DragDistanceReached(int dx, int dy) { return std::abs(dx) > 9 || std::abs(dy) > 9; }
