// The tag loop: reads the header fields after the container and every tag of the root timeline
// and of sprites, filling the dictionary and the timelines.
//
// A timeline's loop stops at its End tag, at the end of its bytes (a cut file keeps what came
// before), or when the movie-wide tag limit is reached.

#include "swf/format/bitmap_decode.h"
#include "swf/format/limits.h"
#include "swf/format/records.h"
#include "swf/format/tagcodes.h"
#include "swf/model/moviedata.h"

#include <algorithm>
#include <bit>

namespace swf {
namespace {

// State for one parseMovie call, passed by reference through nested sprites, so the pixel budget
// and script flags cover the whole movie rather than one timeline.
struct LoadContext {
    MovieData& movie;
    int version;
    int64_t bitmapPixels = 0;
    // Both flags are set during the tag loop and not cleared again; parseMovie turns them into the
    // script kind at the end.
    bool as3 = false;
    bool as12 = false;
};

// Reads the little-endian id without moving a reader: bytes 34 12 give 0x1234. A body shorter than
// two bytes gives 0.
uint16_t peekId(const uint8_t* body, size_t len) { return len >= 2 ? uint16_t(body[0] | (body[1] << 8)) : 0; }

// Registers a decoded image within the movie's pixel budget. A null image is dropped without a
// warning, one over budget with a warning.
void addBitmap(LoadContext& ctx, uint16_t id, QImage image)
{
    if (image.isNull())
        return;
    // Widened before multiplying, because 65535 x 65535 does not fit in an int.
    int64_t pixels = int64_t(image.width()) * image.height();
    // A bitmap that does not fit is left out without being charged, so a smaller one later can
    // still get in.
    if (ctx.bitmapPixels + pixels > limits::kMaxBitmapPixelsTotal) {
        ctx.movie.warnings << QStringLiteral("bitmap %1 skipped: movie bitmap budget used up").arg(id);
        return;
    }
    ctx.bitmapPixels += pixels;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    auto def = std::make_shared<BitmapDef>();
    def->id = id;
    def->image = std::move(image);
    ctx.movie.dictionary.add(id, std::shared_ptr<const BitmapDef>(std::move(def)));
}

// Declared ahead because the two functions call each other: a sprite definition holds a timeline,
// and a timeline holds definitions.
bool parseTimeline(BitReader& r, LoadContext& ctx, Timeline& timeline, int nesting);

// Definition tags (allowed in any timeline; the format puts them in the root one).
void handleDefinition(int code, BitReader& body, LoadContext& ctx, int nesting)
{
    const uint8_t* data = body.current();
    size_t len = body.remaining();
    Dictionary& dict = ctx.movie.dictionary;
    // Meaningful just for tags that begin with a character id; cases such as JPEGTables and
    // FileAttributes ignore it.
    uint16_t id = peekId(data, len);
    switch (code) {
    case tag::DefineShape:
    case tag::DefineShape2:
    case tag::DefineShape3:
    case tag::DefineShape4:
        if (auto s = parseDefineShape(code, data, len))
            dict.add(s->id, std::shared_ptr<const ShapeDef>(s));
        break;
    case tag::DefineMorphShape:
    case tag::DefineMorphShape2:
        if (auto m = parseDefineMorphShape(code, data, len))
            dict.add(m->id, std::shared_ptr<const MorphShapeDef>(m));
        break;
    case tag::DefineButton:
    case tag::DefineButton2:
        if (auto b = parseDefineButton(code, data, len)) {
            if (b->hasActions)
                ctx.as12 = true;
            dict.add(b->id, std::shared_ptr<const ButtonDef>(b));
        }
        break;
    case tag::DefineButtonCxform:
        // The colour transform completes a button already in the dictionary; with no such button
        // the tag has no effect.
        if (auto b = dict.get<ButtonDef>(id)) {
            // Still loading: the definition is ours to complete.
            BitReader cr(data + 2, len >= 2 ? len - 2 : 0);
            applyButtonCxform(const_cast<ButtonDef&>(*b), cr);
        }
        break;
    case tag::DefineSprite: {
        // Bounds the recursion, the root being level 0. A sprite at the limit is skipped whole,
        // and the caller goes on with the tag after it.
        if (nesting >= limits::kMaxNesting)
            break;
        auto sprite = std::make_shared<SpriteDef>();
        sprite->id = body.u16();
        sprite->declaredFrames = body.u16();
        // The nested loop shares ctx, so definitions inside a sprite land in the movie's
        // dictionary. The result is ignored: a sprite without an End tag keeps the frames it got.
        parseTimeline(body, ctx, sprite->timeline, nesting + 1);
        // Has to follow the nested loop, once the sprite's frames are in place.
        sprite->timeline.buildCheckpoints();
        dict.add(sprite->id, std::shared_ptr<const SpriteDef>(sprite));
        break;
    }
    case tag::JPEGTables:
        // The first non-empty tables stay; later ones are ignored.
        if (ctx.movie.jpegTables.isEmpty())
            ctx.movie.jpegTables = QByteArray(reinterpret_cast<const char*>(data), qsizetype(len));
        break;
    case tag::DefineBits:
        // Uses the tables as they stand at this point, so JPEGTables has to come earlier in the
        // stream to have an effect.
        if (len >= 2)
            addBitmap(ctx, id, decodeDefineBits(data + 2, len - 2, ctx.movie.jpegTables));
        break;
    case tag::DefineBitsJPEG2:
        if (len >= 2)
            addBitmap(ctx, id, decodeDefineBitsJpeg2(data + 2, len - 2));
        break;
    case tag::DefineBitsJPEG3:
    case tag::DefineBitsJPEG4:
        if (len >= 2)
            addBitmap(ctx, id, decodeDefineBitsJpeg3(data + 2, len - 2, code == tag::DefineBitsJPEG4));
        break;
    case tag::DefineBitsLossless:
    case tag::DefineBitsLossless2:
        if (len >= 2)
            addBitmap(ctx, id, decodeDefineBitsLossless(data + 2, len - 2, code == tag::DefineBitsLossless2 ? 2 : 1));
        break;
    case tag::DefineFont:
    case tag::DefineFont2:
    case tag::DefineFont3:
        if (auto f = parseDefineFont(code, data, len, ctx.version))
            dict.addFont(f->id, f);
        break;
    case tag::DefineFontInfo:
    case tag::DefineFontInfo2:
        // Amends a font that is already loaded; when the lookup gives null, the tag is dropped.
        if (FontDef* f = dict.mutableFont(fontInfoFontId(data, len)))
            applyDefineFontInfo(*f, code, data, len, ctx.version);
        break;
    case tag::DefineText:
    case tag::DefineText2:
        if (auto t = parseDefineText(code, data, len, ctx.version))
            dict.add(id, std::shared_ptr<const TextDef>(std::move(t)));
        break;
    case tag::DefineEditText:
        if (auto t = parseDefineEditText(data, len, ctx.version))
            dict.add(id, std::shared_ptr<const EditTextDef>(std::move(t)));
        break;
    case tag::CSMTextSettings:
        // Eleven bytes are the fields read below: id 2, flags 1, and two floats of 4 each.
        if (len >= 11) {
            MovieData::TextRenderSettings t;
            const uint16_t textId = body.u16();
            const uint8_t flags = body.u8();
            // The top two bits choose the renderer and the next three the grid fit: 0x50 gives
            // advanced and gridFit 2. Larger grid values are cut to 2.
            t.advanced = (flags >> 6) == 1;
            t.gridFit = std::min((flags >> 3) & 7, 2);
            // Reinterprets the 32 bits as a float instead of converting the number: 0x3F800000
            // becomes 1.0. Each call moves the reader, so thickness must be read before sharpness.
            auto f32 = [&body] { return double(std::bit_cast<float>(body.u32())); };
            t.thickness = f32();
            t.sharpness = f32();
            // The first settings for a text id are kept.
            ctx.movie.textRenderSettings.try_emplace(textId, t);
        }
        break;
    case tag::DefineVideoStream:
        // Four 16-bit fields plus the flags and codec bytes make ten.
        if (len >= 10) {
            auto v = std::make_shared<VideoStreamDef>();
            v->id = body.u16();
            v->frameCount = body.u16();
            v->width = body.u16();
            v->height = body.u16();
            uint8_t flags = body.u8();
            v->deblocking = (flags >> 1) & 0x07;
            v->smoothing = flags & 0x01;
            v->codec = body.u8();
            // One empty slot per declared frame, so that VideoFrame tags can store their payload
            // by frame number.
            v->frames.resize(size_t(v->frameCount));
            dict.add(v->id, std::shared_ptr<const VideoStreamDef>(v));
        }
        break;
    case tag::VideoFrame:
        // The body is stream id, frame number, then payload. A frame whose stream is not yet
        // defined, or whose number is past the declared count, is dropped.
        if (auto v = dict.get<VideoStreamDef>(id); v && len >= 4) {
            size_t frame = size_t(data[2] | (data[3] << 8));
            // Still loading: the definition is ours to complete. The first payload of a frame wins.
            auto& frames = const_cast<VideoStreamDef&>(*v).frames;
            if (frame < frames.size() && frames[frame].isEmpty())
                frames[frame] = QByteArray(reinterpret_cast<const char*>(data + 4), qsizetype(len - 4));
        }
        break;
    case tag::SetBackgroundColor:
        // A background tag inside a sprite is ignored; in the root a later one replaces an earlier
        // one.
        if (nesting == 0)
            ctx.movie.info.background = readRgb(body);
        break;
    case tag::DefineSound:
        if (auto snd = parseDefineSound(data, len))
            ctx.movie.sounds.sounds.try_emplace(snd->id, std::move(snd));
        break;
    case tag::DefineButtonSound: {
        BitReader br(data, len);
        if (auto bs = readDefineButtonSound(br))
            ctx.movie.sounds.buttonSounds.try_emplace(bs->buttonId, std::move(*bs));
        break;
    }
    case tag::ExportAssets: {
        // Sound names for attachSound; every name for attachMovie. A name exported again names
        // the later character.
        BitReader er(data, len);
        int count = er.u16();
        for (int i = 0; i < count && !er.overrun(); ++i) {
            uint16_t exportedId = er.u16();
            QString name = er.string(ctx.version);
            // Checked again before storing, so an entry cut off in the middle is not registered.
            if (er.overrun())
                break;
            ctx.movie.exports.insert_or_assign(name, exportedId);
            // Depends on tag order: a name enters the sound table just when its sound was defined
            // before this export.
            if (ctx.movie.sounds.sound(exportedId))
                ctx.movie.sounds.exportedSounds.insert_or_assign(name, exportedId);
        }
        break;
    }
    case tag::FileAttributes:
        if (len >= 1 && (data[0] & 0x08))
            ctx.as3 = true;
        if (len >= 1 && (data[0] & 0x01))
            ctx.movie.useNetwork = true;
        break;
    case tag::DoABC:
    case tag::DoABCOld:
        ctx.as3 = true;
        break;
    default:
        break; // kept out: tags this edition does not use
    }
}

// Returns whether the timeline's End tag was reached.
bool parseTimeline(BitReader& r, LoadContext& ctx, Timeline& timeline, int nesting)
{
    bool sawEnd = false;
    // Collects commands, labels, actions and sounds until ShowFrame moves it into the timeline.
    // Until then timeline.frameCount() is this frame's zero-based index.
    Frame current;
    // Set by place and remove commands alone; trailing labels, actions or sounds do not make a
    // last frame.
    bool currentHasContent = false;
    while (!r.atEnd()) {
        // The count lives in the movie, so tags inside sprites use up the same limit, and once it
        // is reached the enclosing loops stop at their next check too.
        if (ctx.movie.tagCount >= limits::kMaxTags) {
            ctx.movie.warnings << QStringLiteral("tag limit reached; the rest is ignored");
            break;
        }
        ++ctx.movie.tagCount;
        // The upper ten bits are the code and the lower six the length: 0x0040 is code 1 with no
        // body. A length field of 0x3f, as in 0x00BF, means a 32-bit length follows.
        uint16_t head = r.u16();
        int code = head >> 6;
        size_t len = head & 0x3f;
        if (len == 0x3f)
            len = r.u32();
        if (r.overrun())
            break;
        // A tag claiming more bytes than are left is cut to what is there and still parsed.
        if (len > r.remaining()) {
            ctx.movie.info.truncated = true;
            len = r.remaining();
        }
        // Each tag gets its own bounded reader, so a handler that reads too little or too much
        // does not shift the start of the next tag.
        BitReader body = r.sub(len);
        if (code == tag::End) {
            sawEnd = true;
            break;
        }
        switch (code) {
        case tag::ShowFrame:
            // Past the frame limit frames are dropped, but the loop goes on, so later definitions
            // still load.
            if (timeline.frameCount() < limits::kMaxFramesPerTimeline)
                timeline.frames.push_back(std::move(current));
            current = Frame();
            currentHasContent = false;
            break;
        case tag::PlaceObject:
            current.commands.push_back(readPlaceObject(body));
            currentHasContent = true;
            break;
        case tag::PlaceObject2:
        case tag::PlaceObject3: {
            FrameCommand c = readPlaceObject2or3(body, code == tag::PlaceObject3, ctx.version);
            if (!c.place.clipActions.isEmpty())
                ctx.as12 = true;
            current.commands.push_back(std::move(c));
            currentHasContent = true;
            break;
        }
        case tag::RemoveObject:
        case tag::RemoveObject2:
            current.commands.push_back(readRemoveObject(body, code == tag::RemoveObject2));
            currentHasContent = true;
            break;
        case tag::FrameLabel: {
            QString label = body.string(ctx.version);
            current.labels << label;
            // Jumps by name go to the first frame with that label; a label before the first
            // ShowFrame maps to 0.
            timeline.labels.try_emplace(label, timeline.frameCount());
            break;
        }
        case tag::DoAction:
            current.actions.push_back(body.bytes(body.remaining()));
            // Remembers how many commands came before the action: two placements, a DoAction and a
            // third placement store 2.
            current.actionAfterCommands.push_back(current.commands.size());
            ctx.as12 = true;
            break;
        case tag::DoInitAction: {
            // Read in its own statement because the order in which call arguments are evaluated is
            // not fixed, and the id must come off the reader first.
            uint16_t sprite = body.u16();
            current.initActions.emplace_back(sprite, body.bytes(body.remaining()));
            ctx.as12 = true;
            break;
        }
        case tag::StartSound:
        case tag::StartSound2:
        case tag::SoundStreamHead:
        case tag::SoundStreamHead2:
        case tag::SoundStreamBlock: {
            QByteArray b;
            // The tag code goes in front of the raw body so the kinds of sound tag can be told
            // apart later.
            b.append(char(code));
            b.append(body.bytes(body.remaining()));
            current.soundTags.push_back(std::move(b));
            break;
        }
        default:
            handleDefinition(code, body, ctx, nesting);
            break;
        }
    }
    // Commands after the last ShowFrame of a cut file still make a frame.
    if (currentHasContent && timeline.frameCount() < limits::kMaxFramesPerTimeline)
        timeline.frames.push_back(std::move(current));
    // False when the bytes ran out or the tag limit was hit; for the root, parseMovie then marks
    // the movie truncated.
    return sawEnd;
}

} // namespace

std::shared_ptr<MovieData> parseMovie(const QByteArray& body, int version)
{
    auto movie = std::make_shared<MovieData>();
    MovieInfo& info = movie->info;
    info.version = version;
    BitReader r(reinterpret_cast<const uint8_t*>(body.constData()), size_t(body.size()));
    info.stageRect = readRect(r);
    uint16_t rate = r.u16();
    // 8.8 fixed point, with the whole part in the high byte: 0x1880 is 24 + 128/256 = 24.5.
    info.frameRate = (rate >> 8) + (rate & 0xff) / 256.0;
    // The count the header declares; the frames actually read are counted by the root timeline.
    info.frameCount = r.u16();
    if (r.overrun())
        return nullptr; // not even a whole header
    LoadContext ctx{*movie, version};
    if (!parseTimeline(r, ctx, movie->root, 0))
        info.truncated = true;
    movie->root.buildCheckpoints();
    // AS3 takes precedence when a movie shows signs of both kinds of script.
    info.script = ctx.as3 ? ScriptKind::As3 : ctx.as12 ? ScriptKind::As12 : ScriptKind::None;
    return movie;
}

} // namespace swf
