#pragma once
// The recent destinations of Copy to Folder / Move to Folder: most recent first, one folder per
// line, every line ending in CR LF, at most 31 lines kept; two entries never name the same folder.

#include <QStringList>

inline constexpr int kCopyMoveHistoryLimit = 31;

QStringList DecodeCopyMoveHistory(const QString& text);
QString EncodeCopyMoveHistory(const QStringList& history);
// Removes the first entry naming the same folder as `folder` and puts `folder` on top.
void AcceptIntoCopyMoveHistory(QStringList& history, const QString& folder);
