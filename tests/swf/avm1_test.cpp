// The script machine on its own: conversions, the interpreter's control flow, objects, limits
// and the collector. Scripts are assembled with avm1_asm.h; trace() output is what the tests read.

#include "avm1_asm.h"
#include "swf/avm1/vm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <variant>
#include <vector>

using namespace swf::avm1;
using avm1asm::Asm;
using avm1asm::Null;
using avm1asm::Reg;
using avm1asm::Undef;

namespace {

constexpr uint8_t kPop = 0x17, kTrace = 0x26, kGetVar = 0x1C, kSetVar = 0x1D, kAdd2 = 0x47, kEquals2 = 0x49,
                  kCallFunction = 0x3D, kCallMethod = 0x52, kNewObject = 0x40, kGetMember = 0x4E, kInitArray = 0x42,
                  kThrow = 0x2A, kReturn = 0x3E, kIncrement = 0x50, kLess2 = 0x48, kNot = 0x12, kTypeOf = 0x44,
                  kInitObject = 0x43, kSetMember = 0x4F, kDelete = 0x3A;

class TestHost final : public Host {
public:
    void trace(const QString& line) override { lines << line; }
    double timerMs() override { return now; }
    StageObject* level(int) override { return nullptr; }
    void markRoots(Tracer&) override {}
    QStringList lines;
    double now = 0;
};

struct Machine {
    explicit Machine(int version = 8, Limits limits = {}) : vm(host, version, limits), version(version) {}
    QStringList run(Asm& a)
    {
        host.lines.clear();
        status = vm.runActions(a.bytes(), version, nullptr);
        return host.lines;
    }
    TestHost host;
    Vm vm;
    int version;
    RunStatus status = RunStatus::Completed;
};

TEST(Avm1Values, NumberToStringAsThePlayerPrints)
{
    const struct {
        double d;
        const char* text;
    } cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {1, "1"},
        {-1.5, "-1.5"},
        {0.1, "0.1"},
        {1.0 / 3, "0.333333333333333"},
        {123456789012345, "123456789012345"},
        {1e15, "1e+15"},
        {1.5e16, "1.5e+16"},
        {0.00001, "0.00001"},
        {0.000001, "1e-6"},
        {5e-25, "5e-25"},
        {-2.123123123219e20, "-2.123123123219e+20"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {INFINITY, "Infinity"},
        {-INFINITY, "-Infinity"},
        {4294967296.0, "4294967296"},
        {0.1 + 0.2, "0.3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(numberToString(c.d), QLatin1String(c.text)) << c.d;
    EXPECT_EQ(numberToRadixString(255, 16), QStringLiteral("ff"));
    EXPECT_EQ(numberToRadixString(-5, 2), QStringLiteral("-101"));
}

TEST(Avm1Values, ParseIntAndParseFloatFollowThePlayer)
{
    auto pi = [](const char* s, std::optional<double> radix = std::nullopt) {
        Value r = radix ? Value(*radix) : Value();
        return parseIntString(QString::fromUtf8(s), radix ? &r : nullptr, radix.value_or(0));
    };
    EXPECT_EQ(pi("123"), 123);
    EXPECT_EQ(pi("0x1F"), 31);
    EXPECT_EQ(pi("-0100"), -64); // octal at the very start
    EXPECT_EQ(pi("  077"), 77);  // not after spaces
    EXPECT_EQ(pi("0x100", 36), 1296);
    EXPECT_EQ(pi("123", 32), 1091);
    EXPECT_TRUE(std::isnan(pi("++1")));
    EXPECT_TRUE(std::isnan(pi("100", 1)));
    EXPECT_TRUE(std::isnan(pi("-0x100")));
    EXPECT_EQ(parseFloatString(QStringLiteral("  99999.99999  ")), 99999.99999);
    EXPECT_EQ(parseFloatString(QStringLiteral("1.2345.678")), 1.2345678);
    EXPECT_EQ(parseFloatString(QStringLiteral("1e4294967297")), 10);
    EXPECT_EQ(parseFloatString(QStringLiteral("10e-")), 10);
    EXPECT_TRUE(std::isnan(parseFloatString(QStringLiteral("Infinity"))));
    EXPECT_TRUE(std::isnan(parseFloatString(QStringLiteral("e10"))));
}

TEST(Avm1Values, StringToNumberAndIntegers)
{
    EXPECT_EQ(stringToNumber(QStringLiteral("0x10"), 7), 16);
    EXPECT_EQ(stringToNumber(QStringLiteral(" 12"), 7), 12);
    EXPECT_TRUE(std::isnan(stringToNumber(QStringLiteral("12abc"), 7)));
    EXPECT_TRUE(std::isnan(stringToNumber(QString(), 7)));
    EXPECT_EQ(stringToNumber(QStringLiteral("12abc"), 4), 12); // SWF 4 reads what it can
    EXPECT_EQ(toInt32Number(4294967297.0), 1);
    EXPECT_EQ(toInt32Number(-1.9), -1);
    EXPECT_EQ(toInt32Number(NAN), 0);
    EXPECT_EQ(toIntegerNumber(-2.7), -2);
}

TEST(Avm1Run, UndefinedConcatenatesByVersion)
{
    for (int version : {6, 7}) {
        Machine m(version);
        Asm a;
        a.push("[", Undef{}).op(kAdd2).push("]").op(kAdd2).trace();
        a.push(Undef{}, "").op(kEquals2).trace();
        QStringList out = m.run(a);
        ASSERT_EQ(out.size(), 2);
        EXPECT_EQ(out[0], version >= 7 ? QStringLiteral("[undefined]") : QStringLiteral("[]"));
        EXPECT_EQ(out[1], QStringLiteral("false"));
    }
}

TEST(Avm1Run, FunctionWithRegistersComputesTheLoop)
{
    Machine m;
    Asm a;
    a.function2("f", {QStringLiteral("n")}, 4, 0x2 | 0x8 | 0x20)
        .push(0)
        .storeRegister(2)
        .op(kPop)
        .push(0)
        .storeRegister(3)
        .op(kPop)
        .label("loop")
        .push(Reg{2}, Reg{1})
        .op(kLess2)
        .op(kNot)
        .branchIf("end")
        .push(Reg{2})
        .op(kIncrement)
        .storeRegister(2)
        .op(kPop)
        .push(Reg{3}, Reg{2}, 2)
        .op(0x0C)
        .op(kAdd2)
        .storeRegister(3)
        .op(kPop)
        .jump("loop")
        .label("end")
        .push(Reg{3})
        .op(kReturn)
        .endFunction();
    a.push(1000, 1, "f").op(kCallFunction).trace();
    EXPECT_EQ(m.run(a), QStringList{QStringLiteral("1001000")});
}

TEST(Avm1Run, ThrowIsCaughtAndFinallyRuns)
{
    Machine m;
    // try { throw "boom"; } catch (e) { trace(e); } finally { trace("finally"); }
    QByteArray bytes;
    Asm body;
    body.push("boom").op(kThrow);
    QByteArray tryBody = body.bytes().chopped(1);
    Asm c;
    c.push("e").op(kGetVar).trace();
    QByteArray catchBody = c.bytes().chopped(1);
    Asm f;
    f.push("finally").trace();
    QByteArray finallyBody = f.bytes().chopped(1);
    QByteArray tryRecord;
    tryRecord.append(char(0x8F));
    QByteArray d;
    d.append(char(0x3)); // catch and finally, catch into a variable
    auto u16 = [&](int v) {
        d.append(char(v & 0xFF));
        d.append(char(v >> 8));
    };
    u16(tryBody.size());
    u16(catchBody.size());
    u16(finallyBody.size());
    d += QByteArray("e") + '\0';
    tryRecord.append(char(d.size() & 0xFF));
    tryRecord.append(char(d.size() >> 8));
    tryRecord += d;
    bytes = tryRecord + tryBody + catchBody + finallyBody;
    Asm after;
    after.push("after").trace();
    bytes += after.bytes();
    m.host.lines.clear();
    EXPECT_EQ(m.vm.runActions(bytes, 8, nullptr), RunStatus::Completed);
    EXPECT_EQ(m.host.lines, (QStringList{"boom", "finally", "after"}));
}

TEST(Avm1Run, UncaughtThrowEndsTheBlockWithAWarning)
{
    Machine m;
    Asm a;
    a.push("Oh no!").op(kThrow).push("not reached").trace();
    QStringList out = m.run(a);
    EXPECT_EQ(m.status, RunStatus::Thrown);
    EXPECT_EQ(out, QStringList{QStringLiteral("Warning: Uncaught exception, Oh no!")});
}

TEST(Avm1Limits, StepBudgetEndsAnEndlessLoopAndTheNextRunWorks)
{
    Limits limits;
    limits.maxSteps = 100'000;
    Machine m(8, limits);
    Asm loop;
    loop.label("top").jump("top");
    m.run(loop);
    EXPECT_EQ(m.status, RunStatus::Aborted);
    Asm next;
    next.push("still alive").trace();
    EXPECT_EQ(m.run(next), QStringList{QStringLiteral("still alive")});
    EXPECT_EQ(m.status, RunStatus::Completed);
}

TEST(Avm1Limits, FrameBudgetSpansRunsUntilItIsStartedAgain)
{
    // About 10 actions an iteration: one run of the loop takes some 10,000 of the 15,000.
    Limits limits;
    limits.maxStepsPerFrame = 15'000;
    Machine m(8, limits);
    auto loop = [] {
        Asm a;
        a.push("i", 0).op(kSetVar).label("top");
        a.push("i", "i").op(kGetVar).op(kIncrement).op(kSetVar);
        a.push("i").op(kGetVar).push(1000).op(kLess2).branchIf("top");
        a.push("done").trace();
        return a;
    };
    Asm first = loop(), second = loop(), third = loop(), small;
    small.push("small").trace();

    EXPECT_EQ(m.run(first), QStringList{QStringLiteral("done")});
    QStringList out = m.run(second);
    EXPECT_EQ(m.status, RunStatus::Aborted);
    EXPECT_FALSE(out.contains(QStringLiteral("done"))) << out.join(u'|').toStdString();
    // The budget is spent: even a short script waits for the next frame.
    EXPECT_TRUE(m.run(small).isEmpty());
    EXPECT_EQ(m.status, RunStatus::Aborted);
    m.vm.startFrameBudget();
    EXPECT_EQ(m.run(small), QStringList{QStringLiteral("small")});
    EXPECT_EQ(m.run(third), QStringList{QStringLiteral("done")});
    EXPECT_EQ(m.status, RunStatus::Completed);
}

TEST(Avm1Limits, EndlessRecursionStopsAtTheCallDepth)
{
    Machine m;
    Asm a;
    a.function2("r", {}, 1, 0).push(0, "r").op(kCallFunction).op(kReturn).endFunction();
    a.push(0, "r").op(kCallFunction).op(kPop).push("not reached").trace();
    // The player's log says nothing about it either.
    EXPECT_EQ(m.run(a), QStringList{});
    EXPECT_EQ(m.status, RunStatus::Aborted);
}

// The SWF 4 comparison actions read strings by the movie's version: SWF 5 knows neither "0x" nor
// octal, SWF 6 reads both; Equals2 (the SWF 5 operator) is not affected.
TEST(Avm1Run, LegacyActionsReadNumbersByVersion)
{
    constexpr uint8_t kEquals = 0x0E, kLess = 0x0F;
    struct Case {
        const char* a;
        const char* b;
        uint8_t action;
        const char* swf5;
        const char* swf6;
    };
    const Case cases[] = {
        {"0x10", "16", kEquals, "false", "true"},     {"010", "8", kEquals, "false", "true"},
        {"010", "10", kLess, "false", "true"},        {"0x-10", "-16", kEquals, "false", "true"},
        {"100", "100ABC", kEquals, "false", "false"}, {"12", "12.0", kEquals, "true", "true"},
    };
    for (int version : {5, 6}) {
        for (const Case& c : cases) {
            Machine m(version);
            Asm a;
            a.push(c.a, c.b).op(c.action).trace();
            EXPECT_EQ(m.run(a), QStringList{QString::fromLatin1(version == 5 ? c.swf5 : c.swf6)})
                << c.a << " vs " << c.b << " in SWF " << version;
        }
    }
}

// Objects without a primitive value: a plain object never compares less (and the second operand is
// then not converted); an object without valueOf equals undefined.
TEST(Avm1Run, ObjectsWithoutPrimitiveCompare)
{
    Machine m(7);
    Asm a;
    a.push(0, 0).op(kInitObject).push(1).op(kLess2).trace();
    a.push(1, 0).op(kInitObject).op(kLess2).trace();
    // o = {__proto__: null}; trace(o == undefined); trace(o == null); trace(o == 0)
    a.push("o", "__proto__", Null{}, 1).op(kInitObject).op(kSetVar);
    a.push("o").op(kGetVar).push(Undef{}).op(kEquals2).trace();
    a.push("o").op(kGetVar).push(Null{}).op(kEquals2).trace();
    a.push("o").op(kGetVar).push(0).op(kEquals2).trace();
    EXPECT_EQ(m.run(a), (QStringList{"false", "false", "true", "true", "false"}));
}

// What one script leaves on the stack, the next script of the same frame finds; a new frame
// starts with an empty stack.
TEST(Avm1Run, StackIsSharedWithinAFrameOnly)
{
    Machine m;
    Asm leave;
    leave.push("left over");
    Asm take;
    take.trace();
    m.run(leave);
    EXPECT_EQ(m.run(take), QStringList{QStringLiteral("left over")});
    m.run(leave);
    m.vm.startFrameBudget();
    EXPECT_EQ(m.run(take), QStringList{QStringLiteral("undefined")});
}

TEST(Avm1Objects, ArraySortFlagsAndMethods)
{
    Machine m;
    Asm a;
    // a = [10, 9, "b", "A"]; trace(a.sort()); trace(a.sort(Array.NUMERIC | Array.DESCENDING))
    a.push("a", "A", "b", 9, 10, 4).op(kInitArray).op(kSetVar);
    a.push(0, "a").op(kGetVar).push("sort").op(kCallMethod).trace();
    a.push(1 /*CASEINSENSITIVE*/, 1, "a").op(kGetVar).push("sort").op(kCallMethod).trace();
    a.push("n", 3, 1, 2, 3).op(kInitArray).op(kSetVar);
    a.push(16 | 2, 1, "n").op(kGetVar).push("sort").op(kCallMethod).trace();
    a.push(8, 1, "n").op(kGetVar).push("sort").op(kCallMethod).trace(); // RETURNINDEXEDARRAY
    a.push(",", 1, "n").op(kGetVar).push("join").op(kCallMethod).trace();
    EXPECT_EQ(m.run(a), (QStringList{"10,9,A,b", "10,9,A,b", "3,2,1", "2,1,0", "3,2,1"}));
}

// shift and unshift store every element again: undeletable ones stay (even past the new length),
// read-only ones keep their value, re-stored ones lose their attributes and list as the newest.
TEST(Avm1Objects, ShiftAndUnshiftHonourElementAttributes)
{
    struct Case {
        int flags; // ASSetPropFlags bits given to one element of [1, 2, 3]
        const char* element;
        bool unshift; // unshift(42, 43, 44), else shift()
        const char* after;
        const char* keys; // for..in order
    };
    const Case cases[] = {
        {0, "0", false, "2,3", "1,0"},
        {2, "2", false, "2,3", "1,0,2"}, // undeletable: stays past the length
        {6, "0", false, "1,3", "1,0"},   // read-only as well: keeps its value
        {6, "1", false, "2,2", "0,1"},
        {3, "1", false, "2,3", "0"},   // stays hidden
        {1, "0", false, "2,3", "1,0"}, // re-stored: visible again
        {0, "0", true, "42,43,44,1,2,3", "2,1,0,3,4,5"},
        {2, "0", true, "42,43,44,1,2,3", "2,1,3,4,5,0"},
        {6, "1", true, "42,2,44,1,2,3", "2,0,3,4,5,1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("flags %1 on %2, %3").arg(c.flags).arg(c.element).arg(c.unshift).toStdString());
        Machine m;
        Asm a;
        a.push("_global").op(kGetVar).push("a", 3, 2, 1, 3).op(kInitArray).op(0x4F); // _global.a = [1,2,3]
        a.push(0, c.flags, c.element, "_global").op(kGetVar).push("a").op(kGetMember);
        a.push(4, "ASSetPropFlags").op(kCallFunction).op(kPop);
        if (c.unshift)
            a.push(44, 43, 42, 3);
        else
            a.push(0);
        a.push("_global").op(kGetVar).push("a").op(kGetMember).push(c.unshift ? "unshift" : "shift");
        a.op(kCallMethod).op(kPop);
        a.push("_global").op(kGetVar).push("a").op(kGetMember).trace();
        EXPECT_EQ(m.run(a), QStringList{QString::fromLatin1(c.after)});
        Object* arr = m.vm.get(m.vm.global(), QStringLiteral("a")).object();
        ASSERT_NE(arr, nullptr);
        QStringList keys;
        for (const QString& k : m.vm.enumerate(arr))
            keys << k;
        EXPECT_EQ(keys.join(','), QString::fromLatin1(c.keys));
    }
}

// Array methods on a plain object read only the values it holds itself.
TEST(Avm1Objects, ArrayMethodsOnAPlainObjectIgnoreInheritedElements)
{
    Machine m;
    Asm a;
    // o = {length: 2}; o.__proto__ = ["a", "b"]; trace(o[0]); trace(Array.prototype.join.call(o))
    a.push("o", "length", 2, 1).op(kInitObject).op(kSetVar);
    a.push("o").op(kGetVar).push("__proto__", "b", "a", 2).op(kInitArray).op(0x4F);
    a.push("o").op(kGetVar).push(0).op(kGetMember).trace();
    a.push("o").op(kGetVar).push(1, "Array").op(kGetVar).push("prototype").op(kGetMember).push("join").op(kGetMember);
    a.push("call").op(kCallMethod).trace();
    EXPECT_EQ(m.run(a), (QStringList{"a", "undefined,undefined"}));
}

TEST(Avm1Objects, PrototypeChainGettersAndWatchers)
{
    Machine m;
    Asm a;
    // o = {}; o.addProperty("v", function() { return 42; }, null); trace(o.v);
    a.push("o", 0).op(kInitObject).op(kSetVar);
    a.push(Null{});
    a.function2("", {}, 1, 0).push(42).op(kReturn).endFunction();
    a.push("v", 3, "o").op(kGetVar).push("addProperty").op(kCallMethod).op(kPop);
    a.push("o").op(kGetVar).push("v").op(kGetMember).trace();
    // p = new Object(); p.watch("x", function(n, o, v) { return v * 2; }); p.x = 5; trace(p.x)
    a.push("p", 0, "Object").op(kNewObject).op(kSetVar);
    a.function2("", {"n", "o", "v"}, 4, 0).push(Reg{3}, 2).op(0x0C).op(kReturn).endFunction();
    a.push("x", 2, "p").op(kGetVar).push("watch").op(kCallMethod).op(kPop);
    a.push("p").op(kGetVar).push("x", 5).op(0x4F);
    a.push("p").op(kGetVar).push("x").op(kGetMember).trace();
    a.push("p").op(kGetVar).op(kTypeOf).trace();
    EXPECT_EQ(m.run(a), (QStringList{"42", "10", "object"}));
}

// new Array(n) with a negative n makes an empty array whose length reads n, until an element or
// a length is stored.
TEST(Avm1Objects, ArrayMadeWithANegativeLength)
{
    Machine m;
    Asm a;
    auto show = [&a] {
        a.push("a").op(kGetVar).trace();
        a.push("a").op(kGetVar).push("length").op(kGetMember).trace();
    };
    for (double n : {-1.0, -2.5}) {
        a.push("a", n, 1, "Array").op(kNewObject).op(kSetVar);
        show();
    }
    a.push("a").op(kGetVar).push("1", "x").op(kSetMember);
    show();
    a.push("a", -4, 1, "Array").op(kNewObject).op(kSetVar);
    a.push("a").op(kGetVar).push("length", 0).op(kSetMember);
    show();
    EXPECT_EQ(m.run(a), (QStringList{"", "-1", "", "-2", "undefined,x", "2", "", "0"}));
}

// for..in hands out what the prototypes add first (names the object shadows left out), then the
// object's own names, each newest first.
TEST(Avm1Objects, ForInListsInheritedNamesBeforeOwnOnes)
{
    constexpr uint8_t kEnumerate2 = 0x55;
    Machine m;
    Asm a;
    a.push("p", "a", 1, "b", 2, 2).op(kInitObject).op(kSetVar);
    a.push("o", 0).op(kInitObject).op(kSetVar);
    a.push("o").op(kGetVar).push("__proto__", "p").op(kGetVar).op(kSetMember);
    a.push("o").op(kGetVar).push("c", 3).op(kSetMember);
    a.push("o").op(kGetVar).push("a", 4).op(kSetMember);
    a.push("o").op(kGetVar).op(kEnumerate2);
    a.label("next").storeRegister(0).push(Null{}).op(kEquals2).branchIf("done");
    a.push(Reg{0}).trace().jump("next").label("done");
    EXPECT_EQ(m.run(a), (QStringList{"b", "a", "c"}));
}

// ASSetNative puts numbered natives on an object under a list of names, each optionally led by
// the version that sees it.
TEST(Avm1Objects, SetNativeNamesATablesNativesByVersion)
{
    Machine m; // SWF 8
    Asm a;
    auto call = [&a](const char* object, const char* method, double arg) {
        a.push(arg, 1, object).op(kGetVar).push(method).op(kCallMethod).trace();
    };
    a.push("o", 0).op(kInitObject).op(kSetVar);
    // The Math table: 0 abs, 1 min, 2 max, 3 sin, 4 cos, 5 atan2, 6 tan, 7 exp.
    a.push("abs,min,,7sin,8cos,9atan2,10tan,1exp", 200, "o").op(kGetVar);
    a.push(3, "ASSetNative").op(kCallFunction).trace();
    call("o", "abs", -3);
    call("o", "sin", 0);
    call("o", "cos", 0);
    call("o", "exp", 0);
    for (const char* hidden : {"max", "atan2", "tan", "9atan2", "10tan"})
        a.push("o").op(kGetVar).push(hidden).op(kGetMember).op(kTypeOf).trace();
    // A name the object has keeps its attributes; the numbering may start further on.
    a.push("w", 0).op(kInitObject).op(kSetVar);
    a.push("w").op(kGetVar).push("round", 0).op(kSetMember);
    a.push(10, "9round", 200, "w").op(kGetVar);
    a.push(4, "ASSetNative").op(kCallFunction).op(kPop);
    call("w", "round", 2.6);
    EXPECT_EQ(m.run(a), (QStringList{"undefined", "3", "0", "1", "1", "undefined", "undefined", "undefined",
                                     "undefined", "undefined", "3"}));
}

// _global.n = _global.n + 1 (the machine runs without a timeline to keep variables on)
void countCall(Asm& a)
{
    a.push("_global").op(kGetVar).push("n", "_global").op(kGetVar).push("n").op(kGetMember);
    a.op(kIncrement).op(kSetMember);
}

// o.addProperty(name, getter, setter) with the two functions already on the stack.
void addProperty(Asm& a, const char* object, const char* name)
{
    a.push(name, 3, object).op(kGetVar).push("addProperty").op(kCallMethod).op(kPop);
}

// A getter, setter or watcher that reaches its own property again nests 65 calls deep; past that
// the property reads and writes as a plain value, which every write also leaves behind once its
// setter is done (so the outermost write is what the deepest read sees).
TEST(Avm1Objects, AccessorsAndWatchersNestOnlySoDeep)
{
    Machine m;
    Asm a;
    a.push("_global").op(kGetVar).push("n", 0).op(kSetMember);
    a.push("o", 0).op(kInitObject).op(kSetVar);
    // setter(v): n++; this.p = v + "!"      getter(): n++; return this.p
    a.function("", {"v"});
    countCall(a);
    a.push("this").op(kGetVar).push("p", "v").op(kGetVar).push("!").op(kAdd2).op(kSetMember).endFunction();
    a.function("", {});
    countCall(a);
    a.push("this").op(kGetVar).push("p").op(kGetMember).op(kReturn).endFunction();
    addProperty(a, "o", "p");
    a.push("o").op(kGetVar).push("p", "x").op(kSetMember);
    a.push("_global").op(kGetVar).push("n").op(kGetMember).trace();
    a.push("o").op(kGetVar).push("p").op(kGetMember).trace();
    a.push("_global").op(kGetVar).push("n").op(kGetMember).trace();
    // w.watch("q", function(name, old, v) { n++; this.q = v + "?"; return v; }); w.q = "y"
    a.push("_global").op(kGetVar).push("n", 0).op(kSetMember);
    a.push("w", 0).op(kInitObject).op(kSetVar);
    a.function("", {"name", "old", "v"});
    countCall(a);
    a.push("this").op(kGetVar).push("q", "v").op(kGetVar).push("?").op(kAdd2).op(kSetMember);
    a.push("v").op(kGetVar).op(kReturn).endFunction();
    a.push("q", 2, "w").op(kGetVar).push("watch").op(kCallMethod).op(kPop);
    a.push("w").op(kGetVar).push("q", "y").op(kSetMember);
    a.push("_global").op(kGetVar).push("n").op(kGetMember).trace();
    a.push("w").op(kGetVar).push("q").op(kGetMember).trace();
    EXPECT_EQ(m.run(a), (QStringList{"65", "x", "130", "65", "y"}));
    EXPECT_EQ(m.status, RunStatus::Completed);
}

// Two accessors that call each other count apart: each nests 65 deep.
TEST(Avm1Objects, EachPropertyCountsItsOwnNesting)
{
    Machine m;
    Asm a;
    a.push("_global").op(kGetVar).push("n", 0).op(kSetMember);
    a.push("o", 0).op(kInitObject).op(kSetVar);
    const char* pairs[][2] = {{"a", "b"}, {"b", "a"}};
    for (const auto& pair : pairs) {
        // setter(v): n++; this[other] = v
        a.function("", {"v"});
        countCall(a);
        a.push("this").op(kGetVar).push(pair[1], "v").op(kGetVar).op(kSetMember).endFunction();
        a.function("", {}).endFunction();
        addProperty(a, "o", pair[0]);
    }
    a.push("o").op(kGetVar).push("a", 1).op(kSetMember);
    a.push("_global").op(kGetVar).push("n").op(kGetMember).trace();
    EXPECT_EQ(m.run(a), QStringList{"130"});
}

// An accessor that deletes and adds itself again is a new property each time: only the call
// depth stops it, and that ends the run.
TEST(Avm1Objects, AnAccessorMadeAnewEachCallRunsIntoTheCallDepth)
{
    Machine m;
    Asm a;
    a.push("o", 0).op(kInitObject).op(kSetVar);
    // g = function() { delete o.p; o.addProperty("p", g, null); return o.p; }
    a.push("g");
    a.function("", {});
    a.push("o").op(kGetVar).push("p").op(kDelete);
    a.op(kPop);
    a.push(Null{}, "g").op(kGetVar);
    addProperty(a, "o", "p");
    a.push("o").op(kGetVar).push("p").op(kGetMember).op(kReturn).endFunction();
    a.op(kSetVar);
    a.push(Null{}, "g").op(kGetVar);
    addProperty(a, "o", "p");
    a.push("o").op(kGetVar).push("p").op(kGetMember).trace();
    a.push("not reached").trace();
    EXPECT_EQ(m.run(a), QStringList{});
    EXPECT_EQ(m.status, RunStatus::Aborted);
}

// broadcastMessage calls each listener's method of that name; an empty name calls the listener.
TEST(Avm1Objects, BroadcastOfAnEmptyNameCallsTheListenerItself)
{
    Machine m;
    Asm a;
    a.push("b", 0).op(kInitObject).op(kSetVar);
    a.push("b").op(kGetVar).push(1, "AsBroadcaster").op(kGetVar).push("initialize").op(kCallMethod).op(kPop);
    // f = function() { trace("called " + arguments.length); }; f.go = function() { trace("go"); }
    a.push("f");
    a.function("", {}).push("called ", "arguments").op(kGetVar).push("length").op(kGetMember).op(kAdd2).trace();
    a.endFunction().op(kSetVar);
    a.push("f").op(kGetVar).push("go");
    a.function("", {}).push("go").trace().endFunction().op(kSetMember);
    a.push("f").op(kGetVar).push(1, "b").op(kGetVar).push("addListener").op(kCallMethod).op(kPop);
    for (const char* message : {"go", ""})
        a.push(message, 1, "b").op(kGetVar).push("broadcastMessage").op(kCallMethod).trace();
    EXPECT_EQ(m.run(a), (QStringList{"go", "true", "called 0", "true"}));
}

TEST(Avm1Objects, PointArithmetic)
{
    Machine m;
    Asm a;
    // P = flash.geom.Point; p = new P(3, 4); q = new P(1, 1);
    a.push("P", "flash").op(kGetVar).push("geom").op(kGetMember).push("Point").op(kGetMember).op(kSetVar);
    a.push("p", 4, 3, 2, "P").op(kNewObject).op(kSetVar);
    a.push("q", 1, 1, 2, "P").op(kNewObject).op(kSetVar);
    // trace(p.add(q)); trace(p.subtract(q)); trace(P.distance(p, q)); trace(P.interpolate(p, q, 0.25));
    a.push("q").op(kGetVar).push(1, "p").op(kGetVar).push("add").op(kCallMethod).trace();
    a.push("q").op(kGetVar).push(1, "p").op(kGetVar).push("subtract").op(kCallMethod).trace();
    a.push("q").op(kGetVar).push("p").op(kGetVar).push(2, "P").op(kGetVar).push("distance").op(kCallMethod).trace();
    a.push(0.25, "q")
        .op(kGetVar)
        .push("p")
        .op(kGetVar)
        .push(3, "P")
        .op(kGetVar)
        .push("interpolate")
        .op(kCallMethod)
        .trace();
    // p.normalize(10); trace(p); p.offset(-6, 2); trace(p); trace(p.equals(new P(0, 10))); trace(p.length)
    a.push(10, 1, "p").op(kGetVar).push("normalize").op(kCallMethod).op(kPop);
    a.push("p").op(kGetVar).trace();
    a.push(2, -6, 2, "p").op(kGetVar).push("offset").op(kCallMethod).op(kPop);
    a.push("p").op(kGetVar).trace();
    a.push(10, 0, 2, "P").op(kNewObject).push(1, "p").op(kGetVar).push("equals").op(kCallMethod).trace();
    a.push("p").op(kGetVar).push("length").op(kGetMember).trace();
    EXPECT_EQ(m.run(a), (QStringList{"(x=4, y=5)", "(x=2, y=3)", "3.60555127546399", "(x=1.5, y=1.75)", "(x=6, y=8)",
                                     "(x=0, y=10)", "true", "10"}));
}

// String methods read positions as 32-bit integers (4294967297 is 1), answer undefined when given
// no argument, and split without a separator gives the whole string whatever the limit.
TEST(Avm1Objects, StringMethodsWrapPositionsAndTreatMissingArguments)
{
    using Arg = std::variant<double, QString, Null, Undef>;
    struct Case {
        const char* receiver;
        const char* method;
        std::vector<Arg> args;
        const char* expected;
    };
    const Case cases[] = {
        {"foobar", "charAt", {4294967297.0}, "o"},
        {"foobar", "charCodeAt", {4294967298.0}, "111"},
        {"foobar", "charCodeAt", {-1.0}, "NaN"},
        {"aaatestFOOtest", "indexOf", {QString("test"), 4294967300.0}, "10"},
        {"aaatestFOOtest", "indexOf", {}, "undefined"},
        {"aaatest", "indexOf", {QString(""), 100.0}, "-1"},
        {"aaatest", "indexOf", {QString(""), 5.0}, "5"},
        {"aaatestFOOtest", "lastIndexOf", {QString("test"), 4294967300.0}, "3"},
        {"aaatestFOOtest", "lastIndexOf", {QString("test"), Null{}}, "-1"},
        {"aaatestFOOtest", "lastIndexOf", {}, "undefined"},
        {"Hello1234", "slice", {4294967296.0, 4294967298.0}, "He"},
        {"Hello1234", "slice", {}, "undefined"},
        {"Hello1234", "slice", {Undef{}, Undef{}}, "Hello1234"},
        {"HELLOhello", "substr", {4294967296.0, -4294967294.0}, "HE"},
        {"HELLOhello", "substr", {3.0, Null{}}, ""},
        {"HELLOhello", "substr", {}, "undefined"},
        {"HELLOhello", "substring", {4294967296.0, -4294967294.0}, "HE"},
        {"HELLOhello", "substring", {3.0, Null{}}, "HEL"},
        {"HELLOhello", "substring", {}, "undefined"},
        {"a,b,c", "split", {QString(","), Null{}}, "0:"},
        {"a,b,c", "split", {QString(","), -100.0}, "0:"},
        {"a,b,c", "split", {QString(","), 2.0}, "2:a,b"},
        {"a,b,c", "split", {Undef{}, 0.0}, "1:a,b,c"},
    };
    for (const Case& tc : cases) {
        Machine m;
        Asm a;
        for (auto it = tc.args.rbegin(); it != tc.args.rend(); ++it)
            std::visit([&](const auto& v) { a.push(v); }, *it);
        a.push(int(tc.args.size()), tc.receiver, tc.method).op(kCallMethod);
        if (QLatin1String(tc.method) == QLatin1String("split")) {
            // "length:joined" shows both the pieces and how many there are.
            a.storeRegister(1).push("length").op(kGetMember).push(":").op(kAdd2);
            a.push(0, Reg{1}).push("join").op(kCallMethod).op(kAdd2);
        }
        a.trace();
        EXPECT_EQ(m.run(a), QStringList{QString::fromUtf8(tc.expected)}) << tc.receiver << "." << tc.method;
    }
}

// Case changes map one code unit to one: no special casing, characters added to Unicode after the
// player's tables stay as they are, and Georgian capitals map to the modern lower-case letters.
TEST(Avm1Objects, StringCaseChangesUseThePlayersOneToOneTables)
{
    struct Case {
        const char16_t* text;
        const char* method;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"teST\U0001F60B", "toLowerCase", u"test\U0001F60B"},
        {u"teST\U0001F60B", "toUpperCase", u"TEST\U0001F60B"},
        {u"\u0130\u10A0\u03A2\u0220", "toLowerCase", u"i\u10D0\u03C2\u0220"}, // İ, Ⴀ, unassigned Ρ+1, Ƞ
        {u"\u1F80\u03C2\u03F2\u00DF\u00B5\u0180", "toUpperCase", u"\u1F88\u03A2\u03A3\u00DF\u00B5\u0180"},
    };
    for (const Case& tc : cases) {
        Machine m;
        Asm a;
        a.push(0, QString::fromUtf16(tc.text), tc.method).op(kCallMethod).trace();
        EXPECT_EQ(m.run(a), QStringList{QString::fromUtf16(tc.expected)}) << tc.method;
    }
}

// A context menu starts with every built-in item shown and no custom items; copies share neither
// the flags nor the items; an item shows, is enabled and has no separator unless told.
TEST(Avm1Objects, ContextMenuAndItemsHoldWhatTheMovieGives)
{
    Machine m;
    Asm a;
    a.push("m", "cb", 1, "ContextMenu").op(kNewObject).op(kSetVar);
    a.push("m").op(kGetVar).push("onSelect").op(kGetMember).trace();
    a.push("m").op(kGetVar).push("builtInItems").op(kGetMember).push("play").op(kGetMember).trace();
    a.push("m").op(kGetVar).push("customItems").op(kGetMember).push("length").op(kGetMember).trace();
    a.push("i", true, "cb", "Cap", 3, "ContextMenuItem").op(kNewObject).op(kSetVar);
    a.push("i").op(kGetVar).push("separatorBefore").op(kGetMember).trace();
    a.push("i").op(kGetVar).push("enabled").op(kGetMember).trace();
    a.push("i").op(kGetVar).push("visible").op(kGetMember).trace();
    a.push("i")
        .op(kGetVar)
        .push(1, "m")
        .op(kGetVar)
        .push("customItems")
        .op(kGetMember)
        .push("push")
        .op(kCallMethod)
        .op(kPop);
    a.push("m").op(kGetVar).push("builtInItems").op(kGetMember).push("play", false).op(0x4F /*SetMember*/);
    a.push("c", 0, "m").op(kGetVar).push("copy").op(kCallMethod).op(kSetVar);
    a.push("c").op(kGetVar).push("builtInItems").op(kGetMember).push("play").op(kGetMember).trace();
    a.push("c").op(kGetVar).push("customItems").op(kGetMember).push("0").op(kGetMember).push("caption").op(kGetMember);
    a.trace();
    a.push("c").op(kGetVar).push("customItems").op(kGetMember).push("0").op(kGetMember);
    a.push("i").op(kGetVar).op(kEquals2).trace();
    a.push(0, "m").op(kGetVar).push("hideBuiltInItems").op(kCallMethod).op(kPop);
    a.push("m").op(kGetVar).push("builtInItems").op(kGetMember).push("save").op(kGetMember).trace();
    a.push("c").op(kGetVar).push("builtInItems").op(kGetMember).push("save").op(kGetMember).trace();
    a.push(0, "i").op(kGetVar).push("copy").op(kCallMethod).push("separatorBefore").op(kGetMember).trace();
    EXPECT_EQ(m.run(a), (QStringList{"cb", "true", "0", "true", "true", "true", "false", "Cap", "false", "false",
                                     "true", "true"}));
}

TEST(Avm1Heap, CollectorFreesUnreachableCycles)
{
    Machine m;
    Asm a;
    // 2000 objects in reference cycles, none kept.
    a.push(0).storeRegister(1).op(kPop);
    a.label("top");
    a.push(Reg{1}, 2000).op(kLess2).op(kNot).branchIf("end");
    a.push("x", 0).op(kInitObject).op(kSetVar);
    a.push("x").op(kGetVar).push("self", "x").op(kGetVar).op(0x4F);
    a.push(Reg{1}).op(kIncrement).storeRegister(1).op(kPop);
    a.jump("top").label("end");
    a.push("x", Null{}).op(kSetVar);
    m.run(a);
    m.vm.collectGarbage();
    const size_t before = m.vm.heap().cellCount();
    m.run(a);
    m.vm.collectGarbage();
    EXPECT_LE(m.vm.heap().cellCount(), before + 16);
    // What the globals hold survives.
    Asm check;
    check.push("Math").op(kGetVar).push("PI").op(kGetMember).trace();
    EXPECT_EQ(m.run(check), QStringList{QStringLiteral("3.14159265358979")});
}

} // namespace
