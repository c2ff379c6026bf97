/*
 * Works on paths as text: apart from the Desktop check, the disk is not asked whether a path
 * exists. Comparisons bring both sides to one form first, made absolute and cleaned by
 * ShellPathName and then closed with a separator. That closing separator is what makes a plain
 * prefix test respect folder borders.
 */
#include "fileops/pathhelpers.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QChar kSep = QLatin1Char('/');

} // namespace

QString WithTrailingSeparator(const QString& path)
{
    if (path.isEmpty() || path.endsWith(kSep))
        return path;
    return path + kSep;
}

QString WithoutTrailingSeparator(const QString& path)
{
    // The size test protects the root, which would otherwise become an empty text.
    if (path.size() > 1 && path.endsWith(kSep))
        return path.chopped(1);
    return path;
}

QString FolderDisplayName(const QString& folder)
{
    if (folder == QStringLiteral("/"))
        return folder;
    const QString trimmed = WithoutTrailingSeparator(folder);
    return trimmed.mid(trimmed.lastIndexOf(kSep) + 1);
}

QString FileBodyName(const QString& path)
{
    // Without a separator lastIndexOf gives -1, so mid(0) takes the whole text.
    const QString name = path.mid(path.lastIndexOf(kSep) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return name; // no dot, or only a leading one
    return name.left(dot);
}

QString ShellPathName(const QString& path)
{
    if (path.isEmpty())
        return path;
    // cleanPath works on the text alone, so "/a/link/.." becomes "/a" wherever the link points.
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
}

bool SameFolder(const QString& a, const QString& b)
{
    return WithTrailingSeparator(ShellPathName(a)) == WithTrailingSeparator(ShellPathName(b));
}

bool FolderWithin(const QString& path, const QString& root)
{
    const QString normalRoot = WithTrailingSeparator(ShellPathName(root));
    // Each text starts with the empty text, so an empty root would otherwise contain every path.
    if (normalRoot.isEmpty())
        return false;
    // "/movies2/" does not start with "/movies/", while "/movies/" itself does, so the root counts
    // as within itself.
    return WithTrailingSeparator(ShellPathName(path)).startsWith(normalRoot);
}

QString ExpandPathFrom(const QString& base, const QString& path)
{
    if (path.isEmpty())
        return path;
    const QDir dir = base.isEmpty() ? QDir::current() : QDir(base);
    // Cleaning can leave ".." at the front of an absolute path. The loop drops one "/.." per turn:
    // "/../../a" becomes "/../a", then "/a".
    QString expanded = QDir::cleanPath(dir.absoluteFilePath(path));
    // Going up from the root stays at the root.
    while (expanded == QStringLiteral("/..") || expanded.startsWith(QStringLiteral("/../")))
        expanded = expanded.mid(3).isEmpty() ? QStringLiteral("/") : expanded.mid(3);
    // Keep a trailing separator the caller gave: it marks a folder.
    if (path.endsWith(kSep))
        expanded = WithTrailingSeparator(expanded);
    // cleanPath strips the final separator, so it had to be put back: "clips/" from "/home" gives
    // "/home/clips/".
    return expanded;
}

QString DesktopFolderPath()
{
    // writableLocation can name a folder that does not exist, hence the test on disk.
    // SpecialFolderPath passes such a path on untested.
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (desktop.isEmpty() || !QFileInfo(desktop).isDir())
        return QString();
    return desktop;
}

QString SpecialFolderPath(QStandardPaths::StandardLocation location)
{
    return QStandardPaths::writableLocation(location);
}

QString AppDataFolderPath() { return SpecialFolderPath(QStandardPaths::GenericConfigLocation); }
