/*
 * Plays small built movies and checks what stands on the stage frame by frame. The display list
 * tests drive a Stage directly, with reset() and then one advance() per frame, and compare its
 * object tree, where offsets are in twips, 20 to a pixel. The seeking and playback tests go
 * through a Player and compare its snapshots and frame numbers. The last test hands one hand-made
 * tag body to the tag reader, with no movie around it.
 */
#include "core_test_support.h"

using namespace swftest;
using coretest::describe;
using coretest::load;

namespace {

QByteArray rect(uint16_t id) { return solidRectShape(id, TwipsRect{0, 200, 0, 200}, Rgba{0, 0, 255, 255}); }

// Names a depth but no character, so it can only shift what already stands there.
Place moveOnly(uint16_t depth, double txPx) { return Place::moveTo(depth, translatePx(txPx, 0)); }

TEST(DisplayList, PlaceMoveReplaceRemove)
{
    MovieBuilder b;
    b.add(rect(1)).add(rect(2));
    b.add(placeObject2(Place::character(1, 5, translatePx(1, 0))));
    b.add(placeObject(2, 3, translatePx(2, 0))); // PlaceObject (v1)
    b.add(showFrame());
    b.add(placeObject2(moveOnly(5, 10)));
    Place replace;
    replace.depth = 3;
    replace.move = true;
    replace.characterId = 1; // replace keeps the old matrix
    b.add(placeObject2(replace));
    b.add(placeObject2(moveOnly(9, 50))); // nothing at depth 9: ignored
    b.add(showFrame());
    b.add(removeObject2(5));
    // Depth 3 holds character 1 since the replacement, so this tag names 1 and not the 2 that was
    // first placed there.
    b.add(removeObject(1, 3));
    b.add(removeObject2(7)); // nothing there
    b.add(showFrame());
    auto movie = load(b.build());
    ASSERT_TRUE(movie);
    swf::Stage stage(movie->data());
    stage.reset();
    // The list is in depth order, not placing order: depth 3 was filled second but comes first.
    // Its 2 px offset reads as 40 twips.
    EXPECT_EQ(describe(stage.root().children), std::string("3:2@0(40,0) 5:1@0(20,0)"));
    stage.advance();
    EXPECT_EQ(describe(stage.root().children), std::string("3:1@0(40,0) 5:1@0(200,0)"));
    stage.advance();
    EXPECT_EQ(describe(stage.root().children), "");
    // Counts instances apart from the visible list, so removed objects must be gone and not merely
    // hidden.
    EXPECT_EQ(stage.instanceCount(), 0u);
}

// Sprite 10: three frames moving its child to x = 0, 1, 2 px.
QByteArray threeFrameSprite(uint16_t id, uint16_t shapeId)
{
    // The moves are absolute, not added up: the child stands at 0, 20 and 40 twips. On looping,
    // the first frame's placement has to bring it back to 0.
    return defineSprite(id, {placeObject2(Place::character(shapeId, 1, translatePx(0, 0))), showFrame(),
                             placeObject2(moveOnly(1, 1)), showFrame(), placeObject2(moveOnly(1, 2)), showFrame()});
}

TEST(DisplayList, SpritesAdvanceOncePerFrameAndLoop)
{
    MovieBuilder b;
    b.add(rect(1)).add(threeFrameSprite(10, 1));
    b.add(placeObject2(Place::character(10, 1)));
    b.add(showFrame());
    auto movie = load(b.build());
    swf::Stage stage(movie->data());
    stage.reset();
    // Seven ticks pass the loop point twice. The root has a single frame and loops on every tick,
    // yet the sprite must not restart with it.
    const int expectedFrame[] = {0, 1, 2, 0, 1, 2, 0};
    for (int tick = 0; tick < 7; ++tick) {
        ASSERT_EQ(stage.root().children.size(), 1u);
        const swf::DisplayObject& sprite = stage.root().children[0];
        EXPECT_EQ(sprite.frame, expectedFrame[tick]) << "tick " << tick;
        ASSERT_EQ(sprite.children.size(), 1u);
        // The child's offset has to follow the playhead: frame 2 gives 40 twips, and the next tick
        // gives 0 again.
        EXPECT_EQ(sprite.children[0].matrix.tx, expectedFrame[tick] * 20.0);
        stage.advance();
    }
}

TEST(DisplayList, SpritePlacedLaterStartsAtItsFirstFrame)
{
    MovieBuilder b;
    b.add(rect(1)).add(threeFrameSprite(10, 1));
    b.add(placeObject2(Place::character(10, 1))).add(showFrame());
    b.add(showFrame());
    b.add(placeObject2(Place::character(10, 2))).add(showFrame());
    b.add(showFrame());
    auto movie = load(b.build());
    swf::Stage stage(movie->data());
    stage.reset();
    stage.advance();
    stage.advance(); // root frame 2: depth 2 just placed
    // Two instances of one sprite have separate playheads: the older has advanced twice and shows
    // 40 twips, while the new one has not moved on in the frame that placed it.
    EXPECT_EQ(describe(stage.root().children), std::string("1:10@2(0,0)[1:1@0(40,0)] 2:10@0(0,0)[1:1@0(0,0)]"));
    stage.advance();
    // The older instance wraps from frame 2 to 0 while the newer goes from 0 to 1.
    EXPECT_EQ(describe(stage.root().children), std::string("1:10@0(0,0)[1:1@0(0,0)] 2:10@1(0,0)[1:1@0(20,0)]"));
}

TEST(DisplayList, RootLoopKeepsObjectsThatLiveOnAndDropsTheRest)
{
    MovieBuilder b;
    b.add(rect(1)).add(threeFrameSprite(10, 1));
    b.add(placeObject2(Place::character(10, 1))).add(showFrame()); // frame 0: sprite from the start
    b.add(placeObject2(Place::character(1, 2))).add(showFrame());  // frame 1: a shape joins
    auto movie = load(b.build());
    swf::Stage stage(movie->data());
    stage.reset();
    stage.advance();
    EXPECT_EQ(describe(stage.root().children), std::string("1:10@1(0,0)[1:1@0(20,0)] 2:1@0(0,0)"));
    stage.advance(); // back to frame 0: the shape goes, the sprite keeps its own playhead
    EXPECT_EQ(stage.root().frame, 0);
    // Frame 0 places the same sprite at the same depth again, but the instance survives: its
    // playhead goes on from 1 to 2 instead of starting over at 0.
    EXPECT_EQ(describe(stage.root().children), std::string("1:10@2(0,0)[1:1@0(40,0)]"));
    // The two are the sprite and the shape inside it, so nested objects are counted and the
    // dropped shape is not.
    EXPECT_EQ(stage.instanceCount(), 2u);
}

// A long movie whose frames each move things and whose sprites loop at another period.
QByteArray longMovie(int frames)
{
    MovieBuilder b;
    b.add(rect(1)).add(threeFrameSprite(10, 1));
    // Five frames around a nested sprite of three, so the pair repeats only every 15 ticks. The
    // shape at depth 2 is there in just the third frame.
    b.add(defineSprite(11, {placeObject2(Place::character(10, 1)), showFrame(), showFrame(),
                            placeObject2(Place::character(1, 2, translatePx(5, 5))), showFrame(), removeObject2(2),
                            showFrame(), showFrame()}));
    b.add(placeObject2(Place::character(11, 1)));
    for (int f = 0; f < frames; ++f) {
        // Placings fall on depths 2 to 6 and removals on the same range, so depths fill and empty
        // irregularly. Frame 10 puts a sprite at depth 2 and frame 16 takes it away; the removal
        // in frame 5 finds depth 3 empty.
        if (f % 7 == 3)
            b.add(placeObject2(Place::character(10, uint16_t(2 + f % 5), translatePx(f % 50, 0))));
        if (f % 11 == 5)
            b.add(removeObject2(uint16_t(2 + (f / 3) % 5)));
        b.add(placeObject2(moveOnly(1, f % 40)));
        b.add(showFrame());
    }
    return b.build();
}

TEST(Seeking, SeekingShowsWhatPlayingShows)
{
    const int frames = 150;
    auto movie = load(longMovie(frames));
    ASSERT_TRUE(movie);
    ASSERT_EQ(movie->frameCount(), frames);

    // Seeks in an order that goes forwards, backwards, across checkpoints and after wrapping.
    swf::Player player(movie);
    // One player makes all these seeks, so anything left over from an earlier target would show in
    // a later picture.
    const int targets[] = {0, 5, 31, 32, 33, 149, 64, 1, 100, 99, 63, 0, 149};
    for (int target : targets) {
        player.gotoFrame(target);
        EXPECT_EQ(player.currentFrame(), target);
        // The reference never seeks: a new player reaches the target by advancing from frame 0, so
        // nested playheads must agree as well as the root's.
        swf::Player fresh(movie);
        for (int i = 0; i < target; ++i)
            fresh.advance();
        EXPECT_EQ(player.snapshot(), fresh.snapshot()) << "frame " << target;
    }
    player.gotoFrame(frames - 1);
    player.advance(); // wraps to frame 0 with sprites mid-way
    player.advance();
    // The player is already on frame 1, but got there through a loop. The seek must still give the
    // picture of the first pass.
    player.gotoFrame(1);
    swf::Player fresh(movie);
    fresh.advance();
    EXPECT_EQ(player.snapshot(), fresh.snapshot());
}

TEST(Seeking, GotoClampsIntoRange)
{
    // Ten frames, so the valid targets are 0 to 9.
    auto movie = load(longMovie(10));
    swf::Player player(movie);
    player.gotoFrame(1000);
    EXPECT_EQ(player.currentFrame(), 9);
    player.gotoFrame(-4);
    EXPECT_EQ(player.currentFrame(), 0);
    player.advance();
    EXPECT_EQ(player.currentFrame(), 1);
}

TEST(Playback, TickRunsFramesAtTheMovieRateAndLoops)
{
    MovieBuilder b;
    b.frameRate = 10; // 100 ms a frame
    for (int i = 0; i < 4; ++i)
        b.add(showFrame());
    auto movie = load(b.build());
    swf::Player player(movie);
    // This time must not be saved up either: if it were, the 50 ms tick after play() would run
    // frames.
    EXPECT_EQ(player.tick(500), 0); // not playing
    player.play();
    EXPECT_EQ(player.tick(50), 0);
    // Unused time carries over: 50 + 60 = 110 ms runs one frame and leaves 10 ms.
    EXPECT_EQ(player.tick(60), 1);
    EXPECT_EQ(player.currentFrame(), 1);
    // 10 + 300 = 310 ms runs three frames, which take a four-frame movie from frame 1 round to 0.
    EXPECT_EQ(player.tick(300), 3);
    EXPECT_EQ(player.currentFrame(), 0); // looped
    EXPECT_LE(player.tick(1e9), 10);     // a stalled host gets a bounded catch-up
    player.stop();
    int at = player.currentFrame();
    EXPECT_EQ(player.tick(1000), 0);
    EXPECT_EQ(player.currentFrame(), at);
    player.rewind();
    EXPECT_EQ(player.currentFrame(), 0);
    // Going back to the start does not resume a stopped player.
    EXPECT_FALSE(player.isPlaying());
}

} // namespace

// PlaceObject3's opaque background colour comes after the cache flag and before the clip
// actions: it is read, and the clip actions that follow are not shifted by it.
TEST(PlaceObject3, OpaqueBackgroundIsReadAndClipActionsFollowIt)
{
    // These 21 bytes are expected back whole and undecoded, so a start that is off by even one
    // byte fails the last check.
    const QByteArray clipActions = QByteArray::fromHex("0000"
                                                       "01000000"
                                                       "01000000"
                                                       "03000000"
                                                       "070000"
                                                       "00000000");
    QByteArray body;
    body.append(char(0x80 | 0x02)); // clip actions, character
    body.append(char(0x40 | 0x04)); // opaque background, cache as bitmap
    body.append(QByteArray::fromHex("0500"
                                    "0700")); // depth 5, character 7
    body.append(char(1));                     // cache as bitmap
    // Four different values, so a swapped channel order would show. They are read as red, green,
    // blue, alpha.
    body.append(QByteArray::fromHex("10ff20c0"));
    body.append(clipActions);
    // Reads straight from the memory of body, which must stay unchanged while the reader is in
    // use.
    swf::BitReader r(reinterpret_cast<const uint8_t*>(body.constData()), size_t(body.size()));
    const swf::FrameCommand c = swf::readPlaceObject2or3(r, true, 10);
    // Fatal, because the checks below dereference the optional.
    ASSERT_TRUE(c.place.opaqueBackground.has_value());
    EXPECT_EQ(c.place.opaqueBackground->r, 0x10);
    EXPECT_EQ(c.place.opaqueBackground->g, 0xff);
    EXPECT_EQ(c.place.opaqueBackground->b, 0x20);
    EXPECT_EQ(c.place.opaqueBackground->a, 0xc0);
    EXPECT_TRUE(c.place.cacheAsBitmap);
    // Left unread, the four colour bytes would turn up at the front of this data.
    EXPECT_EQ(c.place.clipActions, clipActions);
}
