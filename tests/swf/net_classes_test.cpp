// NetConnection and the file classes of a player without network or dialogs: the statuses a
// connection reports, the filters browse accepts, and dialogs that nobody answers.

#include "avm1_asm.h"
#include "core_test_support.h"
#include "flv_fixtures.h"

#include "swf/audio/playeraudio.h"
#include "swf/movie.h"
#include "swf/video/videodecoder.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <functional>

using namespace swftest;
using avm1asm::Asm;
using avm1asm::Null;
using avm1asm::Undef;

namespace {

constexpr uint8_t kSetVar = 0x1D, kGetVar = 0x1C, kGetMember = 0x4E, kSetMember = 0x4F, kCallMethod = 0x52,
                  kNewMethod = 0x53, kNewObject = 0x40, kPop = 0x17, kInitArray = 0x42, kInitObject = 0x43,
                  kTypeOf = 0x44, kStop = 0x07, kAdd2 = 0x47;

// Runs `script` on frame 1 and one more frame; the trace lines.
QStringList run(Asm& script)
{
    MovieBuilder b;
    b.version = 8;
    Asm idle;
    idle.op(kStop);
    b.add(doAction(script.bytes())).add(showFrame()).add(doAction(idle.bytes())).add(showFrame());
    swf::Player player(coretest::load(b.build()));
    QStringList lines;
    player.setTraceHandler([&](const QString& line) { lines << line; });
    player.play();
    player.advance();
    return lines;
}

// nc = new NetConnection(); nc.onStatus = function (e) { trace(typeof e); trace(e.code); };
void newConnection(Asm& a)
{
    a.push("nc", 0, "NetConnection").op(kNewObject).op(kSetVar);
    a.push("nc").op(kGetVar).push("onStatus").function("", {"e"});
    a.push("e").op(kGetVar).op(kTypeOf).trace();
    a.push("e").op(kGetVar).push("code").op(kGetMember).trace();
    a.endFunction().op(kSetMember);
}

// `new flash.net.NAME()` into variable `var`.
void newFileObject(Asm& a, const char* var, const char* name)
{
    a.push(var, 0, "flash").op(kGetVar).push("net").op(kGetMember).push(name).op(kNewMethod).op(kSetVar);
}

} // namespace

TEST(NetConnection, ConnectAndCloseReportTheirStatus)
{
    using Step = std::function<void(Asm&)>;
    const Step connectNull = [](Asm& a) {
        a.push(Null{}, 1, "nc").op(kGetVar).push("connect").op(kCallMethod).trace();
    };
    const Step connectGateway = [](Asm& a) {
        a.push("http://example.org/gateway", 1, "nc").op(kGetVar).push("connect").op(kCallMethod).trace();
    };
    const Step connectServer = [](Asm& a) {
        a.push("rtmp://example.org/app", 1, "nc").op(kGetVar).push("connect").op(kCallMethod).trace();
    };
    const Step close = [](Asm& a) { a.push(0, "nc").op(kGetVar).push("close").op(kCallMethod).op(kPop); };
    const Step connected = [](Asm& a) { a.push("nc").op(kGetVar).push("isConnected").op(kGetMember).trace(); };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        QStringList lines;
    };
    const QString success = "NetConnection.Connect.Success", closed = "NetConnection.Connect.Closed";
    const Case cases[] = {
        {"closing what never connected", {close, connected}, {"false"}},
        {"local playback", {connectNull, connected}, {"object", success, "true", "true"}},
        {"connecting again closes first",
         {connectNull, connectNull},
         {"object", success, "true", "object", closed, "object", success, "true"}},
        {"close", {connectNull, close, connected}, {"object", success, "true", "object", closed, "false"}},
        {"a gateway reports nothing until closed",
         {connectGateway, connected, close},
         {"true", "false", "object", closed, "undefined", "undefined"}},
        {"a server cannot be reached", {connectServer, connected, close}, {"false", "false"}},
    };
    for (const Case& c : cases) {
        Asm a;
        newConnection(a);
        for (const Step& step : c.steps)
            step(a);
        EXPECT_EQ(run(a), c.lines) << c.name;
    }
}

TEST(FileReference, BrowseChecksItsFiltersAndNobodyAnswersTheDialog)
{
    using Build = std::function<void(Asm&)>; // pushes browse's arguments and their count
    const auto filter = [](Asm& a, std::vector<std::pair<const char*, const char*>> fields) {
        for (const auto& [k, v] : fields)
            a.push(k, v);
        a.push(int(fields.size())).op(kInitObject);
    };
    struct Case {
        const char* name;
        Build args;
        const char* result;
    };
    const Case cases[] = {
        {"no arguments", [](Asm& a) { a.push(0); }, "true"},
        {"an empty list", [](Asm& a) { a.push(0).op(kInitArray).push(1); }, "false"},
        {"a string", [](Asm& a) { a.push("*.txt", 1); }, "false"},
        {"null", [](Asm& a) { a.push(Null{}, 1); }, "false"},
        {"undefined", [](Asm& a) { a.push(Undef{}, 1); }, "false"},
        {"a list of a string", [](Asm& a) { a.push("*.txt", 1).op(kInitArray).push(1); }, "false"},
        {"no extension",
         [&](Asm& a) {
             filter(a, {{"description", "Text"}});
             a.push(1).op(kInitArray).push(1);
         },
         "false"},
        {"empty description",
         [&](Asm& a) {
             filter(a, {{"description", ""}, {"extension", "*.txt"}});
             a.push(1).op(kInitArray).push(1);
         },
         "false"},
        {"a good filter",
         [&](Asm& a) {
             filter(a, {{"description", "Text"}, {"extension", "*.txt"}});
             a.push(1).op(kInitArray).push(1);
         },
         "true"},
        {"a good filter after a bad one",
         [&](Asm& a) {
             filter(a, {{"description", "Text"}, {"extension", "*.txt"}});
             filter(a, {{"description", "Text"}});
             a.push(2).op(kInitArray).push(1);
         },
         "false"},
    };
    for (const char* cls : {"FileReference", "FileReferenceList"}) {
        for (const Case& c : cases) {
            // f = new flash.net.CLS(); l = {}; l.onCancel = function (t) { trace(t == f); };
            // f.addListener(l); trace(f.browse(ARGS)); trace(f.browse()); trace("frame end");
            Asm a;
            newFileObject(a, "f", cls);
            a.push("l", 0).op(kInitObject).op(kSetVar);
            a.push("l").op(kGetVar).push("onCancel").function("", {"t"});
            a.push("cancelled").trace();
            a.endFunction().op(kSetMember);
            a.push("l").op(kGetVar).push(1, "f").op(kGetVar).push("addListener").op(kCallMethod).op(kPop);
            c.args(a);
            a.push("f").op(kGetVar).push("browse").op(kCallMethod).trace();
            // A second dialog cannot open while the first one is up.
            a.push(0, "f").op(kGetVar).push("browse").op(kCallMethod).trace();
            a.push("frame end").trace();
            const bool opened = QLatin1String(c.result) == QLatin1String("true");
            const QStringList expected = {c.result, opened ? "false" : "true", "frame end", "cancelled"};
            EXPECT_EQ(run(a), expected) << cls << ": " << c.name;
        }
    }
}

TEST(FileReference, EachObjectBroadcastsToItsOwnListeners)
{
    // a = new FileReferenceList(); b = new FileReferenceList(); a.addListener({});
    // trace(a._listeners.length); trace(b._listeners.length);
    Asm a;
    newFileObject(a, "a", "FileReferenceList");
    newFileObject(a, "b", "FileReferenceList");
    a.push(0).op(kInitObject).push(1, "a").op(kGetVar).push("addListener").op(kCallMethod).op(kPop);
    for (const char* v : {"a", "b"})
        a.push(v).op(kGetVar).push("_listeners").op(kGetMember).push("length").op(kGetMember).trace();
    EXPECT_EQ(run(a), (QStringList{"1", "0"}));
}

TEST(FileReference, DownloadNeedsAnAddressWithAHost)
{
    struct Case {
        const char* url; // null: no argument
        const char* result;
    };
    const Case cases[] = {
        {nullptr, "false"},
        {"@", "false"},
        {"baddomain", "false"},
        {"http://example.com/file.txt", "true"},
    };
    for (const Case& c : cases) {
        Asm a;
        newFileObject(a, "f", "FileReference");
        if (c.url)
            a.push(c.url, 1);
        else
            a.push(0);
        a.push("f").op(kGetVar).push("download").op(kCallMethod).trace();
        EXPECT_EQ(run(a), QStringList{QLatin1String(c.result)}) << (c.url ? c.url : "(none)");
    }
}

namespace {

QByteArray be(uint32_t v, int bytes)
{
    QByteArray b;
    for (int i = bytes - 1; i >= 0; --i)
        b.append(char((v >> (8 * i)) & 0xFF));
    return b;
}

QByteArray flvTag(int type, uint32_t ms, const QByteArray& body)
{
    return QByteArray(1, char(type)) + be(uint32_t(body.size()), 3) + be(ms & 0xFFFFFF, 3)
           + QByteArray(1, char(ms >> 24)) + QByteArray(3, '\0') + body + be(uint32_t(body.size() + 11), 4);
}

// An FLV of audio tags up to `lastMs`, with onMetaData {duration: lastMs / 1000, title: "t"}.
QByteArray flv(uint32_t lastMs)
{
    QByteArray meta = QByteArray(1, 2) + be(10, 2) + "onMetaData" + QByteArray(1, 8) + be(2, 4);
    const double seconds = lastMs / 1000.0;
    uint64_t bits;
    std::memcpy(&bits, &seconds, sizeof bits);
    meta += be(8, 2) + "duration" + QByteArray(1, 0) + be(uint32_t(bits >> 32), 4) + be(uint32_t(bits), 4);
    meta += be(5, 2) + "title" + QByteArray(1, 2) + be(1, 2) + "t" + QByteArray("\0\0\x09", 3);
    QByteArray out = QByteArray("FLV\x01\x04\0\0\0\x09", 9) + be(0, 4) + flvTag(18, 0, meta);
    for (uint32_t ms = 0; ms <= lastMs; ms += 100)
        out += flvTag(8, ms, QByteArray(1, char(0x2A)) + QByteArray(8, '\0'));
    return out;
}

// A movie in a folder beside clip.flv (half a second long) that runs `script` on frame 1 and
// stops on frame 2, at ten frames a second; or, with `later`, runs that on frame 12 and stops there.
struct StreamRig {
    QTemporaryDir dir;
    QStringList lines;
    std::unique_ptr<swf::Player> player;

    explicit StreamRig(Asm& script, Asm* later = nullptr, const QByteArray& file = flv(500),
                       const std::vector<QByteArray>& definitions = {})
    {
        QFile f(dir.filePath("clip.flv"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(file);
        f.close();
        Asm idle;
        Asm& last = later ? *later : idle;
        last.op(kStop);
        MovieBuilder b;
        b.version = 8;
        b.frameRate = 10;
        for (const QByteArray& d : definitions)
            b.add(d);
        b.add(doAction(script.bytes())).add(showFrame());
        for (int i = 0; later && i < 10; ++i)
            b.add(showFrame());
        b.add(doAction(last.bytes())).add(showFrame());
        QFile m(dir.filePath("main.swf"));
        EXPECT_TRUE(m.open(QIODevice::WriteOnly));
        m.write(b.build());
        m.close();
        auto movie = swf::Movie::loadFile(dir.filePath("main.swf"));
        EXPECT_TRUE(movie);
        if (!movie)
            return;
        player = std::make_unique<swf::Player>(movie);
        player->setTraceHandler([this](const QString& line) { lines << line; });
        player->play();
    }
    void frames(int n)
    {
        for (int i = 0; i < n && player; ++i)
            player->advance();
    }
};

// nc.connect(null); ns = new NetStream(nc); ns.onStatus = function (i) { trace(i.code); };
// ns.onMetaData = function (m) { trace("meta " + m.duration + " " + m.title); }; ns.play(FILE);
void startStream(Asm& a, const char* file)
{
    a.push("nc", 0, "NetConnection").op(kNewObject).op(kSetVar);
    a.push(Null{}, 1, "nc").op(kGetVar).push("connect").op(kCallMethod).op(kPop);
    a.push("ns", "nc").op(kGetVar).push(1, "NetStream").op(kNewObject).op(kSetVar);
    a.push("ns").op(kGetVar).push("onStatus").function("", {"i"});
    a.push("i").op(kGetVar).push("code").op(kGetMember).trace();
    a.endFunction().op(kSetMember);
    a.push("ns").op(kGetVar).push("onMetaData").function("", {"m"});
    a.push("meta ", "m").op(kGetVar).push("duration").op(kGetMember).op(kAdd2);
    a.push(" ").op(kAdd2).push("m").op(kGetVar).push("title").op(kGetMember).op(kAdd2).trace();
    a.endFunction().op(kSetMember);
    a.push(file, 1, "ns").op(kGetVar).push("play").op(kCallMethod).op(kPop);
}

} // namespace

TEST(NetStream, PlaysALocalFlvOnThePlayerClock)
{
    struct Case {
        const char* name;
        const char* file;
        bool pauseAtOnce;
        QStringList early; // after the first frame and two more
        QStringList late;  // added by twenty frames more
    };
    const QStringList started = {"NetStream.Play.Start", "NetStream.Buffer.Full", "meta 0.5 t"};
    const QStringList ended = {"NetStream.Buffer.Flush", "NetStream.Play.Stop", "NetStream.Buffer.Empty"};
    const Case cases[] = {
        {"plays to its end", "clip.flv", false, started, ended},
        {"paused, it never ends", "clip.flv", true, started, {}},
        {"missing", "none.flv", false, {"NetStream.Play.StreamNotFound"}, {}},
    };
    for (const Case& c : cases) {
        Asm a;
        startStream(a, c.file);
        if (c.pauseAtOnce)
            a.push(0, "ns").op(kGetVar).push("pause").op(kCallMethod).op(kPop);
        StreamRig rig(a);
        rig.frames(2);
        EXPECT_EQ(rig.lines, c.early) << c.name;
        rig.frames(20);
        EXPECT_EQ(rig.lines, c.early + c.late) << c.name;
    }
}

TEST(NetStream, SeekingNotifiesAndAnEndedStreamPlaysOnFromThere)
{
    Asm a;
    startStream(a, "clip.flv");
    // On frame 12, long after the end: ns.seek(0.3); trace(ns.time);
    Asm seek;
    seek.push(0.3, 1, "ns").op(kGetVar).push("seek").op(kCallMethod).op(kPop);
    seek.push("ns").op(kGetVar).push("time").op(kGetMember).trace();
    StreamRig rig(a, &seek);
    rig.frames(10);
    const QStringList ended = {"NetStream.Buffer.Flush", "NetStream.Play.Stop", "NetStream.Buffer.Empty"};
    QStringList expected = QStringList{"NetStream.Play.Start", "NetStream.Buffer.Full", "meta 0.5 t"} + ended;
    EXPECT_EQ(rig.lines, expected);
    rig.frames(1); // frame 12: the seek, notified as the frame ends
    expected << "0.3"
             << "NetStream.Seek.Notify";
    EXPECT_EQ(rig.lines, expected);
    rig.frames(1);
    EXPECT_EQ(rig.lines, expected) << "two tenths of a second are left";
    rig.frames(5);
    EXPECT_EQ(rig.lines, expected + ended);
}

// A video object shows the stream a script attaches to it, scaled to the object's declared size,
// picture after picture on the player clock; detached, it shows nothing.
TEST(NetStream, AttachedVideoShowsTheStreamsPictures)
{
    if (!swf::VideoDecoder(swf::VideoCodec::ScreenVideo, 16, 16).isOpen())
        GTEST_SKIP() << "built without libavcodec";
    const QColor red(255, 0, 0), green(0, 255, 0);
    const QByteArray file = flvtest::header() + flvtest::screenTag(0, 16, &red) + flvtest::screenTag(300, 16, &green);
    // DefineVideoStream 1: no frames of its own, 32 x 32 px, Screen Video; placed as "v".
    const QByteArray videoDef = makeTag(60, QByteArray("\x01\0\0\0\x20\0\x20\0\0\x03", 10));
    Place place = Place::character(1, 1);
    place.name = "v";
    Asm a;
    startStream(a, "clip.flv");
    a.push("ns").op(kGetVar).push(1, "v").op(kGetVar).push("attachVideo").op(kCallMethod).op(kPop);
    Asm detach;
    detach.push("v").op(kGetVar).push("width").op(kGetMember).trace();
    detach.push(Null{}, 1, "v").op(kGetVar).push("attachVideo").op(kCallMethod).op(kPop);
    StreamRig rig(a, &detach, file, {videoDef, placeObject2(place)});
    ASSERT_TRUE(rig.player);
    auto pixel = [&](int x, int y) {
        return rig.player->snapshot(QSize(), swf::ScaleMode::ShowAll).convertToFormat(QImage::Format_RGB32).pixel(x, y);
    };
    rig.frames(1);
    EXPECT_EQ(pixel(2, 2), qRgb(255, 0, 0));
    EXPECT_EQ(pixel(30, 30), qRgb(255, 0, 0)) << "16 px pictures fill the 32 px object";
    EXPECT_EQ(pixel(40, 40), qRgb(255, 255, 255));
    rig.frames(3);
    EXPECT_EQ(pixel(16, 16), qRgb(0, 255, 0));
    rig.frames(7); // frame 12 detaches it
    EXPECT_TRUE(rig.lines.contains("16"));
    EXPECT_EQ(pixel(16, 16), qRgb(255, 255, 255));
}

// A stream's sound plays in the mixer from the stream's time: it starts with the stream, not while
// paused, ends with it, and plays again from where a seek puts the stream.
TEST(NetStream, SoundPlaysWithTheStream)
{
    // Half a second of 44.1 kHz 16-bit mono PCM, a tenth of a second a tag.
    QByteArray file = flvtest::header();
    for (uint32_t ms = 0; ms < 500; ms += 100)
        file += flvtest::tag(8, ms, QByteArray(1, char(0x3E)) + QByteArray(4410 * 2, char(0x10)));
    for (const bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "paused at once" : "playing");
        Asm a;
        startStream(a, "clip.flv");
        if (paused)
            a.push(true, 1, "ns").op(kGetVar).push("pause").op(kCallMethod).op(kPop);
        Asm seek; // on frame 12
        seek.push(0.1, 1, "ns").op(kGetVar).push("seek").op(kCallMethod).op(kPop);
        StreamRig rig(a, &seek, file);
        ASSERT_TRUE(rig.player);
        const swf::audio::Mixer& mixer = rig.player->audio().mixer();
        EXPECT_EQ(mixer.activeCount(), 0u) << "the stream starts with the next tick";
        rig.frames(1);
        EXPECT_EQ(mixer.activeCount(), paused ? 0u : 1u);
        rig.frames(9);
        EXPECT_EQ(mixer.activeCount(), 0u) << "ended, or still paused";
        rig.frames(2); // the seek, then the tick that acts on it
        EXPECT_EQ(mixer.activeCount(), paused ? 0u : 1u);
    }
}

// What players poll while a stream plays: a local file is loaded whole once play finds it, the
// buffer holds what is left up to the buffer time, and the frame rate is the stream's own.
TEST(NetStream, ReportsLoadingBufferAndFrameRate)
{
    const QColor red(255, 0, 0);
    QByteArray file = flvtest::header();
    for (uint32_t ms = 0; ms <= 1000; ms += 250)
        file += flvtest::screenTag(ms, 16, ms == 0 ? &red : nullptr); // four pictures a second
    Asm a;
    a.push("nc", 0, "NetConnection").op(kNewObject).op(kSetVar);
    a.push(Null{}, 1, "nc").op(kGetVar).push("connect").op(kCallMethod).op(kPop);
    a.push("ns", "nc").op(kGetVar).push(1, "NetStream").op(kNewObject).op(kSetVar);
    auto trace = [&](Asm& s, const char* property) { s.push("ns").op(kGetVar).push(property).op(kGetMember).trace(); };
    trace(a, "bytesTotal");
    trace(a, "bufferTime");
    a.push("clip.flv", 1, "ns").op(kGetVar).push("play").op(kCallMethod).op(kPop);
    a.push("ns").op(kGetVar).push("bytesLoaded").op(kGetMember);
    a.push("ns").op(kGetVar).push("bytesTotal").op(kGetMember).op(0x49).trace(); // Equals2
    a.push(3, 1, "ns").op(kGetVar).push("setBufferTime").op(kCallMethod).op(kPop);
    trace(a, "bufferTime");
    trace(a, "bufferLength");
    Asm later; // frame 12, near the end: playing, then paused
    trace(later, "currentFps");
    later.push(true, 1, "ns").op(kGetVar).push("pause").op(kCallMethod).op(kPop);
    trace(later, "currentFps");
    StreamRig rig(a, &later, file);
    ASSERT_TRUE(rig.player);
    rig.frames(3);
    EXPECT_EQ(rig.lines, (QStringList{"0", "0.1", "true", "3", "1"}));
    rig.frames(8);
    EXPECT_EQ(rig.lines.mid(5), (QStringList{"4", "0"}));
}
