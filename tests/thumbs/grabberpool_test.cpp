// Thumbnails grabbed in helper processes: the wire format, the real helper program, and what
// happens when a helper crashes, hangs, over-allocates or is cancelled.

#include "swfbuilder.h"
#include "thumbs/grabberpool.h"
#include "thumbs/grabprotocol.h"
#include "thumbs/moviesnapshot.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <unistd.h>

using namespace swftest;

namespace {

QString corpusMovie() { return QStringLiteral(LK_CORPUS_DIR "/visual/simple_shapes/overlaps/test.swf"); }

TGrabberOptions helperOptions()
{
    TGrabberOptions options;
    options.executable = QStringLiteral(LK_GRABBER_PATH);
    // Lets the helper act on file names such as lk-hook-crash.swf. HooksAreInertWithoutTheirSwitch
    // turns it off again to show that the names alone do nothing.
    options.testHooks = true;
    options.killGraceMs = 300;
    return options;
}

// Returns void because ASSERT_TRUE needs a void function. A failed open ends only this function:
// the calling test is marked as failed but runs on. An existing file is overwritten.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The body decoders take only what follows the fixed-size header, so the header is cut off here;
// BodyLength is the call that checks it.
QByteArray bodyOf(const QByteArray& message) { return message.mid(grabwire::kHeaderBytes); }

// ---- The wire -------------------------------------------------------------------------------------

TEST(GrabWire, RequestAndReplyComeBackAsSent)
{
    // The path has spaces and non-ASCII letters, so an encoding that loses either fails the
    // comparison below.
    grabwire::TRequest request{QStringLiteral("/films/é t\u00e9/a movie.swf"), QSize(120, 90), 3000};
    const QByteArray sent = grabwire::EncodeRequest(request);
    // BodyLength works from the header alone: it checks the magic and the limit and returns how
    // many bytes follow. For a whole message that must be its size less the header.
    ASSERT_EQ(grabwire::BodyLength(sent.constData(), grabwire::kRequestMagic, grabwire::kMaxRequestBody),
              sent.size() - grabwire::kHeaderBytes);
    grabwire::TRequest got;
    ASSERT_TRUE(grabwire::DecodeRequestBody(bodyOf(sent), got));
    EXPECT_EQ(got.path, request.path);
    EXPECT_EQ(got.size, request.size);
    EXPECT_EQ(got.budgetMs, 3000u);

    // Width and height differ and each pixel's colour depends on its place, so swapped axes or
    // shifted rows would show: pixel (6, 4) has red 180 and green 160. Full alpha keeps
    // premultiplying from changing the values.
    QImage picture(7, 5, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            picture.setPixel(x, y, qRgba(x * 30, y * 40, 9, 255));
    grabwire::TReply reply{grabwire::TStatus::Picture, 40, true, picture};
    const QByteArray answer = grabwire::EncodeReply(reply);
    grabwire::TReply back;
    // The decoder is also told which size was asked for, and a picture of exactly that size
    // passes. One that is larger is refused, as the next test shows.
    ASSERT_TRUE(grabwire::DecodeReplyBody(bodyOf(answer), QSize(7, 5), back));
    EXPECT_EQ(back.status, grabwire::TStatus::Picture);
    EXPECT_EQ(back.frameCount, 40);
    EXPECT_TRUE(back.loaded);
    EXPECT_EQ(back.picture, picture);
}

TEST(GrabWire, MalformedMessagesAreRefused)
{
    const QByteArray request = bodyOf(grabwire::EncodeRequest({QStringLiteral("/a.swf"), QSize(120, 90), 10}));
    QImage picture(4, 4, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::red);
    const QByteArray reply = bodyOf(grabwire::EncodeReply({grabwire::TStatus::Picture, 1, true, picture}));
    const QByteArray timedOut = bodyOf(grabwire::EncodeReply({grabwire::TStatus::TimedOut, 0, true, QImage()}));

    // One table serves both decoders: isRequest picks the decoder, and asked matters only for
    // replies, so the request rows leave it empty.
    struct Case {
        const char* what;
        QByteArray body;
        bool isRequest;
        QSize asked;
    };
    // A body begins with the width. 120 fits in its first byte, so clearing that byte makes the
    // width 0 and leaves the rest of the request valid.
    QByteArray zeroWidth = request;
    zeroWidth[0] = 0;
    QByteArray hugePath = request;
    // The path length is at offset 12. Three bytes of 0xff raise it to at least 16777215, far more
    // than this short body holds, so a decoder that believed it would read past the end.
    hugePath[12] = char(0xff), hugePath[13] = char(0xff), hugePath[14] = char(0xff);
    QByteArray badStatus = timedOut;
    badStatus[0] = 9;
    QByteArray pixelsOnFailure = timedOut;
    // A TimedOut reply carries no picture. Setting the fields at offsets 12 and 16 to 1 makes it
    // claim one although its status says that the grab failed.
    pixelsOnFailure[12] = 1, pixelsOnFailure[16] = 1;
    // Each body has one defect, so each row tests one check. The cut reply loses four bytes, the
    // size of one ARGB32 pixel, and the reply "larger than asked" holds 4 x 4 pixels where 3 x 4
    // were wanted.
    const Case cases[] = {
        {"request cut short", request.left(request.size() - 1), true, {}},
        {"request with trailing bytes", request + "x", true, {}},
        {"request of width 0", zeroWidth, true, {}},
        {"request whose path length passes the body", hugePath, true, {}},
        {"request without a body", QByteArray(), true, {}},
        {"reply cut short", reply.left(reply.size() - 4), false, {4, 4}},
        {"reply larger than asked", reply, false, {3, 4}},
        {"reply with an unknown status", badStatus, false, {4, 4}},
        {"failure reply claiming pixels", pixelsOnFailure, false, {4, 4}},
    };
    for (const Case& c : cases) {
        if (c.isRequest) {
            grabwire::TRequest out;
            EXPECT_FALSE(grabwire::DecodeRequestBody(c.body, out)) << c.what;
        } else {
            grabwire::TReply out;
            EXPECT_FALSE(grabwire::DecodeReplyBody(c.body, c.asked, out)) << c.what;
        }
    }

    // Headers: a wrong magic, and a length past what the reader accepts.
    const QByteArray whole = grabwire::EncodeRequest({QStringLiteral("/a.swf"), QSize(120, 90), 10});
    // A request read as a reply gives -1, which cannot be mistaken for a length, as an empty body
    // would give 0.
    EXPECT_EQ(grabwire::BodyLength(whole.constData(), grabwire::kReplyMagic, grabwire::kMaxRequestBody), -1);
    EXPECT_EQ(grabwire::BodyLength(whole.constData(), grabwire::kRequestMagic, 3), -1);
    const QByteArray big = grabwire::EncodeReply({grabwire::TStatus::Picture, 1, true, picture});
    // The limit follows from the size asked for: room for 3 x 3 pixels is too little for the 16
    // pixels sent, so the header alone is enough to refuse the reply.
    EXPECT_EQ(grabwire::BodyLength(big.constData(), grabwire::kReplyMagic, grabwire::MaxReplyBody({3, 3})), -1);
}

// ---- The helper program -----------------------------------------------------------------------

class GrabberPoolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so a missing helper program
        // is reported here and not as a puzzling grab failure later.
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QFileInfo(QStringLiteral(LK_GRABBER_PATH)).isExecutable());
    }
    // A file for a hook: its content does not matter, its name does.
    QString hookFile(const char* name)
    {
        const QString path = dir.filePath(QLatin1String(name));
        writeFile(path, QByteArray("FWS"));
        return path;
    }
    // After any failure the pool must still make a real thumbnail.
    void expectAPicture(TGrabberPool& pool)
    {
        // The deadline starts to run when the timer is built, that is at this call. 20 seconds
        // leave room for starting a new helper on a slow machine.
        const TMovieFrame frame = pool.Grab(corpusMovie(), {120, 90}, QDeadlineTimer(20000));
        EXPECT_EQ(frame.failure, TGrabFailure::None);
        EXPECT_EQ(frame.picture.size(), QSize(120, 90));
        EXPECT_GE(frame.frameCount, 1);
    }

    // GoogleTest makes a new fixture object for each test, so each gets its own empty folder,
    // which is removed with the object.
    QTemporaryDir dir;
};

TEST_F(GrabberPoolTest, HelperDrawsWhatTheEngineDrawsAndServesManyMovies)
{
    TGrabberPool pool(helperOptions());
    // The picture drawn in this process is the reference for the helper's.
    const TMovieFrame here = renderMovieThumbnailFrame(corpusMovie(), {120, 90}, QDeadlineTimer(20000));
    // Must be fatal: two null pictures would compare equal and let the test pass with nothing
    // drawn.
    ASSERT_FALSE(here.picture.isNull());
    for (int round = 0; round < 3; ++round) {
        const TMovieFrame there = pool.Grab(corpusMovie(), {120, 90}, QDeadlineTimer(20000));
        ASSERT_EQ(there.failure, TGrabFailure::None);
        EXPECT_TRUE(there.loaded);
        EXPECT_EQ(there.frameCount, here.frameCount);
        // QImage equality takes the pixel format into account, so both pictures are brought to one
        // format before the comparison.
        EXPECT_EQ(there.picture.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                  here.picture.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    // Three grabs with one start show that the helper goes back to the pool after each movie and
    // is taken from there for the next.
    EXPECT_EQ(pool.StartedCount(), 1) << "one helper serves movie after movie";
    EXPECT_EQ(pool.IdleCount(), 1);
}

TEST_F(GrabberPoolTest, UnreadableAndGarbageFilesAreLastingFailures)
{
    TGrabberPool pool(helperOptions());
    const TMovieFrame gone = pool.Grab(dir.filePath(QStringLiteral("gone.swf")), {120, 90}, QDeadlineTimer(20000));
    // A path that cannot be read is told apart from a file that was read but is no movie: the
    // missing file gives Unreadable, the garbage below gives Broken.
    EXPECT_EQ(gone.failure, TGrabFailure::Unreadable);
    EXPECT_FALSE(gone.readable);

    const QString garbage = dir.filePath(QStringLiteral("garbage.swf"));
    writeFile(garbage, QByteArray(4000, '\x5a'));
    const TMovieFrame refused = pool.Grab(garbage, {120, 90}, QDeadlineTimer(20000));
    EXPECT_EQ(refused.failure, TGrabFailure::Broken);
    EXPECT_TRUE(refused.picture.isNull());
    // Neither bad file may leave the pool unable to serve the next movie.
    expectAPicture(pool);
}

TEST_F(GrabberPoolTest, AHelperThatFailsIsReplacedAndTheNextMovieGetsItsPicture)
{
    struct Case {
        const char* file;
        TGrabFailure failure;
    };
    const Case cases[] = {
        {"lk-hook-crash.swf", TGrabFailure::Broken},  // killed in the middle of the request
        {"lk-hook-hang.swf", TGrabFailure::TimedOut}, // never answers: killed at the deadline
        {"lk-hook-alloc.swf", TGrabFailure::Broken},  // allocates past its memory limit
    };
    for (const Case& c : cases) {
        // A new pool for each case starts StartedCount at zero, so the count of 2 below belongs to
        // this case alone.
        TGrabberPool pool(helperOptions());
        // This first grab starts helper number one and leaves it idle, so the hook file meets a
        // helper that has already served a movie.
        expectAPicture(pool);
        // The short deadline is what ends the hanging helper. The crash and the failed allocation
        // must be noticed before the 700 ms are over, or they would count as TimedOut instead of
        // Broken.
        const TMovieFrame frame = pool.Grab(hookFile(c.file), {120, 90}, QDeadlineTimer(700));
        EXPECT_EQ(frame.failure, c.failure) << c.file;
        EXPECT_TRUE(frame.picture.isNull()) << c.file;
        EXPECT_EQ(pool.IdleCount(), 0) << c.file << ": the failed helper is not kept";
        expectAPicture(pool);
        // Two starts: one before the failure and one to replace the helper that was lost.
        EXPECT_EQ(pool.StartedCount(), 2) << c.file;
    }
}

TEST_F(GrabberPoolTest, ACancelledGrabEndsItsHelper)
{
    TGrabberPool pool(helperOptions());
    QElapsedTimer since;
    since.start();
    // With a deadline that never expires only the callback can end this grab. It turns true after
    // 300 ms, so Grab has to keep asking it while it waits for the helper.
    const TMovieFrame frame = pool.Grab(hookFile("lk-hook-hang-cancel.swf"), {120, 90}, QDeadlineTimer::Forever,
                                        [&since] { return since.elapsed() > 300; });
    EXPECT_EQ(frame.failure, TGrabFailure::Cancelled);
    // A cancelled helper is still busy with the old movie, so it must not go back to the pool,
    // where the next grab would meet it.
    EXPECT_EQ(pool.IdleCount(), 0);
    expectAPicture(pool);
}

TEST_F(GrabberPoolTest, HooksAreInertWithoutTheirSwitch)
{
    TGrabberOptions options = helperOptions();
    options.testHooks = false;
    TGrabberPool pool(options);
    // Without the switch the name means nothing: the file is just not a movie.
    const TMovieFrame frame = pool.Grab(hookFile("lk-hook-crash-inert.swf"), {120, 90}, QDeadlineTimer(20000));
    EXPECT_EQ(frame.failure, TGrabFailure::Broken);
    EXPECT_FALSE(frame.loaded);
    EXPECT_EQ(pool.StartedCount(), 1);
}

TEST_F(GrabberPoolTest, NoHelperMeansNoGrabRatherThanAWrongOne)
{
    // Two ways to have no helper: a program that does not exist, and one that starts but exits at
    // once without ever speaking the protocol.
    for (const QString& program : {dir.filePath(QStringLiteral("missing-grabber")), QStringLiteral("/bin/true")}) {
        TGrabberOptions options = helperOptions();
        options.executable = program;
        options.startTimeoutMs = 3000;
        TGrabberPool pool(options);
        // TryGrab returns no value when no helper can be had. That differs from a frame with a
        // failure, which says something about the movie.
        EXPECT_FALSE(pool.TryGrab(corpusMovie(), {120, 90}, QDeadlineTimer(20000)).has_value())
            << program.toStdString();
        // /bin/true did run, yet it is not counted: only a helper that came up properly adds to
        // StartedCount.
        EXPECT_EQ(pool.StartedCount(), 0);
    }
}

TEST_F(GrabberPoolTest, HelperInheritsNoDescriptorButItsChannel)
{
    // A descriptor the program left inheritable, as a careless library might.
    const QString secret = dir.filePath(QStringLiteral("open-in-the-program"));
    writeFile(secret, "x");
    // Opened without O_CLOEXEC, so a plain fork and exec would hand this descriptor on to the
    // helper.
    const int leaked = ::open(QFile::encodeName(secret).constData(), O_RDONLY);
    ASSERT_GE(leaked, 0);
    // The descriptor has to be open while the helper starts. Closing it afterwards affects this
    // process only; a copy in the helper would stay open and be found below. It is closed before
    // the assertion so that a failed start does not leave it open here.
    auto helper = TGrabberProcess::Start(helperOptions());
    ::close(leaked);
    ASSERT_TRUE(helper);

    const QString fds = QStringLiteral("/proc/%1/fd").arg(helper->Pid());
    // /proc lists one link for each open descriptor. QDir::System is needed to include those that
    // lead to sockets and devices.
    const QStringList entries = QDir(fds).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System);
    // With an empty list the loop below would check nothing and pass.
    ASSERT_FALSE(entries.isEmpty());
    // readlink adds no terminating zero, so the string is built from the returned length. A failed
    // call gives -1 and so an empty string.
    const auto linkOf = [&fds](const QString& entry) {
        char target[4096];
        const ssize_t n =
            ::readlink(QFile::encodeName(fds + QLatin1Char('/') + entry).constData(), target, sizeof target);
        return n > 0 ? QString::fromLocal8Bit(target, int(n)) : QString();
    };
    for (const QString& entry : entries) {
        const QString target = linkOf(entry);
        // The links in /proc show resolved paths, so the canonical path is compared, in case the
        // temporary folder is itself reached through a link.
        EXPECT_NE(target, QFileInfo(secret).canonicalFilePath()) << "descriptor " << entry.toStdString();
        // Standard input, output and error must lead nowhere, so the helper shares no terminal or
        // log with the program.
        if (entry.toInt() <= 2) {
            EXPECT_EQ(target, QStringLiteral("/dev/null")) << "descriptor " << entry.toStdString();
        }
    }
    // The channel is expected at descriptor 3, the first after the standard ones. The link of a
    // socket reads "socket:" followed by its inode number.
    EXPECT_TRUE(linkOf(QStringLiteral("3")).startsWith(QLatin1String("socket:"))) << "the channel";
}

TEST(GrabberPoolLimits, HelpersRunUnderTheMemoryLimit)
{
    TGrabberOptions options = helperOptions();
    // 768 MiB, which is 805306368 bytes, the number that /proc has to show.
    options.memoryLimitBytes = uint64_t(768) << 20;
    auto helper = TGrabberProcess::Start(options);
    ASSERT_TRUE(helper);
    QFile limits(QStringLiteral("/proc/%1/limits").arg(helper->Pid()));
    ASSERT_TRUE(limits.open(QIODevice::ReadOnly));
    // Stays empty if the line is not found, and the comparison then fails.
    QString addressSpace;
    for (const QByteArray& line : limits.readAll().split('\n'))
        if (line.startsWith("Max address space"))
            addressSpace = QString::fromLatin1(line).simplified();
    // The line gives the soft and then the hard limit, so using %1 twice demands the same value
    // for both; simplified() has reduced the column padding to single spaces.
    EXPECT_EQ(addressSpace, QStringLiteral("Max address space %1 %1 bytes").arg(uint64_t(768) << 20));
}

// ---- Blank first frames ---------------------------------------------------------------------------

TEST(ThumbnailFrames, CandidatesStartAtATenthAndSpreadOverTheRest)
{
    struct Case {
        int frames;
        std::vector<int> expected;
    };
    // Frames count from 0. The first candidate is a tenth of the way in, and up to three more
    // follow at an equal step: 20 frames give 2 and then steps of 5, 100 give 10 and then steps of
    // 29. A movie of 3 frames lists each once, and a count of 0 still gives frame 0.
    const Case cases[] = {
        {0, {0}}, {1, {0}}, {3, {0, 1, 2}}, {11, {1, 4, 7, 10}}, {20, {2, 7, 12, 17}}, {100, {10, 39, 68, 97}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ThumbnailFrameCandidates(c.frames), c.expected) << c.frames;
}

// 20 frames on a white stage; a red square appears from `redFrom` on, a blue one from `blueFrom`
// on (each -1 for never).
QByteArray squaresMovie(int redFrom, int blueFrom)
{
    MovieBuilder m;
    m.add(setBackgroundColor({255, 255, 255, 255}))
        .add(solidRectShape(1, {1000, 3000, 500, 2500}, {255, 0, 0, 255}))
        .add(solidRectShape(2, {1000, 3000, 500, 2500}, {0, 0, 255, 255}));
    // A placed square stays on the display list for all later frames. Both squares cover the same
    // area and blue lies above red, so once blue is placed no red is left to see. -1 never matches
    // because the count starts at 0.
    for (int frame = 0; frame < 20; ++frame) {
        if (frame == redFrom)
            m.add(placeObject2(Place::character(1, 1)));
        if (frame == blueFrom)
            m.add(placeObject2(Place::character(2, 2)));
        m.add(showFrame());
    }
    return m.build();
}

// Ignores alpha and wants an exact match in at least one pixel. Scaling blends the square's edges,
// but its inside keeps the pure colour.
bool hasColour(const QImage& image, QRgb colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xffffff) == (colour & 0xffffff))
                return true;
    return false;
}

TEST(ThumbnailFrames, ABlankTenthFrameGivesWayToALaterOneInProcessAndInTheHelper)
{
    QTemporaryDir dir;
    struct Case {
        const char* what;
        int redFrom, blueFrom;
        bool red, blue, blank;
    };
    // For 20 frames the candidates are 2, 7, 12 and 17. In the first row frame 2 is already red,
    // and going on to 7 would give blue. In the second, 2 is blank and 7 is red. In the third only
    // 17 shows anything. In the last all four are blank and the white picture is still returned
    // without a failure.
    const Case cases[] = {
        {"drawn at the tenth: kept even though later frames differ", 0, 5, true, false, false},
        {"blank until frame 5: the first later frame that shows something", 5, 15, true, false, false},
        {"blank until frame 15: the last candidate", -1, 15, false, true, false},
        {"blank throughout: the blank frame, not a failure", -1, -1, false, false, true},
    };
    TGrabberPool pool(helperOptions());
    for (const Case& c : cases) {
        const QString path = dir.filePath(QStringLiteral("squares-%1-%2.swf").arg(c.redFrom).arg(c.blueFrom));
        writeFile(path, squaresMovie(c.redFrom, c.blueFrom));
        const TMovieFrame here = renderMovieThumbnailFrame(path, {100, 75}, QDeadlineTimer(20000));
        const TMovieFrame there = pool.Grab(path, {100, 75}, QDeadlineTimer(20000));
        // Both ways of drawing must choose the same frame, so the same expectations are applied to
        // each.
        for (const TMovieFrame* frame : {&here, &there}) {
            const char* where = frame == &here ? " (in process)" : " (helper)";
            ASSERT_FALSE(frame->picture.isNull()) << c.what << where;
            EXPECT_EQ(frame->failure, TGrabFailure::None) << c.what << where;
            EXPECT_EQ(hasColour(frame->picture, qRgb(255, 0, 0)), c.red) << c.what << where;
            EXPECT_EQ(hasColour(frame->picture, qRgb(0, 0, 255)), c.blue) << c.what << where;
            EXPECT_EQ(IsSingleColourPicture(frame->picture), c.blank) << c.what << where;
        }
    }
}

} // namespace
