#include "thumbs/moviesnapshot.h"

#include "swf/movie.h"

#include <QFile>

#include <algorithm>

namespace {
// Frames run between two deadline checks while seeking to the thumbnail frame.
constexpr int kFramesPerStep = 8;
// Script actions a frame may run: a thumbnail needs the picture, not a script's long work.
constexpr uint64_t kScriptStepsPerFrame = 200'000;
} // namespace

TMovieFrame renderMovieThumbnailFrame(const QString &path, QSize size, QDeadlineTimer deadline,
                                      const TCancelCheck &cancelled)
{
    TMovieFrame result;
    const auto over = [&] { return deadline.hasExpired() || (cancelled && cancelled()); };
    try {
        {
            QFile probe(path);
            if (!probe.open(QIODevice::ReadOnly)) {
                result.readable = false;
                return result;
            }
        }
        auto movie = swf::Movie::loadFile(path);
        if (!movie || over())
            return result;
        result.loaded = true;
        swf::Player player(movie);
        player.setScriptStepBudget(kScriptStepsPerFrame);
        player.setVolume(0.0);
        result.frameCount = std::max(0, player.totalFrames());
        const int target = result.frameCount / 10;
        for (int frame = std::min(target, kFramesPerStep);; frame = std::min(target, frame + kFramesPerStep)) {
            player.gotoFrame(frame);
            if (over())
                return result;
            if (frame >= target)
                break;
        }
        QImage picture = player.snapshot(size, swf::ScaleMode::ShowAll);
        if (!over())
            result.picture = std::move(picture);
    } catch (...) {
        result.picture = QImage();
    }
    return result;
}
