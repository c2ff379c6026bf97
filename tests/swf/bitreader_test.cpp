/*
 * Checks the bit-level reader on short byte strings whose values can be worked out by hand, then
 * reads back records produced by the test writer. Bit fields, byte-aligned integers, strings and
 * bounded sub-readers share one position and one overrun mark per reader. Running out of data is
 * not fatal: reads go on and the mark tells the caller.
 */
#include "swf/format/bitreader.h"
#include "swf/format/records.h"

#include "swfbuilder.h"

#include <gtest/gtest.h>

using swf::BitReader;

namespace {

// The reader works on the array's own memory, so the array must outlive it; that is why the tests
// keep theirs in named variables.
BitReader over(const QByteArray& b)
{
    return BitReader(reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size()));
}

TEST(BitReader, BitFieldsReadMostSignificantBitFirst)
{
    struct Case {
        QByteArray bytes;
        int bits;
        bool isSigned;
        int64_t expected;
    };
    const Case cases[] = {
        {QByteArray("\xA0", 1), 3, false, 5}, // 101
        {QByteArray("\xA0", 1), 3, true, -3}, // 101 as two's complement
        {QByteArray("\x7F\xFF", 2), 16, true, 32767},
        {QByteArray("\x80\x00", 2), 16, true, -32768},
        {QByteArray("\xFF\xFF\xFF\xFF", 4), 32, false, 4294967295LL},
        {QByteArray("\xFF\xFF\xFF\xFF", 4), 32, true, -1},
        {QByteArray("\x00", 1), 0, true, 0},
    };
    for (const Case& c : cases) {
        BitReader r = over(c.bytes); // c.bytes outlives r
        // Each branch is widened first. A signed and an unsigned 32-bit branch would otherwise
        // meet in an unsigned type and turn -1 into 4294967295.
        int64_t got = c.isSigned ? int64_t(r.sbits(c.bits)) : int64_t(r.ubits(c.bits));
        EXPECT_EQ(got, c.expected) << "bits " << c.bits;
        EXPECT_FALSE(r.overrun());
    }
}

TEST(BitReader, ByteReadsAlignAndAreLittleEndian)
{
    // Four bits come from F0, its low half is dropped, then 34 12 and 78 56 34 12 follow: 1 + 2 +
    // 4 bytes use up all seven.
    const QByteArray bytes("\xF0\x34\x12\x78\x56\x34\x12", 7);
    BitReader r = over(bytes);
    EXPECT_EQ(r.ubits(4), 0xFu);
    EXPECT_EQ(r.u16(), 0x1234); // the rest of the first byte is skipped
    EXPECT_EQ(r.u32(), 0x12345678u);
    EXPECT_TRUE(r.atEnd());
}

TEST(BitReader, ReadingPastTheEndYieldsZerosAndMarksOverrun)
{
    const QByteArray bytes("\x01", 1);
    BitReader r = over(bytes);
    // The byte present becomes the low half and the missing high byte counts as zero, hence 1 and
    // not 0.
    EXPECT_EQ(r.u16(), 1);
    EXPECT_TRUE(r.overrun());
    EXPECT_EQ(r.u32(), 0u);
    EXPECT_EQ(r.ubits(7), 0u);
    EXPECT_EQ(r.bytes(10).size(), 0);
}

TEST(BitReader, SubReaderIsBoundedToItsLength)
{
    const QByteArray bytes("\x01\x02\x03\x04", 4);
    BitReader r = over(bytes);
    // Taking the sub-reader moves the parent past both bytes at once, so overrunning the
    // sub-reader leaves the parent unmarked.
    BitReader sub = r.sub(2);
    EXPECT_EQ(sub.u8(), 1);
    EXPECT_EQ(sub.u8(), 2);
    EXPECT_EQ(sub.u8(), 0);
    EXPECT_TRUE(sub.overrun());
    EXPECT_FALSE(r.overrun());
    EXPECT_EQ(r.u8(), 3); // the parent went on after the sub-reader's bytes

    const QByteArray one("\x01", 1);
    BitReader shortParent = over(one);
    // Asking for more than is left gives a sub-reader cut to the single byte there is, and the
    // parent takes the overrun mark.
    BitReader longSub = shortParent.sub(100);
    EXPECT_EQ(longSub.size(), 1u);
    EXPECT_TRUE(shortParent.overrun());
}

TEST(BitReader, StringsAndEncodedIntegers)
{
    // The length is explicit because of the embedded zero. Encoded integers carry seven bits per
    // byte, low group first: 80 01 is 0 + (1 << 7) = 128.
    const QByteArray bytes("h\xC3\xA9\0\x80\x01\xFF\xFF\xFF\xFF\x0F", 11);
    BitReader r = over(bytes);
    EXPECT_EQ(r.string(6), QString::fromUtf8("h\xC3\xA9"));
    EXPECT_EQ(r.encodedU32(), 128u);
    EXPECT_EQ(r.encodedU32(), 0xFFFFFFFFu);
    EXPECT_FALSE(r.overrun());

    const QByteArray abc("abc", 3);
    BitReader unterminated = over(abc);
    EXPECT_EQ(unterminated.string(6), QStringLiteral("abc"));
    EXPECT_TRUE(unterminated.overrun());
}

TEST(Records, MatrixAndColourTransformRoundTripThroughTheWriter)
{
    // These fractions are exact in 16.16 fixed point, so the round trip can be compared for
    // equality.
    swf::Matrix m{1.5, -0.25, 0.125, -2.0, -1234, 5678};
    swf::ColorTransform cx{128, 256, 300, 64, -20, 10, 255, -255};
    swftest::Writer w;
    swftest::writeMatrix(w, m);
    swftest::writeColorTransform(w, cx, true);
    swftest::writeRect(w, swf::TwipsRect{-100, 2000, 5, 3000});
    QByteArray bytes = w.bytes();
    BitReader r = over(bytes);
    EXPECT_EQ(swf::readMatrix(r), m);
    EXPECT_EQ(swf::readColorTransform(r, true), cx);
    EXPECT_EQ(swf::readRect(r), (swf::TwipsRect{-100, 2000, 5, 3000}));
    EXPECT_FALSE(r.overrun());
}

} // namespace
