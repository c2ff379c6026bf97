#pragma once
// Display objects as they live in a player: instances of characters placed on a timeline, with
// their own playhead for sprites and their children for sprites and buttons.
//
// Instances are plain values (children held by value), so a whole player state can be copied
// for a seek checkpoint.

#include "swf/model/moviedata.h"

#include <QImage>

#include <memory>
#include <optional>
#include <vector>

namespace swf {

struct DisplayObject {
    uint16_t depth = 0;
    uint16_t characterId = 0;
    int createdAt = 0; // frame of the parent timeline that made this instance
    Matrix matrix;
    ColorTransform colorTransform;
    uint16_t ratio = 0;
    uint16_t clipDepth = 0;
    uint8_t blendMode = 0;
    QByteArray filters; // raw FILTERLIST, drawn by a backend that knows filters
    bool cacheAsBitmap = false;
    bool visible = true;
    QString name;
    // Scripted players only: a scroll rectangle (twips, the object's own space; the content is
    // shifted by its corner and clipped to its size) and an opaque background under the content
    // (over `backgroundRect`, twips, own space).
    std::optional<QRectF> scrollRect;
    std::optional<Rgba> opaqueBackground;
    QRectF backgroundRect;
    // Scripted players only: the clip setMask gave this one, with its matrix from the stage (the
    // root's own excepted); only its coverage counts.
    std::shared_ptr<const DisplayObject> dynamicMask;
    // Scripted players only: the movie a loaded clip's characters come from (null: the parent's).
    std::shared_ptr<const MovieData> movie;

    // Sprites: playhead (0-based). Sprites and buttons: children sorted by depth.
    int frame = 0;
    uint64_t serial = 0; // tells instances apart for as long as they live (sound streams follow it)
    std::vector<DisplayObject> children;
    // Scripted players only: what a script drew (drawn under the children) and a text field's
    // current definition and text (drawn instead of the character).
    std::shared_ptr<const ShapeDef> drawing;
    std::shared_ptr<const EditTextDef> editText;
    // What a video object shows from the stream a script attached to it, instead of its frames.
    QImage videoFrame;
};

// Told when a sprite shows a frame and when an instance leaves the stage, for the sound of
// sprite timelines (the root timeline's is the player's own business).
class StageSoundSink {
public:
    virtual ~StageSoundSink() = default;
    virtual void spriteFrameShown(const Timeline& timeline, int frame, uint64_t serial) = 0;
    virtual void instanceRemoved(uint64_t serial) = 0;
};

// Runs the display lists of one player. Counts live instances so that hostile nesting (a sprite
// placing itself, or fan-out) stops at limits::kMaxInstances instead of growing without bound.
class Stage {
public:
    explicit Stage(const MovieData& movie) : movie_(&movie) {}

    const MovieData& movie() const { return *movie_; }
    DisplayObject& root() { return root_; }
    const DisplayObject& root() const { return root_; }
    size_t instanceCount() const { return instances_; }

    // Fresh state showing the root's first frame.
    void reset();
    // Where sprite sounds are reported (null: nowhere). Copies of the stage report to it too.
    void setSoundSink(StageSoundSink* sink) { soundSink_ = sink; }
    // One frame of the root timeline (looping at its end) and of every sprite on stage.
    void advance();

private:
    void instantiate(DisplayObject& obj, int nesting);
    void advanceContainer(DisplayObject& obj, const Timeline* timeline, int nesting);
    void runFrameCommands(DisplayObject& container, const Timeline& timeline, int frame, int nesting);
    void jumpTo(DisplayObject& container, const Timeline& timeline, int frame, int nesting);
    void removeAt(std::vector<DisplayObject>& list, size_t index);
    void reportRemoved(const DisplayObject& obj);
    DisplayObject* childAt(DisplayObject& container, uint16_t depth, size_t* index);
    const Timeline* timelineOf(const DisplayObject& obj) const;

    const MovieData* movie_;
    DisplayObject root_;
    size_t instances_ = 0;
    uint64_t nextSerial_ = 2; // 1 is the root's
    StageSoundSink* soundSink_ = nullptr;
};

// Number of instances in a subtree, the object itself included.
size_t subtreeSize(const DisplayObject& obj);

} // namespace swf
