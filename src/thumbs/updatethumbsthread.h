#pragma once
// The thumbnail worker: after a listing it takes the rest of the folder's cached rows, then makes
// the missing thumbnails, starting at the first visible item and following the scrolling, then
// renumbers the cached rows to the list order, grabs the movies that ran out of time once more with
// a longer limit, and finally flushes the database.
//
// The frame implements TThumbsHost and owns one TThumbWorkerFlags. Use:
//     TUpdateThumbsThread::Start(host, false);     // after LoadCachedThumbnails and RevealList
//     TUpdateThumbsThread::Start(host, true);      // after a thumbnail size change
//     TUpdateThumbsThread::StopBackgroundWork(host.WorkerFlags());   // before anything that
//         re-lists, removes items, touches the database or closes; pumps events while it waits
// Movie frames are rendered on the worker thread (the engine allows it); every change to list
// items, bitmaps, the gauge and database rows is made on the UI thread through blocking calls.

#include "thumbs/mcthumbnail.h"
#include "thumbs/namemap.h"
#include "thumbs/thumbgrabber.h"

#include <QSize>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <vector>

class TThumbnailDatabase;

// Flags shared by the UI thread and the worker; plain polled flags.
struct TThumbWorkerFlags {
    std::atomic<bool> StopRequested{false};
    std::atomic<bool> WorkerIdle{true};         // no worker exists
    std::atomic<bool> FileOperationBusy{false}; // a file operation runs: the worker waits
    std::atomic<bool> RepaintPending{false};    // thumbnail data changed; report columns are stale
};

// The listing facts the worker needs, read once when it starts.
struct TThumbListingFacts {
    QSize thumbSize{120, 90};
    int showFolders = 0;    // 0 composed folder pictures, 1 the plain folder picture, 2 not listed
    int browserContent = 0; // 2: the list shows every file type
    bool showHiddenFiles = true;
    QStringList extensions{QStringLiteral(".SWF")}; // upper-cased, with the dot
};

// What the worker asks of the frame. Every function is called on the UI thread.
class TThumbsHost {
public:
    virtual ~TThumbsHost() = default;

    virtual TThumbWorkerFlags& WorkerFlags() = 0;
    // The main window's ready flag: while false every call of the worker does nothing.
    virtual bool MainWindowReady() const = 0;
    // The thumbnail database, or null; when it is off (DatabaseOn false) nothing is read or written.
    virtual TThumbnailDatabase* ThumbDatabase() = 0;
    // The list's items in list order and the listing's name map (they do not change while the
    // worker runs: the frame stops it first).
    virtual std::vector<TMyMCThumbnailPtr> ListItems() const = 0;
    virtual const NameMap& ListNameMap() const = 0;
    // The worker is done with the name map.
    virtual void ClearNameMap() = 0;
    virtual TThumbListingFacts ListingFacts() const = 0;
    // Index of the first visible item of the active list, -1 when none.
    virtual int FirstVisibleIndex() const = 0;
    // False in full screen with the browser strip hidden.
    virtual bool ListOnScreen() const = 0;
    // Repaints the visible items of the active list.
    virtual void RepaintVisibleList() = 0;
    // Draws the item at once (main list, or the full-screen list when its strip is shown).
    virtual void DrawProducedItem(int index) = 0;
    // The status-bar gauge.
    virtual void SetThumbGauge(int maximum, int value) = 0;

    // How movie frames are made; the engine by default (each grab plays its movie on a player of
    // its own with the volume at zero, so the user's sound switch is never touched).
    virtual TFrameSource FrameSource() const { return renderMovieThumbnailFrame; }
};

class TUpdateThumbsThread : public QThread {
    Q_OBJECT
public:
    // Starts a worker for the host's current listing (stopping a running one first). Clears
    // StopRequested and WorkerIdle; when the worker ends, WorkerIdle is set again on the UI thread
    // and the thread object deletes itself. UI thread only.
    static TUpdateThumbsThread* Start(TThumbsHost& host, bool skipCachePhase);
    // Sets StopRequested and runs pending events until the worker has ended. UI thread only.
    static void StopBackgroundWork(TThumbWorkerFlags& flags);

    ~TUpdateThumbsThread() override;

protected:
    void run() override;

private:
    TUpdateThumbsThread(TThumbsHost& host, bool skipCachePhase);

    void cachePhase();
    void productionPhase();
    void produce(int index, const TMyMCThumbnailPtr& item);
    // Grabs the movies that ran out of time again, with a longer limit, when all else is done.
    void retrySlowMovies();
    bool stopRequested() const { return m_flags.StopRequested.load(); }
    // Waits while a file operation runs; false when a stop was requested meanwhile.
    bool waitWhileFileOperation() const;
    void waitWhileLocked(const QString& path) const;

    // Runs `work` on the UI thread and waits for it. Does nothing and returns false once the main
    // window is not ready.
    template <typename Work>
    bool onUi(Work&& work);

    TThumbsHost& m_host;
    TThumbWorkerFlags& m_flags;
    const bool m_skipCachePhase;

    // Taken on the UI thread at the start.
    TThumbnailDatabase* m_db = nullptr;
    bool m_databaseOn = false;
    std::vector<TMyMCThumbnailPtr> m_items;
    NameMap m_names;
    TThumbListingFacts m_facts;
    TThumbGrabber m_grabber;

    int m_total = 0;
    int m_missing = 0;
    int m_produced = 0;
};
