/*
 * Parses a button tag into a ButtonDef: placement records up to a zero flags byte, then the action
 * bytes, kept undecoded. Version 2 adds a colour transform, optional filters and blend mode to
 * each record, and a header offset locating the actions. applyButtonCxform overwrites the records
 * already present, so it has to run after parsing.
 */
#include "swf/model/button.h"

#include "swf/format/records.h"
#include "swf/format/tagcodes.h"

namespace swf {
namespace {

// Skips a FILTERLIST and returns its bytes.
QByteArray readFilterList(BitReader& r)
{
    // Taken before the count is read, so the returned bytes include the count itself.
    const uint8_t* start = r.current();
    size_t from = r.pos();
    uint8_t count = r.u8();
    for (int i = 0; i < count && !r.overrun(); ++i) {
        switch (r.u8()) {
        case 0:
            r.skip(23);
            break;
        case 1:
            r.skip(9);
            break;
        case 2:
            r.skip(15);
            break;
        case 3:
            r.skip(27);
            break;
        case 4:
        case 7:
            // The size depends on the colour count: 2 colours take 2 * 5 + 19 = 29 bytes after the
            // count byte.
            r.skip(size_t(r.u8()) * 5 + 19);
            break;
        case 5: {
            uint8_t w = r.u8(), h = r.u8();
            // A 3 by 3 matrix skips 8 + 36 + 5 = 49 bytes.
            r.skip(8 + size_t(w) * h * 4 + 5);
            break;
        }
        case 6:
            r.skip(80);
            break;
        default:
            // An unknown filter has no known length, so nothing after it can be located and the
            // rest is consumed.
            r.skip(r.remaining());
            break;
        }
    }
    return QByteArray(reinterpret_cast<const char*>(start), qsizetype(r.pos() - from));
}

} // namespace

std::shared_ptr<ButtonDef> parseDefineButton(int tagCode, const uint8_t* body, size_t len)
{
    BitReader r(body, len);
    auto b = std::make_shared<ButtonDef>();
    b->version = tagCode == tag::DefineButton2 ? 2 : 1;
    b->id = r.u16();
    uint16_t actionOffset = 0;
    size_t offsetBase = 0;
    if (b->version == 2) {
        b->trackAsMenu = r.u8() & 0x01;
        // The offset counts from its own field, so the position is saved before reading it.
        offsetBase = r.pos();
        actionOffset = r.u16();
    }
    if (r.overrun())
        return nullptr;
    while (!r.overrun()) {
        uint8_t flags = r.u8();
        if (flags == 0)
            break;
        ButtonRecord rec;
        rec.hitTest = flags & 0x08;
        rec.down = flags & 0x04;
        rec.over = flags & 0x02;
        rec.up = flags & 0x01;
        rec.characterId = r.u16();
        rec.depth = r.u16();
        rec.matrix = readMatrix(r);
        if (b->version == 2) {
            rec.colorTransform = readColorTransform(r, true);
            if (flags & 0x10)
                rec.filters = readFilterList(r);
            if (flags & 0x20)
                rec.blendMode = r.u8();
        }
        // A record cut short is dropped; complete ones before it stay.
        if (r.overrun())
            break;
        b->records.push_back(rec);
    }
    if (b->version == 1) {
        b->actions = r.bytes(r.remaining());
        // A leading zero byte is the end marker, meaning an empty action list.
        b->hasActions = !b->actions.isEmpty() && b->actions.at(0) != 0;
    } else if (actionOffset != 0 && offsetBase + actionOffset < len) {
        // With a base of 3 and an offset of 20, a 100-byte body has its actions in the 77 bytes
        // from 23.
        b->actions = QByteArray(reinterpret_cast<const char*>(body + offsetBase + actionOffset),
                                qsizetype(len - offsetBase - actionOffset));
        b->hasActions = true;
    }
    return b;
}

void applyButtonCxform(ButtonDef& button, BitReader& r)
{
    // Read without alpha, so each record's alpha terms return to their defaults too.
    ColorTransform cx = readColorTransform(r, false);
    for (ButtonRecord& rec : button.records)
        rec.colorTransform = cx;
}

} // namespace swf
