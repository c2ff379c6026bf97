#pragma once
// The pictures of embedded videos on stage. A placed video shows the frame its ratio names;
// decoders are kept between frames so playing on decodes one frame at a time.

#include "swf/model/dictionary.h"

#include <QImage>

#include <memory>

namespace swf {

// The picture of `frame` of `stream`, or a null image when it has none (a codec that is not
// available, a damaged stream). A few streams are kept per thread; older ones are dropped.
const QImage& videoPicture(const std::shared_ptr<const VideoStreamDef>& stream, int frame);

} // namespace swf
