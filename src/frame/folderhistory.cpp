/*
 * Keeps folders and focused items in two parallel lists under one position, so each change must
 * treat both lists alike.
 */
#include "frame/folderhistory.h"

bool TFolderHistory::Record(const QString& folder, const QString& leftFocus)
{
    if (FPos >= 0 && FFolders.at(FPos) == folder)
        return false;
    // Tested before the forward part is cut, so 1000 entries start afresh even from the middle;
    // the position is then -1 and `leftFocus` goes unstored.
    if (FFolders.size() >= kLimit)
        Clear();
    FFolders.resize(FPos + 1);
    FFocus.resize(FPos + 1);
    if (FPos >= 0)
        FFocus[FPos] = leftFocus;
    FFolders.append(folder);
    FFocus.append(QString());
    FPos = FFolders.size() - 1;
    return true;
}

QString TFolderHistory::BackTarget() const { return CanGoBack() ? FFolders.at(FPos - 1) : QString(); }
QString TFolderHistory::ForwardTarget() const { return CanGoForward() ? FFolders.at(FPos + 1) : QString(); }

QString TFolderHistory::Step(int direction, const QString& leftFocus)
{
    const bool possible = direction < 0 ? CanGoBack() : CanGoForward();
    if (!possible)
        return QString();
    FFocus[FPos] = leftFocus;
    FPos += direction < 0 ? -1 : 1;
    return FFocus.at(FPos);
}

void TFolderHistory::Clear()
{
    FFolders.clear();
    FFocus.clear();
    FPos = -1;
}
