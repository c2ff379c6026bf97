// Revisiting a cached folder: ActivateFolderSlot plus LoadCachedThumbnails for a folder of 2,000
// cached 120 x 90 thumbnails, until the first screenful is shown and until every row is read;
// and the file size the cache needs per 1,000 thumbnails.
//
//     thumbs_bench [--benchmark_repetitions=5]

#include "thumbs/jpegcodec.h"
#include "thumbs/thumbnaildatabase.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>

namespace {

constexpr int kRows = 2000;
const QString kFolder = QStringLiteral("/bench/a folder/");

// Something like a movie frame: gradients, shapes and lines, different for every row.
QImage FrameLikePicture(int seed)
{
    QImage image(120, 90, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 120, 90);
    gradient.setColorAt(0, QColor::fromHsv(seed * 37 % 360, 160, 230));
    gradient.setColorAt(1, QColor::fromHsv(seed * 91 % 360, 200, 90));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 6; ++i) {
        painter.setBrush(QColor::fromHsv((seed * 13 + i * 60) % 360, 220, 250));
        painter.drawEllipse(QPoint((seed * 7 + i * 23) % 120, (seed * 11 + i * 17) % 90), 8 + i * 2, 6 + i);
    }
    // Fine detail, as outlines and text give a real frame (no fonts: no GUI application here).
    painter.setPen(QPen(Qt::white, 1));
    for (int i = 0; i < 12; ++i)
        painter.drawLine((seed * 3 + i * 10) % 120, 10 + i * 6, (seed * 5 + i * 9) % 120, 14 + i * 6);
    return image;
}

TMyMCThumbnailPtr MakeItem(int i)
{
    auto item = std::make_shared<TMyMCThumbnail>();
    item->FolderPath = kFolder;
    item->ItemName = QString("movie %1.swf").arg(i, 4, 10, QLatin1Char('0'));
    item->FileSize = 10000 + i;
    item->FileDate = 45000.0 + i / 1000.0;
    item->FrameCount = 100 + i;
    item->FrameValid = 1;
    item->ImageType = 1;
    return item;
}

// A settings folder with a database whose slot for kFolder holds kRows thumbnails.
struct CachedFolder {
    QTemporaryDir dir;
    TThumbnailDatabase db;
    NameMap names;
    qint64 emptyFileSize = 0;
    qint64 fullFileSize = 0;

    CachedFolder()
    {
        db.LoadLocation(dir.path());
        db.OpenAtStartup(2);
        emptyFileSize = db.DatabaseFileSize();
        db.ActivateFolderSlot(kFolder);
        db.ReopenCacheTable();
        for (int i = 0; i < kRows; ++i) {
            auto item = MakeItem(i);
            db.AppendCacheRow(i, *item, EncodeJpeg(FrameLikePicture(i)));
            names.append(item);
        }
        db.FlushIfDirty();
        db.Close();
        fullFileSize = db.DatabaseFileSize();
        db.OpenAtStartup(2);
    }

    void ForgetPictures()
    {
        for (int i = 0; i < names.count(); ++i) {
            names.itemAt(i)->ThumbReady = false;
            names.itemAt(i)->ThumbBitmap = QImage();
        }
    }
};

CachedFolder& Fixture()
{
    static CachedFolder folder;
    return folder;
}

using Clock = std::chrono::steady_clock;

// Listing's part: activate the slot and load until the list is revealed (a 4 x 5 cell screen
// gives the minimum of 30) and on to the stop count of 150.
void BM_RevisitFirstScreenful(benchmark::State& state)
{
    CachedFolder& folder = Fixture();
    double toStopMs = 0;
    for (auto _ : state) {
        folder.ForgetPictures();
        const auto start = Clock::now();
        std::optional<Clock::time_point> revealed;
        TCacheLoadContext context;
        context.Names = &folder.names;
        context.Extensions = {".SWF"};
        std::tie(context.RevealCount, context.StopCount) =
            TThumbnailDatabase::RevealAndStopCounts(false, 600, 500, 120, 90);
        context.RevealList = [&] {
            if (!revealed)
                revealed = Clock::now();
        };
        folder.db.ActivateFolderSlot(kFolder);
        folder.db.LoadCachedThumbnails(context);
        const auto end = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(revealed.value_or(end) - start).count());
        toStopMs += std::chrono::duration<double, std::milli>(end - start).count();
        folder.db.FinishCachedRows();
    }
    state.counters["to_stop_ms"] = benchmark::Counter(toStopMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RevisitFirstScreenful)->UseManualTime()->Unit(benchmark::kMillisecond);

// Listing plus the worker's first phase: every cached row is in its item.
void BM_RevisitAllRows(benchmark::State& state)
{
    CachedFolder& folder = Fixture();
    int taken = 0;
    for (auto _ : state) {
        folder.ForgetPictures();
        TCacheLoadContext context;
        context.Names = &folder.names;
        context.Extensions = {".SWF"};
        std::tie(context.RevealCount, context.StopCount) =
            TThumbnailDatabase::RevealAndStopCounts(false, 600, 500, 120, 90);
        folder.db.ActivateFolderSlot(kFolder);
        folder.db.LoadCachedThumbnails(context);
        TCachedRowContext rest;
        rest.Names = &folder.names;
        rest.Extensions = {".SWF"};
        while (folder.db.TakeNextCachedRow(rest) != TThumbnailDatabase::RowOutcome::End) {
        }
        folder.db.FinishCachedRows();
        taken = 0;
        for (int i = 0; i < folder.names.count(); ++i)
            taken += folder.names.itemAt(i)->ThumbReady;
    }
    state.counters["rows_taken"] = taken;
}
BENCHMARK(BM_RevisitAllRows)->Unit(benchmark::kMillisecond);

void BM_FileSizePerThousandThumbnails(benchmark::State& state)
{
    CachedFolder& folder = Fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(folder.db.DatabaseFileSize());
    state.counters["empty_file_KiB"] = double(folder.emptyFileSize) / 1024.0;
    state.counters["KiB_per_1000"] = double(folder.fullFileSize - folder.emptyFileSize) / 1024.0 * 1000.0 / kRows;
}
BENCHMARK(BM_FileSizePerThousandThumbnails)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
