/*
 * Collects what drawing calls produce and turns it into a shape that can be drawn. Moves, lines
 * and curves extend a pending fill path and a pending line path from the pen; starting or ending a
 * fill, or changing the line style, cuts the pending paths into finished style groups, whose order
 * is the painting order. The finished groups and what is still pending are combined on demand and
 * the result is cached, so a change to what shows must drop the cache.
 */
#include "swf/runtime/clip_parts.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace swf {

// Widens the point by half the line width before growing the box: width 20 at (100, 50) covers 90
// to 110 across and 40 to 60 down. The first point replaces the box instead of joining it.
void Drawing::extend(QPointF p)
{
    const double half = hasLine ? line.width / 2.0 : 0;
    QRectF r(p.x() - half, p.y() - half, 2 * half, 2 * half);
    // By coordinates: QRectF::united skips empty rectangles, and a hairline's point is one.
    if (!empty)
        r = QRectF(QPointF(std::min(r.left(), bounds.left()), std::min(r.top(), bounds.top())),
                   QPointF(std::max(r.right(), bounds.right()), std::max(r.bottom(), bounds.bottom())));
    bounds = r;
    empty = false;
    built.reset();
}

// QPainterPath counts a path with nothing but a move as empty, so a pen that only moved adds no
// group.
void Drawing::flushLine()
{
    if (hasLine && !linePath.isEmpty()) {
        StyleGroup g;
        g.lines.push_back(line);
        g.linePaths.push_back(linePath);
        groups.push_back(std::move(g));
        built.reset();
    }
    linePath = QPainterPath();
    linePath.moveTo(pen);
}

void Drawing::moveTo(QPointF p)
{
    if (filling) {
        // A move inside a fill closes the current outline and starts another.
        fillPath.lineTo(fillStart);
        fillPath.moveTo(p);
        fillStart = p;
    }
    linePath.moveTo(p);
    pen = p;
}

void Drawing::lineTo(QPointF p)
{
    if (filling)
        fillPath.lineTo(p);
    if (hasLine) {
        // Qt starts a path without elements at the origin, so the pen has to be put in first.
        if (linePath.elementCount() == 0)
            linePath.moveTo(pen);
        linePath.lineTo(p);
        extend(pen);
    }
    if (filling)
        extend(pen); // the outline's start counts even when no line is drawn
    if (filling || hasLine)
        extend(p);
    pen = p;
}

void Drawing::curveTo(QPointF control, QPointF p)
{
    if (filling)
        fillPath.quadTo(control, p);
    if (hasLine) {
        if (linePath.elementCount() == 0)
            linePath.moveTo(pen);
        linePath.quadTo(control, p);
        extend(pen);
    }
    if (filling)
        extend(pen);
    if (filling || hasLine) {
        // A quadratic curve stays inside the triangle of its three points, so the box may be too
        // large but does not cut the curve.
        extend(control);
        extend(p);
    }
    pen = p;
}

void Drawing::beginFill(const FillStyle& f)
{
    if (filling)
        endFill();
    // Lines drawn before the fill get an earlier group, so the fill paints over them.
    flushLine();
    filling = true;
    fill = f;
    fillPath = QPainterPath();
    // Where outlines overlap they cut each other out: a square drawn inside another leaves a hole.
    fillPath.setFillRule(Qt::OddEvenFill);
    fillPath.moveTo(pen);
    fillStart = pen;
}

void Drawing::endFill()
{
    if (!filling)
        return;
    fillPath.lineTo(fillStart);
    // The fill goes under the lines drawn with it.
    StyleGroup g;
    g.fills.push_back(fill);
    g.fillPaths.push_back(fillPath);
    if (hasLine && !linePath.isEmpty()) {
        g.lines.push_back(line);
        g.linePaths.push_back(linePath);
    }
    groups.push_back(std::move(g));
    linePath = QPainterPath();
    linePath.moveTo(pen);
    filling = false;
    fillPath = QPainterPath();
    built.reset();
}

void Drawing::lineStyle(bool on, const LineStyle& l)
{
    if (!filling)
        flushLine();
    else if (hasLine && !linePath.isEmpty()) {
        // Lines inside an open fill keep their order: they are drawn with the fill at its end.
        flushLine();
    }
    // Changed only after the flush, which still needs the old style for the lines already drawn.
    hasLine = on;
    line = l;
    linePath = QPainterPath();
    linePath.moveTo(pen);
}

void Drawing::clear() { *this = Drawing(); }

std::shared_ptr<const ShapeDef> Drawing::shape() const
{
    if (built)
        return built;
    auto def = std::make_shared<ShapeDef>();
    def->version = 4;
    def->groups = groups;
    // A fill still open is closed on a copy, so drawing can go on with the real path afterwards.
    if (filling) {
        StyleGroup g;
        QPainterPath p = fillPath;
        p.lineTo(fillStart);
        g.fills.push_back(fill);
        g.fillPaths.push_back(p);
        def->groups.push_back(std::move(g));
    }
    if (hasLine && !linePath.isEmpty()) {
        StyleGroup g;
        g.lines.push_back(line);
        g.linePaths.push_back(linePath);
        def->groups.push_back(std::move(g));
    }
    for (StyleGroup& g : def->groups)
        g.seamPaths.resize(g.fillPaths.size());
    if (!empty) {
        // Scripts may draw far outside what whole twips can hold: the box stops at their range.
        auto twips = [](double v) {
            // Clamping leaves NaN as it is, and converting NaN to an integer is undefined.
            if (std::isnan(v))
                return int32_t(0);
            return int32_t(std::clamp(v, double(std::numeric_limits<int32_t>::min()),
                                      double(std::numeric_limits<int32_t>::max())));
        };
        // Rounded outwards: 10.2 to 19.5 becomes 10 to 20.
        def->bounds = TwipsRect{twips(std::floor(bounds.left())), twips(std::ceil(bounds.right())),
                                twips(std::floor(bounds.top())), twips(std::ceil(bounds.bottom()))};
        def->edgeBounds = def->bounds;
    }
    built = def;
    return built;
}

} // namespace swf
