/*
 * Supplies the fixed geometry of the thumbnail grid and applies it to a list view. A thumbnail
 * width selects a row of sizes, and from a cell's rectangle the picture area is taken off the top
 * with the caption getting what remains.
 */
#include "thumbs/thumbcelllayout.h"

#include <QListView>

QRect TThumbCellLayout::iconRect(const QRect& cell) const
{
    return QRect(cell.left(), cell.top(), iconSpacing.width(), imageSize.height() + 4);
}

QRect TThumbCellLayout::labelRect(const QRect& cell) const
{
    const QRect icon = iconRect(cell);
    // QRect::bottom() is the last row inside, hence the + 1. In a 138 x 145 cell at the origin the
    // icon ends at row 123 and the label gets rows 124 to 144, 21 high.
    return QRect(cell.left(), icon.bottom() + 1, iconSpacing.width(), std::max(0, cell.bottom() - icon.bottom()));
}

QSize thumbSizeForIndex(int index)
{
    switch (index) {
    case 0:
        return {60, 45};
    case 1:
        return {80, 60};
    case 3:
        return {160, 120};
    case 4:
        return {200, 150};
    default:
        return {120, 90};
    }
}

TThumbCellLayout thumbCellLayout(int thumbWidth, bool fileNamesHidden)
{
    const int h = fileNamesHidden ? 12 : 0;
    TThumbCellLayout l;
    switch (thumbWidth) {
    case 60:
        l = {{60, 45}, {78, 85 - h}, {60, 60}, 160, 5};
        break;
    case 80:
        l = {{80, 60}, {98, 110 - h}, {80, 87}, 193, 6};
        break;
    case 160:
        l = {{160, 120}, {178, 175 - h}, {160, 150}, 250, 8};
        break;
    case 200:
        l = {{200, 150}, {218, 205 - h}, {200, 180}, 280, 8};
        break;
    default:
        l = {{120, 90}, {138, 145 - h}, {120, 120}, 225, 8};
        break;
    }
    return l;
}

void applyThumbCellLayout(QListView* view, const TThumbCellLayout& layout)
{
    if (!view)
        return;
    view->setViewMode(QListView::IconMode);
    view->setMovement(QListView::Static);
    view->setFlow(QListView::LeftToRight);
    view->setWrapping(true);
    view->setResizeMode(QListView::Adjust);
    view->setUniformItemSizes(true);
    // The grid size already includes the gaps between thumbnails.
    view->setSpacing(0);
    view->setIconSize(layout.imageSize);
    view->setGridSize(layout.iconSpacing);
    view->doItemsLayout();
}
