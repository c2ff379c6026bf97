#pragma once
// The sound of one player: the one interface the runtime and the script machine call.
//
// - Timelines call runFrameSounds for every frame they show (not for frames replayed silently
//   while seeking), timelineHalted when they stop, clipRemoved when they leave the stage.
// - Buttons call buttonTransition on each state change.
// - Sound objects (attachSound/start/stop/setVolume/setPan/setTransform/position/duration/
//   onSoundComplete/loadSound) use the SoundObject calls below; `group` is the key of the clip
//   a Sound object targets (0 for the global one), `cookie` comes back from takeCompleted().
// - The player's clock calls elapse() with the time that passed; non-real-time outputs are fed
//   from it, so offline renders are exact.

#include "swf/audio/output.h"
#include "swf/audio/soundcache.h"
#include "swf/model/timeline.h"

#include <cmath>
#include <memory>
#include <unordered_map>

namespace swf::audio {

class PlayerAudio {
public:
    PlayerAudio(const SoundLibrary& library, double frameRate);
    ~PlayerAudio();
    PlayerAudio(const PlayerAudio&) = delete;
    PlayerAudio& operator=(const PlayerAudio&) = delete;

    // --- Output, levels, clock ----------------------------------------------------------------
    // Null output: a NullOutput (sounds run their course silently).
    void setOutput(std::shared_ptr<AudioOutput> output);
    AudioOutput& output() const { return *output_; }
    Mixer& mixer() const { return *mixer_; }
    void setVolume(double volume) { mixer_->setVolume(volume); }
    double volume() const { return mixer_->volume(); }
    // `ms` of time passed on the player's clock (at most kMaxElapseMs counts).
    void elapse(double ms);
    static constexpr double kMaxElapseMs = 10'000;
    // Cookies of Sound object channels that ended by themselves since the last call.
    std::vector<uint64_t> takeCompleted();

    // --- Timelines and buttons ----------------------------------------------------------------
    // The timeline of clip `clipKey` shows `frame`: starts its event sounds, and starts, continues
    // or moves its stream so that the stream plays the frame's block now.
    void runFrameSounds(const Timeline& timeline, int frame, uint64_t clipKey, int swfVersion);
    // The clip's timeline stopped: its stream stops (event sounds play on).
    void timelineHalted(uint64_t clipKey);
    // The clip left the stage: its stream stops.
    void clipRemoved(uint64_t clipKey);
    void buttonTransition(uint16_t buttonId, ButtonSoundsDef::Transition transition, uint64_t clipKey);
    // Every stream stops (a seek: each timeline starts its stream again at the frame it shows).
    void stopStreams();
    // stopAllSounds: every event sound and stream of the player.
    void stopAllSounds();
    // Starts a StartSound command (sync-stop, no-multiple, loops, envelope honoured).
    void startSound(const StartSoundCommand& command, uint64_t clipKey);

    // --- Sound objects ------------------------------------------------------------------------
    const SoundDef* exportedSound(const QString& linkageName) const { return library_.exported(linkageName); }
    const SoundDef* soundById(uint16_t id) const { return library_.sound(id); }
    std::shared_ptr<const PcmSound> decoded(const SoundDef& def) { return cache_.sound(def); }
    // start(offsetSeconds, loops) of a Sound object; 0 when it cannot play.
    Mixer::ChannelId startObjectSound(std::shared_ptr<const PcmSound> sound, uint16_t soundId, double offsetSeconds,
                                      int loops, uint64_t group, uint64_t cookie);
    // Sound.stop(): every event sound of the group (group 0: every event sound of the player);
    // Sound.stop(name): that sound in the group.
    void stopObjectSounds(uint64_t group, std::optional<uint16_t> soundId = std::nullopt);
    void setTransform(uint64_t group, const SoundTransform& t) { mixer_->setGroupTransform(group, t); }
    SoundTransform transform(uint64_t group) const { return mixer_->groupTransform(group); }
    double positionMs(Mixer::ChannelId channel) const { return mixer_->positionMs(channel); }
    // Sound.duration: the declared sample count at the declared rate, in whole milliseconds.
    static double durationMs(const SoundDef& def)
    {
        return def.format.rate > 0 ? std::round(double(def.sampleCount) * 1000.0 / def.format.rate) : 0;
    }
    // loadSound of a local MP3 file already read; null when it holds no audio.
    static std::shared_ptr<const PcmSound> decodeMp3File(const QByteArray& bytes);

    SoundCache& cache() { return cache_; }

private:
    struct StreamState {
        std::shared_ptr<const DecodedStream> stream;
        Mixer::ChannelId channel = 0;
        int expectedNext = -1;
    };

    const SoundLibrary& library_;
    double frameRate_;
    SoundCache cache_;
    std::shared_ptr<Mixer> mixer_;
    std::shared_ptr<AudioOutput> output_;
    std::unordered_map<uint64_t, StreamState> streams_;
    double owedFrames_ = 0;
};

} // namespace swf::audio
