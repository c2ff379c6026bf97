// flash.display.BitmapData for scripts: pixels a movie makes, reads, paints and shows through
// attachBitmap or a bitmap fill. The methods answer the small status numbers the original player
// answers (-1 for a disposed bitmap or too few arguments, -2, -3, ... for the first unusable
// argument), because movies and their tests print them.

#include "swf/avm1/bitmapdata.h"

#include "swf/avm1/internal.h"
#include "swf/render/bitmap_pixels.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace swf::avm1 {

// Starts without pixels; bitmapCtor and clone attach them right after the allocation. Until then
// the object is treated like a disposed one, because both states are a null `pixels`.
BitmapDataObject::BitmapDataObject(Object* proto) : Object(proto, ObjectClass::Host) {}

// Hands out a shared reference, so a caller that keeps it still has the pixels after a script
// calls dispose, which drops only the object's own reference.
std::shared_ptr<BitmapPixels> bitmapPixelsOf(const Value& v)
{
    auto* b = dynamic_cast<BitmapDataObject*>(v.object());
    return b ? b->pixels : nullptr;
}

namespace {

constexpr int kMaxSideBefore10 = 2880;
constexpr int kMaxSide10 = 8191;
// Applies on top of the side limit: with a width of 8191 the tallest bitmap is 2048 rows (16775168
// pixels), since 2049 rows would need 16783359.
constexpr int64_t kMaxPixels10 = 16777215;

// Returns the object even when it is disposed, which live() does not; null means the receiver is
// some other kind of value.
BitmapDataObject* self(CallArgs& c) { return dynamic_cast<BitmapDataObject*>(c.thisValue.object()); }

// The pixels of the receiver, or null when it is no bitmap or was disposed.
BitmapPixels* live(CallArgs& c)
{
    BitmapDataObject* b = self(c);
    // The raw pointer borrows from the object's shared reference, so it must not be kept past the
    // call.
    return b && b->pixels ? b->pixels.get() : nullptr;
}

// Methods that change stored words directly through at() call this once when they are done. Exits
// that leave the bitmap unchanged, such as a fill rectangle outside it, skip it.
void touched(BitmapPixels& p) { ++p.generation; }

// Looks the class up through the script globals on each call, so the result follows whatever
// flash.geom holds at that moment. Null when a step on the path is not an object.
Object* geomClass(Vm& vm, const char* name)
{
    Object* flash = vm.get(vm.global(), QStringLiteral("flash")).object();
    Object* geom = flash ? vm.get(flash, QStringLiteral("geom")).object() : nullptr;
    return geom ? vm.get(geom, QLatin1String(name)).object() : nullptr;
}

Value newRectangle(Vm& vm, double x, double y, double w, double h)
{
    // Builds the rectangle through the script constructor, so scripts get a real
    // flash.geom.Rectangle; without that class the answer is undefined.
    const Value args[4] = {Value(x), Value(y), Value(w), Value(h)};
    if (Object* ctor = geomClass(vm, "Rectangle"))
        return construct(vm, ctor, args);
    return Value();
}

struct IntRect {
    int x = 0, y = 0, w = 0, h = 0;
};

// A rectangle argument: any object with x, y, width and height.
bool readRect(Vm& vm, const Value& v, IntRect& out)
{
    Object* o = v.object();
    if (!o)
        return false;
    // All four members are fetched before the first is converted, so a failure leaves `out` as the
    // caller had it. Negative sizes get through here and are turned away later by clipTo.
    Value parts[4];
    const char* keys[4] = {"x", "y", "width", "height"};
    for (int i = 0; i < 4; ++i) {
        parts[i] = vm.get(o, QLatin1String(keys[i]));
        if (parts[i].isUndefined())
            return false;
    }
    out.x = vm.toInt32(parts[0]);
    out.y = vm.toInt32(parts[1]);
    out.w = vm.toInt32(parts[2]);
    out.h = vm.toInt32(parts[3]);
    return true;
}

// A point argument; a missing or partial point counts as (0, 0) in what it lacks.
void readPoint(Vm& vm, const Value& v, int& x, int& y)
{
    x = y = 0;
    if (Object* o = v.object()) {
        x = vm.toInt32(vm.get(o, QStringLiteral("x")));
        y = vm.toInt32(vm.get(o, QStringLiteral("y")));
    }
}

// Clips `r` to the bitmap; false when nothing is left.
bool clipTo(const BitmapPixels& p, IntRect& r)
{
    // The far edges are summed in 64 bits because x + w can exceed an int. For x = -5 and w = 20
    // on a bitmap 10 wide, x0 is 0 and x1 is min(15, 10) = 10, so the full width is left. A
    // negative size puts x1 at or below x0 and fails, with `r` unchanged.
    int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
    int64_t x1 = std::min<int64_t>(int64_t(r.x) + r.w, p.width());
    int64_t y1 = std::min<int64_t>(int64_t(r.y) + r.h, p.height());
    if (x1 <= x0 || y1 <= y0)
        return false;
    r = {x0, y0, int(x1 - x0), int(y1 - y0)};
    return true;
}

// Going through a signed conversion keeps the bit pattern, so a script's -1 becomes 0xFFFFFFFF.
uint32_t toColor(Vm& vm, const Value& v) { return uint32_t(vm.toInt32(v)); }

// --- Construction and properties -----------------------------------------------------------------

Value bitmapCtor(Vm& vm, CallArgs& c)
{
    // Missing sizes count as 0 and so fail the range check below, while a missing transparency
    // flag means true and a missing fill means opaque white.
    const int w = c.count() > 0 ? vm.toInt32(c.arg(0)) : 0;
    const int h = c.count() > 1 ? vm.toInt32(c.arg(1)) : 0;
    const bool transparent = c.count() > 2 ? vm.toBoolean(c.arg(2)) : true;
    const uint32_t fill = c.count() > 3 ? toColor(vm, c.arg(3)) : 0xFFFFFFFFu;
    bool fits = w > 0 && h > 0;
    // The version of the running movie picks the limits: a side of 3000 is accepted from version
    // 10 on and refused before it.
    if (vm.currentVersion() >= 10)
        fits = fits && w <= kMaxSide10 && h <= kMaxSide10 && int64_t(w) * h <= kMaxPixels10;
    else
        fits = fits && w <= kMaxSideBefore10 && h <= kMaxSideBefore10;
    std::shared_ptr<BitmapPixels> px = fits ? BitmapPixels::create(w, h, transparent) : nullptr;
    if (!px) {
        // A size out of range and a failed allocation both end here, and the flag goes with the
        // undefined result to tell the construct machinery that no object was made.
        c.constructGivesUndefined = true;
        return Value();
    }
    // The colour is encoded once into the stored form and the same word is then copied to each
    // pixel.
    std::fill(px->words().begin(), px->words().end(), px->encode(fill));
    // The prototype is read from the called constructor at call time, with the plain object
    // prototype as the fallback when that property holds no object.
    Object* proto = c.callee ? vm.get(c.callee, QStringLiteral("prototype")).object() : nullptr;
    auto* b = vm.heap().make<BitmapDataObject>(proto ? proto : vm.objectProto);
    b->pixels = std::move(px);
    return Value(static_cast<Object*>(b));
}

Value getWidth(Vm&, CallArgs& c)
{
    BitmapPixels* p = live(c);
    return Value(p ? double(p->width()) : -1.0);
}

Value getHeight(Vm&, CallArgs& c)
{
    BitmapPixels* p = live(c);
    return Value(p ? double(p->height()) : -1.0);
}

Value getTransparent(Vm&, CallArgs& c)
{
    BitmapPixels* p = live(c);
    return p ? Value(p->transparent()) : Value(-1.0);
}

Value getRectangle(Vm& vm, CallArgs& c)
{
    BitmapPixels* p = live(c);
    // Each read constructs a new rectangle, so a script that changes the one it got does not
    // affect the bitmap.
    return p ? newRectangle(vm, 0, 0, p->width(), p->height()) : Value(-1.0);
}

Value dispose(Vm&, CallArgs& c)
{
    BitmapDataObject* b = self(c);
    if (!b || !b->pixels)
        return Value(-1.0);
    // Releases only this object's reference. The null pointer left behind is what live() tests, so
    // a second dispose answers -1.
    b->pixels.reset();
    return Value();
}

Value clone(Vm& vm, CallArgs& c)
{
    BitmapPixels* p = live(c);
    if (!p)
        return Value(-1.0);
    std::shared_ptr<BitmapPixels> copy = BitmapPixels::create(p->width(), p->height(), p->transparent());
    if (!copy)
        return Value();
    // The stored words are copied as they are, without decoding and encoding again, so no colour
    // is rounded on the way.
    copy->words() = p->words();
    // Takes the receiver's prototype rather than looking up the class, so a clone inherits the
    // same methods as its source.
    auto* b = vm.heap().make<BitmapDataObject>(c.thisValue.object()->proto());
    b->pixels = std::move(copy);
    return Value(static_cast<Object*>(b));
}

// --- Single pixels -----------------------------------------------------------------------------

Value getPixelImpl(Vm& vm, CallArgs& c, bool withAlpha)
{
    BitmapPixels* p = live(c);
    if (!p || c.count() < 2)
        return Value(-1.0);
    const int x = vm.toInt32(c.arg(0)), y = vm.toInt32(c.arg(1));
    // A position outside the bitmap reads as 0, which keeps it apart from the -1 for a dead
    // receiver or missing arguments.
    if (!p->contains(x, y))
        return Value(0.0);
    const uint32_t v = p->read(x, y);
    // With alpha the result is signed: opaque red 0xFFFF0000 comes out as -65536, and opaque white
    // as -1, the same number as the failure answer. Without alpha, white is 16777215.
    return Value(withAlpha ? double(int32_t(v)) : double(v & 0xFFFFFF));
}

Value getPixel(Vm& vm, CallArgs& c) { return getPixelImpl(vm, c, false); }
Value getPixel32(Vm& vm, CallArgs& c) { return getPixelImpl(vm, c, true); }

Value setPixelImpl(Vm& vm, CallArgs& c, bool withAlpha)
{
    BitmapPixels* p = live(c);
    if (!p || c.count() < 3)
        return Value(-1.0);
    const int x = vm.toInt32(c.arg(0)), y = vm.toInt32(c.arg(1));
    uint32_t color = toColor(vm, c.arg(2));
    if (!p->contains(x, y))
        return Value(0.0);
    // setPixel changes only the colour: over a pixel that reads 0x80112233, a colour of 0xFF445566
    // gives 0x80445566.
    if (!withAlpha)
        color = (p->read(x, y) & 0xFF000000u) | (color & 0xFFFFFF);
    p->write(x, y, color);
    return Value(0.0);
}

Value setPixel(Vm& vm, CallArgs& c) { return setPixelImpl(vm, c, false); }
Value setPixel32(Vm& vm, CallArgs& c) { return setPixelImpl(vm, c, true); }

// --- Areas -----------------------------------------------------------------------------------------

Value fillRect(Vm& vm, CallArgs& c)
{
    BitmapPixels* p = live(c);
    IntRect r;
    // Unlike its neighbours, this method answers undefined on failure as well as on success.
    if (!p || c.count() < 2 || !readRect(vm, c.arg(0), r))
        return Value();
    const uint32_t word = p->encode(toColor(vm, c.arg(1)));
    if (!clipTo(*p, r))
        return Value();
    // Depends on clipTo having succeeded: the width is then positive and each run stays inside its
    // row, so one fill_n covers it.
    for (int y = r.y; y < r.y + r.h; ++y)
        std::fill_n(&p->at(r.x, y), r.w, word);
    touched(*p);
    return Value();
}

Value floodFill(Vm& vm, CallArgs& c)
{
    BitmapPixels* p = live(c);
    if (!p || c.count() < 3)
        return Value(-1.0);
    const int x = vm.toInt32(c.arg(0)), y = vm.toInt32(c.arg(1));
    const uint32_t word = p->encode(toColor(vm, c.arg(2)));
    if (!p->contains(x, y))
        return Value(0.0);
    // Matching is done on stored words, so the region is made of pixels exactly equal to the start
    // pixel, with no tolerance.
    const uint32_t from = p->at(x, y);
    // This exit is needed for the loop to end: if the two words were equal, painted pixels would
    // still match `from` and be queued again without limit.
    if (from == word)
        return Value(0.0);
    // Scanline-free four-way fill with an explicit queue: bounded by the pixel count.
    std::deque<std::pair<int, int>> todo{{x, y}};
    p->at(x, y) = word;
    while (!todo.empty()) {
        auto [px, py] = todo.front();
        todo.pop_front();
        const int nx[4] = {px - 1, px + 1, px, px};
        const int ny[4] = {py, py, py - 1, py + 1};
        for (int i = 0; i < 4; ++i) {
            if (p->contains(nx[i], ny[i]) && p->at(nx[i], ny[i]) == from) {
                // Painting before queueing means a pixel stops matching at once, so two neighbours
                // cannot both add it.
                p->at(nx[i], ny[i]) = word;
                todo.emplace_back(nx[i], ny[i]);
            }
        }
    }
    touched(*p);
    return Value(1.0);
}

Value getColorBoundsRect(Vm& vm, CallArgs& c)
{
    BitmapPixels* p = live(c);
    if (!p || c.count() < 2)
        return Value(-1.0);
    const uint32_t mask = toColor(vm, c.arg(0));
    const uint32_t color = toColor(vm, c.arg(1));
    // When false, the search is turned round and the bounds enclose the pixels that do not match.
    const bool find = c.count() > 2 ? vm.toBoolean(c.arg(2)) : true;
    // The bounds start inside out, so the first hit sets all four; with no hit x1 and y1 stay at
    // -1 and the check after the loop gives an empty rectangle.
    int x0 = p->width(), y0 = p->height(), x1 = -1, y1 = -1;
    for (int y = 0; y < p->height(); ++y)
        for (int x = 0; x < p->width(); ++x) {
            // Transparent bitmaps compare their stored (premultiplied) words under the mask;
            // opaque ones compare the colour without its alpha.
            const uint32_t v = p->at(x, y);
            const bool same =
                p->transparent() ? (v & mask) == (color & mask) : (v & mask & 0xFFFFFFu) == (color & 0xFFFFFFu);
            if (same == find) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
        }
    // The player does not count a lone match at the origin: its bounds come out empty.
    if (x1 <= 0 && y1 <= 0)
        return newRectangle(vm, 0, 0, 0, 0);
    // The bounds are inclusive, hence the + 1: hits from column 2 to column 5 give a width of 4.
    return newRectangle(vm, x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

// A colour transform in the player's fixed point: multipliers in 1/256, offsets whole, both
// kept in 16 bits; only the final channel value saturates.
struct FixedTransform {
    // 256 stands for a factor of 1, so the defaults change nothing: (ch * 256) >> 8 is ch again.
    int mul[4] = {256, 256, 256, 256}; // r g b a
    int add[4] = {0, 0, 0, 0};
};

int16_t fixed16(double v)
{
    if (!std::isfinite(v))
        return 0;
    // Drops the fraction, then keeps the low 16 bits, so large values wrap instead of saturating:
    // a multiplier of 128 arrives as 32768 and becomes -32768.
    return int16_t(int32_t(int64_t(std::trunc(v))));
}

bool readColorTransform(Vm& vm, const Value& v, FixedTransform& t)
{
    Object* o = v.object();
    Object* ctor = geomClass(vm, "ColorTransform");
    // Only instances of flash.geom.ColorTransform pass; a plain object with the same members does
    // not, unlike the rectangle argument.
    if (!o || !ctor || !vm.instanceOf(v, ctor))
        return false;
    const char* muls[4] = {"redMultiplier", "greenMultiplier", "blueMultiplier", "alphaMultiplier"};
    const char* adds[4] = {"redOffset", "greenOffset", "blueOffset", "alphaOffset"};
    for (int i = 0; i < 4; ++i) {
        t.mul[i] = fixed16(vm.toNumber(vm.get(o, QLatin1String(muls[i]))) * 256.0);
        t.add[i] = fixed16(vm.toNumber(vm.get(o, QLatin1String(adds[i]))));
    }
    return true;
}

uint32_t applyTransform(const FixedTransform& t, uint32_t argb)
{
    // The order red, green, blue, alpha has to match the key tables in readColorTransform, because
    // one index serves the channels, multipliers and offsets.
    int ch[4] = {int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF), int(argb >> 24)};
    int out[4];
    // The product is not clamped before the offset is added. Channel 200 with multiplier 384 (1.5)
    // gives 300, and an offset of -100 brings it to 200; clamping first would have given 155.
    for (int i = 0; i < 4; ++i)
        out[i] = std::clamp(int16_t((ch[i] * t.mul[i]) >> 8) + t.add[i], 0, 255);
    if (ch[3] == 0)
        out[3] = 0; // an offset does not make invisible pixels appear
    return (uint32_t(out[3]) << 24) | (uint32_t(out[0]) << 16) | (uint32_t(out[1]) << 8) | uint32_t(out[2]);
}

Value colorTransform(Vm& vm, CallArgs& c)
{
    BitmapPixels* p = live(c);
    if (!p || c.count() < 2)
        return Value(-1.0);
    IntRect r;
    if (!readRect(vm, c.arg(0), r))
        return Value(-2.0);
    FixedTransform t;
    if (!readColorTransform(vm, c.arg(1), t))
        return Value(-3.0);
    // Only a larger alpha multiplier, all else untouched: the original player leaves the pixels.
    const bool onlyAlphaUp = t.mul[0] == 256 && t.mul[1] == 256 && t.mul[2] == 256 && t.mul[3] > 256 && t.add[0] == 0
                             && t.add[1] == 0 && t.add[2] == 0 && t.add[3] == 0;
    // Success also answers -1, so a script can tell only the two argument errors, -2 and -3, from
    // the rest.
    if (onlyAlphaUp || !clipTo(*p, r))
        return Value(-1.0);
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x)
            p->at(x, y) = p->encode(applyTransform(t, p->read(x, y) | (p->transparent() ? 0 : 0xFF000000u)));
    touched(*p);
    return Value(-1.0);
}

// --- Threshold -------------------------------------------------------------------------------------

Value threshold(Vm& vm, CallArgs& c)
{
    BitmapPixels* p = live(c);
    if (!p || c.count() < 5)
        return Value(-1.0);
    auto* srcObj = dynamic_cast<BitmapDataObject*>(c.arg(0).object());
    if (!srcObj)
        return Value(-2.0);
    if (!srcObj->pixels)
        return Value(-3.0);
    // Takes a reference of its own, so the source pixels stay alive until the method returns.
    std::shared_ptr<BitmapPixels> src = srcObj->pixels;
    IntRect r;
    if (!readRect(vm, c.arg(1), r))
        return Value(-4.0);
    int dx, dy;
    readPoint(vm, c.arg(2), dx, dy);
    const QString op = vm.toString(c.arg(3));
    const uint32_t limit = toColor(vm, c.arg(4));
    // Left-out arguments mean a replacement colour of 0, a mask that compares all bits, and no
    // copying of pixels that fail the test.
    const uint32_t color = c.count() > 5 ? toColor(vm, c.arg(5)) : 0;
    const uint32_t mask = c.count() > 6 ? toColor(vm, c.arg(6)) : 0xFFFFFFFFu;
    const bool copySource = c.count() > 7 && vm.toBoolean(c.arg(7));
    int which = -1;
    const char* ops[6] = {"<", "<=", ">", ">=", "==", "!="};
    for (int i = 0; i < 6; ++i)
        if (op == QLatin1String(ops[i]))
            which = i;
    if (which < 0)
        which = 0; // the player reads an unknown operation as "<"
    auto passes = [&](uint32_t v) {
        // Both sides are masked and compared unsigned. With mask 0x00FF0000, limit 0x00800000 and
        // ">", the word 0xFF902010 becomes 0x00900000 and passes. Under a full mask the alpha byte
        // weighs most.
        const uint32_t a = v & mask, b = limit & mask;
        switch (which) {
        case 0:
            return a < b;
        case 1:
            return a <= b;
        case 2:
            return a > b;
        case 3:
            return a >= b;
        case 4:
            return a == b;
        default:
            return a != b;
        }
    };
    // Copy the source area first: source and destination may be the same bitmap.
    std::vector<uint32_t> area;
    // Runs parallel to `area`: the same index gives a source word and the destination it belongs
    // to.
    std::vector<std::pair<int, int>> places;
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x) {
            const int sx = r.x + x, sy = r.y + y, tx = dx + x, ty = dy + y;
            // A pair is dropped when either end lies outside its bitmap, and the others keep their
            // offset. With dx = -3 the first three source columns are skipped, not shifted.
            if (src->contains(sx, sy) && p->contains(tx, ty)) {
                area.push_back(src->at(sx, sy));
                places.emplace_back(tx, ty);
            }
        }
    const uint32_t word = premultiply(color);
    int count = 0;
    for (size_t i = 0; i < area.size(); ++i) {
        auto [tx, ty] = places[i];
        // The test reads the stored (premultiplied) word, as the original player does.
        if (passes(area[i])) {
            p->at(tx, ty) = word;
            ++count;
        } else if (copySource) {
            // Source words move over in stored form and are not counted. Without copySource, a
            // pixel that fails the test keeps its old value.
            p->at(tx, ty) = area[i];
        }
    }
    touched(*p);
    return Value(double(count));
}

} // namespace

void installBitmapDataClass(Vm& vm, Object* displayPackage)
{
    Object* proto = vm.newObject();
    NativeFunction* ctor = vm.newClass(bitmapCtor, proto, true);
    displayPackage->define(QStringLiteral("BitmapData"), Value(static_cast<Object*>(ctor)), prop::DontEnum);
    auto getter = [&](const char* name, NativeFn fn) {
        // The setter does nothing, so assigning to one of these properties from a script has no
        // effect on the bitmap.
        proto->defineAccessor(QLatin1String(name), vm.newNative(fn),
                              vm.newNative([](Vm&, CallArgs&) { return Value(); }), prop::DontEnum | prop::DontDelete);
    };
    getter("width", getWidth);
    getter("height", getHeight);
    getter("transparent", getTransparent);
    getter("rectangle", getRectangle);
    struct M {
        const char* name;
        NativeFn fn;
    };
    const M methods[] = {
        {"getPixel", getPixel},
        {"getPixel32", getPixel32},
        {"setPixel", setPixel},
        {"setPixel32", setPixel32},
        {"fillRect", fillRect},
        {"floodFill", floodFill},
        {"getColorBoundsRect", getColorBoundsRect},
        {"colorTransform", colorTransform},
        {"threshold", threshold},
        {"dispose", dispose},
        {"clone", clone},
    };
    // A further method in this table needs only its row; it lands on the shared prototype, so
    // instances and clones inherit it.
    for (const M& m : methods)
        vm.method(proto, QLatin1String(m.name), m.fn);
    installBitmapDataMethods(vm, proto, ctor);
}

} // namespace swf::avm1
