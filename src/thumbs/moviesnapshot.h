#pragma once

#include <QDeadlineTimer>
#include <QImage>
#include <QSize>
#include <QString>

// One frame of a movie, as the thumbnail grab needs it.
struct TMovieFrame {
    QImage picture;      // null when the movie could not be rendered in time
    int frameCount = 0;  // the movie's total frames when it loaded
    bool loaded = false; // the engine accepted the file
    bool readable = true; // false when the file could not even be opened (vanished, no permission)
};

// Loads the movie at `path` with the built-in engine, goes to frame TotalFrames div 10 and renders
// it at exactly `size`, with sound muted. The deadline is checked between steps (loading, each
// stretch of frames, rendering) so that a hostile movie cannot stall the caller for long; when it
// passes, no picture is returned. Safe to call on any thread; never throws.
TMovieFrame renderMovieThumbnailFrame(const QString &path, QSize size, QDeadlineTimer deadline);
