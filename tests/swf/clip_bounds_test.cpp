// Bounds that scripts read from clips with nothing in them, across movies of several versions.

#include "avm1_asm.h"
#include "swfbuilder.h"

#include "swf/movie.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace swftest;
using avm1asm::Asm;

namespace {

constexpr uint8_t kGetVar = 0x1C, kSetVar = 0x1D, kCallMethod = 0x52, kGetMember = 0x4E, kPop = 0x17, kStop = 0x07;

// name = this.createEmptyMovieClip(name, depth)
void makeClip(Asm& a, const char* name, int depth)
{
    // The first name stays at the bottom of the stack for the final SetVariable. Above it go the
    // arguments in reverse order, their count, the object and the method name, as CallMethod pops
    // them from the top.
    a.push(name, depth, name, 2, "this").op(kGetVar).push("createEmptyMovieClip").op(kCallMethod).op(kSetVar);
}

// trace(clip.getBounds(this).xMin)
void traceEmptyBounds(Asm& a, const char* clip)
{
    a.push("this").op(kGetVar).push(1, clip).op(kGetVar).push("getBounds").op(kCallMethod);
    a.push("xMin").op(kGetMember).trace();
}

QByteArray movieOf(int version, std::vector<Asm> frames)
{
    // Each script becomes one frame, so the number of scripts is the movie's frame count.
    MovieBuilder b;
    b.version = version;
    for (Asm& f : frames)
        b.add(doAction(f.bytes())).add(showFrame());
    return b.build();
}

} // namespace

TEST(ClipBounds, AnEmptyClipsCornerDependsOnTheFirstMovieAndOnEarlierCallsFromNewerLoadedMovies)
{
    // The two values are one twip (0.05 px) apart: times 20 they are 134217727 and 134217728,
    // which is 2 to the 27th.
    const QString near = QStringLiteral("6710886.35"), far = QStringLiteral("6710886.4");
    struct Case {
        int rootVersion;
        int childVersion;
        QStringList expected; // root before the load, the loaded child, root after it
    };
    // The root's first line is near in all four cases. Its last line turns far where the child is
    // version 8, and the child's own line stays near just for 7 with 7.
    const Case cases[] = {
        {7, 7, {near, near, near}},
        {7, 8, {near, far, far}},
        // The first movie's own clips and scripts count for nothing, but a SWF 8 first movie
        // makes what it loads far.
        {8, 7, {near, far, near}},
        {8, 8, {near, far, far}},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        Asm child;
        makeClip(child, "inner", 1);
        traceEmptyBounds(child, "inner");
        QFile cf(dir.filePath("child.swf"));
        ASSERT_TRUE(cf.open(QIODevice::WriteOnly));
        cf.write(movieOf(c.childVersion, {child}));
        cf.close();

        Asm first;
        makeClip(first, "empty", 1);
        makeClip(first, "holder", 2);
        traceEmptyBounds(first, "empty");
        // The child goes into "holder", so "empty" is still there to be measured again in the
        // third frame.
        first.push("child.swf", 1, "holder").op(kGetVar).push("loadMovie").op(kCallMethod).op(kPop);
        Asm second, third;
        // Does nothing; this frame lets the child's line come between the root's two.
        second.push(0).op(kPop);
        traceEmptyBounds(third, "empty");
        // Without the stop the movie would loop to its first frame and trace again during the
        // advances below.
        third.op(kStop);
        QFile mf(dir.filePath("main.swf"));
        ASSERT_TRUE(mf.open(QIODevice::WriteOnly));
        mf.write(movieOf(c.rootVersion, {first, second, third}));
        mf.close();

        auto movie = swf::Movie::loadFile(dir.filePath("main.swf"));
        ASSERT_TRUE(movie);
        swf::Player player(movie);
        player.setLocalLoads(true);
        QStringList lines;
        // Set before playing, or the first frame's line could be missed.
        player.setTraceHandler([&](const QString& line) { lines << line; });
        player.play();
        player.currentFrame();
        for (int i = 0; i < 4; ++i)
            player.advance();
        EXPECT_EQ(lines, c.expected) << "root " << c.rootVersion << ", child " << c.childVersion;
    }
}
