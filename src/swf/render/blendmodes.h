#pragma once
// Compositing a finished layer onto what lies below it with one of the movie's blend modes.
// Both images hold premultiplied ARGB32 pixels; the arithmetic is done on premultiplied values
// so a translucent layer composites the same whether drawn onto an opaque stage or into another
// layer.

#include <QImage>
#include <QPoint>
#include <QRect>

#include <cstdint>

namespace swf {

// Values as stored in PlaceObject3 and button records (0 and 1 both mean normal).
enum class BlendMode : uint8_t {
    Normal = 1,
    Layer = 2,
    Multiply = 3,
    Screen = 4,
    Lighten = 5,
    Darken = 6,
    Difference = 7,
    Add = 8,
    Subtract = 9,
    Invert = 10,
    Alpha = 11,
    Erase = 12,
    Overlay = 13,
    HardLight = 14,
};

// Stored value to mode; unknown values draw as normal.
BlendMode blendModeFromByte(uint8_t value);

// Alpha and erase only change the group they are drawn into; with no enclosing layer they have
// nothing to act on and the object is not drawn at all.
inline bool blendModeNeedsGroup(BlendMode m) { return m == BlendMode::Alpha || m == BlendMode::Erase; }

// One premultiplied pixel of `src` over `dst`.
uint32_t blendPixel(uint32_t dst, uint32_t src, BlendMode mode);

// Composites `src` with its top-left pixel at `at` in `dst`, touching only `clip` (in dst's
// coordinates). Both images must be Format_ARGB32_Premultiplied.
void blendImage(QImage& dst, const QImage& src, QPoint at, BlendMode mode, const QRect& clip);

} // namespace swf
