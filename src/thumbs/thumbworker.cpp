#include "thumbs/thumbworker.h"

void TThumbWorker::Start(bool skipCachePhase)
{
    if (FHost)
        TUpdateThumbsThread::Start(*FHost, skipCachePhase);
}

void TThumbWorker::Stop()
{
    TUpdateThumbsThread::StopBackgroundWork(FFlags);
}
