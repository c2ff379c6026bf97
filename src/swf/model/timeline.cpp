/*
 * Reads display-list tags into FrameCommands and replays them to find what each depth holds at a
 * given frame. The readers leave fields a tag does not carry unset, and applyToPlaced folds the
 * commands into a map keyed by depth, in order, because a move builds on what earlier commands
 * left there. buildCheckpoints stores snapshots of that map and placedAt starts from one, or
 * replays from frame 0 when there is none for the frame. Both go through applyToPlaced, so a jump
 * and a straight run agree.
 */
#include "swf/model/timeline.h"

#include "swf/format/limits.h"
#include "swf/format/records.h"

namespace swf {

// This oldest form has no flags: the character is always set and move stays false, so applying it
// puts a fresh entry at the depth. The colour transform is present only if bytes are left after
// the matrix.
FrameCommand readPlaceObject(BitReader& r)
{
    FrameCommand c;
    c.kind = FrameCommand::Kind::Place;
    c.place.characterId = r.u16();
    c.place.depth = r.u16();
    c.place.matrix = readMatrix(r);
    if (!r.atEnd())
        c.place.colorTransform = readColorTransform(r, false);
    return c;
}

// Optional fields have no markers of their own, so each must be read in exactly this order, even
// when its value is dropped; skipping one would misplace everything after it.
FrameCommand readPlaceObject2or3(BitReader& r, bool v3, int swfVersion)
{
    FrameCommand c;
    PlaceCommand& p = c.place;
    uint8_t flags = r.u8();
    uint8_t flags2 = v3 ? r.u8() : 0;
    p.depth = r.u16();
    bool hasClassName = v3 && ((flags2 & 0x08) || ((flags2 & 0x10) && (flags & 0x02)));
    if (hasClassName)
        r.string(swfVersion); // AS3 class names are not used by this engine
    p.move = flags & 0x01;
    if (flags & 0x02)
        p.characterId = r.u16();
    if (flags & 0x04)
        p.matrix = readMatrix(r);
    if (flags & 0x08)
        p.colorTransform = readColorTransform(r, true);
    if (flags & 0x10)
        p.ratio = r.u16();
    if (flags & 0x20)
        p.name = r.string(swfVersion);
    if (flags & 0x40)
        p.clipDepth = r.u16();
    if (v3) {
        if (flags2 & 0x01) {
            // FILTERLIST: kept raw. Its length is only known by walking it, so keep the rest
            // of the tag; the blend mode and bitmap cache flags follow it.
            const uint8_t* startPtr = r.current();
            // Taken before the count byte, so the raw copy starts with the filter count and can be
            // walked again later.
            size_t start = r.pos();
            uint8_t count = r.u8();
            for (int i = 0; i < count && !r.overrun(); ++i) {
                uint8_t id = r.u8();
                switch (id) {
                case 0:
                    r.skip(23);
                    break; // drop shadow
                case 1:
                    r.skip(9);
                    break; // blur
                case 2:
                    r.skip(15);
                    break; // glow
                case 3:
                    r.skip(27);
                    break; // bevel
                case 4:
                case 7: { // gradient glow / bevel
                    uint8_t n = r.u8();
                    // Each of the n stops takes 5 bytes on top of the fixed part: 2 stops skip 29
                    // bytes.
                    r.skip(size_t(n) * 5 + 19);
                    break;
                }
                case 5: { // convolution
                    uint8_t w = r.u8(), h = r.u8();
                    // The matrix holds w * h four-byte values, so a 3 by 3 one skips 8 + 36 + 5 =
                    // 49 bytes.
                    r.skip(8 + size_t(w) * h * 4 + 5);
                    break;
                }
                case 6:
                    r.skip(80);
                    break; // colour matrix
                default:
                    // An unknown id gives no length to step over, so the rest of the body goes
                    // into the raw filters.
                    r.skip(r.remaining());
                    break;
                }
            }
            size_t end = r.pos();
            p.filters = QByteArray(reinterpret_cast<const char*>(startPtr), qsizetype(end - start));
        }
        if (flags2 & 0x02)
            p.blendMode = r.u8();
        if (flags2 & 0x04)
            p.cacheAsBitmap = r.u8() != 0;
        if (flags2 & 0x20)
            p.visible = r.u8() != 0;
        if (flags2 & 0x40) {
            Rgba c;
            c.r = r.u8();
            c.g = r.u8();
            c.b = r.u8();
            c.a = r.u8();
            p.opaqueBackground = c;
        }
    }
    // Clip actions come last and take whatever remains of the body.
    if (flags & 0x80)
        p.clipActions = r.bytes(r.remaining());
    return c;
}

FrameCommand readRemoveObject(BitReader& r, bool v2)
{
    FrameCommand c;
    c.kind = FrameCommand::Kind::Remove;
    if (!v2)
        r.u16(); // character id, not needed: the depth says what goes
    c.place.depth = r.u16();
    return c;
}

// A move edits a copy of the entry at its depth, so fields it omits survive, even when it swaps
// the character. A plain placement starts from a default entry, so nothing of the depth's former
// occupant carries over.
void applyToPlaced(PlacedMap& map, const FrameCommand& cmd, int frame)
{
    const PlaceCommand& p = cmd.place;
    if (cmd.kind == FrameCommand::Kind::Remove) {
        map.erase(p.depth);
        return;
    }
    auto it = map.find(p.depth);
    PlacedEntry e;
    if (p.move) {
        if (it == map.end())
            return; // nothing there to move
        e = it->second;
        if (p.characterId && *p.characterId != e.characterId) {
            e.characterId = *p.characterId;
            // Moving with the same character id, or with none, keeps the old creation frame.
            e.createdAt = frame; // a replaced character is a new instance
        }
    } else {
        if (!p.characterId)
            return;
        e.characterId = *p.characterId;
        e.createdAt = frame;
    }
    applyPlacedFields(e, p);
    map[p.depth] = e;
}

// A frame past the end is treated as the last one. Were the interval 100, frame 250 would load
// checkpoint 2, which already includes frame 200, and replay 201 to 250; frame 200 itself would
// replay nothing.
PlacedMap Timeline::placedAt(int frame) const
{
    if (frames.empty() || frame < 0)
        return {};
    if (frame >= frameCount())
        frame = frameCount() - 1;
    int base = 0;
    PlacedMap map;
    size_t cp = size_t(frame / limits::kCheckpointInterval);
    if (cp < checkpoints.size()) {
        map = checkpoints[cp];
        base = int(cp) * limits::kCheckpointInterval + 1;
    }
    for (int f = base; f <= frame; ++f)
        for (const FrameCommand& c : frames[size_t(f)].commands)
            applyToPlaced(map, c, f);
    return map;
}

void Timeline::buildCheckpoints()
{
    checkpoints.clear();
    PlacedMap map;
    for (int f = 0; f < frameCount(); ++f) {
        for (const FrameCommand& c : frames[size_t(f)].commands)
            applyToPlaced(map, c, f);
        // Stored after the frame's own commands ran, which is why placedAt resumes one frame
        // later. Checkpoints do not follow later changes to the frames; they must be built again.
        if (f % limits::kCheckpointInterval == 0)
            checkpoints.push_back(map);
    }
}

} // namespace swf
