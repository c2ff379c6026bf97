// BitmapData methods that paint through Qt or the renderer's filters: draw, applyFilter,
// generateFilterRect and perlinNoise.

#include "swf/avm1/bitmapdata.h"

#include "swf/avm1/filters.h"
#include "swf/avm1/internal.h"
#include "swf/render/bitmap_pixels.h"
#include "swf/render/filters.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace swf::avm1 {
namespace {

BitmapDataObject* self(CallArgs& c) { return dynamic_cast<BitmapDataObject*>(c.thisValue.object()); }

BitmapPixels* live(CallArgs& c)
{
    BitmapDataObject* b = self(c);
    return b && b->pixels ? b->pixels.get() : nullptr;
}

// The bitmap's own words seen as a Qt image (no copy): painting on it changes the bitmap.
QImage wrap(BitmapPixels& p)
{
    // The image borrows the words, so it must not outlive the bitmap's pixels. The stride of width
    // * 4 relies on rows of 32-bit words lying back to back.
    return QImage(reinterpret_cast<uchar*>(p.words().data()), p.width(), p.height(), p.width() * 4,
                  QImage::Format_ARGB32_Premultiplied);
}

QImage copyOf(const BitmapPixels& p)
{
    // A separate copy lets draw and applyFilter use the same bitmap as source and target, since
    // painting cannot alter what is still to be read.
    QImage img(p.width(), p.height(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < p.height(); ++y) {
        auto* line = reinterpret_cast<uint32_t*>(img.scanLine(y));
        for (int x = 0; x < p.width(); ++x)
            line[x] = p.transparent() ? p.at(x, y) : (p.at(x, y) | 0xFF000000u);
    }
    return img;
}

// Opaque bitmaps keep their alpha at full whatever was painted on them.
void settle(BitmapPixels& p)
{
    // Has to run after the painting is finished, as it corrects the words the painter wrote. The
    // generation goes up for transparent bitmaps too.
    if (!p.transparent())
        for (uint32_t& w : p.words())
            w |= 0xFF000000u;
    ++p.generation;
}

bool readRect(Vm& vm, const Value& v, QRect& r)
{
    Object* o = v.object();
    if (!o)
        return false;
    const char* keys[4] = {"x", "y", "width", "height"};
    Value parts[4];
    for (int i = 0; i < 4; ++i) {
        parts[i] = vm.get(o, QLatin1String(keys[i]));
        if (parts[i].isUndefined())
            return false;
    }
    // Written only when all four members exist, so on failure the caller's rectangle is untouched;
    // draw takes that as no clipping.
    r = QRect(vm.toInt32(parts[0]), vm.toInt32(parts[1]), vm.toInt32(parts[2]), vm.toInt32(parts[3]));
    return true;
}

QTransform readMatrix(Vm& vm, const Value& v)
{
    Object* m = v.object();
    if (!m)
        return QTransform();
    auto n = [&](const char* key, double dflt) {
        const Value f = vm.get(m, QLatin1String(key));
        return f.isUndefined() ? dflt : vm.toNumber(f);
    };
    // Each missing member falls back to its identity value, so an object with only tx = 10 is a
    // plain shift by 10. A point maps to x' = a*x + c*y + tx and y' = b*x + d*y + ty.
    return QTransform(n("a", 1), n("b", 0), n("c", 0), n("d", 1), n("tx", 0), n("ty", 0));
}

// The renderer's description of a script filter object; false when `v` is no filter.
bool readFilter(Vm& vm, const Value& v, Filter& out)
{
    // The parser works on lists, so the single filter is wrapped in an array of one and the first
    // result is taken.
    Value one[1] = {v};
    Value list(vm.newArray(one));
    std::shared_ptr<const void> kept;
    const std::vector<Filter> filters = parseFilterList(filterListFromValue(vm, list, kept));
    if (filters.empty())
        return false;
    out = filters.front();
    return true;
}

Value newRectangle(Vm& vm, double x, double y, double w, double h)
{
    Object* flash = vm.get(vm.global(), QStringLiteral("flash")).object();
    Object* geom = flash ? vm.get(flash, QStringLiteral("geom")).object() : nullptr;
    Object* ctor = geom ? vm.get(geom, QStringLiteral("Rectangle")).object() : nullptr;
    const Value args[4] = {Value(x), Value(y), Value(w), Value(h)};
    return ctor ? construct(vm, ctor, args) : Value();
}

// --- draw ----------------------------------------------------------------------------------------------

Value draw(Vm& vm, CallArgs& c)
{
    BitmapPixels* p = live(c);
    if (!p || c.count() < 1)
        return Value(-1.0);
    QImage source;
    // A bitmap source is copied and painted here; any other value goes to the stage's hook, and
    // without a hook the answer is -2.
    if (BitmapDataObject* b = dynamic_cast<BitmapDataObject*>(c.arg(0).object())) {
        if (!b->pixels)
            return Value(-2.0);
        source = copyOf(*b->pixels);
    } else {
        // Display objects are drawn by the stage's renderer when it offers one.
        if (!drawClipIntoBitmap)
            return Value(-2.0);
        QImage target = wrap(*p);
        // Declared after the image it paints on, so on the early return below the painter is
        // destroyed first.
        QPainter painter(&target);
        QRect clip;
        if (readRect(vm, c.arg(4), clip))
            painter.setClipRect(clip);
        if (!drawClipIntoBitmap(vm, c.arg(0), painter, readMatrix(vm, c.arg(1))))
            return Value(-2.0);
        painter.end();
        settle(*p);
        return Value();
    }
    QImage target = wrap(*p);
    QPainter painter(&target);
    QRect clip;
    // The clip is set while the painter still has no transform, so it is measured in target pixels
    // and the matrix does not move it.
    if (readRect(vm, c.arg(4), clip))
        painter.setClipRect(clip);
    painter.setTransform(readMatrix(vm, c.arg(1)));
    painter.setRenderHint(QPainter::SmoothPixmapTransform, c.count() > 5 && vm.toBoolean(c.arg(5)));
    painter.drawImage(0, 0, source);
    // Ends the painting before settle goes over the same memory.
    painter.end();
    settle(*p);
    return Value();
}

// --- filters -------------------------------------------------------------------------------------------

Value applyFilter(Vm& vm, CallArgs& c)
{
    BitmapPixels* p = live(c);
    if (!p || c.count() < 4)
        return Value(-1.0);
    auto* srcObj = dynamic_cast<BitmapDataObject*>(c.arg(0).object());
    if (!srcObj || !srcObj->pixels)
        return Value(-2.0);
    QRect r;
    if (!readRect(vm, c.arg(1), r))
        return Value(-3.0);
    int dx = 0, dy = 0;
    if (Object* pt = c.arg(2).object()) {
        dx = vm.toInt32(vm.get(pt, QStringLiteral("x")));
        dy = vm.toInt32(vm.get(pt, QStringLiteral("y")));
    }
    Filter filter;
    if (!readFilter(vm, c.arg(3), filter))
        return Value(-4.0);
    // Filter the source area with room around it, then put the area back at the point.
    const QMargins m = filterMargins({filter}, 1.0);
    QImage area(r.width() + m.left() + m.right(), r.height() + m.top() + m.bottom(),
                QImage::Format_ARGB32_Premultiplied);
    // Qt gives a null image when the size is not positive or the memory cannot be had.
    if (area.isNull())
        return Value(-1.0);
    // A new QImage holds undefined memory; clearing it makes the margins, and any part of the
    // rectangle beyond the source, transparent.
    area.fill(0);
    {
        // The inner scope ends this painter before the filter works on the image.
        QPainter painter(&area);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPoint(m.left(), m.top()), copyOf(*srcObj->pixels), r);
    }
    // The qualifier names the renderer's function, not the script method of the same name that
    // this code is in.
    swf::applyFilter(area, filter, 1.0);
    // Only the original area is put back, replacing the target pixels without blending; what the
    // filter spread into the margins is dropped. Pixels that fall outside the target are skipped.
    for (int y = 0; y < r.height(); ++y) {
        const auto* line = reinterpret_cast<const uint32_t*>(area.constScanLine(y + m.top()));
        for (int x = 0; x < r.width(); ++x)
            if (p->contains(dx + x, dy + y))
                p->at(dx + x, dy + y) = line[x + m.left()];
    }
    settle(*p);
    return Value(0.0);
}

Value generateFilterRect(Vm& vm, CallArgs& c)
{
    BitmapPixels* p = live(c);
    if (!p || c.count() < 2)
        return Value(-1.0);
    QRect r;
    if (!readRect(vm, c.arg(0), r))
        return Value(-2.0);
    Filter filter;
    if (!readFilter(vm, c.arg(1), filter))
        return Value(-3.0);
    const QMargins m = filterMargins({filter}, 1.0);
    // The bitmap is needed only to be alive; its size plays no part. A rectangle (10, 10, 20, 20)
    // with margins of 4 gives (6, 6, 28, 28).
    return newRectangle(vm, r.x() - m.left(), r.y() - m.top(), r.width() + m.left() + m.right(),
                        r.height() + m.top() + m.bottom());
}

// --- perlinNoise ---------------------------------------------------------------------------------------

// Classic gradient noise on a lattice whose permutation the seed fixes.
class Perlin {
public:
    explicit Perlin(int seed)
    {
        for (int i = 0; i < 256; ++i)
            perm_[i] = uint8_t(i);
        // Maps 0 to 1 and -5 to 6, because a state of 0 would stay 0 in the multiplication below.
        // The 64-bit step keeps the smallest int from overflowing when negated.
        uint32_t s = seed <= 0 ? uint32_t(1 - int64_t(seed)) : uint32_t(seed);
        for (int i = 255; i > 0; --i) {
            s = uint32_t(uint64_t(s) * 16807u % 2147483647u);
            // The index is from 0 to i, so this shuffle only swaps entries, and the table still
            // holds each value from 0 to 255 once.
            std::swap(perm_[i], perm_[s % uint32_t(i + 1)]);
        }
    }
    double at(double x, double y) const
    {
        // floor instead of truncation keeps the fraction between 0 and 1 on the negative side as
        // well: -0.25 gives cell -1 and fraction 0.75.
        const int xi = int(std::floor(x)), yi = int(std::floor(y));
        const double xf = x - xi, yf = y - yi;
        // Runs from 0 to 1 with flat ends, so neighbouring cells join without a visible crease.
        auto fade = [](double t) { return t * t * t * (t * (t * 6 - 15) + 10); };
        auto grad = [&](int ix, int iy, double dx, double dy) {
            // The masks wrap the lattice, so the pattern repeats every 256 cells, and negative
            // cells work too (-1 becomes 255). The low three bits choose one of eight gradients.
            const int h = perm_[(perm_[ix & 255] + iy) & 255] & 7;
            const double gx[8] = {1, -1, 1, -1, 1, -1, 0, 0};
            const double gy[8] = {1, 1, -1, -1, 0, 0, 1, -1};
            return gx[h] * dx + gy[h] * dy;
        };
        const double u = fade(xf), v = fade(yf);
        // Blends the upper corners along x, then the lower ones, and last the two results along y.
        // On a lattice point the result is 0.
        const double a = grad(xi, yi, xf, yf) + u * (grad(xi + 1, yi, xf - 1, yf) - grad(xi, yi, xf, yf));
        const double b =
            grad(xi, yi + 1, xf, yf - 1) + u * (grad(xi + 1, yi + 1, xf - 1, yf - 1) - grad(xi, yi + 1, xf, yf - 1));
        return a + v * (b - a);
    }

private:
    uint8_t perm_[256];
};

Value perlinNoise(Vm& vm, CallArgs& c)
{
    BitmapPixels* p = live(c);
    if (!p || c.count() < 6)
        return Value(-1.0);
    const double baseX = vm.toNumber(c.arg(0)), baseY = vm.toNumber(c.arg(1));
    const int octaves = std::clamp(vm.toInt32(c.arg(2)), 0, 16);
    const int seed = vm.toInt32(c.arg(3));
    const bool stitch = vm.toBoolean(c.arg(4));
    const bool fractal = vm.toBoolean(c.arg(5));
    (void)stitch;
    const uint32_t channels = c.count() > 6 ? uint32_t(vm.toInt32(c.arg(6))) : 7u;
    const bool gray = c.count() > 7 && vm.toBoolean(c.arg(7));
    // One shift per octave; octaves without a point object in the array keep (0, 0).
    std::vector<std::pair<double, double>> offsets(size_t(octaves), {0.0, 0.0});
    if (Object* arr = c.arg(8).object())
        for (int i = 0; i < octaves; ++i)
            if (Object* pt = vm.get(arr, QString::number(i)).object())
                offsets[size_t(i)] = {vm.toNumber(vm.get(pt, QStringLiteral("x"))),
                                      vm.toNumber(vm.get(pt, QStringLiteral("y")))};
    // Each channel has its own table from a neighbouring seed, so the colours vary independently.
    const Perlin noise[4] = {Perlin(seed), Perlin(seed + 1), Perlin(seed + 2), Perlin(seed + 3)};
    auto sample = [&](int ch, int x, int y) {
        // A base of 0 gives frequency 0 instead of a division by zero, so the noise does not
        // change along that axis.
        double sum = 0, amp = 1, freqX = baseX != 0 ? 1.0 / baseX : 0, freqY = baseY != 0 ? 1.0 / baseY : 0;
        for (int o = 0; o < octaves; ++o) {
            const double n =
                noise[ch].at((x + offsets[size_t(o)].first) * freqX, (y + offsets[size_t(o)].second) * freqY);
            sum += (fractal ? n : std::abs(n)) * amp;
            amp *= 0.5;
            freqX *= 2;
            freqY *= 2;
        }
        // Fractal sums are centred: 0 becomes 127.5 and is cut to 127. The other mode adds
        // absolute values, so 0 stays 0. With no octaves the bitmap gets just these values.
        const double v = fractal ? (sum + 1) * 127.5 : sum * 255;
        return uint32_t(std::clamp(v, 0.0, 255.0));
    };
    for (int y = 0; y < p->height(); ++y)
        for (int x = 0; x < p->width(); ++x) {
            uint32_t r = 0, g = 0, b = 0, a = 255;
            // Grey mode ignores the red, green and blue bits, but bit 8 still adds noise to the
            // alpha of a transparent bitmap.
            if (gray)
                r = g = b = sample(0, x, y);
            else {
                if (channels & 1)
                    r = sample(0, x, y);
                if (channels & 2)
                    g = sample(1, x, y);
                if (channels & 4)
                    b = sample(2, x, y);
            }
            if ((channels & 8) && p->transparent())
                a = sample(3, x, y);
            p->at(x, y) = p->encode((a << 24) | (r << 16) | (g << 8) | b);
        }
    ++p->generation;
    return Value(0.0);
}

} // namespace

// Null until a stage sets it; draw tests it before calling.
DrawClipFn drawClipIntoBitmap = nullptr;

void installBitmapDataPainting(Vm& vm, Object* proto)
{
    vm.method(proto, QStringLiteral("draw"), draw);
    vm.method(proto, QStringLiteral("applyFilter"), applyFilter);
    vm.method(proto, QStringLiteral("generateFilterRect"), generateFilterRect);
    vm.method(proto, QStringLiteral("perlinNoise"), perlinNoise);
}

} // namespace swf::avm1
