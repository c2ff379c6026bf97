#pragma once
// Header facts of a movie: what the container and the first header fields say.

#include "swf/format/types.h"

#include <cstdint>

namespace swf {

enum class Compression { None, Zlib, Lzma }; // "FWS", "CWS", "ZWS"
enum class ScriptKind { None, As12, As3 };

struct MovieInfo {
    int version = 0;
    Compression compression = Compression::None;
    uint32_t declaredLength = 0; // the header's uncompressed file length
    TwipsRect stageRect;         // in twips
    double frameRate = 0;        // frames per second as stored (8.8 fixed)
    int frameCount = 0;          // the header's frame count
    Rgba background{255, 255, 255, 255};
    ScriptKind script = ScriptKind::None;
    bool truncated = false; // the file ended before its End tag or declared length

    int stageWidth() const { return int((stageRect.xMax - stageRect.xMin) / kTwipsPerPixel); }
    int stageHeight() const { return int((stageRect.yMax - stageRect.yMin) / kTwipsPerPixel); }
};

} // namespace swf
