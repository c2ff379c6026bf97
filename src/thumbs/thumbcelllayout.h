#pragma once

#include <QRect>
#include <QSize>

class QListView;

// The cell geometry of the thumbnail view for one thumbnail size.
struct TThumbCellLayout {
    QSize thumbSize{120, 90};
    QSize iconSpacing{138, 145}; // one cell of the view
    QSize imageSize{120, 120};   // the picture area of a cell (the icon rectangle is 4 higher)
    int fullScreenStripHeight = 225;
    int pictureTop = 8; // picture offset below the frame's inner top edge

    // Where a cell's parts lie, given the cell's rectangle in the view.
    QRect iconRect(const QRect& cell) const;
    QRect labelRect(const QRect& cell) const;
};

// Thumbnail size of a size index: 0..4 for 60 x 45 .. 200 x 150; anything else is index 2.
QSize thumbSizeForIndex(int index);

// The layout of a thumbnail width (60, 80, 120, 160 or 200; others use 120). With file names
// hidden the cells lose the 12 pixels of their caption line.
TThumbCellLayout thumbCellLayout(int thumbWidth, bool fileNamesHidden);

// Puts a list view into the thumbnail grid of the layout: icon mode, static, wrapping, fixed cells.
void applyThumbCellLayout(QListView* view, const TThumbCellLayout& layout);
