#pragma once
// Morph shapes (DefineMorphShape/2): two sets of edges and styles, blended by the ratio the
// placing command gives (0 = start, 65535 = end).

#include "swf/model/shape.h"

#include <memory>
#include <vector>

namespace swf {

struct MorphShapeDef {
    uint16_t id = 0;
    int version = 1;
    TwipsRect startBounds, endBounds;
    // Start and end variants of each style; same sizes.
    std::vector<FillStyle> startFills, endFills;
    std::vector<LineStyle> startLines, endLines;
    std::vector<StyledEdge> startEdges; // styles as drawn
    std::vector<Edge> endEdges;         // paired index by index with startEdges
};

std::shared_ptr<MorphShapeDef> parseDefineMorphShape(int tagCode, const uint8_t* body, size_t len);

// The shape at `t` in 0..1: one style group with its paths built.
StyleGroup morphAt(const MorphShapeDef& morph, double t);
TwipsRect morphBoundsAt(const MorphShapeDef& morph, double t);

} // namespace swf
