/*
 * Writes file lists into mime data, reads them back, and does both for the system clipboard. The
 * writer stores one list in several formats; the reader prefers the GNOME one, which holds verb
 * and paths together, and falls back to the URL list with the KDE mark. HasFileData and
 * ClipboardHasFiles perform the full read, so their answer agrees with what a paste would get.
 */
#include "fileops/fileclipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace {

const QString kGnomeFormat = QStringLiteral("x-special/gnome-copied-files");
const QString kKdeCutFormat = QStringLiteral("application/x-kde-cutselection");
const QString kUriListFormat = QStringLiteral("text/uri-list");

QStringList LocalPaths(const QList<QUrl>& urls)
{
    QStringList paths;
    for (const QUrl& url : urls)
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths.append(url.toLocalFile());
    return paths;
}

} // namespace

QMimeData* CreateFileMimeData(const QStringList& paths, bool cut)
{
    auto* data = new QMimeData;
    QList<QUrl> urls;
    // A cut of two files becomes "cut" followed by two encoded URLs, each on a line of its own,
    // with no line break after the last.
    QByteArray gnome = cut ? QByteArrayLiteral("cut") : QByteArrayLiteral("copy");
    for (const QString& p : paths) {
        const QUrl url = QUrl::fromLocalFile(p);
        urls.append(url);
        gnome += '\n';
        gnome += url.toEncoded();
    }
    data->setUrls(urls); // text/uri-list, CR LF separated
    data->setData(kGnomeFormat, gnome);
    if (cut)
        data->setData(kKdeCutFormat, QByteArrayLiteral("1"));
    data->setText(paths.join(QLatin1Char('\n')));
    return data;
}

TClipboardFiles ReadFileMimeData(const QMimeData* data)
{
    TClipboardFiles files;
    if (!data)
        return files;
    if (data->hasFormat(kGnomeFormat)) {
        const QList<QByteArray> lines = data->data(kGnomeFormat).split('\n');
        if (!lines.isEmpty()) {
            const QByteArray verb = lines.first().trimmed();
            QList<QUrl> urls;
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QByteArray line = lines.at(i).trimmed();
                if (!line.isEmpty())
                    urls.append(QUrl::fromEncoded(line));
            }
            files.Paths = LocalPaths(urls);
            files.Cut = verb == "cut";
            // When this format yields no local path, the URL list below gets its turn and sets
            // both fields anew.
            if (!files.Paths.isEmpty())
                return files;
        }
    }
    if (data->hasUrls()) {
        files.Paths = LocalPaths(data->urls());
        files.Cut = data->data(kKdeCutFormat).trimmed() == "1";
    }
    return files;
}

bool HasFileData(const QMimeData* data) { return !ReadFileMimeData(data).Paths.isEmpty(); }

void PutFilesOnClipboard(const QStringList& paths, bool cut)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setMimeData(CreateFileMimeData(paths, cut));
}

TClipboardFiles FilesOnClipboard()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? ReadFileMimeData(clipboard->mimeData()) : TClipboardFiles();
}

bool ClipboardHasFiles() { return !FilesOnClipboard().Paths.isEmpty(); }

void ForgetPastedCut(const TClipboardFiles& pasted)
{
    if (!pasted.Cut)
        return;
    // The clipboard is read again because another copy or cut may have replaced the pasted one
    // meanwhile; the paths must agree in number and order.
    const TClipboardFiles now = FilesOnClipboard();
    if (now.Cut && now.Paths == pasted.Paths)
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            clipboard->clear();
}
