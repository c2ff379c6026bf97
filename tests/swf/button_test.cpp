/*
 * Builds button tags by hand and checks what a loaded movie makes of them: which state records are
 * drawn, and whether button actions count as script. The tag builder covers both button versions,
 * and the square shapes it refers to by id are added to the movie before it. One test compares
 * rendered pixels, the other needs just the loaded movie's information.
 */
#include "core_test_support.h"

using namespace swftest;
using coretest::load;
using coretest::rgb;

namespace {

// One character shown in the states whose bits are set; 0x06 is over and down together. The colour
// transform is written for version 2 alone.
struct Record {
    uint8_t states; // 1 up, 2 over, 4 down, 8 hit test
    uint16_t characterId;
    uint16_t depth;
    Matrix matrix;
    ColorTransform cx;
};

QByteArray defineButton(int version, uint16_t id, const std::vector<Record>& records, const QByteArray& actions = {})
{
    Writer w;
    w.u16(id);
    if (version == 2) {
        w.u8(0);
        w.u16(actions.isEmpty() ? 0 : uint16_t(2 + 0)); // patched below when actions follow
    }
    QByteArray head = w.bytes();
    // Records get their own writer because the action offset depends on their total size.
    Writer r;
    for (const Record& rec : records) {
        r.u8(rec.states);
        r.u16(rec.characterId);
        r.u16(rec.depth);
        writeMatrix(r, rec.matrix);
        if (version == 2)
            writeColorTransform(r, rec.cx, true);
    }
    // A zero where a state byte would stand ends the record list.
    r.u8(0);
    QByteArray recs = r.bytes();
    // The head holds the id in bytes 0-1, a flag byte in 2 and the offset in 3-4, low byte first.
    // The placeholder is replaced now that the size is known.
    if (version == 2 && !actions.isEmpty()) {
        uint16_t offset = uint16_t(2 + recs.size()); // from the offset field to the first action
        head[3] = char(offset & 0xFF);
        head[4] = char(offset >> 8);
    }
    return makeTag(version == 2 ? 34 : 7, head + recs + actions, true);
}

// Squares of 1000 twips, or 50 px: id 1 red, 2 blue, 3 green.
std::vector<QByteArray> shapes()
{
    return {solidRectShape(1, TwipsRect{0, 1000, 0, 1000}, Rgba{255, 0, 0, 255}),
            solidRectShape(2, TwipsRect{0, 1000, 0, 1000}, Rgba{0, 0, 255, 255}),
            solidRectShape(3, TwipsRect{0, 1000, 0, 1000}, Rgba{0, 255, 0, 255})};
}

TEST(Button, DrawsItsUpStateOnly)
{
    for (int version : {1, 2}) {
        MovieBuilder b;
        b.add(setBackgroundColor(Rgba{255, 255, 255, 255}));
        for (const QByteArray& s : shapes())
            b.add(s);
        // Up: red at (0,0) and blue moved to (60,0) px; over/down: green; hit: blue at (0,60).
        ColorTransform dimRed{128, 256, 256, 256, 0, 0, 0, 0};
        b.add(defineButton(version, 10,
                           {{0x01, 1, 1, Matrix{}, version == 2 ? dimRed : ColorTransform{}},
                            {0x01, 2, 2, translatePx(60, 0), {}},
                            {0x06, 3, 3, Matrix{}, {}},
                            {0x08, 2, 4, translatePx(0, 60), {}}}));
        // The button sits at (10, 10), which shifts its records: red covers 10 to 60 px, blue
        // starts at x = 70, and the hit square at y = 70.
        b.add(placeObject2(Place::character(10, 1, translatePx(10, 10)))).add(showFrame());
        auto movie = load(b.build());
        EXPECT_EQ(movie->info().script, swf::ScriptKind::None) << "v" << version;
        QImage img = coretest::render(movie);
        // 255 * 128 / 256 = 127.5, and the fraction is dropped.
        QRgb upRed = version == 2 ? qRgb(127, 0, 0) : qRgb(255, 0, 0);
        EXPECT_EQ(img.pixel(30, 30), upRed) << "v" << version << " " << rgb(img.pixel(30, 30));
        EXPECT_EQ(img.pixel(90, 30), qRgb(0, 0, 255)) << "v" << version;
        EXPECT_EQ(img.pixel(30, 90), qRgb(255, 255, 255)) << "v" << version; // hit area is never drawn
    }
}

TEST(Button, ActionsMarkTheMovieAsScripted)
{
    MovieBuilder b;
    for (const QByteArray& s : shapes())
        b.add(s);
    // BUTTONCONDACTION: size 0 (last), condition word, ActionStop, ActionEnd.
    b.add(defineButton(2, 10, {{0x01, 1, 1, Matrix{}, {}}}, QByteArray("\0\0\x08\0\x07\0", 6)));
    b.add(placeObject2(Place::character(10, 1))).add(showFrame());
    EXPECT_EQ(load(b.build())->info().script, swf::ScriptKind::As12);
}

} // namespace
