#pragma once

#include <QByteArray>
#include <QImage>

// Thumbnail pictures as JPEG streams, through libjpeg(-turbo).

// Baseline JPEG of the image (alpha is dropped, transparent parts come out as drawn on black).
// Empty result for a null image or when the encoder fails.
QByteArray EncodeJpeg(const QImage& image, int quality = 80);

// Decodes a JPEG stream into an RGB32 image. Returns false, leaving `image` untouched, for an
// empty, truncated or otherwise undecodable stream and for pictures larger than kMaxJpegPixels.
bool DecodeJpeg(const QByteArray& bytes, QImage& image);

// Cached thumbnails are small; anything bigger than this is refused rather than allocated.
inline constexpr qint64 kMaxJpegPixels = 4096LL * 4096LL;
