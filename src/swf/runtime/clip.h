#pragma once
// A display object of a scripted player: a placed character (sprite, shape, button, text, ...)
// that is at the same time its script object. Sprites keep their own playhead and play state and
// their children by depth.
//
// Clips live on the script machine's heap: the stage keeps raw pointers while a clip is on the
// display list and reports them to the collector; a removed clip is detached and freed once no
// script holds it.

#include "swf/avm1/heap.h"
#include "swf/avm1/host.h"
#include "swf/model/moviedata.h"
#include "swf/model/shape.h"

#include <memory>
#include <optional>
#include <vector>

namespace swf {

class ScriptStage;
struct Drawing;
struct TextFieldState;

// Clip events as the CLIPEVENTFLAGS bits number them (first stored byte lowest).
namespace clipev {
constexpr uint32_t Load = 1u << 0, EnterFrame = 1u << 1, Unload = 1u << 2, MouseMove = 1u << 3, MouseDown = 1u << 4,
                   MouseUp = 1u << 5, KeyDown = 1u << 6, KeyUp = 1u << 7, Data = 1u << 8, Initialize = 1u << 9,
                   Press = 1u << 10, Release = 1u << 11, ReleaseOutside = 1u << 12, RollOver = 1u << 13,
                   RollOut = 1u << 14, DragOver = 1u << 15, DragOut = 1u << 16, KeyPress = 1u << 17,
                   Construct = 1u << 18;
}

struct ClipActionRecord {
    uint32_t events = 0;
    uint8_t keyCode = 0; // for KeyPress
    QByteArray actions;
};

// Reads a placement's CLIPACTIONS (raw bytes as stored) into records.
std::vector<ClipActionRecord> parseClipActions(const QByteArray& raw, int swfVersion);

// Depths as scripts see them: timeline depth 1 is script depth -16383.
constexpr int kDepthOffset = 16384;

class Clip final : public avm1::StageObject {
public:
    enum class Kind { Sprite, Shape, Morph, Button, StaticText, EditText, Bitmap, Empty };

    Clip(ScriptStage& stage, avm1::Object* proto, Kind kind);
    ~Clip() override;

    // --- StageObject ------------------------------------------------------------------------
    QString targetPath() const override;
    QString slashPath() const override;
    QString instanceName() const override { return name; }
    int levelNumber() const override;
    int swfVersion() const override;
    avm1::StageObject* parentObject() override { return parent; }
    avm1::StageObject* rootObject() override;
    avm1::StageObject* childByName(const QString& name, bool caseSensitive) override;
    // What scripts see when they reach this clip by name or as a parent.
    Clip* scriptFace();
    bool isSprite() const override { return kind == Kind::Sprite; }
    bool isButton() const override { return kind == Kind::Button; }
    bool isTextField() const override { return kind == Kind::EditText; }
    const char* typeOfName() const override
    {
        return kind == Kind::EditText || kind == Kind::Button ? "object" : "movieclip";
    }

    void gotoFrame(int frame, AfterGoto after) override;
    bool gotoLabel(const QString& label, AfterGoto after) override;
    int frameOfLabel(const QString& label) const override;
    void callFrame(int frame) override;
    void play() override;
    void stop() override;
    void nextFrame() override;
    void prevFrame() override;
    int currentFrame() const override { return frame; }
    int totalFrames() const override { return timeline ? std::max(1, timeline->frameCount()) : 1; }

    // scrollRect, opaqueBackground, cacheAsBitmap and blendMode (SWF 8 on).
    bool getDisplayProp(avm1::Vm& vm, const QString& name, avm1::Value& out);
    bool setDisplayProp(avm1::Vm& vm, const QString& name, const avm1::Value& v);
    bool resizeTextBox(bool width, double px);
    bool getSpecial(avm1::Vm&, const QString& name, avm1::Value& out) override;
    bool setSpecial(avm1::Vm&, const QString& name, const avm1::Value& v) override;
    bool hasSpecial(avm1::Vm&, const QString& name) override;
    void enumerateSpecial(avm1::Vm&, std::vector<QString>& names) override;
    void trace(avm1::Tracer& t) override;

    // --- Display ------------------------------------------------------------------------------
    Clip* childAtDepth(int depth) const;
    void insertChild(Clip* child); // keeps depth order
    void eraseChild(Clip* child);
    // Matrix of this clip to the stage (twips).
    Matrix worldMatrix() const;
    // Bounds of the clip's content in its own coordinates (twips); empty when it draws nothing.
    QRectF localBounds() const;
    // Where a text field's box starts in its own space (twips); the origin for other objects.
    QPointF textBoxCorner() const;
    // Whether the stage point (twips) hits the clip's shapes (or bounds when `shapeOnly` is off).
    bool hitTestPoint(QPointF stageTwips, bool shapeOnly) const;
    // Scale and rotation as scripts see them; kept apart from the matrix once a script sets one.
    void ensureTransformParts();
    void applyTransformParts();

    ScriptStage& stage;
    Kind kind;
    uint64_t soundKey; // names its stream and event sounds to the player's sound
    Clip* parent = nullptr;
    std::vector<Clip*> children; // by depth
    int depth = 0;               // timeline depth (script depth + kDepthOffset)
    uint16_t characterId = 0;
    int createdAt = -1;             // frame of the parent's timeline that placed it, -1 for scripts
    bool scriptCreated = false;     // attachMovie and friends; survives timeline rebuilds
    bool scriptTransformed = false; // a script moved it: timeline moves no longer apply
    Matrix matrix;
    ColorTransform colorTransform;
    uint16_t ratio = 0;
    int clipDepth = 0;
    uint8_t blendMode = 0;
    QByteArray filters; // raw FILTERLIST as placed
    // The settings behind `filters` when a script set them, as the script wrote them; they stand
    // for the filters only while `filters` still equals `scriptFilterBytes`.
    std::shared_ptr<const void> scriptFilters;
    QByteArray scriptFilterBytes;
    bool cacheAsBitmap = false;
    bool visible = true;
    // Static texts: a TextSnapshot of the parent sees this text (duplicating the parent hands it
    // over to the copy).
    bool ownsTextSnapshot = true;
    QString name;
    std::optional<QRectF> scrollRect; // pixels, as scripts set it
    std::optional<Rgba> opaqueBackground;

    // The movie this clip's character, timeline and scripts come from: the stage's own, or one
    // loaded into a clip or a level later.
    const MovieData* movie = nullptr;
    // Roots of a level (no parent) carry their level number; other clips -1.
    int level = -1;
    // The root of a movie loaded into this clip (its content came from another file).
    bool movieRoot = false;
    // `_lockroot`: scripts of the movie loaded here see this clip as `_root`.
    bool lockRoot = false;
    // Bytes of the file its movie came from (getBytesTotal of a loaded movie); 0: not loaded.
    qint64 loadedBytes = 0;
    // Skips this clip in the frame it was loaded in: it has just shown its first frame.
    bool justLoaded = false;

    const Timeline* timeline = nullptr; // sprites and the root
    int frame = 0;
    bool playing = true;
    bool removed = false;
    bool unloadDone = false;
    std::vector<ClipActionRecord> clipActions;

    double xscale = 100, yscale = 100, rotation = 0;
    double skew = 0; // radians from the x axis's angle to the y axis's; a mirror is half a turn
    bool partsValid = false;

    std::unique_ptr<Drawing> drawing;
    std::unique_ptr<TextFieldState> text;
    int buttonState = 0; // 0 up, 1 over, 2 down
    bool enabled = true;
    bool useHandCursor = true;
    Clip* mask = nullptr;     // the clip setMask gave this one
    Clip* maskedBy = nullptr; // the clip this one masks (it is not drawn itself then)
    // A video object's NetStream (attachVideo), and whether clear() took its picture away.
    avm1::Object* videoSource = nullptr;
    bool videoCleared = false;
};

} // namespace swf
