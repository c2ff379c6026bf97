#pragma once
// A tiny SWF writer for tests: enough of the format to hand-make small movies (shapes, sprites,
// placement, frames) in FWS, CWS or ZWS containers. Header-only; it writes what it is told, so a
// test can also make damaged or hostile files on purpose (raw tags, lying lengths, odd counts).
//
// Coordinates are twips unless a name says otherwise. Nothing here validates against the engine.

#include "swf/format/types.h"

#include <QByteArray>
#include <QString>

#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

namespace swftest {

using swf::ColorTransform;
using swf::Matrix;
using swf::Rgba;
using swf::TwipsRect;

// Tag codes the builder writes by name.
namespace tag {
constexpr int End = 0, ShowFrame = 1, DefineShape = 2, PlaceObject = 4, RemoveObject = 5, SetBackgroundColor = 9,
              DoAction = 12, DefineShape2 = 22, PlaceObject2 = 26, RemoveObject2 = 28, DefineShape3 = 32,
              DefineSprite = 39, FrameLabel = 43, DefineMorphShape = 46, PlaceObject3 = 70, DefineShape4 = 83;
}

// ---------------------------------------------------------------------------------------------
// Bit and byte writer. Bit fields fill each byte from its most significant bit; any byte-sized
// write first pads the pending bits with zeros (the format's own alignment rule).
class Writer {
public:
    void ub(uint32_t value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i)
            putBit((value >> i) & 1u);
    }
    // Two's complement in `bits` bits (the value must fit; see bitsForSigned).
    void sb(int32_t value, int bits) { ub(uint32_t(value) & mask(bits), bits); }
    // Signed 16.16 fixed point in `bits` bits.
    void fb(double value, int bits) { sb(int32_t(std::lround(value * 65536.0)), bits); }
    void align()
    {
        if (bitCount_ > 0) {
            bytes_.append(char(bitBuffer_ << (8 - bitCount_)));
            bitBuffer_ = 0;
            bitCount_ = 0;
        }
    }

    void u8(uint8_t v)
    {
        align();
        bytes_.append(char(v));
    }
    void u16(uint16_t v)
    {
        u8(uint8_t(v));
        u8(uint8_t(v >> 8));
    }
    void s16(int16_t v) { u16(uint16_t(v)); }
    void u32(uint32_t v)
    {
        u16(uint16_t(v));
        u16(uint16_t(v >> 16));
    }
    void fixed8(double v) { s16(int16_t(std::lround(v * 256.0))); }              // 8.8
    void fixed16(double v) { u32(uint32_t(int32_t(std::lround(v * 65536.0)))); } // 16.16
    void string(const QByteArray& utf8)
    {
        align();
        bytes_.append(utf8);
        bytes_.append('\0');
    }
    void raw(const QByteArray& b)
    {
        align();
        bytes_.append(b);
    }
    void rgb(Rgba c)
    {
        u8(c.r);
        u8(c.g);
        u8(c.b);
    }
    void rgba(Rgba c)
    {
        rgb(c);
        u8(c.a);
    }

    QByteArray bytes()
    {
        align();
        return bytes_;
    }

    // Smallest field width holding each value (at least 1 bit for signed, 0 for unsigned 0).
    static int bitsForUnsigned(uint32_t v)
    {
        int n = 0;
        while (v) {
            ++n;
            v >>= 1;
        }
        return n;
    }
    static int bitsForSigned(int32_t v)
    {
        if (v < 0)
            v = ~v; // -1 fits in 1 bit, -2 in 2 ...
        return bitsForUnsigned(uint32_t(v)) + 1;
    }
    static int bitsForSigned(std::initializer_list<int32_t> values)
    {
        int n = 1;
        for (int32_t v : values)
            n = std::max(n, bitsForSigned(v));
        return n;
    }
    static int bitsForFixed(std::initializer_list<double> values)
    {
        int n = 1;
        for (double v : values)
            n = std::max(n, bitsForSigned(int32_t(std::lround(v * 65536.0))));
        return n;
    }

private:
    static uint32_t mask(int bits) { return bits >= 32 ? 0xffffffffu : ((1u << bits) - 1u); }
    void putBit(uint32_t bit)
    {
        bitBuffer_ = uint8_t((bitBuffer_ << 1) | bit);
        if (++bitCount_ == 8) {
            bytes_.append(char(bitBuffer_));
            bitBuffer_ = 0;
            bitCount_ = 0;
        }
    }

    QByteArray bytes_;
    uint8_t bitBuffer_ = 0;
    int bitCount_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Records.
inline void writeRect(Writer& w, const TwipsRect& r)
{
    int n = Writer::bitsForSigned({r.xMin, r.xMax, r.yMin, r.yMax});
    w.ub(uint32_t(n), 5);
    w.sb(r.xMin, n);
    w.sb(r.xMax, n);
    w.sb(r.yMin, n);
    w.sb(r.yMax, n);
    w.align();
}

// Scale and rotate parts are written only when they differ from the identity.
inline void writeMatrix(Writer& w, const Matrix& m)
{
    bool hasScale = m.a != 1 || m.d != 1;
    w.ub(hasScale, 1);
    if (hasScale) {
        int n = Writer::bitsForFixed({m.a, m.d});
        w.ub(uint32_t(n), 5);
        w.fb(m.a, n);
        w.fb(m.d, n);
    }
    bool hasRotate = m.b != 0 || m.c != 0;
    w.ub(hasRotate, 1);
    if (hasRotate) {
        int n = Writer::bitsForFixed({m.b, m.c});
        w.ub(uint32_t(n), 5);
        w.fb(m.b, n);
        w.fb(m.c, n);
    }
    int32_t tx = int32_t(std::lround(m.tx)), ty = int32_t(std::lround(m.ty));
    int n = (tx == 0 && ty == 0) ? 0 : Writer::bitsForSigned({tx, ty});
    w.ub(uint32_t(n), 5);
    if (n) {
        w.sb(tx, n);
        w.sb(ty, n);
    }
    w.align();
}

// CXFORM (withAlpha = false) or CXFORMWITHALPHA; the terms that equal the identity are left out.
inline void writeColorTransform(Writer& w, const ColorTransform& cx, bool withAlpha)
{
    bool hasAdd = cx.rAdd || cx.gAdd || cx.bAdd || (withAlpha && cx.aAdd);
    bool hasMul = cx.rMul != 256 || cx.gMul != 256 || cx.bMul != 256 || (withAlpha && cx.aMul != 256);
    int n = 1;
    if (hasMul)
        n = std::max(
            {n, Writer::bitsForSigned({cx.rMul, cx.gMul, cx.bMul}), withAlpha ? Writer::bitsForSigned(cx.aMul) : 1});
    if (hasAdd)
        n = std::max(
            {n, Writer::bitsForSigned({cx.rAdd, cx.gAdd, cx.bAdd}), withAlpha ? Writer::bitsForSigned(cx.aAdd) : 1});
    w.ub(hasAdd, 1);
    w.ub(hasMul, 1);
    w.ub(uint32_t(n), 4);
    if (hasMul) {
        w.sb(cx.rMul, n);
        w.sb(cx.gMul, n);
        w.sb(cx.bMul, n);
        if (withAlpha)
            w.sb(cx.aMul, n);
    }
    if (hasAdd) {
        w.sb(cx.rAdd, n);
        w.sb(cx.gAdd, n);
        w.sb(cx.bAdd, n);
        if (withAlpha)
            w.sb(cx.aAdd, n);
    }
    w.align();
}

// ---------------------------------------------------------------------------------------------
// Tags.

// A tag with its header: the short form when the body is under 63 bytes, unless `forceLong`.
inline QByteArray makeTag(int code, const QByteArray& body, bool forceLong = false)
{
    Writer w;
    if (body.size() < 0x3f && !forceLong) {
        w.u16(uint16_t((code << 6) | body.size()));
    } else {
        w.u16(uint16_t((code << 6) | 0x3f));
        w.u32(uint32_t(body.size()));
    }
    w.raw(body);
    return w.bytes();
}

inline QByteArray showFrame() { return makeTag(tag::ShowFrame, {}); }
inline QByteArray endTag() { return makeTag(tag::End, {}); }

inline QByteArray setBackgroundColor(Rgba c)
{
    Writer w;
    w.rgb(c);
    return makeTag(tag::SetBackgroundColor, w.bytes());
}

inline QByteArray frameLabel(const QByteArray& utf8, bool namedAnchor = false)
{
    Writer w;
    w.string(utf8);
    if (namedAnchor)
        w.u8(1);
    return makeTag(tag::FrameLabel, w.bytes());
}

// DoAction with raw action bytes (kept by the engine, not run).
inline QByteArray doAction(const QByteArray& actions) { return makeTag(tag::DoAction, actions + QByteArray(1, '\0')); }

// PlaceObject (the first form): character, depth, matrix and an optional colour transform.
inline QByteArray placeObject(uint16_t characterId, uint16_t depth, const Matrix& m = {},
                              std::optional<ColorTransform> cx = std::nullopt)
{
    Writer w;
    w.u16(characterId);
    w.u16(depth);
    writeMatrix(w, m);
    if (cx)
        writeColorTransform(w, *cx, false);
    return makeTag(tag::PlaceObject, w.bytes());
}

// The fields of PlaceObject2/3; unset optionals are left out of the tag.
struct Place {
    uint16_t depth = 1;
    bool move = false; // modify (or with a character: replace) what is at depth
    std::optional<uint16_t> characterId;
    std::optional<Matrix> matrix;
    std::optional<ColorTransform> colorTransform;
    std::optional<uint16_t> ratio;
    std::optional<QByteArray> name;
    std::optional<uint16_t> clipDepth;
    // PlaceObject3 only:
    std::optional<uint8_t> blendMode;
    std::optional<uint8_t> cacheAsBitmap;
    std::optional<QByteArray> className;
    std::optional<QByteArray> rawFilterList; // FILTERLIST bytes, count byte included
    std::optional<Rgba> opaqueBackground;

    // Convenience: a new character at a depth.
    static Place character(uint16_t id, uint16_t depth, const Matrix& m = {})
    {
        Place p;
        p.depth = depth;
        p.characterId = id;
        p.matrix = m;
        return p;
    }
    // Convenience: move what is at a depth to a new matrix.
    static Place moveTo(uint16_t depth, const Matrix& m)
    {
        Place p;
        p.depth = depth;
        p.move = true;
        p.matrix = m;
        return p;
    }
};

inline uint8_t placeObject2Flags(const Place& p)
{
    return uint8_t((p.clipDepth ? 0x40 : 0) | (p.name ? 0x20 : 0) | (p.ratio ? 0x10 : 0) | (p.colorTransform ? 0x08 : 0)
                   | (p.matrix ? 0x04 : 0) | (p.characterId ? 0x02 : 0) | (p.move ? 0x01 : 0));
}

inline void writePlaceTail(Writer& w, const Place& p)
{
    if (p.matrix)
        writeMatrix(w, *p.matrix);
    if (p.colorTransform)
        writeColorTransform(w, *p.colorTransform, true);
    if (p.ratio)
        w.u16(*p.ratio);
    if (p.name)
        w.string(*p.name);
    if (p.clipDepth)
        w.u16(*p.clipDepth);
}

inline QByteArray placeObject2(const Place& p)
{
    Writer w;
    w.u8(placeObject2Flags(p));
    w.u16(p.depth);
    if (p.characterId)
        w.u16(*p.characterId);
    writePlaceTail(w, p);
    return makeTag(tag::PlaceObject2, w.bytes());
}

inline QByteArray placeObject3(const Place& p)
{
    Writer w;
    w.u8(placeObject2Flags(p));
    w.u8(uint8_t((p.opaqueBackground ? 0x40 : 0) | (p.className ? 0x08 : 0) | (p.cacheAsBitmap ? 0x04 : 0)
                 | (p.blendMode ? 0x02 : 0) | (p.rawFilterList ? 0x01 : 0)));
    w.u16(p.depth);
    if (p.className)
        w.string(*p.className);
    if (p.characterId)
        w.u16(*p.characterId);
    writePlaceTail(w, p);
    if (p.rawFilterList)
        w.raw(*p.rawFilterList);
    if (p.blendMode)
        w.u8(*p.blendMode);
    if (p.cacheAsBitmap)
        w.u8(*p.cacheAsBitmap);
    if (p.opaqueBackground) {
        w.u8(p.opaqueBackground->r);
        w.u8(p.opaqueBackground->g);
        w.u8(p.opaqueBackground->b);
        w.u8(p.opaqueBackground->a);
    }
    return makeTag(tag::PlaceObject3, w.bytes());
}

inline QByteArray removeObject(uint16_t characterId, uint16_t depth)
{
    Writer w;
    w.u16(characterId);
    w.u16(depth);
    return makeTag(tag::RemoveObject, w.bytes());
}

inline QByteArray removeObject2(uint16_t depth)
{
    Writer w;
    w.u16(depth);
    return makeTag(tag::RemoveObject2, w.bytes());
}

// Number of ShowFrame tags at the top level of concatenated tags (stops at End or bad data).
inline int countShowFrames(const QByteArray& tags)
{
    int frames = 0;
    qsizetype pos = 0;
    while (pos + 2 <= tags.size()) {
        uint16_t head = uint16_t(uint8_t(tags[pos]) | (uint8_t(tags[pos + 1]) << 8));
        pos += 2;
        int code = head >> 6;
        qsizetype len = head & 0x3f;
        if (len == 0x3f) {
            if (pos + 4 > tags.size())
                break;
            len = qsizetype(uint32_t(uint8_t(tags[pos]) | (uint8_t(tags[pos + 1]) << 8) | (uint8_t(tags[pos + 2]) << 16)
                                     | (uint32_t(uint8_t(tags[pos + 3])) << 24)));
            pos += 4;
        }
        if (code == tag::End)
            break;
        if (code == tag::ShowFrame)
            ++frames;
        pos += len;
    }
    return frames;
}

// DefineSprite from its control tags; an End tag is appended unless `appendEnd` is false. The
// frame count is the number of ShowFrame tags unless given.
inline QByteArray defineSprite(uint16_t id, const std::vector<QByteArray>& controlTags,
                               std::optional<uint16_t> frameCount = std::nullopt, bool appendEnd = true)
{
    QByteArray tags;
    for (const QByteArray& t : controlTags)
        tags += t;
    Writer w;
    w.u16(id);
    w.u16(frameCount ? *frameCount : uint16_t(countShowFrames(tags)));
    w.raw(tags);
    if (appendEnd)
        w.raw(endTag());
    return makeTag(tag::DefineSprite, w.bytes(), true);
}

// ---------------------------------------------------------------------------------------------
// Shapes.

struct GradientStop {
    uint8_t ratio = 0;
    Rgba color;
};

// One fill style. Gradient matrices map the gradient square (-16384..16384 twips) to shape space.
struct FillStyle {
    enum Type : uint8_t {
        Solid = 0x00,
        Linear = 0x10,
        Radial = 0x12,
        Focal = 0x13,
        RepeatingBitmap = 0x40,
        ClippedBitmap = 0x41,
        RepeatingBitmapHard = 0x42,
        ClippedBitmapHard = 0x43
    };
    Type type = Solid;
    Rgba color;                      // Solid
    Matrix matrix;                   // gradients and bitmaps
    std::vector<GradientStop> stops; // gradients
    uint8_t spread = 0;              // 0 pad, 1 reflect, 2 repeat
    uint8_t interpolation = 0;       // 0 normal RGB, 1 linear RGB
    double focalPoint = 0;           // Focal: -1..1
    uint16_t bitmapId = 0;

    static FillStyle solid(Rgba c)
    {
        FillStyle f;
        f.color = c;
        return f;
    }
    static FillStyle gradient(Type type, const Matrix& m, std::vector<GradientStop> stops)
    {
        FillStyle f;
        f.type = type;
        f.matrix = m;
        f.stops = std::move(stops);
        return f;
    }
    static FillStyle bitmap(Type type, uint16_t id, const Matrix& m)
    {
        FillStyle f;
        f.type = type;
        f.bitmapId = id;
        f.matrix = m;
        return f;
    }
};

// LINESTYLE, or LINESTYLE2 in DefineShape4 (the caps/joins/flags fields are used only there).
struct LineStyle {
    uint16_t width = 20;
    Rgba color;
    uint8_t startCap = 0, endCap = 0; // 0 round, 1 none, 2 square
    uint8_t join = 0;                 // 0 round, 1 bevel, 2 miter
    double miterLimit = 3;            // 8.8, written for miter joins
    bool noHScale = false, noVScale = false, pixelHinting = false, noClose = false;
    std::optional<FillStyle> fill; // a filled line

    static LineStyle solid(uint16_t width, Rgba c)
    {
        LineStyle l;
        l.width = width;
        l.color = c;
        return l;
    }
};

// Builds the SHAPEWITHSTYLE of DefineShape 1-4 from pen commands. Positions are absolute twips;
// style indices are 1-based into the current arrays, 0 meaning none. Style changes given before
// an edge merge into one style-change record.
class ShapeBuilder {
public:
    explicit ShapeBuilder(int version = 1) : version_(std::clamp(version, 1, 4)) {}

    int addFill(const FillStyle& f)
    {
        fills_.push_back(f);
        return int(fills_.size());
    }
    int addSolidFill(Rgba c) { return addFill(FillStyle::solid(c)); }
    int addLine(const LineStyle& l)
    {
        lines_.push_back(l);
        return int(lines_.size());
    }
    int addLine(uint16_t width, Rgba c) { return addLine(LineStyle::solid(width, c)); }

    ShapeBuilder& moveTo(int32_t x, int32_t y)
    {
        change().moveTo = {x, y};
        x_ = x;
        y_ = y;
        return *this;
    }
    ShapeBuilder& fill0(int index)
    {
        change().fill0 = index;
        return *this;
    }
    ShapeBuilder& fill1(int index)
    {
        change().fill1 = index;
        return *this;
    }
    ShapeBuilder& line(int index)
    {
        change().line = index;
        return *this;
    }
    // Starts new style arrays (DefineShape2 and later); indices then refer to these. It ends the
    // pending style change, so call it before the fill0/fill1/line that use the new arrays.
    ShapeBuilder& newStyles(std::vector<FillStyle> fills, std::vector<LineStyle> lines)
    {
        Op op;
        op.kind = Op::Change;
        op.newStyles = true;
        op.newFills = std::move(fills);
        op.newLines = std::move(lines);
        ops_.push_back(std::move(op));
        return *this;
    }

    ShapeBuilder& lineTo(int32_t x, int32_t y)
    {
        Op op;
        op.kind = Op::Straight;
        op.dx = x - x_;
        op.dy = y - y_;
        ops_.push_back(op);
        x_ = x;
        y_ = y;
        return *this;
    }
    ShapeBuilder& curveTo(int32_t cx, int32_t cy, int32_t x, int32_t y)
    {
        Op op;
        op.kind = Op::Curved;
        op.cdx = cx - x_;
        op.cdy = cy - y_;
        op.dx = x - cx;
        op.dy = y - cy;
        ops_.push_back(op);
        x_ = x;
        y_ = y;
        return *this;
    }
    // A closed axis-aligned rectangle drawn with the current styles, clockwise from (x0, y0).
    ShapeBuilder& rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
    {
        moveTo(x0, y0);
        return lineTo(x1, y0).lineTo(x1, y1).lineTo(x0, y1).lineTo(x0, y0);
    }

    // SHAPEWITHSTYLE: style arrays, bit counts, records and the end record.
    QByteArray shapeWithStyle() const
    {
        Writer w;
        writeFillArray(w, fills_);
        writeLineArray(w, lines_);
        int fillBits = Writer::bitsForUnsigned(uint32_t(fills_.size()));
        int lineBits = Writer::bitsForUnsigned(uint32_t(lines_.size()));
        w.ub(uint32_t(fillBits), 4);
        w.ub(uint32_t(lineBits), 4);
        writeRecords(w, fillBits, lineBits);
        return w.bytes();
    }

    // SHAPE without style arrays, as font glyphs use it: one fill bit, no line bits.
    QByteArray glyphShape() const
    {
        Writer w;
        w.ub(1, 4);
        w.ub(0, 4);
        writeRecords(w, 1, 0);
        return w.bytes();
    }

    // DefineShape / 2 / 3 / 4 by this builder's version.
    QByteArray defineShape(uint16_t id, const TwipsRect& bounds, bool nonZeroWinding = false) const
    {
        Writer w;
        w.u16(id);
        writeRect(w, bounds);
        if (version_ == 4) {
            writeRect(w, bounds); // edge bounds
            w.ub(0, 5);
            w.ub(nonZeroWinding, 1);
            w.ub(0, 1); // non-scaling strokes
            w.ub(0, 1); // scaling strokes
        }
        w.raw(shapeWithStyle());
        static constexpr int codes[] = {0, tag::DefineShape, tag::DefineShape2, tag::DefineShape3, tag::DefineShape4};
        return makeTag(codes[version_], w.bytes(), true);
    }

    int version() const { return version_; }

private:
    struct Op {
        enum Kind { Change, Straight, Curved } kind = Change;
        // Change
        std::optional<std::pair<int32_t, int32_t>> moveTo;
        std::optional<int> fill0, fill1, line;
        bool newStyles = false;
        std::vector<FillStyle> newFills;
        std::vector<LineStyle> newLines;
        // Edges: (dx, dy) is the anchor delta; for curves (cdx, cdy) is the control delta and
        // (dx, dy) goes from the control point to the anchor.
        int32_t dx = 0, dy = 0, cdx = 0, cdy = 0;
    };

    Op& change()
    {
        if (ops_.empty() || ops_.back().kind != Op::Change || ops_.back().newStyles) {
            ops_.push_back(Op{});
        }
        return ops_.back();
    }

    void writeFillStyle(Writer& w, const FillStyle& f) const
    {
        bool alpha = version_ >= 3;
        w.u8(f.type);
        switch (f.type) {
        case FillStyle::Solid:
            alpha ? w.rgba(f.color) : w.rgb(f.color);
            break;
        case FillStyle::Linear:
        case FillStyle::Radial:
        case FillStyle::Focal:
            writeMatrix(w, f.matrix);
            w.ub(f.spread, 2);
            w.ub(f.interpolation, 2);
            w.ub(uint32_t(std::min<size_t>(f.stops.size(), 15)), 4);
            for (size_t i = 0; i < f.stops.size() && i < 15; ++i) {
                w.u8(f.stops[i].ratio);
                alpha ? w.rgba(f.stops[i].color) : w.rgb(f.stops[i].color);
            }
            if (f.type == FillStyle::Focal)
                w.fixed8(f.focalPoint);
            break;
        default:
            w.u16(f.bitmapId);
            writeMatrix(w, f.matrix);
            break;
        }
    }
    void writeCount(Writer& w, size_t n) const
    {
        if (n >= 0xff && version_ >= 2) {
            w.u8(0xff);
            w.u16(uint16_t(n));
        } else {
            w.u8(uint8_t(n));
        }
    }
    void writeFillArray(Writer& w, const std::vector<FillStyle>& fills) const
    {
        writeCount(w, fills.size());
        for (const FillStyle& f : fills)
            writeFillStyle(w, f);
    }
    void writeLineArray(Writer& w, const std::vector<LineStyle>& lines) const
    {
        writeCount(w, lines.size());
        for (const LineStyle& l : lines) {
            w.u16(l.width);
            if (version_ == 4) {
                w.ub(l.startCap, 2);
                w.ub(l.join, 2);
                w.ub(l.fill.has_value(), 1);
                w.ub(l.noHScale, 1);
                w.ub(l.noVScale, 1);
                w.ub(l.pixelHinting, 1);
                w.ub(0, 5);
                w.ub(l.noClose, 1);
                w.ub(l.endCap, 2);
                if (l.join == 2)
                    w.fixed8(l.miterLimit);
                if (l.fill)
                    writeFillStyle(w, *l.fill);
                else
                    w.rgba(l.color);
            } else {
                version_ >= 3 ? w.rgba(l.color) : w.rgb(l.color);
            }
        }
    }

    void writeRecords(Writer& w, int fillBits, int lineBits) const
    {
        for (const Op& op : ops_) {
            switch (op.kind) {
            case Op::Change:
                writeChange(w, op, fillBits, lineBits);
                break;
            case Op::Straight: {
                int n = std::max(2, Writer::bitsForSigned({op.dx, op.dy}));
                w.ub(1, 1); // edge
                w.ub(1, 1); // straight
                w.ub(uint32_t(n - 2), 4);
                if (op.dx != 0 && op.dy != 0) {
                    w.ub(1, 1); // general line
                    w.sb(op.dx, n);
                    w.sb(op.dy, n);
                } else {
                    w.ub(0, 1);
                    w.ub(op.dx == 0 ? 1 : 0, 1); // vertical
                    w.sb(op.dx == 0 ? op.dy : op.dx, n);
                }
                break;
            }
            case Op::Curved: {
                int n = std::max(2, Writer::bitsForSigned({op.cdx, op.cdy, op.dx, op.dy}));
                w.ub(1, 1); // edge
                w.ub(0, 1); // curved
                w.ub(uint32_t(n - 2), 4);
                w.sb(op.cdx, n);
                w.sb(op.cdy, n);
                w.sb(op.dx, n);
                w.sb(op.dy, n);
                break;
            }
            }
        }
        w.ub(0, 6); // end of shape
        w.align();
    }

    void writeChange(Writer& w, const Op& c, int& fillBits, int& lineBits) const
    {
        w.ub(0, 1); // not an edge
        w.ub(c.newStyles, 1);
        w.ub(c.line.has_value(), 1);
        w.ub(c.fill1.has_value(), 1);
        w.ub(c.fill0.has_value(), 1);
        w.ub(c.moveTo.has_value(), 1);
        if (c.moveTo) {
            int n = Writer::bitsForSigned({c.moveTo->first, c.moveTo->second});
            w.ub(uint32_t(n), 5);
            w.sb(c.moveTo->first, n);
            w.sb(c.moveTo->second, n);
        }
        if (c.fill0)
            w.ub(uint32_t(*c.fill0), fillBits);
        if (c.fill1)
            w.ub(uint32_t(*c.fill1), fillBits);
        if (c.line)
            w.ub(uint32_t(*c.line), lineBits);
        if (c.newStyles) {
            writeFillArray(w, c.newFills);
            writeLineArray(w, c.newLines);
            fillBits = Writer::bitsForUnsigned(uint32_t(c.newFills.size()));
            lineBits = Writer::bitsForUnsigned(uint32_t(c.newLines.size()));
            w.ub(uint32_t(fillBits), 4);
            w.ub(uint32_t(lineBits), 4);
        }
    }

    int version_;
    std::vector<FillStyle> fills_;
    std::vector<LineStyle> lines_;
    std::vector<Op> ops_;
    int32_t x_ = 0, y_ = 0;
};

// ---------------------------------------------------------------------------------------------
// File assembly.

enum class Container { Fws, Cws, Zws };

// zlib stream of `data` (what follows the 8-byte header of a CWS file).
inline QByteArray zlibCompress(const QByteArray& data)
{
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.constData()),
                  uLong(data.size()), 9)
        != Z_OK)
        throw std::runtime_error("zlib compress failed");
    out.resize(qsizetype(size));
    return out;
}

// Raw LZMA1 data (with its end marker) and the 5 property bytes, as a ZWS file holds them.
struct LzmaPayload {
    QByteArray properties; // 5 bytes: lc/lp/pb byte and little-endian dictionary size
    QByteArray data;
};

inline LzmaPayload lzmaCompress(const QByteArray& input)
{
    lzma_options_lzma options;
    if (lzma_lzma_preset(&options, 6))
        throw std::runtime_error("lzma preset failed");
    lzma_stream strm = LZMA_STREAM_INIT;
    if (lzma_alone_encoder(&strm, &options) != LZMA_OK)
        throw std::runtime_error("lzma encoder failed");
    QByteArray out(qsizetype(input.size() + input.size() / 2 + 4096), '\0');
    strm.next_in = reinterpret_cast<const uint8_t*>(input.constData());
    strm.avail_in = size_t(input.size());
    strm.next_out = reinterpret_cast<uint8_t*>(out.data());
    strm.avail_out = size_t(out.size());
    lzma_ret ret = lzma_code(&strm, LZMA_FINISH);
    size_t produced = size_t(out.size()) - strm.avail_out;
    lzma_end(&strm);
    if (ret != LZMA_STREAM_END || produced < 13)
        throw std::runtime_error("lzma compress failed");
    // The .lzma header is 5 property bytes and an 8-byte size; a ZWS file keeps only the former.
    return {out.left(5), out.mid(13, qsizetype(produced) - 13)};
}

// A whole movie: header fields and top-level tags. The frame count is the number of ShowFrame
// tags unless set, and an End tag closes the file unless `appendEnd` is false.
struct MovieBuilder {
    int version = 10;
    TwipsRect stage{0, 4000, 0, 3000}; // 200 x 150 px
    double frameRate = 24;
    std::optional<uint16_t> frameCount;
    bool appendEnd = true;
    std::vector<QByteArray> tags;

    MovieBuilder& add(const QByteArray& t)
    {
        tags.push_back(t);
        return *this;
    }

    // Everything after the 8-byte file header: stage rectangle, rate, count, tags.
    QByteArray body() const
    {
        QByteArray all;
        for (const QByteArray& t : tags)
            all += t;
        if (appendEnd)
            all += endTag();
        Writer w;
        writeRect(w, stage);
        w.u16(uint16_t(std::lround(frameRate * 256.0))); // 8.8, fraction byte first
        w.u16(frameCount ? *frameCount : uint16_t(countShowFrames(all)));
        w.raw(all);
        return w.bytes();
    }

    // The file. `declaredLength` overrides the header's length field (to make lying files).
    QByteArray build(Container c = Container::Fws, std::optional<uint32_t> declaredLength = std::nullopt) const
    {
        QByteArray content = body();
        uint32_t length = declaredLength ? *declaredLength : uint32_t(content.size() + 8);
        Writer w;
        w.raw(c == Container::Fws ? "FWS" : c == Container::Cws ? "CWS" : "ZWS");
        w.u8(uint8_t(version));
        w.u32(length);
        switch (c) {
        case Container::Fws:
            w.raw(content);
            break;
        case Container::Cws:
            w.raw(zlibCompress(content));
            break;
        case Container::Zws: {
            LzmaPayload lz = lzmaCompress(content);
            w.u32(uint32_t(lz.data.size()));
            w.raw(lz.properties);
            w.raw(lz.data);
            break;
        }
        }
        return w.bytes();
    }
};

// A rectangle shape of one solid colour, as most tests need: DefineShape (v1-3) with the given
// bounds (twips), its one fill on the right side of the edges (fillStyle1), or on the left side
// (fillStyle0) when `viaFill0`.
inline QByteArray solidRectShape(uint16_t id, const TwipsRect& r, Rgba color, int version = 3, bool viaFill0 = false)
{
    ShapeBuilder s(version);
    int fill = s.addSolidFill(color);
    if (viaFill0)
        s.fill0(fill);
    else
        s.fill1(fill);
    s.rect(r.xMin, r.yMin, r.xMax, r.yMax);
    return s.defineShape(id, r);
}

// Shorthand for a matrix that only translates, in pixels.
inline Matrix translatePx(double x, double y)
{
    Matrix m;
    m.tx = x * 20.0;
    m.ty = y * 20.0;
    return m;
}

} // namespace swftest
