#pragma once
// The location box's list of recently visited folders on disk ("HisFolderList.db" in the settings
// folder): one folder path per line, most recent first. Read once at start-up and written once
// when the frame closes.

#include <QString>
#include <QStringList>

// At most this many folders are kept between runs.
constexpr int kRecentFolderLimit = 50;

// The folders of the file, at most kRecentFolderLimit, without empty lines or repeats. A missing,
// unreadable or damaged file (binary bytes, text that is no UTF-8, lines that are no absolute
// paths, or a file far larger than such a list can be) gives an empty list.
QStringList ReadRecentFolders(const QString& fileName);
// Writes the first kRecentFolderLimit folders, lines ended by CR LF. False when it failed.
bool WriteRecentFolders(const QString& fileName, const QStringList& folders);
