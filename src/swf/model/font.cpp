#include "swf/model/font.h"

#include "swf/format/bitreader.h"

#include <algorithm>

namespace swf {

namespace {

constexpr int kDefineFont = 10, kDefineFont2 = 48, kDefineFont3 = 75;
constexpr int kDefineFontInfo2 = 62;

// Shape records (edges and pen moves) read for all glyphs of one font together. Glyph offsets
// may overlap, so without a cap a small body could be read over and over. Real fonts stay far
// below.
constexpr size_t kMaxRecordsPerFont = 2'000'000;

// Reads a glyph's SHAPE (bit counts, then records) into an outline. Glyphs carry no style arrays;
// the fill bits only say which side is inside, which the even-odd fill does not need.
QPainterPath readGlyph(BitReader& r, size_t& recordBudget)
{
    QPainterPath path;
    const int fillBits = int(r.ubits(4));
    const int lineBits = int(r.ubits(4));
    int32_t x = 0, y = 0;
    bool open = false;
    while (!r.overrun() && recordBudget > 0) {
        --recordBudget;
        if (!r.flag()) {
            const uint32_t flags = r.ubits(5);
            if (flags == 0 || (flags & 0x10))
                break; // end of shape; new style arrays have no place in a glyph
            if (flags & 0x01) {
                const int n = int(r.ubits(5));
                x = r.sbits(n);
                y = r.sbits(n);
                path.moveTo(x, y);
                open = true;
            }
            if (flags & 0x02)
                r.ubits(fillBits);
            if (flags & 0x04)
                r.ubits(fillBits);
            if (flags & 0x08)
                r.ubits(lineBits);
            continue;
        }
        if (!open) {
            path.moveTo(x, y);
            open = true;
        }
        const bool straight = r.flag();
        const int n = int(r.ubits(4)) + 2;
        if (straight) {
            int32_t dx = 0, dy = 0;
            if (r.flag()) {
                dx = r.sbits(n);
                dy = r.sbits(n);
            } else if (r.flag()) {
                dy = r.sbits(n);
            } else {
                dx = r.sbits(n);
            }
            if (r.overrun())
                break;
            x += dx;
            y += dy;
            path.lineTo(x, y);
        } else {
            const int32_t cx = x + r.sbits(n);
            const int32_t cy = y + r.sbits(n);
            const int32_t ax = cx + r.sbits(n);
            const int32_t ay = cy + r.sbits(n);
            if (r.overrun())
                break;
            path.quadTo(cx, cy, ax, ay);
            x = ax;
            y = ay;
        }
    }
    path.setFillRule(Qt::OddEvenFill);
    return path;
}

// Glyph i occupies [offsets[i], offsets[i+1]) of `table`, the last one running to `end`.
void readGlyphs(FontDef& font, const uint8_t* table, size_t end, const std::vector<size_t>& offsets)
{
    size_t budget = kMaxRecordsPerFont;
    font.glyphs.reserve(offsets.size());
    for (size_t i = 0; i < offsets.size(); ++i) {
        const size_t from = offsets[i];
        size_t to = i + 1 < offsets.size() ? offsets[i + 1] : end;
        to = std::min(to, end);
        if (from >= to) {
            font.glyphs.emplace_back(); // empty glyph (a space) or a damaged offset
            continue;
        }
        BitReader glyph(table + from, to - from);
        font.glyphs.push_back(readGlyph(glyph, budget));
    }
}

QString fontName(const QByteArray& raw, int swfVersion)
{
    QByteArray name = raw;
    const int nul = name.indexOf('\0');
    if (nul >= 0)
        name.truncate(nul);
    return swfVersion >= 6 ? QString::fromUtf8(name) : QString::fromLatin1(name);
}

void parseFont1(FontDef& font, BitReader& r)
{
    const uint8_t* table = r.current();
    const size_t tableLen = r.remaining();
    const uint16_t first = r.u16();
    if (r.overrun() || first < 2)
        return;
    const size_t count = std::min<size_t>(first / 2, tableLen / 2);
    std::vector<size_t> offsets{first};
    for (size_t i = 1; i < count; ++i)
        offsets.push_back(r.u16());
    readGlyphs(font, table, tableLen, offsets);
}

void parseFont2(FontDef& font, BitReader& r, int tagCode, int swfVersion)
{
    const uint8_t flags = r.u8();
    font.hasLayout = flags & 0x80;
    font.smallText = flags & 0x20;
    const bool wideOffsets = flags & 0x08;
    // DefineFont3 is meant to always have 16-bit codes, but the runtime reads what the flag says.
    const bool wideCodes = flags & 0x04;
    font.italic = flags & 0x02;
    font.bold = flags & 0x01;
    r.u8(); // language code
    font.name = fontName(r.bytes(r.u8()), swfVersion);
    const size_t declared = r.u16();
    if (r.overrun())
        return;

    const uint8_t* table = r.current();
    const size_t tableLen = r.remaining();
    const size_t offsetSize = wideOffsets ? 4 : 2;
    // The offset table cannot hold more entries than the body has room for.
    const size_t count = std::min(declared, tableLen / offsetSize);
    std::vector<size_t> offsets(count);
    for (size_t i = 0; i < count; ++i)
        offsets[i] = wideOffsets ? r.u32() : r.u16();
    size_t codeTableOffset = tableLen;
    if (r.remaining() >= offsetSize)
        codeTableOffset = wideOffsets ? r.u32() : r.u16();
    else
        r.skip(r.remaining()); // a font without glyphs may stop here
    codeTableOffset = std::min(codeTableOffset, tableLen);
    readGlyphs(font, table, codeTableOffset, offsets);

    BitReader rest(table + codeTableOffset, tableLen - codeTableOffset);
    font.codes.reserve(count);
    for (size_t i = 0; i < count && !rest.atEnd(); ++i) {
        const uint16_t code = wideCodes ? rest.u16() : rest.u8();
        if (rest.overrun())
            break;
        font.codes.push_back(code);
    }
    if (!font.hasLayout)
        return;
    font.ascent = rest.u16();
    font.descent = rest.u16();
    font.leading = rest.s16();
    for (size_t i = 0; i < count && !rest.overrun(); ++i) {
        const double advance = rest.s16();
        if (rest.overrun())
            break;
        font.advances.push_back(advance);
    }
    // Glyph bounds and kerning follow; nothing we draw uses them.
}

} // namespace

std::shared_ptr<FontDef> parseDefineFont(int tagCode, const uint8_t* body, size_t len, int swfVersion)
{
    if (!body || len < 2 || (tagCode != kDefineFont && tagCode != kDefineFont2 && tagCode != kDefineFont3))
        return nullptr;
    auto font = std::make_shared<FontDef>();
    BitReader r(body, len);
    font->id = r.u16();
    if (tagCode == kDefineFont3)
        font->emSquare = 20480;
    if (tagCode == kDefineFont)
        parseFont1(*font, r);
    else
        parseFont2(*font, r, tagCode, swfVersion);
    return font;
}

void applyDefineFontInfo(FontDef& font, int tagCode, const uint8_t* body, size_t len, int swfVersion)
{
    if (!body)
        return;
    BitReader r(body, len);
    r.u16(); // font id
    const QByteArray name = r.bytes(r.u8());
    const uint8_t flags = r.u8();
    if (r.overrun())
        return;
    font.name = fontName(name, swfVersion);
    font.smallText = flags & 0x20;
    font.italic = flags & 0x04;
    font.bold = flags & 0x02;
    bool wideCodes = flags & 0x01;
    if (tagCode == kDefineFontInfo2) {
        r.u8(); // language code
        wideCodes = true;
    }
    std::vector<uint16_t> codes;
    const size_t count = font.glyphs.size();
    codes.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const uint16_t code = wideCodes ? r.u16() : r.u8();
        if (r.overrun())
            break;
        codes.push_back(code);
    }
    font.codes = std::move(codes);
}

uint16_t fontInfoFontId(const uint8_t* body, size_t len)
{
    return body && len >= 2 ? uint16_t(body[0] | (body[1] << 8)) : 0;
}

int glyphIndexForCode(const FontDef& font, uint16_t code)
{
    const size_t n = std::min(font.codes.size(), font.glyphs.size());
    for (size_t i = 0; i < n; ++i)
        if (font.codes[i] == code)
            return int(i);
    return -1;
}

} // namespace swf
