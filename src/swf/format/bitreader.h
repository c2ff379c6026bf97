#pragma once
// Bounded little-endian byte and bit reader. Reading past the end never touches memory outside
// the buffer: it yields zeros and marks the reader as overrun, so parsers can finish a record
// and then decide what to keep.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace swf {

class BitReader {
public:
    BitReader() = default;
    BitReader(const uint8_t* data, size_t len) : data_(data), len_(len) {}

    bool overrun() const { return overrun_; }
    bool atEnd() const { return pos_ >= len_; }
    size_t pos() const { return pos_; }
    size_t size() const { return len_; }
    size_t remaining() const { return pos_ < len_ ? len_ - pos_ : 0; }
    const uint8_t* current() const { return data_ + (pos_ < len_ ? pos_ : len_); }

    uint8_t u8();
    uint16_t u16();
    int16_t s16() { return int16_t(u16()); }
    uint32_t u32();
    double fixed8();  // signed 8.8
    double fixed16(); // signed 16.16
    uint32_t encodedU32();
    void skip(size_t n);
    QByteArray bytes(size_t n);
    // Zero-terminated string; SWF 6+ strings are UTF-8, older ones use the system code page,
    // which we read as Latin-1.
    QString string(int swfVersion);

    // Bit fields read from the most significant bit of each byte. Any byte read aligns first.
    void align() { bitCount_ = 0; }
    uint32_t ubits(int n);
    int32_t sbits(int n);
    double fbits(int n) { return sbits(n) / 65536.0; }
    bool flag() { return ubits(1) != 0; }

    // A reader over the next `n` bytes (fewer if the buffer ends first); this reader skips them.
    BitReader sub(size_t n);

private:
    const uint8_t* data_ = nullptr;
    size_t len_ = 0;
    size_t pos_ = 0;
    uint8_t bitBuf_ = 0;
    int bitCount_ = 0;
    bool overrun_ = false;
};

} // namespace swf
