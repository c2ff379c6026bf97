#pragma once
// Bitmap filters (drop shadow, blur, glow, bevel, gradient glow and bevel, convolution, colour
// matrix) as image operations on premultiplied ARGB32 layers. Distances and blur sizes are in
// stage pixels; `scale` turns them into the layer's pixels, so a zoomed stage gets wider blurs.

#include <QByteArray>
#include <QImage>
#include <QMargins>
#include <QRgb>

#include <array>
#include <cstdint>
#include <vector>

namespace swf {

enum class FilterKind : uint8_t {
    DropShadow = 0,
    Blur = 1,
    Glow = 2,
    Bevel = 3,
    GradientGlow = 4,
    Convolution = 5,
    ColorMatrix = 6,
    GradientBevel = 7,
};

struct FilterGradientStop {
    QRgb color = 0; // not premultiplied
    uint8_t ratio = 0;
};

struct Filter {
    FilterKind kind = FilterKind::Blur;

    // Blur-based filters.
    double blurX = 4, blurY = 4;
    int passes = 1;
    double angle = 0;    // radians, for shadows and bevels
    double distance = 0; // stage pixels
    double strength = 1;
    bool inner = false;
    bool knockout = false;
    bool compositeSource = true; // false hides the object and leaves only the effect
    bool onTop = false;          // bevels: drawn over the object rather than under it
    QRgb color = 0xff000000;     // shadow / glow colour; for bevels the shadow side
    QRgb highlight = 0xffffffff; // bevels: the lit side
    std::vector<FilterGradientStop> gradient;

    // Convolution.
    int matrixX = 0, matrixY = 0;
    float divisor = 1, bias = 0;
    std::vector<float> matrix;
    QRgb defaultColor = 0;
    bool clamp = true;
    bool preserveAlpha = true;

    // Colour matrix: 4 rows of 5 (the last column an offset in 0..255 units).
    std::array<float, 20> colorMatrix{};
};

// Reads a FILTERLIST. A list cut short yields the filters read whole; a filter with an unknown
// id ends the list.
std::vector<Filter> parseFilterList(const QByteArray& data);

// Writes filters as a FILTERLIST, the inverse of parseFilterList (for filters a script sets).
// Numbers out of a field's range are clamped to it; at most 255 filters are written.
QByteArray encodeFilterList(const std::vector<Filter>& filters);

// How far the filters' output reaches past the object's own pixels, in layer pixels, with the
// filters applied in order.
QMargins filterMargins(const std::vector<Filter>& filters, double scale);

// Applies every filter in order to `image` (Format_ARGB32_Premultiplied, already padded by
// filterMargins so the effect has room).
void applyFilters(QImage& image, const std::vector<Filter>& filters, double scale);
void applyFilter(QImage& image, const Filter& filter, double scale);

// Box blur of every channel, `passes` times each way, in time linear in the pixel count whatever
// the box widths (in pixels, at least 1).
void boxBlur(QImage& image, int boxX, int boxY, int passes);

// A blur size in stage pixels as a whole box width in layer pixels.
int blurBox(double blur, double scale);

} // namespace swf
