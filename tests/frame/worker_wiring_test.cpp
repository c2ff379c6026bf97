// The thumbnail worker in the real frame: listing starts it, its pictures reach the list and the
// cache, a second listing takes them from the cache, and stopping it leaves the frame usable.
#include "wiretestenv.h"

#include "thumbs/thumbcelllayout.h"
#include "thumbs/thumbdrawing.h"

#include <QKeyEvent>
#include <QListView>
#include <QSignalSpy>
#include <QTest>

#include <set>

namespace {

const char* const kMovies[] = {
    "simple_shapes/heavy_tesselation/test.swf",
    "filters/bevel_inner/test.swf",
    "cache_as_bitmap/avm1_color/test.swf",
    "edittext/edittext_border_basic/test.swf",
};

// A picture is blank when every pixel has one colour.
bool IsBlank(const QImage& image)
{
    if (image.isNull())
        return true;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != first)
                return false;
    return true;
}

class WorkerWiringTest : public WireTest {
protected:
    void MakeMovies(int copies)
    {
        for (int i = 0; i < copies; ++i)
            CopyCorpusMovie(QString::fromLatin1(kMovies[i % 4]),
                            Dir(QStringLiteral("m%1.swf").arg(i, 3, 10, QChar(u'0'))));
    }
    int ReadyCount() const
    {
        int ready = 0;
        for (const auto& item : frame->ListModel()->Items())
            ready += item->ThumbReady ? 1 : 0;
        return ready;
    }
};

TEST_F(WorkerWiringTest, ListingFillsEveryThumbnailAndTheNextListingReadsTheCache)
{
    MakeMovies(4);
    MakeFrame();
    ASSERT_TRUE(frame->DatabaseOn());
    QSignalSpy changed(frame->ListModel(), &QAbstractItemModel::dataChanged);
    frame->OpenFolderNow(dir.path());
    ASSERT_EQ(frame->ListModel()->Count(), 4);
    EXPECT_FALSE(WorkerIdle()) << "the listing starts the worker";
    EXPECT_EQ(ReadyCount(), 0) << "nothing is cached yet";

    ASSERT_TRUE(PumpUntil([&] { return WorkerIdle(); }, 60000));
    std::set<int> repainted;
    for (const QList<QVariant>& args : changed)
        for (int row = args[0].toModelIndex().row(); row <= args[1].toModelIndex().row(); ++row)
            repainted.insert(row);
    std::vector<QImage> made;
    for (int row = 0; row < 4; ++row) {
        const auto item = frame->ListModel()->Item(row);
        EXPECT_TRUE(item->ThumbReady) << row;
        EXPECT_EQ(item->FrameValid, 1) << row;
        EXPECT_FALSE(IsBlank(item->ThumbBitmap)) << row;
        EXPECT_TRUE(repainted.count(row)) << "produced row " << row << " was not repainted";
        made.push_back(item->ThumbBitmap);
    }

    // The same folder again, in this frame and after a restart: every picture is in place before
    // any event runs, so none was made anew.
    for (bool restart : {false, true}) {
        if (restart) {
            CloseFrame();
            MakeFrame();
        }
        frame->OpenFolderNow(dir.path());
        EXPECT_EQ(ReadyCount(), 4) << "restart " << restart;
        for (int row = 0; row < 4; ++row) {
            const auto item = frame->ListModel()->Item(row);
            EXPECT_FALSE(IsBlank(item->ThumbBitmap)) << row;
            EXPECT_EQ(item->ThumbBitmap.size(), made[size_t(row)].size()) << row;
        }
        ASSERT_TRUE(PumpUntil([&] { return WorkerIdle(); }, 60000));
    }
}

TEST_F(WorkerWiringTest, StoppingDuringProductionLeavesTheFrameUsable)
{
    MakeMovies(40);
    MakeFrame();
    frame->OpenFolderNow(dir.path());
    ASSERT_TRUE(PumpUntil([&] { return ReadyCount() > 0; }, 60000));
    frame->StopBackgroundWork();
    EXPECT_TRUE(WorkerIdle());
    const int stoppedAt = ReadyCount();
    EXPECT_LT(stoppedAt, 40) << "the worker ran to the end instead of stopping";
    QTest::qWait(200);
    EXPECT_EQ(ReadyCount(), stoppedAt) << "nothing is produced after the stop";

    // Sorting is refused only while the worker runs; the next listing finishes the folder.
    frame->OpenFolderNow(dir.path());
    EXPECT_GE(ReadyCount(), std::min(stoppedAt, 30)) << "what was made before the stop was cached";
    ASSERT_TRUE(PumpUntil([&] { return WorkerIdle(); }, 120000));
    EXPECT_EQ(ReadyCount(), 40);
}

TEST_F(WorkerWiringTest, ThumbnailViewDrawsWithTheDelegateAndWrapsRows)
{
    MakeMovies(12);
    MakeFrame([](TProgramSettings& s) { s.ThumbnailSize = 1; });
    frame->OpenFolderNow(dir.path());
    QListView* list = W<QListView>("ListView");
    auto* delegate = qobject_cast<TThumbnailDelegate*>(list->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    const TThumbCellLayout layout = thumbCellLayout(frame->ThumbWidth(), false);
    EXPECT_EQ(delegate->cellLayout().thumbSize, QSize(frame->ThumbWidth(), frame->ThumbHeight()));
    EXPECT_EQ(list->gridSize(), layout.iconSpacing);

    // The last cell of the first row: Right goes on to the first cell of the second row, and
    // Left comes back.
    const int rowY = list->visualRect(frame->ListModel()->index(0, 0)).y();
    int lastInRow = 0;
    while (lastInRow + 1 < 12 && list->visualRect(frame->ListModel()->index(lastInRow + 1, 0)).y() == rowY)
        ++lastInRow;
    ASSERT_LT(lastInRow, 11) << "the fixture needs two rows";
    frame->SelectFileItem(lastInRow, true, true);
    QTest::keyClick(list, Qt::Key_Right);
    EXPECT_EQ(list->currentIndex().row(), lastInRow + 1);
    QTest::keyClick(list, Qt::Key_Left);
    EXPECT_EQ(list->currentIndex().row(), lastInRow);
    frame->StopBackgroundWork();
}

} // namespace
