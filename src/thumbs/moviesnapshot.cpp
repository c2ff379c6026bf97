#include "thumbs/moviesnapshot.h"

#include "swf/movie.h"

#include <QFile>

#include <algorithm>

namespace {
// Frames run between two deadline checks while seeking to the thumbnail frame.
constexpr int kFramesPerStep = 8;
// Script actions a frame may run: a thumbnail needs the picture, not a script's long work.
constexpr uint64_t kScriptStepsPerFrame = 200'000;
// Later frames tried when the first one is blank.
constexpr int kLaterFrames = 3;
} // namespace

bool IsSingleColourPicture(const QImage& image)
{
    if (image.isNull())
        return true;
    const QImage argb = image.format() == QImage::Format_ARGB32_Premultiplied
                            ? image
                            : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRgb first = reinterpret_cast<const QRgb*>(argb.constScanLine(0))[0];
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (line[x] != first)
                return false;
    }
    return true;
}

std::vector<int> ThumbnailFrameCandidates(int frameCount)
{
    const int first = std::max(0, frameCount) / 10;
    std::vector<int> frames{first};
    const int last = frameCount - 1;
    if (last <= first)
        return frames;
    // Spread over what follows the first frame, so that a long intro is stepped over.
    const int step = std::max(1, (last - first) / kLaterFrames);
    for (int i = 1; i <= kLaterFrames; ++i) {
        const int frame = std::min(last, first + i * step);
        if (frame > frames.back())
            frames.push_back(frame);
    }
    return frames;
}

TMovieFrame renderMovieThumbnailFrame(const QString& path, QSize size, QDeadlineTimer deadline,
                                      const TCancelCheck& cancelled)
{
    TMovieFrame result;
    const auto isCancelled = [&] { return cancelled && cancelled(); };
    // Marks why the grab ended early; true when it must end.
    const auto over = [&] {
        if (isCancelled()) {
            result.failure = TGrabFailure::Cancelled;
            return true;
        }
        if (deadline.hasExpired()) {
            result.failure = TGrabFailure::TimedOut;
            return true;
        }
        return false;
    };
    try {
        {
            QFile probe(path);
            if (!probe.open(QIODevice::ReadOnly)) {
                result.readable = false;
                result.failure = TGrabFailure::Unreadable;
                return result;
            }
        }
        auto movie = swf::Movie::loadFile(path);
        if (over())
            return result;
        if (!movie) {
            result.failure = TGrabFailure::Broken;
            return result;
        }
        result.loaded = true;
        swf::Player player(movie);
        player.setScriptStepBudget(kScriptStepsPerFrame);
        player.setLocalLoads(false); // a thumbnail shows the file itself and opens no other
        player.setVolume(0.0);
        result.frameCount = std::max(0, player.totalFrames());

        // A blank frame already rendered is better than none when time runs out on a later one.
        QImage kept;
        const auto settle = [&result](QImage& picture) {
            if (!picture.isNull()) {
                result.picture = std::move(picture);
                result.failure = TGrabFailure::None;
            }
            return result;
        };
        int at = 0;
        for (const int target : ThumbnailFrameCandidates(result.frameCount)) {
            // Seek in stretches so that the deadline is seen while many frames run.
            for (int frame = std::min(target, at + kFramesPerStep);; frame = std::min(target, frame + kFramesPerStep)) {
                player.gotoFrame(frame);
                if (over())
                    return settle(kept);
                if (frame >= target)
                    break;
            }
            at = target;
            QImage picture = player.snapshot(size, swf::ScaleMode::ShowAll);
            if (over())
                return settle(kept);
            const bool blank = IsSingleColourPicture(picture);
            if (kept.isNull() || !blank)
                kept = std::move(picture);
            if (!blank)
                break;
        }
        result.picture = std::move(kept);
    } catch (...) { // out of memory included
        result.picture = QImage();
        result.failure = TGrabFailure::Broken;
    }
    return result;
}
