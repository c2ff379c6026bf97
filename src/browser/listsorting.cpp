// Re-sorting the shown list: the order combo and the report's column headers.
#include "frame/mainframe_p.h"

#include "browser/sortorder.h"
#include "fileops/windowhelpers.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QMessageBox>

namespace {
// Re-sorts the shown list from the order combo or a report header. Both handlers refuse while the
// worker is not idle, and otherwise pass an order to SortList, which gets a permutation from
// SortOrder, applies it to the model and rebuilds the name map. The order used last is kept in the
// settings, where it serves to undo a refused combo choice and to pick the direction of the next
// header click.
const QString kWorkerBusy = QStringLiteral("Background thread is busy scanning the current folder, try it later!");
}

void TMainFrame::SetSortComboSilently(int order)
{
    // setCurrentIndex signals at once, inside the call. While the tag is 1 SortComboChange returns
    // early, so showing an order does not start another sort.
    d->sortComboTag = 1;
    d->sortCombo->setCurrentIndex(order >= 0 && order <= 9 ? order : 0);
    d->sortComboTag = 0;
}

// Does not look at WorkerIdle itself: both handlers below check it before they call.
void TMainFrame::SortList(int order)
{
    if (!d->Ready())
        return;
    std::unique_ptr<QLabel> waiting;
    try {
        if (d->model->Count() > 1000) {
            // A plain note over the frame while a long list is sorted.
            waiting = std::make_unique<QLabel>(SortOrder::WaitingText(order), window(),
                                               Qt::Tool | Qt::FramelessWindowHint);
            waiting->setObjectName(QStringLiteral("WaitingMessage"));
            waiting->setAlignment(Qt::AlignCenter);
            waiting->setFrameShape(QFrame::Box);
            waiting->setMargin(16);
            waiting->adjustSize();
            const QRect area = window()->geometry();
            waiting->move(area.center() - waiting->rect().center());
            waiting->show();
            // The sort blocks the event loop, so the note must be painted now; a mere update would
            // wait until the sort is over. The unique_ptr takes the note away on every exit,
            // exceptions included.
            waiting->repaint();
        }
        const std::vector<int> permutation = SortOrder::ReSortPermutation(d->model->Items(), order);
        // The same fallback as in ReSortPermutation, so the stored order matches the rows: 12
        // sorts by name and is stored as 0.
        d->settings->LastSortOrder = order >= 0 && order <= 9 ? order : 0;
        SetSortComboSilently(d->settings->LastSortOrder);
        d->listTag = 1;
        d->model->Reorder(permutation);
        // Positions moved: the name map gives positions, so it follows.
        d->nameMap.clear();
        for (const TMyMCThumbnailPtr& item : d->model->Items())
            d->nameMap.append(item);
        d->listTag = 0;
        d->CurrentView()->viewport()->update();
        if (!d->currentFile.isEmpty())
            SelectAndPlayFile(d->currentFile, false);
    } catch (...) {
        d->listTag = 0;
    }
}

void TMainFrame::Impl::SortComboChange(int index)
{
    if (!Ready() || sortComboTag == 1)
        return;
    if (CurrentView()->isVisible())
        FocusIfActive(CurrentView());
    if (!workerFlags.WorkerIdle) {
        QMessageBox::information(q->DialogOwnerHandle(), QApplication::applicationDisplayName(), kWorkerBusy);
        // The combo already shows the refused choice; this puts back the order the list really
        // has.
        q->SetSortComboSilently(settings->LastSortOrder);
        return;
    }
    model->AllChanged();
    settings->LastSortOrder = index;
    q->SortList(index);
    if (style == Thumbnails) {
        const int row = FocusedRow();
        if (row >= 0)
            ScrollRowIntoView(row, false);
    }
}

void TMainFrame::Impl::ColumnClick(int column)
{
    if (!Ready())
        return;
    if (!workerFlags.WorkerIdle) {
        QMessageBox::information(q->DialogOwnerHandle(), QApplication::applicationDisplayName(), kWorkerBusy);
        return;
    }
    q->SortList(SortOrder::ForColumnClick(column, settings->LastSortOrder));
}
