#include "swf/model/edittext.h"

#include "swf/format/bitreader.h"
#include "swf/model/edittext_def.h"
#include "swf/render/edittext_layout.h"
#include "swf/format/records.h"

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
    if (r.overrun())
        return nullptr;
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
        field->align = align <= 3 ? TextAlign(align) : TextAlign::Left;
        field->leftMargin = r.u16();
        field->rightMargin = r.u16();
        field->indent = r.u16();
        field->leading = r.s16();
    }
    field->variableName = r.string(swfVersion);
    if (field->hasText)
        field->initialText = r.string(swfVersion);
    // A cut body keeps what was read: the box still shows.
    return field;
}

TwipsRect editTextBounds(const EditTextDef& field) { return field.bounds; }

namespace {

enum class FramePart { Background, Border };

// The white box under the text, or the black one-pixel line drawn over it.
void paintFrame(QPainter& painter, const EditTextDef& field, const ColorTransform& cx, FramePart part)
{
    const QColor colour = cx.apply(part == FramePart::Background ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 255}).toQColor();
    const QRectF box = field.bounds.toQRectF();
    const QTransform t = painter.transform();
    painter.save();
    if (t.type() <= QTransform::TxScale) {
        // Upright fields get a crisp frame on whole device pixels. The frame's right and bottom
        // lines lie on the pixels that start at the box's right and bottom edges.
        const QRectF d = t.mapRect(box);
        const QRect pixels(QPoint(int(std::lround(d.left())), int(std::lround(d.top()))),
                           QPoint(int(std::lround(d.right())), int(std::lround(d.bottom()))));
        painter.resetTransform();
        painter.setRenderHint(QPainter::Antialiasing, false);
        if (pixels.width() > 0 && pixels.height() > 0) {
            if (part == FramePart::Background) {
                painter.fillRect(pixels, colour);
            } else {
                painter.setPen(QPen(colour, 1));
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(pixels.adjusted(0, 0, -1, -1));
            }
        }
    } else {
        painter.setRenderHint(QPainter::Antialiasing, true);
        if (part == FramePart::Background) {
            painter.fillRect(box, colour);
        } else {
            painter.setPen(QPen(colour, 0)); // cosmetic: one device pixel whatever the transform
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(box);
        }
    }
    painter.restore();
}

void paintText(QPainter& painter, const EditTextDef& field, const FontLookup& fonts, const ColorTransform& cx)
{
    const EditTextLayout layout = layoutEditText(field, fonts);
    if (layout.lines.empty())
        return;
    const Rgba colour = cx.apply(field.textColor);
    if (colour.a == 0)
        return;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setClipRect(field.bounds.toQRectF(), Qt::IntersectClip); // text never leaves its box
    if (layout.font) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour.toQColor());
        const QTransform base = painter.transform();
        for (const LaidOutLine& line : layout.lines) {
            double x = line.x;
            for (const QChar c : line.text) {
                if (x > field.bounds.xMax)
                    break; // the rest of the line lies outside the box
                const auto it = layout.glyphOfCode.find(c.unicode());
                if (it != layout.glyphOfCode.end()) {
                    const QPainterPath& glyph = layout.font->glyphs[size_t(it.value())];
                    if (!glyph.isEmpty()) {
                        painter.setTransform(QTransform(layout.scale, 0, 0, layout.scale, x, line.baseline) * base);
                        painter.drawPath(glyph);
                    }
                }
                x += layout.embeddedAdvance(c);
            }
        }
    } else if (layout.deviceFontUsable) {
        painter.setFont(layout.deviceFont);
        painter.setPen(colour.toQColor());
        for (const LaidOutLine& line : layout.lines)
            painter.drawText(QPointF(line.x, line.baseline), line.text);
    }
    painter.restore();
}

} // namespace

void paintEditText(QPainter& painter, const EditTextDef& field, const FontLookup& fonts, const ColorTransform& cx)
{
    if (field.bounds.isEmpty())
        return;
    if (field.border)
        paintFrame(painter, field, cx, FramePart::Background);
    paintText(painter, field, fonts, cx);
    if (field.border)
        paintFrame(painter, field, cx, FramePart::Border);
}

} // namespace swf
