/*
 * Reads integers, fixed-point numbers, strings and bit fields through one moving position. Wider
 * integers are built on u8(), which does their bounds check, while block reads clamp to
 * remaining(). ubits() takes a whole byte and hands out its bits, so byte reads call align() to
 * drop leftovers. Nothing here clears the overrun flag.
 */
#include "swf/format/bitreader.h"

#include <algorithm>

namespace swf {

uint8_t BitReader::u8()
{
    align();
    if (pos_ >= len_) {
        overrun_ = true;
        return 0;
    }
    return data_[pos_++];
}

uint16_t BitReader::u16()
{
    uint16_t lo = u8();
    uint16_t hi = u8();
    return uint16_t(lo | (hi << 8));
}

uint32_t BitReader::u32()
{
    uint32_t lo = u16();
    uint32_t hi = u16();
    return lo | (hi << 16);
}

double BitReader::fixed8() { return s16() / 256.0; }

double BitReader::fixed16() { return int32_t(u32()) / 65536.0; }

uint32_t BitReader::encodedU32()
{
    uint32_t result = 0;
    for (int i = 0; i < 5; ++i) {
        uint32_t b = u8();
        // Seven bits per byte, lowest group first: AC 02 gives 44 + 256 = 300. Only the low four
        // bits of a fifth byte fit.
        result |= (b & 0x7f) << (7 * i);
        if (!(b & 0x80))
            break;
    }
    return result;
}

void BitReader::skip(size_t n)
{
    align();
    if (n > remaining()) {
        overrun_ = true;
        pos_ = len_;
        return;
    }
    pos_ += n;
}

QByteArray BitReader::bytes(size_t n)
{
    align();
    size_t take = std::min(n, remaining());
    QByteArray out(reinterpret_cast<const char*>(current()), qsizetype(take));
    pos_ += take;
    if (take < n)
        overrun_ = true;
    return out;
}

QString BitReader::string(int swfVersion)
{
    align();
    const uint8_t* start = current();
    size_t avail = remaining();
    size_t n = 0;
    while (n < avail && start[n] != 0)
        ++n;
    QString s = swfVersion >= 6 ? QString::fromUtf8(reinterpret_cast<const char*>(start), qsizetype(n))
                                : QString::fromLatin1(reinterpret_cast<const char*>(start), qsizetype(n));
    if (n < avail)
        pos_ += n + 1;
    else {
        pos_ = len_;
        overrun_ = true;
    }
    return s;
}

uint32_t BitReader::ubits(int n)
{
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) {
        if (bitCount_ == 0) {
            if (pos_ >= len_) {
                overrun_ = true;
                bitBuf_ = 0;
            } else {
                bitBuf_ = data_[pos_++];
            }
            bitCount_ = 8;
        }
        --bitCount_;
        v = (v << 1) | ((bitBuf_ >> bitCount_) & 1u);
    }
    return v;
}

int32_t BitReader::sbits(int n)
{
    if (n <= 0)
        return 0;
    uint32_t v = ubits(n);
    // Extends the sign: five bits 10110 are 22 and become -10. The n < 32 test avoids an undefined
    // full-width shift.
    if (n < 32 && (v & (1u << (n - 1))))
        v |= ~0u << n;
    return int32_t(v);
}

BitReader BitReader::sub(size_t n)
{
    align();
    size_t take = std::min(n, remaining());
    // The new reader has its own overrun flag, so running out inside it does not mark this one.
    BitReader r(current(), take);
    pos_ += take;
    if (take < n)
        overrun_ = true;
    return r;
}

} // namespace swf
