/*
 * Implements the node of the display tree that scripts address: its place among parents and
 * children, its bounds and hit tests, its frame commands and its built-in properties. Children are
 * kept sorted by depth, and the lookups by depth and by name depend on that. Script reads and
 * writes arrive at getSpecial and setSpecial, which resolve fixed names first, then SWF 8 display
 * properties, then text field properties, and on reads child names. The matrix holds the real
 * placement, while scales, rotation and skew are a cached split of it, filled by
 * ensureTransformParts and written back by applyTransformParts. Jumps between frames and the
 * running of frame actions are handed to the ScriptStage.
 */
#include "swf/runtime/clip.h"

#include "swf/avm1/display_classes.h"
#include "swf/avm1/filters.h"

#include "swf/avm1/vm.h"
#include "swf/format/bitreader.h"
#include "swf/model/morphshape.h"
#include "swf/model/text_def.h"
#include "swf/runtime/clip_parts.h"
#include "swf/runtime/script_stage.h"
#include "swf/runtime/text_field.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace swf {

using avm1::Value;

// Reads a placement's event handlers one record after another. A zero flag word, data that runs
// out or a size larger than what is left ends the loop, and the records read so far are returned.
std::vector<ClipActionRecord> parseClipActions(const QByteArray& raw, int swfVersion)
{
    std::vector<ClipActionRecord> out;
    BitReader r(reinterpret_cast<const uint8_t*>(raw.constData()), size_t(raw.size()));
    const bool wide = swfVersion >= 6;
    // Builds the word low byte first: bytes 01 02 04 00 give 0x040201. From SWF 6 on the fourth
    // byte is read and dropped, so that the reader stands on the next field.
    auto flags = [&]() -> uint32_t {
        uint32_t f = r.u8();
        f |= uint32_t(r.u8()) << 8;
        if (wide) {
            f |= uint32_t(r.u8()) << 16;
            r.u8();
        }
        return f;
    };
    r.u16(); // reserved
    // A record's events count only where the placement's summary of all events has them.
    const uint32_t all = flags();
    while (!r.atEnd() && !r.overrun() && out.size() < 4096) {
        uint32_t events = flags();
        if (events == 0 || r.overrun())
            break;
        // The size is checked against the bytes left before anything is taken, so a damaged length
        // ends the parse instead of reading past the data.
        uint32_t size = r.u32();
        if (r.overrun() || size > r.remaining())
            break;
        ClipActionRecord rec;
        rec.events = events & all;
        // Tests the record's own flags, not the masked ones: the key byte is in the data even when
        // the summary lacks the event, and leaving it unread would put it at the head of the
        // actions.
        if (events & clipev::KeyPress) {
            rec.keyCode = r.u8();
            // The stored size includes the key byte, so a size of 10 leaves 9 bytes of actions.
            size = size > 0 ? size - 1 : 0;
        }
        rec.actions = r.bytes(size);
        // A record whose events are all masked out is still read to its end, which keeps the next
        // one aligned, and is then dropped.
        if (rec.events)
            out.push_back(std::move(rec));
    }
    return out;
}

// A clip starts out on the stage's own movie. Its dictionary, version and source path are all read
// through the movie pointer, so clips of one tree can belong to movies of different versions.
Clip::Clip(ScriptStage& s, avm1::Object* proto, Kind k)
    : StageObject(proto), stage(s), kind(k), soundKey(s.nextSoundKey()), movie(&s.movie())
{}

Clip::~Clip() = default;

int Clip::swfVersion() const { return movie->info.version; }

// Only the topmost ancestor's level counts, and a negative one reads as 0.
int Clip::levelNumber() const
{
    const Clip* c = this;
    while (c->parent)
        c = c->parent;
    return std::max(0, c->level);
}

// Built from the top down by recursion: clip b inside a on level 0 gives "_level0.a.b".
QString Clip::targetPath() const
{
    if (!parent)
        return QStringLiteral("_level%1").arg(std::max(0, level));
    return parent->targetPath() + u'.' + name;
}

QString Clip::slashPath() const
{
    if (!parent)
        return level > 0 ? QStringLiteral("_level%1").arg(level) : QStringLiteral("/");
    QString up = parent->slashPath();
    // Level 0 is itself "/", so the check avoids a doubled slash: the same clip b inside a gives
    // "/a/b", and on level 2 "_level2/a/b".
    return (up.endsWith(u'/') ? up : up + u'/') + name;
}

avm1::StageObject* Clip::rootObject()
{
    // A movie loaded into a clip whose `_lockroot` is set sees that clip as its root; otherwise
    // `_root` is the level the clip is in.
    Clip* c = this;
    // The clip itself is tested before its ancestors, so a locked movie root answers with itself,
    // and the nearest locked one wins.
    while (c->parent) {
        if (c->movieRoot && c->lockRoot)
            return c;
        c = c->parent;
    }
    return c;
}

Clip* Clip::scriptFace()
{
    // Before SWF 6 a button is no object of its own: scripts reaching it get the clip it sits in.
    Clip* c = this;
    // The version is read from each clip in turn as the climb goes on. A button without a parent
    // stays as it is, and the guard bounds the climb.
    for (int guard = 0; c->kind == Kind::Button && c->parent && c->swfVersion() < 6 && guard < 1024; ++guard)
        c = c->parent;
    return c;
}

avm1::StageObject* Clip::childByName(const QString& n, bool caseSensitive)
{
    // The lowest depth wins when names repeat, as in the reference player.
    for (Clip* c : children) {
        // Unnamed children are passed over, so an empty name finds nothing.
        if (c->name.isEmpty())
            continue;
        if (caseSensitive ? c->name == n : c->name.compare(n, Qt::CaseInsensitive) == 0)
            return c;
    }
    return nullptr;
}

Clip* Clip::childAtDepth(int d) const
{
    // The binary search is right only while children are sorted by depth; if several share a
    // depth, the first of them is returned.
    auto it = std::lower_bound(children.begin(), children.end(), d, [](const Clip* c, int v) { return c->depth < v; });
    return it != children.end() && (*it)->depth == d ? *it : nullptr;
}

void Clip::insertChild(Clip* child)
{
    // The child's depth must be set before this call, and a later change of depth needs the child
    // taken out and inserted again to keep the order. A child goes in after those that already
    // have its depth.
    auto it = std::upper_bound(children.begin(), children.end(), child->depth,
                               [](int v, const Clip* c) { return v < c->depth; });
    children.insert(it, child);
    child->parent = this;
}

void Clip::eraseChild(Clip* child)
{
    // Only the list changes: the child keeps its parent pointer and is not destroyed, and a clip
    // that is not in the list is no error.
    children.erase(std::remove(children.begin(), children.end(), child), children.end());
}

Matrix Clip::worldMatrix() const
{
    // Each level's placement lands on whole twips, as the runtime keeps its translations.
    Matrix m = matrix;
    for (const Clip* p = parent; p; p = p->parent) {
        // Rounding happens at every level, not once at the end, and the order matters. A child at
        // 15 in a parent at 10 scaled by a half lands on 17.5, which becomes 18, and the
        // grandparent's matrix then starts from 18.
        m = p->matrix * m;
        m.tx = std::round(m.tx);
        m.ty = std::round(m.ty);
    }
    return m;
}

namespace {

// An empty box becomes a null rectangle, which the code below reads as "no bounds".
QRectF twipsRect(const TwipsRect& r) { return r.isEmpty() ? QRectF() : r.toQRectF(); }

// A null side is ignored, so a part without bounds does not stretch the result to the origin.
QRectF unite(const QRectF& a, const QRectF& b)
{
    if (a.isNull())
        return b;
    if (b.isNull())
        return a;
    return a.united(b);
}

} // namespace

// Gives the box, in the clip's own twips, around its character, its drawing and its children. A
// null result means there is nothing to measure.
QRectF Clip::localBounds() const
{
    QRectF r;
    const Dictionary& dict = movie->dictionary;
    switch (kind) {
    case Kind::Shape:
        if (auto s = dict.get<ShapeDef>(characterId))
            r = twipsRect(s->bounds);
        break;
    case Kind::Morph:
        // The clip's ratio runs from 0 to 65535 and is brought down to 0..1 here, so 32768 stands
        // about halfway.
        if (auto m = dict.get<MorphShapeDef>(characterId))
            r = twipsRect(morphBoundsAt(*m, ratio / 65535.0)); // as the shape stands at its ratio
        break;
    case Kind::StaticText:
        if (auto t = dict.get<TextDef>(characterId))
            r = twipsRect(t->bounds);
        break;
    case Kind::EditText:
        // Read from the field's own definition and not the dictionary, because resizeTextBox
        // changes the bounds there.
        if (text && text->def)
            r = twipsRect(text->def->bounds);
        break;
    case Kind::Bitmap:
        if (auto b = dict.get<BitmapDef>(characterId))
            r = QRectF(0, 0, b->image.width() * kTwipsPerPixel, b->image.height() * kTwipsPerPixel);
        break;
    case Kind::Empty:
        // A video object takes the size its definition declares.
        if (auto v = dict.get<VideoStreamDef>(characterId))
            r = QRectF(0, 0, v->width * kTwipsPerPixel, v->height * kTwipsPerPixel);
        break;
    default:
        break;
    }
    if (drawing && !drawing->empty)
        r = unite(r, drawing->bounds);
    // Children count whether visible or not. Each child's box is mapped by that child's matrix
    // first, so a turned child adds the upright box around its turned one.
    for (const Clip* c : children) {
        QRectF cb = c->localBounds();
        if (cb.isNull())
            continue;
        r = unite(r, c->matrix.toQTransform().mapRect(cb));
    }
    return r;
}

bool Clip::hitTestPoint(QPointF p, bool shapeOnly) const
{
    // A hidden clip is out of reach for the shape test only; the box test still finds it.
    if (!visible && shapeOnly)
        return false;
    QTransform world = worldMatrix().toQTransform();
    bool invertible = false;
    QTransform inv = world.inverted(&invertible);
    // A clip scaled to zero in some direction has no inverse, so neither test can hit it.
    if (!invertible)
        return false;
    QPointF local = inv.map(p);
    // The box test works in stage space: the point may lie anywhere in the upright box around the
    // transformed bounds, even beside a turned clip's contents.
    if (!shapeOnly) {
        QRectF b = localBounds();
        return !b.isNull() && world.mapRect(b).contains(p);
    }
    const Dictionary& dict = movie->dictionary;
    auto inGroups = [&](const std::vector<StyleGroup>& groups) {
        for (const StyleGroup& g : groups) {
            for (const QPainterPath& path : g.fillPaths)
                if (path.contains(local))
                    return true;
            // A line path needs the line style of the same index for its width, so the shorter
            // list sets the end.
            for (size_t i = 0; i < g.linePaths.size() && i < g.lines.size(); ++i) {
                QPainterPathStroker stroker;
                // Lines thinner than 20 twips, one pixel, are tested at that width, so a hairline
                // can be hit up to 10 twips to either side.
                stroker.setWidth(std::max<double>(g.lines[i].width, 20));
                if (stroker.createStroke(g.linePaths[i]).contains(local))
                    return true;
            }
        }
        return false;
    };
    switch (kind) {
    case Kind::Shape:
        if (auto s = dict.get<ShapeDef>(characterId); s && inGroups(s->groups))
            return true;
        break;
    // These kinds are tested by their box even when a shape test is asked for.
    case Kind::Morph:
    case Kind::StaticText:
    case Kind::EditText:
    case Kind::Bitmap: {
        QRectF b = localBounds();
        if (!b.isNull() && b.contains(local))
            return true;
        break;
    }
    default:
        break;
    }
    if (drawing && inGroups(drawing->shape()->groups))
        return true;
    // The point is passed on in stage space, as each child works out its own world matrix.
    // Children get the shape test, which leaves out hidden ones.
    for (const Clip* c : children)
        if (c->hitTestPoint(p, true))
            return true;
    return false;
}

// A text field stands where the corner of its box is: a box defined away from the field's origin
// moves what _x and _y read and write. Other objects stand at their origin.
QPointF Clip::textBoxCorner() const
{
    if (kind != Kind::EditText || !text || !text->def)
        return {};
    const TwipsRect& b = text->def->bounds;
    // A box that starts at a negative coordinate adds no offset on that axis: minimums of 40 and
    // -40 give the corner (40, 0).
    return QPointF(std::max(0, b.xMin), std::max(0, b.yMin));
}

void Clip::ensureTransformParts()
{
    // The split is computed once and then trusted. Code that changes a, b, c or d by any other way
    // must clear partsValid, or the next write of a scale or rotation rebuilds the matrix from old
    // values. The translation is no part of the split.
    if (partsValid)
        return;
    // Both scales are lengths: a mirrored matrix reads as positive scales whose axes stand half a
    // turn apart, and keeps that turn when a script later sets a scale or the rotation.
    xscale = std::sqrt(matrix.a * matrix.a + matrix.b * matrix.b) * 100;
    yscale = std::sqrt(matrix.c * matrix.c + matrix.d * matrix.d) * 100;
    rotation = std::atan2(matrix.b, matrix.a) * 180 / std::numbers::pi;
    // The angle by which the y axis strays from standing square to the x axis. For a matrix with a
    // = -1 and d = 1 the rotation is 180 degrees and the skew minus half a turn, and
    // applyTransformParts gets the same matrix back from them.
    skew = std::atan2(-matrix.c, matrix.d) - std::atan2(matrix.b, matrix.a);
    // A y axis of no length has no direction: atan2(0, 0) would give 0 and leave the skew at minus
    // the rotation. With 0 the axis stands square once a script gives it a length.
    if (!std::isfinite(skew) || (matrix.c == 0 && matrix.d == 0))
        skew = 0;
    partsValid = true;
}

// The reverse of the split; tx and ty stay as they are. The cached parts are kept as the script
// set them, so an _xscale of -50 reads back as -50, although splitting the matrix anew would give
// a positive scale.
void Clip::applyTransformParts()
{
    double rad = rotation * std::numbers::pi / 180;
    double sx = xscale / 100, sy = yscale / 100;
    matrix.a = sx * std::cos(rad);
    matrix.b = sx * std::sin(rad);
    matrix.c = -sy * std::sin(rad + skew);
    matrix.d = sy * std::cos(rad + skew);
    scriptTransformed = true;
}

// ---- frames -------------------------------------------------------------------------------------

void Clip::gotoFrame(int f, AfterGoto after)
{
    if (after == AfterGoto::Stop)
        playing = false;
    else if (after == AfterGoto::Play)
        playing = true;
    // A clip without a timeline still takes the new playing state but has no frame to go to.
    if (!timeline)
        return;
    // Frames count from 0 here and are held to the timeline: asking for 99 in a clip of 10 frames
    // goes to 9.
    stage.gotoFrame(this, std::clamp(f, 0, totalFrames() - 1));
    // Tests the flag and not the argument, because a value of after other than Stop or Play leaves
    // the state as it was, and a clip already stopped must be reported too.
    if (!playing)
        stage.timelineHalted(this);
}

bool Clip::gotoLabel(const QString& label, AfterGoto after)
{
    int f = frameOfLabel(label);
    // An unknown label changes nothing, not even whether the clip plays.
    if (f < 0)
        return false;
    gotoFrame(f, after);
    return true;
}

int Clip::frameOfLabel(const QString& label) const
{
    if (!timeline)
        return -1;
    // The exact spelling is tried first, so labels that differ only in case can each be reached;
    // the slower scan is for what is left.
    auto it = timeline->labels.find(label);
    if (it != timeline->labels.end())
        return it->second;
    // Labels match without regard to case, but only for ASCII letters.
    auto asciiEqual = [](const QString& a, const QString& b) {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i) {
            ushort x = a[i].unicode(), y = b[i].unicode();
            // Adding 32 turns 'A' (65) into 'a' (97). Letters outside A to Z are compared as they
            // are, so accented capitals do not match their small forms.
            if (x >= 'A' && x <= 'Z')
                x = ushort(x + 32);
            if (y >= 'A' && y <= 'Z')
                y = ushort(y + 32);
            if (x != y)
                return false;
        }
        return true;
    };
    for (const auto& [l, f] : timeline->labels)
        if (asciiEqual(l, label))
            return f;
    return -1;
}

void Clip::callFrame(int f)
{
    // Runs the frame's actions on this clip without moving it there; a frame out of range is
    // ignored.
    if (!timeline || f < 0 || f >= timeline->frameCount())
        return;
    for (const QByteArray& a : timeline->frames[size_t(f)].actions)
        stage.runActions(this, a);
}

void Clip::play() { playing = true; }

void Clip::stop()
{
    playing = false;
    stage.timelineHalted(this);
}

void Clip::nextFrame()
{
    playing = false;
    // On the last frame the clip does not wrap round to the first, but it still stops and reports
    // that below.
    if (timeline && frame + 1 < totalFrames())
        stage.gotoFrame(this, frame + 1);
    stage.timelineHalted(this);
}

void Clip::prevFrame()
{
    playing = false;
    // On the first frame there is nowhere to go back to, and the clip only stops.
    if (timeline && frame > 0)
        stage.gotoFrame(this, frame - 1);
    stage.timelineHalted(this);
}

// ---- properties ----------------------------------------------------------------------------------

namespace {

enum class Prop {
    None,
    X,
    Y,
    XScale,
    YScale,
    CurrentFrame,
    TotalFrames,
    Alpha,
    Visible,
    Width,
    Height,
    Rotation,
    Target,
    FramesLoaded,
    Name,
    DropTarget,
    Url,
    HighQuality,
    FocusRect,
    SoundBufTime,
    Quality,
    XMouse,
    YMouse,
    Parent,
    Root,
    Level0,
    LockRoot,
    Enabled,
    UseHandCursor
};

// Case is ignored here whatever the movie's version. Names without a leading underscore are
// settled before the table is searched, and only two of them are known.
Prop propNamed(const QString& name)
{
    if (name.isEmpty() || name[0] != u'_') {
        if (name.compare(QLatin1String("enabled"), Qt::CaseInsensitive) == 0)
            return Prop::Enabled;
        if (name.compare(QLatin1String("useHandCursor"), Qt::CaseInsensitive) == 0)
            return Prop::UseHandCursor;
        return Prop::None;
    }
    static const std::pair<const char*, Prop> table[] = {
        {"_x", Prop::X},
        {"_y", Prop::Y},
        {"_xscale", Prop::XScale},
        {"_yscale", Prop::YScale},
        {"_currentframe", Prop::CurrentFrame},
        {"_totalframes", Prop::TotalFrames},
        {"_alpha", Prop::Alpha},
        {"_visible", Prop::Visible},
        {"_width", Prop::Width},
        {"_height", Prop::Height},
        {"_rotation", Prop::Rotation},
        {"_target", Prop::Target},
        {"_framesloaded", Prop::FramesLoaded},
        {"_name", Prop::Name},
        {"_droptarget", Prop::DropTarget},
        {"_url", Prop::Url},
        {"_highquality", Prop::HighQuality},
        {"_focusrect", Prop::FocusRect},
        {"_soundbuftime", Prop::SoundBufTime},
        {"_quality", Prop::Quality},
        {"_xmouse", Prop::XMouse},
        {"_ymouse", Prop::YMouse},
        {"_parent", Prop::Parent},
        {"_root", Prop::Root},
        {"_level0", Prop::Level0},
        {"_lockroot", Prop::LockRoot},
    };
    for (const auto& [n, p] : table)
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return p;
    return Prop::None;
}

// Twips to pixels as scripts see positions: rounded to whole twips.
double px(double twips) { return std::round(twips) / kTwipsPerPixel; }

// The box around `b` (twips) as its parent sees it: each corner lands on a whole twip.
QRectF boxInParent(const Matrix& m, const QRectF& b)
{
    if (b.isNull())
        return QRectF();
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    const QPointF corners[] = {b.topLeft(), b.topRight(), b.bottomLeft(), b.bottomRight()};
    for (int i = 0; i < 4; ++i) {
        // Corners are rounded before the extremes are taken, so the size is a difference of whole
        // twips: a width of 100 scaled by 0.333 counts as 33.
        const double x = std::round(m.a * corners[i].x() + m.c * corners[i].y() + m.tx);
        const double y = std::round(m.b * corners[i].x() + m.d * corners[i].y() + m.ty);
        // The first corner sets the extremes, so that the starting zeros do not pull the box to
        // the origin.
        x0 = i ? std::min(x0, x) : x;
        x1 = i ? std::max(x1, x) : x;
        y0 = i ? std::min(y0, y) : y;
        y1 = i ? std::max(y1, y) : y;
    }
    return QRectF(x0, y0, x1 - x0, y1 - y0);
}

// Display properties of SWF 8 movies that have no underscore: scrollRect, opaqueBackground,
// cacheAsBitmap, blendMode.
enum class DisplayProp { None, ScrollRect, OpaqueBackground, CacheAsBitmap, BlendMode, Filters, Transform };

DisplayProp displayPropNamed(avm1::Vm& vm, const QString& name)
{
    // In older movies these names mean nothing special and fall through to the ordinary lookup.
    if (vm.currentVersion() < 8)
        return DisplayProp::None;
    static const std::pair<const char*, DisplayProp> table[] = {
        {"scrollRect", DisplayProp::ScrollRect},
        {"opaqueBackground", DisplayProp::OpaqueBackground},
        {"cacheAsBitmap", DisplayProp::CacheAsBitmap},
        {"blendMode", DisplayProp::BlendMode},
        {"filters", DisplayProp::Filters},
        {"transform", DisplayProp::Transform},
    };
    // Unlike the underscore names, these follow the movie's own rule on case.
    const Qt::CaseSensitivity cs = vm.caseSensitive() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (const auto& [n, p] : table)
        if (name.compare(QLatin1String(n), cs) == 0)
            return p;
    return DisplayProp::None;
}

// Blend modes by their PlaceObject3 number (1 is normal, as 0 is).
const char* const kBlendModeNames[] = {"normal", "layer",    "multiply", "screen", "lighten", "darken",  "difference",
                                       "add",    "subtract", "invert",   "alpha",  "erase",   "overlay", "hardlight"};

avm1::Object* newRectangle(avm1::Vm& vm, const QRectF& r)
{
    // Each step of the lookup may fail when a script has removed or replaced something; the object
    // then keeps the prototype it was made with and still gets its four fields.
    avm1::Object* rect = vm.newObject();
    // flash.geom.Rectangle's prototype, when the movie has not replaced it.
    if (avm1::Object* flash = vm.get(vm.global(), QStringLiteral("flash")).object())
        if (avm1::Object* geom = vm.get(flash, QStringLiteral("geom")).object())
            if (avm1::Object* ctor = vm.get(geom, QStringLiteral("Rectangle")).object())
                if (avm1::Object* proto = vm.get(ctor, QStringLiteral("prototype")).object())
                    rect->setProto(proto);
    rect->define(QStringLiteral("x"), Value(r.x()));
    rect->define(QStringLiteral("y"), Value(r.y()));
    rect->define(QStringLiteral("width"), Value(r.width()));
    rect->define(QStringLiteral("height"), Value(r.height()));
    return rect;
}

} // namespace

// Returns true when the name was answered here. False means it is no built-in, or that a script's
// own variable takes its place.
bool Clip::getSpecial(avm1::Vm& vm, const QString& n, Value& out)
{
    Prop p = propNamed(n);
    if (p == Prop::None) {
        if (getDisplayProp(vm, n, out))
            return true;
        if (kind == Kind::EditText && textFieldGet(*this, vm, n, out))
            return true;
        // A variable of the same name hides a child.
        if (findOwn(n, vm.caseSensitive()))
            return false;
        if (auto* child = childByName(n, vm.caseSensitive())) {
            // The child is handed out by its script face, so before SWF 6 a button's name leads to
            // the clip it sits in.
            out = Value(static_cast<avm1::Object*>(static_cast<Clip*>(child)->scriptFace()));
            return true;
        }
        return false;
    }
    switch (p) {
    case Prop::X:
        // A text field adds the corner of its box, which setSpecial takes off again, so a position
        // reads back as it was written.
        out = Value(px(matrix.tx + textBoxCorner().x()));
        return true;
    case Prop::Y:
        out = Value(px(matrix.ty + textBoxCorner().y()));
        return true;
    case Prop::XScale:
        ensureTransformParts();
        out = Value(xscale);
        return true;
    case Prop::YScale:
        ensureTransformParts();
        out = Value(yscale);
        return true;
    case Prop::Rotation:
        ensureTransformParts();
        out = Value(rotation);
        return true;
    case Prop::CurrentFrame:
        // Frames are stored from 0 and shown to scripts from 1; a clip without a timeline reads as
        // 1.
        out = Value(double(timeline ? frame + 1 : 1));
        return true;
    case Prop::TotalFrames:
    // Loaded and total frames share one answer, so a script waiting for the two to be equal goes
    // on at once.
    case Prop::FramesLoaded:
        out = Value(double(totalFrames()));
        return true;
    case Prop::Alpha:
        // A multiplier of 256 is fully opaque: 256 reads as 100 and 128 as 50.
        out = Value(colorTransform.aMul * 100.0 / 256.0);
        return true;
    case Prop::Visible:
        out = Value(visible);
        return true;
    case Prop::Width:
    case Prop::Height: {
        // Measured in the parent's space, so the clip's own scale and rotation are part of its
        // width and height.
        QRectF r = boxInParent(matrix, localBounds());
        out = Value(px(p == Prop::Width ? r.width() : r.height()));
        return true;
    }
    case Prop::Target:
        out = Value(vm.str(slashPath()));
        return true;
    case Prop::Name:
        out = Value(vm.str(name));
        return true;
    case Prop::DropTarget:
        out = Value(vm.emptyString());
        return true;
    case Prop::Url: // the file this clip's movie came from
        out = Value(vm.str(movie->sourcePath.isEmpty() ? QString() : QStringLiteral("file://") + movie->sourcePath));
        return true;
    case Prop::HighQuality:
        out = Value(1);
        return true;
    case Prop::FocusRect: // one setting for the whole stage: a number in SWF 5, a boolean after
        out = vm.currentVersion() <= 5 ? Value(stage.focusRect ? 1.0 : 0.0) : Value(stage.focusRect);
        return true;
    case Prop::SoundBufTime:
        out = Value(5);
        return true;
    case Prop::Quality:
        out = Value(vm.str(QStringLiteral("HIGH")));
        return true;
    case Prop::XMouse:
    case Prop::YMouse: {
        // The clip's placement counts in whole pixels here; a clip squashed to nothing reads
        // the stage position in twentieths.
        Matrix w = worldMatrix();
        w.tx = std::round(w.tx / kTwipsPerPixel) * kTwipsPerPixel;
        w.ty = std::round(w.ty / kTwipsPerPixel) * kTwipsPerPixel;
        bool ok = false;
        QTransform inv = w.toQTransform().inverted(&ok);
        QPointF m = stage.mouseStage() * kTwipsPerPixel;
        // Without an inverse the position is divided here and once more by px: a mouse at 100
        // pixels is 2000 twips, becomes 100 and reads as 5.
        QPointF local = ok ? inv.map(m) : m / kTwipsPerPixel;
        out = Value(px(p == Prop::XMouse ? local.x() : local.y()));
        return true;
    }
    case Prop::Parent:
        if (findOwn(n, false))
            return false; // a script's own _parent variable hides the real one
        out = parent ? Value(static_cast<avm1::Object*>(parent->scriptFace())) : Value();
        return true;
    case Prop::Root:
        if (findOwn(n, false))
            return false;
        out = Value(static_cast<avm1::Object*>(rootObject()));
        return true;
    case Prop::Level0:
        out = Value(static_cast<avm1::Object*>(stage.root()));
        return true;
    case Prop::LockRoot:
        out = Value(lockRoot);
        return true;
    case Prop::Enabled:
        out = Value(enabled);
        return true;
    case Prop::UseHandCursor:
        out = Value(useHandCursor);
        return true;
    default:
        return false;
    }
}

// Returns true when the write is finished, including values that were refused and read-only names;
// false leaves the value to be stored as a plain property.
bool Clip::setSpecial(avm1::Vm& vm, const QString& n, const Value& v)
{
    Prop p = propNamed(n);
    if (p == Prop::None) {
        if (setDisplayProp(vm, n, v))
            return true;
        if (kind == Kind::EditText && textFieldSet(*this, vm, n, v))
            return true;
        return false;
    }
    // Puts a usable number in the target and returns true; NaN and infinities are refused like
    // undefined. The callers return true either way, so a refused value is dropped and not stored
    // under the name.
    auto number = [&](double* outValue) {
        // undefined and null leave the property as it was, whatever the movie's version.
        if (v.isNullish())
            return false;
        double d = vm.toNumber(v);
        if (!std::isfinite(d))
            return false;
        *outValue = d;
        return true;
    };
    double d = 0;
    switch (p) {
    case Prop::X:
        // Writing 1.99 makes 39.8 twips, which a text field keeps as 39 and other objects as 40.
        if (number(&d)) {
            // Text fields keep whole twips cut toward zero; other objects round.
            matrix.tx = kind == Kind::EditText ? std::trunc(d * kTwipsPerPixel) - textBoxCorner().x()
                                               : std::round(d * kTwipsPerPixel);
            scriptTransformed = true;
        }
        return true;
    case Prop::Y:
        if (number(&d)) {
            matrix.ty = kind == Kind::EditText ? std::trunc(d * kTwipsPerPixel) - textBoxCorner().y()
                                               : std::round(d * kTwipsPerPixel);
            scriptTransformed = true;
        }
        return true;
    case Prop::XScale:
        if (number(&d)) {
            // Must come before the new value is stored: a split made afterwards would overwrite
            // it, and the parts left alone have to match the current matrix.
            ensureTransformParts();
            xscale = d;
            applyTransformParts();
        }
        return true;
    case Prop::YScale:
        if (number(&d)) {
            ensureTransformParts();
            yscale = d;
            applyTransformParts();
        }
        return true;
    case Prop::Rotation:
        if (number(&d)) {
            ensureTransformParts();
            // Brings the angle into -180..180. fmod keeps the sign, so 270 becomes -90, -200
            // becomes 160 and 180 stays.
            d = std::fmod(d, 360.0);
            if (d > 180)
                d -= 360;
            else if (d < -180)
                d += 360;
            rotation = d;
            applyTransformParts();
        }
        return true;
    case Prop::Alpha:
        if (number(&d)) {
            // The product loses its fraction, so reading may not return what was written: 33 gives
            // 84.48, is kept as 84 and reads as 32.8125. The clamp keeps the value within 16 bits.
            colorTransform.aMul = int16_t(std::clamp(d * 2.56, -32768.0, 32767.0));
            scriptTransformed = true;
        }
        return true;
    case Prop::Visible:
        // Read as a number: what is no number ("false", an object) leaves it.
        if (!v.isNullish()) {
            d = vm.toNumber(v);
            // Only NaN is refused here; an infinite number is not 0 and shows the clip.
            if (!std::isnan(d)) {
                visible = d != 0;
                scriptTransformed = true;
            }
        }
        return true;
    case Prop::Width:
    case Prop::Height: {
        if (!number(&d))
            return true;
        // A text field that is scaled or turned is refused by resizeTextBox and goes on to be
        // scaled like other objects.
        if (kind == Kind::EditText && resizeTextBox(p == Prop::Width, d))
            return true;
        QRectF b = localBounds();
        if (b.isNull()) {
            // Nothing to measure against: the clip collapses to no size at all, so what it later
            // gains stays invisible.
            ensureTransformParts();
            xscale = yscale = 0;
            applyTransformParts();
            return true;
        }
        ensureTransformParts();
        // Both scales are measured against the unrotated bounds mixed by the rotation; the side
        // not asked for keeps the size the box has now (so on a turned clip the sides trade).
        const double rad = rotation * std::numbers::pi / 180;
        // Bounds of 200 by 100 pixels turned by 90 degrees give alongX 100 and alongY 200. Setting
        // _width to 50 then makes xscale 50, while yscale is worked out from the present height of
        // the box.
        const double cs = std::abs(std::cos(rad)), sn = std::abs(std::sin(rad));
        const double w = b.width() / kTwipsPerPixel, h = b.height() / kTwipsPerPixel;
        const double alongX = w * cs + h * sn, alongY = w * sn + h * cs;
        const QRectF box = boxInParent(matrix, b);
        const bool width = p == Prop::Width;
        // A side of no extent, such as the width of an upright vertical line, keeps its scale, as
        // there is nothing to divide by.
        if (alongX > 0)
            xscale = (width ? d : box.width() / kTwipsPerPixel) / alongX * 100;
        if (alongY > 0)
            yscale = (width ? box.height() / kTwipsPerPixel : d) / alongY * 100;
        applyTransformParts();
        return true;
    }
    case Prop::Name:
        // Paths and child lookups read the name directly, so they follow the change at once. A
        // name already used by a sibling is accepted.
        name = vm.toString(v);
        return true;
    case Prop::Enabled:
        enabled = vm.toBoolean(v);
        return false; // also kept as a plain property
    case Prop::UseHandCursor:
        useHandCursor = vm.toBoolean(v);
        return false;
    case Prop::FocusRect:
        // undefined and null leave it; strings count by their number ("" and words are NaN,
        // which counts as on); other objects turn it off.
        if (v.isNullish())
            return true;
        if (v.isBool())
            stage.focusRect = v.boolean;
        else if (v.isObject())
            stage.focusRect = false;
        else {
            const double n = v.isString() && v.str->text.isEmpty() ? std::nan("") : vm.toNumber(v);
            // NaN is unequal to 0, which is how words come to turn the setting on, while "0" turns
            // it off.
            stage.focusRect = n != 0;
        }
        return true;
    case Prop::Quality:
    case Prop::HighQuality:
    case Prop::SoundBufTime:
    case Prop::Parent:
    case Prop::Root:
        return false; // kept as plain properties (_parent and _root then read them)
    case Prop::LockRoot:
        lockRoot = vm.toBoolean(v);
        return true;
    default:
        return true; // read-only
    }
}

// An unscaled, unrotated text field changes its box, not its scale, when scripts set its size.
bool Clip::resizeTextBox(bool width, double px)
{
    // Only a field whose matrix does nothing but move it is resized by its box; false tells the
    // caller to scale it.
    if (!text || !text->def || matrix.a != 1 || matrix.d != 1 || matrix.b != 0 || matrix.c != 0)
        return false;
    TwipsRect& b = text->def->bounds;
    // Cut to whole twips, so 10.52 pixels become 210. The limits keep the size from going negative
    // and within 32 bits. The left or top edge stays, which leaves textBoxCorner and so _x and _y
    // unchanged.
    const int32_t size = int32_t(std::clamp(std::trunc(px * kTwipsPerPixel), 0.0, 1e8));
    (width ? b.xMax : b.yMax) = (width ? b.xMin : b.yMin) + size;
    return true;
}

bool Clip::getDisplayProp(avm1::Vm& vm, const QString& n, Value& out)
{
    switch (displayPropNamed(vm, n)) {
    case DisplayProp::ScrollRect:
        out = scrollRect ? Value(newRectangle(vm, *scrollRect)) : Value();
        return true;
    case DisplayProp::OpaqueBackground:
        // Packed as 0xRRGGBB: red 255, green 128 and blue 0 read as 16744448. No background reads
        // as null.
        out = opaqueBackground
                  ? Value(double((opaqueBackground->r << 16) | (opaqueBackground->g << 8) | opaqueBackground->b))
                  : Value::null();
        return true;
    case DisplayProp::CacheAsBitmap:
        out = Value(cacheAsBitmap);
        return true;
    case DisplayProp::BlendMode:
        // Stored modes count from 1 and the table from 0, so 3 finds "multiply"; 0 and numbers
        // above 14 read as "normal".
        out = Value(vm.str(QLatin1String(kBlendModeNames[blendMode >= 1 && blendMode <= 14 ? blendMode - 1 : 0])));
        return true;
    case DisplayProp::Filters:
        // The objects a script assigned are passed along only while the filter bytes still equal
        // those made from them. Once the bytes have changed in another way, those objects no
        // longer describe the clip.
        out = avm1::filterListToValue(vm, filters, filters == scriptFilterBytes ? scriptFilters : nullptr);
        return true;
    case DisplayProp::Transform:
        out = avm1::clipTransform(vm, *this);
        return true;
    case DisplayProp::None:
        return false;
    }
    return false;
}

bool Clip::setDisplayProp(avm1::Vm& vm, const QString& n, const Value& v)
{
    switch (displayPropNamed(vm, n)) {
    case DisplayProp::ScrollRect: {
        // Cleared first, so a value that is no object, or a rectangle with a field that is not
        // finite or reaches 1e7 in size, removes the scroll rectangle. Negative widths and heights
        // become 0.
        scrollRect.reset();
        if (avm1::Object* o = v.object()) {
            double f[4];
            const char* keys[] = {"x", "y", "width", "height"};
            bool finite = true;
            for (int i = 0; i < 4; ++i) {
                f[i] = vm.toNumber(vm.get(o, QLatin1String(keys[i])));
                finite = finite && std::isfinite(f[i]) && std::abs(f[i]) < 1e7;
            }
            if (finite)
                scrollRect = QRectF(f[0], f[1], std::max(0.0, f[2]), std::max(0.0, f[3]));
        }
        return true;
    }
    case DisplayProp::OpaqueBackground:
        if (v.isNullish())
            opaqueBackground.reset();
        else {
            // The casts below keep the low 24 bits and drop what lies above them; the colour is
            // stored fully opaque.
            const uint32_t rgb = uint32_t(vm.toInt32(v));
            opaqueBackground = Rgba{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255};
        }
        return true;
    case DisplayProp::CacheAsBitmap:
        cacheAsBitmap = vm.toBoolean(v);
        return true;
    case DisplayProp::Filters:
        filters = avm1::filterListFromValue(vm, v, scriptFilters);
        // Copied after the conversion, so that getDisplayProp can tell whether the filters are
        // still the ones the script set.
        scriptFilterBytes = filters;
        return true;
    case DisplayProp::Transform:
        avm1::setClipTransform(vm, *this, v);
        return true;
    case DisplayProp::BlendMode: {
        // Names must match exactly, case included, and an unknown one leaves the mode as it was.
        if (v.isString()) {
            const QString name = vm.toString(v);
            for (int i = 0; i < 14; ++i)
                if (name == QLatin1String(kBlendModeNames[i]))
                    blendMode = uint8_t(i + 1);
        } else {
            const double d = vm.toNumber(v);
            // A fraction is cut, so 3.7 sets mode 3. NaN fails both comparisons and changes
            // nothing.
            if (d >= 1 && d <= 14)
                blendMode = uint8_t(d);
        }
        return true;
    }
    case DisplayProp::None:
        return false;
    }
    return false;
}

bool Clip::hasSpecial(avm1::Vm& vm, const QString& n)
{
    Prop p = propNamed(n);
    // enabled, useHandCursor and _lockroot do not count as present by themselves; for them, as for
    // unknown names, only a child of that name does.
    if (p != Prop::None && p != Prop::Enabled && p != Prop::UseHandCursor && p != Prop::LockRoot)
        return true;
    return childByName(n, vm.caseSensitive()) != nullptr;
}

void Clip::enumerateSpecial(avm1::Vm&, std::vector<QString>& names)
{
    // Names are listed from the highest depth down. Unnamed children and plain shapes are left
    // out.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (!(*it)->name.isEmpty() && (*it)->kind != Kind::Shape)
            names.push_back((*it)->name);
}

// Marks the objects this clip points to, so that a collection keeps them. The parent is marked as
// well as the children, so a script holding one clip also holds the tree above it; a new field
// that points to a collected object has to be marked here too.
void Clip::trace(avm1::Tracer& t)
{
    StageObject::trace(t);
    t.mark(parent);
    for (Clip* c : children)
        t.mark(c);
    t.mark(mask);
    t.mark(maskedBy);
    t.mark(videoSource);
}

} // namespace swf
