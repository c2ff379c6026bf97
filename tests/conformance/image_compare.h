#pragma once
// How a render is compared with a reference picture made by another renderer.
//
// Both pictures are first composited over an opaque background. A pixel of the render is
// accepted when, in every channel, it lies within `threshold` of the range its reference pixel's
// 3x3 neighbourhood spans: anti-aliased edges that fall half a pixel apart, or coverage rounded
// differently, then do not count. A picture matches when the pixels not accepted are at most
// `allowedOutliers`.

#include <QImage>
#include <QRgb>

namespace conformance {

struct Comparison {
    bool sizeMatches = false;
    qint64 differing = 0; // pixels not accepted
    qint64 total = 0;
    QImage diff; // the reference dimmed to grey, with differing pixels in red

    double differingPercent() const { return total ? 100.0 * double(differing) / double(total) : 100.0; }
};

Comparison compareImages(const QImage& actual, const QImage& expected, int threshold, QRgb background);

// The outliers a picture of `pixels` may hold: the reference's own allowance, but never less
// than 1% of the picture.
qint64 allowedOutliers(qint64 pixels, int referenceMaxOutliers);

// Channel threshold: 24, or the reference's own tolerance when that is larger.
int channelThreshold(int referenceTolerance);

} // namespace conformance
