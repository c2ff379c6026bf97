// Smart refresh of a folder of 10,000 cached movies after one of them was rewritten by another
// program, as the one-second timer runs it: the folder is read on a pool thread and the list is
// brought in line on the UI thread. Timed: the CPU time of the UI thread from the start until
// the refresh is done (the pool thread's reading is not counted), and how many unchanged rows got
// a new picture afterwards (the goal is none: only the rewritten movie is grabbed again), and the
// UI thread's time while the worker grabs it again (regrab_ui_cpu_ms). The
// cache is filled once before timing, in a private settings folder. For comparison,
// BM_SmartRefreshReadingOnTheUiThread times the whole refresh with the folder read in place.
// Run: wire_bench --benchmark_filter=SmartRefresh (offscreen platform by default).
#include "browser/filelistmodel.h"
#include "frame/mainframe.h"
#include "settings/programsettings.h"
#include "thumbs/mcthumbnail.h"
#include "thumbs/thumbworker.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>

namespace {

constexpr int kMovieCount = 10000;
const char kSmall[] = LK_CORPUS_DIR "/visual/simple_shapes/winding_rule/test.swf";
const char kLarger[] = LK_CORPUS_DIR "/visual/edittext/edittext_border_filters/test.swf";

void WaitForWorkerIdle(TMainFrame& frame)
{
    while (!frame.Worker().Idle()) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
}

QHash<QString, qint64> PictureKeys(TMainFrame& frame)
{
    QHash<QString, qint64> keys;
    for (const auto& item : frame.ListModel()->Items())
        keys.insert(item->ItemName, item->ThumbBitmap.cacheKey());
    return keys;
}

double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

void RunSmartRefreshBench(benchmark::State& state, bool onPoolThread)
{
    QTemporaryDir folder;
    for (int i = 0; i < kMovieCount; ++i)
        QFile::copy(QString::fromLatin1(kSmall),
                    folder.path() + QStringLiteral("/movie %1.swf").arg(i, 5, 10, QLatin1Char('0')));

    TMainFrame frame(nullptr);
    frame.Settings().BrowserType = 2;
    frame.resize(1200, 800);
    frame.show();
    frame.Initialise();
    frame.RestorePanelSizes();
    frame.SetMainWindowReady(true);
    QApplication::processEvents();

    QElapsedTimer fill;
    fill.start();
    frame.ListFolder(folder.path());
    WaitForWorkerIdle(frame);
    std::fprintf(stderr, "cache filled with %d thumbnails in %.1f s\n", kMovieCount, fill.elapsed() / 1000.0);

    int round = 0, changes = 0, regrabbedUnchanged = 0, regrabbedChanged = 0;
    double regrabUiSeconds = 0;
    // Only the timed refresh counts: the change mark may run another (empty) one afterwards.
    bool timing = false;
    QObject::connect(&frame, &TMainFrame::SmartRefreshed, [&](int n) {
        if (timing)
            changes = n;
    });
    for (auto _ : state) {
        state.PauseTiming();
        // Another program rewrites one movie: another size and a newer date.
        const QString name = QStringLiteral("movie %1.swf").arg(1000 + round * 997 % 8000, 5, 10, QLatin1Char('0'));
        const QString path = folder.path() + u'/' + name;
        QFile::remove(path);
        QFile::copy(QString::fromLatin1(round % 2 ? kSmall : kLarger), path);
        QThread::msleep(20);
        const QHash<QString, qint64> before = PictureKeys(frame);
        state.ResumeTiming();

        timing = true;
        const double cpuBefore = ThreadCpuSeconds();
        if (onPoolThread) {
            // The UI thread sleeps in its event loop while the folder is read, as in the program
            // (a polling loop here would count its own spinning).
            QEventLoop loop;
            QTimer check;
            QObject::connect(&check, &QTimer::timeout, &loop, [&] {
                if (!frame.SmartRefreshing())
                    loop.quit();
            });
            check.start(10);
            frame.StartSmartRefresh();
            if (frame.SmartRefreshing())
                loop.exec();
        } else {
            frame.SmartRefresh();
        }
        state.SetIterationTime(ThreadCpuSeconds() - cpuBefore);
        timing = false;

        state.PauseTiming();
        // The re-grab that follows, on the worker: what it costs the UI thread (an upper bound,
        // the wait polls).
        const double regrabBefore = ThreadCpuSeconds();
        WaitForWorkerIdle(frame);
        regrabUiSeconds += ThreadCpuSeconds() - regrabBefore;
        regrabbedUnchanged = 0;
        regrabbedChanged = 0;
        const QHash<QString, qint64> after = PictureKeys(frame);
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            if (before.value(it.key()) == it.value())
                continue;
            (it.key() == name ? regrabbedChanged : regrabbedUnchanged) += 1;
        }
        ++round;
        state.ResumeTiming();
    }
    state.counters["items"] = frame.ListModel()->Count();
    state.counters["changes"] = changes;
    state.counters["regrabbed_changed"] = regrabbedChanged;
    state.counters["regrabbed_unchanged"] = regrabbedUnchanged;
    state.counters["regrab_ui_cpu_ms"] = round > 0 ? regrabUiSeconds * 1e3 / round : 0;
    frame.SaveFrameState();
}

void BM_SmartRefreshAfterOneChangedMovie(benchmark::State& state) { RunSmartRefreshBench(state, true); }
void BM_SmartRefreshReadingOnTheUiThread(benchmark::State& state) { RunSmartRefreshBench(state, false); }
BENCHMARK(BM_SmartRefreshAfterOneChangedMovie)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();
BENCHMARK(BM_SmartRefreshReadingOnTheUiThread)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();

} // namespace
