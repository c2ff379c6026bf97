// XMLSocket against the other end a socket script beside the movie plays: connecting, messages
// cut at zero bytes whatever pieces they arrive in, hanging up, and closing from a handler.

#include "avm1_asm.h"
#include "core_test_support.h"

#include "swf/movie.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace swftest;
using avm1asm::Asm;

namespace {

constexpr uint8_t kSetVar = 0x1D, kGetVar = 0x1C, kGetMember = 0x4E, kSetMember = 0x4F, kCallMethod = 0x52,
                  kNewObject = 0x40, kPop = 0x17, kAdd2 = 0x47, kStop = 0x07;

// s = new XMLSocket(); handlers that trace what they hear; s.connect("localhost", 8001).
// `closeOnData`: onData closes the socket after tracing. `ownOnData`: false leaves the default
// onData, which hands an XML document to onXML.
Asm socketScript(bool closeOnData, bool ownOnData)
{
    Asm a;
    a.push("s", 0, "XMLSocket").op(kNewObject).op(kSetVar);
    a.push("s").op(kGetVar).push("onConnect").function("", {"ok"});
    a.push("connect ", "ok").op(kGetVar).op(kAdd2).trace();
    a.endFunction().op(kSetMember);
    if (ownOnData) {
        a.push("s").op(kGetVar).push("onData").function("", {"d"});
        a.push("data [", "d").op(kGetVar).op(kAdd2).push("]").op(kAdd2).trace();
        if (closeOnData)
            a.push(0, "s").op(kGetVar).push("close").op(kCallMethod).op(kPop);
        a.endFunction().op(kSetMember);
    }
    a.push("s").op(kGetVar).push("onXML").function("", {"x"});
    a.push("xml ", "x").op(kGetVar).push("firstChild").op(kGetMember).push("nodeName").op(kGetMember).op(kAdd2).trace();
    a.endFunction().op(kSetMember);
    a.push("s").op(kGetVar).push("onClose").function("", {});
    a.push("closed").trace();
    a.endFunction().op(kSetMember);
    a.push(8001, "localhost", 2, "s").op(kGetVar).push("connect").op(kCallMethod).trace();
    return a;
}

// Plays the movie from a folder holding `socketJson` (none when empty) for `frames` frames.
QStringList play(Asm& script, const QByteArray& socketJson, int frames = 6)
{
    QTemporaryDir dir;
    if (!socketJson.isEmpty()) {
        QFile f(dir.filePath("socket.json"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(socketJson);
    }
    Asm idle; // stops on frame 2: play() starts the timeline after frame 1's scripts
    idle.op(kStop);
    MovieBuilder b;
    b.version = 8;
    b.add(doAction(script.bytes())).add(showFrame()).add(doAction(idle.bytes())).add(showFrame());
    {
        QFile m(dir.filePath("main.swf"));
        EXPECT_TRUE(m.open(QIODevice::WriteOnly));
        m.write(b.build());
    }
    auto movie = swf::Movie::loadFile(dir.filePath("main.swf"));
    EXPECT_TRUE(movie);
    if (!movie)
        return {};
    swf::Player player(movie);
    QStringList lines;
    player.setTraceHandler([&](const QString& line) { lines << line; });
    player.play();
    for (int i = 1; i < frames; ++i)
        player.advance();
    return lines;
}

} // namespace

TEST(XmlSocket, MessagesEndAtZeroBytesAndTheOtherEndHangsUp)
{
    struct Case {
        const char* name;
        QByteArray json;
        bool closeOnData;
        bool ownOnData;
        QStringList lines;
    };
    const QByteArray pieces = R"([
        {"type": "Send", "payload": [0, 65, 66]},
        {"type": "Send", "payload": [67, 0, 68, 0]},
        {"type": "Disconnect"}])";
    const Case cases[] = {
        {"nobody answers", {}, false, true, {"true", "connect false"}},
        {"pieces and an empty message",
         pieces,
         false,
         true,
         {"true", "connect true", "data []", "data [ABC]", "data [D]", "closed"}},
        {"closed by the first handler", pieces, true, true, {"true", "connect true", "data []"}},
        {"the default handler parses XML",
         R"([{"type": "Send", "payload": [60, 97, 47, 62, 0]}, {"type": "WaitForDisconnect"}])",
         false,
         false,
         {"true", "connect true", "xml a"}},
    };
    for (const Case& c : cases) {
        Asm a = socketScript(c.closeOnData, c.ownOnData);
        EXPECT_EQ(play(a, c.json), c.lines) << c.name;
    }
}

TEST(XmlSocket, ConnectNeedsAPort)
{
    // s = new XMLSocket(); trace(s.connect("localhost")); trace(s.connect("localhost", 0));
    Asm a;
    a.push("s", 0, "XMLSocket").op(kNewObject).op(kSetVar);
    a.push("localhost", 1, "s").op(kGetVar).push("connect").op(kCallMethod).trace();
    a.push(0, "localhost", 2, "s").op(kGetVar).push("connect").op(kCallMethod).trace();
    EXPECT_EQ(play(a, {}), (QStringList{"false", "false"}));
}
