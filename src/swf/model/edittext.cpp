/*
 * Parses a text field definition into an EditTextDef. Two flag bytes after the id and bounds
 * decide which optional values follow, and these must be read in stored order because each starts
 * where the last ended. Values not present keep the definition's defaults.
 */
#include "swf/model/edittext.h"

#include "swf/format/bitreader.h"
#include "swf/format/records.h"
#include "swf/model/edittext_def.h"

namespace swf {

std::shared_ptr<EditTextDef> parseDefineEditText(const uint8_t* body, size_t len, int swfVersion)
{
    if (!body || len < 2)
        return nullptr;
    BitReader r(body, len);
    auto field = std::make_shared<EditTextDef>();
    field->id = r.u16();
    field->bounds = readRect(r);
    const uint8_t f1 = r.u8();
    const uint8_t f2 = r.u8();
    // Every later read depends on the flags, so a body ending before them is rejected.
    if (r.overrun())
        return nullptr;
    // For example f1 = 0x8D sets text, read-only, colour and font, so a font id, height, colour
    // and initial text are read below.
    field->hasText = f1 & 0x80;
    field->wordWrap = f1 & 0x40;
    field->multiline = f1 & 0x20;
    field->password = f1 & 0x10;
    field->readOnly = f1 & 0x08;
    const bool hasTextColor = f1 & 0x04;
    const bool hasMaxLength = f1 & 0x02;
    field->hasFont = f1 & 0x01;
    const bool hasFontClass = f2 & 0x80;
    field->autoSize = f2 & 0x40;
    field->hasLayout = f2 & 0x20;
    field->noSelect = f2 & 0x10;
    field->border = f2 & 0x08;
    // One stored bit switches on both the border and the background.
    field->background = field->border;
    field->wasStatic = f2 & 0x04;
    field->html = f2 & 0x02;
    field->useOutlines = f2 & 0x01;

    if (field->hasFont)
        field->fontId = r.u16();
    if (hasFontClass)
        field->fontClass = r.string(swfVersion);
    // A field naming its font by class still stores the height.
    if (field->hasFont || hasFontClass)
        field->fontHeight = r.u16();
    if (hasTextColor)
        field->textColor = readRgba(r);
    if (hasMaxLength)
        field->maxLength = r.u16();
    if (field->hasLayout) {
        const uint8_t align = r.u8();
        // Values above 3 fall back to Left before the cast.
        field->align = align <= 3 ? TextAlign(align) : TextAlign::Left;
        field->leftMargin = r.u16();
        field->rightMargin = r.u16();
        field->indent = r.u16();
        field->leading = r.s16();
    }
    // The variable name has no flag and is read even when empty; skipping it would shift the
    // initial text.
    field->variableName = r.string(swfVersion);
    if (field->hasText)
        field->initialText = r.string(swfVersion);
    // A cut body keeps what was read: the box still shows.
    return field;
}

TwipsRect editTextBounds(const EditTextDef& field) { return field.bounds; }

} // namespace swf
