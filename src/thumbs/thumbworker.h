#pragma once
// The one owner of the thumbnail worker's run state: whether a worker runs, the request to stop it,
// and the hand-shake with file operations. Every part that must keep the list or the database
// still while it works stops the worker here.
//
// Owns: the TThumbWorkerFlags shared with the worker thread.
// Thread: UI thread only (the worker thread reads the flags, which are atomics).

#include "thumbs/updatethumbsthread.h"

class TThumbWorker {
public:
    TThumbWorker() = default;
    TThumbWorker(const TThumbWorker&) = delete;
    TThumbWorker& operator=(const TThumbWorker&) = delete;
    ~TThumbWorker() { Stop(); }

    // The host whose listing the worker works on; set once by the owner before the first Start.
    void SetHost(TThumbsHost* host) { FHost = host; }

    // Starts a worker for the host's current listing, stopping a running one first.
    void Start(bool skipCachePhase);
    // Requests a stop and runs events until the worker has ended (it hands results to this thread).
    void Stop();
    bool Idle() const { return FFlags.WorkerIdle.load(); }
    bool StopRequested() const { return FFlags.StopRequested.load(); }

    TThumbWorkerFlags& Flags() { return FFlags; }

private:
    TThumbsHost* FHost = nullptr;
    TThumbWorkerFlags FFlags;
};
