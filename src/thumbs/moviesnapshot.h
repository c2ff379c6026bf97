#pragma once

#include <QDeadlineTimer>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <vector>

// Why a grab gave no picture. Only Unreadable and Broken are lasting: a grab that ran out of
// time may succeed with a longer limit, and a cancelled one says nothing about the movie.
enum class TGrabFailure {
    None,       // a picture came back, or the movie gave none without failing (an empty stage)
    Unreadable, // the file could not be opened (vanished, no permission)
    Broken,     // the engine refused the movie, or the grab crashed or ran out of memory
    TimedOut,   // the time limit ended the grab (loading included)
    Cancelled,  // the caller asked the grab to give up
};

// One frame of a movie, as the thumbnail grab needs it.
struct TMovieFrame {
    QImage picture;       // null when the movie could not be rendered in time
    int frameCount = 0;   // the movie's total frames when it loaded
    bool loaded = false;  // the engine accepted the file
    bool readable = true; // false when the file could not even be opened (vanished, no permission)
    TGrabFailure failure = TGrabFailure::None;
};

// Asked between the steps of a grab: true when the grab should give up at once (the worker is
// being stopped). An empty check never cancels.
using TCancelCheck = std::function<bool()>;

// Loads the movie at `path` with the built-in engine, goes to frame TotalFrames div 10 and renders
// it at exactly `size`. When that frame is one flat colour (a movie that fades in, or draws its
// first picture later), up to three later frames are tried within the same deadline and the first
// that shows something is kept. The movie plays on a player of its own with the volume at zero:
// nothing of the program's sound switch is touched. The deadline and `cancelled` are checked
// between steps (loading, each stretch of frames, rendering) so that a hostile movie cannot stall
// the caller for long and a stop is seen promptly; when either ends the grab, no picture is
// returned. Safe to call on any thread; never throws.
TMovieFrame renderMovieThumbnailFrame(const QString& path, QSize size, QDeadlineTimer deadline,
                                      const TCancelCheck& cancelled = {});

// True when every pixel of `image` has the same colour (or the image is null).
bool IsSingleColourPicture(const QImage& image);

// The frames a thumbnail tries, in order: TotalFrames div 10 first, then up to three later
// frames spread over the rest of the movie (used only while the earlier ones are blank).
std::vector<int> ThumbnailFrameCandidates(int frameCount);
