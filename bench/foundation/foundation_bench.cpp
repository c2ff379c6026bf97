// Run: <builddir>/bin/foundation_bench
// Cost of ordering a large folder's names naturally, and of one settings stream round trip.
#include "browser/naturalcompare.h"
#include "settings/programsettings.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

std::vector<QByteArray> makeNames(int count)
{
    // A fixed seed gives the same names on every run, so timings from two builds are measured on
    // equal input.
    std::mt19937 random(7);
    std::vector<QByteArray> names;
    names.reserve(size_t(count));
    const char* stems[] = {"CLIP", "INTRO_", "GAME ", "MOVIE-", "A0"};
    for (int i = 0; i < count; ++i) {
        QByteArray name = stems[random() % 5];
        // The number isn't padded, so its digit runs are one to five long, as in "CLIP90.SWF" and
        // "CLIP1205.SWF", where plain byte order and numeric order differ.
        name += QByteArray::number(int(random() % 100000));
        if (random() % 3 == 0)
            name += "_PART" + QByteArray::number(int(random() % 20));
        name += ".SWF";
        names.push_back(name);
    }
    return names;
}

void BM_SortNamesNaturally(benchmark::State& state)
{
    const std::vector<QByteArray> names = makeNames(int(state.range(0)));
    for (auto _ : state) {
        // Sorting a fresh copy keeps each turn from starting on sorted input. The copy is timed
        // too, but QByteArray shares its text, so no characters are copied.
        std::vector<QByteArray> sorted = names;
        std::sort(sorted.begin(), sorted.end(),
                  [](const QByteArray& a, const QByteArray& b) { return NaturalCompare(a, b) < 0; });
        benchmark::DoNotOptimize(sorted.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SortNamesNaturally)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_SettingsRoundTrip(benchmark::State& state)
{
    TProgramSettings settings;
    settings.LastFolderRoot = QStringLiteral("/home/me/映画/");
    settings.CopyMoveHistoryStringText = QString(2000, QLatin1Char('x'));
    for (auto _ : state) {
        // Writing and reading are timed together. A new object takes the bytes each time, so
        // nothing read in an earlier turn is left in it.
        const QByteArray bytes = settings.ToStream();
        TProgramSettings back;
        benchmark::DoNotOptimize(back.FromStream(bytes));
    }
}
BENCHMARK(BM_SettingsRoundTrip)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
