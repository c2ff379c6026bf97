#pragma once
// What scripts add to a clip: drawing-API shapes and the live state of text fields.

#include "swf/model/edittext_def.h"
#include "swf/model/shape.h"
#include "swf/runtime/text_format.h"

#include <QPainterPath>

#include <memory>

namespace swf {

// The drawing API (moveTo, lineTo, beginFill, ...) of one clip, in twips. Every fill and every
// run of lines in one style becomes a style group, drawn in the order the script made them.
struct Drawing {
    std::vector<StyleGroup> groups;
    bool filling = false;
    FillStyle fill;
    QPainterPath fillPath;
    bool hasLine = false;
    LineStyle line;
    QPainterPath linePath;
    QPointF pen;
    QPointF fillStart;
    QRectF bounds; // of everything drawn, twips
    bool empty = true;
    mutable std::shared_ptr<const ShapeDef> built;

    void moveTo(QPointF p);
    void lineTo(QPointF p);
    void curveTo(QPointF control, QPointF p);
    void beginFill(const FillStyle& f);
    void endFill();
    void lineStyle(bool on, const LineStyle& l);
    void clear();
    std::shared_ptr<const ShapeDef> shape() const;

private:
    void flushLine();
    void extend(QPointF p);
};

struct TextFieldState {
    std::shared_ptr<EditTextDef> def; // the field's own copy, changed by scripts
    QString text;                     // plain text
    QString htmlText;                 // as set, when html
    bool html = false;
    QString variable;
    QString autoSize = QStringLiteral("none");
    int scroll = 1;
    int hscroll = 0;
    bool selectable = true;
    bool background = false, border = false;
    Rgba backgroundColor{255, 255, 255, 255}, borderColor{0, 0, 0, 255};
    bool embedFonts = false;
    // How the text asks to be anti-aliased; kept for scripts, the painter draws all text alike.
    QString antiAliasType = QStringLiteral("normal"), gridFitType = QStringLiteral("pixel");
    double thickness = 0, sharpness = 0;
    bool condenseWhite = false;
    QString type = QStringLiteral("dynamic");
    // Selection: where it started and where the caret is (character indexes).
    int selAnchor = 0, selCaret = 0;
    // Text an input method is composing in the field (see Player::imePreedit).
    int preeditStart = 0, preeditLength = 0;
    QString restrict; // characters typing may enter (empty: any); see text_input.cpp
    bool hasRestrict = false;
    bool selectionShown = true;    // Selection reports it (see Selection.getBeginIndex)
    bool mouseWheelEnabled = true; // the wheel scrolls it
    // The format of the whole field and the one new text gets, as scripts set them.
    TextFormatValues format, newFormat;
};

} // namespace swf
