#pragma once

#include <QImage>
#include <QPoint>
#include <QSize>

#include <array>

// Where the up to four movie samples sit on a folder picture of one thumbnail width.
struct TFolderQuadrants {
    QSize size;                    // size of one quadrant
    std::array<QPoint, 4> corners; // top-left corners of quadrants 0..3
};

// Quadrant layout of a thumbnail width (60, 80, 120, 160, 200); other widths use that of 120.
TFolderQuadrants folderQuadrantsFor(int thumbWidth);

// Background that fills a quadrant around a sample that does not cover it: the folder's light
// upper colour for quadrants 0 and 1, its darker lower colour for 2 and 3.
QColor folderQuadrantBackground(int quadrant);

// The plain folder picture at its design size of 120 x 90.
QImage basicFolderImage();

// The plain folder picture for a thumbnail width: 120 as designed, 60 reduced with Lanczos 3,
// 80, 160 and 200 with the linear filter, height following the aspect ratio. Made once per width
// and kept; safe to call from any thread.
QImage baseFolderPicture(int thumbWidth);
