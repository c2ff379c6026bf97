// What a movie defines, counted by kind, and whether its root timeline starts over at the end.
#include "core_test_support.h"
#include "soundbuilder.h"

using namespace swftest;
using coretest::load;

namespace {

QByteArray losslessBitmap(uint16_t id)
{
    Writer w;
    w.u16(id);
    w.u8(5); // 32-bit ARGB
    w.u16(1);
    w.u16(1);
    // The format wants the pixels zlib-compressed. One pixel is four bytes, alpha first.
    w.raw(zlibCompress(QByteArray("\xff\x10\x20\x30", 4)));
    return makeTag(36, w.bytes()); // DefineBitsLossless2
}

QByteArray videoStream(uint16_t id)
{
    Writer w;
    w.u16(id);
    w.u16(10); // frames
    w.u16(32);
    w.u16(24);
    w.u8(0);
    w.u8(2); // H.263
    return makeTag(60, w.bytes());
}

TEST(MovieContents, CountsEachKindOfDefinition)
{
    MovieBuilder b;
    b.add(solidRectShape(1, TwipsRect{0, 200, 0, 200}, Rgba{255, 0, 0, 255}));
    b.add(solidRectShape(2, TwipsRect{0, 400, 0, 200}, Rgba{0, 255, 0, 255}));
    b.add(losslessBitmap(3));
    // The stream announces ten frames but no frame data follows in this movie: the definition
    // alone is what counts.
    b.add(videoStream(4));
    b.add(defineSound(5, 3, 11025, true, false, 4, pcm16({0, 100, -100, 0})));
    b.add(defineSound(6, 3, 11025, true, false, 4, pcm16({0, 1, 2, 3})));
    // A sprite that streams sound, and a root that does not.
    b.add(defineSprite(
        7, {soundStreamHead(3, 11025, true, false, 4), soundStreamBlock(pcm16({1, 2, 3, 4})), showFrame()}));
    // Sprite 8 is never placed. Definitions count whether or not the timeline uses them.
    b.add(defineSprite(8, {showFrame(), showFrame()}));
    b.add(placeObject2(Place::character(7, 1))).add(showFrame()).add(showFrame()).add(showFrame());
    auto movie = load(b.build());
    ASSERT_TRUE(movie);
    const swf::MovieContents c = movie->contents();
    EXPECT_EQ(c.shapes, 2);
    EXPECT_EQ(c.bitmaps, 1);
    EXPECT_EQ(c.videos, 1);
    EXPECT_EQ(c.sounds, 2);
    EXPECT_EQ(c.sprites, 2);
    // Only sprite 7 streams. Its stream is counted apart from the two sounds defined by tags of
    // their own, and it is found although it lies inside a sprite.
    EXPECT_EQ(c.soundStreams, 1);
    EXPECT_EQ(c.buttons, 0);
    EXPECT_EQ(c.texts, 0);
    EXPECT_EQ(c.fonts, 0);
    // Just the root's three frames; the one frame of sprite 7 and the two of sprite 8 are not
    // added.
    EXPECT_EQ(c.frames, 3);
}

// A linkage name exported again (by a later tag or in the same one) names the later character,
// for attachMovie and attachSound alike.
TEST(MovieContents, ANameExportedAgainNamesTheLaterCharacter)
{
    MovieBuilder b;
    b.add(defineSprite(1, {showFrame()}));
    b.add(defineSprite(2, {showFrame()}));
    b.add(defineSound(3, 3, 11025, true, false, 4, pcm16({0, 100, -100, 0})));
    b.add(defineSound(4, 3, 11025, true, false, 4, pcm16({0, 1, 2, 3})));
    b.add(exportAssets({{1, "clip"}, {3, "tone"}}));
    // "clip" moves from sprite 1 to sprite 2, while sprite 1 gets the new name "other" in the same
    // tag. A character that loses one name can still be found under another.
    b.add(exportAssets({{2, "clip"}, {1, "other"}}));
    // "both" appears twice in this tag, first for 3 and then for 4, so 4 has to win; "tone" moves
    // from 3 to 4 across tags.
    b.add(exportAssets({{3, "both"}, {4, "tone"}, {4, "both"}}));
    b.add(showFrame());
    auto movie = load(b.build());
    ASSERT_TRUE(movie);
    const auto& exports = movie->data().exports;
    const std::pair<const char*, uint16_t> names[] = {{"clip", 2}, {"other", 1}, {"tone", 4}, {"both", 4}};
    for (const auto& [name, id] : names) {
        auto it = exports.find(QString::fromLatin1(name));
        ASSERT_NE(it, exports.end()) << name;
        EXPECT_EQ(it->second, id) << name;
    }
    const swf::SoundLibrary& sounds = movie->data().sounds;
    // Sounds are looked up by name in the sound library as well as in the exports map, and the two
    // must agree on which character a name means.
    EXPECT_EQ(sounds.exported(QStringLiteral("tone")), sounds.sound(4));
    EXPECT_EQ(sounds.exported(QStringLiteral("both")), sounds.sound(4));
}

TEST(MovieContents, AnEmptyMovieCountsNothingButItsFrame)
{
    MovieBuilder b;
    b.add(showFrame());
    auto movie = load(b.build());
    ASSERT_TRUE(movie);
    const swf::MovieContents c = movie->contents();
    // One sum stands for nine zero checks, so a failure shows the total but not which kind was
    // miscounted.
    EXPECT_EQ(c.shapes + c.sprites + c.buttons + c.bitmaps + c.texts + c.fonts + c.sounds + c.soundStreams + c.videos,
              0);
    EXPECT_EQ(c.frames, 1);
}

std::shared_ptr<const swf::Movie> framesMovie(int frames)
{
    MovieBuilder b;
    // At 10 frames a second a frame lasts 100 ms. The tick lengths in the looping tests are worked
    // out from this rate.
    b.frameRate = 10;
    for (int f = 0; f < frames; ++f)
        b.add(showFrame());
    return load(b.build());
}

TEST(PlayerLooping, WithoutLoopingTheMovieStopsOnItsLastFrame)
{
    swf::Player player(framesMovie(4));
    player.setLooping(false);
    player.play();
    // Three steps lead from frame 0 to frame 3, the last one. The time left over must not carry
    // the movie round to the start.
    player.tick(1000); // ten frames' worth
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(player.currentFrame(), 3);
    // Looping again: the movie plays on and starts over.
    player.setLooping(true);
    player.play();
    // One frame's time takes the movie from frame 3, where it had stopped, round to frame 0.
    player.tick(100);
    EXPECT_TRUE(player.isPlaying());
    EXPECT_EQ(player.currentFrame(), 0);
}

TEST(PlayerLooping, LoopingIsTheDefaultAndOneFrameMoviesAlwaysRunOn)
{
    swf::Player looping(framesMovie(4));
    EXPECT_TRUE(looping.looping());
    looping.play();
    looping.tick(500); // five frames: 0 -> 1 -> 2 -> 3 -> 0 -> 1
    EXPECT_TRUE(looping.isPlaying());
    EXPECT_EQ(looping.currentFrame(), 1);

    // A single frame is the first and the last at once, so stopping on the last frame would halt
    // this movie immediately. With looping off it still has to count as playing.
    swf::Player single(framesMovie(1));
    single.setLooping(false);
    single.play();
    single.tick(500);
    EXPECT_TRUE(single.isPlaying());
}

} // namespace
