// Changing the thumbnail size in the running frame: the question, the fresh cache and every
// visible thumbnail made again at the new size.
#include "wiretestenv.h"

#include "fileops/messageboxes.h"
#include "thumbs/thumbnaildatabase.h"

#include <QComboBox>

namespace {

// Runs the real worker over three copies of one movie and answers the size question from AnswerYes
// instead of a dialog. Each test begins with the three thumbnails finished at 120 x 90.
class ThumbSizeTest : public WireTest {
protected:
    void SetUp() override
    {
        WireTest::SetUp();
        // The runner captures this fixture, so TearDown has to replace it before the object goes
        // away.
        SetMessageBoxRunnerForTesting([this](TMessageKind, const QString& text) {
            Questions << text;
            return AnswerYes;
        });
        for (int i = 0; i < 3; ++i)
            CopyCorpusMovie(QStringLiteral("simple_shapes/heavy_tesselation/test.swf"),
                            Dir(QStringLiteral("m%1.swf").arg(i)));
        MakeFrame();
        frame->SetMainWindowReady(true);
        // The cache and the settings outlive one frame: every test starts at 120 x 90.
        frame->ApplyThumbnailSize(2);
        frame->OpenFolderNow(dir.path());
        ASSERT_TRUE(PumpUntil([&] { return WorkerIdle(); }, 60000));
    }
    void TearDown() override
    {
        SetMessageBoxRunnerForTesting({});
        WireTest::TearDown();
    }
    // The box is an upper limit, so a picture of another shape may be smaller on one side. An
    // empty list also passes, which is why the caller checks the item count first.
    bool AllReadyAt(QSize box)
    {
        for (const auto& item : frame->ListModel()->Items()) {
            if (!item->ThumbReady || item->ThumbBitmap.width() > box.width()
                || item->ThumbBitmap.height() > box.height())
                return false;
        }
        return true;
    }

    // Holds each question in order. Tests compare the whole list, so the setup must not add any.
    QStringList Questions;
    bool AnswerYes = true;
};

TEST_F(ThumbSizeTest, YesRemakesEveryThumbnailAtTheNewSizeWithAFreshCache)
{
    ASSERT_EQ(frame->ThumbWidth(), 120);
    const QImage before = frame->ListModel()->Item(0)->ThumbBitmap;
    // The old picture has to be too wide for the new box; otherwise AllReadyAt could succeed on
    // pictures that were never remade.
    ASSERT_GT(before.width(), 80);

    frame->RequestThumbnailSize(1);
    EXPECT_EQ(Questions, QStringList{"Do you want to change the thumbnail size to 80 x 60 ?"});
    EXPECT_EQ(frame->ThumbWidth(), 80);
    EXPECT_EQ(frame->ListModel()->Count(), 3) << "the list keeps its items";
    ASSERT_TRUE(PumpUntil([&] { return WorkerIdle() && AllReadyAt(QSize(80, 60)); }, 60000));
    EXPECT_EQ(frame->ThumbDatabase()->ReadDatabaseSettings().second, 1);
    EXPECT_EQ(W<QComboBox>("SizeCombo")->currentIndex(), 1);

    // The size in force asks nothing.
    frame->RequestThumbnailSize(1);
    EXPECT_EQ(Questions.size(), 1);
}

TEST_F(ThumbSizeTest, NoPutsTheSizeBoxBack)
{
    AnswerYes = false;
    W<QComboBox>("SizeCombo")->setCurrentIndex(4);
    // The question is awaited, as it need not appear within the call that changes the box.
    ASSERT_TRUE(PumpUntil([&] { return !Questions.isEmpty(); }, 5000));
    EXPECT_EQ(Questions.first(), "Do you want to change the thumbnail size to 200 x 150 ?");
    EXPECT_EQ(frame->ThumbWidth(), 120);
    EXPECT_EQ(W<QComboBox>("SizeCombo")->currentIndex(), 2);
    // A refused change must leave the frame, the box and the size stored in the cache at index 2.
    EXPECT_EQ(frame->ThumbDatabase()->ReadDatabaseSettings().second, 2);
}

} // namespace
