/*
 * Counts nested pauses so that only the outermost one decides about a restart: entering it clears
 * the requests, and leaving it turns what was collected meanwhile into at most one Start.
 */
#include "thumbs/thumbworker.h"

TThumbWorker::TPause::TPause(TThumbWorker& worker) : FWorker(worker)
{
    if (FWorker.FPauseDepth++ == 0) {
        FWorker.FStartWanted = false;
        FWorker.FNoStart = false;
    }
    // Asked before Stop, which leaves the worker idle.
    if (!FWorker.Idle())
        FWorker.WantStart(FWorker.FLastSkipCache);
    FWorker.Stop();
}

TThumbWorker::TPause::~TPause()
{
    if (--FWorker.FPauseDepth > 0)
        return;
    // StartAfterwards clears FNoStart, so of the two calls the later one wins; a plain Start
    // inside the pause does not lift an earlier NoStartAfterwards.
    const bool start = FWorker.FStartWanted && !FWorker.FNoStart;
    FWorker.FStartWanted = false;
    FWorker.FNoStart = false;
    if (start)
        FWorker.Start(FWorker.FStartSkipsCache);
}

void TThumbWorker::TPause::StartAfterwards(bool skipCachePhase)
{
    FWorker.FNoStart = false;
    FWorker.WantStart(skipCachePhase);
}

void TThumbWorker::TPause::NoStartAfterwards() { FWorker.FNoStart = true; }

// A start asked for inside a pause: the cache phase runs when any of the requests wants it.
void TThumbWorker::WantStart(bool skipCachePhase)
{
    FStartSkipsCache = FStartWanted ? (FStartSkipsCache && skipCachePhase) : skipCachePhase;
    FStartWanted = true;
}

void TThumbWorker::Start(bool skipCachePhase)
{
    if (FPauseDepth > 0) {
        WantStart(skipCachePhase);
        return;
    }
    if (!FHost)
        return;
    FLastSkipCache = skipCachePhase;
    TUpdateThumbsThread::Start(*FHost, skipCachePhase);
}

void TThumbWorker::Stop() { TUpdateThumbsThread::StopBackgroundWork(FFlags); }
