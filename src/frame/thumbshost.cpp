/*
 * Answers the thumbnail worker's questions about the file list and passes its drawing and progress
 * calls on to the widgets. Nearly every function forwards to the listing, the worker or one of the
 * two callbacks, so no state is cached here and each call sees the current values. The full-screen
 * strip is the exception to plain forwarding: while it is shown, it decides which row counts as
 * first visible and gets its own repaint.
 */
#include "frame/thumbshost.h"

#include "browser/filelisting.h"
#include "browser/filelistmodel.h"
#include "settings/programsettings.h"
#include "thumbs/thumbworker.h"

#include <QAbstractItemView>
#include <QProgressBar>

#include <algorithm>

TFrameThumbsHost::TFrameThumbsHost(TThumbWorker& worker, TFileListing& listing, const TProgramSettings& settings,
                                   QProgressBar& gauge, std::function<TThumbnailDatabase*()> database,
                                   std::function<bool()> ready)
    : FWorker(worker), FListing(listing), FSettings(settings), FGauge(gauge), FDatabase(std::move(database)),
      FReady(std::move(ready))
{}

TThumbWorkerFlags& TFrameThumbsHost::WorkerFlags() { return FWorker.Flags(); }
bool TFrameThumbsHost::MainWindowReady() const { return FReady(); }
TThumbnailDatabase* TFrameThumbsHost::ThumbDatabase() { return FDatabase(); }
// Returned by value, so the caller's vector does not change when the model's own one does.
std::vector<TMyMCThumbnailPtr> TFrameThumbsHost::ListItems() const { return FListing.Model()->Items(); }
const NameMap& TFrameThumbsHost::ListNameMap() const { return FListing.Names(); }
void TFrameThumbsHost::ClearNameMap() { FListing.ClearNames(); }

TThumbListingFacts TFrameThumbsHost::ListingFacts() const
{
    TThumbListingFacts facts;
    facts.thumbSize = QSize(FListing.ThumbWidth(), FListing.ThumbHeight());
    facts.showFolders = FSettings.ShowFolders;
    facts.browserContent = FSettings.BrowserContent;
    facts.showHiddenFiles = FSettings.ShowHiddenFiles;
    facts.extensions = FListing.UpperCaseExtensions();
    return facts;
}

int TFrameThumbsHost::FirstVisibleIndex() const
{
    // An unset callback counts the same as one that answers null; calling an empty std::function
    // would throw.
    QAbstractItemView* strip = ShownStripList ? ShownStripList() : nullptr;
    if (!strip)
        return FListing.FirstVisibleIndex();
    // The strip is one row high: a point near its left end, else a little further in.
    QModelIndex index = strip->indexAt(QPoint(20, 30));
    // The first point can fall between two items. When the second misses as well, the answer is
    // -1, not the row of the normal list.
    if (!index.isValid())
        index = strip->indexAt(QPoint(80, 30));
    return index.isValid() ? index.row() : -1;
}

bool TFrameThumbsHost::ListOnScreen() const { return true; }

void TFrameThumbsHost::RepaintVisibleList()
{
    FListing.ActiveView()->viewport()->update();
    if (QAbstractItemView* strip = ShownStripList ? ShownStripList() : nullptr)
        strip->viewport()->update();
}
void TFrameThumbsHost::DrawProducedItem(int index) { FListing.Model()->ItemChanged(index); }

TFrameSource TFrameThumbsHost::FrameSource() const { return FWorker.FrameSource(); }

void TFrameThumbsHost::SetThumbGauge(int maximum, int value)
{
    // The maximum goes first because QProgressBar ignores a value outside its current range. A
    // negative maximum becomes 0, which also keeps the clamp's bounds in order: (-1, 5) gives
    // maximum 0 and value 0, (10, 12) gives 10 and 10.
    FGauge.setMaximum(std::max(maximum, 0));
    FGauge.setValue(std::clamp(value, 0, std::max(maximum, 0)));
}
