#pragma once

#include "thumbs/mcthumbnail.h"
#include "thumbs/moviesnapshot.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

// Renders a movie's thumbnail frame; the engine's renderMovieThumbnailFrame in production,
// something simpler in tests. It gives up when `cancelled` answers true.
using TFrameSource =
    std::function<TMovieFrame(const QString& path, QSize size, QDeadlineTimer deadline, const TCancelCheck& cancelled)>;

// Outcome of grabbing one movie.
struct TGrabResult {
    QImage picture;           // the fitted frame, or the placeholder; never null
    int imageType = 0;        // 1 ("SWF") once the grab ran
    int frameCount = 0;       // TotalFrames of the movie, 0 when it did not load
    int frameValid = 0;       // 1 when the movie loaded and a frame was asked for
    bool placeholder = false; // no frame came back: the picture is the placeholder
    bool failed = false;      // the file could not be read at all (vanished, no permission)
    bool broken = false;      // the engine refused the movie, or the grab crashed or ran out of memory
    bool timedOut = false;    // the time limit ended the grab; a longer one may give a picture
    // The state a cache row keeps of this grab.
    TGrabState state() const { return timedOut ? kGrabTimedOut : (failed || broken) ? kGrabBroken : kGrabDone; }
};

// Grabs movie frames and composes folder pictures for one thumbnail size. Holds no widgets and no
// shared state, so it may run on the thumbnail worker thread.
class TThumbGrabber {
public:
    explicit TThumbGrabber(QSize thumbSize, TFrameSource source = renderMovieThumbnailFrame);

    QSize thumbSize() const { return m_thumbSize; }
    // The longest a single movie may take to load and render before it gets the placeholder.
    void setTimeBudget(int milliseconds) { m_budgetMs = milliseconds; }
    int timeBudget() const { return m_budgetMs; }

    // `cancelled` is passed on to the frame source: a grab cut short gives the placeholder.
    TGrabResult grabMovie(const QString& path, const TCancelCheck& cancelled = {}) const;

    // Composes the picture of a sub-folder: the base folder picture with up to four of the folder's
    // movies (in directory order; files whose upper-cased extension with its dot is in
    // `extensions`; hidden ones only with `showHidden`) fitted into the quadrants. A sample whose
    // file cannot be read leaves its quadrant to the next one.
    QImage composeFolderPicture(const QString& folderPath, const QStringList& extensions, bool showHidden,
                                const TCancelCheck& cancelled = {}) const;

    // The picture of a movie that gave no frame: a (width - 8) x (height - 4) blue tile carrying the
    // upper-cased extension (at most 6 characters) and, from width 120 on, " Video".
    static QImage placeholder(QSize thumbSize, const QString& path);

private:
    QSize m_thumbSize;
    TFrameSource m_source;
    int m_budgetMs = 3000;
};
