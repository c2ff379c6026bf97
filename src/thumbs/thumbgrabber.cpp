/*
 * Produces the pictures for movies and sub-folders at one thumbnail size. A movie goes to the
 * frame source under a time limit, and whatever comes back, a frame or the drawn placeholder, is
 * fitted into the thumbnail box. A folder picture starts from the base folder image and sends the
 * first matching files through the same movie grab, one quadrant each. The methods change no
 * member, so one grab does not influence the next.
 */
#include "thumbs/thumbgrabber.h"

#include "thumbs/folderpictures.h"
#include "thumbs/resampler.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>

TThumbGrabber::TThumbGrabber(QSize thumbSize, TFrameSource source) : m_thumbSize(thumbSize), m_source(std::move(source))
{}

QImage TThumbGrabber::placeholder(QSize thumbSize, const QString& path)
{
    // A 120 x 90 thumbnail gives a 112 x 86 tile. The lower bound of 1 keeps the image valid for
    // tiny sizes.
    const QSize size(std::max(1, thumbSize.width() - 8), std::max(1, thumbSize.height() - 4));
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(99, 140, 209));

    QString text = QFileInfo(path).suffix().left(6).toUpper();
    if (thumbSize.width() >= 120)
        text += QStringLiteral(" Video");
    QFont font(QStringLiteral("Verdana"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(10);
    font.setBold(true);

    QPainter p(&image);
    p.setFont(font);
    p.setPen(Qt::white);
    const QFontMetrics metrics(font, &image);
    const int textWidth = metrics.horizontalAdvance(text);
    const int x = (thumbSize.width() - textWidth) / 2;
    const int y = (thumbSize.height() - metrics.height()) / 2;
    // drawText takes the baseline, not the top edge, so the ascent is added to the top position.
    p.drawText(x, y + metrics.ascent(), text);
    return image;
}

TGrabResult TThumbGrabber::grabMovie(const QString& path, const TCancelCheck& cancelled) const
{
    TGrabResult result;
    if (m_source) {
        // The deadline is created for each call, so every sample of a folder picture gets the full
        // budget again.
        const TMovieFrame frame = m_source(path, m_thumbSize, QDeadlineTimer(m_budgetMs), cancelled);
        result.failed = !frame.readable;
        if (frame.loaded) {
            result.frameCount = frame.frameCount;
            result.frameValid = 1;
        }
        // A picture at most 1 pixel wide counts as no picture and leads to the placeholder.
        if (!frame.picture.isNull() && frame.picture.width() > 1)
            result.picture = frame.picture;
        // The failure reason is kept only when there is no usable picture.
        if (result.picture.isNull()) {
            result.broken = frame.failure == TGrabFailure::Broken;
            result.timedOut = frame.failure == TGrabFailure::TimedOut;
        }
    }
    if (result.picture.isNull()) {
        result.picture = placeholder(m_thumbSize, path);
        result.placeholder = true;
    }
    result.imageType = 1;
    result.picture = fitIntoBox(result.picture, m_thumbSize);
    return result;
}

QImage TThumbGrabber::composeFolderPicture(const QString& folderPath, const QStringList& extensions, bool showHidden,
                                           const TCancelCheck& cancelled) const
{
    QStringList samples;
    if (QFileInfo(folderPath).isDir()) {
        QDir::Filters filters = QDir::Files | QDir::NoDotAndDotDot;
        if (showHidden)
            filters |= QDir::Hidden | QDir::System;
        QDirIterator it(folderPath, filters);
        // The scan stops at the fourth match, so a sample that later proves unreadable is not
        // replaced by a fifth file.
        while (samples.size() < 4 && it.hasNext()) {
            it.next();
            const QFileInfo info = it.fileInfo();
            const QString name = info.fileName();
            if (name.contains(QLatin1Char('?')) || info.isDir())
                continue;
            const QString suffix = info.suffix();
            if (!suffix.isEmpty() && extensions.contains(QLatin1Char('.') + suffix.toUpper()))
                samples << info.filePath();
        }
    }

    QImage target = baseFolderPicture(m_thumbSize.width()).convertToFormat(QImage::Format_RGB32);
    const TFolderQuadrants quadrants = folderQuadrantsFor(m_thumbSize.width());
    QPainter painter(&target);
    int q = 0;
    for (const QString& sample : samples) {
        if (q > 3 || (cancelled && cancelled()))
            break;
        const TGrabResult grab = grabMovie(sample, cancelled);
        // q is not advanced here: if the first sample is unreadable, the second one lands in
        // quadrant 0. A broken or timed-out movie does use up a quadrant, with its placeholder.
        if (grab.failed)
            continue;
        const QImage picture = fitIntoBox(grab.picture, quadrants.size);
        // Centre the sample on a quadrant-sized tile of the folder's colour.
        QImage tile(quadrants.size, QImage::Format_RGB32);
        tile.fill(folderQuadrantBackground(q));
        {
            QPainter tp(&tile);
            tp.drawImage((quadrants.size.width() - picture.width()) / 2,
                         (quadrants.size.height() - picture.height()) / 2, picture);
        }
        painter.drawImage(quadrants.corners[q], tile);
        ++q;
    }
    painter.end();
    return target;
}
