#pragma once
// Deletion: the four deletion modes and the confirmed delete that the list, the tree and the
// player use.

#include "fileops/fileoperation.h"

#include <QStringList>

class QWidget;

// What a deletion mode means at the moment of the call. Modes 0 and 1 go to the Trash, 2 and 3
// delete permanently; 0 and 2 ask first. Shift turns the Trash modes into permanent deletion.
// Any other mode counts as 0.
struct TDeletionBehaviour {
    bool ToTrash = true;
    bool Confirm = true;
};
TDeletionBehaviour DeletionBehaviour(int mode, bool shiftDown);

// The confirmation text for deleting `paths` in that way.
QString DeleteConfirmationText(const QStringList& paths, bool toTrash);

// Deletes `paths` in deletion mode `mode` (Shift read from the keyboard now), asking first when
// the mode says so, with the progress dialog and the Trash-failure question. True when every path
// was removed.
bool DeleteWithShell(QWidget* owner, const QStringList& paths, int mode);
// The same with the behaviour given; `result` receives the details when not null.
bool DeletePaths(QWidget* owner, const QStringList& paths, TDeletionBehaviour behaviour,
                 TFileOpResult* result = nullptr);
