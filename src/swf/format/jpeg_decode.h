#pragma once
// JPEG decoding for the bitmap tags, through libjpeg.

#include <QByteArray>
#include <QImage>

#include <cstddef>
#include <cstdint>

namespace swf {

// Rebuilds one clean JPEG stream out of SWF JPEG data: drops the stray end/start-of-image pairs
// that movies carry between a table block and the image (and the FF D9 FF D8 some files put in
// front), keeping a single SOI at the start and a single EOI at the end. `tables` (JPEGTables,
// may be empty) comes first. Returns an empty array when no marker structure is found.
QByteArray normalizeJpegStream(const uint8_t* tables, size_t tablesLen, const uint8_t* data, size_t len);

// Decodes a JPEG stream to an opaque Format_ARGB32_Premultiplied image. Grayscale, RGB, YCbCr,
// CMYK and YCCK sources are accepted. Returns a null image on bad data or a picture larger than
// `maxSide` on either side; a stream cut short yields what was decoded.
QImage decodeJpeg(const uint8_t* data, size_t len, int maxSide);

} // namespace swf
