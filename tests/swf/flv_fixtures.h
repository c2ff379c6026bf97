#pragma once
// Small FLV files for the video tests: Screen Video frames of one colour, written by hand.

#include <QByteArray>
#include <QColor>

#include <cstdint>

namespace flvtest {

inline QByteArray be(uint32_t v, int bytes)
{
    QByteArray b;
    for (int i = bytes - 1; i >= 0; --i)
        b.append(char((v >> (8 * i)) & 0xFF));
    return b;
}

inline QByteArray tag(int type, uint32_t ms, const QByteArray& body)
{
    return QByteArray(1, char(type)) + be(uint32_t(body.size()), 3) + be(ms & 0xFFFFFF, 3)
           + QByteArray(1, char(ms >> 24)) + QByteArray(3, '\0') + body + be(uint32_t(body.size() + 11), 4);
}

inline QByteArray header() { return QByteArray("FLV\x01\x01\0\0\0\x09", 9) + be(0, 4); }

// One Screen Video frame of `size` x `size` pixels (at most 16: one block) in one colour; without
// a colour, an inter frame that changes nothing.
inline QByteArray screenFrame(int size, const QColor* colour)
{
    QByteArray body = be(uint32_t(size), 2) + be(uint32_t(size), 2); // block size 16, picture size
    if (!colour)
        return body + be(0, 2);
    QByteArray pixels;
    for (int i = 0; i < size * size; ++i) {
        pixels += char(colour->blue());
        pixels += char(colour->green());
        pixels += char(colour->red());
    }
    const QByteArray zlib = qCompress(pixels).mid(4); // without Qt's length prefix
    return body + be(uint32_t(zlib.size()), 2) + zlib;
}

// A video tag of Screen Video: a key frame in `colour`, or an inter frame that keeps the picture.
inline QByteArray screenTag(uint32_t ms, int size, const QColor* colour)
{
    const char flags = char((colour ? 0x10 : 0x20) | 3);
    return tag(9, ms, QByteArray(1, flags) + screenFrame(size, colour));
}

} // namespace flvtest
