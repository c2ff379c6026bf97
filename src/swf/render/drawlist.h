#pragma once
// A frame's drawing calls kept as values, to be played into another backend later, on any thread
// and at any size. Definitions the movie's dictionary owns are kept by pointer (they never change
// and live as long as the movie); anything else a runtime hands over (a field's current text, a
// drawn shape, a video picture) is copied, so the list never sees later changes.

#include "swf/render/renderbackend.h"

#include <memory>
#include <vector>

namespace swf {

class DrawList final : public RenderBackend {
public:
    // `dictionary` tells the movie's own definitions from the runtime's; it must outlive the recording.
    explicit DrawList(const Dictionary* dictionary) : dictionary_(dictionary) {}

    // Plays the calls into `target` for the frame `setup` describes: every transform is carried
    // from the recorded stage placement to the new one.
    void replay(RenderBackend& target, const FrameSetup& setup) const;
    // True when replaying both lists paints the same picture.
    bool samePicture(const DrawList& other) const;

    void beginFrame(const FrameSetup& setup) override;
    void endFrame() override {}
    void drawShape(const ShapeDef& shape, const QTransform& transform, const ColorTransform& cx) override;
    void drawMorph(const MorphShapeDef& morph, double ratio, const QTransform& transform,
                   const ColorTransform& cx) override;
    void drawBitmap(const BitmapDef& bitmap, const QTransform& transform, const ColorTransform& cx) override;
    void drawVideoFrame(const QImage& picture, const QTransform& transform, bool smoothing) override;
    void drawStaticText(const TextDef& text, const QTransform& transform, const ColorTransform& cx) override;
    void drawEditText(const EditTextDef& field, const QTransform& transform, const ColorTransform& cx) override;
    void beginMask() override;
    void beginMasked() override;
    void endMask() override;
    void pushLayer(const LayerParams& params) override;
    void popLayer() override;
    void useMovie(const std::shared_ptr<const MovieData>& movie) override;

private:
    enum class Kind : uint8_t {
        Shape,
        Morph,
        Bitmap,
        Video,
        StaticText,
        EditText,
        BeginMask,
        BeginMasked,
        EndMask,
        PushLayer,
        PopLayer,
        UseMovie
    };
    struct Item {
        Kind kind = Kind::Shape;
        const void* def = nullptr;         // what is drawn: the dictionary's or `owned`
        std::shared_ptr<const void> owned; // a copy made at recording time
        QTransform transform;              // item space to the recorded stage placement's device
        ColorTransform cx;
        double ratio = 0;
        QImage picture;         // Video
        bool smoothing = false; // Video
        LayerParams layer;      // PushLayer
        // UseMovie: the movie; others: the loaded movie that owns `def` (kept alive with it).
        std::shared_ptr<const MovieData> movie;
    };
    template <class T>
    const T* keep(const T& def, Item& item);
    void add(Kind kind, const void* def, const QTransform& transform, const ColorTransform& cx, Item&& item);
    void mark(Kind kind);
    bool sameItem(const Item& a, const Item& b) const;

    const Dictionary* dictionary_;
    std::shared_ptr<const MovieData> movie_; // the loaded movie being recorded, if any
    Rgba background_;
    bool stageVisible_ = false;
    QTransform deviceToStage_; // undoes the recorded stage placement
    std::vector<Item> items_;
};

} // namespace swf
