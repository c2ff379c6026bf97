// Movies with scripts through the public player: frame scripts run on the frames they stand on,
// the host's step budget ends runaway scripts, scripted timelines and buttons sound, and natives
// reached through paths see their clip.

#include "avm1_asm.h"
#include "core_test_support.h"
#include "soundbuilder.h"

#include "swf/audio/output.h"
#include "swf/movie.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <variant>

using namespace swftest;
using avm1asm::Asm;

namespace {

constexpr uint8_t kSetVar = 0x1D, kGetVar = 0x1C, kIncrement = 0x50, kLess2 = 0x48, kStop = 0x07, kStopSounds = 0x09,
                  kPop = 0x17, kCallFunction = 0x3D, kCallMethod = 0x52, kGetMember = 0x4E, kSetTarget2 = 0x20,
                  kNewObject = 0x40, kSetMember = 0x4F, kInitObject = 0x43;

// The drawing calls that fill the square from (from, from) to (to, to) in `clip` and end the fill.
void drawSquare(Asm& a, const char* clip, int from, int to)
{
    const int corners[][2] = {{from, from}, {to, from}, {to, to}, {from, to}};
    a.push(corners[0][1], corners[0][0], 2, clip).op(kGetVar).push("moveTo").op(kCallMethod).op(kPop);
    for (int i = 1; i < 4; ++i)
        a.push(corners[i][1], corners[i][0], 2, clip).op(kGetVar).push("lineTo").op(kCallMethod).op(kPop);
    a.push(0, clip).op(kGetVar).push("endFill").op(kCallMethod).op(kPop);
}

constexpr int kRate = 44100;
constexpr int kFps = 10;
constexpr int kPerFrame = kRate / kFps;

struct Traced {
    explicit Traced(const QByteArray& file) : player(coretest::load(file))
    {
        player.setTraceHandler([this](const QString& line) { lines << line; });
    }
    swf::Player player;
    QStringList lines;
};

// Runs `a` as the one frame script of a movie of `version` (stopping there) and gives its traces.
QStringList traceScript(Asm& a, int version = 8)
{
    a.op(kStop);
    MovieBuilder b;
    b.version = uint8_t(version);
    b.add(doAction(a.bytes())).add(showFrame());
    Traced t(b.build());
    t.player.play();
    return t.lines;
}

// Counts to `n` (about 10 actions a step), then traces "counted".
Asm countTo(int n)
{
    Asm a;
    a.push("i", 0).op(kSetVar).label("top");
    a.push("i", "i").op(kGetVar).op(kIncrement).op(kSetVar);
    a.push("i").op(kGetVar).push(n).op(kLess2).branchIf("top");
    a.push("counted").trace();
    return a;
}

// A movie counts as scripted once it holds any action; this one does nothing.
QByteArray idleScript()
{
    Asm a;
    a.push(1).op(kPop);
    return doAction(a.bytes());
}

QByteArray actions(std::initializer_list<uint8_t> ops)
{
    Asm a;
    for (uint8_t op : ops)
        a.op(op);
    return doAction(a.bytes());
}

// Sound 5: `frames` frames of the constant `level`.
QByteArray constantSound(uint16_t id, int frames, int16_t level)
{
    return defineSound(id, 3, kRate, true, false, uint32_t(kPerFrame * frames),
                       pcm16(std::vector<int16_t>(size_t(kPerFrame * frames), level)));
}

// A scripted player with an offline mix; every frame is shown for one frame's time.
struct SoundRig {
    explicit SoundRig(const QByteArray& file) : player(coretest::load(file))
    {
        player.setAudioOutput(offline);
        player.play();
    }
    void playFrames(int n)
    {
        for (int i = 0; i < n; ++i) {
            if (shown++ > 0)
                player.advance();
            player.advanceAudio(1000.0 / kFps);
        }
    }
    // The left sample in the middle of the i-th frame's time.
    int midOf(int i) const { return offline->samples()[size_t(i * kPerFrame + kPerFrame / 2) * 2]; }

    std::shared_ptr<swf::audio::OfflineOutput> offline = std::make_shared<swf::audio::OfflineOutput>();
    swf::Player player;
    int shown = 0;
};

} // namespace

TEST(ScriptStage, StepBudgetEndsALongFrameScriptAndTheNextFrameStillRuns)
{
    MovieBuilder b;
    b.version = 8;
    b.add(doAction(countTo(100'000).bytes())).add(showFrame());
    Asm second;
    second.push("frame 2").trace().op(kStop);
    b.add(doAction(second.bytes())).add(showFrame());
    const QByteArray file = b.build();

    Traced unbounded(file);
    unbounded.player.advance();
    EXPECT_EQ(unbounded.lines, (QStringList{QStringLiteral("counted"), QStringLiteral("frame 2")}));

    Traced bounded(file);
    bounded.player.setScriptStepBudget(50'000);
    bounded.player.advance();
    EXPECT_FALSE(bounded.lines.contains(QStringLiteral("counted"))) << bounded.lines.join(u'|').toStdString();
    EXPECT_EQ(bounded.lines.value(bounded.lines.size() - 1), QStringLiteral("frame 2"));
    EXPECT_EQ(bounded.player.currentFrame(), 1);
}

// The trace log is UTF-8: a surrogate without its partner is written as the replacement
// character, a whole pair stays the character it encodes (arguments are pushed last first).
TEST(ScriptStage, TraceReplacesUnpairedSurrogates)
{
    MovieBuilder b;
    b.version = 8;
    Asm a;
    a.push(0xD801, 1, "String").op(kGetVar).push("fromCharCode").op(kCallMethod).trace();
    a.push(0xDE0B, 0xD83D, 0xDE0B, 3, "String").op(kGetVar).push("fromCharCode").op(kCallMethod).trace();
    a.push(0x41, 0xDC00, 2, "String").op(kGetVar).push("fromCharCode").op(kCallMethod).trace();
    b.add(doAction(a.bytes())).add(showFrame());
    Traced t(b.build());
    t.player.currentFrame();
    EXPECT_EQ(t.lines, (QStringList{QStringLiteral("\uFFFD"), QString::fromUtf16(u"\uFFFD\U0001F60B"),
                                    QStringLiteral("\uFFFDA")}));
}

TEST(ScriptStageSound, FramesSoundTheirStreamAndEventSounds)
{
    // Frame k's stream block is the constant 100 * (k + 1); frame 2 also starts sound 5 (7).
    MovieBuilder b;
    b.version = 8;
    b.frameRate = kFps;
    b.add(constantSound(5, 1, 7)).add(soundStreamHead(3, kRate, true, false, kPerFrame)).add(idleScript());
    for (int k = 0; k < 6; ++k) {
        b.add(soundStreamBlock(pcm16(std::vector<int16_t>(kPerFrame, int16_t(100 * (k + 1))))));
        if (k == 2)
            b.add(startSound(5));
        b.add(showFrame());
    }
    SoundRig rig(b.build());
    rig.playFrames(5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(rig.midOf(i), 100 * (i + 1) + (i == 2 ? 7 : 0)) << "frame " << i;
}

TEST(ScriptStageSound, StopAndStopAllSoundsFromScripts)
{
    struct Case {
        const char* name;
        uint8_t op;       // what frame 2's script does
        int afterStop[2]; // the mix in frames 3 and 4
    };
    // Frame 1 starts sound 5 (4 frames of 7); frame k's stream block is 100 * (k + 1).
    const Case cases[] = {
        // stop(): the root's stream ends with the frame; its event sound plays on.
        {"stop", kStop, {7, 7}},
        // stopAllSounds(): the event sound ends now; the stream goes on with the next frame.
        {"stopAllSounds", kStopSounds, {400, 500}},
    };
    for (const Case& c : cases) {
        MovieBuilder b;
        b.version = 8;
        b.frameRate = kFps;
        b.add(constantSound(5, 4, 7)).add(soundStreamHead(3, kRate, true, false, kPerFrame)).add(idleScript());
        for (int k = 0; k < 6; ++k) {
            b.add(soundStreamBlock(pcm16(std::vector<int16_t>(kPerFrame, int16_t(100 * (k + 1))))));
            if (k == 1)
                b.add(startSound(5));
            if (k == 2)
                b.add(actions({c.op}));
            b.add(showFrame());
        }
        SoundRig rig(b.build());
        rig.playFrames(5);
        EXPECT_EQ(rig.midOf(1), 207) << c.name;
        EXPECT_EQ(rig.midOf(3), c.afterStop[0]) << c.name;
        EXPECT_EQ(rig.midOf(4), c.afterStop[1]) << c.name;
    }
}

TEST(ScriptStageSound, ButtonsSoundTheirTransitions)
{
    // A 50 px button at the top left; rolling over plays sound 5 (7), pressing sound 6 (30).
    MovieBuilder b;
    b.version = 8;
    b.frameRate = kFps;
    b.add(solidRectShape(1, TwipsRect{0, 1000, 0, 1000}, Rgba{255, 0, 0, 255}));
    Writer button;
    button.u16(2);
    button.u8(0x0F); // up, over, down and hit
    button.u16(1);
    button.u16(1);
    writeMatrix(button, Matrix{});
    button.u8(0); // end of records
    button.u8(0); // no actions
    b.add(makeTag(7, button.bytes(), true));
    b.add(constantSound(5, 1, 7)).add(constantSound(6, 1, 30));
    Writer sounds;
    sounds.u16(2);
    for (uint16_t id : {0, 5, 6, 0}) { // out, over, press, release
        sounds.u16(id);
        if (id)
            writeSoundInfo(sounds, {});
    }
    b.add(makeTag(soundtag::DefineButtonSound, sounds.bytes(), true));
    b.add(placeObject2(Place::character(2, 1))).add(idleScript()).add(showFrame());

    SoundRig rig(b.build());
    rig.playFrames(1);
    rig.player.mouseMove(QPointF(150, 100)); // outside
    rig.playFrames(1);
    rig.player.mouseMove(QPointF(20, 20));
    rig.playFrames(1);
    rig.player.mouseDown(QPointF(20, 20));
    rig.playFrames(1);
    EXPECT_EQ(rig.midOf(0), 0);
    EXPECT_EQ(rig.midOf(1), 0);
    EXPECT_EQ(rig.midOf(2), 7) << "roll over";
    EXPECT_EQ(rig.midOf(3), 30) << "press";
}

TEST(ScriptStageSound, SoundObjectPlaysAnExportedSoundAtItsVolumeAndReportsItsEnd)
{
    struct Case {
        const char* name;
        bool stopAtOnce; // s.stop() right after s.start()
        int framesHeard; // frames of the mix holding the sound at half volume
        bool completes;  // onSoundComplete was called
    };
    const Case cases[] = {
        {"played to its end", false, 2, true},
        {"stopped at once", true, 0, false},
    };
    for (const Case& c : cases) {
        // s = new Sound(); s.attachSound("tone"); s.setVolume(50);
        // s.onSoundComplete = function () { trace("done"); }; s.start(); [s.stop();]
        Asm a;
        a.push("s", 0, "Sound").op(kNewObject).op(kSetVar);
        a.push("tone", 1, "s").op(kGetVar).push("attachSound").op(kCallMethod).op(kPop);
        a.push(50, 1, "s").op(kGetVar).push("setVolume").op(kCallMethod).op(kPop);
        a.push("s").op(kGetVar).push("onSoundComplete").function("", {}).push("done").trace().endFunction();
        a.op(kSetMember);
        a.push(0, "s").op(kGetVar).push("start").op(kCallMethod).op(kPop);
        if (c.stopAtOnce)
            a.push(0, "s").op(kGetVar).push("stop").op(kCallMethod).op(kPop);
        a.op(kStop);
        MovieBuilder b;
        b.version = 8;
        b.frameRate = kFps;
        b.add(constantSound(5, 2, 1000)).add(exportAssets({{5, "tone"}})).add(doAction(a.bytes())).add(showFrame());
        SoundRig rig(b.build());
        QStringList lines;
        rig.player.setTraceHandler([&](const QString& line) { lines << line; });
        rig.playFrames(6);
        int heard = 0;
        for (int i = 0; i < 6; ++i) {
            EXPECT_TRUE(rig.midOf(i) == 0 || rig.midOf(i) == 500) << c.name << " frame " << i << ": " << rig.midOf(i);
            heard += rig.midOf(i) == 500 ? 1 : 0;
        }
        EXPECT_EQ(heard, c.framesHeard) << c.name;
        EXPECT_EQ(lines, c.completes ? QStringList{QStringLiteral("done")} : QStringList{}) << c.name;
    }
}

TEST(ScriptStage, ColorTintsTheClipItTargetsAndReadsItBack)
{
    // A red 50 px square in sprite 2, placed as "box".
    // c = new Color("box"); c.setRGB(0x00FF00); trace(c.getRGB());
    Asm a;
    a.push("c", "box", 1, "Color").op(kNewObject).op(kSetVar);
    a.push(0x00FF00, 1, "c").op(kGetVar).push("setRGB").op(kCallMethod).op(kPop);
    a.push(0, "c").op(kGetVar).push("getRGB").op(kCallMethod).trace();
    Asm b2;
    // c.setTransform({ra: 50}); trace(c.getTransform().ra); trace(c.getTransform().gb);
    b2.push("ra", 50, 1).op(kInitObject).push(1, "c").op(kGetVar).push("setTransform").op(kCallMethod).op(kPop);
    for (const char* key : {"ra", "gb"})
        b2.push(0, "c").op(kGetVar).push("getTransform").op(kCallMethod).push(key).op(kGetMember).trace();
    b2.op(kStop);

    MovieBuilder b;
    b.version = 8;
    b.add(solidRectShape(1, TwipsRect{0, 1000, 0, 1000}, Rgba{255, 0, 0, 255}));
    b.add(defineSprite(2, {placeObject2(Place::character(1, 1)), showFrame()}));
    Place box = Place::character(2, 1);
    box.name = QByteArray("box");
    b.add(placeObject2(box)).add(doAction(a.bytes())).add(showFrame());
    b.add(doAction(b2.bytes())).add(showFrame());
    Traced t(b.build());
    t.player.play();
    QImage tinted = t.player.snapshot(QSize(), swf::ScaleMode::ShowAll).convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(coretest::near(coretest::pixel(tinted, 20, 20), qRgb(0, 255, 0)))
        << coretest::rgb(tinted.pixel(20, 20));
    t.player.advance();
    QImage halfRed = t.player.snapshot(QSize(), swf::ScaleMode::ShowAll).convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(coretest::near(coretest::pixel(halfRed, 20, 20), qRgb(127, 255, 0), 2))
        << coretest::rgb(halfRed.pixel(20, 20));
    EXPECT_EQ(t.lines, (QStringList{QStringLiteral("65280"), QStringLiteral("50"), QStringLiteral("255")}));
}

TEST(ScriptStage, ScrollRectShiftsAndClipsAndOpaqueBackgroundFillsTheWindow)
{
    // mc = createEmptyMovieClip("mc", 1); a red square from (10,10) to (20,20);
    // mc.opaqueBackground = 0x00FF00; mc.scrollRect = new flash.geom.Rectangle(5, 5, 10, 10);
    Asm a;
    a.push("mc", 1, "mc", 2, "_root").op(kGetVar).push("createEmptyMovieClip").op(kCallMethod).op(kSetVar);
    a.push(0xFF0000, 1, "mc").op(kGetVar).push("beginFill").op(kCallMethod).op(kPop);
    drawSquare(a, "mc", 10, 20);
    a.push("mc").op(kGetVar).push("opaqueBackground", 0x00FF00).op(kSetMember);
    a.push("mc").op(kGetVar).push("scrollRect");
    a.push(10, 10, 5, 5, 4, "flash").op(kGetVar).push("geom").op(kGetMember).push("Rectangle").op(0x53 /* NewMethod */);
    a.op(kSetMember);
    a.push("mc").op(kGetVar).push("scrollRect").op(kGetMember).trace();
    a.op(kStop);
    MovieBuilder b;
    b.version = 8;
    b.add(doAction(a.bytes())).add(showFrame());
    Traced t(b.build());
    t.player.play();
    const QImage image = t.player.snapshot(QSize(), swf::ScaleMode::ShowAll).convertToFormat(QImage::Format_RGB32);
    struct Probe {
        int x, y;
        QRgb expected;
        const char* what;
    };
    const Probe probes[] = {
        {2, 2, qRgb(0, 255, 0), "window, outside the square: the background"},
        {7, 7, qRgb(255, 0, 0), "window, over the shifted square"},
        {13, 13, qRgb(255, 255, 255), "past the window: clipped"},
        {17, 17, qRgb(255, 255, 255), "where the square was unshifted: clipped"},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(coretest::near(image.pixel(p.x, p.y), p.expected))
            << p.what << ": " << coretest::rgb(image.pixel(p.x, p.y));
    EXPECT_EQ(t.lines, QStringList{QStringLiteral("(x=5, y=5, w=10, h=10)")});
}

TEST(ScriptStage, SetMaskShowsTheClipThroughAnotherAndHidesTheMask)
{
    // A clip filled with a square from `from` to `to` (pixels).
    auto square = [](Asm& a, const char* clip, int depth, int color, int from, int to) {
        a.push(clip, depth, clip, 2, "_root").op(kGetVar).push("createEmptyMovieClip").op(kCallMethod).op(kSetVar);
        a.push(color, 1, clip).op(kGetVar).push("beginFill").op(kCallMethod).op(kPop);
        drawSquare(a, clip, from, to);
    };
    // content (red, 0-40) masked by m (blue, 30-50); the next frame undoes the mask.
    Asm first;
    square(first, "content", 2, 0xFF0000, 0, 40);
    square(first, "m", 3, 0x0000FF, 30, 50);
    first.push("m").op(kGetVar).push(1, "content").op(kGetVar).push("setMask").op(kCallMethod).op(kPop);
    Asm second;
    second.push(avm1asm::Null{}, 1, "content").op(kGetVar).push("setMask").op(kCallMethod).op(kPop).op(kStop);

    MovieBuilder b;
    b.version = 8;
    b.add(doAction(first.bytes())).add(showFrame());
    b.add(doAction(second.bytes())).add(showFrame());
    Traced t(b.build());
    t.player.play();
    struct Probe {
        int x, y;
        QRgb masked, unmasked;
        const char* what;
    };
    const Probe probes[] = {
        {35, 35, qRgb(255, 0, 0), qRgb(0, 0, 255), "content under the mask"},
        {10, 10, qRgb(255, 255, 255), qRgb(255, 0, 0), "content outside the mask"},
        {45, 45, qRgb(255, 255, 255), qRgb(0, 0, 255), "the mask where no content is"},
    };
    for (bool masked : {true, false}) {
        if (!masked)
            t.player.advance();
        const QImage image = t.player.snapshot(QSize(), swf::ScaleMode::ShowAll).convertToFormat(QImage::Format_RGB32);
        for (const Probe& p : probes)
            EXPECT_TRUE(coretest::near(image.pixel(p.x, p.y), masked ? p.masked : p.unmasked))
                << p.what << (masked ? " (masked): " : " (unmasked): ") << coretest::rgb(image.pixel(p.x, p.y));
    }
}

TEST(ScriptStage, NativesCalledByNameRunOnTheClipTheNameLeadsTo)
{
    struct Case {
        const char* name;
        const char* call;   // the function name CallFunction gets
        const char* target; // SetTarget2 around the call ("" for none)
    };
    const Case cases[] = {
        {"dotted path", "holder.createEmptyMovieClip", ""},
        {"slash path", "/holder:createEmptyMovieClip", ""},
        {"plain name under tellTarget", "createEmptyMovieClip", "holder"},
    };
    for (const Case& c : cases) {
        Asm a;
        // holder = _root.createEmptyMovieClip("holder", 1)
        a.push(1, "holder", 2, "_root").op(kGetVar).push("createEmptyMovieClip").op(kCallMethod).op(kPop);
        if (*c.target)
            a.push(c.target).op(kSetTarget2);
        a.push(2, "inner", 2, c.call).op(kCallFunction).op(kPop);
        if (*c.target)
            a.push("").op(kSetTarget2);
        a.push("holder").op(kGetVar).push("inner").op(kGetMember).trace();
        a.push("inner").op(kGetVar).trace();
        MovieBuilder b;
        b.version = 8;
        b.add(doAction(a.bytes())).add(showFrame());
        Traced t(b.build());
        (void)t.player.currentFrame();
        EXPECT_EQ(t.lines, (QStringList{QStringLiteral("_level0.holder.inner"), QStringLiteral("undefined")}))
            << c.name;
    }
}

TEST(ScriptStage, ThisPreloadedIntoARegisterIsTheTimelineWhenCalledWithoutAReceiver)
{
    Asm a;
    a.function2("f", {}, 2, 0x01 /* preload this */).push(avm1asm::Reg{1}).trace().endFunction();
    a.push(0, "f").op(kCallFunction).op(kPop);
    MovieBuilder b;
    b.version = 8;
    b.add(doAction(a.bytes())).add(showFrame());
    Traced t(b.build());
    (void)t.player.currentFrame();
    EXPECT_EQ(t.lines, QStringList{QStringLiteral("_level0")});
}

// A built-in reached by a plain name through the timeline's prototypes runs on that timeline.
TEST(ScriptStage, BuiltInsCalledByPlainNameRunOnTheTimelineHoldingThem)
{
    constexpr uint8_t kReturn = 0x3E;
    Asm a;
    a.push("x", 1).op(kSetVar);
    a.push("x", 1, "hasOwnProperty").op(kCallFunction).trace();
    // addProperty("v", function() { return "got"; }, null); trace(v)
    a.push(avm1asm::Null{});
    a.function2("", {}, 1, 0).push("got").op(kReturn).endFunction();
    a.push("v", 3, "addProperty").op(kCallFunction).op(kPop);
    a.push("v").op(kGetVar).trace();
    MovieBuilder b;
    b.version = 8;
    b.add(doAction(a.bytes())).add(showFrame());
    Traced t(b.build());
    (void)t.player.currentFrame();
    EXPECT_EQ(t.lines, (QStringList{QStringLiteral("true"), QStringLiteral("got")}));
}

// Object.registerClass names a symbol by its exact name from SWF 7 on; older movies keep their
// own registry where case does not count.
TEST(ScriptStage, RegisteredClassesMatchSymbolNamesByTheMoviesVersion)
{
    struct Case {
        int version;
        const char* registered;
        bool constructs;
    };
    const Case cases[] = {
        {6, "sym", true}, {6, "SYM", true}, {7, "sym", true}, {7, "SYM", false}, {8, "Sym", false},
    };
    for (const Case& c : cases) {
        Asm a;
        // registerClass(name, function() { trace("made"); }); attachMovie("sym", "a", 1)
        a.function("", {}).push("made").trace().endFunction();
        a.push(c.registered, 2, "Object").op(kGetVar).push("registerClass").op(kCallMethod).op(kPop);
        a.push(1, "a", "sym", 3, "_root").op(kGetVar).push("attachMovie").op(kCallMethod).op(kPop);
        a.push("a").op(kGetVar).push("_name").op(kGetMember).trace();
        MovieBuilder b;
        b.version = c.version;
        b.add(defineSprite(1, {showFrame()})).add(exportAssets({{1, "sym"}}));
        b.add(doAction(a.bytes())).add(showFrame());
        Traced t(b.build());
        (void)t.player.currentFrame();
        QStringList expected;
        if (c.constructs)
            expected << QStringLiteral("made");
        expected << QStringLiteral("a");
        EXPECT_EQ(t.lines, expected) << c.version << " " << c.registered;
    }
}

// _global[name] = function() { <body> }; Object.registerClass(symbol, _global[name])
void registerGlobalClass(Asm& a, const char* name, const char* symbol, const std::function<void(Asm&)>& body)
{
    a.push("_global").op(kGetVar).push(name);
    a.function("", {});
    body(a);
    a.endFunction().op(kSetMember);
    a.push("_global").op(kGetVar).push(name).op(kGetMember);
    a.push(symbol, 2, "Object").op(kGetVar).push("registerClass").op(kCallMethod).op(kPop);
}

// A placed clip's first frame stands, with its children, before the registered constructors run;
// then the parent's runs first and its instance knows its class as `__constructor__`.
TEST(ScriptStage, RegisteredConstructorsRunParentFirstOnceTheTreeStands)
{
    constexpr uint8_t kStrictEquals = 0x66, kAdd2 = 0x47;
    Asm init;
    registerGlobalClass(init, "Outer", "outer", [](Asm& a) {
        a.push("outer sees ", "this").op(kGetVar).push("box").op(kGetMember).push("_name").op(kGetMember);
        a.op(kAdd2).trace();
        a.push("this").op(kGetVar).push("__constructor__").op(kGetMember);
        a.push("_global").op(kGetVar).push("Outer").op(kGetMember).op(kStrictEquals).trace();
    });
    registerGlobalClass(init, "Inner", "inner", [](Asm& a) { a.push("inner").trace(); });
    Place box = Place::character(1, 1);
    box.name = QByteArray("box");
    Place outer = Place::character(2, 1);
    outer.name = QByteArray("a");
    MovieBuilder b;
    b.version = 8;
    b.add(defineSprite(1, {showFrame()})).add(exportAssets({{1, "inner"}}));
    b.add(defineSprite(2, {placeObject2(box), showFrame()})).add(exportAssets({{2, "outer"}}));
    QByteArray initTag;
    initTag.append(char(2)).append(char(0)).append(init.bytes()).append(char(0));
    b.add(makeTag(59, initTag)); // DoInitAction for sprite 2
    b.add(placeObject2(outer)).add(showFrame());
    Traced t(b.build());
    (void)t.player.currentFrame();
    EXPECT_EQ(t.lines,
              (QStringList{QStringLiteral("outer sees box"), QStringLiteral("true"), QStringLiteral("inner")}));
}

// attachMovie takes exported buttons too; a class registered for one is not given to it.
TEST(ScriptStage, AttachMovieAttachesAnExportedButtonWithoutARegisteredClass)
{
    constexpr uint8_t kInstanceOf = 0x54, kTypeOf = 0x44;
    Writer button;
    button.u16(2);
    button.u8(0);  // flags
    button.u16(0); // no actions
    button.u8(0x0F);
    button.u16(1); // the shape in every state, at depth 1
    button.u16(1);
    writeMatrix(button, Matrix{});
    writeColorTransform(button, ColorTransform{}, true);
    button.u8(0);
    Asm a;
    registerGlobalClass(a, "Made", "btn", [](Asm& f) { f.push("constructed").trace(); });
    a.push(1, "b", "btn", 3, "_root").op(kGetVar).push("attachMovie").op(kCallMethod).op(kPop);
    a.push("b").op(kGetVar).op(kTypeOf).trace();
    a.push("b").op(kGetVar).push("Button").op(kGetVar).op(kInstanceOf).trace();
    a.push("b").op(kGetVar).push("_name").op(kGetMember).trace();
    MovieBuilder b;
    b.version = 8;
    b.add(solidRectShape(1, TwipsRect{0, 200, 0, 200}, Rgba{255, 0, 0, 255}));
    b.add(makeTag(34, button.bytes(), true)).add(exportAssets({{2, "btn"}}));
    b.add(doAction(a.bytes())).add(showFrame());
    Traced t(b.build());
    (void)t.player.currentFrame();
    EXPECT_EQ(t.lines, (QStringList{QStringLiteral("object"), QStringLiteral("true"), QStringLiteral("b")}));
}

// A function called by a plain name found on a timeline runs with that timeline as `this`; a
// local function, or a function value called by itself, runs with no `this`.
TEST(ScriptStage, ThisOfACallWithoutAReceiverIsTheTimelineThatHoldsTheFunction)
{
    constexpr uint8_t kTypeOf = 0x44, kDefineLocal = 0x3C;
    Asm a;
    a.function("top", {}).push("this").op(kGetVar).trace().endFunction();
    // function outer() { var inner = function() { trace(typeof this); }; inner(); inner.call(); }
    a.function("outer", {});
    a.push("inner");
    a.function("", {}).push("this").op(kGetVar).op(kTypeOf).trace().endFunction();
    a.op(kDefineLocal);
    a.push(0, "inner").op(kCallFunction).op(kPop);
    a.push(0, "inner").op(kGetVar).push(avm1asm::Undef{}).op(kCallMethod).op(kPop);
    a.endFunction();
    a.push(0, "top").op(kCallFunction).op(kPop);
    a.push(0, "outer").op(kCallFunction).op(kPop);
    MovieBuilder b;
    b.version = 8;
    b.add(doAction(a.bytes())).add(showFrame());
    Traced t(b.build());
    (void)t.player.currentFrame();
    EXPECT_EQ(t.lines,
              (QStringList{QStringLiteral("_level0"), QStringLiteral("undefined"), QStringLiteral("undefined")}));
}

// Filters a script builds: a glow put on a clip draws around it (as a PlaceObject3 glow would),
// reading `filters` back gives copies with the settings as written (clamped where the class
// clamps), and assigning an empty list takes the glow away again.
TEST(ScriptStage, ScriptFiltersDrawOnTheClipAndReadBackAsCopies)
{
    // mc = createEmptyMovieClip("mc", 1); a blue square from (20,20) to (40,40);
    // g = new flash.filters.GlowFilter(0xFF0000, 0.5, 300, 8, 4, 2); mc.filters = [g];
    Asm a;
    a.push("mc", 1, "mc", 2, "_root").op(kGetVar).push("createEmptyMovieClip").op(kCallMethod).op(kSetVar);
    a.push(0x0000FF, 1, "mc").op(kGetVar).push("beginFill").op(kCallMethod).op(kPop);
    drawSquare(a, "mc", 20, 40);
    a.push("g", 2, 4, 8, 300, 0.5, 0xFF0000, 6, "flash").op(kGetVar).push("filters").op(kGetMember);
    a.push("GlowFilter").op(0x53 /* NewMethod */).op(kSetVar);
    a.push("mc").op(kGetVar).push("filters", "g").op(kGetVar).push(1).op(0x42 /* InitArray */).op(kSetMember);
    // The copy read back: changing it changes nothing on the clip.
    a.push("copy", "mc").op(kGetVar).push("filters").op(kGetMember).push(0).op(kGetMember).op(kSetVar);
    for (const char* key : {"alpha", "blurX", "blurY", "quality", "color", "inner"})
        a.push("copy").op(kGetVar).push(key).op(kGetMember).trace();
    a.push("copy").op(kGetVar).push("alpha", 1).op(kSetMember);
    a.push("copy").op(kGetVar).push("mc").op(kGetVar).push("filters").op(kGetMember).push(0).op(kGetMember);
    a.op(0x49 /* Equals2 */).trace();
    a.push("mc").op(kGetVar).push("filters").op(kGetMember).push(0).op(kGetMember).push("alpha").op(kGetMember);
    a.trace();
    a.op(kStop);
    MovieBuilder b;
    b.version = 8;
    b.add(doAction(a.bytes())).add(showFrame());
    Traced t(b.build());
    t.player.play();
    const QImage glowing = t.player.snapshot(QSize(), swf::ScaleMode::ShowAll).convertToFormat(QImage::Format_RGB32);
    // Just outside the square the glow tints the white stage red; far away it is white.
    const QRgb near = glowing.pixel(43, 30), far = glowing.pixel(90, 90);
    EXPECT_GT(qRed(near), qBlue(near) + 20) << coretest::rgb(near);
    EXPECT_LT(qGreen(near), 250) << coretest::rgb(near);
    EXPECT_EQ(far, qRgb(255, 255, 255)) << coretest::rgb(far);
    EXPECT_TRUE(coretest::near(glowing.pixel(30, 30), qRgb(0, 0, 255), 2)) << coretest::rgb(glowing.pixel(30, 30));
    EXPECT_EQ(t.lines, (QStringList{"0.5", "255", "8", "2", "16711680", "false", "false", "0.5"}));
}

// beginGradientFill refuses what the runtime refuses, and a refusal keeps the fill in force; no
// type at all ends the fill. A green fill is begun first, then the case's gradient (all red when
// accepted) fills the square.
TEST(ScriptStage, GradientFillsRefuseWhatTheRuntimeRefuses)
{
    constexpr uint8_t kInitArray = 0x42;
    enum Outcome { Gradient, KeptFill, NoFill };
    struct Case {
        const char* what;
        const char* type; // nullptr: undefined
        int ratios;       // how many ratios (the colours and alphas have two)
        double lastRatio;
        bool extraArgument;
        Outcome outcome;
    };
    const Case cases[] = {
        {"linear", "linear", 2, 255, false, Gradient},
        {"radial", "radial", 2, 255, false, Gradient},
        {"ratio just below 256", "linear", 2, 255.9, false, Gradient},
        {"type in capitals", "LINEAR", 2, 255, false, KeptFill},
        {"arrays of different lengths", "linear", 1, 255, false, KeptFill},
        {"ratio 256", "linear", 2, 256, false, KeptFill},
        {"nine arguments", "linear", 2, 255, true, KeptFill},
        {"no type", nullptr, 2, 255, false, NoFill},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Asm a;
        a.push("mc", 1, "mc", 2, "_root").op(kGetVar).push("createEmptyMovieClip").op(kCallMethod).op(kSetVar);
        a.push(0x00FF00, 1, "mc").op(kGetVar).push("beginFill").op(kCallMethod).op(kPop);
        // Arguments last to first: [extra,] focalPointRatio, interpolation, spread, matrix, ratios,
        // alphas, colours, type.
        int count = 8;
        if (c.extraArgument) {
            a.push("extra");
            ++count;
        }
        a.push(0.5, "RGB", "repeat");
        a.push("matrixType", "box", "x", 0, "y", 0, "w", 40, "h", 40, "r", 0, 6).op(kInitObject);
        if (c.ratios == 2)
            a.push(c.lastRatio, 0, 2).op(kInitArray);
        else
            a.push(c.lastRatio, 1).op(kInitArray);
        a.push(100, 100, 2).op(kInitArray);
        a.push(0xFF0000, 0xFF0000, 2).op(kInitArray);
        if (c.type)
            a.push(c.type);
        else
            a.push(avm1asm::Undef{});
        a.push(count, "mc").op(kGetVar).push("beginGradientFill").op(kCallMethod).op(kPop);
        drawSquare(a, "mc", 0, 40);
        a.op(kStop);
        MovieBuilder b;
        b.version = 8;
        b.add(doAction(a.bytes())).add(showFrame());
        Traced t(b.build());
        t.player.play();
        const QImage image = t.player.snapshot(QSize(), swf::ScaleMode::ShowAll).convertToFormat(QImage::Format_RGB32);
        const QRgb expected = c.outcome == Gradient   ? qRgb(255, 0, 0)
                              : c.outcome == KeptFill ? qRgb(0, 255, 0)
                                                      : qRgb(255, 255, 255);
        EXPECT_TRUE(coretest::near(image.pixel(20, 20), expected)) << coretest::rgb(image.pixel(20, 20));
    }
}

// A script's focal ratio is kept as a shape record keeps it, 8.8 fixed point cut toward zero:
// 0.945 and -0.945 draw as 241/256 and -241/256 do.
TEST(ScriptStage, GradientFocalRatioIsKeptInFixedPoint)
{
    constexpr uint8_t kInitArray = 0x42;
    auto draw = [](double focal) {
        Asm a;
        a.push("mc", 1, "mc", 2, "_root").op(kGetVar).push("createEmptyMovieClip").op(kCallMethod).op(kSetVar);
        a.push(focal, "RGB", "reflect");
        a.push("matrixType", "box", "x", -180, "y", 0, "w", 200, "h", 200, "r", 0, 6).op(kInitObject);
        a.push(255, 0, 2).op(kInitArray);
        a.push(100, 100, 2).op(kInitArray);
        a.push(0xFF0000, 0x000000, 2).op(kInitArray);
        a.push("radial", 8, "mc").op(kGetVar).push("beginGradientFill").op(kCallMethod).op(kPop);
        drawSquare(a, "mc", 0, 100);
        a.op(kStop);
        MovieBuilder b;
        b.version = 8;
        b.add(doAction(a.bytes())).add(showFrame());
        Traced t(b.build());
        t.player.play();
        return t.player.snapshot(QSize(), swf::ScaleMode::ShowAll).copy(0, 0, 100, 100);
    };
    EXPECT_EQ(draw(0.945), draw(241.0 / 256));
    EXPECT_NE(draw(0.945), draw(242.0 / 256));
    EXPECT_EQ(draw(-0.945), draw(-241.0 / 256));
}

// A fill drawn from the clip's origin without a line style counts its first point in the clip's
// size, and a duplicate carries the drawing over and adds to it.
TEST(ScriptStage, DrawnFillsMeasureFromTheirFirstPointAndDuplicatesKeepTheDrawing)
{
    Asm a;
    a.push("mc", 1, "mc", 2, "_root").op(kGetVar).push("createEmptyMovieClip").op(kCallMethod).op(kSetVar);
    a.push(0xFF0000, 1, "mc").op(kGetVar).push("beginFill").op(kCallMethod).op(kPop);
    // A triangle (0,0) (100,50) (100,0): no corner of it is drawn at the origin by a lineTo.
    a.push(50, 100, 2, "mc").op(kGetVar).push("lineTo").op(kCallMethod).op(kPop);
    a.push(0, 100, 2, "mc").op(kGetVar).push("lineTo").op(kCallMethod).op(kPop);
    a.push(0, "mc").op(kGetVar).push("endFill").op(kCallMethod).op(kPop);
    a.push("mc").op(kGetVar).push("_width").op(kGetMember).trace();
    a.push("mc").op(kGetVar).push("_height").op(kGetMember).trace();
    // mc.duplicateMovieClip("mc2", 2); mc2.moveTo(300, 0); mc2.beginFill(0x00FF00); mc2.lineTo(400, 10)...
    a.push(2, "mc2", 2, "mc").op(kGetVar).push("duplicateMovieClip").op(kCallMethod).op(kPop);
    a.push(0, 300, 2, "mc2").op(kGetVar).push("moveTo").op(kCallMethod).op(kPop);
    a.push(0x00FF00, 1, "mc2").op(kGetVar).push("beginFill").op(kCallMethod).op(kPop);
    a.push(10, 400, 2, "mc2").op(kGetVar).push("lineTo").op(kCallMethod).op(kPop);
    a.push(0, "mc2").op(kGetVar).push("endFill").op(kCallMethod).op(kPop);
    a.push("mc2").op(kGetVar).push("_width").op(kGetMember).trace();
    a.op(kStop);
    MovieBuilder b;
    b.version = 8;
    b.add(doAction(a.bytes())).add(showFrame());
    Traced t(b.build());
    t.player.play();
    EXPECT_EQ(t.lines, (QStringList{"100", "50", "400"}));
}

// A size given to a clip with nothing in it has nothing to scale against: the clip collapses, so
// what it draws later has no size either; a clip with content scales as usual.
TEST(ScriptStage, SizeGivenToAnEmptyClipCollapsesIt)
{
    Asm a;
    for (const char* name : {"empty", "full"}) {
        a.push(name, 1, name, 2, "_root").op(kGetVar).push("createEmptyMovieClip").op(kCallMethod).op(kSetVar);
        auto fillSquare = [&] {
            a.push(0xFF0000, 1, name).op(kGetVar).push("beginFill").op(kCallMethod).op(kPop);
            drawSquare(a, name, 0, 40);
        };
        if (QByteArray(name) == "full")
            fillSquare();
        a.push(name).op(kGetVar).push("_width", 20).op(0x4F);
        fillSquare();
        a.push(name).op(kGetVar).push("_width").op(kGetMember).trace();
        a.push(name).op(kGetVar).push("_height").op(kGetMember).trace();
    }
    a.op(kStop);
    MovieBuilder b;
    b.version = 8;
    b.add(doAction(a.bytes())).add(showFrame());
    Traced t(b.build());
    t.player.play();
    EXPECT_EQ(t.lines, (QStringList{"0", "0", "20", "40"}));
}

// swapDepths takes depths as 32-bit integers (NaN and words are 0) and ignores undefined and
// depths outside the script range; getNextHighestDepth counts the highest depth there is.
TEST(ScriptStage, SwapDepthsArgumentsAndTheNextHighestDepth)
{
    struct Step {
        std::variant<double, const char*, avm1asm::Undef> arg;
        const char* depth;
    };
    const Step steps[] = {
        {std::nan(""), "0"},
        {7.9, "7"},
        {avm1asm::Undef{}, "7"},
        {2130690044.0, "2130690044"},
        {2130690045.0, "2130690044"},
        {-16385.0, "2130690044"},
        {"INVALID", "0"},
        {4294967297.0, "1"},
        {-16384.0, "-16384"},
    };
    Asm a;
    a.push("mc", 5, "mc", 2, "_root").op(kGetVar).push("createEmptyMovieClip").op(kCallMethod).op(kSetVar);
    QStringList expected;
    for (const Step& s : steps) {
        std::visit([&](const auto& v) { a.push(v); }, s.arg);
        a.push(1, "mc").op(kGetVar).push("swapDepths").op(kCallMethod).op(kPop);
        a.push(0, "mc").op(kGetVar).push("getDepth").op(kCallMethod).trace();
        expected << QString::fromLatin1(s.depth);
        if (QByteArray(s.depth) == "2130690044" && expected.count(QStringLiteral("2130690044")) == 1) {
            a.push(0, "_root").op(kGetVar).push("getNextHighestDepth").op(kCallMethod).trace();
            expected << QStringLiteral("2130690045");
        }
    }
    a.op(kStop);
    MovieBuilder b;
    b.version = 8;
    b.add(doAction(a.bytes())).add(showFrame());
    Traced t(b.build());
    t.player.play();
    EXPECT_EQ(t.lines, expected);
}

// The host tells the screen the movie plays on; System.capabilities reports it.
TEST(ScriptStage, CapabilitiesReportTheScreenTheHostGives)
{
    Asm a;
    for (const char* key : {"screenResolutionX", "screenResolutionY"})
        a.push("System").op(kGetVar).push("capabilities").op(kGetMember).push(key).op(kGetMember).trace();
    a.op(kStop);
    MovieBuilder b;
    b.version = 8;
    b.add(doAction(a.bytes())).add(showFrame());
    Traced t(b.build());
    t.player.setScreenResolution(1536, 864);
    t.player.play();
    t.player.currentFrame();
    EXPECT_EQ(t.lines, (QStringList{"1536", "864"}));
}

// A script may draw far past what whole twips hold: the shape's box stops at their range and the
// part on stage is still drawn.
TEST(ScriptStage, DrawingsFarPastTheTwipRangeStillDraw)
{
    Asm a;
    a.push("mc", 1, "mc", 2, "_root").op(kGetVar).push("createEmptyMovieClip").op(kCallMethod).op(kSetVar);
    a.push(0xFF0000, 1, "mc").op(kGetVar).push("beginFill").op(kCallMethod).op(kPop);
    a.push(-3e8, -3e8, 2, "mc").op(kGetVar).push("moveTo").op(kCallMethod).op(kPop);
    a.push(-3e8, 3e8, 2, "mc").op(kGetVar).push("lineTo").op(kCallMethod).op(kPop);
    a.push(3e8, 3e8, 2, "mc").op(kGetVar).push("lineTo").op(kCallMethod).op(kPop);
    a.push(3e8, -3e8, 2, "mc").op(kGetVar).push("lineTo").op(kCallMethod).op(kPop);
    a.push(0, "mc").op(kGetVar).push("endFill").op(kCallMethod).op(kPop);
    a.op(kStop);
    MovieBuilder b;
    b.version = 8;
    b.add(doAction(a.bytes())).add(showFrame());
    Traced t(b.build());
    t.player.play();
    const QImage image = t.player.snapshot(QSize(), swf::ScaleMode::ShowAll).convertToFormat(QImage::Format_RGB32);
    const QRgb middle = image.pixel(image.width() / 2, image.height() / 2);
    EXPECT_TRUE(coretest::near(middle, qRgb(255, 0, 0), 2)) << coretest::rgb(middle);
}

// Mirroring a clip that is already mirrored leaves it as it is: the negative scale is not read
// back from the matrix as half a turn of skew that flips the other axis.
TEST(ScriptStage, MirroringAMirroredClipAgainChangesNothing)
{
    Asm a;
    a.push("mc", 1, "mc", 2, "_root").op(kGetVar).push("createEmptyMovieClip").op(kCallMethod).op(kSetVar);
    a.push(0xFF0000, 1, "mc").op(kGetVar).push("beginFill").op(kCallMethod).op(kPop);
    drawSquare(a, "mc", 10, 40);
    const char* axes[] = {"_xscale", "_yscale", "_xscale", "_xscale", "_yscale"};
    for (const char* axis : axes) {
        a.push("mc").op(kGetVar).push(axis, -100).op(0x4F);
        // b = mc.getBounds(_root); trace(b.xMin + " " + b.yMin);
        a.push("_root").op(kGetVar).push(1, "mc").op(kGetVar).push("getBounds").op(kCallMethod);
        a.op(0x4C /* PushDuplicate */).push("xMin").op(kGetMember).push(" ").op(0x47 /* Add2 */);
        a.op(0x4D /* StackSwap */).push("yMin").op(kGetMember).op(0x47).trace();
    }
    EXPECT_EQ(traceScript(a), (QStringList{"-40 10", "-40 -40", "-40 -40", "-40 -40", "-40 -40"}));
}

// A clip's transform gives fresh geometry objects in pixels; a matrix or colour transform
// assigned back moves and tints the clip, and assigning one clip's transform to another copies it.
TEST(ScriptStage, TransformReadsAndWritesTheClipsMatrixAndColours)
{
    Asm a;
    int depth = 1;
    for (const char* name : {"mc", "other"})
        a.push(name, depth++, name, 2, "_root").op(kGetVar).push("createEmptyMovieClip").op(kCallMethod).op(kSetVar);
    a.push("mc").op(kGetVar).push("_x", 10).op(kSetMember);
    a.push("mc").op(kGetVar).push("_xscale", 200).op(kSetMember);
    // m = mc.transform.matrix; trace(m.a); trace(m.tx); m.ty = 30; trace(mc._y); mc.transform.matrix = m;
    a.push("m", "mc").op(kGetVar).push("transform").op(kGetMember).push("matrix").op(kGetMember).op(kSetVar);
    for (const char* key : {"a", "tx"})
        a.push("m").op(kGetVar).push(key).op(kGetMember).trace();
    a.push("m").op(kGetVar).push("ty", 30).op(kSetMember);
    a.push("mc").op(kGetVar).push("_y").op(kGetMember).trace();
    a.push("mc").op(kGetVar).push("transform").op(kGetMember).push("matrix", "m").op(kGetVar).op(kSetMember);
    a.push("mc").op(kGetVar).push("_y").op(kGetMember).trace();
    a.push("mc").op(kGetVar).push("_xscale").op(kGetMember).trace();
    // mc.transform.colorTransform = new flash.geom.ColorTransform(0.5, 1, 1, 1, 10);
    a.push("mc").op(kGetVar).push("transform").op(kGetMember).push("colorTransform");
    a.push(10, 1, 1, 1, 0.5, 5, "flash").op(kGetVar).push("geom").op(kGetMember).push("ColorTransform");
    a.op(0x53 /* NewMethod */).op(kSetMember);
    // other.transform = mc.transform; trace(other._x); trace(new Color(other).getTransform().ra, rb);
    a.push("other").op(kGetVar).push("transform", "mc").op(kGetVar).push("transform").op(kGetMember).op(kSetMember);
    a.push("other").op(kGetVar).push("_x").op(kGetMember).trace();
    for (const char* key : {"ra", "rb"}) {
        a.push(0, "other").op(kGetVar).push(1, "Color").op(kNewObject).push("getTransform").op(kCallMethod);
        a.push(key).op(kGetMember).trace();
    }
    EXPECT_EQ(traceScript(a), (QStringList{"2", "10", "0", "30", "200", "10", "50", "10"}));
}

TEST(ScriptStageSound, SoundTargetNamedByAStringIsFoundFromTheTimelineThatAsks)
{
    // byName = new Sound("a"); byClip set once a exists to new Sound(a).
    Asm a;
    const auto volume = [&a](const char* sound) {
        a.push(0, sound).op(kGetVar).push("getVolume").op(kCallMethod).trace();
    };
    a.push("byName", "a", 1, "Sound").op(kNewObject).op(kSetVar);
    volume("byName"); // no clip "a" yet
    a.push(1, "a", 2, "_root").op(kGetVar).push("createEmptyMovieClip").op(kCallMethod).op(kPop);
    volume("byName"); // found now that it exists
    a.push("byClip", "a").op(kGetVar).push(1, "Sound").op(kNewObject).op(kSetVar);
    a.push(40, 1, "byName").op(kGetVar).push("setVolume").op(kCallMethod).op(kPop);
    // b.a, a second clip of the same name one level down.
    a.push(2, "b", 2, "_root").op(kGetVar).push("createEmptyMovieClip").op(kCallMethod).op(kPop);
    a.push(1, "a", 2, "b").op(kGetVar).push("createEmptyMovieClip").op(kCallMethod).op(kPop);
    a.push("b").op(kSetTarget2);
    a.push("byName", "_root").op(kGetVar).push("byName").op(kGetMember).op(kSetVar);
    a.push("byClip", "_root").op(kGetVar).push("byClip").op(kGetMember).op(kSetVar);
    volume("byName"); // b.a, at its own volume
    volume("byClip"); // still _root.a
    a.push("").op(kSetTarget2);
    volume("byName"); // _root.a again
    a.op(kStop);
    MovieBuilder b;
    b.version = 8;
    b.add(doAction(a.bytes())).add(showFrame());
    Traced t(b.build());
    t.player.play();
    EXPECT_EQ(t.lines, (QStringList{"undefined", "100", "100", "40", "40"}));
}

TEST(ScriptStageSound, SoundWhoseTargetIsMissingAttachesNothing)
{
    // s = new Sound("a"); s.attachSound("tone"); trace(s.getDuration());
    // createEmptyMovieClip("a", 1); trace(s.getDuration()); s.attachSound("tone"); trace(...)
    Asm a;
    const auto duration = [&a] { a.push(0, "s").op(kGetVar).push("getDuration").op(kCallMethod).trace(); };
    a.push("s", "a", 1, "Sound").op(kNewObject).op(kSetVar);
    a.push("tone", 1, "s").op(kGetVar).push("attachSound").op(kCallMethod).op(kPop);
    duration();
    a.push(1, "a", 2, "_root").op(kGetVar).push("createEmptyMovieClip").op(kCallMethod).op(kPop);
    duration();
    a.push("tone", 1, "s").op(kGetVar).push("attachSound").op(kCallMethod).op(kPop);
    duration();
    a.op(kStop);
    MovieBuilder b;
    b.version = 8;
    b.frameRate = kFps;
    // The script stands on frame 2 so that the trace handler is in place before it runs.
    b.add(constantSound(5, 2, 1000)).add(exportAssets({{5, "tone"}})).add(showFrame());
    b.add(doAction(a.bytes())).add(showFrame());
    SoundRig rig(b.build());
    QStringList lines;
    rig.player.setTraceHandler([&](const QString& line) { lines << line; });
    rig.playFrames(2);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], "undefined");
    EXPECT_EQ(lines[1], "undefined");
    bool isNumber = false;
    EXPECT_GT(lines[2].toDouble(&isNumber), 0);
    EXPECT_TRUE(isNumber) << qPrintable(lines[2]);
}

// Display properties ignore undefined and null in every version (before SWF 7 they would convert
// to 0); _visible takes its value as a number, so "0000" hides while "false" and an object with
// no number change nothing.
TEST(ScriptStage, DisplayPropertiesIgnoreWhatGivesNoNumber)
{
    using Arg = std::variant<bool, const char*, avm1asm::Undef, avm1asm::Null, double>;
    const Arg visibles[] = {false, "1", "false", avm1asm::Undef{}, std::nan(""), avm1asm::Null{}, "0000"};
    for (int version : {6, 8}) {
        Asm a;
        a.push("mc", 1, "mc", 2, "_root").op(kGetVar).push("createEmptyMovieClip").op(kCallMethod).op(kSetVar);
        a.push("mc").op(kGetVar).push("_x", 100).op(kSetMember);
        for (const Arg& arg : {Arg{avm1asm::Undef{}}, Arg{avm1asm::Null{}}}) {
            a.push("mc").op(kGetVar).push("_x");
            std::visit([&a](const auto& v) { a.push(v); }, arg);
            a.op(kSetMember);
            a.push("mc").op(kGetVar).push("_x").op(kGetMember).trace();
        }
        for (const Arg& arg : visibles) {
            a.push("mc").op(kGetVar).push("_visible");
            std::visit([&a](const auto& v) { a.push(v); }, arg);
            a.op(kSetMember);
            a.push("mc").op(kGetVar).push("_visible").op(kGetMember).trace();
        }
        a.push("mc").op(kGetVar).push("_visible", true).op(kSetMember);
        a.push("mc").op(kGetVar).push("_visible", 0).op(kInitObject).op(kSetMember); // {}
        a.push("mc").op(kGetVar).push("_visible").op(kGetMember).trace();
        EXPECT_EQ(traceScript(a, version),
                  (QStringList{"100", "100", "false", "true", "true", "true", "true", "true", "false", "true"}))
            << "SWF " << version;
    }
}

// Paths step into child clips even where a variable of the same name hides the clip from a plain
// read; colons separate steps like slashes, and the variable part after a colon may itself be a
// dotted path.
TEST(ScriptStage, PathsStepIntoClipsThatAVariableHides)
{
    Asm a;
    a.push(1, "clip1", 2, "_root").op(kGetVar).push("createEmptyMovieClip").op(kCallMethod).op(kPop);
    a.push(1, "clip2", 2, "_root").op(kGetVar).push("clip1").op(kGetMember).push("createEmptyMovieClip");
    a.op(kCallMethod).op(kPop);
    a.push(1, "clip3", 2, "_root").op(kGetVar).push("clip1").op(kGetMember).push("clip2").op(kGetMember);
    a.push("createEmptyMovieClip").op(kCallMethod).op(kPop);
    a.push("clip1", "clip1 var").op(kSetVar);
    for (const char* path : {"clip1", "clip1.clip2", "clip1.clip2.clip3", "clip1:clip2.clip3", "clip1:clip2:clip3"})
        a.push(path).op(kGetVar).trace();
    EXPECT_EQ(traceScript(a), (QStringList{"clip1 var", "_level0.clip1.clip2", "_level0.clip1.clip2.clip3",
                                           "_level0.clip1.clip2.clip3", "_level0.clip1.clip2.clip3"}));
}
