#pragma once
// The frame's side of the thumbnail worker: what the worker reads (the listing's items and facts,
// the database) and what it calls (repaint, draw an item, the status bar's gauge).
// Owns nothing; the frame owns the parts it reaches.
// Thread: every function is called on the UI thread (the worker calls through blocking hand-overs).

#include "thumbs/updatethumbsthread.h"

#include <functional>

class QAbstractItemView;
class QProgressBar;
class TFileListing;
class TProgramSettings;
class TThumbnailDatabase;
class TThumbWorker;

class TFrameThumbsHost final : public TThumbsHost {
public:
    // `database` answers the database in use, or null while the cache is off; `ready` whether the
    // window is ready for the worker's calls.
    TFrameThumbsHost(TThumbWorker& worker, TFileListing& listing, const TProgramSettings& settings, QProgressBar& gauge,
                     std::function<TThumbnailDatabase*()> database, std::function<bool()> ready);

    TThumbWorkerFlags& WorkerFlags() override;
    bool MainWindowReady() const override;
    TThumbnailDatabase* ThumbDatabase() override;
    std::vector<TMyMCThumbnailPtr> ListItems() const override;
    const NameMap& ListNameMap() const override;
    void ClearNameMap() override;
    TThumbListingFacts ListingFacts() const override;
    int FirstVisibleIndex() const override;
    bool ListOnScreen() const override;
    void RepaintVisibleList() override;
    void DrawProducedItem(int index) override;
    void SetThumbGauge(int maximum, int value) override;
    TFrameSource FrameSource() const override;

    // The full-screen strip's list while full screen shows it, else null: the worker then starts
    // at what that list shows and its repaints reach it.
    std::function<QAbstractItemView*()> ShownStripList;

private:
    TThumbWorker& FWorker;
    TFileListing& FListing;
    const TProgramSettings& FSettings;
    QProgressBar& FGauge;
    std::function<TThumbnailDatabase*()> FDatabase;
    std::function<bool()> FReady;
};
