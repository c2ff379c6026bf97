/*
 * Each decoder here ignores its arguments and returns a null QImage, so callers get no picture.
 */
#include "swf/bitmap_decode.h"

namespace swf {

QImage decodeDefineBits(const uint8_t*, size_t, const QByteArray&) { return {}; }
QImage decodeDefineBitsJpeg2(const uint8_t*, size_t) { return {}; }
QImage decodeDefineBitsJpeg3(const uint8_t*, size_t, bool) { return {}; }
QImage decodeDefineBitsLossless(const uint8_t*, size_t, int) { return {}; }

} // namespace swf
