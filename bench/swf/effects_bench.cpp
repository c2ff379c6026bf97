// Timings of the engine's effects (run by hand):
//   blur_1280x720_r32_q3      a blur of 32 x 32 stage pixels, 3 passes, over a full 1280 x 720 layer
//   drop_shadow_100_clips     100 clips of 64 x 64 pixels, each with a drop shadow (blur 8, 2 passes)
//   blend_multiply_1280x720   one full-size layer composited with a multiply blend
//   vp6_640x480_decode_present  one 640 x 480 VP6 key frame (the corpus's test card) decoded and
//                             drawn smoothed into a 640 x 480 frame; key frames cost the most
//
//   effects_bench --benchmark_repetitions=5 --benchmark_display_aggregates_only=true

#include "swf/model/dictionary.h"
#include "swf/model/moviedata.h"
#include "swf/movie.h"
#include "swf/render/blendmodes.h"
#include "swf/render/filters.h"
#include "swf/video/videodecoder.h"

#include <benchmark/benchmark.h>

#include <QPainter>

#include <cstring>

#ifndef LK_CORPUS_DIR
// Whatever defines this must be a string literal, because the movie's path is joined to it by
// literal concatenation.
#define LK_CORPUS_DIR ""
#endif

namespace {

// Draws an antialiased ellipse inset by a tenth on each side: at 1280 x 720 it spans x 128 to 1152
// and y 72 to 648. The layer thus holds opaque pixels, fully transparent corners and partly
// covered edges.
QImage contentLayer(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(200, 40, 90));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(w * 0.1, h * 0.1, w * 0.8, h * 0.8));
    return img;
}

void blurLargeLayer(benchmark::State& state)
{
    const QImage source = contentLayer(1280, 720);
    swf::Filter blur;
    blur.kind = swf::FilterKind::Blur;
    blur.blurX = blur.blurY = 32;
    blur.passes = 3;
    QImage img = source.copy();
    for (auto _ : state) {
        // applyFilter changes the image in place, so the sharp pixels are put back first;
        // otherwise each turn would blur the last turn's result. The raw copy relies on img
        // keeping the size and format of source, and its time is part of the figure.
        std::memcpy(img.bits(), source.constBits(), size_t(source.sizeInBytes()));
        swf::applyFilter(img, blur, 1.0);
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(blurLargeLayer)->Name("blur_1280x720_r32_q3")->Unit(benchmark::kMillisecond);

void dropShadowOnClips(benchmark::State& state)
{
    swf::Filter shadow;
    shadow.kind = swf::FilterKind::DropShadow;
    shadow.blurX = shadow.blurY = 8;
    shadow.passes = 2;
    shadow.distance = 4;
    shadow.angle = 0.785398;
    shadow.color = qRgba(0, 0, 0, 160);
    // The shadow reaches past the clip, so the layer is made larger by the margins the filter asks
    // for. Margins of 10 on each side, for example, would give a layer of 84 x 84.
    const QMargins m = swf::filterMargins({shadow}, 1.0);
    const QImage clip = contentLayer(64 + m.left() + m.right(), 64 + m.top() + m.bottom());
    QImage stage(1280, 720, QImage::Format_ARGB32_Premultiplied);
    stage.fill(Qt::white);
    QImage img = clip.copy();
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            std::memcpy(img.bits(), clip.constBits(), size_t(clip.sizeInBytes()));
            swf::applyFilter(img, shadow, 1.0);
            // The two multipliers scatter the clips over the stage: clip 13 lands at x = 1261 %
            // 1200 = 61 and y = 689 % 650 = 39. The stage isn't cleared between turns, so later
            // clips blend over earlier ones.
            swf::blendImage(stage, img, QPoint((i * 97) % 1200, (i * 53) % 650), swf::BlendMode::Normal, stage.rect());
        }
        benchmark::DoNotOptimize(stage.constBits());
    }
}
BENCHMARK(dropShadowOnClips)->Name("drop_shadow_100_clips")->Unit(benchmark::kMillisecond);

void blendLargeLayer(benchmark::State& state)
{
    const QImage layer = contentLayer(1280, 720);
    QImage stage(1280, 720, QImage::Format_ARGB32_Premultiplied);
    stage.fill(QColor(128, 128, 128));
    for (auto _ : state) {
        // Each turn multiplies into the result of the one before, so the stage under the ellipse
        // keeps darkening: its red goes from 128 to about 100, then to about 79. Only the timing
        // matters here, not the final picture.
        swf::blendImage(stage, layer, QPoint(0, 0), swf::BlendMode::Multiply, stage.rect());
        benchmark::DoNotOptimize(stage.constBits());
    }
}
BENCHMARK(blendLargeLayer)->Name("blend_multiply_1280x720")->Unit(benchmark::kMillisecond);

void decodeAndPresentVp6(benchmark::State& state)
{
    const auto movie = swf::Movie::loadFile(QStringLiteral(LK_CORPUS_DIR "/visual/video/colorconversion/vp6/test.swf"));
    std::shared_ptr<const swf::VideoStreamDef> stream;
    // Takes the first video stream among ids 0 to 15. A movie that failed to load stops the loop
    // before it is dereferenced, and leaves stream null for the check below.
    for (int id = 0; movie && id < 16 && !stream; ++id)
        stream = movie->data().dictionary.get<swf::VideoStreamDef>(uint16_t(id));
    if (!stream || stream->frames.empty()) {
        state.SkipWithError("the corpus's VP6 movie is not there (LK_CORPUS_DIR)");
        return;
    }
    swf::VideoDecoder decoder(swf::VideoCodec::Vp6, stream->width, stream->height);
    if (!decoder.isOpen()) {
        state.SkipWithError("built without libavcodec");
        return;
    }
    QImage frame(640, 480, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Drops what the decoder kept from the previous turn, so that every turn decodes the same
        // first frame from the same starting state.
        decoder.reset();
        const QImage picture = decoder.decode(stream->frames.front());
        QPainter p(&frame);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(0, 0, 640, 480), picture);
        // The painter is ended before the pixels are read, so the drawing is complete and inside
        // the timed turn.
        p.end();
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(decodeAndPresentVp6)->Name("vp6_640x480_decode_present")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
