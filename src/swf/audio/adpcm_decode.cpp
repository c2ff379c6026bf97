// The format's ADPCM: IMA-style step adaptation with 2 to 5 bit codes, bit-packed without
// alignment. Every packet of 4096 samples per channel restarts from a stored sample and step index.

#include "swf/audio/decode.h"

#include <algorithm>

namespace swf::audio {
namespace {

constexpr int kStepSizes[89] = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// Step index change per code magnitude, for 2, 3, 4 and 5 bit codes.
constexpr int kIndex2[2] = {-1, 2};
constexpr int kIndex3[4] = {-1, -1, 2, 4};
constexpr int kIndex4[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
constexpr int kIndex5[16] = {-1, -1, -1, -1, -1, -1, -1, -1, 1, 2, 4, 6, 8, 10, 13, 16};
constexpr const int* kIndexTables[4] = {kIndex2, kIndex3, kIndex4, kIndex5};

// Most-significant-bit-first reader that knows how many bits are left.
class Bits {
public:
    Bits(const uint8_t* data, size_t len) : data_(data), bitsLeft_(uint64_t(len) * 8) {}
    uint64_t left() const { return bitsLeft_; }
    uint32_t take(int n)
    {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) {
            v = (v << 1) | ((data_[pos_ >> 3] >> (7 - (pos_ & 7))) & 1u);
            ++pos_;
        }
        bitsLeft_ -= uint64_t(n);
        return v;
    }

private:
    const uint8_t* data_;
    uint64_t pos_ = 0;
    uint64_t bitsLeft_;
};

struct ChannelState {
    int predictor = 0;
    int index = 0;
};

inline int16_t step(ChannelState& s, uint32_t code, int bits, const int* indexTable)
{
    const uint32_t signBit = 1u << (bits - 1);
    int stepSize = kStepSizes[s.index];
    // Each magnitude bit adds the step halved once more; half of the last step rounds the sum.
    int diff = 0;
    for (uint32_t bit = signBit >> 1; bit; bit >>= 1) {
        if (code & bit)
            diff += stepSize;
        stepSize >>= 1;
    }
    diff += stepSize;
    s.predictor = std::clamp((code & signBit) ? s.predictor - diff : s.predictor + diff, -32768, 32767);
    s.index = std::clamp(s.index + indexTable[code & (signBit - 1)], 0, 88);
    return int16_t(s.predictor);
}

} // namespace

void decodeAdpcm(const SoundFormat& format, const uint8_t* data, size_t len, PcmSound& out, size_t maxFrames)
{
    Bits in(data, len);
    if (in.left() < 2)
        return;
    const int bits = int(in.take(2)) + 2;
    const int* indexTable = kIndexTables[bits - 2];
    const int channels = format.channels();
    const uint64_t headerBits = uint64_t(22) * channels;
    const uint64_t frameBits = uint64_t(bits) * channels;
    ChannelState state[2];
    size_t frames = out.frames();
    while (frames < maxFrames && in.left() >= headerBits) {
        // Packet header: the first sample of each channel as is, then its step index.
        for (int c = 0; c < channels; ++c) {
            state[c].predictor = int16_t(in.take(16));
            state[c].index = std::min(int(in.take(6)), 88);
            out.samples.push_back(int16_t(state[c].predictor));
        }
        ++frames;
        for (int i = 0; i < 4095 && frames < maxFrames && in.left() >= frameBits; ++i, ++frames) {
            for (int c = 0; c < channels; ++c)
                out.samples.push_back(step(state[c], in.take(bits), bits, indexTable));
        }
    }
}

} // namespace swf::audio
