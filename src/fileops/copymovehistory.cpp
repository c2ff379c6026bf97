/*
 * Converts the recent-folder history between its stored text and a list, and moves a chosen folder
 * to the front.
 */
#include "fileops/copymovehistory.h"

#include "fileops/pathhelpers.h"

QStringList DecodeCopyMoveHistory(const QString& text)
{
    QStringList lines = text.split(QStringLiteral("\r\n"));
    // The line ending after the last entry makes split return an empty tail: "/a" plus CR LF gives
    // "/a" and "".
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString EncodeCopyMoveHistory(const QStringList& history)
{
    QString text;
    for (int i = 0; i < history.size() && i < kCopyMoveHistoryLimit; ++i)
        text += history.at(i) + QStringLiteral("\r\n");
    return text;
}

void AcceptIntoCopyMoveHistory(QStringList& history, const QString& folder)
{
    for (int i = 0; i < history.size(); ++i) {
        if (SameFolder(history.at(i), folder)) {
            history.removeAt(i);
            break;
        }
    }
    history.prepend(folder);
}
