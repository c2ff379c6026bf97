// How long a large folder takes to be read, sorted and shown, from the navigation call until the
// list has painted its first screenful. Run: frame_bench (offscreen platform by default).
#include "browser/filelistmodel.h"
#include "browser/folderscan.h"
#include "browser/sortorder.h"
#include "frame/mainframe.h"
#include "settings/programsettings.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// One folder of 10,000 small movie files (names with numbers, so that natural order matters).
const QString& LargeFolder()
{
    static QTemporaryDir dir;
    static bool made = false;
    if (!made) {
        for (int i = 0; i < 10000; ++i) {
            QFile f(dir.path() + QStringLiteral("/clip %1 take%2.swf").arg(i % 997).arg(i));
            if (f.open(QIODevice::WriteOnly))
                f.write(QByteArray(64 + i % 300, 'x'));
        }
        QDir(dir.path()).mkdir(QStringLiteral("sub"));
        made = true;
    }
    static const QString path = dir.path() + u'/';
    return path;
}

void BM_ScanFolder(benchmark::State& state)
{
    TFolderScanOptions options;
    options.extensions = {QStringLiteral(".SWF")};
    for (auto _ : state) {
        TFolderScanResult r = ScanFolder(LargeFolder(), options);
        benchmark::DoNotOptimize(r.files.size());
    }
}
BENCHMARK(BM_ScanFolder)->Unit(benchmark::kMillisecond);

void BM_ListingSortByName(benchmark::State& state)
{
    TFolderScanOptions options;
    options.extensions = {QStringLiteral(".SWF")};
    const TFolderScanResult scanned = ScanFolder(LargeFolder(), options);
    for (auto _ : state) {
        auto folders = scanned.folders;
        auto files = scanned.files;
        SortOrder::SortForListing(folders, files, int(state.range(0)));
        benchmark::DoNotOptimize(files.front().get());
    }
}
BENCHMARK(BM_ListingSortByName)->Arg(0)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

// The whole road through the real frame: listing, model, first paint of the visible cells.
void BM_FrameListFolderToFirstPaint(benchmark::State& state)
{
    TMainFrame frame(nullptr);
    frame.Settings().BrowserType = int(state.range(0));
    frame.resize(1200, 800);
    frame.show();
    frame.Initialise();
    frame.SetMainWindowReady(true);
    QApplication::processEvents();
    for (auto _ : state) {
        frame.ListFolder(LargeFolder());
        frame.ActiveListView()->viewport()->repaint();
        QApplication::processEvents();
        benchmark::DoNotOptimize(frame.ListModel()->Count());
    }
    state.counters["items"] = frame.ListModel()->Count();
    frame.SaveFrameState();
}
BENCHMARK(BM_FrameListFolderToFirstPaint)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A private settings folder with the thumbnail cache off: this measures the listing alone.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QDir().mkpath(config.path() + QStringLiteral("/Lumenkite/VOZO"));
    QFile location(config.path() + QStringLiteral("/Lumenkite/VOZO/DBPath.db"));
    if (location.open(QIODevice::WriteOnly))
        location.write("*\n");
    location.close();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
