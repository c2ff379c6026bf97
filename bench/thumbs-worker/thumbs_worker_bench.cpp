// Thumbnail production speed and UI-thread responsiveness while the worker runs.
//   bench_thumbs_worker [--benchmark_filter=...]
// The folder is every visual corpus movie copied under a distinct name into a temporary folder.
// Counters: thumbs_per_s (movies made per second) and, for the worker run, max_ui_stall_ms (the
// longest gap between ticks of a 1 ms timer on the UI thread while the worker runs).

#include "thumbs/thumbgrabber.h"
#include "thumbs/thumbnaildatabase.h"
#include "thumbs/updatethumbsthread.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Owns the temporary folder, which is deleted along with this object. The list names only the
// copies that succeeded, so it can be shorter than the number of movies found.
struct CorpusFolder {
    QTemporaryDir dir;
    QStringList files;

    CorpusFolder()
    {
        QDirIterator it(QStringLiteral(LK_CORPUS_DIR "/visual"), {QStringLiteral("test.swf")}, QDir::Files,
                        QDirIterator::Subdirectories);
        int n = 0;
        while (it.hasNext()) {
            const QString source = it.next();
            // The sources all have the same file name, so a counter padded to three digits tells
            // the copies apart: movie000.swf, movie001.swf. It also advances after a failed copy,
            // which leaves a gap but never uses a name twice.
            const QString target = dir.filePath(QStringLiteral("movie%1.swf").arg(n++, 3, 10, QLatin1Char('0')));
            if (QFile::copy(source, target))
                files << target;
        }
    }
};

CorpusFolder& corpus()
{
    // Built on the first call and then shared, so the movies are copied once per run. Both
    // benchmarks call this before their timed loop, which keeps the copying out of the figures.
    static CorpusFolder folder;
    return folder;
}

void BM_GrabCorpusMovies(benchmark::State& state)
{
    // Keeps the 4:3 shape in whole numbers: 120 gives 120 x 90, and 200 gives 200 x 150.
    const QSize size = QSize(int(state.range(0)), int(state.range(0)) * 3 / 4);
    const TThumbGrabber grabber(size);
    const QStringList& files = corpus().files;
    qint64 made = 0;
    for (auto _ : state) {
        for (const QString& file : files) {
            benchmark::DoNotOptimize(grabber.grabMovie(file));
            ++made;
        }
    }
    state.counters["thumbs_per_s"] = benchmark::Counter(double(made), benchmark::Counter::kIsRate);
    state.counters["movies"] = double(files.size());
}
BENCHMARK(BM_GrabCorpusMovies)->Arg(120)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

// A host with no window behind it: the repaint, item and gauge callbacks do nothing, so the
// figures leave out the cost of drawing the list. The database is borrowed and must outlive the
// worker's run.
class BenchHost : public TThumbsHost {
public:
    TThumbWorkerFlags flags;
    TThumbnailDatabase* db = nullptr;
    std::vector<TMyMCThumbnailPtr> items;
    NameMap names;

    TThumbWorkerFlags& WorkerFlags() override { return flags; }
    bool MainWindowReady() const override { return true; }
    TThumbnailDatabase* ThumbDatabase() override { return db; }
    std::vector<TMyMCThumbnailPtr> ListItems() const override { return items; }
    const NameMap& ListNameMap() const override { return names; }
    void ClearNameMap() override {}
    TThumbListingFacts ListingFacts() const override { return {}; }
    int FirstVisibleIndex() const override { return 0; }
    bool ListOnScreen() const override { return true; }
    void RepaintVisibleList() override {}
    void DrawProducedItem(int) override {}
    void SetThumbGauge(int, int) override {}
};

// One listing of the corpus folder with the database on: every thumbnail is made and cached.
void BM_WorkerMakesFolder(benchmark::State& state)
{
    const QStringList& files = corpus().files;
    qint64 made = 0;
    qint64 worstStallMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new settings folder and database for every turn mean that no thumbnail cached by an
        // earlier turn can be reused. This setup happens while the clock is paused.
        QTemporaryDir settings;
        TThumbnailDatabase db;
        db.LoadLocation(settings.path());
        db.OpenAtStartup(2);
        db.ActivateFolderSlot(corpus().dir.path() + QLatin1Char('/'));
        BenchHost host;
        host.db = &db;
        for (const QString& file : files) {
            auto item = std::make_shared<TMyMCThumbnail>();
            const QFileInfo info(file);
            item->FolderPath = info.absolutePath() + QLatin1Char('/');
            item->ItemName = info.fileName();
            item->FileSize = info.size();
            host.items.push_back(item);
            host.names.append(item);
        }
        state.ResumeTiming();

        QElapsedTimer sinceTick;
        qint64 stall = 0;
        QTimer ticker;
        ticker.setInterval(1);
        ticker.setTimerType(Qt::PreciseTimer);
        // restart() returns the time since the last tick and begins the next gap. If the UI thread
        // is held up for 40 ms, the next tick records about 40; an undisturbed run still shows
        // about 1, the timer's own interval.
        QObject::connect(&ticker, &QTimer::timeout, [&] { stall = std::max(stall, sinceTick.restart()); });
        // The clock has to run before the first tick, because restart() needs a started timer to
        // give a meaningful gap.
        sinceTick.start();
        ticker.start();
        TUpdateThumbsThread::Start(host, true);
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (host.flags.WorkerIdle.load())
                loop.quit();
        });
        // Idleness is noticed at the next poll, so a turn can include some 5 ms after the worker
        // has finished.
        poll.start(5);
        loop.exec();
        // Stopped before the bookkeeping and clean-up, so that only gaps during the worker's run
        // count as stalls.
        ticker.stop();
        made += qint64(files.size());
        worstStallMs = std::max(worstStallMs, stall);

        state.PauseTiming();
        db.Close();
        // No outer event loop is running here to carry out deleteLater() calls, so pending
        // deletions are sent by hand, outside the timed part, and don't pile up from turn to turn.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["thumbs_per_s"] = benchmark::Counter(double(made), benchmark::Counter::kIsRate);
    state.counters["max_ui_stall_ms"] = double(worstStallMs);
}
// The count is fixed at three because each turn makes the whole folder's thumbnails.
BENCHMARK(BM_WorkerMakesFolder)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    // The application object must exist before any benchmark runs, since the worker benchmark uses
    // timers and an event loop.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
