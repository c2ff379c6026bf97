#include "swf/model/text.h"

#include "swf/format/bitreader.h"
#include "swf/format/records.h"
#include "swf/model/text_def.h"

namespace swf {

namespace {

constexpr int kDefineText2 = 33;
// Glyphs one text character may hold; each costs at least two bits in the file.
constexpr size_t kMaxGlyphsPerText = 1'000'000;

} // namespace

std::shared_ptr<TextDef> parseDefineText(int tagCode, const uint8_t* body, size_t len, int swfVersion)
{
    Q_UNUSED(swfVersion);
    if (!body || len < 2)
        return nullptr;
    BitReader r(body, len);
    auto text = std::make_shared<TextDef>();
    text->id = r.u16();
    text->bounds = readRect(r);
    text->matrix = readMatrix(r);
    const int glyphBits = r.u8();
    const int advanceBits = r.u8();
    if (r.overrun())
        return nullptr; // not even the header is there
    if (glyphBits > 32 || advanceBits > 32)
        return text; // records unreadable; keep the bounds

    // Font, colour, height and pen position carry over from one record to the next.
    GlyphRun style;
    size_t glyphTotal = 0;
    while (!r.overrun()) {
        const uint8_t flags = r.u8();
        if (flags == 0 || r.overrun())
            break; // end of records
        if (flags & 0x08) {
            style.fontId = r.u16();
        }
        if (flags & 0x04)
            style.color = tagCode == kDefineText2 ? readRgba(r) : readRgb(r);
        if (flags & 0x01)
            style.x = r.s16();
        if (flags & 0x02)
            style.y = r.s16();
        if (flags & 0x08)
            style.height = r.u16();
        const int count = r.u8();
        GlyphRun run = style;
        run.glyphs.reserve(size_t(count));
        for (int i = 0; i < count; ++i) {
            GlyphEntry g;
            g.index = r.ubits(glyphBits);
            g.advance = r.sbits(advanceBits);
            if (r.overrun())
                break;
            run.glyphs.push_back(g);
            style.x += g.advance;
        }
        r.align();
        glyphTotal += run.glyphs.size();
        if (!run.glyphs.empty())
            text->runs.push_back(std::move(run));
        if (glyphTotal > kMaxGlyphsPerText)
            break;
    }
    return text;
}

TwipsRect textBounds(const TextDef& text) { return text.bounds; }

} // namespace swf
