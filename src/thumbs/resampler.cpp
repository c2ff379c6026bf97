/*
 * Resizes pictures, either with Qt's own smooth scaling or with a two-pass filter whose weights
 * are worked out beforehand for each axis. Fitting a picture into a box first derives the target
 * size, then picks the filter from the source's pixel count and hands both to the resampler. Both
 * paths work in premultiplied ARGB, and the result goes back to RGB32 when the source had no alpha
 * channel.
 */
#include "thumbs/resampler.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

double sinc(double x)
{
    // Limit value at the centre, where the formula would divide zero by zero.
    if (x == 0.0)
        return 1.0;
    const double px = kPi * x;
    return std::sin(px) / px;
}

double lanczos3(double x)
{
    x = std::fabs(x);
    return x < 3.0 ? sinc(x) * sinc(x / 3.0) : 0.0;
}

double tent(double x)
{
    x = std::fabs(x);
    return x < 1.0 ? 1.0 - x : 0.0;
}

// Weights of the source samples that make one destination sample.
struct Contribution {
    int first = 0;
    std::vector<float> weights;
};

// Precomputes the contributions of one axis. When reducing, the kernel is widened by the reduction
// factor so that every source pixel contributes (no aliasing).
std::vector<Contribution> contributions(int srcLen, int dstLen, TResampleFilter filter)
{
    const double radius = filter == TResampleFilter::Lanczos3 ? 3.0 : 1.0;
    const double scale = double(dstLen) / double(srcLen);
    const double stretch = scale < 1.0 ? 1.0 / scale : 1.0;
    const double support = radius * stretch;

    std::vector<Contribution> result(dstLen);
    for (int i = 0; i < dstLen; ++i) {
        // Maps the destination pixel's centre back to source coordinates. Halving 4 pixels to 2
        // with the tent filter gives scale 0.5, stretch 2 and support 2; pixel 0 is centred at
        // 0.5, reaches sources 0 to 2 and weighs them 0.75, 0.75 and 0.25.
        const double centre = (i + 0.5) / scale - 0.5;
        const int left = std::max(0, int(std::ceil(centre - support)));
        const int right = std::min(srcLen - 1, int(std::floor(centre + support)));
        Contribution& c = result[i];
        c.first = left;
        double sum = 0.0;
        for (int j = left; j <= right; ++j) {
            const double d = (j - centre) / stretch;
            const double w = filter == TResampleFilter::Lanczos3 ? lanczos3(d) : tent(d);
            c.weights.push_back(float(w));
            sum += w;
        }
        if (c.weights.empty()) {
            // Tiny enlargements can leave a sample between pixels with no weight: take the nearest.
            c.first = std::clamp(int(std::lround(centre)), 0, srcLen - 1);
            c.weights.push_back(1.0f);
            sum = 1.0;
        }
        // The kernel is cut off at the picture's edges, so the weights are divided by their sum to
        // total 1; otherwise a flat colour would change near the borders. The three weights above
        // become about 0.43, 0.43 and 0.14.
        for (float& w : c.weights)
            w = float(w / sum);
    }
    return result;
}

// Rounds before clamping; the negative Lanczos lobes can push a channel below 0 or above 255.
inline quint8 toByte(float v) { return quint8(std::clamp(int(std::lround(v)), 0, 255)); }

QImage separableResample(const QImage& source, QSize size, TResampleFilter filter)
{
    const QImage src = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int sw = src.width(), sh = src.height();
    const int dw = size.width(), dh = size.height();
    const auto across = contributions(sw, dw, filter);
    const auto down = contributions(sh, dh, filter);

    // Horizontal pass into floats, then the vertical pass into the result.
    std::vector<float> mid(size_t(dw) * sh * 4);
    // One row per source line, each with dw pixels of four floats in the order alpha, red, green,
    // blue. Values stay unrounded and unclamped here, so that only the final pass loses precision.
    for (int y = 0; y < sh; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        float* out = &mid[size_t(y) * dw * 4];
        for (int x = 0; x < dw; ++x) {
            const Contribution& c = across[x];
            float a = 0, r = 0, g = 0, b = 0;
            for (size_t k = 0; k < c.weights.size(); ++k) {
                const QRgb p = line[c.first + int(k)];
                const float w = c.weights[k];
                a += w * qAlpha(p);
                r += w * qRed(p);
                g += w * qGreen(p);
                b += w * qBlue(p);
            }
            out[x * 4 + 0] = a;
            out[x * 4 + 1] = r;
            out[x * 4 + 2] = g;
            out[x * 4 + 3] = b;
        }
    }

    QImage dst(size, QImage::Format_ARGB32_Premultiplied);
    std::vector<float> acc(size_t(dw) * 4);
    for (int y = 0; y < dh; ++y) {
        const Contribution& c = down[y];
        // The row buffer is shared by all destination lines and must start at zero for each.
        std::fill(acc.begin(), acc.end(), 0.0f);
        for (size_t k = 0; k < c.weights.size(); ++k) {
            const float w = c.weights[k];
            const float* row = &mid[size_t(c.first + int(k)) * dw * 4];
            for (int i = 0; i < dw * 4; ++i)
                acc[i] += w * row[i];
        }
        QRgb* line = reinterpret_cast<QRgb*>(dst.scanLine(y));
        for (int x = 0; x < dw; ++x) {
            const quint8 a = toByte(acc[x * 4 + 0]);
            // Lanczos overshoots; a premultiplied colour may never exceed its alpha.
            const quint8 r = std::min(toByte(acc[x * 4 + 1]), a);
            const quint8 g = std::min(toByte(acc[x * 4 + 2]), a);
            const quint8 b = std::min(toByte(acc[x * 4 + 3]), a);
            line[x] = qRgba(r, g, b, a);
        }
    }
    return dst;
}

} // namespace

QImage resampleImage(const QImage& source, QSize size, TResampleFilter filter)
{
    if (source.isNull() || size.isEmpty())
        return {};
    QImage result;
    if (filter == TResampleFilter::FastLinear)
        result = source.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                     .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    else
        result = separableResample(source, size, filter);
    if (!source.hasAlphaChannel())
        result = result.convertToFormat(QImage::Format_RGB32);
    return result;
}

QSize fittedSize(QSize picture, QSize box)
{
    const int w = picture.width(), h = picture.height();
    if (w <= 0 || h <= 0 || (w <= box.width() && h <= box.height()))
        return picture;
    // Widened to 64 bits so the products cannot overflow. Into a 120 x 90 box, 300 x 600 tests 900
    // < 2400 and becomes 45 x 90, while 1600 x 1200 tests 4800 < 4800, fails and takes the box
    // width as 120 x 90.
    const qint64 lw = w, lh = h;
    if (lw * 3 < lh * 4) {
        const int newW = int(std::max<qint64>(1, std::llround(double(lw) * box.height() / lh)));
        return {newW, box.height()};
    }
    // A very flat picture such as 3000 x 1 would round to height 0, hence the minimum of 1.
    const int newH = int(std::max<qint64>(1, std::llround(double(lh) * box.width() / lw)));
    return {box.width(), newH};
}

TResampleFilter fitFilterFor(QSize picture)
{
    // An 800 x 600 source has 480000 pixels and already goes to fast linear; 799 x 600 still gets
    // Lanczos.
    return qint64(picture.width()) * picture.height() > 479999 ? TResampleFilter::FastLinear
                                                               : TResampleFilter::Lanczos3;
}

QImage fitIntoBox(const QImage& picture, QSize box)
{
    if (picture.isNull())
        return picture;
    const QSize target = fittedSize(picture.size(), box);
    if (target == picture.size())
        return picture;
    return resampleImage(picture, target, fitFilterFor(picture.size()));
}
