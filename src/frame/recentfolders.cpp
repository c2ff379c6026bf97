/*
 * Reads a short list of folder paths from a text file, giving up the whole list at the first sign
 * of damage, and writes it back through a temporary file that replaces the old one only on commit.
 */
#include "frame/recentfolders.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace {
// Fifty paths of a few kilobytes at most: anything larger is no list this program wrote.
constexpr qint64 kLargestFile = 1024 * 1024;
} // namespace

QStringList ReadRecentFolders(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kLargestFile)
        return {};
    // Asks for one byte past the limit, so a file that grew after the size check above is still
    // caught.
    const QByteArray bytes = file.read(kLargestFile + 1);
    if (bytes.size() > kLargestFile || bytes.contains('\0'))
        return {};
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    if (decoder.hasError())
        return {};
    QStringList folders;
    for (QString line : text.split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        if (!line.startsWith(u'/'))
            return {};
        // The first of equal lines stays, which keeps the more recent position.
        if (!folders.contains(line))
            folders.append(line);
        if (folders.size() >= kRecentFolderLimit)
            break;
    }
    return folders;
}

bool WriteRecentFolders(const QString& fileName, const QStringList& folders)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray bytes;
    for (qsizetype i = 0; i < folders.size() && i < kRecentFolderLimit; ++i)
        bytes += folders.at(i).toUtf8() + "\r\n";
    // After a short write commit() is skipped, and QSaveFile then leaves the previous file as it
    // was.
    return file.write(bytes) == bytes.size() && file.commit();
}
