/*
 * Builds the sound tags of a test movie as byte arrays, using the Writer and makeTag of
 * swfbuilder.h. Samples from sine() go through pcm16() or encodeAdpcm(), and the result becomes
 * the data of defineSound() or soundStreamBlock(). The codec, rate and channel arguments only fill
 * in the format byte, so the caller must keep them in step with how the data was made. A start tag
 * finds its sound by the id given to defineSound().
 */
#pragma once
// Sound tags for test movies: DefineSound, StartSound, stream heads and blocks, button sounds,
// plus a small ADPCM encoder so tests can make ADPCM data of known content.

#include "swfbuilder.h"

#include <cmath>
#include <vector>

namespace swftest {

namespace soundtag {
constexpr int DefineSound = 14, StartSound = 15, DefineButtonSound = 17, SoundStreamHead = 18, SoundStreamBlock = 19,
              SoundStreamHead2 = 45, ExportAssets = 56, StartSound2 = 89;
}

// The header byte's two rate bits for 5512, 11025, 22050 and 44100 Hz.
inline int rateCode(int rate) { return rate <= 5512 ? 0 : rate <= 11025 ? 1 : rate <= 22050 ? 2 : 3; }

// Codec in the top four bits, then two rate bits, sample size and channels: codec 1 at 22050 Hz,
// 16-bit mono gives 0x1A.
inline uint8_t soundFormatByte(int codec, int rate, bool sixteenBit, bool stereo)
{
    return uint8_t((codec << 4) | (rateCode(rate) << 2) | (sixteenBit ? 2 : 0) | (stereo ? 1 : 0));
}

// sampleCount is written as given and not checked against the data; a stereo pair counts as one
// sample. The tag takes the long header whatever its size.
inline QByteArray defineSound(uint16_t id, int codec, int rate, bool sixteenBit, bool stereo, uint32_t sampleCount,
                              const QByteArray& data)
{
    Writer w;
    w.u16(id);
    w.u8(soundFormatByte(codec, rate, sixteenBit, stereo));
    w.u32(sampleCount);
    w.raw(data);
    return makeTag(soundtag::DefineSound, w.bytes(), true);
}

inline QByteArray pcm16(const std::vector<int16_t>& samples)
{
    Writer w;
    for (int16_t s : samples)
        w.s16(s);
    return w.bytes();
}

// The position counts samples at 44100 Hz whatever the sound's own rate, so 22050 is half a second
// in.
struct Envelope {
    uint32_t pos44;
    uint16_t left, right;
};

// An unset optional leaves out both the flag and the field, while one set to 0 is still written.
struct SoundInfoSpec {
    bool syncStop = false, noMultiple = false;
    std::optional<uint32_t> inPoint, outPoint;
    std::optional<uint16_t> loops;
    std::vector<Envelope> envelope;
};

inline void writeSoundInfo(Writer& w, const SoundInfoSpec& s)
{
    // The two reserved bits and six flags fill exactly one byte, so the fields after it start
    // aligned. Loops alone gives 0x04, in and out points together 0x03. The fields must follow in
    // the order below, which is the reverse of their flags.
    w.ub(0, 2);
    w.ub(s.syncStop, 1);
    w.ub(s.noMultiple, 1);
    w.ub(!s.envelope.empty(), 1);
    w.ub(s.loops.has_value(), 1);
    w.ub(s.outPoint.has_value(), 1);
    w.ub(s.inPoint.has_value(), 1);
    if (s.inPoint)
        w.u32(*s.inPoint);
    if (s.outPoint)
        w.u32(*s.outPoint);
    if (s.loops)
        w.u16(*s.loops);
    if (!s.envelope.empty()) {
        // The count is a single byte, so an envelope can hold at most 255 points.
        w.u8(uint8_t(s.envelope.size()));
        for (const Envelope& e : s.envelope) {
            w.u32(e.pos44);
            w.u16(e.left);
            w.u16(e.right);
        }
    }
}

inline QByteArray startSound(uint16_t id, const SoundInfoSpec& info = {})
{
    Writer w;
    w.u16(id);
    writeSoundInfo(w, info);
    return makeTag(soundtag::StartSound, w.bytes());
}

inline QByteArray soundStreamHead(int codec, int rate, bool sixteenBit, bool stereo, uint16_t samplesPerBlock,
                                  int16_t latencySeek = 0)
{
    Writer w;
    w.u8(soundFormatByte(3, rate, true, stereo)); // playback format
    w.u8(soundFormatByte(codec, rate, sixteenBit, stereo));
    w.u16(samplesPerBlock);
    // Only MP3 streams carry this field; for other codecs the argument is ignored.
    if (codec == 2)
        w.s16(latencySeek);
    return makeTag(soundtag::SoundStreamHead2, w.bytes());
}

inline QByteArray soundStreamBlock(const QByteArray& data) { return makeTag(soundtag::SoundStreamBlock, data, true); }

inline QByteArray exportAssets(const std::vector<std::pair<uint16_t, QByteArray>>& names)
{
    Writer w;
    w.u16(uint16_t(names.size()));
    for (const auto& [id, name] : names) {
        w.u16(id);
        w.string(name);
    }
    return makeTag(soundtag::ExportAssets, w.bytes());
}

// An ADPCM encoder (greedy: each code is the one whose decoded sample lands nearest), so tests can
// check that decoding gives back a close copy of a known signal. `channels` are interleaved.
inline QByteArray encodeAdpcm(const std::vector<int16_t>& samples, int channels, int bits)
{
    static const int steps[89] = {
        7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
        31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
        130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
        544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
        2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
        9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
    // Index changes by code magnitude, one row per code size from 2 to 5 bits; the row has an
    // entry for each magnitude without the sign bit.
    static const std::vector<std::vector<int>> tables = {{-1, 2},
                                                         {-1, -1, 2, 4},
                                                         {-1, -1, -1, -1, 2, 4, 6, 8},
                                                         {-1, -1, -1, -1, -1, -1, -1, -1, 1, 2, 4, 6, 8, 10, 13, 16}};
    const auto& table = tables[size_t(bits - 2)];
    // Mirrors one decoder step without touching the channel state, so candidate codes can be tried
    // freely. With 4 bits, index 8 (step 16) and code 5, the difference is 16 + 4 + 2 = 22 and the
    // index moves to 12; code 13 has the sign bit set and gives -22.
    auto decodeOne = [&](int pred, int index, int code, int* newIndex) {
        int step = steps[index];
        int mag = code & ((1 << (bits - 1)) - 1);
        // Magnitude bits weigh step, step/2, step/4, ... plus a final half-step rounding term.
        int diff = 0;
        int s = step;
        for (int b = bits - 2; b >= 0; --b) {
            if (mag & (1 << b))
                diff += s;
            s >>= 1;
        }
        diff += s;
        int v = (code & (1 << (bits - 1))) ? pred - diff : pred + diff;
        *newIndex = std::clamp(index + table[size_t(mag)], 0, 88);
        return std::clamp(v, -32768, 32767);
    };
    Writer w;
    w.ub(uint32_t(bits - 2), 2);
    // A trailing incomplete frame is dropped. The state arrays below allow one or two channels.
    const size_t frames = samples.size() / size_t(channels);
    int pred[2] = {0, 0}, index[2] = {0, 0};
    for (size_t i = 0; i < frames; ++i) {
        // Each block of 4096 frames opens with a raw sample and step index per channel. That frame
        // gets no code, hence the continue: 5000 mono frames make two headers and 4998 codes.
        if (i % 4096 == 0) {
            for (int c = 0; c < channels; ++c) {
                pred[c] = samples[i * channels + c];
                index[c] = std::min(index[c], 88);
                w.sb(pred[c], 16);
                w.ub(uint32_t(index[c]), 6);
            }
            continue;
        }
        for (int c = 0; c < channels; ++c) {
            int best = 0, bestErr = 1 << 30, bestIndex = 0, bestValue = 0;
            for (int code = 0; code < (1 << bits); ++code) {
                int ni = 0;
                int v = decodeOne(pred[c], index[c], code, &ni);
                int err = std::abs(v - samples[i * channels + c]);
                // The strict comparison keeps the lowest code on a tie.
                if (err < bestErr) {
                    bestErr = err;
                    best = code;
                    bestIndex = ni;
                    bestValue = v;
                }
            }
            w.ub(uint32_t(best), bits);
            // Carry on from the decoded value, not the source sample, so that the encoder stays in
            // step with a decoder and errors do not add up.
            pred[c] = bestValue;
            index[c] = bestIndex;
        }
    }
    return w.bytes();
}

// Channels are interleaved, as pcm16() and encodeAdpcm() take them, with the second at half
// amplitude so the two can be told apart. The amplitude must fit 16 bits. At a quarter of the rate
// the default gives 0, 12000, 0, -12000.
inline std::vector<int16_t> sine(size_t frames, double hz, int rate, double amplitude = 12000, int channels = 1)
{
    std::vector<int16_t> out;
    out.reserve(frames * size_t(channels));
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            out.push_back(
                int16_t(std::lround(amplitude * std::sin(2 * M_PI * hz * double(i) / rate) * (c ? 0.5 : 1.0))));
    return out;
}

} // namespace swftest
