#pragma once
// Sound definitions as stored in a movie: DefineSound bodies, the SOUNDINFO record of StartSound
// and button sounds, and a timeline's stream head. Nothing is decoded here: the audio layer decodes
// sample data when a sound first plays.

#include "swf/format/bitreader.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace swf {

// The codec numbers of the format's sound header.
enum class SoundCodec : uint8_t {
    PcmNative = 0, // uncompressed in the authoring machine's order; stored files are little-endian
    Adpcm = 1,
    Mp3 = 2,
    PcmLittle = 3,
    Nellymoser16k = 4,
    Nellymoser8k = 5,
    Nellymoser = 6,
    Speex = 11,
};

struct SoundFormat {
    uint8_t codec = 0; // a SoundCodec value; unknown values are kept and play silent
    int rate = 5512;   // 5512, 11025, 22050 or 44100 as coded by two bits
    bool sixteenBit = false;
    bool stereo = false;

    int channels() const { return stereo ? 2 : 1; }
};

// Reads the four-field byte that starts DefineSound (codec:4, rate:2, size:1, type:1).
SoundFormat readSoundFormatByte(uint8_t byte);

struct SoundDef {
    uint16_t id = 0;
    SoundFormat format;
    uint32_t sampleCount = 0; // per channel, as declared (not trusted for allocation)
    QByteArray data;          // codec data after the header
};

struct SoundEnvelopePoint {
    uint32_t pos44 = 0;    // in samples at 44.1 kHz from the start of the sound
    uint16_t left = 32768; // 0..32768
    uint16_t right = 32768;
};

struct SoundInfo {
    bool syncStop = false;
    bool noMultiple = false;
    std::optional<uint32_t> inPoint;  // in samples at 44.1 kHz
    std::optional<uint32_t> outPoint; // in samples at 44.1 kHz
    uint16_t loops = 1;               // plays this many times; 0 is read as once
    std::vector<SoundEnvelopePoint> envelope;
};

SoundInfo readSoundInfo(BitReader& r);

// A StartSound (by id) or StartSound2 (by class name) command.
struct StartSoundCommand {
    uint16_t soundId = 0;
    QString className; // StartSound2 only
    SoundInfo info;
};

// Reads a StartSound (code 15) or StartSound2 (code 89) body.
std::optional<StartSoundCommand> readStartSound(int code, BitReader& r, int swfVersion);

// Sounds of one button for its four transitions, in the format's order.
struct ButtonSoundsDef {
    enum Transition { OverUpToIdle = 0, IdleToOverUp = 1, OverUpToOverDown = 2, OverDownToOverUp = 3 };
    uint16_t buttonId = 0;
    std::array<std::optional<StartSoundCommand>, 4> sounds;
};

std::optional<ButtonSoundsDef> readDefineButtonSound(BitReader& r);

// SoundStreamHead / SoundStreamHead2: how a timeline's stream blocks are coded.
struct StreamHead {
    SoundFormat playback;
    SoundFormat stream;
    uint16_t samplesPerBlock = 0;
    int16_t latencySeek = 0; // MP3 only
};

std::optional<StreamHead> readStreamHead(BitReader& r);

} // namespace swf

#include <map>
#include <unordered_map>

namespace swf {

// Every sound definition of a movie, with the button sounds and the sounds' exported names.
struct SoundLibrary {
    std::unordered_map<uint16_t, std::shared_ptr<const SoundDef>> sounds;
    std::unordered_map<uint16_t, ButtonSoundsDef> buttonSounds;
    std::map<QString, uint16_t> exportedSounds; // linkage name -> sound id (attachSound)

    const SoundDef* sound(uint16_t id) const
    {
        auto it = sounds.find(id);
        return it == sounds.end() ? nullptr : it->second.get();
    }
    const ButtonSoundsDef* buttonSoundsOf(uint16_t buttonId) const
    {
        auto it = buttonSounds.find(buttonId);
        return it == buttonSounds.end() ? nullptr : &it->second;
    }
    // The sound exported under `name`: exact match first, then ignoring case.
    const SoundDef* exported(const QString& name) const;
};

// Reads a DefineSound body; null when it is too short to hold its header.
std::shared_ptr<SoundDef> parseDefineSound(const uint8_t* data, size_t len);

} // namespace swf
