// Movies loaded into clips and levels from local files: they arrive a frame later, run their own
// scripts with their own `_root`, tell a MovieClipLoader's listeners in order, fail quietly when
// the file is missing, switched off or on the network, and cannot nest without end.

#include "avm1_asm.h"
#include "swfbuilder.h"

#include "swf/movie.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>

using namespace swftest;
using avm1asm::Asm;

namespace {

// AVM1 action codes as they stand in a script's bytes. They go through op() unchecked, so a wrong
// value changes the script and does not fail to compile.
constexpr uint8_t kGetVar = 0x1C, kSetVar = 0x1D, kCallMethod = 0x52, kSetMember = 0x4F, kGetMember = 0x4E, kPop = 0x17,
                  kNewObject = 0x40, kAdd2 = 0x47, kStop = 0x07, kDefineLocal = 0x3C;

// Pushes `object.method(args...)` (no arguments or one string) and drops the result.
Asm& callMethod(Asm& a, const QString& object, const QString& method, const std::vector<QString>& args,
                bool keep = false)
{
    // CallMethod takes the method name from the top of the stack, then the object, the argument
    // count and the arguments from first to last. Everything is therefore pushed in the opposite
    // order, the last argument first.
    for (auto it = args.rbegin(); it != args.rend(); ++it)
        a.push(*it);
    a.push(int(args.size()), object).op(kGetVar).push(method).op(kCallMethod);
    // With `keep` the result stays on the stack, and the script that follows has to use it up.
    if (!keep)
        a.op(kPop);
    return a;
}

// clip = this.createEmptyMovieClip(name, depth)
Asm& makeClip(Asm& a, const QString& name, int depth)
{
    // The first `name` waits at the bottom of the stack during the call, so that SetVariable
    // afterwards finds the variable's name beneath the new clip. The call's own arguments are
    // depth and name, pushed in reverse, and their count of 2.
    a.push(name, depth, name, 2, "this").op(kGetVar).push("createEmptyMovieClip").op(kCallMethod).op(kSetVar);
    return a;
}

// GetURL2 with the flags as stored: url and target from the stack.
Asm& getUrl2(Asm& a, const QString& url, const QString& target, uint8_t flags)
{
    a.push(url, target);
    // The 1 and 0 are the length of the action's data, low byte first: a single byte of flags. In
    // the flags, 0x40 loads into a clip path, 0x80 loads variables, and the low two bits choose
    // GET (1) or POST (2).
    a.op(0x9A).op(1).op(0).op(flags);
    return a;
}

// trace(label + value of `expression` read as a variable path)
Asm& traceVar(Asm& a, const QString& label, const QString& variable)
{
    // The label lies under the value, so Add2 joins them in reading order. Since the label is a
    // string, even an undefined value comes out as text, as in "1: undefined".
    return a.push(label, variable).op(kGetVar).op(kAdd2).trace();
}

// Each script gets a frame of its own, so the position in `frames` is the frame the script runs
// on.
QByteArray movieOf(std::vector<Asm> frames, int version = 8)
{
    MovieBuilder b;
    b.version = version;
    for (Asm& f : frames)
        b.add(doAction(f.bytes())).add(showFrame());
    return b.build();
}

// A folder of movies; the first one named plays.
struct Rig {
    // Members are destroyed in reverse order: the player goes first, while the lines its trace
    // handler writes to and the folder it loads from still exist.
    QTemporaryDir dir;
    QStringList lines;
    std::unique_ptr<swf::Player> player;

    // The file is closed when `f` goes out of scope, so its content is complete before a movie
    // asks for it. The return type must stay void for ASSERT_TRUE to compile.
    void write(const QString& name, const QByteArray& bytes)
    {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    void play(const QString& name, bool loads = true)
    {
        auto movie = swf::Movie::loadFile(dir.filePath(name));
        ASSERT_TRUE(movie);
        player = std::make_unique<swf::Player>(movie);
        // The load switch and the trace handler are set before play(), so they are in place for
        // the first frame's script. The handler captures `this`, so a Rig must stay where it is
        // while its player lives.
        player->setLocalLoads(loads);
        player->setTraceHandler([this](const QString& line) { lines << line; });
        player->play();
    }
    // Returns the traces so far joined by "|". `lines` is not cleared, so a second call repeats
    // the earlier traces before the new ones; run(0) gives those of the first frame alone.
    QString run(int advances)
    {
        player->currentFrame(); // shows the first frame
        for (int i = 0; i < advances; ++i)
            player->advance();
        return lines.join(u'|');
    }
};

// The child traces who it is and what `_root` it sees.
QByteArray childMovie()
{
    Asm a;
    traceVar(a, "child this=", "this");
    traceVar(a, "child root=", "_root");
    return movieOf({a});
}

} // namespace

TEST(MovieLoads, AMovieLoadedIntoAClipArrivesTheNextFrameWithTheLevelAsRoot)
{
    Rig rig;
    rig.write("child.swf", childMovie());
    Asm first;
    first.push("main 1").trace();
    makeClip(first, "clip", 1);
    getUrl2(first, "child.swf", "clip", 0x40);
    first.push("asked").trace();
    Asm second;
    second.push("main 2").trace().op(kStop);
    rig.write("main.swf", movieOf({first, second}));
    rig.play("main.swf");

    // The request itself changes nothing yet: the script carries on to "asked" before the child
    // has run.
    EXPECT_EQ(rig.run(0), "main 1|asked");
    // The child's first script runs ahead of the main movie's second one. It sees itself as the
    // clip it was loaded into, but its `_root` is the level and not that clip.
    EXPECT_EQ(rig.run(1), "main 1|asked|child this=_level0.clip|child root=_level0|main 2");
}

TEST(MovieLoads, LockRootMakesTheClipTheLoadedMoviesRoot)
{
    Rig rig;
    rig.write("child.swf", childMovie());
    Asm first;
    makeClip(first, "clip", 1);
    // The flag is set on the clip before the load, and has to outlast the replacement of the
    // clip's content a frame later.
    first.push("clip").op(kGetVar).push("_lockroot", true).op(kSetMember);
    callMethod(first, "clip", "loadMovie", {"child.swf"});
    rig.write("main.swf", movieOf({first}));
    rig.play("main.swf");
    // main.swf has a single frame, so the advance does not run its script again and the child is
    // loaded just once.
    EXPECT_EQ(rig.run(1), "child this=_level0.clip|child root=_level0.clip");
}

TEST(MovieLoads, LevelsLoadAndUnloadAFrameAfterTheyAreAsked)
{
    Rig rig;
    Asm child;
    traceVar(child, "level root=", "_root");
    rig.write("child.swf", movieOf({child}));
    Asm first;
    // No 0x40 flag is needed here: a target that names a level is enough to make this a movie
    // load.
    getUrl2(first, "child.swf", "_level1", 0);
    traceVar(first, "1: ", "_level1");
    Asm second;
    traceVar(second, "2: ", "_level1");
    Asm unload;
    // An empty address unloads what the level holds.
    getUrl2(unload, "", "_level1", 0);
    traceVar(unload, "3: ", "_level1");
    Asm last;
    traceVar(last, "4: ", "_level1");
    last.op(kStop);
    rig.write("main.swf", movieOf({first, second, unload, last}));
    rig.play("main.swf");
    // A request does not show in the frame that makes it. Frame 1 still finds no level and frame 3
    // still finds the old one; the changes appear on frames 2 and 4.
    EXPECT_EQ(rig.run(3), "1: undefined|level root=_level1|2: _level1|3: _level1|4: undefined");
}

TEST(MovieLoads, ALoaderTellsItsListenersInOrder)
{
    struct Case {
        const char* name;
        QString url;
        bool loads;
        const char* expected;
    };
    const Case cases[] = {
        {"loaded", "child.swf", true,
         "onLoadStart clip|onLoadProgress clip|onLoadComplete clip|child this=_level0.clip|child "
         "root=_level0|onLoadInit clip"},
        {"missing file", "missing.swf", true, "onLoadError clip URLNotFound"},
        {"not a movie", "junk.swf", true, "onLoadError clip URLNotFound"},
        {"network", "http://example.invalid/child.swf", true, "onLoadError clip URLNotFound"},
        {"loads off", "child.swf", false, "onLoadError clip URLNotFound"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new Rig for each case gives it an empty folder and an empty trace, so nothing carries
        // over from the case before.
        Rig rig;
        rig.write("child.swf", childMovie());
        rig.write("junk.swf", QByteArray("not a movie at all"));
        Asm a;
        a.push("loader", 0, "MovieClipLoader").op(kNewObject).op(kDefineLocal);
        // loader.broadcastMessage = function(event, target, more) { trace(event + " " + target._name + ...) }
        a.push("loader").op(kGetVar).push("broadcastMessage");
        // Replacing the loader's own broadcastMessage catches the events as they are sent, in
        // their order, without a listener object.
        a.function("", {"event", "target", "more"});
        a.push("event").op(kGetVar).push(" ").op(kAdd2).push("target").op(kGetVar).push("_name").op(kGetMember);
        a.op(kAdd2);
        // StrictEquals and Not make the script jump for every event but onLoadError, so only
        // errors get their third argument added. Both ways reach the label with one string on the
        // stack, which the trace there takes.
        a.push("event").op(kGetVar).push("onLoadError").op(0x66).op(0x12).branchIf("plain");
        a.push(" ").op(kAdd2).push("more").op(kGetVar).op(kAdd2);
        a.label("plain").trace();
        a.endFunction();
        a.op(kSetMember);
        makeClip(a, "clip", 1);
        // loadClip(url, clip) with its arguments in reverse: the clip is pushed first, then the
        // address, the count and the loader.
        a.push("clip").op(kGetVar).push(c.url, 2, "loader").op(kGetVar).push("loadClip").op(kCallMethod).op(kPop);
        rig.write("main.swf", movieOf({a}));
        rig.play("main.swf", c.loads);
        // In the loaded case the child's own script traces between onLoadComplete and onLoadInit,
        // so onLoadInit finds a movie whose first frame has run. The failing cases send
        // onLoadError alone, without an onLoadStart before it.
        EXPECT_EQ(rig.run(2), c.expected);
    }
}

TEST(MovieLoads, AMovieLoadingItselfStopsAtTheNestingBound)
{
    // Every copy makes a clip and loads the same file into it: the chain must end, not hang.
    Rig rig;
    Asm a;
    a.push("loaded").trace();
    makeClip(a, "inner", 1);
    callMethod(a, "inner", "loadMovie", {"self.swf"});
    rig.write("self.swf", movieOf({a}));
    rig.play("self.swf");
    // Forty advances leave room for far more than ten loads at one per frame, so a chain without a
    // bound would show up as too many lines.
    rig.run(40);
    // At least three copies must run, which proves that nesting works at all. The range is loose,
    // so the test does not fix the exact depth.
    EXPECT_GE(rig.lines.size(), 3);
    EXPECT_LE(rig.lines.size(), 10);
}

TEST(MovieLoads, APictureLoadsIntoAClipAndIsDrawn)
{
    Rig rig;
    QImage red(4, 4, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(rig.dir.filePath("red.png"), "PNG"));
    Asm a;
    makeClip(a, "clip", 1);
    // 1000 percent makes the 4 px picture 40 px wide and high, so (20, 20) below lies inside it
    // and (60, 60) outside. The scale is set before the load and must still apply to the picture
    // that arrives.
    a.push("clip").op(kGetVar).push("_xscale", 1000).op(kSetMember);
    a.push("clip").op(kGetVar).push("_yscale", 1000).op(kSetMember);
    callMethod(a, "clip", "loadMovie", {"red.png"});
    rig.write("main.swf", movieOf({a}));
    rig.play("main.swf");
    rig.run(1);
    const QImage shot = rig.player->snapshot();
    EXPECT_EQ(QColor(shot.pixel(20, 20)), QColor(Qt::red));
    EXPECT_EQ(QColor(shot.pixel(60, 60)), QColor(Qt::white));
}

TEST(MovieLoads, LoadedVariablesAreReadInTheCodePageBeforeSwf6AndAsUtf8After)
{
    struct Case {
        int version;
        QByteArray file;
        QString expected;
    };
    const Case cases[] = {
        {5, QByteArray("v=\x84\xE4\x80"), QStringLiteral("v=\u201E\u00E4\u20AC")},
        {6, QByteArray("v=\xE2\x80\x9E\xC3\xA4"), QStringLiteral("v=\u201E\u00E4")},
    };
    // The version 5 bytes are Windows-1252 text and not valid UTF-8, while the five version 6
    // bytes would give five characters in a code page instead of two. Neither case can pass with
    // the other's decoding.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        Rig rig;
        rig.write("vars.txt", c.file);
        Asm first;
        // Flag 0x80 reads the file as variables. They go to the main timeline, so the second frame
        // can read `v` by its plain name.
        getUrl2(first, "vars.txt", "_level0", 0x80);
        Asm second;
        traceVar(second, "v=", "v");
        second.op(kStop);
        rig.write("main.swf", movieOf({first, second}, c.version));
        rig.play("main.swf");
        EXPECT_EQ(rig.run(1), c.expected);
    }
}

namespace {

// DefineBitsLossless format 5, 2x2, every pixel `argb` (alpha, red, green, blue).
QByteArray solidBitmap(uint16_t id, const std::array<uint8_t, 4>& argb)
{
    Writer w;
    w.u16(id);
    w.u8(5);
    w.u16(2);
    w.u16(2);
    QByteArray pixels;
    // Four pixels of four bytes each. Rows of 32-bit pixels are already aligned, so no padding is
    // needed between them.
    for (int i = 0; i < 4; ++i)
        pixels.append(reinterpret_cast<const char*>(argb.data()), 4);
    w.raw(zlibCompress(pixels));
    return makeTag(20, w.bytes(), true);
}

} // namespace

TEST(MovieLoads, ALoadedMovieDrawsItsBitmapFillsFromItsOwnDictionary)
{
    // Both movies define bitmap 5: the loaded one's is red, the loading one's blue.
    Rig rig;
    ShapeBuilder s(3);
    // The fill matrix maps bitmap pixels to twips: a scale of 200 makes each one 10 px wide, so
    // the point (5, 5) read below falls in the middle of the first.
    s.fill1(
         s.addFill(swftest::FillStyle::bitmap(swftest::FillStyle::ClippedBitmapHard, 5, Matrix{200, 0, 0, 200, 0, 0})))
        .rect(0, 0, 800, 800);
    MovieBuilder child;
    child.version = 8;
    child.add(solidBitmap(5, {255, 255, 0, 0})).add(s.defineShape(1, TwipsRect{0, 800, 0, 800}));
    child.add(placeObject2(Place::character(1, 1))).add(showFrame());
    rig.write("child.swf", child.build());

    MovieBuilder main;
    main.version = 8;
    Asm a;
    makeClip(a, "clip", 1);
    callMethod(a, "clip", "loadMovie", {"child.swf"});
    main.add(solidBitmap(5, {255, 0, 0, 255})).add(doAction(a.bytes())).add(showFrame());
    rig.write("main.swf", main.build());
    rig.play("main.swf");
    rig.run(1);

    // Looking up id 5 in the main movie would give blue here.
    EXPECT_EQ(QColor(rig.player->snapshot().pixel(5, 5)), QColor(Qt::red));
    // A capture replayed later keeps the loaded movie's definitions too.
    const swf::FrameCapture capture = rig.player->capture();
    QImage replayed(200, 150, QImage::Format_ARGB32_Premultiplied);
    // Cleared first, so that red in this image can only have come from the capture.
    replayed.fill(Qt::transparent);
    QPainter painter(&replayed);
    capture.render(painter, replayed.rect(), swf::ScaleMode::NoScale);
    // Painting has to be finished before the image is read.
    painter.end();
    EXPECT_EQ(QColor(replayed.pixel(5, 5)), QColor(Qt::red));
}

TEST(MovieLoads, VariablesLoadedIntoAClipCallItsOnDataOnceThere)
{
    Rig rig;
    rig.write("vars.txt", QByteArray("v=here"));
    Asm first;
    makeClip(first, "clip", 1);
    // clip.onData = function () { trace("data " + this.v); }
    first.push("clip").op(kGetVar).push("onData");
    // A function without a name is left on the stack as a value, where the SetMember after its
    // body picks it up for `onData`.
    first.function("", {});
    first.push("data ", "this").op(kGetVar).push("v").op(kGetMember).op(kAdd2).trace();
    first.endFunction();
    first.op(kSetMember);
    callMethod(first, "clip", "loadVariables", {"vars.txt"});
    // The missing file must not call onData: the expected trace holds only one "data" line for the
    // two requests.
    callMethod(first, "clip", "loadVariables", {"missing.txt"});
    first.push("asked").trace();
    Asm second;
    second.push("frame 2").trace().op(kStop);
    rig.write("main.swf", movieOf({first, second}));
    rig.play("main.swf");
    // The variables are in place and onData has run before the second frame's script.
    EXPECT_EQ(rig.run(1), "asked|data here|frame 2");
}

TEST(MovieLoads, XmlSendAndLoadParsesALocalAnswerIntoItsTarget)
{
    const struct {
        const char* url;
        const char* expected;
    } cases[] = {{"answer.xml", "true answer"}, {"missing.xml", "false undefined"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        Rig rig;
        rig.write("answer.xml", QByteArray("<answer/>"));
        Asm a;
        a.push("reply", 0, "XML").op(kNewObject).op(kDefineLocal);
        a.push("query", 0, "XML").op(kNewObject).op(kDefineLocal);
        // reply.onLoad = function (ok) { trace(ok + " " + this.firstChild.nodeName); }
        a.push("reply").op(kGetVar).push("onLoad");
        a.function("", {"ok"});
        a.push("ok").op(kGetVar).push(" ").op(kAdd2);
        // `this` in the handler is `reply`, the object that receives the answer, and not `query`,
        // which sends.
        a.push("this").op(kGetVar).push("firstChild").op(kGetMember).push("nodeName").op(kGetMember).op(kAdd2).trace();
        a.endFunction();
        a.op(kSetMember);
        // sendAndLoad(url, reply), with the arguments pushed in reverse and `query` as the object
        // it is called on.
        a.push("reply").op(kGetVar).push(QString::fromLatin1(c.url), 2, "query").op(kGetVar).push("sendAndLoad");
        a.op(kCallMethod).op(kPop);
        rig.write("main.swf", movieOf({a}));
        rig.play("main.swf");
        // A missing file still calls onLoad, with false. The document is then empty, so the node
        // name reads as undefined.
        EXPECT_EQ(rig.run(1), c.expected);
    }
}

// Browser windows are the host's business: the request carries the window with any spelling of
// "blank" made "_blank", and the variables a POST sends (for..in order, then $version) or a GET
// puts into the address.
TEST(MovieLoads, BrowserRequestsReachTheHostWithTheirWindowAndVariables)
{
    Asm a;
    a.push("first", "one").op(kDefineLocal).push("second", "two & three").op(kDefineLocal);
    getUrl2(a, "http://example.com/post", "BLANK", 0x02);
    getUrl2(a, "http://example.com/get?x=1", "_Blank", 0x01);
    getUrl2(a, "http://example.com/plain", "myWindow", 0x00);
    a.op(kStop);
    Rig rig;
    rig.write("main.swf", movieOf({a}));
    // The player is made by hand here because Rig::play() starts it at once, and the host handler
    // has to be set before the first script makes its requests.
    auto movie = swf::Movie::loadFile(rig.dir.filePath("main.swf"));
    ASSERT_TRUE(movie);
    swf::Player player(movie);
    std::vector<swf::HostRequest> seen;
    player.setHostRequestHandler([&seen](const swf::HostRequest& r) {
        seen.push_back(r);
        return false;
    });
    player.play();
    player.currentFrame();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].target, "_blank");
    EXPECT_EQ(seen[0].method, "POST");
    using Vars = std::vector<std::pair<QString, QString>>;
    // for..in visits the newest variable first, so `second` comes before `first`; $version follows
    // them.
    EXPECT_EQ(seen[0].variables, (Vars{{"second", "two & three"}, {"first", "one"}, {"$version", "LNX 32,0,0,0"}}));
    EXPECT_EQ(seen[1].target, "_blank");
    EXPECT_EQ(seen[1].url,
              "http://example.com/get?x=1&second=two%20%26%20three&first=one&%24version=LNX%2032%2C0%2C0%2C0");
    // A GET has moved its variables into the address: joined with "&" because the address already
    // has a "?", and percent-encoded, so the "&" inside a value becomes %26. None are left to send
    // separately.
    EXPECT_TRUE(seen[1].variables.empty());
    EXPECT_EQ(seen[2].target, "myWindow");
    EXPECT_EQ(seen[2].url, "http://example.com/plain");
    // Flags of 0 send no variables, so there is no method either.
    EXPECT_TRUE(seen[2].method.isEmpty());
    EXPECT_TRUE(seen[2].variables.empty());
}

// SWF 5 code that calls a later movie's function without a receiver runs it as its own code:
// on the caller's timeline, without the function's closure. Later callers keep the closure.
TEST(MovieLoads, ASwf5CallerRunsALaterMoviesFunctionAsItsOwn)
{
    Asm child;
    // Both movies set a `foo` of their own, so the traced value tells on whose timeline the
    // function ran.
    child.push("foo", "child").op(kSetVar);
    // Loaded into a clip, the child has the main level as its `_root`. The function is therefore
    // stored on the main timeline, where the third frame finds it by its plain name.
    child.push("_root").op(kGetVar).push("childF");
    child.function2("", {}, 1, 0).push("seen=", "foo").op(kGetVar).op(kAdd2).trace().endFunction();
    child.op(kSetMember);
    for (const auto& [version, seen] : {std::pair{5, "seen=root"}, std::pair{6, "seen=child"}}) {
        Rig rig;
        // The child is version 6 both times; only the caller's version changes, so the difference
        // in the trace comes from the caller.
        rig.write("child.swf", movieOf({child}, 6));
        Asm first;
        first.push("foo", "root").op(kSetVar);
        getUrl2(first, "child.swf", "clip", 0x40);
        Asm third;
        // CallMethod with an undefined method name calls the value itself, with no object as
        // receiver. The 0 is the argument count.
        third.push(0, "childF").op(kGetVar).push(avm1asm::Undef{}).op(kCallMethod).op(kPop).op(kStop);
        // The clip is placed by a tag and not made by script, so that the version 5 movie need not
        // rely on createEmptyMovieClip.
        Place clip = Place::character(1, 1);
        clip.name = QByteArray("clip");
        MovieBuilder b;
        b.version = version;
        b.add(defineSprite(1, {showFrame()})).add(placeObject2(clip));
        // The empty second frame gives the child time to arrive and store its function before the
        // third frame calls it, which is why the test runs two advances.
        b.add(doAction(first.bytes())).add(showFrame()).add(showFrame());
        b.add(doAction(third.bytes())).add(showFrame());
        rig.write("main.swf", b.build());
        rig.play("main.swf");
        EXPECT_EQ(rig.run(2), QString::fromLatin1(seen)) << version;
    }
}
