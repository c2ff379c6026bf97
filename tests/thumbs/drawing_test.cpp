/*
 * Checks thumbnail cells by painting them into memory images and reading single pixels back. The
 * drawing tests share one path: movieItem() and testAppearance() supply the input, draw() lays out
 * and paints one cell, and at() or regionHas() looks at the result. Pixel positions are worked out
 * from the same layout the painting used, so they hold at the different thumbnail widths. The
 * later tests cover the layout numbers, the info tip text, the delegate inside a real list view,
 * and the left and right keys wrapping between rows. Fonts and widgets are used throughout, so a
 * QApplication must exist before the tests run.
 */
#include "browser/filelistmodel.h"
#include "thumbs/thumbcelllayout.h"
#include "thumbs/thumbdrawing.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>

#include <functional>

namespace {

// The widths that thumbSizeForIndex() gives for indexes 0 to 4.
const int kWidths[] = {60, 80, 120, 160, 200};

// Each border state, the background and the two kinds of text get a colour of their own, so one
// pixel tells which of them was painted there.
TThumbAppearance testAppearance(int border)
{
    TThumbAppearance a;
    a.thumbnailBorder = border;
    a.borderColor = QColor(0, 0, 255);
    a.selectedBorderColor = QColor(255, 0, 255);
    a.backgroundColor = QColor(255, 255, 255);
    a.textColor = QColor(0, 0, 0);
    a.sizeLabelColor = QColor(0, 128, 0);
    return a;
}

// A movie item with its facts and picture filled in. ThumbReady is true, so the picture is drawn
// at its own size; a test that wants it scaled clears the flag. The fraction of FileDate is the
// time of day: .25 is 06:00.
TMyMCThumbnail movieItem(QSize picture, QColor colour)
{
    TMyMCThumbnail item;
    item.FolderPath = QStringLiteral("/movies/");
    item.ItemName = QStringLiteral("clip.swf");
    item.CaptionText = item.ItemName;
    item.FileSize = 123456;
    item.FileDate = 45000.25;
    item.ImageType = 1;
    item.FrameCount = 120;
    item.FrameValid = 1;
    item.ThumbReady = true;
    item.ThumbBitmap = QImage(picture, QImage::Format_RGB32);
    item.ThumbBitmap.fill(colour);
    return item;
}

// One painted cell together with the geometry needed to find things in it.
struct Drawn {
    QImage image;
    QRect inner; // the frame's rectangle
    TThumbCellLayout layout;
};

// Paints a single cell as the main list would. The item is not const because drawing stores the
// shortened caption in it.
Drawn draw(TMyMCThumbnail& item, int width, const TThumbAppearance& a, bool focused, bool selected)
{
    Drawn d;
    d.layout = thumbCellLayout(width, a.fileNamesHidden);
    d.image = QImage(d.layout.iconSpacing, QImage::Format_RGB32);
    // A new QImage has undefined contents, and the tests compare untouched pixels with the
    // background.
    d.image.fill(a.backgroundColor);
    TThumbCellState state;
    state.cell = d.image.rect();
    state.focused = focused;
    state.selected = selected;
    QPainter p(&d.image);
    drawThumbnailItem(p, item, state, d.layout, a, QApplication::font(), TThumbList::Main);
    // Painting must be finished before the image is handed back, as the painter would otherwise
    // still be active on it.
    p.end();
    // The frame lies 4 pixels inside the icon rectangle on each side.
    d.inner = d.layout.iconRect(state.cell).adjusted(4, 4, -4, -4);
    return d;
}

// Building a QColor from a QRgb ignores its alpha, so the result compares equal to plain opaque
// colours. The point must lie inside the image.
QColor at(const Drawn& d, int x, int y) { return QColor(d.image.pixel(x, y)); }

// True as soon as one pixel passes the test. Points outside the image are skipped, so the
// rectangle may overhang it; an empty rectangle gives false.
bool regionHas(const QImage& image, const QRect& r, const std::function<bool(QColor)>& test)
{
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (image.rect().contains(x, y) && test(QColor(image.pixel(x, y))))
                return true;
    return false;
}

TEST(ThumbDrawing, PictureIsCentredAtEverySize)
{
    for (const int width : kWidths) {
        const TThumbCellLayout layout = thumbCellLayout(width, false);
        // A picture narrower than the box: equal margins left and right inside the box.
        const QSize picture(layout.thumbSize.width() / 2, layout.thumbSize.height());
        TMyMCThumbnail item = movieItem(picture, Qt::red);
        const Drawn d = draw(item, width, testAppearance(1), false, false);
        // The picture box starts 5 pixels in from the frame. With the 4 pixels outside the frame
        // that makes 9 on each side, the 18 by which a cell is wider than its thumbnail.
        const int boxLeft = d.inner.left() + 5;
        const int boxTop = d.inner.top() + layout.pictureTop;
        // At width 120 the picture is 60 wide, so it starts (120 - 60) / 2 = 30 pixels into the
        // box.
        const int expectedLeft = boxLeft + (layout.thumbSize.width() - picture.width()) / 2;
        const int y = boxTop + picture.height() / 2;
        // Each edge is checked with a pair of neighbouring pixels, the last red and the first
        // white, so a shift by a single pixel fails.
        EXPECT_EQ(at(d, expectedLeft, y), QColor(Qt::red)) << width;
        EXPECT_EQ(at(d, expectedLeft - 1, y), QColor(Qt::white)) << width;
        EXPECT_EQ(at(d, expectedLeft + picture.width() - 1, y), QColor(Qt::red)) << width;
        EXPECT_EQ(at(d, expectedLeft + picture.width(), y), QColor(Qt::white)) << width;
        EXPECT_EQ(at(d, expectedLeft + 2, boxTop), QColor(Qt::red)) << width;
        EXPECT_EQ(at(d, expectedLeft + 2, boxTop - 1), QColor(Qt::white)) << width;
    }
}

TEST(ThumbDrawing, PictureNotYetFinalIsScaledIntoTheBox)
{
    TMyMCThumbnail item = movieItem(QSize(400, 300), Qt::red);
    // Without this the 400 x 300 picture would count as final and not be scaled.
    item.ThumbReady = false;
    const Drawn d = draw(item, 120, testAppearance(0), false, false);
    // 400 x 300 has the 4:3 shape of the 120 x 90 box, so scaled by 0.3 it fills the box exactly:
    // columns 0 to 119 and rows 0 to 89 are red, and column 120 is white again.
    const int left = d.inner.left() + 5, top = d.inner.top() + 8;
    EXPECT_EQ(at(d, left, top), QColor(Qt::red));
    EXPECT_EQ(at(d, left + 119, top + 89), QColor(Qt::red));
    EXPECT_EQ(at(d, left + 120, top + 45), QColor(Qt::white));
}

// Three pixels tell the borders apart. The edge gives the colour, a white corner under a coloured
// edge shows rounding, and the pixel 3 in separates the pens: a 2-pixel pen covers offsets 0 and
// 1, a 5-pixel pen 0 to 4. Wider pens must grow inwards, since the pixel left of the frame stays
// white in every case.
TEST(ThumbDrawing, BordersFollowSettingAndState)
{
    struct Case {
        int border;
        bool focused, selected;
        QColor edge;    // at the middle of the frame's left edge
        QColor corner;  // at the frame's top-left corner pixel
        QColor inside3; // 3 pixels in from the left edge (inside a 5-pixel pen only)
    };
    const QColor blue(0, 0, 255), magenta(255, 0, 255), white(Qt::white);
    const Case cases[] = {
        {0, false, false, white, white, white},     // no border at all
        {1, false, false, blue, blue, white},       // thin rectangle
        {2, false, false, blue, white, white},      // thin, round corners 16 x 16
        {1, false, true, magenta, magenta, white},  // selected: 2 wide
        {0, false, true, magenta, white, white},    // selected with no border setting: round 8 x 8
        {1, true, true, magenta, magenta, magenta}, // focused and selected: 5 wide
        {1, true, false, blue, blue, blue},         // focused only: normal colour, 5 wide
        {0, true, false, blue, white, blue},        // focused, round 3 x 3
    };
    for (const int width : kWidths) {
        for (const Case& c : cases) {
            // The small picture sits in the middle of the box, well away from the pixels probed
            // near the edge.
            TMyMCThumbnail item = movieItem(QSize(10, 10), Qt::red);
            const Drawn d = draw(item, width, testAppearance(c.border), c.focused, c.selected);
            // Half way down the edge, out of reach of the rounded corners.
            const int midY = d.inner.top() + d.inner.height() / 2;
            const QString what = QStringLiteral("width %1 border %2 focused %3 selected %4")
                                     .arg(width)
                                     .arg(c.border)
                                     .arg(c.focused)
                                     .arg(c.selected);
            EXPECT_EQ(at(d, d.inner.left(), midY), c.edge) << what.toStdString();
            EXPECT_EQ(at(d, d.inner.left(), d.inner.top()), c.corner) << what.toStdString();
            EXPECT_EQ(at(d, d.inner.left() + 3, midY), c.inside3) << what.toStdString();
            // Nothing is drawn outside the frame.
            EXPECT_EQ(at(d, d.inner.left() - 1, midY), white) << what.toStdString();
        }
    }
}

TEST(ThumbDrawing, InfoStripOnlyFromWidth80)
{
    const QColor green(0, 128, 0);
    // Smoothed text blends into the background, so an exact colour match could miss it. A
    // half-covered pixel of the label colour on white is about (128, 192, 128), which still leads
    // by 64.
    auto greenish = [](QColor c) { return c.green() > c.red() + 40 && c.green() > c.blue() + 40; };
    for (const int width : kWidths) {
        TMyMCThumbnail item = movieItem(QSize(10, 10), Qt::red);
        const Drawn d = draw(item, width, testAppearance(0), false, false);
        // The strip begins 9 pixels below the height of the picture box. At width 120 that is 99
        // below the frame's top, and the searched area runs from 97 to 110.
        const int y0 = d.inner.top() + d.layout.thumbSize.height() + 9;
        const QRect strip(d.inner.left(), y0 - 2, d.inner.width(), 14);
        // Width 60 must show no green at all; the four larger widths must.
        EXPECT_EQ(regionHas(d.image, strip, greenish), width >= 80) << width;
    }
    (void)green;
}

TEST(ThumbDrawing, LabelPictureTexts)
{
    const TThumbAppearance a = testAppearance(0);
    // Lists the columns holding at least one pixel that is not background. The scan runs left to
    // right and leaves a column at its first hit, so front() and back() are the left and right
    // ends of the text.
    auto inkColumns = [](const QImage& label) {
        std::vector<int> cols;
        for (int x = 0; x < label.width(); ++x)
            for (int y = 0; y < label.height(); ++y)
                if (QColor(label.pixel(x, y)) != QColor(Qt::white)) {
                    cols.push_back(x);
                    break;
                }
        return cols;
    };
    // A movie without frame facts shows "N/A" ending at 115.
    TMyMCThumbnail unknown = movieItem(QSize(1, 1), Qt::red);
    // A frame count of zero is what marks the facts as unknown.
    unknown.FrameCount = 0;
    const auto na = inkColumns(composeLabelPicture(&unknown, a));
    ASSERT_FALSE(na.empty());
    // Ink starting beyond 80 also proves that no size text was drawn on the left.
    EXPECT_GT(na.front(), 80);
    EXPECT_LE(na.back(), 115);
    // A known movie: size text from x 2, type name ending at 115.
    TMyMCThumbnail known = movieItem(QSize(1, 1), Qt::red);
    const auto both = inkColumns(composeLabelPicture(&known, a));
    ASSERT_FALSE(both.empty());
    EXPECT_LE(both.front(), 4);
    EXPECT_GE(both.back(), 105);
    EXPECT_LE(both.back(), 115);
    // No item: background only.
    EXPECT_TRUE(inkColumns(composeLabelPicture(nullptr, a)).empty());
}

TEST(ThumbDrawing, CaptionIsShortenedAndCached)
{
    const QFontMetrics m(QApplication::font());
    struct Case {
        QString text;
        int width;
    } cases[] = {{QStringLiteral("short.swf"), 120},
                 {QStringLiteral("a rather long movie name that cannot fit.swf"), 120},
                 {QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"), 60},
                 {QStringLiteral("WWW"), 4}};
    // Each text goes through both lists because their width limits differ.
    for (const Case& c : cases) {
        for (const TThumbList list : {TThumbList::Main, TThumbList::FullScreen}) {
            const QString s = shortenCaption(c.text, m, c.width, list);
            // The main list keeps one pixel free in both cases. The full-screen list lets a whole
            // caption use the full width but holds a shortened one 5 pixels below it: at width 120
            // the limits are 119 and 119 against 120 and 115.
            const int fitLimit = list == TThumbList::Main ? c.width - 1 : c.width;
            const int shortLimit = list == TThumbList::Main ? c.width - 1 : c.width - 5;
            if (m.horizontalAdvance(c.text) <= fitLimit) {
                EXPECT_EQ(s, c.text);
                continue;
            }
            // An empty caption is accepted only when not even one character plus the dots fits, as
            // can happen at width 4.
            if (s.isEmpty()) {
                EXPECT_GT(m.horizontalAdvance(c.text.left(1) + QStringLiteral("...")), shortLimit);
                continue;
            }
            ASSERT_TRUE(s.endsWith(QStringLiteral("...")));
            const QString prefix = s.chopped(3);
            ASSERT_TRUE(c.text.startsWith(prefix));
            // The longest prefix: with one more character it would not fit.
            EXPECT_LE(m.horizontalAdvance(c.text.left(prefix.size() + 1) + QStringLiteral("...")), shortLimit);
            // Together the two checks place the cut one character before the longest prefix that
            // fits: if 10 characters plus dots fit and 11 do not, the expected prefix has 9.
            EXPECT_GT(m.horizontalAdvance(c.text.left(prefix.size() + 2) + QStringLiteral("...")), shortLimit);
        }
    }

    TMyMCThumbnail item = movieItem(QSize(10, 10), Qt::red);
    item.CaptionText = QStringLiteral("a rather long movie name that cannot fit in any cell.swf");
    // Drawing for the main list fills its own cached caption and leaves the full-screen one empty.
    // The two cannot share a text, as their limits differ.
    draw(item, 120, testAppearance(0), false, false);
    EXPECT_TRUE(item.LabelText.endsWith(QStringLiteral("...")));
    EXPECT_TRUE(item.FullScreenLabelText.isEmpty());

    // With names hidden nothing is computed or drawn under the frame.
    TMyMCThumbnail hidden = movieItem(QSize(10, 10), Qt::red);
    TThumbAppearance a = testAppearance(0);
    a.fileNamesHidden = true;
    draw(hidden, 120, a, false, false);
    EXPECT_TRUE(hidden.LabelText.isEmpty());
}

// The folder name appears in the strip area below the picture box exactly when captions are
// hidden. The widths start at 80, the smallest at which a movie's strip is drawn.
TEST(ThumbDrawing, FolderNameStripOnlyWhileNamesHidden)
{
    auto greenish = [](QColor c) { return c.green() > c.red() + 40 && c.green() > c.blue() + 40; };
    for (const int width : {80, 120, 200}) {
        for (const bool hidden : {false, true}) {
            TMyMCThumbnail folder;
            folder.IsFolder = true;
            folder.ItemName = QStringLiteral("Sub");
            TThumbAppearance a = testAppearance(0);
            a.fileNamesHidden = hidden;
            const Drawn d = draw(folder, width, a, false, false);
            const int y0 = d.inner.top() + d.layout.thumbSize.height() + 9;
            EXPECT_EQ(regionHas(d.image, QRect(d.inner.left(), y0 - 2, d.inner.width(), 16), greenish), hidden)
                << width << " hidden " << hidden;
        }
    }
}

// Indexes outside 0 to 4, here 7 and -1, fall back to 120 x 90. A cell is 18 wider than its
// thumbnail and 40, 50 or 55 taller: 120 x 90 gives 138 x 145.
TEST(ThumbCellLayout, SpacingImageAndStripPerSize)
{
    struct Case {
        int index;
        QSize thumb, spacing, image;
        int strip;
    } cases[] = {
        {0, {60, 45}, {78, 85}, {60, 60}, 160},       {1, {80, 60}, {98, 110}, {80, 87}, 193},
        {2, {120, 90}, {138, 145}, {120, 120}, 225},  {3, {160, 120}, {178, 175}, {160, 150}, 250},
        {4, {200, 150}, {218, 205}, {200, 180}, 280}, {7, {120, 90}, {138, 145}, {120, 120}, 225},
        {-1, {120, 90}, {138, 145}, {120, 120}, 225},
    };
    for (const Case& c : cases) {
        const QSize thumb = thumbSizeForIndex(c.index);
        EXPECT_EQ(thumb, c.thumb) << c.index;
        const TThumbCellLayout shown = thumbCellLayout(thumb.width(), false);
        EXPECT_EQ(shown.iconSpacing, c.spacing);
        EXPECT_EQ(shown.imageSize, c.image);
        EXPECT_EQ(shown.fullScreenStripHeight, c.strip);
        const TThumbCellLayout hidden = thumbCellLayout(thumb.width(), true);
        // Hiding the names takes 12 pixels off the height and leaves the width alone, so 138 x 145
        // becomes 138 x 133.
        EXPECT_EQ(hidden.iconSpacing, c.spacing - QSize(0, 12));
    }
}

// The raw tip is a '@' marker followed by lines separated by '\r'. thumbTipDisplayText() drops the
// marker and puts '\n' between the lines.
TEST(ThumbInfoTip, MarkerAndLines)
{
    TMyMCThumbnail movie = movieItem(QSize(1, 1), Qt::red);
    movie.FileSize = 2048;
    const QString tip = thumbInfoTip(movie);
    ASSERT_TRUE(tip.startsWith(QLatin1Char('@')));
    const QStringList lines = tip.mid(1).split(QLatin1Char('\r'));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("clip.swf"));
    // The whole part of 45000.25 counts days and the quarter is six hours.
    EXPECT_EQ(lines[1], QStringLiteral("2023-03-15 06:00:00"));
    EXPECT_EQ(lines[2], QStringLiteral("120 fs"));
    // 2048 bytes divided by 1024, with two decimals.
    EXPECT_EQ(lines[3], QStringLiteral("2.00 KB"));
    EXPECT_EQ(thumbTipDisplayText(tip), lines.join(QLatin1Char('\n')));

    TMyMCThumbnail folder;
    folder.IsFolder = true;
    folder.FolderPath = QStringLiteral("/movies/");
    folder.ItemName = QStringLiteral("old");
    // A folder shows its full path, joined from FolderPath and ItemName, where a movie shows just
    // its name.
    EXPECT_EQ(thumbInfoTip(folder), QStringLiteral("@/movies/old")); // unknown date: one line
    folder.FileDate = 45000.5;
    EXPECT_EQ(thumbInfoTip(folder), QStringLiteral("@/movies/old\r2023-03-15 12:00:00"));
}

TEST(ThumbnailDelegate, DrawsTheModelsItemsInIconModeOnly)
{
    TFileListModel model;
    // The model shares this item instead of copying it, so the caption cached while painting can
    // be read back through this pointer.
    auto item = std::make_shared<TMyMCThumbnail>(movieItem(QSize(120, 90), Qt::red));
    model.SetItems({item});
    QListView view;
    view.setModel(&model);
    TThumbnailDelegate delegate(TThumbList::Main);
    const TThumbCellLayout layout = thumbCellLayout(120, false);
    // The delegate and the view must get the same layout: one places the drawing inside a cell,
    // the other sets the cell size.
    delegate.setCellLayout(layout);
    delegate.setAppearance(testAppearance(1));
    view.setItemDelegate(&delegate);
    applyThumbCellLayout(&view, layout);
    view.resize(400, 300);
    view.show();

    const QRect cell = view.visualRect(model.index(0, 0));
    ASSERT_EQ(cell.size(), layout.iconSpacing);
    // The centre is 4 to the frame, 5 to the box and half of 120 across, then 4, 8 and half of 90
    // down: (69, 57) from the cell's corner.
    const QPoint pictureCentre = cell.topLeft() + QPoint(4 + 5 + 60, 4 + 8 + 45);
    QImage shot = view.viewport()->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(pictureCentre)), QColor(Qt::red));
    EXPECT_EQ(QColor(shot.pixel(cell.topLeft() + QPoint(4, 60))), QColor(0, 0, 255)); // the frame
    EXPECT_FALSE(item->LabelText.isEmpty()); // the caption was drawn and cached

    view.setViewMode(QListView::ListMode); // small icons: the view's own drawing, no frame
    // Lays the rows out for the new mode before one is measured.
    view.doItemsLayout();
    const QRect row = view.visualRect(model.index(0, 0));
    EXPECT_LT(row.height(), layout.iconSpacing.height());
}

// Ten items in a view three cells wide, so the rows are 0-2, 3-5, 6-8 and 9. The tests call the
// key helpers directly and then look at the current item and the selection.
class RowWrapping : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int i = 0; i < 10; ++i)
            model.appendRow(new QStandardItem(QString::number(i)));
        view.setModel(&model);
        view.setSelectionMode(QAbstractItemView::ExtendedSelection);
        applyThumbCellLayout(&view, thumbCellLayout(60, false));
        // Room for three cells a row.
        view.resize(78 * 3 + view.frameWidth() * 2 + view.verticalScrollBar()->sizeHint().width() + 4, 400);
        view.show();
        view.doItemsLayout();
    }
    // Replaces the whole selection, so nothing from an earlier step is left over.
    void focus(int row)
    {
        view.selectionModel()->setCurrentIndex(model.index(row, 0), QItemSelectionModel::ClearAndSelect);
    }
    int current() const { return view.currentIndex().row(); }
    bool selected(int row) const { return view.selectionModel()->isSelected(model.index(row, 0)); }

    // Declared before the view so that it is destroyed after it.
    QStandardItemModel model;
    QListView view;
};

TEST_F(RowWrapping, RightAndLeftWrapBetweenRows)
{
    // Item 3 lying left of item 2 proves the row break the expectations below depend on.
    ASSERT_LT(view.visualRect(model.index(3, 0)).left(), view.visualRect(model.index(2, 0)).left())
        << "test grid is not three cells wide";
    focus(2);
    // True means the key was used up. Item 2 ends the first row, so the step goes to 3, the start
    // of the second.
    EXPECT_TRUE(thumbMoveRight(&view, Qt::NoModifier));
    EXPECT_EQ(current(), 3);
    EXPECT_TRUE(selected(3));
    EXPECT_FALSE(selected(2));

    focus(1); // not at a row end: left to the view
    EXPECT_FALSE(thumbMoveRight(&view, Qt::NoModifier));
    EXPECT_EQ(current(), 1);

    focus(9); // the last item: used, nothing moves
    EXPECT_TRUE(thumbMoveRight(&view, Qt::NoModifier));
    EXPECT_EQ(current(), 9);

    focus(3);
    EXPECT_TRUE(thumbMoveLeft(&view, Qt::NoModifier));
    EXPECT_EQ(current(), 2);
    focus(0); // the first item: left to the view
    EXPECT_FALSE(thumbMoveLeft(&view, Qt::NoModifier));
    // Inside a row a move left is the view's job as well.
    focus(4);
    EXPECT_FALSE(thumbMoveLeft(&view, Qt::NoModifier));
}

TEST_F(RowWrapping, ModifiersOnWrap)
{
    focus(2);
    // With Control only the current item moves; the selection stays on 2.
    EXPECT_TRUE(thumbMoveRight(&view, Qt::ControlModifier));
    EXPECT_EQ(current(), 3);
    EXPECT_TRUE(selected(2));
    EXPECT_FALSE(selected(3));

    focus(2);
    EXPECT_TRUE(thumbMoveRight(&view, Qt::ShiftModifier)); // extends the selection
    EXPECT_EQ(current(), 3);
    EXPECT_TRUE(selected(2));
    EXPECT_TRUE(selected(3));

    focus(3);
    // select() leaves the current item at 3, so the move starts there with both 2 and 3 selected.
    view.selectionModel()->select(model.index(2, 0), QItemSelectionModel::Select);
    EXPECT_TRUE(thumbMoveLeft(&view, Qt::ShiftModifier)); // back onto a selected item: shrinks
    EXPECT_EQ(current(), 2);
    EXPECT_FALSE(selected(3));
    EXPECT_TRUE(selected(2));
}

} // namespace
