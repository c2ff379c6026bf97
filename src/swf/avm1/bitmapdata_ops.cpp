// BitmapData methods that make or move many pixels: noise, comparisons and hit tests, copies
// between bitmaps, merges, palette maps and scrolling.

#include "swf/avm1/bitmapdata.h"

#include "swf/avm1/internal.h"
#include "swf/render/bitmap_pixels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace swf::avm1 {
namespace {

// Null when the method runs on something that is not a BitmapData, because dynamic_cast gives null
// both for another class and for a null pointer. The methods below reach it through live(), which
// adds the check for pixels.
BitmapDataObject* self(CallArgs& c) { return dynamic_cast<BitmapDataObject*>(c.thisValue.object()); }

// Gate the methods pass before they look at their arguments: null covers both a wrong `this` and a
// bitmap without pixels, and the callers answer it with -1. The result is a bare pointer into the
// object's shared_ptr, so it must not be kept beyond the call.
BitmapPixels* live(CallArgs& c)
{
    BitmapDataObject* b = self(c);
    return b && b->pixels ? b->pixels.get() : nullptr;
}

// Going through toInt32 lets a colour above 0x7FFFFFFF, such as 0xFF00FF00, keep its 32 bits: it
// wraps to a negative integer and the cast brings the same bits back.
uint32_t toColor(Vm& vm, const Value& v) { return uint32_t(vm.toInt32(v)); }

// The player's random numbers for noise: the Park-Miller minimal standard generator, whose
// sequence the original player's noise output follows exactly.
class ParkMiller {
public:
    // Positive seeds are used as they are, the others become 1 - seed: 0 gives 1 and -5 gives 6.
    // The subtraction runs in 64 bits because 1 minus the lowest int32 does not fit in 32; that
    // seed gives 2147483649, which reduces to 2.
    explicit ParkMiller(int32_t seed) : state_(seed <= 0 ? uint32_t(1 - int64_t(seed)) % kModulus : uint32_t(seed))
    {
        // Zero would multiply to zero for ever, so the seed -2147483646, which reduces to exactly
        // 0, starts from 1.
        if (state_ == 0)
            state_ = 1;
    }
    uint32_t next()
    {
        // The product needs 64 bits, as a 31-bit state times 16807 overflows 32. From state 1 the
        // sequence runs 16807, 282475249 and so on.
        state_ = uint32_t(uint64_t(state_) * 16807u % kModulus);
        return state_;
    }

private:
    static constexpr uint32_t kModulus = 2147483647u;
    uint32_t state_;
};

struct IntRect {
    int x = 0, y = 0, w = 0, h = 0;
};

// Rectangle and point arguments read from the object's own fields, as the player does for
// its geometry arguments (an inherited x does not count).
bool ownRect(Vm& vm, const Value& v, IntRect& r)
{
    Object* o = v.object();
    if (!o)
        return false;
    const char* keys[4] = {"x", "y", "width", "height"};
    int out[4];
    for (int i = 0; i < 4; ++i) {
        // Stops at the first missing field with `r` untouched, since the values gather in `out`
        // until all four are there.
        if (!vm.hasOwn(o, QLatin1String(keys[i])))
            return false;
        out[i] = vm.toInt32(vm.get(o, QLatin1String(keys[i])));
    }
    r = {out[0], out[1], out[2], out[3]};
    return true;
}

// Looser than ownRect: inherited fields count too, and a field is missing when it reads as
// undefined.
bool anyRect(Vm& vm, const Value& v, IntRect& r)
{
    Object* o = v.object();
    if (!o)
        return false;
    const char* keys[4] = {"x", "y", "width", "height"};
    // The fields are read first and converted afterwards, so an object lacking one of them is
    // refused before a conversion runs.
    Value parts[4];
    for (int i = 0; i < 4; ++i) {
        parts[i] = vm.get(o, QLatin1String(keys[i]));
        if (parts[i].isUndefined())
            return false;
    }
    r = {vm.toInt32(parts[0]), vm.toInt32(parts[1]), vm.toInt32(parts[2]), vm.toInt32(parts[3])};
    return true;
}

// The strict point reader, with which hitTest tells a usable point from other arguments. `x` and
// `y` are not written when it returns false, so callers must not read them then.
bool ownPoint(Vm& vm, const Value& v, int& x, int& y)
{
    Object* o = v.object();
    if (!o || !vm.hasOwn(o, QStringLiteral("x")) || !vm.hasOwn(o, QStringLiteral("y")))
        return false;
    x = vm.toInt32(vm.get(o, QStringLiteral("x")));
    y = vm.toInt32(vm.get(o, QStringLiteral("y")));
    return true;
}

// Cannot refuse: a value that is not an object gives (0, 0), which is why the copying methods have
// an error code for a bad rectangle but none for a bad point.
void anyPoint(Vm& vm, const Value& v, int& x, int& y)
{
    x = y = 0;
    if (Object* o = v.object()) {
        x = vm.toInt32(vm.get(o, QStringLiteral("x")));
        y = vm.toInt32(vm.get(o, QStringLiteral("y")));
    }
}

BitmapDataObject* asBitmap(const Value& v) { return dynamic_cast<BitmapDataObject*>(v.object()); }

// Moves the pixels into a new script object with the given prototype; a null pointer becomes
// undefined instead of a bitmap without contents.
Value makeBitmap(Vm& vm, Object* proto, std::shared_ptr<BitmapPixels> px)
{
    if (!px)
        return Value();
    auto* b = vm.heap().make<BitmapDataObject>(proto);
    b->pixels = std::move(px);
    return Value(static_cast<Object*>(b));
}

// Returned signed, so that a negative threshold from a script compares as below 0 and not as a
// huge unsigned number.
int alphaOf(uint32_t word) { return int(word >> 24); }

// --- noise -------------------------------------------------------------------------------------------

// Noise with random alpha stores its channels scaled by a 256ths shift, not the division the
// other writes round with: some colours read back one lower.
uint32_t noisePremultiplied(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    // Full alpha has to bypass the shift below, which would turn 255 into (255 * 255 + 128) >> 8 =
    // 254 and dim opaque colours.
    if (a == 255)
        return 0xFF000000u | (r << 16) | (g << 8) | b;
    // With alpha 254 a channel of 200 gives (50800 + 128) >> 8 = 198, where rounding 50800 / 255
    // gives 199.
    auto ch = [a](uint32_t c) { return (c * a + 128) >> 8; };
    return (a << 24) | (ch(r) << 16) | (ch(g) << 8) | ch(b);
}

Value noise(Vm& vm, CallArgs& c)
{
    BitmapPixels* p = live(c);
    if (!p || c.count() < 1)
        return Value(-1.0);
    ParkMiller rng(vm.toInt32(c.arg(0)));
    const int low = c.count() > 1 ? std::clamp(vm.toInt32(c.arg(1)), 0, 255) : 0;
    const int high = c.count() > 2 ? std::clamp(vm.toInt32(c.arg(2)), 0, 255) : 255;
    // Channel bits are 1 red, 2 green, 4 blue and 8 alpha; the default 7 varies the colours and
    // leaves alpha at 255.
    const uint32_t channels = c.count() > 3 ? uint32_t(vm.toInt32(c.arg(3))) : 7u;
    const bool gray = c.count() > 4 && vm.toBoolean(c.arg(4));
    // Bounds 10 and 20 give a span of 11, so draws run from 10 to 20 inclusive. Reversed bounds
    // fall back to a span of 1, which makes each draw return `low` and keeps the modulo from
    // dividing by zero.
    const uint32_t span = uint32_t(std::max(high - low + 1, 1));
    auto draw = [&]() { return uint32_t(low) + rng.next() % span; };
    const bool alpha = (channels & 8) && p->transparent();
    for (int y = 0; y < p->height(); ++y)
        for (int x = 0; x < p->width(); ++x) {
            uint32_t r = 0, g = 0, b = 0, a = 255;
            if (gray) {
                // One draw serves the three channels, and the colour bits of `channels` are not
                // consulted. Since each draw advances the generator, the number and order of draws
                // per pixel (red, green, blue, alpha) are part of the output for a given seed.
                r = g = b = draw();
            } else {
                if (channels & 1)
                    r = draw();
                if (channels & 2)
                    g = draw();
                if (channels & 4)
                    b = draw();
            }
            if (alpha)
                a = draw();
            // With random alpha the word is stored already multiplied, bypassing encode(), whose
            // rounding would give other colours.
            p->at(x, y) = alpha ? noisePremultiplied(a, r, g, b) : p->encode((a << 24) | (r << 16) | (g << 8) | b);
        }
    // Methods here that write pixels raise `generation` once after their last write; the early
    // returns, which change nothing, leave it alone.
    ++p->generation;
    return Value(0.0);
}

// --- hitTest -----------------------------------------------------------------------------------------

Value hitTest(Vm& vm, CallArgs& c)
{
    BitmapPixels* p = live(c);
    if (!p)
        return Value(-1.0);
    int fx, fy;
    if (!ownPoint(vm, c.arg(0), fx, fy))
        return Value(-2.0);
    // Alpha thresholds are inclusive: a pixel hits when its alpha is at least this value, so with
    // 0 even a fully transparent pixel inside the bitmap hits.
    const int firstAlpha = vm.toInt32(c.arg(1));
    auto hitsFirst = [&](int x, int y) { return p->contains(x, y) && alphaOf(p->at(x, y)) >= firstAlpha; };
    if (BitmapDataObject* other = asBitmap(c.arg(2))) {
        if (!other->pixels)
            return Value(-3.0);
        int sx, sy;
        if (!ownPoint(vm, c.arg(3), sx, sy))
            return Value(-4.0);
        const int secondAlpha = c.count() > 4 ? vm.toInt32(c.arg(4)) : 1;
        const BitmapPixels& q = *other->pixels;
        // The second bitmap's origin in the first one's pixels.
        const int ox = sx - fx, oy = sy - fy;
        // The overlap of both bitmaps in the first one's coordinates. With the first at (10, 10)
        // and the second at (30, 15) the offset is (20, 5), and pixel (20, 5) of the first meets
        // pixel (0, 0) of the second. Bitmaps that do not overlap leave an empty range, and the
        // answer is false.
        const int x0 = std::max(0, ox), y0 = std::max(0, oy);
        const int x1 = std::min(p->width(), ox + q.width()), y1 = std::min(p->height(), oy + q.height());
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (alphaOf(p->at(x, y)) >= firstAlpha && alphaOf(q.at(x - ox, y - oy)) >= secondAlpha)
                    return Value(true);
        return Value(false);
    }
    IntRect r;
    // The rectangle test has to come before the point test, because a rectangle also has its own x
    // and y and would pass as a point. A width or height of zero or less runs no iterations and
    // answers false.
    if (ownRect(vm, c.arg(2), r)) {
        for (int y = r.y - fy; y < r.y - fy + r.h; ++y)
            for (int x = r.x - fx; x < r.x - fx + r.w; ++x)
                if (hitsFirst(x, y))
                    return Value(true);
        return Value(false);
    }
    int px, py;
    if (ownPoint(vm, c.arg(2), px, py))
        return Value(hitsFirst(px - fx, py - fy));
    return Value(-3.0);
}

// --- compare -----------------------------------------------------------------------------------------

Value compare(Vm& vm, CallArgs& c)
{
    BitmapPixels* p = live(c);
    if (!p)
        return Value(-1.0);
    BitmapDataObject* other = asBitmap(c.arg(0));
    if (!other || !other->pixels)
        return Value(-2.0);
    const BitmapPixels& q = *other->pixels;
    if (q.width() != p->width())
        return Value(-3.0);
    if (q.height() != p->height())
        return Value(-4.0);
    // The result is created transparent whatever the inputs are, because its alpha carries part of
    // the answer: 0 marks equal pixels.
    std::shared_ptr<BitmapPixels> out = BitmapPixels::create(p->width(), p->height(), true);
    if (!out)
        return Value();
    bool same = true;
    for (int y = 0; y < p->height(); ++y)
        for (int x = 0; x < p->width(); ++x) {
            const uint32_t a = p->read(x, y), b = q.read(x, y);
            uint32_t d = 0;
            if ((a & 0xFFFFFF) != (b & 0xFFFFFF)) {
                // Differences wrap within 8 bits: 0x10 against 0x20 gives 0xF0. Without the final
                // mask the borrow would spill into the neighbouring channels.
                auto ch = [&](int s) { return (((a >> s) & 0xFF) - ((b >> s) & 0xFF)) & 0xFF; };
                d = 0xFF000000u | (ch(16) << 16) | (ch(8) << 8) | ch(0);
            } else if ((a >> 24) != (b >> 24)) {
                // Reached when the colours agree and the alphas do not: 0x80 against 0xFF gives
                // 0x81, stored with white as 0x81FFFFFF. Both branches produce a non-zero word,
                // which is what lets `d` stand for "different" below.
                d = ((((a >> 24) - (b >> 24)) & 0xFF) << 24) | 0xFFFFFF;
            }
            if (d)
                same = false;
            out->at(x, y) = premultiply(d);
        }
    // Identical bitmaps answer with the number 0 and the result bitmap is dropped, so a script
    // must check what kind of value it got.
    if (same)
        return Value(0.0);
    return makeBitmap(vm, c.thisValue.object()->proto(), std::move(out));
}

// --- copies -------------------------------------------------------------------------------------------

// The part of `src`'s rectangle that lands inside both bitmaps when its corner goes to (dx, dy).
struct CopyArea {
    int sx = 0, sy = 0, dx = 0, dy = 0, w = 0, h = 0;
};

// A pixel as the channel operations see it: an opaque bitmap reads with full alpha.
uint32_t readWithAlpha(const BitmapPixels& b, int x, int y)
{
    return b.read(x, y) | (b.transparent() ? 0 : 0xFF000000u);
}

// The source part of `a` read out before anything is written, so that a bitmap working on itself
// reads its old pixels.
std::vector<uint32_t> sourceWords(const BitmapPixels& src, const CopyArea& a)
{
    std::vector<uint32_t> buf(size_t(a.w) * size_t(a.h));
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x)
            buf[size_t(y) * size_t(a.w) + size_t(x)] = readWithAlpha(src, a.sx + x, a.sy + y);
    return buf;
}

// Trims `r` and its target corner together, so that each remaining source pixel still lands where
// it would have without clipping. `r` is a copy, which leaves the caller's rectangle as the script
// gave it, and `a` is written only when at least one pixel remains.
bool copyArea(const BitmapPixels& src, const BitmapPixels& dst, IntRect r, int dx, int dy, CopyArea& a)
{
    // Clip against the source...
    if (r.x < 0) {
        // Cutting the left edge moves the target by the same amount: x = -5 with width 20 and
        // target 0 becomes x = 0, width 15, target 5. This must precede the destination clip,
        // which works on the shifted target.
        dx -= r.x;
        r.w += r.x;
        r.x = 0;
    }
    if (r.y < 0) {
        dy -= r.y;
        r.h += r.y;
        r.y = 0;
    }
    r.w = std::min(r.w, src.width() - r.x);
    r.h = std::min(r.h, src.height() - r.y);
    // ...and against the destination.
    if (dx < 0) {
        // The mirror case: a target of -3 skips the first 3 source columns and shortens the width
        // by 3.
        r.x -= dx;
        r.w += dx;
        dx = 0;
    }
    if (dy < 0) {
        r.y -= dy;
        r.h += dy;
        dy = 0;
    }
    r.w = std::min(r.w, dst.width() - dx);
    r.h = std::min(r.h, dst.height() - dy);
    // A rectangle wholly outside either bitmap arrives here with a size of zero or less, so this
    // one test covers those cases as well as an empty rectangle.
    if (r.w <= 0 || r.h <= 0)
        return false;
    a = {r.x, r.y, dx, dy, r.w, r.h};
    return true;
}

// Source-over on premultiplied words.
uint32_t over(uint32_t src, uint32_t dst)
{
    const uint32_t sa = src >> 24;
    if (sa == 255)
        return src;
    if (sa == 0)
        return dst;
    uint32_t out = 0;
    // Treats alpha like the other channels. Half red 0x80800000 over opaque blue 0xFF0000FF gives
    // blue (255 * 127 + 127) / 255 = 127 and alpha 128 + 127 = 255, in all 0xFF80007F. The cap at
    // 255 keeps a channel larger than its alpha from carrying into the next one.
    for (int s = 0; s < 32; s += 8) {
        const uint32_t sc = (src >> s) & 0xFF, dc = (dst >> s) & 0xFF;
        out |= std::min<uint32_t>(255, sc + (dc * (255 - sa) + 127) / 255) << s;
    }
    return out;
}

Value copyPixels(Vm& vm, CallArgs& c)
{
    BitmapPixels* p = live(c);
    if (!p || c.count() < 3)
        return Value(-1.0);
    BitmapDataObject* srcObj = asBitmap(c.arg(0));
    if (!srcObj || !srcObj->pixels)
        return Value(-2.0);
    IntRect r;
    if (!anyRect(vm, c.arg(1), r))
        return Value(-3.0);
    int dx, dy;
    anyPoint(vm, c.arg(2), dx, dy);
    std::shared_ptr<BitmapPixels> alphaBmp;
    int ax = 0, ay = 0;
    if (BitmapDataObject* a = asBitmap(c.arg(3)); a && a->pixels) {
        alphaBmp = a->pixels;
        anyPoint(vm, c.arg(4), ax, ay);
    }
    const bool merge = c.count() > 5 && vm.toBoolean(c.arg(5));
    const BitmapPixels& src = *srcObj->pixels;
    // From here `a` is the clipped area while `r` stays the rectangle as asked for; the alpha
    // bitmap's position below needs both.
    CopyArea a;
    if (!copyArea(src, *p, r, dx, dy, a))
        return Value();
    // Copy through a buffer: source and destination may be the same bitmap.
    std::vector<uint32_t> buf(size_t(a.w) * size_t(a.h));
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x) {
            uint32_t v = src.at(a.sx + x, a.sy + y);
            if (!src.transparent())
                v |= 0xFF000000u;
            if (alphaBmp) {
                // The alpha bitmap is lined up with the unclipped rectangle: with r.x = -5 the
                // first copied column has a.sx = 0 and reads alpha column ax + 5. Outside the
                // alpha bitmap the mask is 0 and the pixel becomes transparent.
                const int mx = ax + (a.sx + x - r.x), my = ay + (a.sy + y - r.y);
                const uint32_t m = alphaBmp->contains(mx, my) ? alphaBmp->at(mx, my) >> 24 : 0;
                // The alpha is scaled on the straight colour and the result premultiplied again,
                // so that the colour channels follow the new alpha. Alpha 200 under a mask of 128
                // becomes (25600 + 127) / 255 = 100.
                const uint32_t s = unpremultiply(v);
                v = premultiply((((s >> 24) * m + 127) / 255) << 24 | (s & 0xFFFFFF));
            }
            buf[size_t(y) * size_t(a.w) + size_t(x)] = v;
        }
    // A transparent destination is overwritten, source alpha included, unless the script asked for
    // merging or gave an alpha bitmap. An opaque destination is composited in any case, as it has
    // no alpha to store.
    const bool blend = p->transparent() ? (merge || alphaBmp) : true;
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x) {
            uint32_t v = buf[size_t(y) * size_t(a.w) + size_t(x)];
            uint32_t& d = p->at(a.dx + x, a.dy + y);
            if (blend && (merge || alphaBmp || !p->transparent()))
                v = over(v, p->transparent() ? d : (d | 0xFF000000u));
            if (!p->transparent())
                v = (v & 0xFFFFFF) | 0xFF000000u;
            d = v;
        }
    ++p->generation;
    return Value();
}

Value copyChannel(Vm& vm, CallArgs& c)
{
    BitmapPixels* p = live(c);
    if (!p || c.count() < 5)
        return Value(-1.0);
    BitmapDataObject* srcObj = asBitmap(c.arg(0));
    if (!srcObj || !srcObj->pixels)
        return Value(-2.0);
    IntRect r;
    if (!anyRect(vm, c.arg(1), r))
        return Value(-3.0);
    int dx, dy;
    anyPoint(vm, c.arg(2), dx, dy);
    const uint32_t from = uint32_t(vm.toInt32(c.arg(3))), to = uint32_t(vm.toInt32(c.arg(4)));
    // Accepts exactly one channel bit. A combination such as 3, or 0, gives -1, and the call then
    // ends without touching the bitmap.
    auto shiftOf = [](uint32_t ch) {
        switch (ch) {
        case 1:
            return 16;
        case 2:
            return 8;
        case 4:
            return 0;
        case 8:
            return 24;
        default:
            return -1;
        }
    };
    const int fs = shiftOf(from), ts = shiftOf(to);
    const BitmapPixels& src = *srcObj->pixels;
    CopyArea a;
    if (fs < 0 || ts < 0 || !copyArea(src, *p, r, dx, dy, a))
        return Value();
    const std::vector<uint32_t> buf = sourceWords(src, a);
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x) {
            const uint32_t v = (buf[size_t(y) * size_t(a.w) + size_t(x)] >> fs) & 0xFF;
            // An opaque destination has no alpha to replace, so its pixels stay as they are.
            if (ts == 24 && !p->transparent())
                continue;
            uint32_t d = readWithAlpha(*p, a.dx + x, a.dy + y);
            // Clears the target channel and puts the source value there, leaving the other three
            // alone: from 4 to 1 moves the source's blue into the destination's red.
            d = (d & ~(0xFFu << ts)) | (v << ts);
            p->at(a.dx + x, a.dy + y) = p->encode(d);
        }
    ++p->generation;
    return Value();
}

Value merge(Vm& vm, CallArgs& c)
{
    BitmapPixels* p = live(c);
    if (!p || c.count() < 7)
        return Value(-1.0);
    BitmapDataObject* srcObj = asBitmap(c.arg(0));
    if (!srcObj || !srcObj->pixels)
        return Value(-2.0);
    IntRect r;
    if (!anyRect(vm, c.arg(1), r))
        return Value(-3.0);
    int dx, dy;
    anyPoint(vm, c.arg(2), dx, dy);
    const int mul[4] = {vm.toInt32(c.arg(3)), vm.toInt32(c.arg(4)), vm.toInt32(c.arg(5)), vm.toInt32(c.arg(6))};
    const BitmapPixels& src = *srcObj->pixels;
    CopyArea a;
    if (!copyArea(src, *p, r, dx, dy, a))
        return Value();
    const std::vector<uint32_t> buf = sourceWords(src, a);
    const int shifts[4] = {16, 8, 0, 24};
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x) {
            const uint32_t s = buf[size_t(y) * size_t(a.w) + size_t(x)];
            const uint32_t d = readWithAlpha(*p, a.dx + x, a.dy + y);
            uint32_t out = 0;
            for (int i = 0; i < 4; ++i) {
                const int sc = int((s >> shifts[i]) & 0xFF), dc = int((d >> shifts[i]) & 0xFF);
                // Multipliers are weights out of 256: 256 takes the source, 0 keeps the
                // destination, and 128 turns 200 over 100 into (25600 + 12800) / 256 = 150. Values
                // outside that range are clamped first, so neither weight goes negative.
                const int m = std::clamp(mul[i], 0, 256);
                out |= uint32_t(std::clamp((sc * m + dc * (256 - m)) / 256, 0, 255)) << shifts[i];
            }
            p->at(a.dx + x, a.dy + y) = p->encode(out);
        }
    ++p->generation;
    return Value();
}

Value paletteMap(Vm& vm, CallArgs& c)
{
    BitmapPixels* p = live(c);
    if (!p || c.count() < 3)
        return Value(-1.0);
    BitmapDataObject* srcObj = asBitmap(c.arg(0));
    if (!srcObj || !srcObj->pixels)
        return Value(-2.0);
    IntRect r;
    if (!anyRect(vm, c.arg(1), r))
        return Value(-3.0);
    int dx, dy;
    anyPoint(vm, c.arg(2), dx, dy);
    // One table per channel (red, green, blue, alpha); a missing one keeps its channel.
    std::array<std::array<uint32_t, 256>, 4> tables{};
    std::array<bool, 4> given{};
    for (int i = 0; i < 4; ++i) {
        Object* arr = c.arg(size_t(3 + i)).object();
        if (!arr)
            continue;
        given[size_t(i)] = true;
        // The tables are read out in full before the pixel loop, so each entry is looked up and
        // converted once and not per pixel.
        for (int k = 0; k < 256; ++k)
            tables[size_t(i)][size_t(k)] = uint32_t(vm.toInt32(vm.get(arr, QString::number(k))));
    }
    const BitmapPixels& src = *srcObj->pixels;
    CopyArea a;
    if (!copyArea(src, *p, r, dx, dy, a))
        return Value();
    const int shifts[4] = {16, 8, 0, 24};
    std::vector<uint32_t> buf(size_t(a.w) * size_t(a.h));
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x) {
            const uint32_t s = readWithAlpha(src, a.sx + x, a.sy + y);
            uint32_t keep = 0, sum = 0;
            for (int i = 0; i < 4; ++i) {
                const uint32_t ch = (s >> shifts[i]) & 0xFF;
                // Table entries are whole words added together, so a red table can feed any
                // channel, and sums can carry into the next one. With only a red table whose entry
                // 0x10 is 0x00400000, pixel 0xFF102030 keeps 0xFF002030 and becomes 0xFF402030.
                if (given[size_t(i)])
                    sum += tables[size_t(i)][ch];
                else
                    keep |= ch << shifts[i];
            }
            buf[size_t(y) * size_t(a.w) + size_t(x)] = keep | sum;
        }
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x)
            p->at(a.dx + x, a.dy + y) = p->encode(buf[size_t(y) * size_t(a.w) + size_t(x)]);
    ++p->generation;
    return Value();
}

Value scroll(Vm& vm, CallArgs& c)
{
    BitmapPixels* p = live(c);
    if (!p || c.count() < 2)
        return Value(-1.0);
    const int sx = vm.toInt32(c.arg(0)), sy = vm.toInt32(c.arg(1));
    // A copy of the words is needed because the loop overwrites pixels that later ones still have
    // to read. The words go back as stored, with no encoding, since they stay in the same bitmap.
    const std::vector<uint32_t> old = p->words();
    for (int y = 0; y < p->height(); ++y)
        for (int x = 0; x < p->width(); ++x) {
            const int fx = x - sx, fy = y - sy;
            // Pixels whose source lies outside keep their old value: a scroll by (3, 0) fills
            // column 5 from column 2 and leaves columns 0 to 2 unchanged.
            if (p->contains(fx, fy))
                p->at(x, y) = old[size_t(fy) * size_t(p->width()) + size_t(fx)];
        }
    ++p->generation;
    return Value();
}

// --- pixelDissolve -----------------------------------------------------------------------------------

Value pixelDissolve(Vm& vm, CallArgs& c)
{
    BitmapPixels* p = live(c);
    // The player's answers: -1 without a seed or a usable source, -4 without a rectangle.
    if (!p || c.count() < 4)
        return Value(-1.0);
    BitmapDataObject* srcObj = asBitmap(c.arg(0));
    if (!srcObj || !srcObj->pixels)
        return Value(-1.0);
    IntRect r;
    if (!anyRect(vm, c.arg(1), r))
        return Value(-4.0);
    int dx, dy;
    anyPoint(vm, c.arg(2), dx, dy);
    const int seed = vm.toInt32(c.arg(3));
    const int wanted = c.count() > 4 ? vm.toInt32(c.arg(4)) : 0;
    const uint32_t fill = c.count() > 5 ? toColor(vm, c.arg(5)) : 0;
    const BitmapPixels& src = *srcObj->pixels;
    CopyArea a;
    // With nothing to paint the seed comes back unchanged, so a chain of calls keeps its place.
    if (!copyArea(src, *p, r, dx, dy, a))
        return Value(double(seed));
    // The seed is a place in a walk that visits every pixel of the area once before it comes
    // back; a call paints the pixel at its place and `numPixels` more along the walk, and returns
    // where it stopped, so that calls chained through their results go on dissolving.
    const int64_t total = int64_t(a.w) * a.h;
    const int64_t count = std::clamp<int64_t>(wanted, 0, total);
    // A step that shares no factor with `total` reaches each position before repeating, and one
    // near 0.618 of the area spreads neighbouring steps apart. For 100 pixels it is 61; for 10 it
    // starts at 6, which shares the factor 2, and moves on to 7.
    int64_t stride = std::max<int64_t>(1, int64_t(double(total) * 0.6180339887));
    while (std::gcd(stride, total) != 1)
        ++stride;
    // Brings negative seeds into range, as % keeps the sign in C++: -3 in an area of 100 becomes
    // 97.
    int64_t at = ((int64_t(seed) % total) + total) % total;
    // Dissolving a bitmap into itself would change nothing, so in that case the fill colour is
    // painted instead of the source.
    const bool same = srcObj->pixels.get() == p;
    auto paint = [&](int64_t index) {
        const int x = int(index % a.w), y = int(index / a.w);
        p->at(a.dx + x, a.dy + y) = same ? p->encode(fill) : src.at(a.sx + x, a.sy + y);
    };
    paint(at);
    for (int64_t i = 0; i < count; ++i) {
        at = (at + stride) % total;
        paint(at);
    }
    ++p->generation;
    return Value(double(at));
}

} // namespace

// The names in the table are what scripts look up on the prototype, so a new method of this kind
// needs its entry here. The painting methods are added by a separate call on the same prototype.
void installBitmapDataMethods(Vm& vm, Object* proto, Object*)
{
    struct M {
        const char* name;
        NativeFn fn;
    };
    const M methods[] = {
        {"noise", noise},           {"hitTest", hitTest},         {"compare", compare},
        {"copyPixels", copyPixels}, {"copyChannel", copyChannel}, {"merge", merge},
        {"paletteMap", paletteMap}, {"scroll", scroll},           {"pixelDissolve", pixelDissolve},
    };
    for (const M& m : methods)
        vm.method(proto, QLatin1String(m.name), m.fn);
    installBitmapDataPainting(vm, proto);
}

} // namespace swf::avm1
