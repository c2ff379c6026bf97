// lumenkite-thumbnailer: argument forms, fitting, and the tool run as a file manager runs it.

#include "swfbuilder.h"
#include "thumbnail.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

using namespace swftest;

namespace {

TEST(ThumbnailerArguments, LocalPathFromPathOrFileUri)
{
    // An empty path means the argument is refused. The %23 case checks that decoding happens after
    // the URI is split, since an early '#' would start a fragment.
    struct {
        const char* argument;
        const char* path;
    } cases[] = {
        {"/home/u/a movie.swf", "/home/u/a movie.swf"},
        {"file:///home/u/a%20movie%23.swf", "/home/u/a movie#.swf"},
        {"file://localhost/srv/x.swf", "/srv/x.swf"},
        {"relative/x.swf", "relative/x.swf"},
        {"file://otherhost/srv/x.swf", ""},
        {"sftp://host/x.swf", ""},
        {"https://example.org/x.swf", ""},
    };
    for (auto c : cases)
        EXPECT_EQ(thumbnailer::localPathFromArgument(QString::fromUtf8(c.argument)).toStdString(), c.path)
            << c.argument;
}

TEST(ThumbnailerArguments, FitKeepsAspectWithinTheSquare)
{
    // 5000x1 into 100 scales by 0.02, so the height rounds to 0 and is raised to 1.
    struct {
        QSize stage;
        int size;
        QSize fitted;
    } cases[] = {
        {{550, 400}, 128, {128, 93}}, {{400, 550}, 128, {93, 128}}, {{20, 10}, 256, {256, 128}}, // small stages grow
        {{5000, 1}, 100, {100, 1}}, // never thinner than a pixel
        {{0, 0}, 64, {64, 64}},     // an empty stage still gives a picture
    };
    for (auto c : cases)
        EXPECT_EQ(thumbnailer::fitInto(c.stage, c.size), c.fitted) << c.stage.width() << "x" << c.stage.height();
}

// 20 frames, red only on frame index 2 (= 20 div 10), blue on every other frame.
QByteArray movieRedOnlyAtTheTenth()
{
    // Shape bounds are in twips, 20 to a pixel, so 4000 x 3000 covers the whole stage. Shape 1 is
    // red and shape 2 blue; both are placed at depth 1, which is why each removal comes before the
    // next placement.
    MovieBuilder m; // 200 x 150 px stage
    m.add(solidRectShape(1, {0, 4000, 0, 3000}, {255, 0, 0, 255}))
        .add(solidRectShape(2, {0, 4000, 0, 3000}, {0, 0, 255, 255}))
        .add(placeObject2(Place::character(2, 1)))
        .add(showFrame())
        .add(showFrame())
        .add(removeObject2(1))
        .add(placeObject2(Place::character(1, 1)))
        .add(showFrame())
        .add(removeObject2(1))
        .add(placeObject2(Place::character(2, 1)));
    // Three frames are already shown (blue, blue, red); these 17 bring the total to 20, so 20 / 10
    // picks index 2.
    for (int i = 3; i < 20; ++i)
        m.add(showFrame());
    return m.build(Container::Cws);
}

// Runs the built tool as a separate process on a movie in a temporary directory. Each test gets
// its own fixture, so outputs of one test cannot be seen by another.
class ThumbnailerTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The space and '#' make the name differ from its URI form, so a missing decode would fail
        // to find the file.
        moviePath = dir.filePath(QStringLiteral("a movie #1.swf"));
        QFile f(moviePath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(movieRedOnlyAtTheTenth());
    }
    int run(const QStringList& args)
    {
        QProcess p;
        p.start(QStringLiteral(LK_THUMBNAILER_PATH), args);
        // EXPECT rather than ASSERT, because ASSERT macros return without a value and this
        // function returns an int.
        EXPECT_TRUE(p.waitForFinished(60000));
        // A crash becomes -1, which matches none of the expected exit codes.
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    QTemporaryDir dir;
    QString moviePath;
};

TEST_F(ThumbnailerTool, UriInputGivesPngOfTheTenthFrameWhateverTheOutputName)
{
    const QString uri = QUrl::fromLocalFile(moviePath).toString(QUrl::FullyEncoded);
    ASSERT_TRUE(uri.startsWith(QLatin1String("file://")));
    const QString out = dir.filePath(QStringLiteral("thumb-without-extension"));
    ASSERT_EQ(run({QStringLiteral("-s"), QStringLiteral("128"), uri, out}), 0);

    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(8).startsWith("\x89PNG"));
    // The format is named because the file has no suffix to tell it.
    QImage img(out, "PNG");
    ASSERT_FALSE(img.isNull());
    // 200x150 into 128 scales by 0.64, giving 128x96; the pixel checked below is its centre, and
    // blue there would mean a neighbouring frame was drawn.
    EXPECT_EQ(img.size(), QSize(128, 96));
    EXPECT_EQ(QColor(img.pixel(64, 48)), QColor(255, 0, 0));
}

TEST_F(ThumbnailerTool, PlainPathInputFitsTheSize)
{
    const QString out = dir.filePath(QStringLiteral("small.png"));
    ASSERT_EQ(run({QStringLiteral("-s"), QStringLiteral("64"), moviePath, out}), 0);
    QImage img(out);
    EXPECT_EQ(img.size(), QSize(64, 48));
}

TEST_F(ThumbnailerTool, FailuresExitNonZeroAndWriteNothing)
{
    const QString garbage = dir.filePath(QStringLiteral("garbage.swf"));
    {
        // The block closes the file, flushing its bytes before the tool reads it.
        QFile f(garbage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is not a movie at all");
    }
    const QString out = dir.filePath(QStringLiteral("out.png"));
    // Code 2 comes from argument parsing, 1 from writeThumbnail. Size 100000 parses as a number,
    // so it passes the first check and is refused by the kMaxSize limit with 1.
    struct {
        const char* what;
        QStringList args;
        int exit;
    } cases[] = {
        {"missing file",
         {QStringLiteral("-s"), QStringLiteral("128"), dir.filePath(QStringLiteral("none.swf")), out},
         1},
        {"not a movie", {QStringLiteral("-s"), QStringLiteral("128"), garbage, out}, 1},
        {"remote URI", {QStringLiteral("-s"), QStringLiteral("128"), QStringLiteral("sftp://host/x.swf"), out}, 1},
        {"size out of range", {QStringLiteral("-s"), QStringLiteral("100000"), moviePath, out}, 1},
        {"no size", {moviePath, out}, 2},
        {"missing output", {QStringLiteral("-s"), QStringLiteral("128"), moviePath}, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.args), c.exit) << c.what;
        EXPECT_FALSE(QFile::exists(out)) << c.what;
    }
}

} // namespace
