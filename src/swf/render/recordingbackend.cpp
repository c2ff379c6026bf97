/*
 * Stands in for a painting backend by appending one command per call to `commands`, in call order,
 * and draws nothing. Drawing calls go through draw(), which keeps the character id, transform and
 * colours, and calls without data go through mark(). beginFrame and pushLayer fill in their
 * commands themselves, since they carry other fields. Nesting is not checked, so unbalanced calls
 * are recorded as they come.
 */
#include "swf/render/recordingbackend.h"

#include "swf/model/edittext_def.h"
#include "swf/model/text_def.h"

namespace swf {

// Keeps the parts of the setup that describe the stage; the dictionary, fonts and stage scale are
// not recorded. Earlier commands stay in the list, so several frames follow one another.
void RecordingBackend::beginFrame(const FrameSetup& setup)
{
    RenderCommand c;
    c.kind = RenderCommand::Kind::BeginFrame;
    c.transform = setup.stageToDevice;
    c.background = setup.background;
    c.viewport = setup.viewport;
    c.stageVisible = setup.stageVisible;
    commands.push_back(std::move(c));
}

void RecordingBackend::endFrame() { mark(RenderCommand::Kind::EndFrame); }

void RecordingBackend::drawShape(const ShapeDef& shape, const QTransform& transform, const ColorTransform& cx)
{
    draw(RenderCommand::Kind::Shape, shape.id, transform, cx);
}

void RecordingBackend::drawMorph(const MorphShapeDef& morph, double ratio, const QTransform& transform,
                                 const ColorTransform& cx)
{
    // Records the ratio itself, not the shape interpolated from it.
    draw(RenderCommand::Kind::Morph, morph.id, transform, cx, ratio);
}

void RecordingBackend::drawBitmap(const BitmapDef& bitmap, const QTransform& transform, const ColorTransform& cx)
{
    draw(RenderCommand::Kind::Bitmap, bitmap.id, transform, cx);
}

// A video frame has no character id here, so 0 is recorded; the picture and the smoothing flag are
// dropped.
void RecordingBackend::drawVideoFrame(const QImage&, const QTransform& transform, bool)
{
    draw(RenderCommand::Kind::Video, 0, transform, ColorTransform{});
}

void RecordingBackend::drawStaticText(const TextDef& text, const QTransform& transform, const ColorTransform& cx)
{
    draw(RenderCommand::Kind::StaticText, text.id, transform, cx);
}

void RecordingBackend::drawEditText(const EditTextDef& field, const QTransform& transform, const ColorTransform& cx)
{
    draw(RenderCommand::Kind::EditText, field.id, transform, cx);
}

void RecordingBackend::beginMask() { mark(RenderCommand::Kind::BeginMask); }

void RecordingBackend::beginMasked() { mark(RenderCommand::Kind::BeginMasked); }

void RecordingBackend::endMask() { mark(RenderCommand::Kind::EndMask); }

void RecordingBackend::pushLayer(const LayerParams& params)
{
    RenderCommand c;
    c.kind = RenderCommand::Kind::PushLayer;
    // Filters and blend mode are stored as given, without parsing.
    c.layer = params;
    commands.push_back(std::move(c));
}

void RecordingBackend::popLayer() { mark(RenderCommand::Kind::PopLayer); }

// Only drawMorph passes a ratio; the other calls leave it at its declared default.
void RecordingBackend::draw(RenderCommand::Kind kind, uint16_t id, const QTransform& transform,
                            const ColorTransform& cx, double ratio)
{
    RenderCommand c;
    c.kind = kind;
    c.characterId = id;
    c.transform = transform;
    c.cx = cx;
    c.ratio = ratio;
    commands.push_back(std::move(c));
}

// Fields other than the kind keep the defaults of RenderCommand.
void RecordingBackend::mark(RenderCommand::Kind kind)
{
    RenderCommand c;
    c.kind = kind;
    commands.push_back(std::move(c));
}

// Returns string literals, which the caller must not free. The switch has no default, so compilers
// can warn when a new kind lacks a name; "?" covers values outside the enumeration.
const char* renderCommandName(RenderCommand::Kind kind)
{
    switch (kind) {
    case RenderCommand::Kind::BeginFrame:
        return "beginFrame";
    case RenderCommand::Kind::EndFrame:
        return "endFrame";
    case RenderCommand::Kind::Shape:
        return "shape";
    case RenderCommand::Kind::Morph:
        return "morph";
    case RenderCommand::Kind::Bitmap:
        return "bitmap";
    case RenderCommand::Kind::Video:
        return "video";
    case RenderCommand::Kind::StaticText:
        return "staticText";
    case RenderCommand::Kind::EditText:
        return "editText";
    case RenderCommand::Kind::BeginMask:
        return "beginMask";
    case RenderCommand::Kind::BeginMasked:
        return "beginMasked";
    case RenderCommand::Kind::EndMask:
        return "endMask";
    case RenderCommand::Kind::PushLayer:
        return "pushLayer";
    case RenderCommand::Kind::PopLayer:
        return "popLayer";
    }
    return "?";
}

} // namespace swf
