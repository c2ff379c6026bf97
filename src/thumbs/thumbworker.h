#pragma once
// The one owner of the thumbnail worker's run state: whether a worker runs, the request to stop it,
// the hand-shake with file operations, and how movie frames are made. Every part that must keep
// the list or the database still while it works does so inside a TThumbWorker::TPause.
//
// Owns: the TThumbWorkerFlags shared with the worker thread, the frame source of the grabs.
// Thread: UI thread only (the worker thread reads the flags, which are atomics).

#include "thumbs/grabberpool.h"
#include "thumbs/updatethumbsthread.h"

class TThumbWorker {
public:
    // Stops the worker for the length of a scope and starts it again at the end of the outermost
    // pause when it ran before, or when a start was asked for meanwhile. Every change of the rows,
    // their order or the database that the worker reads goes through one:
    //     TThumbWorker::TPause pause(worker);   // stop
    //     ... reorder, remove, rename ...       // do the work
    //                                            // restart (when it ran)
    class TPause {
    public:
        explicit TPause(TThumbWorker& worker);
        ~TPause();
        TPause(const TPause&) = delete;
        TPause& operator=(const TPause&) = delete;
        // Start afterwards even when it did not run (a new listing wants its pictures).
        void StartAfterwards(bool skipCachePhase);
        // Do not start afterwards (the list was emptied, the frame closes).
        void NoStartAfterwards();

    private:
        TThumbWorker& FWorker;
    };

    TThumbWorker() = default;
    TThumbWorker(const TThumbWorker&) = delete;
    TThumbWorker& operator=(const TThumbWorker&) = delete;
    ~TThumbWorker() { Stop(); }

    // The host whose listing the worker works on; set once by the owner before the first Start.
    void SetHost(TThumbsHost* host) { FHost = host; }

    // Starts a worker for the host's current listing, stopping a running one first. Inside a
    // pause the start waits for its end.
    void Start(bool skipCachePhase);
    // Requests a stop and runs events until the worker has ended (it hands results to this
    // thread). A grab in progress sees the request between its steps.
    void Stop();
    bool Idle() const { return FFlags.WorkerIdle.load(); }
    bool StopRequested() const { return FFlags.StopRequested.load(); }
    bool Paused() const { return FPauseDepth > 0; }

    // How movie frames are made; by default the engine in helper processes (in this process when
    // the helper program is missing).
    void SetFrameSource(TFrameSource source) { FFrameSource = std::move(source); }
    const TFrameSource& FrameSource() const { return FFrameSource; }

    TThumbWorkerFlags& Flags() { return FFlags; }

private:
    void WantStart(bool skipCachePhase);

    TThumbsHost* FHost = nullptr;
    TThumbWorkerFlags FFlags;
    TFrameSource FFrameSource = OutOfProcessFrameSource();
    int FPauseDepth = 0;
    bool FStartWanted = false;
    bool FStartSkipsCache = true;
    bool FNoStart = false;
    bool FLastSkipCache = false;
};
