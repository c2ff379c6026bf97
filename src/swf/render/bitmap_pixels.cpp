#include "swf/render/bitmap_pixels.h"

#include <algorithm>
#include <atomic>

namespace swf {
namespace {

std::atomic<int64_t> gBytesInUse{0};
std::atomic<int64_t> gBudget{BitmapPixels::kBudgetBytes};

} // namespace

uint32_t premultiply(uint32_t argb)
{
    const uint32_t a = argb >> 24;
    if (a == 255)
        return argb;
    if (a == 0)
        return 0;
    auto ch = [a](uint32_t c) { return (c * a + 127) / 255; };
    return (a << 24) | (ch((argb >> 16) & 0xFF) << 16) | (ch((argb >> 8) & 0xFF) << 8) | ch(argb & 0xFF);
}

uint32_t unpremultiply(uint32_t pargb)
{
    const uint32_t a = pargb >> 24;
    if (a == 255)
        return pargb;
    if (a == 0)
        return 0;
    auto ch = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + (a - 1) / 2) / a); };
    return (a << 24) | (ch((pargb >> 16) & 0xFF) << 16) | (ch((pargb >> 8) & 0xFF) << 8) | ch(pargb & 0xFF);
}

std::shared_ptr<BitmapPixels> BitmapPixels::create(int width, int height, bool transparent)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    const int64_t bytes = int64_t(width) * int64_t(height) * 4;
    int64_t used = gBytesInUse.load();
    do {
        if (used + bytes > gBudget.load())
            return nullptr;
    } while (!gBytesInUse.compare_exchange_weak(used, used + bytes));
    return std::shared_ptr<BitmapPixels>(new BitmapPixels(width, height, transparent));
}

BitmapPixels::BitmapPixels(int w, int h, bool transparent)
    : width_(w), height_(h), transparent_(transparent), px_(size_t(w) * size_t(h), 0)
{}

BitmapPixels::~BitmapPixels() { gBytesInUse -= int64_t(width_) * int64_t(height_) * 4; }

int64_t BitmapPixels::bytesInUse() { return gBytesInUse.load(); }

int64_t BitmapPixels::budget() { return gBudget.load(); }

void BitmapPixels::setBudget(int64_t bytes) { gBudget = bytes; }

uint32_t BitmapPixels::read(int x, int y) const
{
    const uint32_t p = at(x, y);
    return transparent_ ? unpremultiply(p) : p;
}

uint32_t BitmapPixels::encode(uint32_t argb) const { return transparent_ ? premultiply(argb) : (argb | 0xFF000000u); }

void BitmapPixels::write(int x, int y, uint32_t argb)
{
    at(x, y) = encode(argb);
    ++generation;
}

} // namespace swf
