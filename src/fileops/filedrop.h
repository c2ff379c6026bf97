#pragma once
// Decisions of drag and drop that do not need a widget: which dropped paths the list takes and
// which effect a drop has.

#include <QStringList>
#include <Qt>

// Of the paths dropped on the list of `currentFolder`, those that are to come: existing files
// whose folder is another one, and existing folders whose parent is another one (a dropped file
// system root always counts). Dropping the listed folder's own items back does nothing.
QStringList DroppedPathsToTake(const QStringList& dropped, const QString& currentFolder);

// The effect of a drop on the file list: a move, or a copy while Ctrl is held.
Qt::DropAction ListDropAction(Qt::KeyboardModifiers modifiers);

// The effect of a drop on a folder of the tree: Ctrl copies, Shift moves; without a key, a move
// when every source lies on the same file system as `targetFolder`, else a copy (what a file
// manager does).
Qt::DropAction TreeDropAction(Qt::KeyboardModifiers modifiers, const QStringList& sources, const QString& targetFolder);

// The distance a press must travel before a drag starts: more than 9 pixels either way.
bool DragDistanceReached(int dx, int dy);
