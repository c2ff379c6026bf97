/*
 * Turns stored filter lists into Filter values and back, and applies such filters in place to
 * premultiplied ARGB pixels. applyFilters runs them in list order, each on the previous one's
 * output. Shadows, glows and bevels copy the layer's alpha into a Plane, blur that, and turn its
 * values into colours they combine with the object, while a plain blur works on all four channels.
 * Both blurs end in blurStrip, which uses per-thread buffers. The image is never enlarged here, so
 * callers add the room given by filterMargins first.
 */
#include "swf/render/filters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace swf {
namespace {

// The largest blur a movie may ask for, in stage pixels, and the most passes.
constexpr double kMaxBlur = 255;
// A stored pass count can be as high as 31. blurBuffer and filterMargins both clamp to this limit
// and have to agree, or the margins would not match the blur's spread.
constexpr int kMaxPasses = 15;

// A read past the end returns 0 and sets bad_, which then stays set. parseFilterList can therefore
// read a whole record and test bad() once before keeping it.
class ByteReader {
public:
    explicit ByteReader(const QByteArray& data)
        : p_(reinterpret_cast<const uint8_t*>(data.constData())), n_(size_t(data.size()))
    {}
    bool bad() const { return bad_; }
    uint8_t u8()
    {
        if (pos_ + 1 > n_) {
            bad_ = true;
            return 0;
        }
        return p_[pos_++];
    }
    uint16_t u16() { return uint16_t(u8() | (u8() << 8)); }
    uint32_t u32()
    {
        uint32_t v = u8();
        v |= uint32_t(u8()) << 8;
        v |= uint32_t(u8()) << 16;
        v |= uint32_t(u8()) << 24;
        return v;
    }
    // The cast to int32_t carries the sign, so 0xFFFF8000 reads as -0.5.
    double fixed16() { return int32_t(u32()) / 65536.0; }
    double fixed8() { return int16_t(u16()) / 256.0; }
    float f32()
    {
        uint32_t bits = u32();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return std::isfinite(f) ? f : 0.0f;
    }
    QRgb rgba()
    {
        // Declarators are evaluated left to right, so the bytes are taken in the order red, green,
        // blue, alpha.
        int r = u8(), g = u8(), b = u8(), a = u8();
        return qRgba(r, g, b, a);
    }

private:
    // Borrowed from the QByteArray, which has to outlive the reader.
    const uint8_t* p_;
    size_t n_;
    size_t pos_ = 0;
    bool bad_ = false;
};

double cleanBlur(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, kMaxBlur) : 0.0; }
double cleanNumber(double v) { return std::isfinite(v) ? v : 0.0; }

void readBlurPair(ByteReader& r, Filter& f)
{
    f.blurX = cleanBlur(r.fixed16());
    f.blurY = cleanBlur(r.fixed16());
}

// x / 255 rounded to nearest without a division, for products of two bytes (0 to 65025). For 128 *
// 128 = 16384: adding 128 gives 16512, 16512 >> 8 is 64, and (16512 + 64) >> 8 is 64, where 16384
// / 255 is 64.25.
inline int div255(int x)
{
    x += 128;
    return (x + (x >> 8)) >> 8;
}

inline uint8_t clampByte(double v) { return uint8_t(v <= 0 ? 0 : (v >= 255 ? 255 : int(v + 0.5))); }

// Coverage scales the alpha first and the reduced alpha then scales the colours, so no colour
// channel exceeds alpha. Opaque red at coverage 128 gives alpha 128 and red 128.
inline uint32_t premultiplied(QRgb c, int coverage)
{
    int a = div255(qAlpha(c) * coverage);
    return (uint32_t(a) << 24) | (uint32_t(div255(qRed(c) * a)) << 16) | (uint32_t(div255(qGreen(c) * a)) << 8)
           | uint32_t(div255(qBlue(c) * a));
}

// `top` over `bottom`, both premultiplied.
inline uint32_t over(uint32_t top, uint32_t bottom)
{
    int inv = 255 - int(top >> 24);
    uint32_t out = 0;
    // Alpha goes through the same formula as the colours. The min keeps a channel over 255 from
    // carrying into its neighbour.
    for (int shift = 0; shift <= 24; shift += 8)
        out |= uint32_t(std::min(255, int((top >> shift) & 0xff) + div255(int((bottom >> shift) & 0xff) * inv)))
               << shift;
    return out;
}

inline uint32_t sum(uint32_t x, uint32_t y)
{
    uint32_t out = 0;
    for (int shift = 0; shift <= 24; shift += 8)
        out |= uint32_t(std::min(255, int((x >> shift) & 0xff) + int((y >> shift) & 0xff))) << shift;
    return out;
}

// Scales alpha along with the colours, so the pixel stays premultiplied; f must lie in 0..255.
inline uint32_t scaled(uint32_t px, int f)
{
    uint32_t out = 0;
    for (int shift = 0; shift <= 24; shift += 8)
        out |= uint32_t(div255(int((px >> shift) & 0xff) * f)) << shift;
    return out;
}

// The blur works on strips: `n` lines of up to kStripBytes bytes each, blurred along n. A running
// sum per byte column, walked line by line, keeps the cost independent of the box width and lets
// the loops over a line vectorise.
constexpr int kStripBytes = 256;

// Each pass makes line y the average of lines y - lo to y + hi. Input starts in `a`; a pass writes
// `b` and swaps the two, so the result is in `a` whatever the number of passes. Lines past either
// end add nothing while the divisor stays the full box, so edges fade towards 0.
template <typename Sum>
void blurStripAs(std::vector<uint8_t>& a, std::vector<uint8_t>& b, std::vector<Sum>& sums, int n, size_t sw, int box,
                 int passes)
{
    // 16-bit sums (boxes up to 256 wide) scale by a 16-bit reciprocal, which the vectoriser
    // turns into a multiply-high; wider boxes sum in floating point.
    const uint32_t recip = (65536u + uint32_t(box) - 1) / uint32_t(box);
    const Sum half = Sum(box / 2);
    const float inv = 1.0f / float(box);
    for (int pass = 0; pass < passes; ++pass) {
        // even widths lean one way, then the other, so the blur stays centred
        const int lo = pass % 2 ? (box - 1) - box / 2 : box / 2;
        // A box of 4 covers 2 lines before and 1 after in the first pass, then 1 before and 2
        // after; a box of 5 covers 2 and 2 in both.
        const int hi = box - 1 - lo;
        std::fill(sums.begin(), sums.end(), Sum(0));
        for (int i = 0; i <= std::min(hi, n - 1); ++i) {
            const uint8_t* src = a.data() + size_t(i) * kStripBytes;
            for (size_t k = 0; k < sw; ++k)
                sums[k] += src[k];
        }
        Sum* __restrict acc = sums.data();
        for (int y = 0; y < n; ++y) {
            uint8_t* __restrict out = b.data() + size_t(y) * kStripBytes;
            if constexpr (std::is_integral_v<Sum>) {
                for (size_t k = 0; k < sw; ++k)
                    out[k] = uint8_t((uint32_t(Sum(acc[k] + half)) * recip) >> 16);
            } else {
                for (size_t k = 0; k < sw; ++k)
                    out[k] = uint8_t(acc[k] * inv + 0.5f);
            }
            // Slides the window to y + 1: one line enters, one leaves. The tests skip lines that
            // were never in the sum, so the subtraction cannot go below zero.
            int add = y + hi + 1, sub = y - lo;
            if (add < n) {
                const uint8_t* __restrict src = a.data() + size_t(add) * kStripBytes;
                for (size_t k = 0; k < sw; ++k)
                    acc[k] += src[k];
            }
            if (sub >= 0) {
                const uint8_t* __restrict src = a.data() + size_t(sub) * kStripBytes;
                for (size_t k = 0; k < sw; ++k)
                    acc[k] -= src[k];
            }
        }
        std::swap(a, b);
    }
}

void blurStrip(std::vector<uint8_t>& a, std::vector<uint8_t>& b, int n, size_t sw, int box, int passes)
{
    // The widest 16-bit case just fits: 256 * 255 plus 128 for rounding is 65408. Float sums stay
    // exact whole numbers too, since blurBox's cap of 4096 times 255 is 1044480, well below 2^24.
    if (box <= 256) {
        static thread_local std::vector<uint16_t> sums(kStripBytes);
        blurStripAs<uint16_t>(a, b, sums, n, sw, box, passes);
    } else {
        static thread_local std::vector<float> sums(kStripBytes);
        blurStripAs<float>(a, b, sums, n, sw, box, passes);
    }
}

// Two strip buffers kept per thread: fresh large allocations each frame would cost more in page
// faults than the blur itself.
std::pair<std::vector<uint8_t>, std::vector<uint8_t>>& stripBuffers(size_t bytes)
{
    static thread_local std::pair<std::vector<uint8_t>, std::vector<uint8_t>> buffers;
    // Grows but never shrinks. Both buffers are resized together because blurStripAs swaps them,
    // so either may come to be the first. A second call on the same thread hands out the same
    // memory.
    if (buffers.first.size() < bytes) {
        buffers.first.resize(bytes);
        buffers.second.resize(bytes);
    }
    return buffers;
}

// Along columns: a strip is a band of columns, copied as it lies.
template <int C>
void blurColumns(uint8_t* data, int w, int h, qsizetype stride, int box, int passes)
{
    const size_t rowBytes = size_t(w) * C;
    auto& [a, b] = stripBuffers(size_t(h) * kStripBytes);
    // Strips are cut by bytes, as each byte column is summed by itself. A row of 100 four-byte
    // pixels gives strips of 256 and 144 bytes.
    for (size_t x0 = 0; x0 < rowBytes; x0 += kStripBytes) {
        const size_t sw = std::min<size_t>(kStripBytes, rowBytes - x0);
        for (int y = 0; y < h; ++y)
            std::memcpy(a.data() + size_t(y) * kStripBytes, data + y * stride + x0, sw);
        blurStrip(a, b, h, sw, box, passes);
        // `a` refers into the thread's pair, so after the swaps it still names the buffer with the
        // result.
        for (int y = 0; y < h; ++y)
            std::memcpy(data + y * stride + x0, a.data() + size_t(y) * kStripBytes, sw);
    }
}

// Along rows: a strip is a band of rows, turned on its side so rows become lines of the strip.
template <int C>
void blurRows(uint8_t* data, int w, int h, qsizetype stride, int box, int passes)
{
    // Rows that fit side by side in a strip line: 64 for four-byte pixels, 256 for an alpha plane.
    constexpr int kRows = kStripBytes / C;
    auto& [a, b] = stripBuffers(size_t(w) * kStripBytes);
    for (int y0 = 0; y0 < h; y0 += kRows) {
        const int rows = std::min(kRows, h - y0);
        // Pixel x of row y0 + r goes to line x of the strip at byte r * C, so blurring along the
        // lines is blurring along x.
        for (int r = 0; r < rows; ++r) {
            const uint8_t* line = data + (y0 + r) * stride;
            for (int x = 0; x < w; ++x)
                std::memcpy(a.data() + size_t(x) * kStripBytes + size_t(r) * C, line + size_t(x) * C, C);
        }
        blurStrip(a, b, w, size_t(rows) * C, box, passes);
        for (int r = 0; r < rows; ++r) {
            uint8_t* line = data + (y0 + r) * stride;
            for (int x = 0; x < w; ++x)
                std::memcpy(line + size_t(x) * C, a.data() + size_t(x) * kStripBytes + size_t(r) * C, C);
        }
    }
}

template <int C>
void blurBuffer(uint8_t* data, int w, int h, qsizetype stride, int boxX, int boxY, int passes)
{
    if (w <= 0 || h <= 0)
        return;
    passes = std::clamp(passes, 0, kMaxPasses);
    // Box blurs along rows and along columns commute, so each direction's passes run together.
    if (boxX > 1)
        blurRows<C>(data, w, h, stride, boxX, passes);
    // A box of 1 would average each pixel with itself, so that direction is skipped.
    if (boxY > 1)
        blurColumns<C>(data, w, h, stride, boxY, passes);
}

// A single-channel plane with transparent (or, for inner effects, opaque) surroundings.
struct Plane {
    int w = 0, h = 0;
    std::vector<uint8_t> v;
    uint8_t outside = 0;
    uint8_t at(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= w || y >= h)
            return outside;
        return v[size_t(y) * size_t(w) + size_t(x)];
    }
};

// An inverted plane holds 255 - alpha and reports 255 beyond its edges, so for inner effects the
// surroundings of the object cast the effect inwards.
Plane alphaPlane(const QImage& image, bool inverted)
{
    Plane p;
    p.w = image.width();
    p.h = image.height();
    p.v.resize(size_t(p.w) * size_t(p.h));
    p.outside = inverted ? 255 : 0;
    for (int y = 0; y < p.h; ++y) {
        auto* s = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        uint8_t* d = p.v.data() + size_t(y) * size_t(p.w);
        for (int x = 0; x < p.w; ++x)
            d[x] = uint8_t(inverted ? 255 - (s[x] >> 24) : (s[x] >> 24));
    }
    return p;
}

void blurPlane(Plane& p, const Filter& f, double scale)
{
    blurBuffer<1>(p.v.data(), p.w, p.h, p.w, blurBox(f.blurX, scale), blurBox(f.blurY, scale), f.passes);
}

QPoint offsetOf(const Filter& f, double scale)
{
    // Image y runs downwards, so positive angles turn towards the bottom: with distance 4 at scale
    // 2, angle 0 gives (8, 0) and a quarter turn gives (0, 8).
    double d = f.distance * scale;
    return QPoint(int(std::lround(std::cos(f.angle) * d)), int(std::lround(std::sin(f.angle) * d)));
}

// Strength above 1 widens the solid part: at 2, values from 128 up become 255.
int strengthened(int v, double strength) { return std::clamp(int(v * strength + 0.5), 0, 255); }

// 256 premultiplied colours along a gradient's stops.
std::array<uint32_t, 256> gradientTable(const std::vector<FilterGradientStop>& stops)
{
    std::array<uint32_t, 256> table{};
    if (stops.empty())
        return table;
    for (int i = 0; i < 256; ++i) {
        QRgb c;
        if (i <= stops.front().ratio) {
            c = stops.front().color;
        } else if (i >= stops.back().ratio) {
            c = stops.back().color;
        } else {
            size_t k = 1;
            // Ends at the first stop with a ratio of at least i, so a lies below i and b at or
            // above it. Two stops sharing a ratio make a hard edge: with ratios 0, 128, 128, 255,
            // i = 128 takes the first of the pair and i = 129 starts from the second.
            while (k < stops.size() && stops[k].ratio < i)
                ++k;
            const FilterGradientStop& a = stops[k - 1];
            const FilterGradientStop& b = stops[std::min(k, stops.size() - 1)];
            double span = double(b.ratio) - a.ratio;
            double t = span > 0 ? (i - a.ratio) / span : 0;
            auto mix = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
            c = qRgba(mix(qRed(a.color), qRed(b.color)), mix(qGreen(a.color), qGreen(b.color)),
                      mix(qBlue(a.color), qBlue(b.color)), mix(qAlpha(a.color), qAlpha(b.color)));
        }
        // Stops are mixed as straight colours and premultiplied afterwards. Coverage is full
        // because the callers apply strength to the index instead.
        table[size_t(i)] = premultiplied(c, 255);
    }
    return table;
}

// Drop shadow, glow and gradient glow: a blurred copy of the object's alpha (or of its
// complement, for inner effects), moved, coloured and combined with the object.
void applyShadow(QImage& image, const Filter& f, double scale, bool gradient)
{
    // Taken before any pixel is written, so the loop below can overwrite the image in place: a
    // pixel needs only its own old value and the plane.
    Plane m = alphaPlane(image, f.inner);
    blurPlane(m, f, scale);
    // Plain glows have no offset; gradient glows carry an angle and distance of their own.
    QPoint d = f.kind == FilterKind::Glow ? QPoint() : offsetOf(f, scale);
    // The effect's colour for every blurred alpha value, strength included.
    std::array<uint32_t, 256> table{};
    std::array<uint32_t, 256> ramp = gradient ? gradientTable(f.gradient) : std::array<uint32_t, 256>{};
    for (int v = 0; v < 256; ++v) {
        // For a gradient, strength moves the lookup along the ramp: at strength 2, a blurred alpha
        // of 100 uses entry 200.
        int s = strengthened(v, f.strength);
        table[size_t(v)] = gradient ? ramp[size_t(s)] : premultiplied(f.color, s);
    }
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            uint32_t src = line[x];
            int a = int(src >> 24);
            // Reading at minus the offset moves the effect by plus the offset.
            uint32_t effect = table[m.at(x - d.x(), y - d.y())];
            // With knockout, or without compositeSource, the pixel must still be written, since an
            // empty effect there clears the object.
            if (effect == 0 && !f.inner && !f.knockout && f.compositeSource)
                continue; // no effect here: the object stays as it is
            uint32_t out;
            if (f.inner) {
                uint32_t masked = scaled(effect, a);
                if (f.knockout || !f.compositeSource) {
                    out = masked;
                } else {
                    // the effect atop the object: the object's alpha stays as it was
                    out = sum(masked, scaled(src, 255 - int(effect >> 24)));
                    // The two scaled parts are rounded separately, so their alphas may not add up
                    // to exactly a; the object's own value is put back.
                    out = (out & 0x00ffffff) | (uint32_t(a) << 24);
                }
            } else if (f.knockout) {
                // Keeps the effect only where the object is not: nothing under alpha 255, all of
                // it under alpha 0.
                out = scaled(effect, 255 - a);
            } else if (f.compositeSource) {
                out = over(src, effect);
            } else {
                out = effect;
            }
            line[x] = out;
        }
    }
}

// Bevels: the blurred alpha compared a distance either way along the light's direction; one
// side lit, the other in shade.
void applyBevel(QImage& image, const Filter& f, double scale, bool gradient)
{
    Plane b = alphaPlane(image, false);
    blurPlane(b, f, scale);
    QPoint d = offsetOf(f, scale);
    std::array<uint32_t, 256> table{};
    if (gradient)
        table = gradientTable(f.gradient);
    const bool full = f.onTop;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            uint32_t src = line[x];
            int a = int(src >> 24);
            int toward = b.at(x - d.x(), y - d.y()); // the side away from the light
            int away = b.at(x + d.x(), y + d.y());
            uint32_t effect;
            if (gradient) {
                // Equal alpha on both sides gives index 128, the middle of the gradient. At
                // strength 1 a full step of 255 gives 127.5, rounded to 128 and clamped to index
                // 255; the opposite step gives 0. The low half therefore colours the lit side.
                int v = int(std::lround((toward - away) * f.strength / 2.0));
                effect = table[size_t(std::clamp(128 + v, 0, 255))];
            } else {
                // At most one of the two is above 0, as they clip the same difference from
                // opposite sides. Where both are 0, the highlight at coverage 0 is transparent.
                int shade = strengthened(std::max(0, toward - away), f.strength);
                int light = strengthened(std::max(0, away - toward), f.strength);
                effect = shade > 0 ? premultiplied(f.color, shade) : premultiplied(f.highlight, light);
            }
            // An inner bevel is kept within the object and an outer one outside it; onTop leaves
            // the effect unmasked on both sides.
            if (!full)
                effect = scaled(effect, f.inner ? a : 255 - a);
            uint32_t out;
            if (f.knockout || !f.compositeSource)
                out = effect;
            else if (f.inner || full)
                out = over(effect, src);
            else
                out = over(src, effect);
            line[x] = out;
        }
    }
}

void applyColorMatrix(QImage& image, const Filter& f)
{
    const auto& m = f.colorMatrix;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Premultiplied channels would mix the pixel's alpha into the sums, so the matrix
            // works on straight colour and the clamped result is premultiplied again.
            QRgb c = qUnpremultiply(line[x]);
            double r = qRed(c), g = qGreen(c), b = qBlue(c), a = qAlpha(c);
            uint8_t nr = clampByte(m[0] * r + m[1] * g + m[2] * b + m[3] * a + m[4]);
            uint8_t ng = clampByte(m[5] * r + m[6] * g + m[7] * b + m[8] * a + m[9]);
            uint8_t nb = clampByte(m[10] * r + m[11] * g + m[12] * b + m[13] * a + m[14]);
            // A transparent pixel reads as all zeros, so an offset of m[19] = 255 makes the empty
            // margin opaque too.
            uint8_t na = clampByte(m[15] * r + m[16] * g + m[17] * b + m[18] * a + m[19]);
            line[x] = qPremultiply(qRgba(nr, ng, nb, na));
        }
    }
}

void applyConvolution(QImage& image, const Filter& f)
{
    const int mx = f.matrixX, my = f.matrixY;
    // The loops index the matrix by mx and my, so its size has to match; otherwise the image is
    // left unchanged.
    if (mx <= 0 || my <= 0 || f.matrix.size() != size_t(mx) * size_t(my))
        return;
    const int w = image.width(), h = image.height();
    // A copy is needed because an output pixel reads neighbours that may already have been
    // overwritten.
    std::vector<QRgb> src(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            src[size_t(y) * size_t(w) + size_t(x)] = qUnpremultiply(line[x]);
    }
    const double divisor = f.divisor != 0 ? f.divisor : 1.0;
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            double r = 0, g = 0, b = 0, a = 0;
            for (int j = 0; j < my; ++j) {
                for (int i = 0; i < mx; ++i) {
                    // Integer halving gives offsets -1 to 1 for a width of 3, and -2 to 1 for a
                    // width of 4.
                    int sx = x + i - mx / 2, sy = y + j - my / 2;
                    QRgb c;
                    if (sx >= 0 && sy >= 0 && sx < w && sy < h)
                        c = src[size_t(sy) * size_t(w) + size_t(sx)];
                    else if (f.clamp)
                        c = src[size_t(std::clamp(sy, 0, h - 1)) * size_t(w) + size_t(std::clamp(sx, 0, w - 1))];
                    else
                        c = f.defaultColor;
                    double k = f.matrix[size_t(j) * size_t(mx) + size_t(i)];
                    r += k * qRed(c);
                    g += k * qGreen(c);
                    b += k * qBlue(c);
                    a += k * qAlpha(c);
                }
            }
            QRgb own = src[size_t(y) * size_t(w) + size_t(x)];
            uint8_t na = f.preserveAlpha ? uint8_t(qAlpha(own)) : clampByte(a / divisor + f.bias);
            line[x] = qPremultiply(qRgba(clampByte(r / divisor + f.bias), clampByte(g / divisor + f.bias),
                                         clampByte(b / divisor + f.bias), na));
        }
    }
}

} // namespace

// Blur 4 at scale 1.5 gives 6. A scale that is not finite and positive counts as 1, and the
// smallest result, 1, means no blur. Drawing and filterMargins both go through here, which keeps
// the reserved room in step with the blur.
int blurBox(double blur, double scale)
{
    double v = cleanBlur(blur) * (std::isfinite(scale) && scale > 0 ? scale : 1.0);
    return std::max(1, int(std::lround(std::min(v, 4096.0))));
}

std::vector<Filter> parseFilterList(const QByteArray& data)
{
    std::vector<Filter> out;
    ByteReader r(data);
    int count = r.u8();
    for (int i = 0; i < count; ++i) {
        Filter f;
        uint8_t id = r.u8();
        // A record's length depends on its kind, so after an unknown id the start of the next one
        // cannot be found.
        if (r.bad() || id > 7)
            break;
        f.kind = FilterKind(id);
        switch (f.kind) {
        case FilterKind::DropShadow:
        case FilterKind::Glow: {
            f.color = r.rgba();
            readBlurPair(r, f);
            if (f.kind == FilterKind::DropShadow) {
                f.angle = cleanNumber(r.fixed16());
                f.distance = cleanNumber(r.fixed16());
            }
            f.strength = r.fixed8();
            uint8_t flags = r.u8();
            f.inner = flags & 0x80;
            f.knockout = flags & 0x40;
            f.compositeSource = flags & 0x20;
            f.passes = flags & 0x1f;
            break;
        }
        case FilterKind::Blur: {
            readBlurPair(r, f);
            // The count sits in the upper five bits: 0x18 means 3 passes.
            f.passes = r.u8() >> 3;
            break;
        }
        case FilterKind::Bevel:
        case FilterKind::GradientGlow:
        case FilterKind::GradientBevel: {
            if (f.kind == FilterKind::Bevel) {
                // Stored highlight first, whatever the field names say: movies made by the
                // authoring tool light the side the shadow colour would suggest otherwise.
                f.highlight = r.rgba();
                f.color = r.rgba();
            } else {
                int n = r.u8();
                f.gradient.resize(size_t(n));
                // All the colours are stored before the ratios, so the stops are filled in two
                // rounds.
                for (auto& s : f.gradient)
                    s.color = r.rgba();
                for (auto& s : f.gradient)
                    s.ratio = r.u8();
            }
            readBlurPair(r, f);
            f.angle = cleanNumber(r.fixed16());
            f.distance = cleanNumber(r.fixed16());
            f.strength = r.fixed8();
            uint8_t flags = r.u8();
            f.inner = flags & 0x80;
            f.knockout = flags & 0x40;
            f.compositeSource = flags & 0x20;
            // This flag takes bit 4, leaving four bits for the passes where shadows and glows have
            // five.
            f.onTop = flags & 0x10;
            f.passes = flags & 0x0f;
            break;
        }
        case FilterKind::Convolution: {
            f.matrixX = r.u8();
            f.matrixY = r.u8();
            f.divisor = r.f32();
            f.bias = r.f32();
            f.matrix.resize(size_t(f.matrixX) * size_t(f.matrixY));
            for (float& v : f.matrix)
                v = r.f32();
            f.defaultColor = r.rgba();
            uint8_t flags = r.u8();
            f.clamp = flags & 0x02;
            f.preserveAlpha = flags & 0x01;
            break;
        }
        case FilterKind::ColorMatrix:
            for (float& v : f.colorMatrix)
                v = r.f32();
            break;
        }
        // Fields past the end were read as zeros, so a record cut short is dropped here.
        if (r.bad())
            break;
        f.strength = std::isfinite(f.strength) ? std::max(0.0, f.strength) : 0.0;
        out.push_back(std::move(f));
    }
    return out;
}

namespace {

class ByteWriter {
public:
    void u8(int v) { out_.append(char(uint8_t(v))); }
    void u16(uint32_t v)
    {
        u8(int(v & 0xff));
        u8(int((v >> 8) & 0xff));
    }
    void u32(uint32_t v)
    {
        u16(v & 0xffff);
        u16(v >> 16);
    }
    void fixed16(double v)
    {
        // Clamped while still a double, so the rounded value fits the int32_t cast. 1.5 becomes
        // 98304.
        const double c = std::isfinite(v) ? std::clamp(v * 65536.0, -2147483648.0, 2147483647.0) : 0.0;
        u32(uint32_t(int32_t(std::lround(c))));
    }
    void fixed8(double v)
    {
        // The highest storable value is 32767 / 256, so a strength of 200 is written as just under
        // 128.
        const double c = std::isfinite(v) ? std::clamp(v * 256.0, -32768.0, 32767.0) : 0.0;
        u16(uint32_t(uint16_t(int16_t(std::lround(c)))));
    }
    void f32(float v)
    {
        uint32_t bits;
        // The raw bits are written, NaN and infinity included; ByteReader::f32 turns those into 0
        // on the way back.
        std::memcpy(&bits, &v, sizeof bits);
        u32(bits);
    }
    void rgba(QRgb c)
    {
        u8(qRed(c));
        u8(qGreen(c));
        u8(qBlue(c));
        u8(qAlpha(c));
    }
    QByteArray take() { return std::move(out_); }

private:
    QByteArray out_;
};

// passesMask also picks the layout: with 0x0f bit 4 holds onTop, with 0x1f it belongs to the pass
// count. Passes are clamped before masking, so under 0x0f a count of 20 becomes 15 and not 4.
int flagBits(const Filter& f, int passesMask)
{
    return (f.inner ? 0x80 : 0) | (f.knockout ? 0x40 : 0) | (f.compositeSource ? 0x20 : 0)
           | (passesMask == 0x0f && f.onTop ? 0x10 : 0) | (std::clamp(f.passes, 0, passesMask) & passesMask);
}

} // namespace

QByteArray encodeFilterList(const std::vector<Filter>& filters)
{
    ByteWriter w;
    const size_t count = std::min<size_t>(filters.size(), 255);
    w.u8(int(count));
    for (size_t i = 0; i < count; ++i) {
        const Filter& f = filters[i];
        w.u8(int(f.kind));
        switch (f.kind) {
        case FilterKind::DropShadow:
        case FilterKind::Glow:
            w.rgba(f.color);
            w.fixed16(f.blurX);
            w.fixed16(f.blurY);
            if (f.kind == FilterKind::DropShadow) {
                w.fixed16(f.angle);
                w.fixed16(f.distance);
            }
            w.fixed8(f.strength);
            w.u8(flagBits(f, 0x1f));
            break;
        case FilterKind::Blur:
            w.fixed16(f.blurX);
            w.fixed16(f.blurY);
            w.u8(std::clamp(f.passes, 0, 31) << 3);
            break;
        case FilterKind::Bevel:
        case FilterKind::GradientGlow:
        case FilterKind::GradientBevel: {
            if (f.kind == FilterKind::Bevel) {
                w.rgba(f.highlight); // the order parseFilterList reads
                w.rgba(f.color);
            } else {
                const size_t n = std::min<size_t>(f.gradient.size(), 255);
                w.u8(int(n));
                for (size_t k = 0; k < n; ++k)
                    w.rgba(f.gradient[k].color);
                for (size_t k = 0; k < n; ++k)
                    w.u8(f.gradient[k].ratio);
            }
            w.fixed16(f.blurX);
            w.fixed16(f.blurY);
            w.fixed16(f.angle);
            w.fixed16(f.distance);
            w.fixed8(f.strength);
            w.u8(flagBits(f, 0x0f));
            break;
        }
        case FilterKind::Convolution: {
            const int mx = std::clamp(f.matrixX, 0, 255), my = std::clamp(f.matrixY, 0, 255);
            w.u8(mx);
            w.u8(my);
            w.f32(f.divisor);
            w.f32(f.bias);
            // Writes exactly as many weights as the two size bytes announce, padding with 0;
            // otherwise parseFilterList would take later fields for weights.
            for (size_t k = 0; k < size_t(mx) * size_t(my); ++k)
                w.f32(k < f.matrix.size() ? f.matrix[k] : 0.0f);
            w.rgba(f.defaultColor);
            w.u8((f.clamp ? 0x02 : 0) | (f.preserveAlpha ? 0x01 : 0));
            break;
        }
        case FilterKind::ColorMatrix:
            for (float v : f.colorMatrix)
                w.f32(v);
            break;
        }
    }
    return w.take();
}

// Margins add up because each filter starts from what the one before has already spread. Blur 4 at
// scale 1 with 3 passes gives a box of 4, (4 + 1) / 2 = 2 pixels a pass and 6 on each side.
QMargins filterMargins(const std::vector<Filter>& filters, double scale)
{
    QMargins total;
    for (const Filter& f : filters) {
        if (f.kind == FilterKind::ColorMatrix || f.kind == FilterKind::Convolution)
            continue;
        int passes = std::clamp(f.passes, 0, kMaxPasses);
        // A pass reaches at most box / 2 pixels to a side, so this covers it, with a pixel to
        // spare per pass for odd boxes.
        int ex = passes * ((blurBox(f.blurX, scale) + 1) / 2);
        int ey = passes * ((blurBox(f.blurY, scale) + 1) / 2);
        QMargins m(ex, ey, ex, ey);
        if (f.kind == FilterKind::DropShadow || f.kind == FilterKind::Bevel || f.kind == FilterKind::GradientBevel
            || f.kind == FilterKind::GradientGlow) {
            QPoint d = offsetOf(f, scale);
            bool bothWays = f.kind != FilterKind::DropShadow; // bevels look both ways along the light
            // A drop shadow needs room only where it falls: an offset of (3, -2) adds 3 on the
            // right and 2 at the top.
            m.setLeft(m.left() + (bothWays ? std::abs(d.x()) : std::max(0, -d.x())));
            m.setRight(m.right() + (bothWays ? std::abs(d.x()) : std::max(0, d.x())));
            m.setTop(m.top() + (bothWays ? std::abs(d.y()) : std::max(0, -d.y())));
            m.setBottom(m.bottom() + (bothWays ? std::abs(d.y()) : std::max(0, d.y())));
        }
        total += m;
    }
    return total;
}

void boxBlur(QImage& image, int boxX, int boxY, int passes)
{
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        return;
    // bits() detaches a shared QImage, so other copies keep their pixels.
    blurBuffer<4>(image.bits(), image.width(), image.height(), image.bytesPerLine(), std::max(1, boxX),
                  std::max(1, boxY), passes);
}

void applyFilter(QImage& image, const Filter& f, double scale)
{
    // The routines below read scan lines as 32-bit premultiplied values, and applyConvolution
    // needs at least one pixel to clamp to.
    if (image.format() != QImage::Format_ARGB32_Premultiplied || image.isNull())
        return;
    switch (f.kind) {
    case FilterKind::Blur:
        boxBlur(image, blurBox(f.blurX, scale), blurBox(f.blurY, scale), f.passes);
        break;
    case FilterKind::DropShadow:
    case FilterKind::Glow:
        applyShadow(image, f, scale, false);
        break;
    case FilterKind::GradientGlow:
        applyShadow(image, f, scale, true);
        break;
    case FilterKind::Bevel:
        applyBevel(image, f, scale, false);
        break;
    case FilterKind::GradientBevel:
        applyBevel(image, f, scale, true);
        break;
    case FilterKind::ColorMatrix:
        applyColorMatrix(image, f);
        break;
    case FilterKind::Convolution:
        applyConvolution(image, f);
        break;
    }
}

void applyFilters(QImage& image, const std::vector<Filter>& filters, double scale)
{
    // Order matters: a glow listed after a drop shadow surrounds the shadow as well as the object.
    for (const Filter& f : filters)
        applyFilter(image, f, scale);
}

} // namespace swf
