#pragma once
// Pixels a script owns (a BitmapData): premultiplied ARGB words, row after row, as the original
// player keeps them, so that reading a pixel back gives the same rounding a movie expects. All such
// pixels share one memory budget: a movie that asks for thousands of huge bitmaps gets refusals
// instead of exhausting memory.

#include <cstdint>
#include <memory>
#include <vector>

namespace swf {

class BitmapPixels {
public:
    // Null when the size is not positive or the shared budget cannot hold it.
    static std::shared_ptr<BitmapPixels> create(int width, int height, bool transparent);
    ~BitmapPixels();
    BitmapPixels(const BitmapPixels&) = delete;
    BitmapPixels& operator=(const BitmapPixels&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    bool transparent() const { return transparent_; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    uint32_t& at(int x, int y) { return px_[size_t(y) * size_t(width_) + size_t(x)]; }
    uint32_t at(int x, int y) const { return px_[size_t(y) * size_t(width_) + size_t(x)]; }
    std::vector<uint32_t>& words() { return px_; }
    const std::vector<uint32_t>& words() const { return px_; }

    // A pixel as scripts read it (straight colour when transparent, the stored word otherwise).
    uint32_t read(int x, int y) const;
    // Stores a straight ARGB colour (alpha forced opaque on opaque bitmaps).
    void write(int x, int y, uint32_t argb);
    // The stored word for a straight colour on this bitmap.
    uint32_t encode(uint32_t argb) const;

    // Bumped on every change so that drawings made from the pixels know when to refresh.
    uint64_t generation = 0;

    // Bytes all live bitmaps take, and the most they may take together (a host may lower it).
    static int64_t bytesInUse();
    static constexpr int64_t kBudgetBytes = int64_t(512) << 20;
    static int64_t budget();
    static void setBudget(int64_t bytes);

private:
    BitmapPixels(int w, int h, bool transparent);
    int width_;
    int height_;
    bool transparent_;
    std::vector<uint32_t> px_;
};

// Premultiplies a straight ARGB colour, rounding to nearest.
uint32_t premultiply(uint32_t argb);
// Back to straight colour, rounding the way the original player does (halves go down).
uint32_t unpremultiply(uint32_t pargb);

} // namespace swf
