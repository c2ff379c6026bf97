// Script bitmaps' pixel store: the premultiplied rounding scripts read back, opaque bitmaps, and
// the shared memory budget.

#include "swf/render/bitmap_pixels.h"

#include <gtest/gtest.h>

#include <vector>

using swf::BitmapPixels;

TEST(BitmapPixels, ReadsBackWithThePlayersRounding)
{
    struct Case {
        uint32_t written;
        uint32_t read;
    };
    // Values the original player prints after setPixel32/getPixel32 on a transparent bitmap.
    const Case cases[] = {
        {0x12345678, 0x12395571}, // low alpha: channels come back coarse
        {0xAABBCCDD, 0xAABBCCDC}, // a half rounds down on the way back
        {0x80FFFFFF, 0x80FFFFFF}, {0x80BBBBBB, 0x80BBBBBB},
        {0x01FFFFFF, 0x01FFFFFF}, {0x00FFFFFF, 0x00000000}, // invisible pixels lose their colour
        {0xFF123456, 0xFF123456},
    };
    auto px = BitmapPixels::create(1, 1, true);
    ASSERT_TRUE(px);
    for (const Case& c : cases) {
        px->write(0, 0, c.written);
        EXPECT_EQ(px->read(0, 0), c.read) << std::hex << c.written;
    }
}

TEST(BitmapPixels, OpaqueBitmapsForceFullAlpha)
{
    auto px = BitmapPixels::create(2, 1, false);
    ASSERT_TRUE(px);
    px->write(0, 0, 0x00FFFFFF);
    px->write(1, 0, 0x80BBBBBB);
    EXPECT_EQ(px->read(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(px->read(1, 0), 0xFFBBBBBBu);
}

TEST(BitmapPixels, RefusesSizesAndTotalsBeyondTheBudget)
{
    EXPECT_FALSE(BitmapPixels::create(0, 5, true));
    EXPECT_FALSE(BitmapPixels::create(5, -1, true));
    const int64_t before = BitmapPixels::bytesInUse();
    const int64_t saved = BitmapPixels::budget();
    // Room for ten 64 x 64 bitmaps (16 KiB each) beside what other bitmaps hold.
    const int64_t each = 64 * 64 * 4;
    BitmapPixels::setBudget(before + 10 * each + each / 2);
    std::vector<std::shared_ptr<BitmapPixels>> held;
    for (int i = 0; i < 100; ++i) {
        auto px = BitmapPixels::create(64, 64, true);
        if (!px)
            break;
        held.push_back(std::move(px));
    }
    EXPECT_EQ(held.size(), 10u);
    EXPECT_FALSE(BitmapPixels::create(64, 64, true));
    EXPECT_TRUE(BitmapPixels::create(8, 8, true)); // a small one still fits
    // Freed bitmaps give their share back.
    held.clear();
    EXPECT_EQ(BitmapPixels::bytesInUse(), before);
    EXPECT_TRUE(BitmapPixels::create(64, 64, true));
    BitmapPixels::setBudget(saved);
}
