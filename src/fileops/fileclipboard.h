#pragma once
// File lists on the clipboard and in drag and drop, in the formats the common Linux file managers
// exchange: text/uri-list (everyone), x-special/gnome-copied-files (GNOME, Thunar and others: the
// first line says "copy" or "cut") and application/x-kde-cutselection ("1" marks a cut for KDE).

#include <QStringList>

class QMimeData;

struct TClipboardFiles {
    QStringList Paths; // local paths, in order
    bool Cut = false;  // pasting should move them
};

// New mime data holding `paths` as a copy or a cut. The caller owns it (or hands it to the
// clipboard or a drag).
QMimeData* CreateFileMimeData(const QStringList& paths, bool cut);

// The local files in `data`; remote addresses are left out. Empty when there are none.
TClipboardFiles ReadFileMimeData(const QMimeData* data);

// True when `data` holds at least one local file.
bool HasFileData(const QMimeData* data);

// The system clipboard.
void PutFilesOnClipboard(const QStringList& paths, bool cut);
TClipboardFiles FilesOnClipboard();
bool ClipboardHasFiles();
// After a cut has been pasted the files are gone from their old place: the clipboard is emptied
// when it still holds exactly that cut.
void ForgetPastedCut(const TClipboardFiles& pasted);
