/*
 * Declares a RenderBackend that stands in for a painter, and a flat record that can hold the
 * arguments of any one of its calls. The list of records is a public member, so a test reads it
 * directly after running the walk. useMovie is not overridden, so the base's empty body runs and a
 * change of movie leaves no record of its own.
 */
#pragma once
// A backend that paints nothing and keeps the calls it gets as plain values, so tests can check
// what the display-list walk asks for.

#include "swf/render/renderbackend.h"

#include <vector>

namespace swf {

// One struct serves all kinds, so look at kind before the other fields: a ratio of 0 may be a
// morph at its start shape or just the default of a command that has no ratio.
struct RenderCommand {
    enum class Kind {
        BeginFrame,
        EndFrame,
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
    };
    Kind kind = Kind::BeginFrame;
    uint16_t characterId = 0;  // drawing commands
    QTransform transform;      // drawing commands
    ColorTransform cx;         // drawing commands
    double ratio = 0;          // Morph
    LayerParams layer;         // PushLayer
    Rgba background;           // BeginFrame
    QRect viewport;            // BeginFrame
    bool stageVisible = false; // BeginFrame
};

class RecordingBackend final : public RenderBackend {
public:
    std::vector<RenderCommand> commands;

    void beginFrame(const FrameSetup& setup) override;
    void endFrame() override;

    void drawShape(const ShapeDef& shape, const QTransform& transform, const ColorTransform& cx) override;
    void drawMorph(const MorphShapeDef& morph, double ratio, const QTransform& transform,
                   const ColorTransform& cx) override;
    void drawBitmap(const BitmapDef& bitmap, const QTransform& transform, const ColorTransform& cx) override;
    // The call brings a picture instead of a definition, and no colour transform, so its arguments
    // offer no character id or cx to record.
    void drawVideoFrame(const QImage& picture, const QTransform& transform, bool smoothing) override;
    void drawStaticText(const TextDef& text, const QTransform& transform, const ColorTransform& cx) override;
    void drawEditText(const EditTextDef& field, const QTransform& transform, const ColorTransform& cx) override;

    void beginMask() override;
    void beginMasked() override;
    void endMask() override;

    void pushLayer(const LayerParams& params) override;
    void popLayer() override;

private:
    void draw(RenderCommand::Kind kind, uint16_t id, const QTransform& transform, const ColorTransform& cx,
              double ratio = 0);
    void mark(RenderCommand::Kind kind);
};

const char* renderCommandName(RenderCommand::Kind kind);

} // namespace swf
