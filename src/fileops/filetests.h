#pragma once

#include <QString>

// File and folder tests. None of them throws; each returns its neutral value on failure.

// True when the path names an existing file (anything but a directory).
bool IsExistingFile(const QString& path);

// True when the path names an existing folder. Never prompts.
bool FolderExistsQuiet(const QString& path);

// True when the file cannot be opened for reading, or another open file holds a write lock on
// it (a program still writing it).
bool FileIsLocked(const QString& path);

// Only for an existing file whose path holds no "?": while it is locked, waits a second and tests
// again, at most eight times.
void WaitWhileLocked(const QString& path);

// Last-write time as days since 1899-12-30 local time; 0 on failure.
double FileDateTime(const QString& path);

// Size in bytes of the file (0 for a folder); -1 when nothing is found.
qint64 FileSizeOf(const QString& path);

// Deletes every plain, non-hidden file directly in the folder; sub-folders, hidden files and
// failures are left alone. Does nothing when the folder does not exist.
void DeleteFilesInFolder(const QString& folder);
