// MP3 through libmpg123, fed from memory. The decoder's own gapless trimming is off: the movie
// says how many leading samples to drop (its seek samples), and stream blocks count on it.

#include "swf/audio/decode.h"

#ifdef LK_HAVE_MPG123
#include <mpg123.h>

#include <mutex>
#endif

#include <algorithm>

namespace swf::audio {

#ifdef LK_HAVE_MPG123

bool haveMp3Decoder() { return true; }

bool decodeMp3(const uint8_t* data, size_t len, PcmSound& out, size_t maxFrames)
{
    static std::once_flag initOnce;
    std::call_once(initOnce, [] { mpg123_init(); });
    int err = MPG123_OK;
    mpg123_handle* h = mpg123_new(nullptr, &err);
    if (!h)
        return false;
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    mpg123_param(h, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
    // Resync over damaged data, but never search without end.
    mpg123_param(h, MPG123_RESYNC_LIMIT, 4096, 0);
    mpg123_format_none(h);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    bool ok = mpg123_open_feed(h) == MPG123_OK;
    if (ok && len > 0)
        ok = mpg123_feed(h, data, len) == MPG123_OK;
    bool formatKnown = !out.samples.empty();
    int channels = out.channels;
    while (ok && out.frames() < maxFrames) {
        off_t frameNumber = 0;
        unsigned char* audio = nullptr;
        size_t bytes = 0;
        int r = mpg123_decode_frame(h, &frameNumber, &audio, &bytes);
        if (r == MPG123_NEW_FORMAT) {
            long rate = 0;
            int ch = 0, enc = 0;
            mpg123_getformat(h, &rate, &ch, &enc);
            // A stream keeps the format of its first frame; later changes are decoded as if equal.
            if (!formatKnown && rate > 0 && (ch == 1 || ch == 2)) {
                out.rate = int(rate);
                out.channels = channels = ch;
                formatKnown = true;
            }
            continue;
        }
        if (r != MPG123_OK)
            break; // needs more data (the end) or a hard error
        if (!audio || bytes == 0)
            continue;
        const auto* s = reinterpret_cast<const int16_t*>(audio);
        long rate = 0;
        int ch = channels, enc = 0;
        mpg123_getformat(h, &rate, &ch, &enc);
        size_t frames = bytes / (sizeof(int16_t) * size_t(ch));
        frames = std::min(frames, maxFrames - out.frames());
        for (size_t i = 0; i < frames; ++i) {
            if (ch == channels) {
                for (int c = 0; c < ch; ++c)
                    out.samples.push_back(s[i * ch + c]);
            } else if (ch == 1) { // mono frame inside a stereo stream
                out.samples.push_back(s[i]);
                out.samples.push_back(s[i]);
            } else { // stereo frame inside a mono stream
                out.samples.push_back(int16_t((s[2 * i] + s[2 * i + 1]) / 2));
            }
        }
    }
    mpg123_delete(h);
    return true;
}

#else

bool haveMp3Decoder() { return false; }

bool decodeMp3(const uint8_t*, size_t, PcmSound&, size_t) { return false; }

#endif

} // namespace swf::audio
