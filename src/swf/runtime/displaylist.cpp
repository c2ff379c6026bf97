/*
 * Plays a movie's timelines on a tree of display objects, where each container's children stay
 * sorted by depth. Going forward one frame runs that frame's place and remove commands on the live
 * children; wrapping back to the start instead compares them with the placements wanted there and
 * keeps matching instances. Newly placed objects are filled recursively with their own first
 * frame. Creation and removal share a running instance count that limits growth, and the optional
 * sound sink hears which sprite frames were shown and which instances went away.
 */
#include "swf/runtime/displaylist.h"

#include "swf/format/limits.h"

#include <algorithm>

namespace swf {
namespace {

// Overwrites placement state only. Depth, character, serial, playhead and children stay untouched,
// which lets a kept instance go on playing after a jump.
void applyEntry(DisplayObject& obj, const PlacedEntry& e)
{
    obj.matrix = e.matrix;
    obj.colorTransform = e.colorTransform;
    obj.ratio = e.ratio;
    obj.clipDepth = e.clipDepth;
    obj.blendMode = e.blendMode;
    obj.filters = e.filters;
    obj.cacheAsBitmap = e.cacheAsBitmap;
    obj.name = e.name;
    obj.visible = e.visible;
    obj.opaqueBackground = e.opaqueBackground;
}

// An object goes behind those of equal depth already in the list, so button records sharing a
// depth keep their record order.
void insertSorted(std::vector<DisplayObject>& list, DisplayObject obj)
{
    auto it = std::upper_bound(list.begin(), list.end(), obj.depth,
                               [](uint16_t d, const DisplayObject& o) { return d < o.depth; });
    list.insert(it, std::move(obj));
}

} // namespace

size_t subtreeSize(const DisplayObject& obj)
{
    size_t n = 1;
    for (const DisplayObject& c : obj.children)
        n += subtreeSize(c);
    return n;
}

const Timeline* Stage::timelineOf(const DisplayObject& obj) const
{
    auto sprite = movie_->dictionary.get<SpriteDef>(obj.characterId);
    return sprite ? &sprite->timeline : nullptr;
}

void Stage::reset()
{
    root_ = DisplayObject{};
    root_.serial = 1;
    instances_ = 0;
    runFrameCommands(root_, movie_->root, 0, 0);
    root_.frame = 0;
}

void Stage::advance() { advanceContainer(root_, &movie_->root, 0); }

// Needs the list sorted by depth. The returned pointer goes into the vector, so an insert or erase
// there invalidates it; `index` is written only on a hit.
DisplayObject* Stage::childAt(DisplayObject& container, uint16_t depth, size_t* index)
{
    auto& list = container.children;
    auto it = std::lower_bound(list.begin(), list.end(), depth,
                               [](const DisplayObject& o, uint16_t d) { return o.depth < d; });
    if (it == list.end() || it->depth != depth)
        return nullptr;
    if (index)
        *index = size_t(it - list.begin());
    return &*it;
}

void Stage::reportRemoved(const DisplayObject& obj)
{
    if (!soundSink_)
        return;
    if (obj.serial)
        soundSink_->instanceRemoved(obj.serial);
    for (const DisplayObject& c : obj.children)
        reportRemoved(c);
}

// The whole subtree leaves the count, since each descendant was counted when created: a sprite
// holding two shapes gives back 3. The report must come before the erase, while the serials can
// still be read.
void Stage::removeAt(std::vector<DisplayObject>& list, size_t index)
{
    reportRemoved(list[index]);
    size_t n = subtreeSize(list[index]);
    instances_ = instances_ >= n ? instances_ - n : 0;
    list.erase(list.begin() + long(index));
}

// The caller has already counted `obj` itself; only descendants are counted from here. At the
// nesting limit the object stays on the list but gets no children, which ends the recursion for
// characters that contain themselves.
void Stage::instantiate(DisplayObject& obj, int nesting)
{
    obj.frame = 0;
    obj.children.clear();
    obj.serial = nextSerial_++;
    if (nesting >= limits::kMaxNesting)
        return;
    const Dictionary& dict = movie_->dictionary;
    if (auto sprite = dict.get<SpriteDef>(obj.characterId)) {
        runFrameCommands(obj, sprite->timeline, 0, nesting + 1);
        if (soundSink_)
            soundSink_->spriteFrameShown(sprite->timeline, 0, obj.serial);
    } else if (auto button = dict.get<ButtonDef>(obj.characterId)) {
        // Only records of the up state become children, and they may come in any depth order,
        // hence the sorted insert.
        for (const ButtonRecord& rec : button->records) {
            if (!rec.up || instances_ >= limits::kMaxInstances)
                continue;
            DisplayObject child;
            child.depth = rec.depth;
            child.characterId = rec.characterId;
            child.matrix = rec.matrix;
            child.colorTransform = rec.colorTransform;
            child.blendMode = rec.blendMode;
            child.filters = rec.filters;
            ++instances_;
            instantiate(child, nesting + 1);
            insertSorted(obj.children, std::move(child));
        }
    }
}

void Stage::runFrameCommands(DisplayObject& container, const Timeline& timeline, int frame, int nesting)
{
    if (frame < 0 || frame >= timeline.frameCount())
        return;
    for (const FrameCommand& cmd : timeline.frames[size_t(frame)].commands) {
        const PlaceCommand& p = cmd.place;
        size_t index = 0;
        DisplayObject* existing = childAt(container, p.depth, &index);
        if (cmd.kind == FrameCommand::Kind::Remove) {
            if (existing)
                removeAt(container.children, index);
            continue;
        }
        if (p.move) {
            if (!existing)
                continue;
            if (p.characterId && *p.characterId != existing->characterId) {
                // Replace: a new instance that keeps the old one's placement.
                DisplayObject fresh;
                // Everything needed from `existing` is copied before removeAt, which invalidates
                // the pointer. The command's own fields go on last so that they override the
                // inherited ones.
                fresh.depth = existing->depth;
                fresh.characterId = *p.characterId;
                fresh.createdAt = frame;
                fresh.matrix = existing->matrix;
                fresh.colorTransform = existing->colorTransform;
                fresh.ratio = existing->ratio;
                fresh.clipDepth = existing->clipDepth;
                fresh.blendMode = existing->blendMode;
                fresh.filters = existing->filters;
                fresh.cacheAsBitmap = existing->cacheAsBitmap;
                fresh.name = existing->name;
                fresh.visible = existing->visible;
                applyPlacedFields(fresh, p);
                removeAt(container.children, index);
                ++instances_;
                instantiate(fresh, nesting);
                insertSorted(container.children, std::move(fresh));
            } else {
                applyPlacedFields(*existing, p);
            }
            continue;
        }
        if (!p.characterId)
            continue;
        // The old occupant goes first, which may free room under the instance limit; if the limit
        // is still reached, the depth stays empty.
        if (existing)
            removeAt(container.children, index);
        if (instances_ >= limits::kMaxInstances)
            continue;
        DisplayObject obj;
        obj.depth = p.depth;
        obj.characterId = *p.characterId;
        obj.createdAt = frame;
        applyPlacedFields(obj, p);
        ++instances_;
        instantiate(obj, nesting);
        insertSorted(container.children, std::move(obj));
    }
}

void Stage::jumpTo(DisplayObject& container, const Timeline& timeline, int frame, int nesting)
{
    // Both lists are walked once in step, which relies on `want` running in ascending depth; that
    // order also lets push_back keep the children sorted.
    PlacedMap want = timeline.placedAt(frame);
    std::vector<DisplayObject> old = std::move(container.children);
    std::vector<bool> kept(old.size(), false);
    container.children.clear();
    size_t oi = 0;
    for (const auto& [depth, entry] : want) {
        while (oi < old.size() && old[oi].depth < depth)
            ++oi;
        // The placing frame must match too: if character 5 was placed at depth 3 by frame 0 and
        // anew by frame 4, wrapping to frame 0 replaces the later instance with a new one.
        if (oi < old.size() && old[oi].depth == depth && old[oi].characterId == entry.characterId
            && old[oi].createdAt == entry.createdAt) {
            // The same instance lives on across the jump; it keeps its own playhead.
            kept[oi] = true;
            DisplayObject obj = std::move(old[oi]);
            applyEntry(obj, entry);
            container.children.push_back(std::move(obj));
            continue;
        }
        if (instances_ >= limits::kMaxInstances)
            continue;
        DisplayObject obj;
        obj.depth = depth;
        obj.characterId = entry.characterId;
        obj.createdAt = entry.createdAt;
        applyEntry(obj, entry);
        ++instances_;
        instantiate(obj, nesting);
        container.children.push_back(std::move(obj));
    }
    // Kept entries were moved from, so only the others are reported and taken off the count.
    for (size_t i = 0; i < old.size(); ++i) {
        if (!kept[i]) {
            reportRemoved(old[i]);
            size_t n = subtreeSize(old[i]);
            instances_ = instances_ >= n ? instances_ - n : 0;
        }
    }
    container.frame = frame;
}

void Stage::advanceContainer(DisplayObject& obj, const Timeline* timeline, int nesting)
{
    if (nesting > limits::kMaxNesting)
        return;
    // Children that were on stage before this frame move on one frame; the ones this frame
    // places start at their first frame.
    for (DisplayObject& child : obj.children)
        if (!child.children.empty() || timelineOf(child))
            advanceContainer(child, timelineOf(child), nesting + 1);
    if (!timeline || timeline->frameCount() <= 1)
        return;
    int next = obj.frame + 1;
    // With 10 frames, frame 9 gives `next` 10 and wraps to 0 through jumpTo, since running frame
    // 0's commands alone would leave later placements on stage.
    if (next >= timeline->frameCount()) {
        jumpTo(obj, *timeline, 0, nesting);
    } else {
        runFrameCommands(obj, *timeline, next, nesting);
        obj.frame = next;
    }
    if (soundSink_ && &obj != &root_)
        soundSink_->spriteFrameShown(*timeline, obj.frame, obj.serial);
}

} // namespace swf
