#pragma once
// The display-list walk of one frame: composes matrices and colour transforms down the tree,
// pairs clip-depth masks with the objects they clip, and hands every visible item to a
// RenderBackend already resolved.

#include "swf/render/renderbackend.h"
#include "swf/runtime/displaylist.h"

namespace swf {

// Where the stage goes in `viewport`: scaled to fit with its aspect kept (`fit`) or at its own
// size, centred on whole pixels. `deviceTransform` is the target's own transform (the painter's).
FrameSetup frameSetup(const MovieData& movie, const QRect& viewport, bool fit,
                      const QTransform& deviceTransform = QTransform());

// Draws one frame: the background, then the children of `root` when the stage is visible.
void renderFrame(const MovieData& movie, const DisplayObject& root, RenderBackend& backend, const FrameSetup& setup);

class StageRenderer {
public:
    StageRenderer(const MovieData& movie, RenderBackend& backend) : movie_(&movie), backend_(backend) {}

    // Hands over the children of `root`; `base` maps stage twips to the device.
    void draw(const DisplayObject& root, const QTransform& base);

private:
    void drawVideo(const std::shared_ptr<const VideoStreamDef>& stream, int frame, const QTransform& t);
    void drawVideoPicture(const QImage& picture, const VideoStreamDef* def, const QTransform& t);
    void drawRange(const std::vector<DisplayObject>& list, size_t begin, size_t end, const QTransform& parent,
                   const ColorTransform& parentCx, int nesting);
    void drawMasked(const DisplayObject& mask, const std::vector<DisplayObject>& list, size_t begin, size_t end,
                    const QTransform& parent, const ColorTransform& parentCx, int nesting);
    void drawObject(const DisplayObject& obj, const QTransform& parent, const ColorTransform& parentCx, int nesting);
    // Draws with the definitions of `movie` (a loaded one), then goes back to those before.
    template <class Draw>
    void withMovie(const std::shared_ptr<const MovieData>& movie, Draw&& draw);
    void drawPlaced(const DisplayObject& obj, const QTransform& parent, const ColorTransform& parentCx, int nesting);
    void drawContent(const DisplayObject& obj, const QTransform& t, const ColorTransform& cx, int nesting);
    QRectF backgroundRectOf(const DisplayObject& obj) const;
    void drawScrolled(const DisplayObject& obj, const QTransform& t, const ColorTransform& cx, int nesting);

    const MovieData* movie_;                  // whose dictionary the objects being drawn use
    std::shared_ptr<const MovieData> loaded_; // that movie when a script loaded it (null: the frame's)
    RenderBackend& backend_;
    size_t budget_ = 0;
    bool maskPass_ = false;
    QTransform base_; // stage to device: dynamic masks are placed from the stage
    int maskNesting_ = 0;
};

} // namespace swf
