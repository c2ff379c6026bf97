#include "player/flashplayercontrol.h"
#include "thumbs/grabberpool.h"
#include "thumbs/thumbnaildatabase.h"
#include "thumbs/updatethumbsthread.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>

namespace {

// A list of `count` movies in `folder`, as a listing makes it.
std::vector<TMyMCThumbnailPtr> makeItems(const QString& folder, int count)
{
    std::vector<TMyMCThumbnailPtr> items;
    for (int i = 0; i < count; ++i) {
        auto item = std::make_shared<TMyMCThumbnail>();
        item->FolderPath = folder + QLatin1Char('/');
        item->ItemName = QStringLiteral("m%1.swf").arg(i, 3, 10, QLatin1Char('0'));
        item->CaptionText = item->ItemName;
        item->FileSize = 1000 + i;
        item->FileDate = 45000.5 + i;
        items.push_back(item);
    }
    return items;
}

TMovieFrame greenFrame(const QString&, QSize size, QDeadlineTimer, const TCancelCheck& = {})
{
    TMovieFrame f;
    f.loaded = true;
    f.frameCount = 40;
    f.picture = QImage(size, QImage::Format_RGB32);
    f.picture.fill(Qt::green);
    return f;
}

class FakeHost : public TThumbsHost {
public:
    TThumbWorkerFlags flags;
    bool ready = true;
    TThumbnailDatabase* db = nullptr;
    std::vector<TMyMCThumbnailPtr> items;
    NameMap names;
    TThumbListingFacts facts;
    TFrameSource source = greenFrame;
    std::function<int()> firstVisible = [] { return 0; };
    std::function<void()> onRepaint;
    std::vector<int> produced; // indexes in production order
    int gaugeMax = -1, gaugeValue = -1;
    bool nameMapCleared = false;

    void setItems(std::vector<TMyMCThumbnailPtr> list)
    {
        items = std::move(list);
        names.clear();
        for (const auto& item : items)
            names.append(item);
    }

    TThumbWorkerFlags& WorkerFlags() override { return flags; }
    bool MainWindowReady() const override { return ready; }
    TThumbnailDatabase* ThumbDatabase() override { return db; }
    std::vector<TMyMCThumbnailPtr> ListItems() const override { return items; }
    const NameMap& ListNameMap() const override { return names; }
    void ClearNameMap() override { nameMapCleared = true; }
    TThumbListingFacts ListingFacts() const override { return facts; }
    int FirstVisibleIndex() const override { return firstVisible(); }
    bool ListOnScreen() const override { return true; }
    void RepaintVisibleList() override
    {
        if (onRepaint)
            onRepaint();
    }
    void DrawProducedItem(int index) override { produced.push_back(index); }
    void SetThumbGauge(int maximum, int value) override
    {
        gaugeMax = maximum;
        gaugeValue = value;
    }
    TFrameSource FrameSource() const override { return source; }
};

// Runs events until the worker has ended; fails the test rather than hang.
void waitForWorker(TThumbWorkerFlags& flags)
{
    QDeadlineTimer limit(60000);
    while (!flags.WorkerIdle.load() && !limit.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    ASSERT_TRUE(flags.WorkerIdle.load()) << "worker did not end";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

int readyCount(const std::vector<TMyMCThumbnailPtr>& items)
{
    int n = 0;
    for (const auto& item : items)
        n += item->ThumbReady ? 1 : 0;
    return n;
}

TEST(ThumbWorker, ProductionFollowsScrollingAndWraps)
{
    FakeHost host;
    host.setItems(makeItems(QStringLiteral("/nonexistent/folder"), 30));
    host.items[5]->ThumbReady = true; // already cached: skipped
    // The user scrolls to item 20 once three thumbnails are made.
    host.firstVisible = [&host] { return host.produced.size() >= 3 ? 20 : 0; };

    TUpdateThumbsThread::Start(host, true);
    waitForWorker(host.flags);

    std::vector<int> expected{0, 1, 2};
    for (int i = 20; i < 30; ++i)
        expected.push_back(i);
    for (int i = 3; i < 20; ++i)
        if (i != 5)
            expected.push_back(i);
    EXPECT_EQ(host.produced, expected);
    EXPECT_EQ(readyCount(host.items), 30);
    EXPECT_EQ(host.items[7]->FrameCount, 40);
    EXPECT_EQ(host.items[7]->FrameValid, 1);
    EXPECT_EQ(host.items[7]->ImageType, 1);
    EXPECT_EQ(host.items[7]->ThumbBitmap.size(), QSize(120, 90));
    EXPECT_EQ(host.gaugeValue, 0); // reset at the end
    EXPECT_TRUE(host.nameMapCleared);
    EXPECT_TRUE(host.flags.RepaintPending.load());
}

TEST(ThumbWorker, StopRequestEndsProduction)
{
    FakeHost host;
    host.setItems(makeItems(QStringLiteral("/nonexistent/folder"), 200));
    std::atomic<int> grabs = 0;
    host.source = [&grabs](const QString& p, QSize s, QDeadlineTimer d, const TCancelCheck&) {
        ++grabs;
        QThread::msleep(5);
        return greenFrame(p, s, d);
    };
    TUpdateThumbsThread::Start(host, true);
    while (host.produced.size() < 3)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    TUpdateThumbsThread::StopBackgroundWork(host.flags);
    EXPECT_TRUE(host.flags.WorkerIdle.load());
    const int grabsAtStop = grabs.load();
    EXPECT_LT(grabsAtStop, 200);
    QThread::msleep(50);
    QCoreApplication::processEvents();
    EXPECT_EQ(grabs.load(), grabsAtStop); // nothing runs after the stop returned
}

// A grab is muted at its own player: the user's sound switch, clicked off while a grab runs, stays
// off afterwards (a grab that switched the process-wide sound off and on again undid the click).
TEST(ThumbWorker, UserSoundSwitchSurvivesAGrab)
{
    TFlashPlayerControl::SetSoundEnabled(true);
    FakeHost host;
    host.setItems(makeItems(QStringLiteral("/nonexistent/folder"), 1));
    std::atomic<bool> grabbing = false;
    std::atomic<bool> clicked = false;
    host.source = [&](const QString& p, QSize s, QDeadlineTimer d, const TCancelCheck&) {
        grabbing = true;
        QDeadlineTimer limit(5000);
        while (!clicked && !limit.hasExpired())
            QThread::msleep(1);
        return greenFrame(p, s, d);
    };
    TUpdateThumbsThread::Start(host, true);
    QDeadlineTimer limit(5000);
    while (!grabbing && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_TRUE(grabbing.load());
    TFlashPlayerControl::SetSoundEnabled(false); // the user's click, in the middle of the grab
    clicked = true;
    waitForWorker(host.flags);
    EXPECT_EQ(host.produced.size(), 1u);
    EXPECT_FALSE(TFlashPlayerControl::SoundEnabled());
    TFlashPlayerControl::SetSoundEnabled(true);
}

// Stopping does not wait for the grab in progress: the grab sees the stop between its steps. The
// promise is 50 ms; the bound here leaves room for a loaded machine and still tells a stop that
// waited for the whole two-second grab from one that did not.
TEST(ThumbWorker, StopDuringALongGrabReturnsPromptly)
{
    FakeHost host;
    host.setItems(makeItems(QStringLiteral("/nonexistent/folder"), 3));
    std::atomic<bool> grabbing = false;
    std::atomic<bool> sawStop = false;
    host.source = [&](const QString& p, QSize s, QDeadlineTimer d, const TCancelCheck& cancelled) {
        grabbing = true;
        QDeadlineTimer grab(2000); // a movie that takes two seconds to render
        while (!grab.hasExpired()) {
            if (cancelled && cancelled()) {
                sawStop = true;
                return TMovieFrame{};
            }
            QThread::msleep(1);
        }
        return greenFrame(p, s, d);
    };
    TUpdateThumbsThread::Start(host, true);
    QDeadlineTimer limit(5000);
    while (!grabbing && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_TRUE(grabbing.load());
    QElapsedTimer clock;
    clock.start();
    TUpdateThumbsThread::StopBackgroundWork(host.flags);
    const qint64 stopMs = clock.elapsed();
    ::testing::Test::RecordProperty("stop_ms", int(stopMs));
    EXPECT_TRUE(host.flags.WorkerIdle.load());
    EXPECT_TRUE(sawStop.load());
    EXPECT_LT(stopMs, 1000) << "the stop waited for the grab";
    // The grab cut short made no picture: the item is left for the next worker.
    EXPECT_FALSE(host.items[0]->ThumbReady);
    EXPECT_TRUE(host.produced.empty());
}

TEST(ThumbWorker, WindowNoLongerReadyEndsTheWorker)
{
    FakeHost host;
    host.setItems(makeItems(QStringLiteral("/nonexistent/folder"), 50));
    host.firstVisible = [&host] {
        if (host.produced.size() >= 2)
            host.ready = false; // the main window starts closing
        return 0;
    };
    TUpdateThumbsThread::Start(host, true);
    waitForWorker(host.flags);
    EXPECT_EQ(host.produced.size(), 2u);
}

TEST(ThumbWorker, ItemsThatVanishDoNotKeepTheWorkerSpinning)
{
    FakeHost host;
    host.setItems(makeItems(QStringLiteral("/nonexistent/folder"), 10));
    // Two items are marked deleted after the count of missing thumbnails was taken.
    host.firstVisible = [&host] {
        host.items[8]->Deleted = true;
        host.items[9]->Deleted = true;
        return 0;
    };
    TUpdateThumbsThread::Start(host, true);
    waitForWorker(host.flags);
    EXPECT_EQ(host.produced.size(), 8u);
}

TEST(ThumbWorker, GarbageMovieGetsThePlaceholder)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("m000.swf")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(3000, '\x5a'));
    f.close();

    FakeHost host;
    host.source = renderMovieThumbnailFrame; // the real engine
    host.setItems(makeItems(dir.path(), 1));
    TUpdateThumbsThread::Start(host, true);
    waitForWorker(host.flags);

    const TMyMCThumbnail& item = *host.items[0];
    ASSERT_TRUE(item.ThumbReady);
    EXPECT_EQ(item.ThumbBitmap.size(), QSize(112, 86));
    EXPECT_EQ(QColor(item.ThumbBitmap.pixel(1, 1)), QColor(99, 140, 209));
    EXPECT_EQ(item.FrameValid, 0);
    EXPECT_EQ(item.FrameCount, 0);
    EXPECT_EQ(item.ImageType, 1);
}

TEST(ThumbWorker, DatabaseOffStillMakesThumbnailsAndWritesNothing)
{
    QTemporaryDir settings;
    TThumbnailDatabase db;
    db.LoadLocation(settings.path());
    db.SetDatabaseOn(false);

    FakeHost host;
    host.db = &db;
    host.setItems(makeItems(QStringLiteral("/nonexistent/folder"), 12));
    TUpdateThumbsThread::Start(host, false);
    waitForWorker(host.flags);

    EXPECT_EQ(readyCount(host.items), 12);
    EXPECT_TRUE(QDir(settings.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// Makes a cache of `count` movies in a fresh database and returns the folder's items with the
// cache loaded as a listing leaves it (only `stopCount` rows taken synchronously).
struct CachedFolder {
    QTemporaryDir settings;
    TThumbnailDatabase db;
    QString folder = QStringLiteral("/nonexistent/cached");
};

void fillCache(CachedFolder& cf, int count)
{
    cf.db.LoadLocation(cf.settings.path());
    cf.db.OpenAtStartup(2);
    ASSERT_TRUE(cf.db.ActivateFolderSlot(cf.folder));
    FakeHost host;
    host.db = &cf.db;
    host.setItems(makeItems(cf.folder, count));
    TCacheLoadContext context;
    context.Names = &host.names;
    context.Extensions = {QStringLiteral(".SWF")};
    cf.db.LoadCachedThumbnails(context);
    TUpdateThumbsThread::Start(host, false);
    waitForWorker(host.flags);
    ASSERT_EQ(host.produced.size(), size_t(count));
}

TEST(ThumbWorker, MadeThumbnailsAreCachedAndTakenBackByTheCachePhase)
{
    CachedFolder cf;
    fillCache(cf, 80);

    // The folder is listed again: a few rows are loaded at once, the worker takes the rest.
    FakeHost host;
    host.db = &cf.db;
    host.setItems(makeItems(cf.folder, 80));
    ASSERT_TRUE(cf.db.ActivateFolderSlot(cf.folder));
    TCacheLoadContext context;
    context.Names = &host.names;
    context.Extensions = {QStringLiteral(".SWF")};
    context.RevealCount = 1;
    context.StopCount = 5;
    cf.db.LoadCachedThumbnails(context);
    EXPECT_TRUE(cf.db.CacheLoading.load());
    EXPECT_EQ(readyCount(host.items), 5);

    TUpdateThumbsThread::Start(host, false);
    waitForWorker(host.flags);
    EXPECT_TRUE(host.produced.empty()); // everything came from the cache
    EXPECT_EQ(readyCount(host.items), 80);
    EXPECT_EQ(host.items[60]->FrameCount, 40);
    EXPECT_EQ(host.items[60]->ThumbBitmap.size(), QSize(120, 90));
    EXPECT_FALSE(cf.db.CacheLoading.load());
    EXPECT_FALSE(cf.db.DatabaseDirty.load()); // flushed at the end
}

TEST(ThumbWorker, StopDuringCachePhaseEndsBothPhases)
{
    CachedFolder cf;
    fillCache(cf, 120);

    FakeHost host;
    host.db = &cf.db;
    host.setItems(makeItems(cf.folder, 120));
    ASSERT_TRUE(cf.db.ActivateFolderSlot(cf.folder));
    TCacheLoadContext context;
    context.Names = &host.names;
    context.Extensions = {QStringLiteral(".SWF")};
    context.RevealCount = 1;
    context.StopCount = 1;
    cf.db.LoadCachedThumbnails(context);
    // The user leaves the folder at the first repaint of the cache phase.
    host.onRepaint = [&host] { host.flags.StopRequested = true; };

    TUpdateThumbsThread::Start(host, false);
    waitForWorker(host.flags);
    EXPECT_TRUE(host.produced.empty());
    EXPECT_LT(readyCount(host.items), 120);
    EXPECT_TRUE(cf.db.CacheLoading.load()); // a stopped cache phase leaves it to the next listing
}

// ---- Movies that break, hang or are slow ----------------------------------------------------------

// Items for the named files of `folder`, as a listing makes them (sizes and dates from the disk
// are not needed: rows are matched on what the items say).
std::vector<TMyMCThumbnailPtr> itemsNamed(const QString& folder, const QStringList& names)
{
    std::vector<TMyMCThumbnailPtr> items;
    int i = 0;
    for (const QString& name : names) {
        auto item = std::make_shared<TMyMCThumbnail>();
        item->FolderPath = folder + QLatin1Char('/');
        item->ItemName = name;
        item->CaptionText = name;
        item->FileSize = 500 + i;
        item->FileDate = 45100.5 + i++;
        items.push_back(item);
    }
    return items;
}

// One visit of the folder: fresh items, the cache loaded as a listing loads it, then the worker.
struct Visit {
    FakeHost host;
    void run(TThumbnailDatabase& db, const QString& folder, const QStringList& names, TFrameSource source)
    {
        host.db = &db;
        host.source = std::move(source);
        host.setItems(itemsNamed(folder, names));
        ASSERT_TRUE(db.ActivateFolderSlot(folder + QLatin1Char('/')));
        TCacheLoadContext context;
        context.Names = &host.names;
        context.Extensions = {QStringLiteral(".SWF")};
        db.LoadCachedThumbnails(context);
        TUpdateThumbsThread::Start(host, false);
        waitForWorker(host.flags);
    }
    const TMyMCThumbnail& item(int i) const { return *host.items[size_t(i)]; }
};

// The placeholder's blue (within what a trip through the cache's JPEG leaves of it).
bool isPlaceholder(const TMyMCThumbnail& item)
{
    const QRgb p = item.ThumbBitmap.pixel(1, 1);
    return std::abs(qRed(p) - 99) <= 8 && std::abs(qGreen(p) - 140) <= 8 && std::abs(qBlue(p) - 209) <= 8;
}

TEST(ThumbWorker, AHelperKilledMidRequestCostsOneMovieItsPictureForGood)
{
    QTemporaryDir movies;
    QFile::copy(QStringLiteral(LK_CORPUS_DIR "/visual/simple_shapes/overlaps/test.swf"),
                movies.filePath(QStringLiteral("after.swf")));
    QFile hook(movies.filePath(QStringLiteral("lk-hook-crash.swf")));
    ASSERT_TRUE(hook.open(QIODevice::WriteOnly));
    hook.write("FWS");
    hook.close();

    TGrabberOptions options;
    options.executable = QStringLiteral(LK_GRABBER_PATH);
    options.testHooks = true;
    auto pool = std::make_shared<TGrabberPool>(options);
    std::atomic<int> grabs{0};
    const TFrameSource helperSource = [pool, &grabs](const QString& path, QSize size, QDeadlineTimer deadline,
                                                     const TCancelCheck& cancelled) {
        ++grabs;
        return pool->Grab(path, size, deadline, cancelled);
    };

    QTemporaryDir settings;
    TThumbnailDatabase db;
    db.LoadLocation(settings.path());
    db.OpenAtStartup(2);
    const QStringList names{QStringLiteral("lk-hook-crash.swf"), QStringLiteral("after.swf")};
    {
        Visit first;
        first.run(db, movies.path(), names, helperSource);
        ASSERT_TRUE(first.item(0).ThumbReady);
        EXPECT_TRUE(isPlaceholder(first.item(0)));
        EXPECT_EQ(first.item(0).GrabState, kGrabBroken);
        ASSERT_TRUE(first.item(1).ThumbReady);
        EXPECT_FALSE(isPlaceholder(first.item(1))) << "the worker went on with a fresh helper";
        EXPECT_EQ(first.item(1).GrabState, kGrabDone);
        EXPECT_EQ(first.host.produced, std::vector<int>({0, 1}));
        EXPECT_EQ(first.host.gaugeValue, 0);
        EXPECT_EQ(pool->StartedCount(), 2);
    }
    EXPECT_EQ(grabs.load(), 2);

    // The next visit takes both from the cache: the broken movie is not tried again.
    Visit second;
    second.run(db, movies.path(), names, helperSource);
    EXPECT_EQ(grabs.load(), 2);
    EXPECT_TRUE(second.host.produced.empty());
    EXPECT_EQ(second.item(0).GrabState, kGrabBroken);
    EXPECT_TRUE(isPlaceholder(second.item(0)));
    db.Close();
}

// Runs out of time unless given at least `needsMs`; counts its calls per file name.
struct SlowSource {
    int needsMs;
    std::shared_ptr<std::mutex> lock = std::make_shared<std::mutex>();
    std::shared_ptr<std::map<QString, int>> calls = std::make_shared<std::map<QString, int>>();

    TFrameSource source() const
    {
        return [*this](const QString& path, QSize size, QDeadlineTimer deadline, const TCancelCheck&) {
            {
                std::lock_guard guard(*lock);
                ++(*calls)[QFileInfo(path).fileName()];
            }
            TMovieFrame f;
            f.loaded = true;
            f.frameCount = 30;
            if (QFileInfo(path).fileName().startsWith(QLatin1String("slow")) && deadline.remainingTime() < needsMs) {
                f.failure = TGrabFailure::TimedOut;
                return f;
            }
            f.picture = QImage(size, QImage::Format_RGB32);
            f.picture.fill(Qt::green);
            return f;
        };
    }
    int callsFor(const char* name) const
    {
        std::lock_guard guard(*lock);
        return (*calls)[QLatin1String(name)];
    }
};

TEST(ThumbWorker, ASlowMovieIsTriedAgainWithMoreTimeOnceTheRestIsDone)
{
    QTemporaryDir settings;
    TThumbnailDatabase db;
    db.LoadLocation(settings.path());
    db.OpenAtStartup(2);
    const QString folder = QStringLiteral("/nonexistent/slow-films");
    const QStringList names{QStringLiteral("slow.swf"), QStringLiteral("a.swf"), QStringLiteral("b.swf")};

    // Needs more than the first limit but less than the longer one.
    SlowSource patient{5000};
    Visit visit;
    visit.run(db, folder, names, patient.source());
    EXPECT_EQ(patient.callsFor("slow.swf"), 2);
    EXPECT_EQ(patient.callsFor("a.swf"), 1);
    EXPECT_EQ(visit.host.produced, std::vector<int>({0, 1, 2, 0})) << "the slow one again, after the others";
    EXPECT_EQ(visit.item(0).GrabState, kGrabDone);
    EXPECT_FALSE(isPlaceholder(visit.item(0)));
    EXPECT_EQ(visit.item(0).FrameCount, 30);

    // Its row was replaced, not doubled: the next visit takes it from the cache as made.
    SlowSource counting{5000};
    Visit again;
    again.run(db, folder, names, counting.source());
    EXPECT_TRUE(again.host.produced.empty());
    EXPECT_EQ(counting.callsFor("slow.swf"), 0);
    EXPECT_EQ(again.item(0).GrabState, kGrabDone);
    EXPECT_FALSE(isPlaceholder(again.item(0)));
    ASSERT_TRUE(db.ActivateFolderSlot(folder + QLatin1Char('/')));
    EXPECT_EQ(db.CacheDB().RecordCount(), 3);
    db.Close();
}

TEST(ThumbWorker, AMovieTooSlowEvenForTheLongerLimitKeepsItsMarkAndIsTriedOnTheNextVisit)
{
    QTemporaryDir settings;
    TThumbnailDatabase db;
    db.LoadLocation(settings.path());
    db.OpenAtStartup(2);
    const QString folder = QStringLiteral("/nonexistent/slow-films");
    const QStringList names{QStringLiteral("a.swf"), QStringLiteral("slow.swf")};

    SlowSource hopeless{1000 * 1000};
    Visit visit;
    visit.run(db, folder, names, hopeless.source());
    EXPECT_EQ(hopeless.callsFor("slow.swf"), 2);
    EXPECT_EQ(visit.item(1).GrabState, kGrabTimedOut);
    EXPECT_TRUE(isPlaceholder(visit.item(1)));
    EXPECT_EQ(visit.host.produced, std::vector<int>({0, 1}));

    // Next visit: the placeholder comes from the cache at once, and only the longer try runs.
    SlowSource patient{5000};
    Visit again;
    again.run(db, folder, names, patient.source());
    EXPECT_EQ(patient.callsFor("slow.swf"), 1);
    EXPECT_EQ(patient.callsFor("a.swf"), 0);
    EXPECT_EQ(again.item(1).GrabState, kGrabDone);
    EXPECT_FALSE(isPlaceholder(again.item(1)));
    db.Close();
}

} // namespace
