#pragma once
// Bounds that keep hostile or broken movies from exhausting memory or time. Each is far above
// what real movies need.

#include <cstddef>
#include <cstdint>

namespace swf::limits {

// Largest body a compressed or uncompressed movie may expand to.
constexpr size_t kMaxMovieBytes = size_t(256) << 20;
// Tags read per movie, all timelines together.
constexpr size_t kMaxTags = 4'000'000;
// Frames one timeline may hold (the format's frame count is 16 bits; ShowFrame tags are not).
constexpr int kMaxFramesPerTimeline = 1 << 20;
// Edges one shape (or one side of a morph) may hold.
constexpr size_t kMaxEdgesPerShape = 1'000'000;
// Style entries one style array may hold (the format allows 65535).
constexpr size_t kMaxStylesPerArray = 65535;
// Nesting of sprites/buttons inside each other, both when instantiating and when drawing.
constexpr int kMaxNesting = 64;
// Masks inside masks while drawing: each level holds two device-sized layers.
constexpr int kMaxMaskNesting = 8;
// Live display objects in one player, all timelines together.
constexpr size_t kMaxInstances = 200'000;
// Display objects drawn in one render call.
constexpr size_t kMaxDrawsPerFrame = 200'000;
// Decoded bitmap pixels per movie.
constexpr int64_t kMaxBitmapPixelsTotal = int64_t(64) << 20;
// Frames run by one tick() call however much time it is given.
constexpr int kMaxFramesPerTick = 10;
// Frames between the saved states a player uses to seek backwards quickly.
constexpr int kCheckpointInterval = 32;
// Largest picture render/snapshot will make.
constexpr int kMaxOutputSide = 16384;

} // namespace swf::limits
