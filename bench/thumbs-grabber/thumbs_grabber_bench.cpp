// Thumbnails per second in this process and in helper processes, over every movie of the visual
// corpus, and how long a helper takes to start (until it says it is ready).
//   bench_thumbs_grabber [--benchmark_filter=...]
// Counters: thumbs_per_s; helpers (helpers started during the run: 1 when nothing failed).

#include "swf/movie.h"
#include "thumbs/grabberpool.h"
#include "thumbs/thumbgrabber.h"

#include <benchmark/benchmark.h>

#include <QDirIterator>
#include <QGuiApplication>

namespace {

const QStringList& corpusMovies()
{
    static const QStringList files = [] {
        QStringList found;
        QDirIterator it(QStringLiteral(LK_CORPUS_DIR "/visual"), {QStringLiteral("*.swf")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        found.sort();
        return found;
    }();
    return files;
}

TGrabberOptions benchOptions()
{
    TGrabberOptions options;
    options.executable = QStringLiteral(LK_GRABBER_PATH);
    return options;
}

void grabAll(benchmark::State& state, const TThumbGrabber& grabber)
{
    qint64 made = 0;
    for (auto _ : state) {
        for (const QString& file : corpusMovies()) {
            benchmark::DoNotOptimize(grabber.grabMovie(file));
            ++made;
        }
    }
    state.counters["thumbs_per_s"] = benchmark::Counter(double(made), benchmark::Counter::kIsRate);
    state.counters["movies"] = double(corpusMovies().size());
}

void BM_ThumbnailsInProcess(benchmark::State& state)
{
    const TThumbGrabber grabber(QSize(int(state.range(0)), int(state.range(0)) * 3 / 4), renderMovieThumbnailFrame);
    grabAll(state, grabber);
}
BENCHMARK(BM_ThumbnailsInProcess)->Arg(120)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ThumbnailsInHelper(benchmark::State& state)
{
    auto pool = std::make_shared<TGrabberPool>(benchOptions());
    // Started before the clock runs: the worker keeps its helper across movies and folders.
    benchmark::DoNotOptimize(pool->Grab(corpusMovies().value(0), {120, 90}, QDeadlineTimer(30000)));
    const TThumbGrabber grabber(
        QSize(int(state.range(0)), int(state.range(0)) * 3 / 4),
        [pool](const QString& path, QSize size, QDeadlineTimer deadline, const TCancelCheck& cancelled) {
            return pool->Grab(path, size, deadline, cancelled);
        });
    grabAll(state, grabber);
    state.counters["helpers"] = double(pool->StartedCount());
}
BENCHMARK(BM_ThumbnailsInHelper)->Arg(120)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HelperStart(benchmark::State& state)
{
    const TGrabberOptions options = benchOptions();
    for (auto _ : state) {
        auto helper = TGrabberProcess::Start(options);
        if (!helper) {
            state.SkipWithError("the helper did not start");
            break;
        }
        state.PauseTiming();
        helper.reset(); // killing it is not part of starting it
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HelperStart)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    swf::setDeviceFontProvider(std::make_shared<swf::SystemDeviceFonts>());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
