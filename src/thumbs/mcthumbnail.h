#pragma once

#include <QImage>
#include <QString>
#include <QtCore/qnamespace.h>
#include <QtGlobal>

#include <memory>

// How a movie's last grab ended, kept in its cache row so that a movie is not grabbed again on
// every visit: a broken one keeps its placeholder until the file changes; a slow one is tried again
// with a longer time limit once the worker has nothing else to do.
enum TGrabState : qint32 {
    kGrabDone = 0,     // a picture, or the placeholder of a movie that drew nothing
    kGrabBroken = 1,   // unreadable, refused by the engine, crashed or ran out of memory
    kGrabTimedOut = 2, // ran out of time
};

// Data of one list item: a movie or a sub-folder (or a drive/volume entry in the drives listing).
// Plain data with no widget ties, so that the thumbnail worker may read it and the list models of
// the main and the full-screen list can share one object per row.
struct TMyMCThumbnail {
    QString DisplayName;             // caption used instead of the name; set only for drive entries
    QString FolderPath;              // folder of the item with a trailing "/"; empty for drive entries
    QString ItemName;                // file or folder name without path; for a drive entry its root path
    bool IsFolder = false;           // a sub-folder or a drive
    qint64 FileSize = 0;             // bytes; 0 for folders
    double FileDate = 0.0;           // last-write time, local, days since 1899-12-30
    qint32 ImageType = 0;            // index into the type names ("N/A" = 0, "SWF" = 1); 0 until known
    qint32 FrameCount = 0;           // 0 until known
    qint32 FrameValid = 0;           // 1 once a frame was grabbed; 0 until known
    qint32 GrabState = kGrabDone;    // how the last grab of a movie ended (TGrabState)
    bool ThumbReady = false;         // ThumbBitmap and the facts above are final
    QImage ThumbBitmap;              // the thumbnail; null until made (QImage, not QPixmap: the worker fills it)
    QString CaptionText;             // ItemName (DisplayName for drives): source of the drawn caption
    QString LabelText;               // cached shortened caption of the main list; empty when created
    QString FullScreenLabelText;     // the same for the full-screen list
    bool Deleted = false;            // set while the list item is being removed
    bool SelectedMain = false;       // selection of the main list, kept only while re-listing
    bool SelectedFullScreen = false; // the same for the full-screen list
    int IconIndex = -1;              // the item's small icon, in whatever icon table the list keeps

    // Folder path plus item name (the root path alone for drive entries).
    QString FullPath() const { return FolderPath + ItemName; }
};

// Shared by the main list's row and the full-screen list's row at the same position.
using TMyMCThumbnailPtr = std::shared_ptr<TMyMCThumbnail>;

// The item-model role under which list models hand a row's TMyMCThumbnail* to views and delegates.
constexpr int kListItemRole = Qt::UserRole + 1;
