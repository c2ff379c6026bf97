#pragma once
// Timelines as stored: per frame, the display-list commands (PlaceObject*, RemoveObject*),
// labels and script bytes kept for a later edition. The root movie and every sprite have one.

#include "swf/format/bitreader.h"
#include "swf/format/types.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace swf {

struct PlaceCommand {
    uint16_t depth = 0;
    bool move = false; // modify (or replace) what is at the depth
    std::optional<uint16_t> characterId;
    std::optional<Matrix> matrix;
    std::optional<ColorTransform> colorTransform;
    std::optional<uint16_t> ratio;
    std::optional<QString> name;
    std::optional<uint16_t> clipDepth;
    std::optional<uint8_t> blendMode;
    QByteArray filters; // raw FILTERLIST, drawn in a later edition
    bool cacheAsBitmap = false;
    std::optional<bool> visible;
    std::optional<Rgba> opaqueBackground; // drawn under the instance's bounds
    QByteArray clipActions;               // raw CLIPACTIONS, run in a later edition
};

struct FrameCommand {
    enum class Kind : uint8_t { Place, Remove } kind = Kind::Place;
    PlaceCommand place; // for Remove only `depth` is used
};

struct Frame {
    std::vector<FrameCommand> commands;
    std::vector<QByteArray> actions; // DoAction bodies, in order
    // For each DoAction, how many of the frame's commands came before it in the file.
    std::vector<size_t> actionAfterCommands;
    // DoInitAction: a sprite id and the actions run once, before the frame's other scripts.
    std::vector<std::pair<uint16_t, QByteArray>> initActions;
    std::vector<QByteArray> soundTags; // StartSound*/SoundStreamHead*/SoundStreamBlock bodies, tag code first
    QStringList labels;
};

// What a depth holds after some frames, without any runtime state: enough to rebuild a display
// list when jumping to a frame.
struct PlacedEntry {
    uint16_t characterId = 0;
    Matrix matrix;
    ColorTransform colorTransform;
    uint16_t ratio = 0;
    uint16_t clipDepth = 0;
    uint8_t blendMode = 0;
    QByteArray filters; // raw FILTERLIST as placed
    bool cacheAsBitmap = false;
    QString name;
    bool visible = true;
    std::optional<Rgba> opaqueBackground;
    int createdAt = 0; // frame whose command made the instance (move keeps it)
};
using PlacedMap = std::map<uint16_t, PlacedEntry>;

// Copies the fields a placement command carries onto a placed entry or a live instance; fields the
// command leaves out keep their value.
template <typename Target>
void applyPlacedFields(Target& target, const PlaceCommand& p)
{
    if (p.matrix)
        target.matrix = *p.matrix;
    if (p.colorTransform)
        target.colorTransform = *p.colorTransform;
    if (p.ratio)
        target.ratio = *p.ratio;
    if (p.clipDepth)
        target.clipDepth = *p.clipDepth;
    if (p.blendMode)
        target.blendMode = *p.blendMode;
    if (!p.filters.isEmpty())
        target.filters = p.filters;
    if (p.cacheAsBitmap)
        target.cacheAsBitmap = true;
    if (p.name)
        target.name = *p.name;
    if (p.visible)
        target.visible = *p.visible;
    if (p.opaqueBackground)
        target.opaqueBackground = p.opaqueBackground;
}

struct Timeline {
    std::vector<Frame> frames;
    std::map<QString, int> labels; // label -> frame index (first one wins)
    // PlacedMap after frame k * kCheckpointInterval, built once at load so jumps replay few frames.
    std::vector<PlacedMap> checkpoints;

    int frameCount() const { return int(frames.size()); }
    // The placements after running frames 0..frame.
    PlacedMap placedAt(int frame) const;
    void buildCheckpoints();
};

// Applies one command to a placement map as a display list would.
void applyToPlaced(PlacedMap& map, const FrameCommand& cmd, int frame);

// Tag readers for the commands. `body` excludes the tag header.
FrameCommand readPlaceObject(BitReader& r);
FrameCommand readPlaceObject2or3(BitReader& r, bool v3, int swfVersion);
FrameCommand readRemoveObject(BitReader& r, bool v2);

} // namespace swf
