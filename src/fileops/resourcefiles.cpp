/*
 * Tries fixed candidate paths in order and returns the first that is an existing regular file.
 */
#include "fileops/resourcefiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString FindResourceFile(const QString& relativeName, const QString& programFolder)
{
    QString folder = programFolder;
    if (folder.isEmpty() && QCoreApplication::instance())
        folder = QCoreApplication::applicationDirPath();
    if (folder.isEmpty())
        return {};
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // cleanPath folds the "..": folder "/opt/bin" and name "a.png" give "/opt/bin/a.png", then
    // "/opt/share/lumenkite/a.png".
    const QString candidates[] = {
        QDir::cleanPath(folder + relativeName),
        QDir::cleanPath(folder + QStringLiteral("../share/lumenkite/") + relativeName),
    };
    for (const QString& candidate : candidates) {
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return {};
}
