#pragma once

#include <QImage>
#include <QSize>

// Picture resampling for thumbnails and folder pictures.
enum class TResampleFilter {
    FastLinear, // quick bilinear, for big pictures where quality matters less than time
    Lanczos3,   // sharp, for the usual reductions
    Linear,     // tent filter, for enlarging the base folder picture
};

// Resamples `source` to exactly `size`. Works on premultiplied ARGB so that transparent pixels do not
// bleed their colour into the edges. Returns a null image for a null source or an empty size.
// Pictures without alpha come back as RGB32, others as ARGB32_Premultiplied.
QImage resampleImage(const QImage& source, QSize size, TResampleFilter filter);

// Size a picture of `picture` size takes when fitted into `box` keeping its aspect ratio:
// unchanged when it already fits; otherwise the box height when the picture is narrower than 4:3
// (width * 3 < height * 4), else the box width, the other side following (at least 1 pixel).
QSize fittedSize(QSize picture, QSize box);

// The filter used for fitting: fast linear above 479999 source pixels, else Lanczos 3.
TResampleFilter fitFilterFor(QSize picture);

// Fits `picture` into `box` by the two rules above; a picture that already fits is returned as is.
QImage fitIntoBox(const QImage& picture, QSize box);
