#pragma once
// Shapes (DefineShape 1-4): style arrays, edges, and the closed paths built from them.
//
// Each edge of a shape carries a fill style on its left (fillStyle0) and right (fillStyle1) side.
// To get fillable outlines we collect, per fill style, the edges that bound it (fillStyle1 edges
// as they are, fillStyle0 edges reversed) and chain them into closed contours.

#include "swf/format/bitreader.h"
#include "swf/format/types.h"
#include "swf/model/styles.h"

#include <QPainterPath>

#include <memory>
#include <vector>

namespace swf {

// One straight or quadratic edge in absolute twips.
struct Edge {
    int32_t x0 = 0, y0 = 0;
    int32_t cx = 0, cy = 0; // control point when curved
    int32_t x1 = 0, y1 = 0;
    bool curved = false;
    friend bool operator==(const Edge&, const Edge&) = default;
    Edge reversed() const { return Edge{x1, y1, cx, cy, x0, y0, curved}; }
};

// An edge with the styles in force when it was drawn. Style indexes are 1-based into the style
// group's arrays; 0 means none.
struct StyledEdge {
    Edge edge;
    uint32_t fill0 = 0, fill1 = 0, line = 0;
    uint32_t group = 0;
};

// Styles of one group (the shape's initial arrays, or the arrays a StyleChange record brought in)
// and the outlines built for them, index i for style i+1.
struct StyleGroup {
    std::vector<FillStyle> fills;
    std::vector<LineStyle> lines;
    std::vector<QPainterPath> fillPaths;
    std::vector<QPainterPath> linePaths;
    // Edges where fill i+1 meets a later-drawn fill. Stroked thinly under that later fill so
    // the two anti-aliased edges do not let the background show through the seam.
    std::vector<QPainterPath> seamPaths;
};

struct ShapeDef {
    uint16_t id = 0;
    int version = 1; // 1..4 for DefineShape..DefineShape4
    TwipsRect bounds;
    TwipsRect edgeBounds;
    bool windingNonZero = false; // DefineShape4's UsesFillWindingRule
    std::vector<StyleGroup> groups;
    size_t edgeCount = 0;
};

// Parses a DefineShape* body (character id included). Returns null on a body too damaged to use;
// a body cut short keeps the edges read so far.
std::shared_ptr<ShapeDef> parseDefineShape(int tagCode, const uint8_t* body, size_t len);

// Style arrays and shape records, shared with the morph-shape reader. `shapeVersion` is 1..4.
std::vector<FillStyle> readFillStyleArray(BitReader& r, int shapeVersion);
std::vector<LineStyle> readLineStyleArray(BitReader& r, int shapeVersion);
FillStyle readFillStyle(BitReader& r, int shapeVersion);

// Reads SHAPE records (the bit counts first) into edges. New style arrays found in the records
// (shape versions 2+) are appended to `groups`; the first group must already be there.
// Returns false when the edge limit was hit.
bool readShapeRecords(BitReader& r, int shapeVersion, std::vector<StyleGroup>* groups, std::vector<StyledEdge>& edges);

// Fills in the fill and line paths of each group from the edges.
void buildShapePaths(std::vector<StyleGroup>& groups, const std::vector<StyledEdge>& edges, bool windingNonZero);

// Chains directed edges into closed contours where their ends meet, appending them to `path`.
void appendContours(QPainterPath& path, std::vector<Edge> edges);

} // namespace swf
