/*
 * Draws the folder picture once at 120 x 90 and resamples it for other widths, keeping each result
 * in a map behind a mutex. The quadrant layouts are given in pixels of the resampled picture,
 * numbered left to right and top to bottom. The drawing takes its two main colours from
 * folderQuadrantBackground, so a filled quadrant matches the folder around it.
 */
#include "thumbs/folderpictures.h"

#include "thumbs/resampler.h"

#include <QColor>
#include <QLinearGradient>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QPainterPath>

#include <map>

TFolderQuadrants folderQuadrantsFor(int thumbWidth)
{
    switch (thumbWidth) {
    case 60:
        return {{24, 18}, {QPoint(4, 3), QPoint(32, 3), QPoint(4, 23), QPoint(32, 23)}};
    case 80:
        return {{32, 24}, {QPoint(6, 5), QPoint(42, 5), QPoint(6, 31), QPoint(42, 31)}};
    case 160:
        return {{64, 48}, {QPoint(13, 10), QPoint(82, 10), QPoint(13, 63), QPoint(82, 63)}};
    case 200:
        return {{84, 63}, {QPoint(11, 10), QPoint(104, 10), QPoint(11, 78), QPoint(104, 78)}};
    default:
        return {{48, 36}, {QPoint(8, 8), QPoint(64, 8), QPoint(8, 48), QPoint(64, 48)}};
    }
}

QColor folderQuadrantBackground(int quadrant) { return quadrant < 2 ? QColor(252, 243, 148) : QColor(251, 221, 125); }

QImage basicFolderImage()
{
    // A manila folder: the back with its tab, and the front whose upper half is the light colour
    // and lower half the darker one, so that samples laid on the quadrants blend in.
    QImage image(120, 90, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    const QColor outline(176, 132, 38);
    QPainterPath back;
    back.moveTo(3, 8);
    back.lineTo(3, 3);
    back.quadTo(3, 1, 5, 1);
    back.lineTo(40, 1);
    back.lineTo(46, 6);
    back.lineTo(114, 6);
    back.quadTo(117, 6, 117, 9);
    back.lineTo(117, 86);
    back.lineTo(3, 86);
    back.closeSubpath();
    p.setPen(QPen(outline, 1.0));
    p.setBrush(QColor(232, 190, 88));
    p.drawPath(back);

    const QRectF front(2.5, 5.5, 115, 83);
    QLinearGradient shade(front.topLeft(), front.bottomLeft());
    shade.setColorAt(0.0, QColor(253, 247, 170));
    shade.setColorAt(0.08, folderQuadrantBackground(0));
    // The colour changes between 0.49 and 0.51 of the 83 pixel height, from about y 46.2 to 47.8.
    // In the layout for 120 the upper quadrants end at 8 + 36 = 44 and the lower ones start at 48,
    // so the change falls between them.
    shade.setColorAt(0.49, folderQuadrantBackground(0));
    shade.setColorAt(0.51, folderQuadrantBackground(2));
    shade.setColorAt(0.94, folderQuadrantBackground(2));
    shade.setColorAt(1.0, QColor(236, 196, 96));
    p.setBrush(shade);
    p.drawRoundedRect(front, 3, 3);

    // A soft highlight along the top edge of the front.
    p.setPen(QPen(QColor(255, 252, 215), 1.0));
    p.drawLine(QPointF(5, 7), QPointF(115, 7));
    p.end();
    return image;
}

QImage baseFolderPicture(int thumbWidth)
{
    static QMutex mutex;
    static std::map<int, QImage> made;
    // Held while the picture is made, so two threads asking for a new width do not both make it.
    QMutexLocker lock(&mutex);
    auto it = made.find(thumbWidth);
    if (it != made.end())
        return it->second;

    const QImage basic = basicFolderImage();
    QImage picture = basic;
    // Zero and negative widths get the picture at its design size.
    if (thumbWidth > 0 && thumbWidth != basic.width()) {
        // Width 160 gives 90 * 160 / 120 = 120. The 64-bit product cannot overflow, and very small
        // widths still get one row.
        const int height = std::max(1, int(qint64(basic.height()) * thumbWidth / basic.width()));
        const auto filter = thumbWidth == 60 ? TResampleFilter::Lanczos3 : TResampleFilter::Linear;
        picture = resampleImage(basic, QSize(thumbWidth, height), filter);
    }
    made.emplace(thumbWidth, picture);
    return picture;
}
