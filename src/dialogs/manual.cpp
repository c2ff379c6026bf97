/*
 * Finds the first page of the shipped manual and hands it to the desktop, turning a missing page
 * or an exception into false.
 */
#include "dialogs/manual.h"

#include "fileops/resourcefiles.h"

#include <QDesktopServices>
#include <QUrl>

QString ManualPath(const QString& programFolder)
{
    return FindResourceFile(QStringLiteral("doc/index.html"), programFolder);
}

bool OpenManual(const QString& programFolder)
{
    try {
        const QString path = ManualPath(programFolder);
        return !path.isEmpty() && QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    } catch (...) {
        return false;
    }
}
