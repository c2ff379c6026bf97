#include "swf/render/blendmodes.h"

#include <algorithm>

namespace swf {
namespace {

// x / 255 rounded, for x in 0..255*255*2.
inline int div255(int x)
{
    x += 128;
    return (x + (x >> 8)) >> 8;
}

inline int clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Separable modes: result = B + s*(1 - da) + d*(1 - sa), where `mixed` is B scaled by 255 (the
// mode's value where both layers cover the pixel, already multiplied by sa*da).
inline int separable(int mixed255, int sc, int dc, int sa, int da)
{
    return clamp255(div255(mixed255) + div255(sc * (255 - da)) + div255(dc * (255 - sa)));
}

int channel(BlendMode mode, int sc, int dc, int sa, int da)
{
    switch (mode) {
    case BlendMode::Multiply:
        return separable(sc * dc, sc, dc, sa, da);
    case BlendMode::Screen:
        return clamp255(sc + dc - div255(sc * dc));
    case BlendMode::Lighten:
        return separable(std::max(sc * da, dc * sa), sc, dc, sa, da);
    case BlendMode::Darken:
        return separable(std::min(sc * da, dc * sa), sc, dc, sa, da);
    case BlendMode::Difference:
        return clamp255(sc + dc - 2 * div255(std::min(sc * da, dc * sa)));
    case BlendMode::Add:
        return std::min(sc + dc, 255);
    case BlendMode::Subtract:
        return std::max(dc - sc, 0);
    case BlendMode::Invert:
        return clamp255(div255((da - dc) * sa) + div255(dc * (255 - sa)));
    case BlendMode::Alpha:
        return div255(dc * sa);
    case BlendMode::Erase:
        return div255(dc * (255 - sa));
    case BlendMode::HardLight: {
        int mixed = 2 * sc <= sa ? 2 * sc * dc : sa * da - 2 * (da - dc) * (sa - sc);
        return separable(mixed, sc, dc, sa, da);
    }
    case BlendMode::Overlay: {
        int mixed = 2 * dc <= da ? 2 * sc * dc : sa * da - 2 * (da - dc) * (sa - sc);
        return separable(mixed, sc, dc, sa, da);
    }
    case BlendMode::Normal:
    case BlendMode::Layer:
        break;
    }
    return clamp255(sc + div255(dc * (255 - sa)));
}

int alphaOf(BlendMode mode, int sa, int da)
{
    switch (mode) {
    case BlendMode::Add:
        return std::min(sa + da, 255);
    case BlendMode::Invert:
        return da;
    case BlendMode::Alpha:
        return div255(da * sa);
    case BlendMode::Erase:
        return div255(da * (255 - sa));
    default:
        return clamp255(sa + div255(da * (255 - sa)));
    }
}

} // namespace

BlendMode blendModeFromByte(uint8_t value)
{
    if (value >= 2 && value <= 14)
        return BlendMode(value);
    return BlendMode::Normal;
}

uint32_t blendPixel(uint32_t dst, uint32_t src, BlendMode mode)
{
    int sa = int(src >> 24), da = int(dst >> 24);
    if (sa == 0)
        return dst; // where the source does not cover, every mode (alpha too) leaves what is below
    int a = alphaOf(mode, sa, da);
    uint32_t out = uint32_t(a) << 24;
    for (int shift = 0; shift <= 16; shift += 8) {
        int c = channel(mode, int((src >> shift) & 0xff), int((dst >> shift) & 0xff), sa, da);
        out |= uint32_t(std::min(c, a)) << shift; // premultiplied colour never exceeds its alpha
    }
    return out;
}

void blendImage(QImage& dst, const QImage& src, QPoint at, BlendMode mode, const QRect& clip)
{
    if (dst.format() != QImage::Format_ARGB32_Premultiplied || src.format() != QImage::Format_ARGB32_Premultiplied)
        return;
    QRect area = QRect(at, src.size()).intersected(clip).intersected(dst.rect());
    if (area.isEmpty())
        return;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto* d = reinterpret_cast<uint32_t*>(dst.scanLine(y));
        auto* s = reinterpret_cast<const uint32_t*>(src.constScanLine(y - at.y()));
        for (int x = area.left(); x <= area.right(); ++x)
            d[x] = blendPixel(d[x], s[x - at.x()], mode);
    }
}

} // namespace swf
