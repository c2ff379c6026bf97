/*
 * Records drawing calls as a flat list and plays them back in the same order into another backend.
 * beginFrame empties the list and stores the inverse of the stage placement; each later call
 * appends one item, with masks, layers and movie switches as markers between the drawn ones.
 * replay uses that inverse to move the items to a new placement, and samePicture compares two
 * lists item by item.
 */
#include "swf/render/drawlist.h"

#include "swf/model/edittext_def.h"
#include "swf/model/text_def.h"

namespace swf {

// Returns the pointer the item will store: def itself if the current movie or the main dictionary
// holds that very object under its id, otherwise a copy. A matching id is not enough, so the
// addresses are compared.
template <class T>
const T* DrawList::keep(const T& def, Item& item)
{
    if (movie_) {
        // A loaded movie's own definition: kept by pointer with the movie.
        std::shared_ptr<const T> own = movie_->dictionary.get<T>(def.id);
        if (own.get() == &def) {
            // Keeps def alive after movie_ has moved on to another movie.
            item.movie = movie_;
            return &def;
        }
    }
    // No owner is stored for these, so the dictionary must still hold the definition when the list
    // is replayed.
    if (dictionary_) {
        std::shared_ptr<const T> own = dictionary_->get<T>(def.id);
        if (own.get() == &def)
            return &def;
    }
    auto copy = std::make_shared<const T>(def);
    // The shared pointer to void still destroys the copy as a T, because its deleter was fixed at
    // creation.
    item.owned = copy;
    return copy.get();
}

void DrawList::add(Kind kind, const void* def, const QTransform& transform, const ColorTransform& cx, Item&& item)
{
    item.kind = kind;
    item.def = def;
    item.transform = transform;
    item.cx = cx;
    items_.push_back(std::move(item));
}

void DrawList::beginFrame(const FrameSetup& setup)
{
    items_.clear();
    // A movie from the previous frame must not carry over, so useMovie has to follow beginFrame.
    movie_.reset();
    background_ = setup.background;
    stageVisible_ = setup.stageVisible;
    bool invertible = false;
    deviceToStage_ = setup.stageToDevice.inverted(&invertible);
    // For a matrix without an inverse, such as zero scale, Qt returns the identity, which would
    // misplace every item; the frame is hidden instead.
    if (!invertible)
        stageVisible_ = false;
}

void DrawList::drawShape(const ShapeDef& shape, const QTransform& transform, const ColorTransform& cx)
{
    Item item;
    const ShapeDef* def = keep(shape, item);
    add(Kind::Shape, def, transform, cx, std::move(item));
}

void DrawList::drawMorph(const MorphShapeDef& morph, double ratio, const QTransform& transform,
                         const ColorTransform& cx)
{
    Item item;
    item.ratio = ratio;
    const MorphShapeDef* def = keep(morph, item);
    add(Kind::Morph, def, transform, cx, std::move(item));
}

void DrawList::drawBitmap(const BitmapDef& bitmap, const QTransform& transform, const ColorTransform& cx)
{
    Item item;
    const BitmapDef* def = keep(bitmap, item);
    add(Kind::Bitmap, def, transform, cx, std::move(item));
}

void DrawList::drawVideoFrame(const QImage& picture, const QTransform& transform, bool smoothing)
{
    Item item;
    item.picture = picture; // shared until someone writes to it
    item.smoothing = smoothing;
    add(Kind::Video, nullptr, transform, ColorTransform{}, std::move(item));
}

void DrawList::drawStaticText(const TextDef& text, const QTransform& transform, const ColorTransform& cx)
{
    Item item;
    const TextDef* def = keep(text, item);
    add(Kind::StaticText, def, transform, cx, std::move(item));
}

void DrawList::drawEditText(const EditTextDef& field, const QTransform& transform, const ColorTransform& cx)
{
    // A field's text changes while it stays the same character: always copied, compared by value.
    Item item;
    auto copy = std::make_shared<const EditTextDef>(field);
    item.owned = copy;
    add(Kind::EditText, copy.get(), transform, cx, std::move(item));
}

void DrawList::mark(Kind kind)
{
    Item item;
    item.kind = kind;
    items_.push_back(std::move(item));
}

void DrawList::beginMask() { mark(Kind::BeginMask); }

void DrawList::beginMasked() { mark(Kind::BeginMasked); }

void DrawList::endMask() { mark(Kind::EndMask); }

void DrawList::pushLayer(const LayerParams& params)
{
    mark(Kind::PushLayer);
    // mark has just appended the marker, so back() is this layer's item.
    items_.back().layer = params;
}

void DrawList::popLayer() { mark(Kind::PopLayer); }

void DrawList::useMovie(const std::shared_ptr<const MovieData>& movie)
{
    // From here on keep searches this movie first; a null movie leaves only the main dictionary.
    movie_ = movie;
    mark(Kind::UseMovie);
    items_.back().movie = movie;
}

void DrawList::replay(RenderBackend& target, const FrameSetup& setup) const
{
    FrameSetup s = setup;
    s.background = background_;
    target.beginFrame(s);
    // Either the recording or the new setup can hide the stage; the target still gets a matched
    // beginFrame and endFrame.
    if (!s.stageVisible || !stageVisible_) {
        target.endFrame();
        return;
    }
    // Qt applies the left factor first. Recorded at scale 2 and replayed at scale 3, a point at
    // stage x 10 was stored as 20, returns to 10 and lands at 30.
    const QTransform rebase = deviceToStage_ * s.stageToDevice;
    for (const Item& it : items_) {
        const QTransform t = it.transform * rebase;
        switch (it.kind) {
        case Kind::Shape:
            target.drawShape(*static_cast<const ShapeDef*>(it.def), t, it.cx);
            break;
        case Kind::Morph:
            target.drawMorph(*static_cast<const MorphShapeDef*>(it.def), it.ratio, t, it.cx);
            break;
        case Kind::Bitmap:
            target.drawBitmap(*static_cast<const BitmapDef*>(it.def), t, it.cx);
            break;
        case Kind::Video:
            target.drawVideoFrame(it.picture, t, it.smoothing);
            break;
        case Kind::StaticText:
            target.drawStaticText(*static_cast<const TextDef*>(it.def), t, it.cx);
            break;
        case Kind::EditText:
            target.drawEditText(*static_cast<const EditTextDef*>(it.def), t, it.cx);
            break;
        case Kind::BeginMask:
            target.beginMask();
            break;
        case Kind::BeginMasked:
            target.beginMasked();
            break;
        case Kind::EndMask:
            target.endMask();
            break;
        case Kind::PushLayer:
            target.pushLayer(it.layer);
            break;
        case Kind::PopLayer:
            target.popLayer();
            break;
        case Kind::UseMovie:
            target.useMovie(it.movie);
            break;
        }
    }
    target.endFrame();
}

bool DrawList::sameItem(const Item& a, const Item& b) const
{
    // The kinds must match before the switch, which casts both def pointers by a's kind alone.
    if (a.kind != b.kind || !(a.transform == b.transform) || !(a.cx == b.cx) || a.ratio != b.ratio)
        return false;
    switch (a.kind) {
    case Kind::Video:
        // Equal keys mean shared, unchanged pixels; equal pictures in separate buffers count as
        // different.
        return a.smoothing == b.smoothing && a.picture.cacheKey() == b.picture.cacheKey();
    case Kind::EditText:
        return *static_cast<const EditTextDef*>(a.def) == *static_cast<const EditTextDef*>(b.def);
    case Kind::PushLayer:
        return a.layer == b.layer;
    case Kind::UseMovie:
        return a.movie == b.movie;
    case Kind::Shape:
    case Kind::Morph:
    case Kind::Bitmap:
    case Kind::StaticText:
        // Copies are made afresh for every list: only the dictionary's own definitions compare equal.
        return a.def == b.def && !a.owned && !b.owned;
    default:
        return true;
    }
}

// False does not prove that the pictures differ: a list holding a copied shape does not even match
// itself.
bool DrawList::samePicture(const DrawList& other) const
{
    if (background_ != other.background_ || stageVisible_ != other.stageVisible_
        || !(deviceToStage_ == other.deviceToStage_) || items_.size() != other.items_.size())
        return false;
    for (size_t i = 0; i < items_.size(); ++i)
        if (!sameItem(items_[i], other.items_[i]))
            return false;
    return true;
}

} // namespace swf
