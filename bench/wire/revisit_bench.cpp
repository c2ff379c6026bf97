// Revisiting a folder of 2,000 cached movies: from the navigation call until the thumbnail view
// has painted its first screenful from the cache. The cache is filled once before timing, in a
// private settings folder. Run: wire_bench (offscreen platform by default).
#include "browser/filelistmodel.h"
#include "frame/mainframe.h"
#include "settings/programsettings.h"
#include "thumbs/thumbworker.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

const char* const kSmallMovies[] = {
    "cache_as_bitmap/avm1_color/test.swf",
    "cache_as_bitmap/color_transform/test.swf",
    "filters/bevel_inner/test.swf",
    "edittext/edittext_border_basic/test.swf",
};
constexpr int kMovieCount = 2000;

void WaitForWorker(TMainFrame& frame)
{
    while (!frame.Worker().Idle()) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
}

void BM_RevisitCachedFolderToFirstPaint(benchmark::State& state)
{
    QTemporaryDir folder;
    for (int i = 0; i < kMovieCount; ++i)
        QFile::copy(QStringLiteral(LK_CORPUS_DIR "/visual/") + QString::fromLatin1(kSmallMovies[i % 4]),
                    folder.path() + QStringLiteral("/movie %1.swf").arg(i));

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
    WaitForWorker(frame);
    std::fprintf(stderr, "cache filled with %d thumbnails in %.1f s\n", kMovieCount, fill.elapsed() / 1000.0);

    int readyAtPaint = 0;
    for (auto _ : state) {
        frame.ListFolder(folder.path());
        frame.ActiveListView()->viewport()->repaint();
        state.PauseTiming();
        readyAtPaint = 0;
        for (const auto& item : frame.ListModel()->Items())
            readyAtPaint += item->ThumbReady ? 1 : 0;
        WaitForWorker(frame); // the rest of the cached rows come in the background
        state.ResumeTiming();
    }
    state.counters["items"] = frame.ListModel()->Count();
    state.counters["ready_at_paint"] = readyAtPaint;
    frame.SaveFrameState();
}
BENCHMARK(BM_RevisitCachedFolderToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
