/*
 * Reduces folder names to one canonical spelling. Typed text is trimmed, made absolute and then
 * passed through the same existence check as other paths.
 */
#include "frame/folderpaths.h"

#include "fileops/pathhelpers.h"

#include <QDir>
#include <QFileInfo>

QString CanonicalFolderPath(const QString& path)
{
    if (path.isEmpty())
        return QString();
    const QFileInfo info(path);
    if (!info.isDir())
        return QString();
    const QString canonical = info.canonicalFilePath();
    // The canonical path is empty if the folder vanished after the check above; adding a separator
    // would turn that into "/".
    return canonical.isEmpty() ? QString() : WithTrailingSeparator(canonical);
}

QString TrimControlAndBlanks(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() < 33)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() < 33)
        --end;
    return text.mid(begin, end - begin);
}

QString TypedFolderPath(const QString& text, const QString& currentFolder)
{
    QString path = TrimControlAndBlanks(text);
    if (path.isEmpty())
        return QString();
    // The slash stays in the rest, so "~/Videos" becomes home plus "/Videos"; "~name" is treated
    // as a relative path.
    if (path == u"~" || path.startsWith(QStringLiteral("~/")))
        path = QDir::homePath() + path.mid(1);
    if (QDir::isRelativePath(path)) {
        // Without a listed folder there is nothing a relative path could be relative to.
        if (currentFolder.isEmpty() || currentFolder == u"*")
            return QString();
        path = ExpandPathFrom(currentFolder, path);
    }
    return CanonicalFolderPath(path);
}
