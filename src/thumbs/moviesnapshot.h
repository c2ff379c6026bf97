#pragma once

#include <QDeadlineTimer>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

// One frame of a movie, as the thumbnail grab needs it.
struct TMovieFrame {
    QImage picture;      // null when the movie could not be rendered in time
    int frameCount = 0;  // the movie's total frames when it loaded
    bool loaded = false; // the engine accepted the file
    bool readable = true; // false when the file could not even be opened (vanished, no permission)
};

// Asked between the steps of a grab: true when the grab should give up at once (the worker is
// being stopped). An empty check never cancels.
using TCancelCheck = std::function<bool()>;

// Loads the movie at `path` with the built-in engine, goes to frame TotalFrames div 10 and renders
// it at exactly `size`. The movie plays on a player of its own with the volume at zero: nothing of
// the program's sound switch is touched. The deadline and `cancelled` are checked between steps
// (loading, each stretch of frames, rendering) so that a hostile movie cannot stall the caller
// for long and a stop is seen promptly; when either ends the grab, no picture is returned. Safe to
// call on any thread; never throws.
TMovieFrame renderMovieThumbnailFrame(const QString &path, QSize size, QDeadlineTimer deadline,
                                      const TCancelCheck &cancelled = {});
