/*
 * Translates what timelines, buttons and Sound objects ask for into mixer requests, and passes
 * elapsed time to the output. Event sounds are started and then left to the mixer, while each
 * clip's stream keeps a StreamState by clip key, so the next frame can tell whether to let it run,
 * move it or restart it. A channel of 0 in that state means no stream is playing. Sounds that end
 * by themselves come back through takeCompleted as the cookies given at their start.
 */
#include "swf/audio/playeraudio.h"

#include "swf/format/tagcodes.h"

#include <algorithm>
#include <cmath>

namespace swf::audio {

PlayerAudio::PlayerAudio(const SoundLibrary& library, double frameRate)
    : library_(library), frameRate_(frameRate > 0.01 ? frameRate : 12.0), mixer_(std::make_shared<Mixer>())
{
    // Installs a NullOutput, so output_ is never null afterwards and elapse can use it unchecked.
    setOutput(nullptr);
}

PlayerAudio::~PlayerAudio()
{
    // The output's thread must let go of the mixer before it goes.
    if (output_)
        output_->attach(nullptr);
}

void PlayerAudio::setOutput(std::shared_ptr<AudioOutput> output)
{
    // The old output lets go first, otherwise two outputs could pull from one mixer and each would
    // get only part of the sound.
    if (output_)
        output_->attach(nullptr);
    output_ = output ? std::move(output) : std::make_shared<NullOutput>();
    output_->attach(mixer_);
}

void PlayerAudio::elapse(double ms)
{
    if (!(ms > 0))
        return;
    // A host that stalled for long does not owe the sounds all that time at once.
    owedFrames_ += std::min(ms, kMaxElapseMs) * kOutputRate / 1000.0;
    // Only whole frames are handed over and the fraction is kept, so rounding does not add up: 33
    // ms is 1455.3 frames, giving 1455 now and 0.3 towards the next call. The debt is also cleared
    // for a real-time output, so switching to a fed one later brings no backlog.
    const double whole = std::floor(owedFrames_);
    owedFrames_ -= whole;
    if (!output_->realTime() && whole > 0)
        output_->advance(size_t(whole));
}

std::vector<uint64_t> PlayerAudio::takeCompleted()
{
    std::vector<uint64_t> cookies;
    // Timeline and button sounds carry cookie 0, so their endings are dropped here.
    for (const auto& f : mixer_->takeFinished())
        if (f.cookie != 0)
            cookies.push_back(f.cookie);
    return cookies;
}

void PlayerAudio::startSound(const StartSoundCommand& command, uint64_t clipKey)
{
    const SoundDef* def =
        command.className.isEmpty() ? library_.sound(command.soundId) : library_.exported(command.className);
    if (!def)
        return;
    // Sync-stop is handled before decoding, since stopping needs only the id. It ends the sound in
    // all clips, not just this one.
    if (command.info.syncStop) {
        mixer_->stopSound(def->id);
        return;
    }
    if (command.info.noMultiple && mixer_->isSoundPlaying(def->id))
        return;
    PlayRequest req;
    req.sound = cache_.sound(*def);
    if (!req.sound)
        return;
    req.soundKey = def->id;
    req.group = clipKey;
    req.inPoint44 = command.info.inPoint.value_or(0);
    req.outPoint44 = command.info.outPoint;
    req.loops = std::max<int>(1, command.info.loops);
    req.envelope = command.info.envelope;
    mixer_->play(std::move(req));
}

void PlayerAudio::runFrameSounds(const Timeline& timeline, int frame, uint64_t clipKey, int swfVersion)
{
    if (frame < 0 || frame >= timeline.frameCount())
        return;
    const Frame& f = timeline.frames[size_t(frame)];
    bool hasBlock = false;
    for (const QByteArray& t : f.soundTags) {
        // The first byte of a stored tag is its code and the rest is its body, hence the reader's
        // offset of 1.
        const int code = uint8_t(t[0]);
        if (code == tag::SoundStreamBlock) {
            hasBlock = true;
        } else if (code == tag::StartSound || code == tag::StartSound2) {
            BitReader r(reinterpret_cast<const uint8_t*>(t.constData()) + 1, size_t(t.size() - 1));
            if (auto c = readStartSound(code, r, swfVersion))
                startSound(*c, clipKey);
        }
    }
    auto it = streams_.find(clipKey);
    // A frame without a block silences the stream but keeps its state, so the decoded stream is at
    // hand when blocks resume.
    if (!hasBlock) {
        if (it != streams_.end() && it->second.channel) {
            mixer_->stop(it->second.channel);
            it->second.channel = 0;
        }
        return;
    }
    if (it == streams_.end()) {
        // The cache is asked once per state, and a null result is remembered too, so a stream that
        // cannot be decoded is not tried again on each frame.
        it = streams_.emplace(clipKey, StreamState{}).first;
        it->second.stream = cache_.stream(timeline);
    }
    StreamState& s = it->second;
    if (!s.stream)
        return;
    const int64_t start = s.stream->startOf(frame);
    if (start < 0)
        return;
    // After frame 5 only frame 6 counts as continuing. A jump, a loop back or a repeated frame
    // restarts the stream at its block, as does a channel that has already ended.
    const bool continuing = s.channel && s.expectedNext == frame && mixer_->isActive(s.channel);
    s.expectedNext = frame + 1;
    if (continuing) {
        // Keep picture and sound within a frame of each other: a stream that drifted further
        // (a slow host, a device clock that runs apart) jumps back to the frame's block.
        const double at = mixer_->sourceFrame(s.channel);
        const double tolerance = s.stream->framesPerTimelineFrame(frameRate_);
        if (at >= 0 && std::abs(at - double(start)) > tolerance)
            mixer_->seekFrame(s.channel, double(start));
        return;
    }
    if (s.channel)
        mixer_->stop(s.channel);
    // The stream plays from a shared buffer without a copy: an aliasing pointer keeps the
    // decoded stream alive while its channel plays.
    PlayRequest req;
    req.sound = std::shared_ptr<const PcmSound>(s.stream, &s.stream->pcm);
    req.stream = true;
    req.group = clipKey;
    req.startMs = double(start) * 1000.0 / std::max(1, s.stream->pcm.rate);
    s.channel = mixer_->play(std::move(req));
}

// Keeps the state, unlike clipRemoved, so a timeline that resumes need not fetch its stream again.
void PlayerAudio::timelineHalted(uint64_t clipKey)
{
    auto it = streams_.find(clipKey);
    if (it != streams_.end() && it->second.channel) {
        mixer_->stop(it->second.channel);
        it->second.channel = 0;
    }
}

void PlayerAudio::clipRemoved(uint64_t clipKey)
{
    auto it = streams_.find(clipKey);
    if (it == streams_.end())
        return;
    if (it->second.channel)
        mixer_->stop(it->second.channel);
    streams_.erase(it);
}

void PlayerAudio::buttonTransition(uint16_t buttonId, ButtonSoundsDef::Transition transition, uint64_t clipKey)
{
    const ButtonSoundsDef* b = library_.buttonSoundsOf(buttonId);
    // The transition indexes the sounds array, so values outside 0 to 3 are turned away first.
    if (!b || transition < 0 || transition > 3)
        return;
    if (const auto& cmd = b->sounds[size_t(transition)])
        startSound(*cmd, clipKey);
}

void PlayerAudio::stopStreams()
{
    for (auto& [key, s] : streams_)
        if (s.channel)
            mixer_->stop(s.channel);
    streams_.clear();
}

// The states survive with channel 0, so a clip that plays on starts its stream again at its next
// frame with a block.
void PlayerAudio::stopAllSounds()
{
    mixer_->stopAll(true);
    for (auto& [key, s] : streams_)
        s.channel = 0;
}

// A null or empty sound needs no check here, because play answers it with 0. Negative offsets
// start at the beginning, and loop counts below 1 play once.
Mixer::ChannelId PlayerAudio::startObjectSound(std::shared_ptr<const PcmSound> sound, uint16_t soundId,
                                               double offsetSeconds, int loops, uint64_t group, uint64_t cookie)
{
    PlayRequest req;
    req.sound = std::move(sound);
    req.soundKey = soundId;
    req.group = group;
    req.cookie = cookie;
    req.loops = std::max(1, loops);
    req.startMs = std::max(0.0, offsetSeconds) * 1000.0;
    return mixer_->play(std::move(req));
}

void PlayerAudio::stopObjectSounds(uint64_t group, std::optional<uint16_t> soundId)
{
    if (soundId)
        mixer_->stopSound(*soundId); // sounds are keyed by id across the player
    else if (group == 0)
        mixer_->stopAll(false);
    else
        mixer_->stopGroup(group);
}

std::shared_ptr<const PcmSound> PlayerAudio::decodeMp3File(const QByteArray& bytes)
{
    auto pcm = std::make_shared<PcmSound>();
    // The frame count is checked as well because decodeMp3 also returns true when the data yielded
    // no audio.
    if (!decodeMp3(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), *pcm, kMaxDecodedFrames)
        || pcm->frames() == 0)
        return nullptr;
    // Samples were appended one by one, so the vector may hold far more capacity than it needs for
    // as long as the sound lives.
    pcm->samples.shrink_to_fit();
    return pcm;
}

} // namespace swf::audio
