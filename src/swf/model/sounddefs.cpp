/*
 * Turns sound tag bodies into the structs of the sound model and looks sounds up by exported name.
 * The readers build on each other: a start command ends in a SOUNDINFO record, as does each used
 * button slot, and DefineSound and the stream head share one format byte reader. Those taking a
 * BitReader read first and test for overrun afterwards, while parseDefineSound indexes raw bytes
 * and so checks the length up front.
 */
#include "swf/model/sounddefs.h"

namespace swf {

// For example 0x2F gives codec 2, rate index 3 (44100), 16-bit and stereo.
SoundFormat readSoundFormatByte(uint8_t byte)
{
    static constexpr int kRates[4] = {5512, 11025, 22050, 44100};
    SoundFormat f;
    f.codec = byte >> 4;
    f.rate = kRates[(byte >> 2) & 3];
    f.sixteenBit = (byte & 2) != 0;
    f.stereo = (byte & 1) != 0;
    // These codecs fix their own rate whatever the two bits say.
    if (f.codec == uint8_t(SoundCodec::Nellymoser16k) || f.codec == uint8_t(SoundCodec::Speex))
        f.rate = 16000;
    else if (f.codec == uint8_t(SoundCodec::Nellymoser8k))
        f.rate = 8000;
    return f;
}

// The flags arrive as envelope, loops, out, in, but their fields follow in the opposite order, so
// the tests below must keep their sequence. A field whose flag is clear takes no bytes and keeps
// its default.
SoundInfo readSoundInfo(BitReader& r)
{
    SoundInfo info;
    r.ubits(2); // reserved
    info.syncStop = r.flag();
    info.noMultiple = r.flag();
    bool hasEnvelope = r.flag();
    bool hasLoops = r.flag();
    bool hasOut = r.flag();
    bool hasIn = r.flag();
    if (hasIn)
        info.inPoint = r.u32();
    if (hasOut)
        info.outPoint = r.u32();
    if (hasLoops)
        info.loops = r.u16();
    if (hasEnvelope) {
        int n = r.u8();
        info.envelope.reserve(size_t(n));
        for (int i = 0; i < n && !r.overrun(); ++i) {
            SoundEnvelopePoint p;
            p.pos44 = r.u32();
            p.left = r.u16();
            p.right = r.u16();
            info.envelope.push_back(p);
        }
    }
    return info;
}

std::optional<StartSoundCommand> readStartSound(int code, BitReader& r, int swfVersion)
{
    StartSoundCommand c;
    if (code == 89)
        c.className = r.string(swfVersion);
    else
        c.soundId = r.u16();
    c.info = readSoundInfo(r);
    if (r.overrun())
        return std::nullopt;
    return c;
}

std::optional<ButtonSoundsDef> readDefineButtonSound(BitReader& r)
{
    ButtonSoundsDef def;
    def.buttonId = r.u16();
    for (auto& slot : def.sounds) {
        uint16_t id = r.u16();
        if (r.overrun())
            break;
        // No SOUNDINFO follows an id of 0; reading one here would shift the slots after it.
        if (id == 0)
            continue;
        StartSoundCommand c;
        c.soundId = id;
        c.info = readSoundInfo(r);
        slot = c;
    }
    if (r.size() < 2)
        return std::nullopt;
    return def;
}

std::optional<StreamHead> readStreamHead(BitReader& r)
{
    StreamHead h;
    // The mask clears the codec bits, so the playback rate comes straight from the table.
    h.playback = readSoundFormatByte(r.u8() & 0x0f);
    h.stream = readSoundFormatByte(r.u8());
    h.samplesPerBlock = r.u16();
    if (r.overrun())
        return std::nullopt;
    // Read after the overrun check, so a head that ends before this field is still returned.
    if (h.stream.codec == uint8_t(SoundCodec::Mp3))
        h.latencySeek = r.s16(); // optional in practice: a missing field reads as 0
    return h;
}

} // namespace swf

namespace swf {

const SoundDef* SoundLibrary::exported(const QString& name) const
{
    auto it = exportedSounds.find(name);
    if (it != exportedSounds.end())
        return sound(it->second);
    // Among names differing only in case, the first in map order wins.
    for (const auto& [n, id] : exportedSounds)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return sound(id);
    return nullptr;
}

std::shared_ptr<SoundDef> parseDefineSound(const uint8_t* data, size_t len)
{
    // Id (2 bytes), format (1) and sample count (4) make 7; a body of exactly 7 gives empty data.
    if (len < 7)
        return nullptr;
    auto def = std::make_shared<SoundDef>();
    def->id = uint16_t(data[0] | (data[1] << 8));
    def->format = readSoundFormatByte(data[2]);
    // Little-endian: 44 AC 00 00 gives 44100. The top byte is widened to unsigned before its shift
    // so that it cannot run into the sign bit of an int.
    def->sampleCount = uint32_t(data[3] | (data[4] << 8) | (data[5] << 16)) | (uint32_t(data[6]) << 24);
    def->data = QByteArray(reinterpret_cast<const char*>(data + 7), qsizetype(len - 7));
    return def;
}

} // namespace swf
