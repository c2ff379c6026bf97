// The test SWF writer against bytes worked out by hand from the format's bit layouts: if the
// builder were wrong here, every engine test built on it would test the wrong thing.

#include "swfbuilder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

#include <functional>

using namespace swftest;

namespace {

// Readable test names from the case descriptions.
std::string testName(const char* description)
{
    // GoogleTest refuses odd characters and duplicate names, so descriptions must still differ
    // after the replacement. The cast matters because isalnum is undefined for negative char
    // values.
    std::string name;
    for (const char* c = description; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

// fromHex skips characters that aren't hex digits, so expected strings may use spaces to group
// fields.
QByteArray hex(const char* h) { return QByteArray::fromHex(h); }

struct EncodingCase {
    const char* name;
    // A callable, so that the writer runs inside the test body and not while the static table is
    // being initialised.
    std::function<QByteArray()> produce;
    const char* expectedHex;
};

// Failure messages and test lists name a case by its description.
void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.name; }

class BuilderEncoding : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(BuilderEncoding, MatchesHandMadeBytes)
{
    const EncodingCase& c = GetParam();
    // Both sides go through toHex(' '), so a mismatch prints as spaced hex digits and letter case
    // in the table doesn't matter.
    EXPECT_EQ(c.produce().toHex(' '), hex(c.expectedHex).toHex(' ')) << c.name;
}

// Short tag headers hold code << 6 | length in 16 bits: code 1 with length 0 is 0x0040, stored as
// 40 00. A length field of 63 announces a 32-bit length after it, which is why a body of exactly
// 63 bytes already needs the long form.
const EncodingCase kEncodingCases[] = {
    {"bit fields pack from the high bit and pad with zeros",
     [] {
         // 101, 1, 1111 and 1 join to 10111111 1, and seven zero bits fill the second byte: bf 80.
         Writer w;
         w.ub(5, 3);
         w.ub(1, 1);
         w.sb(-1, 4);
         w.ub(1, 1);
         return w.bytes();
     },
     "bf80"},
    {"byte writes align and are little-endian",
     [] {
         // The lone bit is padded to 80 before the 16-bit value starts on the next byte.
         Writer w;
         w.ub(1, 1);
         w.u16(0x1234);
         w.u32(0xa1b2c3d4);
         return w.bytes();
     },
     "803412d4c3b2a1"},
    {"fixed-point bit field",
     [] {
         // 1.5 * 65536 = 0x18000, written in 18 bits with a leading zero and then six padding
         // bits.
         Writer w;
         w.fb(1.5, 18);
         return w.bytes();
     },
     "600000"},
    {"8.8 and 16.16 fixed bytes",
     [] {
         // -1.5 * 256 = -384, or 0xfe80, and 2.25 * 65536 = 0x00024000; both go out low byte
         // first.
         Writer w;
         w.fixed8(-1.5);
         w.fixed16(2.25);
         return w.bytes();
     },
     "80fe00400200"},
    {"550 x 400 px stage rectangle",
     [] {
         // 11000 takes 14 bits plus a sign, so the width field is 15 and the record is 5 + 4 * 15
         // = 65 bits, padded to 9 bytes.
         Writer w;
         writeRect(w, {0, 11000, 0, 8000});
         return w.bytes();
     },
     "7800055f00000fa000"},
    {"translate-only matrix with a negative term",
     [] {
         // Two clear flags leave out scale and skew. 200 needs 9 bits with its sign, and -40
         // shares that width: 2 + 5 + 18 = 25 bits, padded to 4 bytes.
         Writer w;
         Matrix m;
         m.tx = 200;
         m.ty = -40;
         writeMatrix(w, m);
         return w.bytes();
     },
     "12c8ec00"},
    {"identity matrix is one byte",
     [] {
         Writer w;
         writeMatrix(w, Matrix{});
         return w.bytes();
     },
     "00"},
    {"scale and rotate matrix",
     [] {
         Writer w;
         Matrix m{2, 0.5, -0.5, 2, 0, 0};
         writeMatrix(w, m);
         return w.bytes();
     },
     // 1, 19-bit scales (2.0 = 0x20000), 1, 17-bit skews (0.5, -0.5), 5-bit zero translate
     "cd000020000c500018000000"},
    {"colour transform with alpha, add terms only",
     [] {
         // Flags 1 and 0, width 9 for 255 with its sign, then four 9-bit add terms: 42 bits,
         // padded to 6 bytes.
         Writer w;
         ColorTransform cx;
         cx.rAdd = 255;
         writeColorTransform(w, cx, true);
         return w.bytes();
     },
     "a5fe00000000"},
    {"short tag header", [] { return showFrame(); }, "4000"},
    {"long tag header when forced", [] { return makeTag(39, hex("01020304"), true); }, "ff090400000001020304"},
    {"long tag header from 63 bytes", [] { return makeTag(2, QByteArray(63, '\0')).left(6); }, "bf003f000000"},
    {"PlaceObject2 of a character with an identity matrix", [] { return placeObject2(Place::character(1, 1)); },
     "8606060100010000"},
    {"RemoveObject2", [] { return removeObject2(0x0102); }, "02070201"},
    {"shape with a move, a vertical edge and a curve",
     [] {
         // Edges are stored as differences from the pen: the line keeps just dy = 20. The curve's
         // control point is (-10, 0) from the pen and its end is (0, -20) from the control point.
         ShapeBuilder s(1);
         s.fill1(s.addSolidFill({255, 0, 0, 255}));
         s.moveTo(10, 0).lineTo(10, 20).curveTo(0, 20, 0, 0);
         return s.shapeWithStyle();
     },
     "01 00ff0000 00 10 14aa0745493600 0b00"},
};

INSTANTIATE_TEST_SUITE_P(Builder, BuilderEncoding, ::testing::ValuesIn(kEncodingCases),
                         [](const auto& info) { return testName(info.param.name); });

// Values that need every bit of their field: a field one bit too narrow flips their sign.
TEST(BuilderBits, SignedWidthsHoldTheirExtremes)
{
    // One bit is the sign, so 63 fits in 7 bits while 64 needs 8; the negative side reaches one
    // further, to -64.
    struct {
        int32_t value;
        int bits;
    } cases[] = {{0, 1}, {-1, 1}, {1, 2}, {-2, 2}, {63, 7}, {-64, 7}, {64, 8}, {-65, 8}};
    for (auto c : cases)
        EXPECT_EQ(Writer::bitsForSigned(c.value), c.bits) << c.value;
}

uint32_t readU32(const QByteArray& b, int at)
{
    // Going through uint8_t stops a byte of 0x80 or more from being sign-extended over the higher
    // bytes. The caller must make sure that at + 3 is inside the array.
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16
           | uint32_t(uint8_t(b[at + 3])) << 24;
}

MovieBuilder twoFrameMovie()
{
    MovieBuilder m;
    m.version = 8;
    m.add(setBackgroundColor({1, 2, 3, 255}))
        .add(solidRectShape(1, {0, 200, 0, 200}, {255, 0, 0, 255}))
        .add(placeObject2(Place::character(1, 1)))
        .add(showFrame())
        .add(removeObject2(1))
        .add(showFrame());
    return m;
}

TEST(BuilderContainer, UncompressedHeaderCountsFramesAndLength)
{
    QByteArray file = twoFrameMovie().build(Container::Fws);
    // Stops here on a short file, since the reads below index into it without checks.
    ASSERT_GT(file.size(), 21);
    EXPECT_EQ(file.left(4), QByteArray("FWS\x08", 4));
    EXPECT_EQ(readU32(file, 4), uint32_t(file.size()));
    // 200 x 150 px stage rectangle (5-bit width field of 13), then 24.0 fps and 2 frames.
    int rectBytes = (5 + 4 * 13 + 7) / 8;
    EXPECT_EQ(file.mid(8 + rectBytes, 4), hex("00180200"));
    EXPECT_EQ(file.right(2), hex("0000")); // End tag
}

TEST(BuilderContainer, ZlibBodyInflatesToTheUncompressedBody)
{
    MovieBuilder m = twoFrameMovie();
    QByteArray plain = m.build(Container::Fws);
    QByteArray file = m.build(Container::Cws);
    EXPECT_EQ(file.left(4), QByteArray("CWS\x08", 4));
    EXPECT_EQ(readU32(file, 4), uint32_t(plain.size()));
    // Sized to the expected body, the file without its 8 header bytes; a longer result would make
    // uncompress fail instead of passing unnoticed.
    QByteArray out(plain.size() - 8, '\0');
    uLongf outLen = uLongf(out.size());
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &outLen,
                         reinterpret_cast<const Bytef*>(file.constData() + 8), uLong(file.size() - 8)),
              Z_OK);
    EXPECT_EQ(out.left(qsizetype(outLen)), plain.mid(8));
}

// Decodes a ZWS file's payload the way a reader must: properties plus raw LZMA1 data.
TEST(BuilderContainer, LzmaLayoutDecodesWithItsOwnProperties)
{
    MovieBuilder m = twoFrameMovie();
    QByteArray plain = m.build(Container::Fws);
    QByteArray file = m.build(Container::Zws);
    EXPECT_EQ(file.left(4), QByteArray("ZWS\x08", 4));
    EXPECT_EQ(readU32(file, 4), uint32_t(plain.size()));
    // 8 header bytes, 4 for the compressed length and 5 of LZMA properties come before the data.
    ASSERT_GE(file.size(), 17);
    EXPECT_EQ(readU32(file, 8), uint32_t(file.size() - 17)); // compressed length: data after properties

    lzma_filter filters[2];
    filters[0].id = LZMA_FILTER_LZMA1;
    filters[0].options = nullptr;
    ASSERT_EQ(lzma_properties_decode(&filters[0], nullptr, reinterpret_cast<const uint8_t*>(file.constData() + 12), 5),
              LZMA_OK);
    filters[1].id = LZMA_VLI_UNKNOWN;
    lzma_stream strm = LZMA_STREAM_INIT;
    ASSERT_EQ(lzma_raw_decoder(&strm, filters), LZMA_OK);
    // The options were allocated by lzma_properties_decode and are the caller's to free, once the
    // decoder has been set up from them.
    free(filters[0].options);
    // The 64 spare bytes let surplus output show up in the comparison instead of being cut off.
    QByteArray out(plain.size() + 64, '\0');
    strm.next_in = reinterpret_cast<const uint8_t*>(file.constData() + 17);
    strm.avail_in = size_t(file.size() - 17);
    strm.next_out = reinterpret_cast<uint8_t*>(out.data());
    strm.avail_out = size_t(out.size());
    // Raw LZMA1 data carries no size, so LZMA_STREAM_END also shows that the writer put an end
    // marker there.
    lzma_ret ret = lzma_code(&strm, LZMA_FINISH);
    size_t produced = size_t(out.size()) - strm.avail_out;
    lzma_end(&strm);
    EXPECT_EQ(ret, LZMA_STREAM_END);
    EXPECT_EQ(out.left(qsizetype(produced)), plain.mid(8));
}

TEST(BuilderContainer, SpriteFrameCountAndEnd)
{
    QByteArray sprite = defineSprite(7, {showFrame(), showFrame(), showFrame()});
    // Long header (6 bytes), id, frame count, three ShowFrames, End.
    EXPECT_EQ(sprite.mid(6), hex("0700 0300 4000 4000 4000 0000"));
    EXPECT_EQ(countShowFrames(sprite + showFrame()), 1); // a sprite's frames are not the root's
}

} // namespace
