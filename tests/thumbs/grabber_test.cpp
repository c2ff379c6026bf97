/*
 * Checks how thumbnail pictures are made from movie files and how samples of a folder's movies are
 * put together into a folder picture. TThumbGrabber either renders real files or takes its frames
 * from a function passed in, which lets the fitting and folder tests control the frame's size and
 * colour and whether reading succeeds. When no frame can be had, the grabber still returns a
 * picture, the placeholder, and flags in the result tell the cases apart. Folder tests compare
 * pixels at quadrant positions from folderQuadrantsFor() with the plain base picture.
 */
#include "thumbs/folderpictures.h"
#include "thumbs/moviesnapshot.h"
#include "thumbs/thumbgrabber.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>

namespace {

const QColor kPlaceholderBlue(99, 140, 209);

// The helper returns nothing because ASSERT_TRUE needs a void function. A failed assertion leaves
// only this helper, not the calling test.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QString corpusMovie() { return QStringLiteral(LK_CORPUS_DIR "/visual/simple_shapes/overlaps/test.swf"); }

// Horizontal extent of the white text pixels, or -1 when there are none.
int whiteSpan(const QImage& image)
{
    // These start values make the first hit set both ends, and right stays -1 when there is none.
    int left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) > 240) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    // Both ends count: columns 10 to 14 give a span of 5.
    return right < 0 ? -1 : right - left + 1;
}

// In ascending order, which the span comparison between neighbouring sizes relies on.
const QSize kSizes[] = {{60, 45}, {80, 60}, {120, 90}, {160, 120}, {200, 150}};

TEST(ThumbGrabber, GarbageMovieGetsThePlaceholderAtEverySize)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("broken.swf"));
    writeFile(path, QByteArray("this is not a flash movie at all").repeated(20));

    int previousSpan = 0;
    for (const QSize size : kSizes) {
        const TThumbGrabber grabber(size);
        const TGrabResult r = grabber.grabMovie(path);
        EXPECT_TRUE(r.placeholder);
        // The file exists but is no movie, so this is a placeholder without a failure. A missing
        // file sets both flags.
        EXPECT_FALSE(r.failed);
        EXPECT_EQ(r.imageType, 1);
        EXPECT_EQ(r.frameCount, 0);
        EXPECT_EQ(r.frameValid, 0);
        // The placeholder is smaller than the thumbnail by 8 across and 4 down: 112 x 86 for 120 x
        // 90.
        ASSERT_EQ(r.picture.size(), QSize(size.width() - 8, size.height() - 4));
        EXPECT_EQ(QColor(r.picture.pixel(0, 0)), kPlaceholderBlue);
        EXPECT_EQ(QColor(r.picture.pixel(r.picture.width() - 1, r.picture.height() - 1)), kPlaceholderBlue);
        const int span = whiteSpan(r.picture);
        EXPECT_GT(span, 0) << "no text at " << size.width();
        // previousSpan still holds the width measured at 80. The extra word must widen the text by
        // more than 20 pixels.
        if (size.width() == 120) { // from here on the text gains " Video"
            EXPECT_GT(span, previousSpan + 20);
        }
        previousSpan = span;
    }
}

TEST(ThumbGrabber, RealMovieIsRenderedAtTheThumbnailSize)
{
    // A missing corpus file fails this test instead of skipping it.
    ASSERT_TRUE(QFile::exists(corpusMovie()));
    const TThumbGrabber grabber(QSize(120, 90));
    const TGrabResult r = grabber.grabMovie(corpusMovie());
    EXPECT_FALSE(r.placeholder);
    EXPECT_EQ(r.picture.size(), QSize(120, 90));
    EXPECT_GE(r.frameCount, 1);
    EXPECT_EQ(r.frameValid, 1);
    EXPECT_EQ(r.imageType, 1);
}

TEST(ThumbGrabber, ExpiredBudgetGivesThePlaceholder)
{
    // A deadline of 0 has expired from the start, so rendering gives no picture even for a good
    // movie. The grabber below must turn the same situation into a placeholder.
    const TMovieFrame frame = renderMovieThumbnailFrame(corpusMovie(), {120, 90}, QDeadlineTimer(0));
    EXPECT_TRUE(frame.picture.isNull());

    TThumbGrabber grabber(QSize(80, 60));
    grabber.setTimeBudget(0);
    EXPECT_TRUE(grabber.grabMovie(corpusMovie()).placeholder);
}

TEST(ThumbGrabber, VanishedFileIsAFailureWithAPlaceholder)
{
    // The caller still gets a picture to show when the file is gone.
    const TThumbGrabber grabber(QSize(120, 90));
    const TGrabResult r = grabber.grabMovie(QStringLiteral("/nonexistent/gone.swf"));
    EXPECT_TRUE(r.failed);
    EXPECT_TRUE(r.placeholder);
    EXPECT_FALSE(r.picture.isNull());
}

TEST(ThumbGrabber, LargeFramesAreFittedKeepingAspect)
{
    for (const QSize big : {QSize(800, 600), QSize(300, 600), QSize(1200, 600)}) {
        // This source ignores the path and the wanted size, so the file need not exist and the
        // grabber itself has to do the fitting.
        TThumbGrabber grabber(QSize(120, 90), [big](const QString&, QSize, QDeadlineTimer, const TCancelCheck&) {
            TMovieFrame f;
            f.loaded = true;
            f.frameCount = 12;
            f.picture = QImage(big, QImage::Format_RGB32);
            f.picture.fill(Qt::green);
            return f;
        });
        const TGrabResult r = grabber.grabMovie(QStringLiteral("x.swf"));
        EXPECT_EQ(r.frameCount, 12);
        EXPECT_LE(r.picture.width(), 120);
        EXPECT_LE(r.picture.height(), 90);
        // One side must touch the box, or the frame was shrunk too far: 800 x 600 becomes 120 x
        // 90, 300 x 600 becomes 45 x 90, and 1200 x 600 becomes 120 x 60.
        EXPECT_TRUE(r.picture.width() == 120 || r.picture.height() == 90);
        // The tolerance allows for rounding to whole pixels.
        EXPECT_NEAR(double(r.picture.width()) / r.picture.height(), double(big.width()) / big.height(), 0.05);
    }
}

// A frame source that knows three kinds of file by name: "bad*" cannot be read, "tall*" gives a
// narrow red frame, anything else a full red frame.
TMovieFrame fakeFrame(const QString& path, QSize size, QDeadlineTimer, const TCancelCheck& = {})
{
    TMovieFrame f;
    const QString name = QFileInfo(path).fileName();
    if (name.startsWith(QLatin1String("bad"))) {
        f.readable = false;
        return f;
    }
    f.loaded = true;
    f.frameCount = 5;
    // A tall frame has a quarter of the width, 30 x 90 for 120 x 90, so the quadrant's own colour
    // stays visible beside it.
    f.picture = QImage(name.startsWith(QLatin1String("tall")) ? QSize(size.width() / 4, size.height()) : size,
                       QImage::Format_RGB32);
    f.picture.fill(Qt::red);
    return f;
}

// The quadrants share one size and differ in their corner; q runs from 0 to 3.
QColor centreOfQuadrant(const QImage& picture, int thumbWidth, int q)
{
    const TFolderQuadrants quads = folderQuadrantsFor(thumbWidth);
    const QPoint c = quads.corners[q] + QPoint(quads.size.width() / 2, quads.size.height() / 2);
    return QColor(picture.pixel(c));
}

// Of these entries only good.SWF may appear. The text file has the wrong extension, the dot file
// is hidden, sub.swf is a directory, and bad.swf matches but cannot be read. The good sample must
// still land in quadrant 0, with the other three as in the base picture.
TEST(FolderPicture, FailedSampleDoesNotTakeAQuadrant)
{
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("bad.swf")), "x");
    writeFile(dir.filePath(QStringLiteral("good.SWF")), "x");
    writeFile(dir.filePath(QStringLiteral("notes.txt")), "x");
    writeFile(dir.filePath(QStringLiteral(".hidden.swf")), "x");
    QDir(dir.path()).mkdir(QStringLiteral("sub.swf"));

    for (const QSize size : kSizes) {
        const TThumbGrabber grabber(size, fakeFrame);
        const QImage base = baseFolderPicture(size.width());
        const QImage shown = grabber.composeFolderPicture(dir.path(), {QStringLiteral(".SWF")}, false);
        ASSERT_EQ(shown.size(), base.size());
        EXPECT_EQ(centreOfQuadrant(shown, size.width(), 0), QColor(Qt::red)) << size.width();
        for (int q = 1; q < 4; ++q)
            EXPECT_EQ(centreOfQuadrant(shown, size.width(), q), centreOfQuadrant(base, size.width(), q))
                << size.width() << " quadrant " << q;

        // With hidden files included there are two readable movies, so quadrant 1 is filled too.
        const QImage withHidden = grabber.composeFolderPicture(dir.path(), {QStringLiteral(".SWF")}, true);
        EXPECT_EQ(centreOfQuadrant(withHidden, size.width(), 1), QColor(Qt::red)) << size.width();
    }
}

TEST(FolderPicture, SamplesAreCentredOnTheQuadrantColours)
{
    QTemporaryDir dir;
    // Six files for four quadrants, so grabbing must stop after the fourth success.
    for (int i = 0; i < 6; ++i)
        writeFile(dir.filePath(QStringLiteral("tall%1.swf").arg(i)), "x");
    std::atomic<int> grabs = 0;
    const TThumbGrabber grabber(QSize(120, 90), [&](const QString& p, QSize s, QDeadlineTimer d, const TCancelCheck&) {
        ++grabs;
        return fakeFrame(p, s, d);
    });
    const QImage shown = grabber.composeFolderPicture(dir.path(), {QStringLiteral(".SWF")}, false);
    EXPECT_EQ(grabs.load(), 4);
    const TFolderQuadrants quads = folderQuadrantsFor(120);
    for (int q = 0; q < 4; ++q) {
        const QPoint corner = quads.corners[q];
        // One pixel in from the corner lies outside the narrow centred frame and shows the
        // background, while the centre shows the sample.
        EXPECT_EQ(QColor(shown.pixel(corner + QPoint(1, 1))), folderQuadrantBackground(q)) << q;
        EXPECT_EQ(QColor(shown.pixel(corner + QPoint(quads.size.width() / 2, quads.size.height() / 2))),
                  QColor(Qt::red))
            << q;
    }
    EXPECT_EQ(folderQuadrantBackground(0), QColor(252, 243, 148));
    EXPECT_EQ(folderQuadrantBackground(3), QColor(251, 221, 125));
}

TEST(FolderPicture, BasePicturePerWidth)
{
    for (const QSize size : kSizes)
        EXPECT_EQ(baseFolderPicture(size.width()).size(), size);
    // The same picture is handed out again.
    EXPECT_EQ(baseFolderPicture(80).cacheKey(), baseFolderPicture(80).cacheKey());
    // A missing folder gives the plain picture.
    const TThumbGrabber grabber(QSize(160, 120), fakeFrame);
    // Images in different formats never compare equal, so the base is converted to the format of
    // the composed picture first.
    EXPECT_EQ(grabber.composeFolderPicture(QStringLiteral("/nonexistent/folder"), {QStringLiteral(".SWF")}, false),
              baseFolderPicture(160).convertToFormat(QImage::Format_RGB32));
}

} // namespace
