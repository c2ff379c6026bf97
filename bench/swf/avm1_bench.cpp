// Script machine speed: `function f() { var i = 0, s = 0; while (i < 1000000) { i++; s += i * 2; } }`
// compiled as a compiler does (DefineFunction2, locals in registers), run once per iteration.
// Each loop turn runs 14 actions; the "actions/s" counter is the figure to compare with the goal
// of 20 million simple actions per second.
//
//   avm1_bench --benchmark_repetitions=5 --benchmark_display_aggregates_only=true

#include "avm1_asm.h"
#include "swf/avm1/vm.h"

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

QByteArray loopScript()
{
    Asm a;
    // flags: suppress this, arguments and super
    a.function2("f", {}, 3, 0x2 | 0x8 | 0x20)
        .push(0)
        .storeRegister(1)
        .op(0x17)
        .push(0)
        .storeRegister(2)
        .op(0x17)
        .label("loop")
        .push(Reg{1}, kIterations)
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
        .op(0x17) // s += i * 2
        .jump("loop")
        .label("end")
        .push(Reg{2})
        .op(0x3E)
        .endFunction();
    a.push(0, "f").op(0x3D).push("result").op(0x4D).op(0x1D); // result = f()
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

} // namespace

BENCHMARK_MAIN();
