#include "core_test_support.h"

#include "swf/format/container.h"

using namespace swftest;
using coretest::load;

namespace {

MovieBuilder threeFrameMovie()
{
    MovieBuilder b;
    b.version = 8;
    b.stage = TwipsRect{0, 6400, 0, 4800};
    b.frameRate = 12.5;
    b.add(setBackgroundColor(Rgba{0x12, 0x34, 0x56, 255}));
    b.add(solidRectShape(1, TwipsRect{0, 200, 0, 200}, Rgba{255, 0, 0, 255}));
    b.add(placeObject2(Place::character(1, 1)));
    b.add(showFrame()).add(showFrame()).add(showFrame());
    return b;
}

TEST(Container, AllThreeContainersGiveTheSameMovie)
{
    const Container kinds[] = {Container::Fws, Container::Cws, Container::Zws};
    const swf::Compression expected[] = {swf::Compression::None, swf::Compression::Zlib, swf::Compression::Lzma};
    for (int i = 0; i < 3; ++i) {
        auto movie = load(threeFrameMovie().build(kinds[i]));
        ASSERT_TRUE(movie);
        const swf::MovieInfo& info = movie->info();
        EXPECT_EQ(info.compression, expected[i]);
        EXPECT_EQ(info.version, 8);
        EXPECT_EQ(info.stageWidth(), 320);
        EXPECT_EQ(info.stageHeight(), 240);
        EXPECT_DOUBLE_EQ(info.frameRate, 12.5);
        EXPECT_EQ(info.frameCount, 3);
        EXPECT_EQ(movie->frameCount(), 3);
        EXPECT_EQ(info.background, (Rgba{0x12, 0x34, 0x56, 255}));
        EXPECT_FALSE(info.truncated);
        EXPECT_TRUE(movie->data().dictionary.get<swf::ShapeDef>(1));
    }
}

TEST(Container, LzmaHeaderAskingForAHugeDictionaryStillLoads)
{
    // Bytes 13..16 hold the LZMA dictionary size. A hostile file asks for 4 GiB; the decoder must
    // neither allocate that nor refuse a stream that needs only a few bytes of history.
    QByteArray file = threeFrameMovie().build(Container::Zws);
    for (int i = 13; i < 17; ++i)
        file[i] = char(0xff);
    auto movie = load(file);
    ASSERT_TRUE(movie);
    EXPECT_EQ(movie->frameCount(), 3);
    EXPECT_FALSE(movie->info().truncated);
}

TEST(Container, CutFilesKeepWhatTheyHold)
{
    for (Container kind : {Container::Fws, Container::Cws, Container::Zws}) {
        QByteArray whole = threeFrameMovie().build(kind);
        // Cut in the middle of the stream: the loader must not fail or read past the end.
        for (int cut = 30; cut < whole.size(); cut += 7) {
            QString error;
            auto movie = swf::Movie::loadBytes(whole.left(cut), &error);
            if (!movie)
                continue; // too little left even for the header fields
            // Only the stream's trailer may go without losing anything; then nothing is missing.
            if (!movie->info().truncated) {
                EXPECT_EQ(movie->frameCount(), 3) << "cut at " << cut;
            }
            EXPECT_GE(movie->frameCount(), 1);
            swf::Player player(movie);
            player.advance();
            EXPECT_FALSE(player.snapshot().isNull());
        }
    }
    // Cut just before the End tag: every frame is there, yet the file says it is short.
    QByteArray fws = threeFrameMovie().build(Container::Fws);
    auto movie = load(fws.left(fws.size() - 2));
    ASSERT_TRUE(movie);
    EXPECT_EQ(movie->frameCount(), 3);
    EXPECT_TRUE(movie->info().truncated);
}

TEST(Container, DeclaredLengthBoundsTheExpandedBody)
{
    MovieBuilder b = threeFrameMovie();
    QByteArray body = b.body();
    // A length that covers the header fields and the first tags only: the rest is not expanded.
    for (Container kind : {Container::Cws, Container::Zws}) {
        swf::Container c;
        QString error;
        ASSERT_TRUE(swf::openContainer(b.build(kind, 8 + 20), c, &error)) << error.toStdString();
        EXPECT_EQ(c.body.size(), 20);
        EXPECT_EQ(c.body, body.left(20));
    }
    // A length far beyond the data is not trusted either: we get the real data, marked short.
    swf::Container c;
    ASSERT_TRUE(swf::openContainer(b.build(Container::Cws, 0xFFFFFFF0u), c, nullptr));
    EXPECT_EQ(c.body, body);
    EXPECT_TRUE(c.truncated);
}

TEST(Container, NonMoviesAreRejectedWithAMessage)
{
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("FWS"),
        QByteArray("GIF89a\0\0\0\0\0\0", 12),
        QByteArray("CWS\x08\x20\0\0\0garbage-not-zlib", 24),
        QByteArray("ZWS\x08\x20\0\0\0\x01", 9),
        QByteArray("FWS\x08\x0A\0\0\0\x78", 9), // a header and one byte of stage rectangle
    };
    for (const QByteArray& bytes : cases) {
        QString error;
        EXPECT_FALSE(swf::Movie::loadBytes(bytes, &error)) << bytes.toHex().toStdString();
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(error.contains(QLatin1Char('\n')));
    }
    QString error;
    EXPECT_FALSE(swf::Movie::loadFile(QStringLiteral("/nonexistent/dir/movie.swf"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("movie.swf")));
}

TEST(Container, ScriptKindAndLabels)
{
    MovieBuilder plain = threeFrameMovie();
    EXPECT_EQ(load(plain.build())->info().script, swf::ScriptKind::None);

    MovieBuilder as12 = threeFrameMovie();
    as12.tags.insert(as12.tags.begin() + 2, doAction(QByteArray("\x07", 1))); // stop
    EXPECT_EQ(load(as12.build())->info().script, swf::ScriptKind::As12);

    MovieBuilder as3 = threeFrameMovie();
    as3.tags.insert(as3.tags.begin(), makeTag(69, QByteArray("\x08\0\0\0", 4))); // FileAttributes
    EXPECT_EQ(load(as3.build())->info().script, swf::ScriptKind::As3);

    MovieBuilder labelled;
    labelled.add(showFrame()).add(frameLabel("intro")).add(showFrame()).add(frameLabel("end")).add(showFrame());
    auto movie = load(labelled.build());
    EXPECT_EQ(movie->data().root.labels.at(QStringLiteral("intro")), 1);
    EXPECT_EQ(movie->data().root.labels.at(QStringLiteral("end")), 2);
}

} // namespace
