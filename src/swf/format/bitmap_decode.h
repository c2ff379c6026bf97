#pragma once
// Decoders for the bitmap character tags: JPEG (with or without shared tables, with an alpha
// plane), embedded PNG/GIF, and zlib-packed lossless pixels.

#include <QByteArray>
#include <QImage>

#include <cstddef>
#include <cstdint>

namespace swf {

// Each takes the tag body AFTER the 16-bit character id. Returns a Format_ARGB32_Premultiplied
// image, or a null QImage on bad/oversized data. Never throws, never reads out of bounds.
QImage decodeDefineBits(const uint8_t* data, size_t len, const QByteArray& jpegTables); // tag 6
QImage decodeDefineBitsJpeg2(const uint8_t* data, size_t len);                          // tag 21
QImage decodeDefineBitsJpeg3(const uint8_t* data, size_t len, bool jpeg4);              // tags 35, 90
QImage decodeDefineBitsLossless(const uint8_t* data, size_t len, int version);          // tags 20 (1), 36 (2)
constexpr int kMaxBitmapSide = 8192;

} // namespace swf
