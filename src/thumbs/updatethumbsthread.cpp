#include "thumbs/updatethumbsthread.h"

#include "fileops/filetests.h"
#include "thumbs/folderpictures.h"
#include "thumbs/jpegcodec.h"
#include "thumbs/thumbnaildatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>

namespace {

constexpr int kRepaintEveryRows = 50;
// The longest the UI thread is kept busy by one batch of cached rows.
constexpr int kCacheBatchMs = 8;
constexpr int kJpegQuality = 80;
// A movie that ran out of time is tried again, once the rest is done, with this many times the
// time limit: slow is not broken.
constexpr int kPatientBudgetFactor = 4;

// At most this many positions are looked at in one visit to the UI thread: made items are passed
// over there, so that a few changed movies in a large folder do not cost one call per row.
constexpr int kPositionsPerVisit = 256;

// What the worker learns from the UI thread in one visit of the production loop: the first
// visible row, and from where it looked, the first item still to make (-1: none among the
// `passed` positions looked at).
struct Visit {
    int top = -1;
    int start = 0;
    int toMake = -1;
    int passed = 0;
};

} // namespace

template <typename Work>
bool TUpdateThumbsThread::onUi(Work&& work)
{
    bool ran = false;
    QMetaObject::invokeMethod(
        this,
        [this, &work, &ran] {
            try {
                if (m_host.MainWindowReady()) {
                    ran = true;
                    work();
                }
            } catch (...) {
            }
        },
        Qt::BlockingQueuedConnection);
    return ran;
}

TUpdateThumbsThread::TUpdateThumbsThread(TThumbsHost& host, bool skipCachePhase)
    : m_host(host), m_flags(host.WorkerFlags()), m_skipCachePhase(skipCachePhase),
      m_grabber(host.ListingFacts().thumbSize, host.FrameSource())
{
    m_db = host.ThumbDatabase();
    m_databaseOn = m_db && m_db->DatabaseOn();
    m_items = host.ListItems();
    m_names = host.ListNameMap();
    m_facts = host.ListingFacts();
}

TUpdateThumbsThread::~TUpdateThumbsThread()
{
    // Only reached after run() ended (the thread deletes itself when finished).
    wait();
}

TUpdateThumbsThread* TUpdateThumbsThread::Start(TThumbsHost& host, bool skipCachePhase)
{
    TThumbWorkerFlags& flags = host.WorkerFlags();
    StopBackgroundWork(flags);
    auto* thread = new TUpdateThumbsThread(host, skipCachePhase);
    flags.StopRequested = false;
    flags.WorkerIdle = false;
    connect(thread, &QThread::finished, thread, [thread, &flags] {
        flags.WorkerIdle = true;
        thread->deleteLater();
    });
    thread->start(QThread::LowPriority);
    return thread;
}

void TUpdateThumbsThread::StopBackgroundWork(TThumbWorkerFlags& flags)
{
    // The worker may be waiting in a blocking call to this thread: keep events running.
    while (!flags.WorkerIdle.load()) {
        flags.StopRequested = true;
        try {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        } catch (...) {
            break;
        }
        QThread::msleep(1);
    }
}

void TUpdateThumbsThread::waitWhileLocked(const QString& path) const
{
    // A file still being written is given up to eight seconds, in steps short enough for a stop.
    if (path.contains(QLatin1Char('?')) || !IsExistingFile(path))
        return;
    for (int second = 0; second < 8 && FileIsLocked(path); ++second)
        for (int step = 0; step < 100; ++step) {
            if (stopRequested())
                return;
            QThread::msleep(10);
        }
}

bool TUpdateThumbsThread::waitWhileFileOperation() const
{
    while (m_flags.FileOperationBusy.load()) {
        if (stopRequested())
            return false;
        QThread::msleep(10);
    }
    return !stopRequested();
}

void TUpdateThumbsThread::run()
{
    try {
        if (onUi([] {})) {
            if (!m_skipCachePhase) {
                cachePhase();
                if (!stopRequested())
                    onUi([&] {
                        if (m_db)
                            m_db->CacheLoading = false;
                    });
            }
            productionPhase();
            onUi([&] { m_host.ClearNameMap(); });
        }
    } catch (...) {
    }
    try {
        if (m_databaseOn && m_db->DatabaseDirty)
            m_db->FlushIfDirty();
    } catch (...) {
    }
}

void TUpdateThumbsThread::cachePhase()
{
    if (!m_databaseOn)
        return;
    try {
        TCachedRowContext context;
        context.Names = &m_names;
        context.BrowserContent = m_facts.browserContent;
        context.Extensions = m_facts.extensions;

        int taken = 0;
        bool end = false;
        while (!end && !stopRequested()) {
            if (m_flags.FileOperationBusy.load()) {
                QThread::msleep(10);
                continue;
            }
            // Rows are taken on the UI thread, a few milliseconds' worth at a time, because they
            // fill the items' pictures. The database is left to the worker meanwhile.
            const bool ran = onUi([&] {
                QElapsedTimer batch;
                batch.start();
                do {
                    const auto outcome = m_db->TakeNextCachedRow(context);
                    if (outcome == TThumbnailDatabase::RowOutcome::End) {
                        end = true;
                        break;
                    }
                    if (outcome != TThumbnailDatabase::RowOutcome::Taken)
                        continue;
                    m_flags.RepaintPending = true;
                    if (++taken % kRepaintEveryRows == 0 && m_host.ListOnScreen()) {
                        m_host.RepaintVisibleList();
                        break;
                    }
                } while (batch.elapsed() < kCacheBatchMs);
            });
            if (!ran)
                break; // the window is closing
        }
        onUi([&] {
            if (m_host.ListOnScreen()) {
                m_flags.RepaintPending = true;
                m_host.RepaintVisibleList();
            }
        });
    } catch (...) {
    }
    try {
        m_db->FinishCachedRows();
    } catch (...) {
    }
}

void TUpdateThumbsThread::productionPhase()
{
    if (stopRequested())
        return;
    try {
        if (m_databaseOn)
            m_db->ReopenCacheTable();

        m_total = int(m_items.size());
        m_missing = 0;
        m_produced = 0;
        onUi([&] {
            for (const auto& item : m_items) {
                if (stopRequested())
                    break;
                if (item && !item->ThumbReady)
                    ++m_missing;
            }
            if (m_missing > 0)
                m_host.SetThumbGauge(m_total, m_total + m_produced - m_missing);
        });

        int index = 0;
        int lastTop = 0;
        // Positions visited since the last production: a whole round without one means that the
        // remaining items can no longer be made (deleted, or made elsewhere) and the loop ends.
        int idleVisits = 0;
        while (!stopRequested() && m_produced < m_missing && idleVisits <= m_total) {
            if (m_flags.FileOperationBusy.load()) {
                QThread::msleep(10);
                continue;
            }
            Visit visit;
            const bool ran = onUi([&] {
                visit.top = m_host.FirstVisibleIndex();
                // The first visible row once the list scrolled, else where the loop left off.
                visit.start = (visit.top >= 0 && visit.top < m_total && visit.top != lastTop) ? visit.top : index;
                int at = visit.start;
                while (visit.passed < kPositionsPerVisit && visit.passed < m_total) {
                    const auto& item = m_items[size_t(at)];
                    if (item && !item->Deleted && !item->ThumbReady) {
                        visit.toMake = at;
                        return;
                    }
                    ++visit.passed;
                    if (++at >= m_total)
                        at = 0;
                }
            });
            if (!ran)
                break; // the window is closing
            lastTop = visit.top;

            if (visit.toMake >= 0) {
                index = visit.toMake;
                produce(index, m_items[size_t(index)]);
                idleVisits = 0;
                if (++index >= m_total)
                    index = 0;
            } else {
                idleVisits += std::max(visit.passed, 1);
                index = (visit.start + visit.passed) % m_total;
            }
        }
    } catch (...) {
    }

    try {
        bool gaugeFull = false;
        if (m_missing > 0 && !stopRequested() && m_produced >= m_missing)
            gaugeFull = true;
        if (gaugeFull)
            QThread::msleep(50); // let the full gauge be seen
        if (m_missing > 0)
            onUi([&] { m_host.SetThumbGauge(m_total, 0); });

        if (m_databaseOn && !m_skipCachePhase && m_db->OrderChanged && !stopRequested()) {
            m_db->RenumberRows(m_names, [this] { return !waitWhileFileOperation(); });
        }
    } catch (...) {
    }
    try {
        retrySlowMovies();
    } catch (...) {
    }
}

void TUpdateThumbsThread::retrySlowMovies()
{
    if (stopRequested())
        return;
    std::vector<int> slow;
    onUi([&] {
        for (int i = 0; i < int(m_items.size()); ++i) {
            const auto& item = m_items[size_t(i)];
            if (item && !item->Deleted && !item->IsFolder && item->ThumbReady && item->GrabState == kGrabTimedOut)
                slow.push_back(i);
        }
    });
    if (slow.empty())
        return;
    TThumbGrabber patient = m_grabber;
    patient.setTimeBudget(m_grabber.timeBudget() * kPatientBudgetFactor);
    const TCancelCheck cancelled = [this] { return stopRequested(); };
    for (const int index : slow) {
        if (!waitWhileFileOperation())
            return;
        const TMyMCThumbnailPtr& item = m_items[size_t(index)];
        QString path;
        onUi([&] { path = item->Deleted ? QString() : item->FullPath(); });
        if (path.isEmpty())
            continue;
        const TGrabResult grab = patient.grabMovie(path, cancelled);
        if (stopRequested())
            return;
        if (grab.timedOut)
            continue; // its row keeps the mark: the next visit tries again
        const QByteArray jpeg = m_databaseOn ? EncodeJpeg(grab.picture, kJpegQuality) : QByteArray();
        onUi([&] {
            if (item->Deleted || item->GrabState != kGrabTimedOut)
                return;
            item->FrameCount = grab.frameCount;
            item->FrameValid = grab.frameValid;
            item->ImageType = grab.imageType;
            item->GrabState = grab.state();
            item->ThumbBitmap = grab.picture;
            if (m_databaseOn && m_db->ReplaceCacheRow(index, *item, jpeg))
                m_db->DatabaseDirty = true;
            m_flags.RepaintPending = true;
            m_host.DrawProducedItem(index);
        });
    }
}

void TUpdateThumbsThread::produce(int index, const TMyMCThumbnailPtr& item)
{
    // Read on the UI thread what the grab needs; the grab itself runs here.
    QString path;
    bool isFolder = false;
    onUi([&] {
        path = item->FullPath();
        isFolder = item->IsFolder;
    });
    if (path.isEmpty())
        return;

    // The grab sees a stop between its steps, so that stopping never waits for a whole grab.
    const TCancelCheck cancelled = [this] { return stopRequested(); };
    TGrabResult grab;
    if (isFolder) {
        grab.picture = m_facts.showFolders == 0 ? m_grabber.composeFolderPicture(path, m_facts.extensions,
                                                                                 m_facts.showHiddenFiles, cancelled)
                                                : baseFolderPicture(m_facts.thumbSize.width());
    } else {
        waitWhileLocked(path);
        if (stopRequested())
            return;
        grab = m_grabber.grabMovie(path, cancelled);
    }
    // A grab cut short by the stop made no picture of the movie: nothing is kept of it.
    if (stopRequested())
        return;
    const QByteArray jpeg = m_databaseOn ? EncodeJpeg(grab.picture, kJpegQuality) : QByteArray();

    onUi([&] {
        if (!item->ThumbReady && !item->Deleted) {
            item->FrameCount = isFolder ? 0 : grab.frameCount;
            item->FrameValid = isFolder ? 0 : grab.frameValid;
            item->ImageType = isFolder ? 0 : grab.imageType;
            item->GrabState = isFolder ? kGrabDone : grab.state();
            if (m_databaseOn)
                m_db->AppendCacheRow(index, *item, jpeg); // a failed row is simply not cached
            item->ThumbBitmap = grab.picture;
            item->ThumbReady = true;
            m_flags.RepaintPending = true;
        }
        if (m_databaseOn)
            m_db->DatabaseDirty = true;
        ++m_produced;
        m_host.SetThumbGauge(m_total, m_total + m_produced - m_missing);
        m_host.DrawProducedItem(index);
    });
}
