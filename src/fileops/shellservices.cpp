/*
 * Passes local paths to the desktop and asks xdg-mime which program is the default for a content
 * type; both functions reject an empty or nonexistent path first.
 */
#include "fileops/shellservices.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {

constexpr int kQueryTimeoutMs = 5000;

} // namespace

int OpenWithShell(const QString& path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return 0;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath())) ? kShellOpenSucceeded : 0;
}

bool HasAssociatedProgram(const QString& path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (tool.isEmpty())
        return false;
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    if (!type.isValid() || type.isDefault())
        return false; // unknown content has no program of its own

    QProcess query;
    query.setProgram(tool);
    query.setArguments({QStringLiteral("query"), QStringLiteral("default"), type.name()});
    query.setStandardInputFile(QProcess::nullDevice());
    query.start();
    // Blocks the caller for up to five seconds. The second wait lets the killed process end before
    // `query` is destroyed.
    if (!query.waitForFinished(kQueryTimeoutMs)) {
        query.kill();
        query.waitForFinished(1000);
        return false;
    }
    if (query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0)
        return false;
    // A normal exit with blank output still means that no default program is set.
    return !query.readAllStandardOutput().trimmed().isEmpty();
}
