/*
 * Checks swf::Player on movies built in memory by comparing whole pictures, so a single differing
 * pixel fails. The threading test renders a reference picture per frame with one player, then has
 * two workers seek through the same shared const movie, each with a player of its own. The last
 * test takes captures between advances and draws one after its player has moved on.
 */
#include "core_test_support.h"

#include <QThread>

#include <atomic>

using namespace swftest;
using coretest::load;

namespace {

// Gradient and stroke shapes moving across 40 frames, with a mask.
std::shared_ptr<const swf::Movie> busyMovie()
{
    MovieBuilder b;
    b.add(setBackgroundColor(Rgba{200, 200, 200, 255}));
    ShapeBuilder s(3);
    int g = s.addFill(swftest::FillStyle::gradient(swftest::FillStyle::Radial, Matrix{0.05, 0, 0, 0.05, 800, 800},
                                                   {{0, Rgba{255, 0, 0, 255}}, {255, Rgba{0, 0, 255, 128}}}));
    int l = s.addLine(40, Rgba{0, 0, 0, 255});
    s.fill1(g).line(l).rect(0, 0, 1600, 1600);
    b.add(s.defineShape(1, TwipsRect{0, 1600, 0, 1600}));
    b.add(solidRectShape(2, TwipsRect{0, 2000, 0, 3000}, Rgba{0, 0, 0, 255}));
    // The mask at depth 1 clips depth 2 and is 100 px wide (2000 twips / 20). The 80 px shape
    // moves 3 px right a frame, so it is cut from f = 7 (21 + 80 = 101) and wholly hidden by f =
    // 34.
    Place mask = Place::character(2, 1);
    mask.clipDepth = 2;
    b.add(placeObject2(mask)).add(placeObject2(Place::character(1, 2)));
    for (int f = 0; f < 40; ++f)
        b.add(placeObject2(Place::moveTo(2, translatePx(f * 3, f)))).add(showFrame());
    return load(b.build());
}

TEST(Player, TwoPlayersOnTwoThreadsMatchOnePlayerAlone)
{
    auto movie = busyMovie();
    ASSERT_TRUE(movie);
    std::vector<QImage> expected;
    {
        swf::Player player(movie);
        for (int f = 0; f < 40; ++f) {
            // Taken before advancing, so expected[f] is the picture gotoFrame(f) must reproduce,
            // counting from 0.
            expected.push_back(player.snapshot());
            player.advance();
        }
    }
    std::atomic<int> mismatches{0};
    auto work = [&] {
        swf::Player player(movie);
        for (int round = 0; round < 3; ++round) {
            for (int f = 0; f < 40; ++f) {
                // Each new round seeks back from frame 39 to 0, so rewinding is covered too.
                player.gotoFrame(f);
                if (player.snapshot() != expected[size_t(f)])
                    ++mismatches;
            }
        }
    };
    QThread* a = QThread::create(work);
    QThread* b = QThread::create(work);
    a->start();
    b->start();
    // Both threads must finish before the deletes and before the locals that work captures by
    // reference go away.
    a->wait();
    b->wait();
    delete a;
    delete b;
    EXPECT_EQ(mismatches.load(), 0);
}

TEST(Player, VolumeIsClampedAndPerPlayer)
{
    auto movie = busyMovie();
    swf::Player one(movie), two(movie);
    one.setVolume(0.25);
    EXPECT_DOUBLE_EQ(one.volume(), 0.25);
    EXPECT_DOUBLE_EQ(two.volume(), 1.0);
    one.setVolume(7);
    EXPECT_DOUBLE_EQ(one.volume(), 1.0);
    one.setVolume(-1);
    EXPECT_DOUBLE_EQ(one.volume(), 0.0);
}

} // namespace

// What a render thread relies on: a capture draws like the player, and tells whether the picture
// changed since another capture.
TEST(Player, CapturesDrawLikeThePlayerAndTellUnchangedPictures)
{
    MovieBuilder b;
    b.frameRate = 10;
    b.add(solidRectShape(1, TwipsRect{0, 400, 0, 400}, Rgba{255, 0, 0, 255}));
    b.add(placeObject2(Place::character(1, 1))).add(showFrame());
    b.add(showFrame()); // nothing moves
    b.add(placeObject2(Place::moveTo(1, translatePx(20, 0)))).add(showFrame());
    auto movie = load(b.build());
    swf::Player player(movie);
    swf::FrameCapture first = player.capture();
    player.advance();
    swf::FrameCapture second = player.capture();
    EXPECT_TRUE(first.samePicture(second)) << "an unchanged frame needs no drawing";
    player.advance();
    swf::FrameCapture third = player.capture();
    EXPECT_FALSE(second.samePicture(third));

    // Must precede the advance below, which moves the player off the frame that third holds.
    QImage direct = player.snapshot(QSize(100, 80));
    QImage captured(QSize(100, 80), QImage::Format_ARGB32_Premultiplied);
    captured.fill(Qt::transparent);
    {
        QPainter p(&captured);
        // The player goes on; the capture keeps the frame it was taken at.
        player.advance();
        third.render(p, captured.rect());
    }
    EXPECT_EQ(direct, captured);
}
