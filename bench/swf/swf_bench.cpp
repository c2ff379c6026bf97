// Engine timings over every corpus movie:
//   thumbnail/<case>   load from memory + gotoFrame(totalFrames / 10) + 120 x 90 snapshot, as the
//                      thumbnail worker and the thumbnailer do;
//   stage_frame/<case> one snapshot of that frame at stage size (movie already loaded and seeked);
//   fullscreen_frame/<case> the same frame drawn at 1280 x 720, as full-screen playback draws each
//                      frame. The counter frame_budget_ms is the movie's frame time: the share of
//                      the budget that drawing takes is Time / frame_budget_ms.
//
//   swf_bench --benchmark_repetitions=5 --benchmark_display_aggregates_only=true
// gives the median of each; --benchmark_filter=thumbnail/ narrows the set. The corpus folder is
// LK_CORPUS_DIR/visual, or the first argument that is not a --benchmark option.

#include "swf/movie.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#ifndef LK_CORPUS_DIR
#define LK_CORPUS_DIR ""
#endif

namespace {

struct CorpusMovie {
    std::string name;
    QByteArray bytes;
};

void thumbnail(benchmark::State& state, const CorpusMovie* movie)
{
    for (auto _ : state) {
        std::shared_ptr<const swf::Movie> m = swf::Movie::loadBytes(movie->bytes);
        if (!m) {
            state.SkipWithError("does not load");
            return;
        }
        swf::Player player(m);
        player.gotoFrame(player.totalFrames() / 10);
        QImage picture = player.snapshot(QSize(120, 90));
        benchmark::DoNotOptimize(picture.constBits());
    }
}

// One frame drawn again and again at `size` (empty: the stage size).
void drawnFrame(benchmark::State& state, const CorpusMovie* movie, QSize size)
{
    std::shared_ptr<const swf::Movie> m = swf::Movie::loadBytes(movie->bytes);
    if (!m) {
        state.SkipWithError("does not load");
        return;
    }
    swf::Player player(m);
    player.gotoFrame(player.totalFrames() / 10);
    for (auto _ : state) {
        QImage picture = player.snapshot(size);
        benchmark::DoNotOptimize(picture.constBits());
    }
    const double rate = std::clamp(double(m->info().frameRate), 1.0, 120.0);
    state.counters["frame_budget_ms"] = 1000.0 / rate;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    swf::setDeviceFontProvider(std::make_shared<swf::SystemDeviceFonts>());
    benchmark::Initialize(&argc, argv);

    QString corpus = QString::fromUtf8(LK_CORPUS_DIR) + QStringLiteral("/visual");
    if (argc > 1)
        corpus = QString::fromLocal8Bit(argv[1]);
    std::vector<std::unique_ptr<CorpusMovie>> movies;
    QDirIterator it(corpus, {QStringLiteral("*.swf")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        auto movie = std::make_unique<CorpusMovie>();
        movie->name = QDir(corpus).relativeFilePath(QFileInfo(path).path()).toStdString();
        movie->bytes = f.readAll();
        movies.push_back(std::move(movie));
    }
    if (movies.empty()) {
        std::fprintf(stderr, "no movies under %s\n", qPrintable(corpus));
        return 1;
    }
    std::sort(movies.begin(), movies.end(), [](const auto& a, const auto& b) { return a->name < b->name; });
    for (const auto& m : movies) {
        benchmark::RegisterBenchmark(("thumbnail/" + m->name).c_str(), thumbnail, m.get())
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("stage_frame/" + m->name).c_str(), drawnFrame, m.get(), QSize())
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("fullscreen_frame/" + m->name).c_str(), drawnFrame, m.get(), QSize(1280, 720))
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
