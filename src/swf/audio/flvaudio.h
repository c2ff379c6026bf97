#pragma once
// The sound of an FLV file, decoded whole for the mixer: MP3, ADPCM, PCM, Nellymoser and AAC
// tracks as a NetStream plays them (Nellymoser and AAC need libavcodec).

#include "swf/audio/pcm.h"

#include <QByteArray>

#include <memory>

namespace swf::audio {

// Null when the file has no sound this player decodes.
std::shared_ptr<const PcmSound> decodeFlvAudio(const QByteArray& file);

} // namespace swf::audio
