/*
 * Turns the bit-packed records of a shape tag into painter paths grouped by style.
 * parseDefineShape reads the header and the first style arrays, readShapeRecords flattens the
 * records into edges with absolute coordinates, and buildShapePaths sorts those edges into fill,
 * seam and line paths, using appendContours to join loose fill edges into outlines. The readers
 * share one BitReader and have to run in stream order. Style indexes on an edge count from 1, with
 * 0 for none, and refer to the arrays of the edge's own group, so edges and groups belong
 * together.
 */
#include "swf/model/shape.h"

#include "swf/format/limits.h"
#include "swf/format/records.h"
#include "swf/format/tagcodes.h"

#include <algorithm>
#include <unordered_map>

namespace swf {
namespace {

Gradient readGradient(BitReader& r, int shapeVersion, bool focal)
{
    Gradient g;
    // The matrix before a gradient can end in the middle of a byte. Spread, interpolation and
    // count then share one byte: 0x43 is spread 1, plain RGB and three stops.
    r.align();
    g.spread = SpreadMode(r.ubits(2));
    if (uint8_t(g.spread) > 2)
        g.spread = SpreadMode::Pad; // reserved value; draw as pad
    g.interpolation = r.ubits(2) == 1 ? InterpolationMode::LinearRgb : InterpolationMode::Rgb;
    int count = int(r.ubits(4));
    for (int i = 0; i < count && !r.overrun(); ++i) {
        GradientStop s;
        s.ratio = r.u8();
        // Colours carry alpha from version 3 on; reading the wrong size would shift the stops that
        // follow.
        s.color = shapeVersion >= 3 ? readRgba(r) : readRgb(r);
        g.stops.push_back(s);
    }
    if (focal) {
        // The focal point is kept within -1..1, whatever the stream holds.
        g.focalPoint = r.fixed8();
        if (g.focalPoint < -1)
            g.focalPoint = -1;
        if (g.focalPoint > 1)
            g.focalPoint = 1;
    }
    return g;
}

LineStyle readLineStyle(BitReader& r, int shapeVersion)
{
    LineStyle ls;
    ls.width = r.u16();
    // Before version 4 a line style is just a width and a colour.
    if (shapeVersion < 4) {
        ls.color = shapeVersion >= 3 ? readRgba(r) : readRgb(r);
        return ls;
    }
    // The fields from here to the end cap add up to 16 bits, including five skipped ones, so what
    // follows starts on a byte boundary again.
    ls.startCap = CapStyle(r.ubits(2));
    ls.join = JoinStyle(r.ubits(2));
    ls.hasFill = r.flag();
    ls.noHScale = r.flag();
    ls.noVScale = r.flag();
    ls.pixelHinting = r.flag();
    r.ubits(5);
    ls.noClose = r.flag();
    ls.endCap = CapStyle(r.ubits(2));
    // A two-bit field can hold 3, which is not a known cap or join; it becomes round.
    if (uint8_t(ls.startCap) > 2)
        ls.startCap = CapStyle::Round;
    if (uint8_t(ls.endCap) > 2)
        ls.endCap = CapStyle::Round;
    if (uint8_t(ls.join) > 2)
        ls.join = JoinStyle::Round;
    // The limit is in the stream for miter joins alone. The join is corrected first, so a value of
    // 3 reads no limit.
    if (ls.join == JoinStyle::Miter)
        ls.miterLimit = r.fixed8();
    if (ls.hasFill) {
        ls.fill = readFillStyle(r, shapeVersion);
        // Gradient and bitmap fills read no colour of their own, so for them this is the default
        // of FillStyle.
        ls.color = ls.fill.color;
    } else {
        ls.color = readRgba(r);
    }
    return ls;
}

// A count byte of 0xff announces a 16-bit count where that form is allowed: FF 2C 01 is 300.
// Otherwise 0xff simply means 255.
size_t readStyleCount(BitReader& r, bool extendedAllowed)
{
    size_t n = r.u8();
    if (n == 0xff && extendedAllowed)
        n = r.u16();
    return n;
}

// Packs a point into one exact map key. Going through uint32_t keeps a negative y from spilling
// into the x half: (1, -1) gives 0x00000001FFFFFFFF.
uint64_t pointKey(int32_t x, int32_t y) { return (uint64_t(uint32_t(x)) << 32) | uint32_t(y); }

} // namespace

FillStyle readFillStyle(BitReader& r, int shapeVersion)
{
    FillStyle f;
    uint8_t type = r.u8();
    switch (type) {
    case 0x00:
        f.kind = FillKind::Solid;
        f.color = shapeVersion >= 3 ? readRgba(r) : readRgb(r);
        break;
    case 0x10:
    case 0x12:
    case 0x13:
        // The enum shares its values with the type byte, so the cast keeps linear, radial and
        // focal apart. Type 0x13 alone has a focal point after its stops.
        f.kind = FillKind(type);
        f.matrix = readMatrix(r);
        f.gradient = readGradient(r, shapeVersion, type == 0x13);
        break;
    case 0x40:
    case 0x41:
    case 0x42:
    case 0x43:
        f.kind = FillKind(type);
        // Just the id is stored; nothing here checks that such a bitmap exists.
        f.bitmapId = r.u16();
        f.matrix = readMatrix(r);
        break;
    default:
        // Unknown fill type: the rest of the array cannot be trusted; draw nothing with it.
        f.kind = FillKind::Solid;
        f.color = Rgba{0, 0, 0, 0};
        break;
    }
    return f;
}

std::vector<FillStyle> readFillStyleArray(BitReader& r, int shapeVersion)
{
    std::vector<FillStyle> out;
    size_t n = readStyleCount(r, shapeVersion >= 2);
    // The overrun test ends the loop early when the count promises more styles than the data
    // holds.
    for (size_t i = 0; i < n && !r.overrun(); ++i)
        out.push_back(readFillStyle(r, shapeVersion));
    return out;
}

std::vector<LineStyle> readLineStyleArray(BitReader& r, int shapeVersion)
{
    std::vector<LineStyle> out;
    // Unlike fill counts, line counts may use the long form in version 1 as well.
    size_t n = readStyleCount(r, true);
    for (size_t i = 0; i < n && !r.overrun(); ++i)
        out.push_back(readLineStyle(r, shapeVersion));
    return out;
}

// Walks the records with a running pen position and appends one edge per edge record. Returns
// false when the edge limit stops it; cut data returns true, and in both cases the edges read so
// far stay. With null groups the new-styles flag is ignored and the edges stay in group 0.
bool readShapeRecords(BitReader& r, int shapeVersion, std::vector<StyleGroup>* groups, std::vector<StyledEdge>& edges)
{
    r.align();
    int fillBits = int(r.ubits(4));
    int lineBits = int(r.ubits(4));
    int32_t x = 0, y = 0;
    // These stay in force from one style change to the next, so a record carries just what
    // changes.
    uint32_t fill0 = 0, fill1 = 0, line = 0, group = 0;
    while (!r.overrun()) {
        bool isEdge = r.flag();
        if (!isEdge) {
            uint32_t flags = r.ubits(5);
            if (flags == 0)
                break; // EndShapeRecord
            // For example, 0x15 means new styles, a fill1 index and a move.
            bool newStyles = flags & 0x10, hasLine = flags & 0x08, hasFill1 = flags & 0x04, hasFill0 = flags & 0x02,
                 hasMove = flags & 0x01;
            if (hasMove) {
                int n = int(r.ubits(5));
                // A move sets the pen to an absolute position; it is not added to the old one.
                x = r.sbits(n);
                y = r.sbits(n);
            }
            // The indexes come before the new arrays and use the old bit widths, yet they apply to
            // the new group, since edges pick up the group afterwards.
            if (hasFill0)
                fill0 = r.ubits(fillBits);
            if (hasFill1)
                fill1 = r.ubits(fillBits);
            if (hasLine)
                line = r.ubits(lineBits);
            if (newStyles && groups && shapeVersion >= 2) {
                StyleGroup g;
                g.fills = readFillStyleArray(r, shapeVersion);
                g.lines = readLineStyleArray(r, shapeVersion);
                groups->push_back(std::move(g));
                group = uint32_t(groups->size() - 1);
                // New arrays bring new index widths, which start on a byte boundary.
                r.align();
                fillBits = int(r.ubits(4));
                lineBits = int(r.ubits(4));
                // Indexes not given with the new arrays start at "none".
                if (!hasFill0)
                    fill0 = 0;
                if (!hasFill1)
                    fill1 = 0;
                if (!hasLine)
                    line = 0;
            }
            continue;
        }
        if (edges.size() >= limits::kMaxEdgesPerShape)
            return false;
        StyledEdge se;
        se.fill0 = fill0;
        se.fill1 = fill1;
        se.line = line;
        se.group = group;
        se.edge.x0 = x;
        se.edge.y0 = y;
        bool straight = r.flag();
        // The width is stored less two: 0 means 2 bits and 15 means 17.
        int n = int(r.ubits(4)) + 2;
        if (straight) {
            bool general = r.flag();
            int32_t dx = 0, dy = 0;
            // A general line has both deltas. Otherwise one more flag picks the single delta
            // present: set for vertical, clear for horizontal.
            if (general) {
                dx = r.sbits(n);
                dy = r.sbits(n);
            } else if (r.flag()) {
                dy = r.sbits(n);
            } else {
                dx = r.sbits(n);
            }
            x += dx;
            y += dy;
        } else {
            // The control point is relative to the pen, and the end is relative to the control
            // point: from (10, 10), deltas (5, 0) and (0, 5) give control (15, 10) and end (15,
            // 15).
            int32_t cdx = r.sbits(n), cdy = r.sbits(n);
            int32_t adx = r.sbits(n), ady = r.sbits(n);
            se.edge.curved = true;
            se.edge.cx = x + cdx;
            se.edge.cy = y + cdy;
            x = se.edge.cx + adx;
            y = se.edge.cy + ady;
        }
        se.edge.x1 = x;
        se.edge.y1 = y;
        // An edge whose bits ran out is dropped, because its end point would be made up.
        if (r.overrun())
            break;
        edges.push_back(se);
    }
    return true;
}

// Chains edges into contours by looking up, at each end point, an unused edge that starts exactly
// there. Each edge is used once, and the path's fill rule is left to the caller.
void appendContours(QPainterPath& path, std::vector<Edge> edges)
{
    struct Starts {
        std::vector<size_t> edges;
        // Moves past edges already tried, so many edges sharing one start point are not scanned
        // again on each lookup.
        size_t next = 0;
    };
    std::unordered_map<uint64_t, Starts> byStart;
    byStart.reserve(edges.size());
    for (size_t i = 0; i < edges.size(); ++i)
        byStart[pointKey(edges[i].x0, edges[i].y0)].edges.push_back(i);
    std::vector<bool> used(edges.size(), false);
    // Takes the first unused edge (in drawing order) that starts at (x, y).
    auto take = [&](int32_t x, int32_t y) -> long {
        auto it = byStart.find(pointKey(x, y));
        if (it == byStart.end())
            return -1;
        Starts& s = it->second;
        while (s.next < s.edges.size()) {
            size_t idx = s.edges[s.next++];
            // Still needed beside the cursor: the outer loop marks an edge as used when it opens a
            // contour, without moving this list's cursor.
            if (!used[idx])
                return long(idx);
        }
        return -1;
    };
    for (size_t first = 0; first < edges.size(); ++first) {
        if (used[first])
            continue;
        used[first] = true;
        const Edge& e0 = edges[first];
        path.moveTo(e0.x0, e0.y0);
        auto emitEdge = [&](const Edge& e) {
            if (e.curved)
                path.quadTo(e.cx, e.cy, e.x1, e.y1);
            else
                path.lineTo(e.x1, e.y1);
        };
        emitEdge(e0);
        int32_t ex = e0.x1, ey = e0.y1;
        // Ends when the chain is back at its start or nothing continues it. An edge that ends
        // where it began is a contour by itself.
        while (!(ex == e0.x0 && ey == e0.y0)) {
            long next = take(ex, ey);
            if (next < 0)
                break;
            used[size_t(next)] = true;
            emitEdge(edges[size_t(next)]);
            ex = edges[size_t(next)].x1;
            ey = edges[size_t(next)].y1;
        }
        // A chain that found no continuation is closed here with a straight line.
        path.closeSubpath();
    }
}

void buildShapePaths(std::vector<StyleGroup>& groups, const std::vector<StyledEdge>& edges, bool windingNonZero)
{
    // Indexed by group, then by fill index minus one.
    std::vector<std::vector<std::vector<Edge>>> fillEdges(groups.size());
    for (size_t g = 0; g < groups.size(); ++g) {
        fillEdges[g].resize(groups[g].fills.size());
        // Replaces any earlier paths, so building again does not add to old outlines.
        groups[g].fillPaths.assign(groups[g].fills.size(), QPainterPath());
        groups[g].linePaths.assign(groups[g].lines.size(), QPainterPath());
        groups[g].seamPaths.assign(groups[g].fills.size(), QPainterPath());
    }
    // Kept per line style, so edges of another style in between do not break up a stroke.
    std::vector<std::vector<QPointF>> subpathStart(groups.size());
    std::vector<std::vector<QPointF>> lastEnd(groups.size());
    for (size_t g = 0; g < groups.size(); ++g) {
        subpathStart[g].resize(groups[g].lines.size());
        lastEnd[g].resize(groups[g].lines.size());
    }
    for (const StyledEdge& se : edges) {
        if (se.group >= groups.size())
            continue;
        auto& fe = fillEdges[se.group];
        // An edge with the same fill on both sides bounds nothing.
        if (se.fill0 != se.fill1) {
            // fill1 takes the edge as drawn and fill0 takes it reversed, so a region's border runs
            // in one direction and can be chained. With fill0 = 1 and fill1 = 2, fill 2 gets the
            // edge, and fill 1 gets the reverse.
            if (se.fill1 >= 1 && se.fill1 <= fe.size())
                fe[se.fill1 - 1].push_back(se.edge);
            if (se.fill0 >= 1 && se.fill0 <= fe.size())
                fe[se.fill0 - 1].push_back(se.edge.reversed());
            // A border between two real fills is also recorded as a seam of the lower index. If
            // either side is 0, the minimum is 0 and there is no seam.
            uint32_t lower = std::min(se.fill0, se.fill1);
            if (lower >= 1 && lower <= fe.size()) {
                QPainterPath& seam = groups[se.group].seamPaths[lower - 1];
                seam.moveTo(se.edge.x0, se.edge.y0);
                if (se.edge.curved)
                    seam.quadTo(se.edge.cx, se.edge.cy, se.edge.x1, se.edge.y1);
                else
                    seam.lineTo(se.edge.x1, se.edge.y1);
            }
        }
        StyleGroup& grp = groups[se.group];
        if (se.line >= 1 && se.line <= grp.lines.size()) {
            size_t li = se.line - 1;
            QPainterPath& lp = grp.linePaths[li];
            QPointF start(se.edge.x0, se.edge.y0);
            // The empty-path test covers the first edge: lastEnd begins as (0, 0), which would
            // otherwise match a stroke starting at the origin and skip its moveTo.
            if (lp.elementCount() == 0 || lastEnd[se.group][li] != start) {
                lp.moveTo(start);
                subpathStart[se.group][li] = start;
            }
            if (se.edge.curved)
                lp.quadTo(se.edge.cx, se.edge.cy, se.edge.x1, se.edge.y1);
            else
                lp.lineTo(se.edge.x1, se.edge.y1);
            QPointF end(se.edge.x1, se.edge.y1);
            lastEnd[se.group][li] = end;
            // A stroke that comes back to where it began is closed so its corner gets a join.
            if (end == subpathStart[se.group][li] && !grp.lines[li].noClose) {
                lp.closeSubpath();
                // NaN equals no point, so the next edge of this style opens a new subpath even if
                // it starts at the same corner.
                lastEnd[se.group][li] = QPointF(qQNaN(), qQNaN());
            }
        }
    }
    for (size_t g = 0; g < groups.size(); ++g) {
        for (size_t f = 0; f < fillEdges[g].size(); ++f) {
            if (fillEdges[g][f].empty())
                continue;
            QPainterPath& p = groups[g].fillPaths[f];
            // The rule applies to the whole path, so contours within one fill can cut holes in
            // each other.
            p.setFillRule(windingNonZero ? Qt::WindingFill : Qt::OddEvenFill);
            appendContours(p, std::move(fillEdges[g][f]));
        }
    }
}

std::shared_ptr<ShapeDef> parseDefineShape(int tagCode, const uint8_t* body, size_t len)
{
    BitReader r(body, len);
    auto shape = std::make_shared<ShapeDef>();
    shape->version = tagCode == tag::DefineShape4   ? 4
                     : tagCode == tag::DefineShape3 ? 3
                     : tagCode == tag::DefineShape2 ? 2
                                                    : 1;
    shape->id = r.u16();
    shape->bounds = readRect(r);
    if (shape->version == 4) {
        shape->edgeBounds = readRect(r);
        uint8_t flags = r.u8();
        shape->windingNonZero = flags & 0x04;
    } else {
        // Versions before 4 carry no separate edge bounds.
        shape->edgeBounds = shape->bounds;
    }
    // Null is returned for a cut header alone; data that ends later still gives a shape with the
    // edges read so far.
    if (r.overrun())
        return nullptr;
    StyleGroup first;
    first.fills = readFillStyleArray(r, shape->version);
    first.lines = readLineStyleArray(r, shape->version);
    // Has to be in place before the records are read: edges start out in group 0, and the first
    // new arrays then become group 1.
    shape->groups.push_back(std::move(first));
    std::vector<StyledEdge> edges;
    // The result is ignored, so a shape over the edge limit is drawn from the edges kept.
    readShapeRecords(r, shape->version, &shape->groups, edges);
    shape->edgeCount = edges.size();
    buildShapePaths(shape->groups, edges, shape->windingNonZero);
    return shape;
}

} // namespace swf
