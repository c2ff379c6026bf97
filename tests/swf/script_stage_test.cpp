// Movies with scripts through the public player: frame scripts run on the frames they stand on,
// the host's step budget ends runaway scripts, and natives reached through paths see their clip.

#include "avm1_asm.h"
#include "core_test_support.h"

#include "swf/movie.h"

#include <gtest/gtest.h>

using namespace swftest;
using avm1asm::Asm;

namespace {

constexpr uint8_t kSetVar = 0x1D, kGetVar = 0x1C, kIncrement = 0x50, kLess2 = 0x48, kStop = 0x07;

struct Traced {
    explicit Traced(const QByteArray& file) : player(coretest::load(file))
    {
        player.setTraceHandler([this](const QString& line) { lines << line; });
    }
    swf::Player player;
    QStringList lines;
};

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
