#pragma once

#include "thumbs/mcthumbnail.h"
#include "thumbs/thumbcelllayout.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QStringList>
#include <QStyledItemDelegate>

#include <functional>

class QAbstractItemView;
class QListView;
class QPainter;
class QFontMetrics;
class TProgramSettings;

// Which list an item is drawn in: the main file list or the full-screen window's browser strip.
enum class TThumbList { Main, FullScreen };

// The appearance settings the drawing reads.
struct TThumbAppearance {
    int thumbnailBorder = 2; // 0 none, 1 rectangle, 2 round
    QColor borderColor{0xA0, 0xA0, 0xA0};
    QColor selectedBorderColor{0x31, 0x6A, 0xC5};
    QColor backgroundColor{0xEB, 0xEB, 0xEB};
    QColor textColor{Qt::black};
    QColor sizeLabelColor{0x50, 0x50, 0x50};
    bool fileNamesHidden = false;
    QStringList typeNames{QStringLiteral("N/A"), QStringLiteral("SWF")};

    static TThumbAppearance fromSettings(const TProgramSettings& settings);
};

// What the view knows about one cell.
struct TThumbCellState {
    QRect cell;           // the item's rectangle in the view
    bool focused = false; // the view's current item
    bool selected = false;
    bool editing = false; // the view is editing this item's name
};

// Draws one item: the frame (border by setting and state), the picture centred in it, the info
// strip under it and the shortened caption (cached in the item's LabelText or FullScreenLabelText).
// Never throws; an item that cannot be drawn keeps what was drawn so far.
void drawThumbnailItem(QPainter& painter, TMyMCThumbnail& item, const TThumbCellState& state,
                       const TThumbCellLayout& layout, const TThumbAppearance& appearance, const QFont& listFont,
                       TThumbList list);

// The 120 x 14 strip picture of an item (size and type of a movie, or a folder's name), on the
// list's background; only the background without an item.
QImage composeLabelPicture(const TMyMCThumbnail* item, const TThumbAppearance& appearance);

// The caption cut to fit `width`: the whole text when it fits, else the longest prefix that fits
// with the next character and "..." (the main list keeps 1 pixel spare, the full-screen list 5 for
// shortening), followed by "...".
QString shortenCaption(const QString& text, const QFontMetrics& metrics, int width, TThumbList list);

// The info tip of an item: "@" (the marker that asks for the tip next to the thumbnail), then the
// lines separated by carriage returns.
QString thumbInfoTip(const TMyMCThumbnail& item);
// The tip as shown: marker dropped, one line per carriage return.
QString thumbTipDisplayText(const QString& tip);

// Left and Right in the thumbnail view wrap between rows. They return whether the key was used;
// otherwise the view handles it.
bool thumbMoveRight(QListView* view, Qt::KeyboardModifiers modifiers);
bool thumbMoveLeft(QListView* view, Qt::KeyboardModifiers modifiers);

// The list's colours for the thumbnail view.
void applyThumbAppearance(QAbstractItemView* view, const TThumbAppearance& appearance);

// Draws the file list's items as thumbnails while the list view is in icon mode (other modes get
// the standard drawing, so one delegate can stay installed). The view gives each item a cell of the layout's
// icon spacing; the item's data object is found through the accessor (by default the file list
// model's ItemRole).
class TThumbnailDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using ItemAccessor = std::function<TMyMCThumbnail*(const QModelIndex&)>;

    explicit TThumbnailDelegate(TThumbList list, QObject* parent = nullptr);

    void setCellLayout(const TThumbCellLayout& layout) { m_layout = layout; }
    const TThumbCellLayout& cellLayout() const { return m_layout; }
    void setAppearance(const TThumbAppearance& appearance) { m_appearance = appearance; }
    const TThumbAppearance& appearance() const { return m_appearance; }
    void setItemAccessor(ItemAccessor accessor) { m_accessor = std::move(accessor); }
    // While it returns true nothing is drawn (the full-screen list hides behind its
    // "Retrieving information..." panel; the main list while a size change relayouts it).
    void setSuspended(std::function<bool()> suspended) { m_suspended = std::move(suspended); }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    TMyMCThumbnail* itemOf(const QModelIndex& index) const;

    TThumbList m_list;
    TThumbCellLayout m_layout;
    TThumbAppearance m_appearance;
    ItemAccessor m_accessor;
    std::function<bool()> m_suspended;
};
