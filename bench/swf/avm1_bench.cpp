// Script machine speed: `function f() { var i = 0, s = 0; while (i < 1000000) { i++; s += i * 2; } }`
// compiled as a compiler does (DefineFunction2, locals in registers), run once per iteration.
// Each loop turn runs 14 actions; the "actions/s" counter is the figure to compare with the goal
// of 20 million simple actions per second. BM_ScriptLoopWithClipWrite runs the same loop in a
// playing movie with `mc._x = i;` added to each turn (4 more actions, one of them a movie clip
// property write).
//
//   avm1_bench --benchmark_repetitions=5 --benchmark_display_aggregates_only=true

#include "avm1_asm.h"
#include "swf/avm1/vm.h"
#include "swf/movie.h"
#include "swfbuilder.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using namespace swf::avm1;
using avm1asm::Asm;
using avm1asm::Reg;

constexpr int kIterations = 1'000'000;
constexpr int kActionsPerTurn = 14;

class BenchHost final : public Host {
public:
    void trace(const QString&) override {}
    double timerMs() override { return 0; }
    StageObject* level(int) override { return nullptr; }
    void markRoots(Tracer&) override {}
};

QByteArray loopScript(bool clipWrite = false, int iterations = kIterations)
{
    Asm a;
    if (clipWrite) // mc = createEmptyMovieClip("mc", 1), kept in register 3 of the function
        a.push("mc", 1, "mc", 2, "_root").op(0x1C).push("createEmptyMovieClip").op(0x52).op(0x1D);
    // flags: suppress this, arguments and super
    a.function2("f", {}, 4, 0x2 | 0x8 | 0x20)
        .push("mc")
        .op(0x1C)
        .storeRegister(3)
        .op(0x17)
        .push(0)
        .storeRegister(1)
        .op(0x17)
        .push(0)
        .storeRegister(2)
        .op(0x17)
        .label("loop")
        .push(Reg{1}, iterations)
        .op(0x48)
        .op(0x12)
        .branchIf("end") // i < N
        .push(Reg{1})
        .op(0x50)
        .storeRegister(1)
        .op(0x17) // i++
        .push(Reg{2}, Reg{1}, 2)
        .op(0x0C)
        .op(0x47)
        .storeRegister(2)
        .op(0x17); // s += i * 2
    if (clipWrite)
        a.push(Reg{3}, "_x", Reg{1}).op(0x4F); // mc._x = i
    a.jump("loop").label("end").push(Reg{2}).op(0x3E).endFunction();
    a.push(0, "f").op(0x3D).push("result").op(0x4D).op(0x1D); // result = f()
    if (clipWrite)
        a.push("result").op(0x1C).op(0x26); // trace(result), checked by the bench
    return a.bytes();
}

void BM_ScriptLoop(benchmark::State& state)
{
    BenchHost host;
    Vm vm(host, 8);
    const QByteArray script = loopScript();
    for (auto _ : state) {
        vm.runActions(script, 8, nullptr);
        vm.maybeCollect();
    }
    state.counters["actions/s"] =
        benchmark::Counter(double(state.iterations()) * kIterations * kActionsPerTurn, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScriptLoop)->Unit(benchmark::kMillisecond);

void BM_ScriptLoopWithClipWrite(benchmark::State& state)
{
    swftest::MovieBuilder b;
    b.version = 8;
    b.add(swftest::doAction(loopScript(true, int(state.range(0))))).add(swftest::showFrame());
    const QByteArray bytes = b.build();
    // The player runs the first frame's script as it starts; loading the little movie adds
    // next to nothing.
    const double turns = double(state.range(0));
    const QString expected = QString::number(qint64(turns * (turns + 1))); // sum of i * 2
    for (auto _ : state) {
        swf::Player player(swf::Movie::loadBytes(bytes));
        QString traced;
        player.setTraceHandler([&traced](const QString& line) { traced = line; });
        player.setScriptStepBudget(100'000'000);
        player.play();
        benchmark::DoNotOptimize(player.currentFrame());
        if (traced != expected) {
            state.SkipWithError("the loop did not run to its end");
            break;
        }
    }
    state.counters["actions/s"] = benchmark::Counter(
        double(state.iterations()) * double(state.range(0)) * (kActionsPerTurn + 4), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScriptLoopWithClipWrite)->Arg(kIterations)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
