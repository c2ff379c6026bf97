// flash.display.BitmapData from scripts: sizes by version, pixels read back, noise from its
// seed, status numbers of disposed bitmaps, and bitmaps shown through attachBitmap.

#include "avm1_asm.h"
#include "core_test_support.h"

#include "swf/movie.h"

#include <gtest/gtest.h>

using namespace swftest;
using avm1asm::Asm;

namespace {

constexpr uint8_t kSetVar = 0x1D, kGetVar = 0x1C, kGetMember = 0x4E, kCallMethod = 0x52, kNewMethod = 0x53, kPop = 0x17;

inline void pushReversed(Asm&) {}
template <typename T, typename... R>
void pushReversed(Asm& a, const T& x, const R&... rest)
{
    pushReversed(a, rest...);
    a.push(x);
}

// Pushes `new flash.display.BitmapData(args...)`.
template <typename... A>
Asm& newBitmap(Asm& a, const A&... args)
{
    pushReversed(a, args...);
    a.push(int(sizeof...(A)), "flash").op(kGetVar).push("display").op(kGetMember).push("BitmapData").op(kNewMethod);
    return a;
}

// Pushes `object.method(args...)`'s result.
template <typename... A>
Asm& call(Asm& a, const char* object, const char* method, const A&... args)
{
    pushReversed(a, args...);
    a.push(int(sizeof...(A)), object).op(kGetVar).push(method).op(kCallMethod);
    return a;
}

QByteArray movie(Asm& script, int version = 8, std::vector<QByteArray> frames = {})
{
    MovieBuilder b;
    b.version = version;
    b.add(setBackgroundColor(Rgba{255, 255, 255, 255}));
    b.add(doAction(script.bytes())).add(showFrame());
    for (const QByteArray& more : frames)
        b.add(doAction(more)).add(showFrame());
    return b.build();
}

QStringList run(Asm& script, int version = 8)
{
    swf::Player player(coretest::load(movie(script, version)));
    QStringList lines;
    player.setTraceHandler([&](const QString& line) { lines << line; });
    player.play();
    return lines;
}

} // namespace

TEST(BitmapDataScript, SizeLimitsFollowTheMoviesVersion)
{
    struct Case {
        int version;
        int width, height;
        const char* result;
    };
    const Case cases[] = {
        {8, 2880, 1, "[object Object]"}, {8, 2881, 1, "undefined"},
        {8, 1, 2881, "undefined"},       {8, 0, 5, "undefined"},
        {8, 5, -1, "undefined"},         {10, 8191, 1, "[object Object]"},
        {10, 8192, 1, "undefined"},      {10, 4095, 4096, "[object Object]"},
        {10, 4096, 4096, "undefined"},
    };
    for (const Case& c : cases) {
        Asm a;
        newBitmap(a, c.width, c.height).trace();
        EXPECT_EQ(run(a, c.version), QStringList{QLatin1String(c.result)})
            << c.version << ' ' << c.width << 'x' << c.height;
    }
}

TEST(BitmapDataScript, PixelsFillsAndDisposedBitmaps)
{
    Asm a;
    a.push("b");
    newBitmap(a, 4, 4, true, 0xFF000000u * 1.0).op(kSetVar);
    call(a, "b", "setPixel32", 1, 1, double(0x12345678)).op(kPop);
    call(a, "b", "getPixel32", 1, 1).trace();                     // premultiplied and back
    call(a, "b", "getPixel", 9, 9).trace();                       // outside: 0
    call(a, "b", "getPixel", 1).trace();                          // too few arguments: -1
    call(a, "b", "floodFill", 0, 0, double(0xFF00FF00u)).trace(); // 1: something changed
    call(a, "b", "getPixel32", 3, 3).trace();                     // filled around the odd pixel
    call(a, "b", "getPixel32", 1, 1).trace();                     // the odd pixel stays
    call(a, "b", "floodFill", 0, 0, double(0xFF00FF00u)).trace(); // 0: already that colour
    call(a, "b", "dispose").op(kPop);
    a.push("b").op(kGetVar).push("width").op(kGetMember).trace();
    call(a, "b", "getPixel", 0, 0).trace();
    EXPECT_EQ(run(a), (QStringList{"305747313", "0", "-1", "1", "-16711936", "305747313", "0", "-1", "-1"}));
}

TEST(BitmapDataScript, NoiseFollowsTheSeed)
{
    Asm a;
    a.push("b");
    newBitmap(a, 3, 1, false, 0).op(kSetVar);
    // The seed drives a Park-Miller generator: red, green and blue draws per pixel in order.
    call(a, "b", "noise", 128).op(kPop);
    for (int x = 0; x < 3; ++x)
        call(a, "b", "getPixel", x, 0).trace();
    // Seeds of 0 and below count as 1 - seed.
    call(a, "b", "noise", 0).op(kPop);
    call(a, "b", "getPixel", 0, 0).trace();
    call(a, "b", "noise", 1).op(kPop);
    call(a, "b", "getPixel", 0, 0).trace();
    EXPECT_EQ(run(a), (QStringList{QString::number(0x8090e0), QString::number(0x3a441c), QString::number(0x0656d6),
                                   QString::number(0xa7f1d9), QString::number(0xa7f1d9)}));
}

TEST(BitmapDataScript, NoiseWithAlphaRoundsItsOwnWay)
{
    Asm a;
    a.push("b");
    newBitmap(a, 3, 3, true, 0).op(kSetVar);
    // Grey noise with every channel: the fifth pixel draws grey 0xd6 under alpha 0xf7, the first
    // grey 0x80 under alpha 0x90.
    call(a, "b", "noise", 128, 0, 255, 15, true).op(kPop);
    call(a, "b", "getPixel32", 1, 1).trace();
    call(a, "b", "getPixel32", 0, 0).trace();
    // The same colour written directly reads back unchanged.
    call(a, "b", "setPixel32", 1, 1, double(0xf7d6d6d6u)).op(kPop);
    call(a, "b", "getPixel32", 1, 1).trace();
    EXPECT_EQ(run(a), (QStringList{QString::number(int32_t(0xf7d5d5d5u)), QString::number(int32_t(0x907f7f7fu)),
                                   QString::number(int32_t(0xf7d6d6d6u))}));
}

TEST(BitmapDataScript, AttachBitmapShowsThePixelsAndTheirChanges)
{
    // Frame 1: a red 40 x 40 bitmap at (0, 0) of the root; frame 2 paints its top half blue.
    Asm first;
    first.push("b");
    newBitmap(first, 40, 40, false, double(0xFFFF0000u)).op(kSetVar);
    first.push(1, "b").op(kGetVar);
    first.push(2, "_root").op(kGetVar).push("attachBitmap").op(kCallMethod).op(kPop);
    Asm second;
    second.push(double(0xFF0000FFu));
    second.push(20, 40, 0, 0, 4, "flash").op(kGetVar).push("geom").op(kGetMember).push("Rectangle").op(kNewMethod);
    second.push(2, "b").op(kGetVar).push("fillRect").op(kCallMethod).op(kPop);
    second.op(0x07); // stop
    swf::Player player(coretest::load(movie(first, 8, {second.bytes()})));
    player.play();
    QImage img = player.snapshot(QSize(200, 150)).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(img.pixel(10, 30), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(60, 30), qRgb(255, 255, 255)); // outside the bitmap
    player.advance();
    img = player.snapshot(QSize(200, 150)).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(img.pixel(10, 10), qRgb(0, 0, 255));
    EXPECT_EQ(img.pixel(10, 30), qRgb(255, 0, 0));
}

TEST(BitmapDataScript, ColorBoundsIgnoreALoneMatchAtTheOrigin)
{
    struct Case {
        std::vector<std::pair<int, int>> green; // pixels that differ from the white fill
        const char* bounds;                     // of the pixels that are not white
    };
    const Case cases[] = {
        {{{0, 0}}, "(x=0, y=0, w=0, h=0)"},         {{{1, 1}}, "(x=1, y=1, w=1, h=1)"},
        {{{0, 0}, {1, 1}}, "(x=0, y=0, w=2, h=2)"}, {{{0, 0}, {0, 1}}, "(x=0, y=0, w=1, h=2)"},
        {{{2, 0}}, "(x=2, y=0, w=1, h=1)"},         {{}, "(x=0, y=0, w=0, h=0)"},
    };
    for (const Case& c : cases) {
        Asm a;
        a.push("b");
        newBitmap(a, 3, 3, true, double(0xFFFFFFFFu)).op(kSetVar);
        for (const auto& [x, y] : c.green)
            call(a, "b", "setPixel32", x, y, double(0xFF00FF00u)).op(kPop);
        call(a, "b", "getColorBoundsRect", double(0xFFFFFFFFu), double(0xFFFFFFFFu), false).trace();
        call(a, "b", "getColorBoundsRect", double(0xFFFFFFFFu), double(0xFFFFFFFFu), true).trace();
        EXPECT_EQ(run(a), (QStringList{QLatin1String(c.bounds), "(x=0, y=0, w=3, h=3)"})) << c.bounds;
    }
}

TEST(BitmapDataScript, PixelDissolveChainsThroughItsResult)
{
    // Each call paints the pixel at its seed and numPixels more, and answers where it stopped:
    // chained calls on a 3 x 3 bitmap cover 2, 3, ... pixels and then all nine, never more.
    Asm a;
    a.push("b");
    newBitmap(a, 3, 3, false, 0).op(kSetVar);
    a.push("seed", 0).op(kSetVar);
    for (int round = 0; round < 10; ++round) {
        a.push("seed");
        a.push(double(0xFFFF0000u), 1);
        a.push("seed").op(kGetVar);
        a.push(0, 0, 2, "flash").op(kGetVar).push("geom").op(kGetMember).push("Point").op(kNewMethod);
        a.push("b").op(kGetVar).push("rectangle").op(kGetMember);
        a.push("b").op(kGetVar);
        a.push(6, "b").op(kGetVar).push("pixelDissolve").op(kCallMethod).op(kSetVar);
        // Count the red pixels.
        a.push("n", 0).op(kSetVar);
        for (int i = 0; i < 9; ++i) {
            a.push("n").push("n").op(kGetVar);
            call(a, "b", "getPixel", i % 3, i / 3).push(double(0xFF0000)).op(0x49); // Equals2
            a.op(0x47).op(kSetVar);                                                 // Add2
        }
        a.push("n").op(kGetVar).trace();
    }
    call(a, "b", "pixelDissolve", 1).trace(); // too few arguments
    EXPECT_EQ(run(a), (QStringList{"2", "3", "4", "5", "6", "7", "8", "9", "9", "9", "-1"}));
}

TEST(BitmapDataScript, DrawPaintsAClipInItsOwnCoordinates)
{
    // A 10 x 10 red square drawn in a clip placed at (50, 0): draw() ignores the placement.
    Asm a;
    call(a, "_root", "createEmptyMovieClip", "m", 1).op(kPop);
    a.push("m").op(kGetVar).push("_x", 50).op(0x4F); // SetMember
    call(a, "m", "beginFill", double(0xFF0000)).op(kPop);
    call(a, "m", "moveTo", 0, 0).op(kPop);
    call(a, "m", "lineTo", 10, 0).op(kPop);
    call(a, "m", "lineTo", 10, 10).op(kPop);
    call(a, "m", "lineTo", 0, 10).op(kPop);
    call(a, "m", "endFill").op(kPop);
    a.push("b");
    newBitmap(a, 20, 20, false, double(0xFFFFFFFFu)).op(kSetVar);
    a.push("m").op(kGetVar);
    a.push(1, "b").op(kGetVar).push("draw").op(kCallMethod).op(kPop);
    call(a, "b", "getPixel", 5, 5).trace();
    call(a, "b", "getPixel", 15, 15).trace();
    EXPECT_EQ(run(a), (QStringList{QString::number(0xFF0000), QString::number(0xFFFFFF)}));
}
