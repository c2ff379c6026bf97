/*
 * Compares a render with a reference picture pixel by pixel and draws the result as a third
 * picture. Both inputs are first flattened to opaque pictures of one format, so the loop can read
 * their rows as QRgb values and ignore alpha. The count of differing pixels is returned without a
 * verdict; the caller sets it against allowedOutliers.
 */
#include "image_compare.h"

#include <QPainter>

#include <algorithm>

namespace conformance {
namespace {

// Format_RGB32 stores each pixel as one QRgb, which the row casts in compareImages rely on.
QImage flatten(const QImage& image, QRgb background)
{
    QImage out(image.size(), QImage::Format_RGB32);
    out.fill(background);
    QPainter p(&out);
    p.drawImage(0, 0, image);
    return out;
}

} // namespace

qint64 allowedOutliers(qint64 pixels, int referenceMaxOutliers)
{
    // Adding 99 rounds the one percent up, so even a single pixel allows one outlier.
    return std::max<qint64>((pixels + 99) / 100, referenceMaxOutliers);
}

int channelThreshold(int referenceTolerance) { return std::max(24, referenceTolerance); }

Comparison compareImages(const QImage& actualIn, const QImage& expectedIn, int threshold, QRgb background)
{
    Comparison result;
    // The early result keeps total at 0, which differingPercent reports as 100.
    if (actualIn.isNull() || expectedIn.isNull() || actualIn.size() != expectedIn.size())
        return result;
    result.sizeMatches = true;
    const QImage actual = flatten(actualIn, background);
    const QImage expected = flatten(expectedIn, background);
    const int w = expected.width(), h = expected.height();
    result.total = qint64(w) * h;
    result.diff = QImage(w, h, QImage::Format_RGB32);

    for (int y = 0; y < h; ++y) {
        const QRgb* a = reinterpret_cast<const QRgb*>(actual.constScanLine(y));
        const QRgb* e = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
        QRgb* d = reinterpret_cast<QRgb*>(result.diff.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // The range starts inverted so that the first neighbour sets both ends; the loops
            // below clip the neighbourhood at the borders.
            int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
            for (int ny = std::max(0, y - 1); ny <= std::min(h - 1, y + 1); ++ny) {
                const QRgb* row = reinterpret_cast<const QRgb*>(expected.constScanLine(ny));
                for (int nx = std::max(0, x - 1); nx <= std::min(w - 1, x + 1); ++nx) {
                    const int c[3] = {qRed(row[nx]), qGreen(row[nx]), qBlue(row[nx])};
                    for (int k = 0; k < 3; ++k) {
                        lo[k] = std::min(lo[k], c[k]);
                        hi[k] = std::max(hi[k], c[k]);
                    }
                }
            }
            const int got[3] = {qRed(a[x]), qGreen(a[x]), qBlue(a[x])};
            bool accepted = true;
            for (int k = 0; k < 3; ++k)
                accepted = accepted && got[k] >= lo[k] - threshold && got[k] <= hi[k] + threshold;
            if (accepted) {
                // Grey runs from 40 to 125, so the full red of a differing pixel stands out.
                int grey = qGray(e[x]) / 3 + 40;
                d[x] = qRgb(grey, grey, grey);
            } else {
                ++result.differing;
                d[x] = qRgb(255, 0, 0);
            }
        }
    }
    return result;
}

} // namespace conformance
