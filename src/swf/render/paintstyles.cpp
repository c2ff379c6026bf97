/*
 * Builds the Qt brushes and pens that the painter uses, with the colour transform already worked
 * into their colours or pixels. A gradient is first sampled into 256 colours, which then become
 * the stops of a Qt gradient; a bitmap becomes a texture, rewritten by transformImage unless the
 * transform is the identity. The fill's matrix goes onto the brush, so the painter's own transform
 * still applies on top of it. linePen gets its brush from fillBrush when the stroke has a fill of
 * its own. The functions share no state, so they can be called in any order.
 */
#include "swf/render/paintstyles.h"

#include "swf/render/bitmap_pixels.h"

#include <QLinearGradient>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace swf {
namespace {

constexpr double kGradientHalf = 16384.0; // the gradient square spans -16384..16384 twips
constexpr double kMaxFocalRatio = 0.98;

// Decodes a 0..255 sRGB channel into linear light from 0 to 1; 128 gives about 0.216, not 0.5.
double toLinear(double c)
{
    c /= 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Inverse of toLinear. The clamp holds the result within 0..255, because mix casts it to uint8_t
// and a value outside would wrap.
double toSrgb(double l)
{
    double c = l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
    return std::clamp(c * 255.0, 0.0, 255.0);
}

// Blends from a (t = 0) to b (t = 1). Halfway between channels 0 and 255, the plain blend gives
// 128 and the linear-light one 188.
Rgba mix(Rgba a, Rgba b, double t, bool linear)
{
    auto lin = [&](uint8_t x, uint8_t y) {
        return uint8_t(std::lround(linear ? toSrgb(toLinear(x) + (toLinear(y) - toLinear(x)) * t) : x + (y - x) * t));
    };
    // Alpha is not a light level, so it is blended plainly in both modes.
    uint8_t alpha = uint8_t(std::lround(a.a + (b.a - a.a) * t));
    return Rgba{lin(a.r, b.r), lin(a.g, b.g), lin(a.b, b.b), alpha};
}

} // namespace

std::array<Rgba, 256> gradientRamp(const Gradient& g, const ColorTransform& cx)
{
    std::array<Rgba, 256> ramp{};
    // The loop below calls front() and back(), which need at least one stop.
    if (g.stops.empty())
        return ramp; // transparent black
    std::vector<GradientStop> stops = g.stops;
    // The transform is applied to a copy of the stops before blending, so the ramp runs between
    // colours that are already transformed.
    for (auto& s : stops)
        s.color = cx.apply(s.color);
    bool linear = g.interpolation == InterpolationMode::LinearRgb;
    // Stops are taken in stored order: each position uses the first pair of neighbouring stops
    // whose ratios enclose it. Out-of-order stops therefore cut the ramp short instead of
    // reversing it, as movies made that way expect.
    for (int x = 0; x < 256; ++x) {
        // Used where no pair encloses x, such as past the last ratio. With ratios 0, 200, 100, x =
        // 220 matches no pair and takes the third stop's colour.
        Rgba c = stops.back().color;
        if (x <= stops.front().ratio) {
            c = stops.front().color;
        } else {
            for (size_t i = 0; i + 1 < stops.size(); ++i) {
                const GradientStop& a = stops[i];
                const GradientStop& b = stops[i + 1];
                // Both ends count and the first match wins. With ratios 0, 100, 100, 255, x = 100
                // ends the first pair and x = 101 starts the third, so the repeated ratio makes a
                // hard edge.
                if (a.ratio <= x && x <= b.ratio) {
                    double span = double(b.ratio) - a.ratio;
                    c = span <= 0 ? b.color : mix(a.color, b.color, (x - a.ratio) / span, linear);
                    break;
                }
            }
        }
        ramp[size_t(x)] = c;
    }
    return ramp;
}

QBrush fillBrush(const FillStyle& fill, const ColorTransform& cx, const Dictionary& dict)
{
    if (fill.kind == FillKind::Solid)
        return QBrush(cx.apply(fill.color).toQColor());
    if (fill.isGradient()) {
        std::array<Rgba, 256> ramp = gradientRamp(fill.gradient, cx);
        QGradientStops stops;
        stops.reserve(256);
        // Dividing by 255 puts the first colour at position 0 and the last at 1, the range Qt
        // takes. With this many stops, Qt blends only between close neighbours, so a linear-light
        // ramp keeps its form.
        for (int i = 0; i < 256; ++i)
            stops.append({i / 255.0, ramp[size_t(i)].toQColor()});
        QGradient::Spread spread = fill.gradient.spread == SpreadMode::Reflect  ? QGradient::ReflectSpread
                                   : fill.gradient.spread == SpreadMode::Repeat ? QGradient::RepeatSpread
                                                                                : QGradient::PadSpread;
        QBrush brush;
        if (fill.kind == FillKind::LinearGradient) {
            QLinearGradient lg(-kGradientHalf, 0, kGradientHalf, 0);
            lg.setStops(stops);
            lg.setSpread(spread);
            brush = QBrush(lg);
        } else {
            double focal = fill.kind == FillKind::FocalGradient ? fill.gradient.focalPoint * kGradientHalf : 0;
            // The focal point stays a fiftieth of the radius inside the circle: closer to the
            // edge, the bands past it would shrink without limit, which movies never show.
            focal = std::clamp(focal, -kGradientHalf * kMaxFocalRatio, kGradientHalf * kMaxFocalRatio);
            QRadialGradient rg(QPointF(0, 0), kGradientHalf, QPointF(focal, 0));
            rg.setStops(stops);
            rg.setSpread(spread);
            brush = QBrush(rg);
        }
        // Maps the gradient square into the shape's space; without it the gradient would stay
        // centred on the shape's origin at its full size.
        brush.setTransform(fill.matrix.toQTransform());
        return brush;
    }
    // Pixels held by the fill itself take precedence over its bitmapId. They are written
    // unconverted into a premultiplied image, so at() has to yield premultiplied ARGB. For a
    // bitmap that is not transparent, alpha is forced to 255.
    if (fill.isBitmap() && fill.scriptPixels) {
        const BitmapPixels& px = *fill.scriptPixels;
        QImage image(px.width(), px.height(), QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < px.height(); ++y) {
            auto* line = reinterpret_cast<uint32_t*>(image.scanLine(y));
            for (int x = 0; x < px.width(); ++x)
                line[x] = px.transparent() ? px.at(x, y) : (px.at(x, y) | 0xFF000000u);
        }
        QBrush brush(cx.isIdentity() ? image : transformImage(image, cx));
        brush.setTransform(fill.matrix.toQTransform());
        return brush;
    }
    if (fill.isBitmap()) {
        auto bitmap = dict.get<BitmapDef>(fill.bitmapId);
        if (!bitmap || bitmap->image.isNull())
            return QBrush(Qt::NoBrush);
        QBrush brush(cx.isIdentity() ? bitmap->image : transformImage(bitmap->image, cx));
        brush.setTransform(fill.matrix.toQTransform());
        return brush;
    }
    return QBrush(Qt::NoBrush);
}

QPen linePen(const LineStyle& line, const ColorTransform& cx, const Dictionary& dict, double deviceScale,
             double stageScale)
{
    QBrush brush = line.hasFill ? fillBrush(line.fill, cx, dict) : QBrush(cx.apply(line.color).toQColor());
    QPen pen(brush, 1.0);
    // A stroke scales with its shape (unevenly too) unless it refuses scaling both ways; one
    // flag alone does not stop it. Strokes thinner than a device pixel are drawn one pixel wide.
    bool scales = !(line.noHScale && line.noVScale);
    // With a deviceScale of 0.05, a width of 40 covers 2 device pixels and keeps its width of 40
    // in shape units, while a width of 10 covers half a pixel and becomes a one-pixel cosmetic
    // pen.
    double deviceWidth = line.width == 0 ? 0 : line.width * (scales ? deviceScale : stageScale);
    // Qt refuses widths from 32768 up; authoring tools stop far below that (255 px).
    constexpr double kMaxPenWidth = 32000;
    if (scales && deviceWidth >= 1.0) {
        pen.setWidthF(std::min(double(line.width), kMaxPenWidth));
    } else {
        // A cosmetic pen's width is in device pixels and ignores the painter's transform. Zero,
        // thin and non-scaling strokes end up here, as does a NaN width, for which the comparison
        // above is false.
        pen.setCosmetic(true);
        pen.setWidthF(std::isfinite(deviceWidth) ? std::clamp(deviceWidth, 1.0, kMaxPenWidth) : 1.0);
    }
    // QPen has one cap style for both ends, so the start cap decides.
    switch (line.startCap) {
    case CapStyle::Round:
        pen.setCapStyle(Qt::RoundCap);
        break;
    case CapStyle::None:
        pen.setCapStyle(Qt::FlatCap);
        break;
    case CapStyle::Square:
        pen.setCapStyle(Qt::SquareCap);
        break;
    }
    switch (line.join) {
    case JoinStyle::Round:
        pen.setJoinStyle(Qt::RoundJoin);
        break;
    case JoinStyle::Bevel:
        pen.setJoinStyle(Qt::BevelJoin);
        break;
    case JoinStyle::Miter:
        pen.setJoinStyle(Qt::MiterJoin);
        pen.setMiterLimit(std::max(1.0, line.miterLimit));
        break;
    }
    return pen;
}

QImage transformImage(const QImage& image, const ColorTransform& cx)
{
    // The transform works on plain colours, so the pixels are unpremultiplied first and
    // premultiplied again at the end. Writing goes to `out`; the caller's image keeps its pixels.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* px = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            QRgb p = px[x];
            Rgba c = cx.apply(Rgba{uint8_t(qRed(p)), uint8_t(qGreen(p)), uint8_t(qBlue(p)), uint8_t(qAlpha(p))});
            px[x] = qRgba(c.r, c.g, c.b, c.a);
        }
    }
    return out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace swf
