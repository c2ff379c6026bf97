// Sound.loadSound of a local MP3 file: the ID3 tag it carries, and loads started by the handlers
// of other loads.

#include "avm1_asm.h"
#include "core_test_support.h"

#include "swf/audio/playeraudio.h"
#include "swf/movie.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace swftest;
using avm1asm::Asm;

namespace {

// These action codes are all below 0x80, so each is a single byte with no length or payload after
// it.
constexpr uint8_t kSetVar = 0x1D, kGetVar = 0x1C, kGetMember = 0x4E, kSetMember = 0x4F, kCallMethod = 0x52,
                  kNewObject = 0x40, kPop = 0x17, kTypeOf = 0x44, kStop = 0x07;

// Most significant byte first, as ID3 wants it, unlike the little-endian Writer: 300 becomes 00 00
// 01 2C.
QByteArray be32(uint32_t v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (24 - 8 * i)) & 0xFF);
    return b;
}

// An ID3 version 2.3 frame.
QByteArray id3Frame(const char* id, const QByteArray& body)
{
    // In version 2.3 the frame size is a plain 32-bit number and counts only the body, not the ten
    // header bytes. The two zero bytes are the frame flags.
    return QByteArray(id) + be32(uint32_t(body.size())) + QByteArray(2, '\0') + body;
}

// The leading zero byte marks the text as ISO-8859-1.
QByteArray latin1Text(const char* text) { return QByteArray(1, '\0') + QByteArray(text); }

QByteArray utf16Text(const QString& text)
{
    // Encoding byte 1 means UTF-16 with a byte-order mark, and FF FE makes it little-endian, so
    // the low byte goes first: U+00F6 becomes F6 00.
    QByteArray b("\x01\xFF\xFE", 3);
    for (QChar ch : text)
        b.append(char(ch.unicode() & 0xFF)).append(char(ch.unicode() >> 8));
    return b;
}

// The description needs its own zero terminator because the text follows directly; the text itself
// runs to the end of the frame.
QByteArray comment(const char* description, const char* text)
{
    return QByteArray(1, '\0') + "eng" + QByteArray(description) + QByteArray(1, '\0') + QByteArray(text);
}

QByteArray id3Tag(const QByteArray& frames)
{
    // The explicit length keeps the zero bytes in the literal, which would otherwise end the
    // string early. The tag size then uses seven bits per byte and leaves out this header: 200
    // becomes 00 00 01 48.
    QByteArray b("ID3\x03\x00\x00", 6);
    const uint32_t n = uint32_t(frames.size());
    for (int shift : {21, 14, 7, 0})
        b.append(char((n >> shift) & 0x7F));
    return b + frames;
}

// trace(typeof <object>.<member>) / trace(<object>.<member>)
void traceMember(Asm& a, const char* object, const char* member)
{
    a.push(object).op(kGetVar).push(member).op(kGetMember).trace();
}

} // namespace

// Two Sound objects load the same tagged file, the second from inside the first one's onLoad. The
// order of the traced lines shows that onID3 runs before onLoad for both.
TEST(SoundLoad, Id3FramesReachTheScriptBeforeOnLoad)
{
    QFile sine(QStringLiteral(LK_TEST_DATA_DIR "/sine440.mp3"));
    ASSERT_TRUE(sine.open(QIODevice::ReadOnly));
    const QByteArray mp3 = sine.readAll();
    if (!swf::audio::PlayerAudio::decodeMp3File(mp3))
        GTEST_SKIP() << "no MP3 decoder in this build";
    const QByteArray tagged =
        id3Tag(id3Frame("TPE1", latin1Text("Artist")) + id3Frame("COMM", comment("", "First"))
               + id3Frame("TIT3", utf16Text(QStringLiteral("W\u00f6rds")))
               + id3Frame("WOAR", QByteArray("http://example.com")) + id3Frame("COMM", comment("Other", "Second")))
        + mp3;

    // s = new Sound(); t = new Sound(); t.id3 = "mine";
    // s.onID3 = function () { id3 = s.id3; trace(...); s.id3 = "x"; trace(typeof s.id3); };
    // s.onLoad = function (ok) { trace("s loaded"); t.loadSound("tagged.mp3"); };
    // t.onID3 = function () { trace("t id3"); }; t.onLoad = function () { trace(t.id3); };
    // s.loadSound("tagged.mp3", false);
    Asm a;
    // The stack is filled backwards: arguments, their count (0 here), then the class name on top.
    a.push("s", 0, "Sound").op(kNewObject).op(kSetVar);
    a.push("t", 0, "Sound").op(kNewObject).op(kSetVar);
    a.push("t").op(kGetVar).push("id3", "mine").op(kSetMember);
    a.push("s").op(kGetVar).push("onID3").function("", {});
    a.push("id3", "s").op(kGetVar).push("id3").op(kGetMember).op(kSetVar);
    for (const char* member : {"artist", "TPE1", "comment", "COMM", "TIT3", "WOAR"})
        traceMember(a, "id3", member);
    // The write must have no effect once the tag is read: the typeof traced next is expected to be
    // "object", not "string".
    a.push("s").op(kGetVar).push("id3", "x").op(kSetMember);
    a.push("s").op(kGetVar).push("id3").op(kGetMember).op(kTypeOf).trace();
    a.endFunction().op(kSetMember);
    a.push("s").op(kGetVar).push("onLoad").function("", {"ok"});
    a.push("s loaded").trace();
    a.push("tagged.mp3", 1, "t").op(kGetVar).push("loadSound").op(kCallMethod).op(kPop);
    a.endFunction().op(kSetMember);
    a.push("t").op(kGetVar).push("onID3").function("", {});
    a.push("t id3").trace();
    a.endFunction().op(kSetMember);
    a.push("t").op(kGetVar).push("onLoad").function("", {});
    traceMember(a, "t", "id3");
    a.endFunction().op(kSetMember);
    // Arguments are pushed last to first, so the file name ends up as the first one. The pop drops
    // the call's result.
    a.push(false, "tagged.mp3", 2, "s").op(kGetVar).push("loadSound").op(kCallMethod).op(kPop);
    a.op(kStop);

    QTemporaryDir dir;
    {
        // The inner scope closes both files, which flushes them to disk before the movie is
        // loaded.
        QFile f(dir.filePath("tagged.mp3"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(tagged);
        MovieBuilder b;
        b.version = 8;
        b.add(doAction(a.bytes())).add(showFrame());
        QFile m(dir.filePath("main.swf"));
        ASSERT_TRUE(m.open(QIODevice::WriteOnly));
        m.write(b.build());
    }
    auto movie = swf::Movie::loadFile(dir.filePath("main.swf"));
    ASSERT_TRUE(movie);
    swf::Player player(movie);
    QStringList lines;
    player.setTraceHandler([&](const QString& line) { lines << line; });
    player.play();
    player.currentFrame(); // the first frame, and the loads it asked for
    // The first six lines follow the member loop: both COMM frames are joined under COMM,
    // "comment" gives the last one, and WOAR is not exposed. The final "mine" shows that a value
    // set before loading survives the tag.
    EXPECT_EQ(lines, (QStringList{"Artist", "Artist", "Second", "First,Second", QStringLiteral("W\u00f6rds"),
                                  "undefined", "object", "s loaded", "t id3", "mine"}));
}
