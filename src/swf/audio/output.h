#pragma once
// Where a player's mix goes. A real-time output pulls the mix from its own thread at the sound
// device's pace; any other output is fed by the player, one timeline frame of samples per frame
// run, which keeps offline renders exact and lets sounds end (and report it) with no device.

#include "swf/audio/mixer.h"

#include <QString>

#include <memory>
#include <vector>

namespace swf::audio {

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // Starts taking the mix of `mixer` (null: stops).
    virtual void attach(std::shared_ptr<Mixer> mixer) = 0;
    // True while the output pulls the mix on its own clock.
    virtual bool realTime() const { return false; }
    // Called by the player when not realTime(): `frames` stereo frames of time have passed.
    virtual void advance(size_t frames) = 0;
};

// Mixes and drops: sounds still run their course, nothing is heard.
class NullOutput final : public AudioOutput {
public:
    void attach(std::shared_ptr<Mixer> mixer) override { mixer_ = std::move(mixer); }
    void advance(size_t frames) override;

private:
    std::shared_ptr<Mixer> mixer_;
    std::vector<int16_t> scratch_;
};

// Collects the whole mix in memory, deterministically (for tools and tests).
class OfflineOutput final : public AudioOutput {
public:
    // Twenty minutes of stereo at most; later samples are dropped.
    static constexpr size_t kMaxFrames = size_t(kOutputRate) * 60 * 20;

    void attach(std::shared_ptr<Mixer> mixer) override { mixer_ = std::move(mixer); }
    void advance(size_t frames) override;

    const std::vector<int16_t>& samples() const { return samples_; } // interleaved stereo
    size_t frames() const { return samples_.size() / 2; }
    // A 16-bit stereo 44.1 kHz WAVE file; false when it cannot be written.
    bool writeWav(const QString& path) const;

private:
    std::shared_ptr<Mixer> mixer_;
    std::vector<int16_t> samples_;
};

// The desktop's sound server (libpulse, on its own thread, about 50 ms of buffer). Null when this
// build has no libpulse. With no server reachable it stays silent and fed like NullOutput.
std::unique_ptr<AudioOutput> makeSystemOutput(const char* streamName = "Lumenkite");

} // namespace swf::audio
