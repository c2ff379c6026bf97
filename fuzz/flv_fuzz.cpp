// libFuzzer entry for FLV files as NetStream reads them: any bytes must give pictures and sound or
// nothing, without a crash, a hang or unbounded memory.

#include "swf/audio/flvaudio.h"
#include "swf/video/flvvideo.h"

#include <QByteArray>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    swf::FlvVideo video(bytes);
    // Forward, a jump back to the start, then past the end.
    for (const double ms : {0.0, 40.0, 500.0, 0.0, 1e9})
        (void)video.pictureAt(ms);
    (void)swf::audio::decodeFlvAudio(bytes);
    return 0;
}
