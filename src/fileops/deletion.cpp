/*
 * Turns a deletion mode and the Shift key into two flags, asks the user when needed and runs the
 * delete. DeleteWithShell resolves the mode and passes the flags to DeletePaths, which builds a
 * request for RunFileOperation and judges its result. Without the user's consent it returns before
 * any request is made.
 */
#include "fileops/deletion.h"

#include "fileops/fileoprunner.h"
#include "fileops/texthelpers.h"
#include "fileops/windowhelpers.h"

#include <QFileInfo>
#include <QMessageBox>

TDeletionBehaviour DeletionBehaviour(int mode, bool shiftDown)
{
    switch (mode) {
    case 1:
        return {!shiftDown, false};
    case 2:
        return {false, true};
    case 3:
        return {false, false};
    default:
        // Mode 0 and unknown modes end here: with Shift held the result is {false, true}, a
        // permanent delete that still asks.
        return {!shiftDown, true};
    }
}

QString DeleteConfirmationText(const QStringList& paths, bool toTrash)
{
    if (paths.size() == 1) {
        const QString name = QFileInfo(paths.first()).fileName();
        return toTrash ? FillPlaceholders(QStringLiteral("Are you sure you want to move \"%1%\" to the Trash?"), name)
                       : FillPlaceholders(QStringLiteral("Are you sure you want to permanently delete \"%1%\"?\n\n"
                                                         "It cannot be brought back."),
                                          name);
    }
    const QString count = QString::number(paths.size());
    return toTrash
               ? FillPlaceholders(QStringLiteral("Are you sure you want to move these %1% items to the Trash?"), count)
               : FillPlaceholders(QStringLiteral("Are you sure you want to permanently delete these %1% items?\n\n"
                                                 "They cannot be brought back."),
                                  count);
}

bool DeletePaths(QWidget* owner, const QStringList& paths, TDeletionBehaviour behaviour, TFileOpResult* result)
{
    if (paths.isEmpty())
        return false;
    if (behaviour.Confirm) {
        // No is the default button, and any answer other than Yes ends the call with nothing
        // deleted.
        const auto answer =
            QMessageBox::question(owner, QStringLiteral("Confirm"), DeleteConfirmationText(paths, behaviour.ToTrash),
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        FlushKeyboardInput();
        if (answer != QMessageBox::Yes)
            return false;
    }
    TFileOpRequest request;
    request.Kind = TFileOpKind::Delete;
    request.Sources = paths;
    request.Permanent = !behaviour.ToTrash;
    const TFileOpResult r = RunFileOperation(owner, request);
    if (result)
        *result = r;
    // The engine records no error for an item the user skipped, so the number of removed paths is
    // compared too: 3 paths with 2 removed give false.
    return r.Succeeded() && r.Removed.size() == paths.size();
}

bool DeleteWithShell(QWidget* owner, const QStringList& paths, int mode)
{
    return DeletePaths(owner, paths, DeletionBehaviour(mode, ShiftDown()));
}
