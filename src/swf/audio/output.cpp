/*
 * Feeds mixers by hand for outputs without a clock of their own: advance calls mix on the caller's
 * thread, and the samples are either overwritten or collected for writeWav. Without an attached
 * mixer, advance does nothing.
 */
#include "swf/audio/output.h"

#include <QFile>

#include <algorithm>

namespace swf::audio {

void NullOutput::advance(size_t frames)
{
    if (!mixer_)
        return;
    // Fixed chunks keep the scratch buffer small however long the step is: 10000 frames are mixed
    // as 4096, 4096 and 1808.
    constexpr size_t kChunk = 4096;
    scratch_.resize(kChunk * 2);
    for (size_t done = 0; done < frames; done += kChunk)
        mixer_->mix(scratch_.data(), std::min(kChunk, frames - done));
}

void OfflineOutput::advance(size_t frames)
{
    if (!mixer_)
        return;
    const size_t have = samples_.size() / 2;
    const size_t keep = have < kMaxFrames ? std::min(frames, kMaxFrames - have) : 0;
    samples_.resize((have + keep) * 2);
    mixer_->mix(samples_.data() + have * 2, keep);
    if (keep < frames) { // past the bound: time still passes for the sounds
        NullOutput rest;
        rest.attach(mixer_);
        rest.advance(frames - keep);
    }
}

namespace {
void put16(QByteArray& b, uint16_t v)
{
    b.append(char(v & 0xff));
    b.append(char(v >> 8));
}
void put32(QByteArray& b, uint32_t v)
{
    put16(b, uint16_t(v));
    put16(b, uint16_t(v >> 16));
}
} // namespace

bool OfflineOutput::writeWav(const QString& path) const
{
    const uint32_t dataBytes = uint32_t(samples_.size() * 2);
    QByteArray h;
    h.append("RIFF");
    // The RIFF size leaves out its own first 8 bytes: a 44-byte header less 8 is 36, plus the
    // samples. kMaxFrames keeps the total well within 32 bits.
    put32(h, 36 + dataBytes);
    h.append("WAVEfmt ");
    put32(h, 16);
    put16(h, 1); // PCM
    put16(h, 2);
    put32(h, kOutputRate);
    put32(h, kOutputRate * 4);
    put16(h, 4);
    put16(h, 16);
    h.append("data");
    put32(h, dataBytes);
    QByteArray body;
    body.reserve(qsizetype(dataBytes));
    for (int16_t s : samples_)
        put16(body, uint16_t(s));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The flush is part of the result because QFile buffers writes, and a full disk may only show
    // up there.
    return f.write(h) == h.size() && f.write(body) == body.size() && f.flush();
}

} // namespace swf::audio
