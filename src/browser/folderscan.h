#pragma once
// Reading one folder into list items: its sub-folders and its supported movie files.

#include "fileops/datetimevalue.h"
#include "thumbs/mcthumbnail.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <vector>

struct TFolderScanOptions {
    int showFolders = 0;      // 0 and 1 list sub-folders, 2 leaves them out
    bool showHidden = false;  // include dot-entries
    QSet<QString> extensions; // upper-cased with the dot, e.g. ".SWF"; empty lists no files
};

struct TFolderScanResult {
    bool readable = false; // the folder could be opened
    std::vector<TMyMCThumbnailPtr> folders;
    std::vector<TMyMCThumbnailPtr> files;
    qint64 totalFileSize = 0;
};

// Scans `folder` (a path ending in '/'). Never throws; an unreadable folder gives an empty result.
TFolderScanResult ScanFolder(const QString& folder, const TFolderScanOptions& options);

// File-name bytes as shown to the user: valid UTF-8 decoded, each byte that cannot be decoded
// shown as "-".
QString DisplayFileName(const QByteArray& bytes);

// Seconds since the Unix epoch to local days since 1899-12-30, the unit item dates are kept in.
double UnixTimeToDays(qint64 seconds, qint64 nanoseconds = 0);
