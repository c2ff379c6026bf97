#pragma once
// Draws a display-list tree with QPainter: composed matrices and colour transforms, and
// clip-depth masks (drawn through coverage layers so their edges stay anti-aliased).

#include "swf/runtime/displaylist.h"

#include <QPainter>

namespace swf {

class Renderer {
public:
    explicit Renderer(const MovieData& movie) : movie_(movie) {}

    // Draws the children of `root` with `base` mapping stage twips to the painter's device.
    // `stageScale` is the twips-to-device-pixel scale (for strokes that do not scale).
    void draw(QPainter& painter, const DisplayObject& root, const QTransform& base, double stageScale);

private:
    void drawRange(QPainter& p, const std::vector<DisplayObject>& list, size_t begin, size_t end,
                   const QTransform& parent, const ColorTransform& parentCx, int nesting);
    void drawMasked(QPainter& p, const DisplayObject& mask, const std::vector<DisplayObject>& list, size_t begin,
                    size_t end, const QTransform& parent, const ColorTransform& parentCx, int nesting);
    void drawObject(QPainter& p, const DisplayObject& obj, const QTransform& parent, const ColorTransform& parentCx,
                    int nesting);
    void drawGroups(QPainter& p, const std::vector<StyleGroup>& groups, const QTransform& t, const ColorTransform& cx);

    const MovieData& movie_;
    double stageScale_ = 1;
    size_t budget_ = 0;
    bool maskPass_ = false;
    int maskNesting_ = 0;
};

} // namespace swf
