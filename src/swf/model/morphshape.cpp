/*
 * Parses a morph shape's start and end states and blends them into one drawable shape at a
 * position between 0 and 1. Fills and lines are read as pairs into parallel vectors, and blending
 * relies on both sides having the same length. The two edge lists are read separately and may
 * differ in length. Reading follows the byte stream strictly, so a field must be consumed even
 * when its value is not kept. The blended edges and styles finally go through buildShapePaths as a
 * single style group.
 */
#include "swf/model/morphshape.h"

#include "swf/format/records.h"
#include "swf/format/tagcodes.h"

#include <algorithm>
#include <cmath>

namespace swf {
namespace {

// One byte holds the spread (top two bits), the interpolation (next two) and the stop count (low
// four): 0x53 means spread 1, linear RGB and 3 stops. Both sides share these.
void readMorphGradient(BitReader& r, Gradient& start, Gradient& end)
{
    uint8_t head = r.u8();
    SpreadMode spread = SpreadMode((head >> 6) & 3);
    // Two bits can also hold 3, which is no spread mode here.
    if (uint8_t(spread) > 2)
        spread = SpreadMode::Pad;
    InterpolationMode interp = ((head >> 4) & 3) == 1 ? InterpolationMode::LinearRgb : InterpolationMode::Rgb;
    start.spread = end.spread = spread;
    start.interpolation = end.interpolation = interp;
    int count = head & 0x0f;
    for (int i = 0; i < count && !r.overrun(); ++i) {
        GradientStop s, e;
        s.ratio = r.u8();
        s.color = readRgba(r);
        e.ratio = r.u8();
        e.color = readRgba(r);
        // Stops are added in pairs, so both gradients have the same number even when the data ends
        // early.
        start.stops.push_back(s);
        end.stops.push_back(e);
    }
}

// Both sides share one kind, and for bitmaps one id; colours, matrices and gradient stops come as
// start and end values.
void readMorphFill(BitReader& r, FillStyle& s, FillStyle& e)
{
    uint8_t type = r.u8();
    switch (type) {
    case 0x00:
        s.kind = e.kind = FillKind::Solid;
        s.color = readRgba(r);
        e.color = readRgba(r);
        break;
    case 0x10:
    case 0x12:
    case 0x13:
        s.kind = e.kind = FillKind(type);
        s.matrix = readMatrix(r);
        e.matrix = readMatrix(r);
        readMorphGradient(r, s.gradient, e.gradient);
        if (type == 0x13) {
            // The focal points follow all the stops, so they cannot be read any earlier.
            s.gradient.focalPoint = std::clamp(r.fixed8(), -1.0, 1.0);
            e.gradient.focalPoint = std::clamp(r.fixed8(), -1.0, 1.0);
        }
        break;
    case 0x40:
    case 0x41:
    case 0x42:
    case 0x43:
        s.kind = e.kind = FillKind(type);
        s.bitmapId = e.bitmapId = r.u16();
        s.matrix = readMatrix(r);
        e.matrix = readMatrix(r);
        break;
    // An unknown type becomes a transparent fill and reads nothing beyond its type byte.
    default:
        s.kind = e.kind = FillKind::Solid;
        s.color = e.color = Rgba{0, 0, 0, 0};
        break;
    }
}

// Both widths come first in either version. Version 1 has just two colours after them, so caps and
// joins keep their defaults.
void readMorphLine(BitReader& r, int version, LineStyle& s, LineStyle& e)
{
    s.width = r.u16();
    e.width = r.u16();
    if (version == 1) {
        s.color = readRgba(r);
        e.color = readRgba(r);
        return;
    }
    // A two-bit field can hold 3; it is brought down to 2, the last value used for caps and joins.
    s.startCap = CapStyle(std::min<uint32_t>(r.ubits(2), 2));
    s.join = JoinStyle(std::min<uint32_t>(r.ubits(2), 2));
    s.hasFill = r.flag();
    s.noHScale = r.flag();
    s.noVScale = r.flag();
    s.pixelHinting = r.flag();
    // These bits are skipped, but they must be read to reach the ones after them.
    r.ubits(5);
    s.noClose = r.flag();
    s.endCap = CapStyle(std::min<uint32_t>(r.ubits(2), 2));
    // The limit is in the data only for miter joins; reading it in other cases would shift
    // everything that follows.
    if (s.join == JoinStyle::Miter)
        s.miterLimit = r.fixed8();
    Rgba sc = s.color, ec;
    if (s.hasFill) {
        readMorphFill(r, s.fill, e.fill);
        sc = s.fill.color;
        ec = e.fill.color;
    } else {
        sc = readRgba(r);
        ec = readRgba(r);
    }
    // Caps, joins and flags were read into the start style alone. Copying it over the end style
    // shares them, but would also overwrite the end's own width and fill, so these are saved
    // first.
    uint16_t ew = e.width;
    FillStyle ef = e.fill;
    e = s;
    e.width = ew;
    e.fill = ef;
    s.color = sc;
    e.color = ec;
}

double lerp(double a, double b, double t) { return a + (b - a) * t; }
// Rounds to the nearest integer, halves away from zero: 10 to 15 at 0.5 is 12.5 and gives 13.
int32_t lerpI(int32_t a, int32_t b, double t) { return int32_t(std::lround(lerp(a, b, t))); }

Rgba lerpColor(Rgba a, Rgba b, double t)
{
    auto ch = [&](uint8_t x, uint8_t y) { return uint8_t(std::clamp<long>(std::lround(lerp(x, y, t)), 0, 255)); };
    return Rgba{ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b), ch(a.a, b.a)};
}

// Each entry is blended on its own, with no notion of rotation: an entry going from 1 to -1 is 0
// halfway.
Matrix lerpMatrix(const Matrix& a, const Matrix& b, double t)
{
    return Matrix{lerp(a.a, b.a, t), lerp(a.b, b.b, t),   lerp(a.c, b.c, t),
                  lerp(a.d, b.d, t), lerp(a.tx, b.tx, t), lerp(a.ty, b.ty, t)};
}

// Kind, bitmap id, spread and interpolation come from the start; only the values below are
// blended.
FillStyle lerpFill(const FillStyle& a, const FillStyle& b, double t)
{
    FillStyle f = a;
    f.color = lerpColor(a.color, b.color, t);
    f.matrix = lerpMatrix(a.matrix, b.matrix, t);
    f.gradient.focalPoint = lerp(a.gradient.focalPoint, b.gradient.focalPoint, t);
    for (size_t i = 0; i < f.gradient.stops.size() && i < b.gradient.stops.size(); ++i) {
        f.gradient.stops[i].ratio = uint8_t(std::lround(lerp(a.gradient.stops[i].ratio, b.gradient.stops[i].ratio, t)));
        f.gradient.stops[i].color = lerpColor(a.gradient.stops[i].color, b.gradient.stops[i].color, t);
    }
    return f;
}

// Straight edges paired with curves become curves with the control point halfway.
Edge asCurve(const Edge& e)
{
    if (e.curved)
        return e;
    Edge c = e;
    c.curved = true;
    // Added in 64 bits because the sum of two 32-bit coordinates can overflow. From 0 to 100 the
    // control point is 50, so the curve still follows the straight line.
    c.cx = int32_t((int64_t(e.x0) + e.x1) / 2);
    c.cy = int32_t((int64_t(e.y0) + e.y1) / 2);
    return c;
}

} // namespace

// Returns null only when the data ends before the styles. If it ends later, the shape keeps what
// was read so far.
std::shared_ptr<MorphShapeDef> parseDefineMorphShape(int tagCode, const uint8_t* body, size_t len)
{
    BitReader r(body, len);
    auto m = std::make_shared<MorphShapeDef>();
    m->version = tagCode == tag::DefineMorphShape2 ? 2 : 1;
    m->id = r.u16();
    m->startBounds = readRect(r);
    m->endBounds = readRect(r);
    // The extra bounds and flags are not kept, but the offset sits behind them.
    if (m->version == 2) {
        readRect(r); // start edge bounds
        readRect(r); // end edge bounds
        r.u8();      // scaling-stroke flags
    }
    uint32_t offset = r.u32();
    // Taken right after the offset field, the point from which the offset counts: base 40 and
    // offset 100 put the end edges at byte 140.
    size_t offsetBase = r.pos();
    if (r.overrun())
        return nullptr;
    size_t fillCount = r.u8();
    // 0xff says that the real count follows in 16 bits. The overrun test in the loop stops a count
    // larger than the data can fill.
    if (fillCount == 0xff)
        fillCount = r.u16();
    for (size_t i = 0; i < fillCount && !r.overrun(); ++i) {
        FillStyle s, e;
        readMorphFill(r, s, e);
        m->startFills.push_back(s);
        m->endFills.push_back(e);
    }
    size_t lineCount = r.u8();
    if (lineCount == 0xff)
        lineCount = r.u16();
    for (size_t i = 0; i < lineCount && !r.overrun(); ++i) {
        LineStyle s, e;
        readMorphLine(r, m->version, s, e);
        m->startLines.push_back(s);
        m->endLines.push_back(e);
    }
    // Shape version 3 reads RGBA colours; morph records never carry new styles.
    readShapeRecords(r, 3, nullptr, m->startEdges);
    // The end edges start where the offset says (it counts from the byte after itself).
    if (offset > 0 && offsetBase + offset <= len) {
        BitReader er(body + offsetBase + offset, len - offsetBase - offset);
        std::vector<StyledEdge> ends;
        readShapeRecords(er, 3, nullptr, ends);
        // Only the geometry is kept, since the styles of an edge come from its start partner.
        for (const auto& e : ends)
            m->endEdges.push_back(e.edge);
    } else {
        // With a zero offset, or one past the end, the end edges are read from where the start
        // edges stopped.
        std::vector<StyledEdge> ends;
        readShapeRecords(r, 3, nullptr, ends);
        for (const auto& e : ends)
            m->endEdges.push_back(e.edge);
    }
    return m;
}

StyleGroup morphAt(const MorphShapeDef& m, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    StyleGroup g;
    // Indexes the end fills by the start's count. The parser adds both together, and a definition
    // built any other way must keep them equally long; the lines below need the same.
    for (size_t i = 0; i < m.startFills.size(); ++i)
        g.fills.push_back(lerpFill(m.startFills[i], m.endFills[i], t));
    for (size_t i = 0; i < m.startLines.size(); ++i) {
        LineStyle l = m.startLines[i];
        const LineStyle& e = m.endLines[i];
        l.width = uint16_t(std::lround(lerp(l.width, e.width, t)));
        l.color = lerpColor(l.color, e.color, t);
        if (l.hasFill)
            l.fill = lerpFill(l.fill, e.fill, t);
        g.lines.push_back(l);
    }
    std::vector<StyledEdge> edges;
    edges.reserve(m.startEdges.size());
    for (size_t i = 0; i < m.startEdges.size(); ++i) {
        StyledEdge se = m.startEdges[i];
        // There is one style group here, so each edge belongs to group 0.
        se.group = 0;
        // A start edge with no partner stays in its place, and surplus end edges are left out.
        if (i < m.endEdges.size()) {
            // Working on copies lets the output be written into `se.edge` without changing the
            // inputs.
            Edge a = se.edge, b = m.endEdges[i];
            // A straight edge has no control point to blend with a curve's, so both are made
            // curves first.
            if (a.curved != b.curved) {
                a = asCurve(a);
                b = asCurve(b);
            }
            Edge& o = se.edge;
            o.curved = a.curved;
            o.x0 = lerpI(a.x0, b.x0, t);
            o.y0 = lerpI(a.y0, b.y0, t);
            o.cx = lerpI(a.cx, b.cx, t);
            o.cy = lerpI(a.cy, b.cy, t);
            o.x1 = lerpI(a.x1, b.x1, t);
            o.y1 = lerpI(a.y1, b.y1, t);
        }
        edges.push_back(se);
    }
    std::vector<StyleGroup> groups{std::move(g)};
    buildShapePaths(groups, edges, false);
    return std::move(groups[0]);
}

// `t` is used as given, without the clamp of morphAt, so a value outside 0 to 1 extrapolates the
// bounds.
TwipsRect morphBoundsAt(const MorphShapeDef& m, double t)
{
    return TwipsRect{lerpI(m.startBounds.xMin, m.endBounds.xMin, t), lerpI(m.startBounds.xMax, m.endBounds.xMax, t),
                     lerpI(m.startBounds.yMin, m.endBounds.yMin, t), lerpI(m.startBounds.yMax, m.endBounds.yMax, t)};
}

} // namespace swf
