/*
 * Draws the cells of the thumbnail view and handles their tooltips and the arrow moves across row
 * ends. The delegate's paint finds the item behind an index, turns the view's state into a cell
 * state and starts the item drawing, which layers frame, picture, info strip and caption in that
 * order. The strip is cut from a small label picture composed separately, so text positions in the
 * two places have to agree. Shortened captions are stored in the item itself, so painting modifies
 * it.
 */
#include "thumbs/thumbdrawing.h"

#include "fileops/datetimevalue.h"
#include "fileops/texthelpers.h"
#include "settings/programsettings.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QListView>
#include <QPainter>
#include <QToolTip>

#include <cmath>

namespace {

constexpr int kLabelWidth = 120;
constexpr int kLabelHeight = 14;
const QString kEllipsis = QStringLiteral("...");

QFont labelFont(int pointSize)
{
    QFont font(QStringLiteral("Verdana"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(pointSize);
    return font;
}

// Metrics for painting on a 96 dpi picture, as the label picture is.
QFontMetrics labelMetrics(const QFont& font)
{
    // Measuring on an image, which the label picture is too, keeps the widths used for cutting
    // equal to those it was drawn with.
    static const QImage probe(1, 1, QImage::Format_RGB32);
    return QFontMetrics(font, &probe);
}

QString dateText(double days) { return DaysToDateTime(days).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")); }

// Offset of the info strip from the frame's left edge for the wide sizes.
int stripOffset(int thumbWidth) { return 5 + (thumbWidth - kLabelWidth) / 2; }

void drawFrame(QPainter& p, const QRect& inner, const TThumbCellState& state, const TThumbAppearance& a)
{
    QColor pen;
    int width = 1;
    qreal corner = 0; // corner size; 0 draws a plain rectangle
    // Focus outranks selection, and both draw a frame even with thumbnailBorder 0. The value 1
    // keeps square corners in every state.
    if (state.focused) {
        pen = state.selected ? a.selectedBorderColor : a.borderColor;
        width = 5;
        corner = a.thumbnailBorder == 1 ? 0 : 3;
    } else if (state.selected) {
        pen = a.selectedBorderColor;
        width = 2;
        corner = a.thumbnailBorder == 1 ? 0 : 8;
    } else {
        if (a.thumbnailBorder == 0)
            return;
        pen = a.borderColor;
        corner = a.thumbnailBorder == 2 ? 16 : 0;
    }
    p.save();
    // The pen straddles its outline, so the rectangle is pulled in by half the width, 2.5 pixels
    // for the focused 5, to stay within inner. Corner values are diameters: 16 gives a radius of
    // 8.
    p.setPen(QPen(pen, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(a.backgroundColor);
    p.setRenderHint(QPainter::Antialiasing, corner > 0);
    // The pen is centred on the outline, as a GDI rectangle's pen lies inside its right-bottom edge.
    const QRectF outline = QRectF(inner).adjusted(width / 2.0, width / 2.0, -width / 2.0, -width / 2.0);
    if (corner > 0)
        p.drawRoundedRect(outline, corner / 2, corner / 2);
    else
        p.drawRect(outline);
    p.restore();
}

void drawPicture(QPainter& p, const QRect& inner, const TMyMCThumbnail& item, const TThumbCellLayout& layout)
{
    const QImage& picture = item.ThumbBitmap;
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0)
        return;
    const int tw = layout.thumbSize.width(), th = layout.thumbSize.height();
    int w = picture.width(), h = picture.height();
    // With ThumbReady set the picture is drawn at its own size; otherwise it is scaled to the
    // thumbnail box with its ratio kept. At 120 x 90 a 300 x 100 picture gets the factor 0.4 and
    // becomes 120 x 40.
    if (!item.ThumbReady) {
        const double s = std::min(double(tw) / w, double(th) / h);
        w = int(std::lround(w * s));
        h = int(std::lround(h * s));
    }
    // The frame's inner width is the thumbnail width plus 10 (138 - 8 = 130 for 120), so 5 pixels
    // lie on either side. The 120 x 40 example sits 25 rows below the picture top.
    const int x = inner.left() + 5 + (tw - w) / 2;
    const int y = inner.top() + layout.pictureTop + (th - h) / 2;
    if (item.ThumbReady)
        p.drawImage(x, y, picture);
    else
        p.drawImage(QRect(x, y, w, h), picture);
}

void drawInfoStrip(QPainter& p, const QRect& inner, const TMyMCThumbnail& item, const TThumbCellLayout& layout,
                   const TThumbAppearance& a)
{
    const int tw = layout.thumbSize.width();
    if (tw < 80)
        return;
    const int left = inner.left();
    const int y0 = inner.top() + layout.thumbSize.height() + 9;
    const QImage label = composeLabelPicture(&item, a);

    if (!item.IsFolder) {
        if (tw == 80) {
            const QFontMetrics m = labelMetrics(labelFont(7));
            if (item.FrameCount < 1 || item.FrameValid < 1) {
                // The strip ends where "N/A" ends (115); with the usual label font it starts at 90.
                const int sw = m.horizontalAdvance(QStringLiteral("N/A")) + 5;
                // Centred in the 90-pixel inner width: text 20 wide gives sw 25, copied from label
                // columns 90 to 114 and drawn 32 in from the left.
                p.drawImage(QPoint(left + (90 - sw) / 2, y0 - 2), label, QRect(115 - sw, 0, sw, 12));
            } else {
                // The narrow cell shows only the size text, drawn at the picture's left.
                const int sw = 2 + m.horizontalAdvance(FormatFileSize(QString(), item.FileSize)) + 5;
                p.drawImage(QPoint(left + (85 - sw) / 2, y0 - 2), label, QRect(0, 0, sw, 12));
            }
        } else {
            p.drawImage(QPoint(left + stripOffset(tw), y0), label, QRect(0, 0, kLabelWidth, 12));
        }
        return;
    }
    if (!a.fileNamesHidden)
        return;
    if (tw == 80) {
        const QString name = item.DisplayName.isEmpty() ? item.ItemName : item.DisplayName;
        const int nameWidth = labelMetrics(labelFont(8)).horizontalAdvance(name);
        // g repeats the left margin with which composeLabelPicture centres the name, so font and
        // formula must match there. A name 50 wide gives g 35 and c 50; one 100 wide gives g 10
        // and c 80, showing only its first 80 pixels.
        const int g = std::max(int(std::lround((kLabelWidth - nameWidth) / 2.0)), 0);
        const int c = std::min(80, kLabelWidth - 2 * g);
        p.drawImage(QPoint(left + 3 + (80 - c) / 2, y0 - 2), label, QRect(g, 0, c, kLabelHeight));
    } else {
        p.drawImage(QPoint(left + stripOffset(tw), y0), label, QRect(0, 0, kLabelWidth, kLabelHeight));
    }
}

void drawCaption(QPainter& p, TMyMCThumbnail& item, const TThumbCellState& state, const TThumbCellLayout& layout,
                 const TThumbAppearance& a, const QFont& listFont, TThumbList list)
{
    if (a.fileNamesHidden || (state.editing && state.selected))
        return;
    const QRect label = layout.labelRect(state.cell);
    if (label.width() <= 5)
        return;
    const int centre = label.left() + label.width() / 2;
    const int half = layout.thumbSize.width() / 2;
    const int bottom = list == TThumbList::Main ? label.top() + 15 : label.top() + label.height();
    // The corner-point constructor includes both ends, hence the - 1. For a 138-wide label at 0
    // and 120-pixel thumbnails this spans 9 to 128, which is 120 pixels. The main list has a fixed
    // 15-pixel line; the other uses the full label height.
    const QRect rect(QPoint(centre - half, label.top()), QPoint(centre + half - 1, bottom - 1));

    const QFontMetrics metrics(listFont, p.device());
    // The shortened text is computed once and then reused. It is refilled only when empty, so
    // after a change of name, font or thumbnail size it has to be emptied before the caption
    // follows. The lists have separate fields because their source text and limits differ.
    QString& cached = list == TThumbList::Main ? item.LabelText : item.FullScreenLabelText;
    if (cached.isEmpty()) {
        const QString source = list == TThumbList::Main
                                   ? item.CaptionText
                                   : (item.DisplayName.isEmpty() ? item.ItemName : item.DisplayName);
        cached = shortenCaption(source, metrics, rect.width(), list);
    }
    const int textWidth = metrics.horizontalAdvance(cached);
    const int x = rect.left() + std::max(0, (rect.width() - textWidth) / 2);
    p.save();
    p.setClipRect(rect);
    p.fillRect(QRect(x, rect.top(), std::min(textWidth, rect.width()), rect.height()), a.backgroundColor);
    p.setFont(listFont);
    p.setPen(a.textColor);
    p.drawText(x, rect.top() + metrics.ascent(), cached);
    p.restore();
}

} // namespace

TThumbAppearance TThumbAppearance::fromSettings(const TProgramSettings& s)
{
    TThumbAppearance a;
    a.thumbnailBorder = s.ThumbnailBorder;
    a.borderColor = ToQColor(s.BorderColor);
    a.selectedBorderColor = ToQColor(s.SelectedBorderColor);
    a.backgroundColor = ToQColor(s.BrowserBKColor);
    a.textColor = ToQColor(s.BrowserTextColor);
    a.sizeLabelColor = ToQColor(s.SizeLabelColor);
    a.fileNamesHidden = !s.ShowFileName;
    // A colour the settings leave undefined keeps the default.
    const TThumbAppearance defaults;
    for (auto [colour, fallback] :
         {std::pair{&a.borderColor, defaults.borderColor},
          std::pair{&a.selectedBorderColor, defaults.selectedBorderColor},
          std::pair{&a.backgroundColor, defaults.backgroundColor}, std::pair{&a.textColor, defaults.textColor},
          std::pair{&a.sizeLabelColor, defaults.sizeLabelColor}})
        if (!colour->isValid())
            *colour = fallback;
    return a;
}

// Draws the strip text onto a plain background: a folder's name centred, or a file's size at the
// left and its type ending at column 115. Without positive frame counts "N/A" takes the type's
// place and the size is left out. drawInfoStrip relies on columns 2 and 115. A null item gives
// just the background.
QImage composeLabelPicture(const TMyMCThumbnail* item, const TThumbAppearance& a)
{
    QImage label(kLabelWidth, kLabelHeight, QImage::Format_RGB32);
    label.fill(a.backgroundColor);
    if (!item)
        return label;
    QPainter p(&label);
    p.setPen(a.sizeLabelColor);
    p.setClipRect(label.rect());
    if (item->IsFolder) {
        const QFont font = labelFont(8);
        const QFontMetrics m = labelMetrics(font);
        const QString text = item->DisplayName.isEmpty() ? item->ItemName : item->DisplayName;
        const int x = std::max(int(std::lround((kLabelWidth - m.horizontalAdvance(text)) / 2.0)), 0);
        p.setFont(font);
        p.drawText(x, m.ascent(), text);
        return label;
    }
    const QFont font = labelFont(7);
    const QFontMetrics m = labelMetrics(font);
    p.setFont(font);
    if (item->FrameCount <= 0 || item->FrameValid <= 0) {
        const QString na = QStringLiteral("N/A");
        p.drawText(115 - m.horizontalAdvance(na), m.ascent(), na);
        return label;
    }
    p.drawText(2, m.ascent(), FormatFileSize(QString(), item->FileSize));
    if (item->ImageType >= 0 && item->ImageType < a.typeNames.size()) {
        const QString type = a.typeNames.at(item->ImageType);
        p.drawText(115 - m.horizontalAdvance(type), m.ascent(), type);
    }
    return label;
}

// Returns the text unchanged when it fits, else a prefix with dots. The loop tests n + 1
// characters but keeps n, so the result is one character shorter than what would fit. With 6-pixel
// characters, 9-pixel dots and width 120, the main list's limit of 119 keeps 17 characters, and
// the other list's 115 keeps 16.
QString shortenCaption(const QString& text, const QFontMetrics& metrics, int width, TThumbList list)
{
    const int fitLimit = list == TThumbList::Main ? width - 1 : width;
    if (metrics.horizontalAdvance(text) <= fitLimit)
        return text;
    const int shortenLimit = list == TThumbList::Main ? width - 1 : width - 5;
    // Longest prefix p with width(p + next character + "...") within the limit.
    int keep = -1;
    for (int n = 0; n < text.size(); ++n) {
        if (metrics.horizontalAdvance(text.left(n + 1) + kEllipsis) > shortenLimit)
            break;
        keep = n;
    }
    if (keep < 0)
        return QString();
    return text.left(keep) + kEllipsis;
}

// Builds the tip with a leading @ and carriage returns between its parts, which
// thumbTipDisplayText turns into display form. FolderPath and name are joined as they stand, so
// the separator has to be in FolderPath already. A folder without a positive date shows none.
QString thumbInfoTip(const TMyMCThumbnail& item)
{
    const QChar cr(u'\r');
    QString tip(QLatin1Char('@'));
    if (item.IsFolder) {
        tip += item.FolderPath + item.ItemName;
        if (item.FileDate > 0)
            tip += cr + dateText(item.FileDate);
        return tip;
    }
    tip += item.ItemName + cr + dateText(item.FileDate) + cr + QString::number(item.FrameCount) + QStringLiteral(" fs")
           + cr + FormatFileSize(QStringLiteral(" "), item.FileSize);
    return tip;
}

QString thumbTipDisplayText(const QString& tip)
{
    QString text = tip.startsWith(QLatin1Char('@')) ? tip.mid(1) : tip;
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

void drawThumbnailItem(QPainter& painter, TMyMCThumbnail& item, const TThumbCellState& state,
                       const TThumbCellLayout& layout, const TThumbAppearance& appearance, const QFont& listFont,
                       TThumbList list)
{
    try {
        const QRect icon = layout.iconRect(state.cell);
        const int smallest = list == TThumbList::Main ? 30 : 20;
        if (icon.width() < smallest || (list == TThumbList::Main && icon.height() < 30))
            return;
        const QRect inner = icon.adjusted(4, 4, -4, -4);
        // The frame comes first because it fills its inside and would cover the rest.
        drawFrame(painter, inner, state, appearance);
        // An exception from the picture costs only the picture; strip and caption are still drawn.
        // The outer handler keeps anything else from escaping into Qt's paint code, which does not
        // support exceptions passing through.
        try {
            drawPicture(painter, inner, item, layout);
        } catch (...) {
        }
        drawInfoStrip(painter, inner, item, layout, appearance);
        drawCaption(painter, item, state, layout, appearance, listFont, list);
    } catch (...) {
    }
}

namespace {

// Handles only the steps that cross a row end. With 4 columns, right from item 3 lands on item 4,
// whose left edge is smaller, so the move counts as a wrap. True means the key is dealt with;
// false leaves ordinary steps, other view modes and left at the first item to the caller.
bool moveInRow(QListView* view, Qt::KeyboardModifiers modifiers, int direction)
{
    if (!view || view->viewMode() != QListView::IconMode || !view->model() || !view->selectionModel())
        return false;
    const QModelIndex current = view->currentIndex();
    if (!current.isValid())
        return false;
    const int i = current.row();
    const int last = view->model()->rowCount(current.parent()) - 1;
    if (direction > 0 && i >= last)
        return true; // the last item: nothing to move to, and the view must not beep or wrap
    if (direction < 0 && i <= 0)
        return false;
    const QModelIndex target = current.siblingAtRow(i + direction);
    const QRect from = view->visualRect(current);
    const QRect to = view->visualRect(target);
    const bool wraps = direction > 0 ? to.left() < from.left() : to.left() > from.left();
    if (!wraps)
        return false;

    QItemSelectionModel* selection = view->selectionModel();
    // Drops flags such as KeypadModifier, which some platforms set for arrow keys, so the exact
    // comparisons below still match.
    modifiers &= Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (modifiers == Qt::NoModifier) {
        selection->clearSelection();
        selection->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
        view->scrollTo(target);
    } else if (modifiers == Qt::ControlModifier) {
        selection->setCurrentIndex(target, QItemSelectionModel::NoUpdate);
        view->scrollTo(target);
    } else if (modifiers == Qt::ShiftModifier) {
        // Only the current item moves at first. A target already selected means the selection is
        // shrinking, so the item being left is deselected; otherwise the target joins. With items
        // 3 and 4 selected and 4 current, moving left deselects 4.
        selection->setCurrentIndex(target, QItemSelectionModel::NoUpdate);
        if (selection->isSelected(target))
            selection->select(current, QItemSelectionModel::Deselect);
        else
            selection->select(target, QItemSelectionModel::Select);
        view->scrollTo(target);
    }
    view->viewport()->update(view->visualRect(target));
    return true;
}

} // namespace

bool thumbMoveRight(QListView* view, Qt::KeyboardModifiers modifiers) { return moveInRow(view, modifiers, +1); }

bool thumbMoveLeft(QListView* view, Qt::KeyboardModifiers modifiers) { return moveInRow(view, modifiers, -1); }

// The delegate fills the cells from its own appearance while the palette colours the space around
// them, so both need the same values.
void applyThumbAppearance(QAbstractItemView* view, const TThumbAppearance& appearance)
{
    if (!view)
        return;
    QPalette palette = view->palette();
    palette.setColor(QPalette::Base, appearance.backgroundColor);
    palette.setColor(QPalette::Window, appearance.backgroundColor);
    palette.setColor(QPalette::Text, appearance.textColor);
    view->setPalette(palette);
    view->viewport()->update();
}

TThumbnailDelegate::TThumbnailDelegate(TThumbList list, QObject* parent) : QStyledItemDelegate(parent), m_list(list) {}

TMyMCThumbnail* TThumbnailDelegate::itemOf(const QModelIndex& index) const
{
    if (!index.isValid())
        return nullptr;
    // An accessor, when set, replaces the model lookup. Otherwise the role must hold a void
    // pointer made from a TMyMCThumbnail pointer, since the cast back is unchecked; a missing
    // value gives null, which the callers test.
    if (m_accessor)
        return m_accessor(index);
    return static_cast<TMyMCThumbnail*>(index.data(kListItemRole).value<void*>());
}

namespace {
// Small icons and the report are drawn by the view itself.
bool inThumbnailView(const QWidget* widget)
{
    const auto* list = qobject_cast<const QListView*>(widget);
    return list && list->viewMode() == QListView::IconMode;
}
} // namespace

void TThumbnailDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!inThumbnailView(option.widget)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // While suspended the cell is left untouched, without even its background.
    if (m_suspended && m_suspended())
        return;
    TMyMCThumbnail* item = itemOf(index);
    if (!item || !painter)
        return;
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    TThumbCellState state;
    state.cell = option.rect;
    state.selected = option.state.testFlag(QStyle::State_Selected);
    // The view's current index is used because State_HasFocus goes away when the view loses
    // keyboard focus, and the thick frame would vanish with it.
    state.focused = view ? view->currentIndex() == index : option.state.testFlag(QStyle::State_HasFocus);
    state.editing = option.state.testFlag(QStyle::State_Editing);
    painter->save();
    painter->fillRect(option.rect, m_appearance.backgroundColor);
    drawThumbnailItem(*painter, *item, state, m_layout, m_appearance, option.font, m_list);
    painter->restore();
}

QSize TThumbnailDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!inThumbnailView(option.widget))
        return QStyledItemDelegate::sizeHint(option, index);
    return m_layout.iconSpacing;
}

bool TThumbnailDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                   const QModelIndex& index)
{
    if (!event || !view || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    if (!inThumbnailView(view)) {
        QToolTip::hideText(); // outside the thumbnail view the tip is empty
        return true;
    }
    const TMyMCThumbnail* item = itemOf(index);
    if (!item) {
        QToolTip::hideText();
        return true;
    }
    // Placed beside the thumbnail rather than under the mouse, so it never covers the picture.
    const QRect icon = m_layout.iconRect(option.rect);
    const QPoint at = view->viewport()->mapToGlobal(QPoint(icon.right() + 2, icon.top()));
    // The cell's rectangle makes the tip vanish once the mouse leaves the cell.
    QToolTip::showText(at, thumbTipDisplayText(thumbInfoTip(*item)), view->viewport(), option.rect);
    return true;
}
