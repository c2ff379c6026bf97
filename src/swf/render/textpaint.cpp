/*
 * Paints static text and text fields: embedded glyphs as filled paths, device fonts through
 * QPainter's own text drawing. Static text walks its runs with a pen that moves by each glyph's
 * stored advance. A field is built from back to front: background, glyphs from a layout already
 * shifted by the scroll values, then the selection or else the caret, and the border last. The
 * helpers share the painter's transform as their map from twips to device pixels, so whichever of
 * them changes it must put it back before the next one draws or measures.
 */
#include "swf/render/textpaint.h"

#include "swf/model/edittext_def.h"
#include "swf/model/text_def.h"
#include "swf/render/edittext_layout.h"

#include <cmath>
#include <limits>

namespace swf {

void paintStaticText(QPainter& painter, const TextDef& text, const FontLookup& fonts, const ColorTransform& cx)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    // Taken before the loop because setTransform below replaces the painter's transform.
    // QTransform products apply the left factor first: a glyph point goes through its scale and
    // pen position, then the text's matrix, then the device mapping.
    const QTransform textToDevice = text.matrix.toQTransform() * painter.transform();
    for (const GlyphRun& run : text.runs) {
        const FontDef* font = fonts ? fonts(run.fontId) : nullptr;
        // A run without a usable font is skipped whole; the em square check also keeps the
        // division below away from zero.
        if (!font || font->emSquare <= 0)
            continue;
        const Rgba colour = cx.apply(run.color);
        // Skipping is harmless to what follows, since each run carries its own start position.
        if (colour.a == 0)
            continue;
        painter.setBrush(colour.toQColor());
        // Glyph outlines are in em units: a height of 2048 over an em square of 1024 gives a scale
        // of 2.
        const double scale = run.height / font->emSquare;
        double x = run.x;
        for (const GlyphEntry& g : run.glyphs) {
            // An index beyond the font or an empty outline paints nothing, but the pen still moves
            // below, so a space keeps its width.
            if (g.index < font->glyphs.size() && !font->glyphs[g.index].isEmpty()) {
                painter.setTransform(QTransform(scale, 0, 0, scale, x, run.y) * textToDevice);
                painter.drawPath(font->glyphs[g.index]);
            }
            x += g.advance;
        }
    }
    painter.restore();
}

namespace {

enum class FramePart { Background, Border };

// The box under the text (white unless a script chose), or the one-pixel line drawn over it.
void paintFrame(QPainter& painter, const EditTextDef& field, const ColorTransform& cx, FramePart part)
{
    const QColor colour =
        cx.apply(part == FramePart::Background ? field.backgroundColor : field.borderColor).toQColor();
    const QRectF box = field.bounds.toQRectF();
    const QTransform t = painter.transform();
    painter.save();
    // Qt orders transform types by complexity, so this takes identity, translation and scaling; a
    // rotated or sheared field goes to the antialiased branch.
    if (t.type() <= QTransform::TxScale) {
        // Upright fields get a crisp frame on whole device pixels. The frame's right and bottom
        // lines lie on the pixels that start at the box's right and bottom edges.
        const QRectF d = t.mapRect(box);
        // A QRect made from two points includes both, so edges at 10.2 and 50.4 round to 10 and 50
        // and give a width of 41.
        const QRect pixels(QPoint(int(std::lround(d.left())), int(std::lround(d.top()))),
                           QPoint(int(std::lround(d.right())), int(std::lround(d.bottom()))));
        // The rectangle is already in device pixels; the field's transform would map it a second
        // time.
        painter.resetTransform();
        painter.setRenderHint(QPainter::Antialiasing, false);
        if (pixels.width() > 0 && pixels.height() > 0) {
            if (part == FramePart::Background) {
                painter.fillRect(pixels, colour);
            } else {
                painter.setPen(QPen(colour, 1));
                painter.setBrush(Qt::NoBrush);
                // A one-pixel pen covers one pixel more than the rectangle's size in each
                // direction. A width of 41 shrinks to 40, and the lines fall on pixels 10 and 50,
                // the outermost ones the background fills.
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

// The lines in view: those above the field's scroll line go, the rest move up, and all of them
// move left by its hscroll.
EditTextLayout scrolledLayout(const EditTextDef& field, const FontLookup& fonts)
{
    EditTextLayout layout = layoutEditText(field, fonts, field.scroll > 1);
    // scroll counts lines from 1, so a scroll of 3 drops two lines, and 1 or less drops none.
    const size_t first = size_t(std::max(0, field.scroll - 1));
    // A scroll line past the end leaves the layout as it was, so scrolling cannot empty a layout
    // that had lines.
    if (first > 0 && first < layout.lines.size()) {
        // Measured before the erase, while the old first line is still there. With baselines 200,
        // 440 and 680 and two lines dropped, the shift is 480 and the third line moves up to 200.
        const double shift = layout.lines[first].baseline - layout.lines[0].baseline;
        layout.lines.erase(layout.lines.begin(), layout.lines.begin() + qsizetype(first));
        for (LaidOutLine& line : layout.lines)
            line.baseline -= shift;
    }
    // hscroll is in pixels and the layout in twips; a negative value counts as 0.
    const double left = std::max(0, field.hscroll) * kTwipsPerPixel;
    for (LaidOutLine& line : layout.lines)
        line.x -= left;
    return layout;
}

// The glyphs of every line, each in its style's colour through `cx`, or all in `forced`.
void paintGlyphs(QPainter& painter, const EditTextDef& field, const EditTextLayout& layout, const ColorTransform& cx,
                 const Rgba* forced, double rightEdge)
{
    // Each embedded glyph sets a transform of its own on top of this one, and it is put back after
    // the run because device text, underlines and later callers need the plain field transform.
    const QTransform base = painter.transform();
    const bool placeEach = field.letterSpacing != 0 || !field.tabStops.empty();
    for (const LaidOutLine& line : layout.lines) {
        // Runs of one style, drawn together; a device font draws a whole run at once unless
        // spacing or tabs place its characters.
        qsizetype k = 0;
        double x = line.x;
        // Drawing stops once the pen has passed the right edge. For a mask the edge is infinite,
        // so the whole line is drawn.
        while (k < line.text.size() && x <= rightEdge) {
            const TextRunStyle& style = layout.styleAt(line.start + k);
            qsizetype end = k + 1;
            // Run ends are found by comparing addresses, which relies on styleAt returning
            // references to stored styles. Without per-character styles the run is the rest of the
            // line.
            if (!layout.styleOf.empty())
                while (end < line.text.size() && &layout.styleAt(line.start + end) == &style)
                    ++end;
            else
                end = line.text.size();
            // A forced colour is used as it comes: the caller has already put it through cx.
            const Rgba colour = forced ? *forced : cx.apply(style.color);
            const double runStart = x;
            // An invisible run still moves the pen, or the visible text after it would slide left.
            if (colour.a == 0) {
                for (qsizetype i = k; i < end; ++i)
                    x += layout.advance(line.start + i, line.text[i], x - line.x);
            } else if (style.font) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(colour.toQColor());
                for (qsizetype i = k; i < end && x <= rightEdge; ++i) {
                    const QChar c = line.text[i];
                    const auto it = style.glyphOfCode->find(c.unicode());
                    // A character the font has no glyph for paints nothing and still takes its
                    // advance.
                    if (it != style.glyphOfCode->end()) {
                        const QPainterPath& glyph = style.font->glyphs[size_t(it.value())];
                        if (!glyph.isEmpty()) {
                            painter.setTransform(QTransform(style.scale, 0, 0, style.scale, x, line.baseline) * base);
                            painter.drawPath(glyph);
                        }
                    }
                    x += layout.advance(line.start + i, c, x - line.x);
                }
                painter.setTransform(base);
            } else {
                painter.setFont(style.deviceFont);
                painter.setPen(colour.toQColor());
                const QStringView run = QStringView(line.text).mid(k, end - k);
                if (!placeEach && !run.contains(u'\t')) {
                    painter.drawText(QPointF(x, line.baseline), run.toString());
                    for (qsizetype i = k; i < end; ++i)
                        x += layout.advance(line.start + i, line.text[i], x - line.x);
                } else {
                    // Spacing and tabs move each character away from where the font alone puts it.
                    for (qsizetype i = k; i < end && x <= rightEdge; ++i) {
                        const QChar c = line.text[i];
                        if (c != u'\t' && !c.isSpace())
                            painter.drawText(QPointF(x, line.baseline), QString(c));
                        x += layout.advance(line.start + i, c, x - line.x);
                    }
                }
            }
            // The run's width is known only now that the pen stands at its end, so the line is
            // drawn after the text.
            if (style.underline && colour.a != 0 && x > runStart) {
                // One device pixel thick, just below the baseline.
                const QTransform t = painter.transform();
                painter.save();
                painter.resetTransform();
                painter.setRenderHint(QPainter::Antialiasing, false);
                painter.setPen(QPen(colour.toQColor(), 0));
                // The offset is a third of the descent but at least one pixel: at 20 twips to the
                // pixel, a descent of 90 gives 30 twips, while 45 would give 15 and is raised to
                // 20.
                const double y = line.baseline + std::max(kTwipsPerPixel, style.descent / 3);
                // Both ends are mapped by the saved transform because the painter's own is reset
                // here, and the line is cut where the box ends.
                painter.drawLine(t.map(QPointF(runStart, y)), t.map(QPointF(std::min(x, rightEdge), y)));
                painter.restore();
            }
            k = end;
        }
    }
}

// Selected text shows white on a black box as high as its line.
void paintSelection(QPainter& painter, const EditTextDef& field, const EditTextLayout& layout, const ColorTransform& cx,
                    double rightEdge)
{
    for (const LaidOutLine& line : layout.lines) {
        // Cuts the selection, whose end is exclusive, to this line's characters. A selection from
        // 5 to 12 on a line of 10 characters starting at 8 becomes 8 to 12; a line outside the
        // selection ends up with from not below to.
        const qsizetype from = std::max<qsizetype>(field.selectionFrom, line.start);
        const qsizetype to = std::min<qsizetype>(field.selectionTo, line.start + line.text.size());
        if (from >= to)
            continue;
        const double x0 = layout.xOfIndex(line, from), x1 = layout.xOfIndex(line, to);
        const QRectF box(QPointF(x0, line.baseline - line.ascent), QPointF(x1, line.baseline + line.descent));
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillRect(box, cx.apply(Rgba{0, 0, 0, 255}).toQColor());
        // Intersecting keeps the clip to the field's box that paintText has already set.
        painter.setClipRect(box, Qt::IntersectClip);
        painter.setRenderHint(QPainter::Antialiasing, true);
        const Rgba white = cx.apply(Rgba{255, 255, 255, 255});
        // The glyphs of the whole layout are drawn again and the clip lets through only those on
        // this box. The white text thus lands exactly over the first pass, and a glyph that
        // reaches across the selection's edge changes colour there.
        paintGlyphs(painter, field, layout, cx, &white, rightEdge);
        painter.restore();
    }
}

// The caret: one device pixel wide, in the text's colour, as high as its line.
void paintCaret(QPainter& painter, const EditTextDef& field, const EditTextLayout& layout, const Rgba& colour)
{
    // Needs a layout with at least one line; paintText returns before this when there is none.
    const LaidOutLine& line = layout.lines[layout.lineOfIndex(field.caret)];
    const double x = layout.xOfIndex(line, field.caret);
    const QTransform t = painter.transform();
    const QPointF top = t.map(QPointF(x, line.baseline - line.ascent));
    const QPointF bottom = t.map(QPointF(x, line.baseline + line.descent));
    painter.save();
    painter.resetTransform();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(colour.toQColor(), 0));
    // Just left of the pen position, so a caret after the last character stays inside the box.
    const QPointF left(-1, 0);
    // The offset is added after mapping, so it is one device pixel whatever the field's scale.
    painter.drawLine(top + left, bottom + left);
    painter.restore();
}

void paintText(QPainter& painter, const EditTextDef& field, const FontLookup& fonts, const ColorTransform& cx,
               TextBoxClip clip)
{
    EditTextLayout layout = scrolledLayout(field, fonts);
    if (layout.lines.empty())
        return;
    // The caret takes the field's base colour, not that of the style at its position.
    const Rgba colour = cx.apply(field.textColor);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const bool clipped = clip == TextBoxClip::ToBox;
    if (clipped)
        painter.setClipRect(field.bounds.toQRectF(), Qt::IntersectClip); // text never leaves its box
    const double rightEdge = clipped ? double(field.bounds.xMax) : std::numeric_limits<double>::infinity();
    paintGlyphs(painter, field, layout, cx, nullptr, rightEdge);
    // A mask's coverage takes the glyphs alone.
    if (clipped && field.selectionFrom >= 0 && field.selectionFrom < field.selectionTo)
        paintSelection(painter, field, layout, cx, rightEdge);
    else if (clipped && field.caret >= 0)
        paintCaret(painter, field, layout, colour);
    painter.restore();
}

} // namespace

void paintEditText(QPainter& painter, const EditTextDef& field, const FontLookup& fonts, const ColorTransform& cx,
                   TextBoxClip clip)
{
    // An empty box draws nothing at all, not even glyphs for a mask.
    if (field.bounds.isEmpty())
        return;
    if (field.background)
        paintFrame(painter, field, cx, FramePart::Background);
    paintText(painter, field, fonts, cx, clip);
    // Comes last so that the line stays on top of text reaching the edge of the box. The clip
    // choice does not affect it or the background.
    if (field.border)
        paintFrame(painter, field, cx, FramePart::Border);
}

} // namespace swf
