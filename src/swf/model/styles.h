#pragma once
// Fill and line styles of shapes and morph shapes.

#include "swf/format/types.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace swf {

class BitmapPixels;

enum class FillKind : uint8_t {
    Solid = 0x00,
    LinearGradient = 0x10,
    RadialGradient = 0x12,
    FocalGradient = 0x13,
    RepeatingBitmap = 0x40,
    ClippedBitmap = 0x41,
    RepeatingBitmapHard = 0x42, // not smoothed
    ClippedBitmapHard = 0x43,
};

enum class SpreadMode : uint8_t { Pad = 0, Reflect = 1, Repeat = 2 };
enum class InterpolationMode : uint8_t { Rgb = 0, LinearRgb = 1 };

struct GradientStop {
    uint8_t ratio = 0;
    Rgba color;
    friend bool operator==(const GradientStop&, const GradientStop&) = default;
};

struct Gradient {
    SpreadMode spread = SpreadMode::Pad;
    InterpolationMode interpolation = InterpolationMode::Rgb;
    std::vector<GradientStop> stops;
    double focalPoint = 0; // -1..1 along the x axis of the gradient square, focal gradients only
};

struct FillStyle {
    FillKind kind = FillKind::Solid;
    Rgba color;
    Matrix matrix; // gradient square or bitmap space to shape space
    Gradient gradient;
    uint16_t bitmapId = 0;
    // A script's bitmap (BitmapData) instead of a library one: drawn as its pixels are now.
    std::shared_ptr<const BitmapPixels> scriptPixels;

    bool isGradient() const
    {
        return kind == FillKind::LinearGradient || kind == FillKind::RadialGradient || kind == FillKind::FocalGradient;
    }
    bool isBitmap() const { return uint8_t(kind) >= 0x40 && uint8_t(kind) <= 0x43; }
    bool bitmapClipped() const { return kind == FillKind::ClippedBitmap || kind == FillKind::ClippedBitmapHard; }
    bool bitmapSmoothed() const { return kind == FillKind::RepeatingBitmap || kind == FillKind::ClippedBitmap; }
};

enum class CapStyle : uint8_t { Round = 0, None = 1, Square = 2 };
enum class JoinStyle : uint8_t { Round = 0, Bevel = 1, Miter = 2 };

struct LineStyle {
    uint16_t width = 0; // twips; 0 is a hairline
    Rgba color;
    CapStyle startCap = CapStyle::Round, endCap = CapStyle::Round;
    JoinStyle join = JoinStyle::Round;
    double miterLimit = 3;
    bool noHScale = false, noVScale = false, pixelHinting = false, noClose = false;
    bool hasFill = false;
    FillStyle fill; // when hasFill
};

} // namespace swf
