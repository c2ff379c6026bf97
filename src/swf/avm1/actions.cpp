// Decoding of action records into the flat list the interpreter runs.

#include "swf/avm1/actions.h"

#include "swf/avm1/heap.h"

#include <cstring>
#include <map>

namespace swf::avm1 {

namespace {

// A little-endian cursor over the operands of one record. Reading past the end gives 0 and clears
// ok, which is never set again, so a caller can read several fields and test once.
struct Reader {
    const uint8_t* p;
    const uint8_t* end;
    bool ok = true;
    bool has(size_t n) const { return size_t(end - p) >= n; }
    uint8_t u8()
    {
        if (!has(1)) {
            ok = false;
            return 0;
        }
        return *p++;
    }
    // The low byte is read first: 34 12 gives 0x1234. With one byte left, the result is that byte
    // and ok is cleared.
    uint16_t u16()
    {
        uint16_t lo = u8();
        uint16_t hi = u8();
        return uint16_t(lo | (hi << 8));
    }
    uint32_t u32()
    {
        uint32_t v = u16();
        return v | (uint32_t(u16()) << 16);
    }
    // Reads up to a zero byte or the end of the record. Text without a terminator is still
    // returned, but ok is cleared. From version 6 the bytes are UTF-8, before that Latin-1.
    QString str(int version)
    {
        const uint8_t* s = p;
        while (p < end && *p)
            ++p;
        QString out = version >= 6 ? QString::fromUtf8(reinterpret_cast<const char*>(s), p - s)
                                   : QString::fromLatin1(reinterpret_cast<const char*>(s), p - s);
        if (p < end)
            ++p; // the terminator
        else
            ok = false;
        return out;
    }
};

} // namespace

// Works in two passes. The first turns each record into one action and notes branch targets and
// body ends as byte offsets; the second turns these into action indices, which must wait because
// most lie ahead of the record that names them. Function, with and try bodies stay inline in the
// same list, right after the action that opens them.
ActionBlock::ActionBlock(const QByteArray& bytes, int swfVersion, Heap& heap) : version(swfVersion)
{
    // Every string goes through here so that it is also listed in strings, where the collector can
    // find it.
    auto makeStr = [&](const QString& s) {
        Str* st = heap.make<Str>(s);
        strings.push_back(st);
        return st;
    };
    const auto* begin = reinterpret_cast<const uint8_t*>(bytes.constData());
    const auto* end = begin + bytes.size();
    std::vector<int> offsets;   // byte offset of each action
    std::vector<int> rawJump;   // byte target for jumps/sizes, per action (-1 none)
    std::map<int, int> indexAt; // byte offset -> action index
    // An offset to resolve in the second pass. For a try, target is the end of its body, t2 the
    // end of the catch part and t3 the end of the finally part. They are 64-bit so that sums and
    // negative jumps need no range check until they are resolved.
    struct Pending {
        int action;
        int kind; // 0 jump/if target, 1 function body end, 2 with end, 3 try
        int64_t target;
        int tryIndex = -1;
        int64_t t2 = 0, t3 = 0;
    };
    std::vector<Pending> pending;

    const uint8_t* p = begin;
    while (p < end) {
        const int offset = int(p - begin);
        uint8_t code = *p++;
        uint16_t len = 0;
        // Codes from 0x80 up carry a 16-bit length; lower ones are a single byte. If the length
        // itself is cut off, decoding stops and the record yields no action.
        if (code & 0x80) {
            if (end - p < 2)
                break;
            len = uint16_t(p[0] | (p[1] << 8));
            p += 2;
            if (end - p < len)
                len = uint16_t(end - p); // cut short: read what there is
        }
        // The reader is confined to this record, and the loop moves on to next however much was
        // read, so bad operands cannot shift the records that follow.
        Reader r{p, p + len};
        const uint8_t* next = p + len;
        Action a;
        a.code = code;
        const int index = int(actions.size());
        indexAt[offset] = index;
        offsets.push_back(offset);
        switch (code) {
        case op::GotoFrame:
            a.a = r.u16();
            break;
        case op::GetURL:
            a.s1 = makeStr(r.str(swfVersion));
            a.s2 = makeStr(r.str(swfVersion));
            break;
        case op::StoreRegister:
            a.u8 = r.u8();
            break;
        case op::ConstantPool: {
            std::vector<Str*> pool;
            uint16_t n = r.u16();
            // Stops when the data runs out, so a pool can hold fewer strings than it declares.
            for (uint16_t i = 0; i < n && r.p < r.end; ++i)
                pool.push_back(makeStr(r.str(swfVersion)));
            a.a = int(pools.size());
            pools.push_back(std::move(pool));
            break;
        }
        case op::WaitForFrame:
            a.a = r.u16();
            a.u8 = r.u8();
            break;
        case op::SetTarget:
        case op::GoToLabel:
            a.s1 = makeStr(r.str(swfVersion));
            break;
        case op::WaitForFrame2:
            a.u8 = r.u8();
            break;
        case op::DefineFunction:
        case op::DefineFunction2: {
            FunctionDef f;
            f.isFunction2 = code == op::DefineFunction2;
            f.name = makeStr(r.str(swfVersion));
            uint16_t n = r.u16();
            if (f.isFunction2) {
                f.registerCount = r.u8();
                f.flags = r.u16();
                // A false count ends at the first failed read instead of running up to 65535
                // times.
                for (uint16_t i = 0; i < n && r.ok; ++i) {
                    uint8_t reg = r.u8();
                    f.params.push_back({makeStr(r.str(swfVersion)), reg});
                }
            } else {
                for (uint16_t i = 0; i < n && r.ok; ++i)
                    f.params.push_back({makeStr(r.str(swfVersion)), 0});
            }
            uint16_t codeSize = r.u16();
            a.a = int(functions.size());
            functions.push_back(std::move(f));
            // The body is measured from the end of this record: if that is byte 40 and the size is
            // 25, the body ends at offset 65.
            pending.push_back({index, 1, int64_t(next - begin) + codeSize});
            break;
        }
        case op::Try: {
            TryDef t;
            uint8_t flags = r.u8();
            t.hasCatch = flags & 1;
            t.hasFinally = flags & 2;
            t.catchInRegister = flags & 4;
            uint16_t trySize = r.u16(), catchSize = r.u16(), finallySize = r.u16();
            if (t.catchInRegister)
                t.catchRegister = r.u8();
            else
                t.catchName = makeStr(r.str(swfVersion));
            a.a = int(tries.size());
            tries.push_back(t);
            const int64_t base = next - begin;
            // The three parts follow one another. With the record ending at 100 and sizes 10, 20
            // and 5, catch starts at 110, finally at 130, and the whole ends at 135.
            Pending pd{index,
                       3,
                       base + trySize,
                       int(tries.size()) - 1,
                       base + trySize + catchSize,
                       base + trySize + catchSize + finallySize};
            pending.push_back(pd);
            break;
        }
        case op::With: {
            uint16_t size = r.u16();
            pending.push_back({index, 2, int64_t(next - begin) + size});
            break;
        }
        // The items of all Push records share one array; this one owns a.b of them, beginning at
        // a.a.
        case op::Push: {
            a.a = int(pushes.size());
            while (r.p < r.end && r.ok) {
                PushItem item;
                uint8_t type = r.u8();
                switch (type) {
                case 0:
                    item.value = Value(makeStr(r.str(swfVersion)));
                    break;
                case 1: {
                    uint32_t bits = r.u32();
                    float f;
                    std::memcpy(&f, &bits, 4);
                    item.value = Value(double(f));
                    break;
                }
                case 2:
                    item.value = Value::null();
                    break;
                case 3:
                    item.value = Value();
                    break;
                case 4:
                    item.kind = PushItem::Register;
                    item.index = r.u8();
                    break;
                case 5:
                    item.value = Value(r.u8() != 0);
                    break;
                case 6: {
                    // High word first, each word little-endian.
                    uint64_t hi = r.u32();
                    uint64_t lo = r.u32();
                    // 1.0 is stored as 00 00 F0 3F 00 00 00 00, giving hi 0x3FF00000 and lo 0.
                    uint64_t bits = (hi << 32) | lo;
                    double d;
                    std::memcpy(&d, &bits, 8);
                    item.value = Value(d);
                    break;
                }
                case 7:
                    // Going through int32_t keeps the sign: FF FF FF FF is -1, not 4294967295.
                    item.value = Value(double(int32_t(r.u32())));
                    break;
                case 8:
                    // Only the index is kept; no string is looked up at decode time.
                    item.kind = PushItem::PoolIndex;
                    item.index = r.u8();
                    break;
                case 9:
                    item.kind = PushItem::PoolIndex;
                    item.index = r.u16();
                    break;
                default:
                    r.ok = false; // unknown type: the rest of the record is unreadable
                    break;
                }
                // Leaves before the item is stored, so a cut or unknown item is dropped while
                // those before it remain.
                if (!r.ok)
                    break;
                pushes.push_back(item);
            }
            a.b = int(pushes.size()) - a.a;
            break;
        }
        case op::Jump:
        case op::If: {
            int16_t delta = int16_t(r.u16());
            // The signed distance counts from the end of this record. A five-byte jump at offset
            // 10 with a delta of -15 goes to offset 0.
            pending.push_back({index, 0, int64_t(next - begin) + delta});
            break;
        }
        case op::GetURL2:
            a.u8 = r.u8();
            break;
        case op::GotoFrame2:
            a.u8 = r.u8();
            // The extra word is present only when this flag bit is set.
            if (a.u8 & 2)
                a.b = r.u16();
            break;
        // No operands are read for other codes. An End code within the bytes also lands here and
        // does not stop decoding, so jumps to actions behind it still resolve.
        default:
            break;
        }
        actions.push_back(a);
        p = next;
        if (actions.size() > 4'000'000)
            break;
    }
    // This is where decoding stopped, which may be short of the input's end. Mapping it to the End
    // action added next lets a jump to the very end resolve like any other.
    const int total = int(p - begin);
    indexAt[total] = int(actions.size());
    actions.push_back(Action{}); // End
    const int endIdx = int(actions.size()) - 1;
    // Offsets that fall inside an action or outside the block end the block.
    auto indexFor = [&](int64_t off) {
        if (off < 0 || off > total)
            return endIdx;
        auto it = indexAt.find(int(off));
        return it == indexAt.end() ? endIdx : it->second;
    };
    // Sizes that end inside an action are rounded up to the next action.
    auto indexAtOrAfter = [&](int64_t off) {
        if (off >= total)
            return endIdx;
        // With actions at offsets 0, 3 and 8, a body ending at 5 ends before the action at 8,
        // whereas a jump to 5 goes to End.
        auto it = indexAt.lower_bound(int(off));
        return it == indexAt.end() ? endIdx : it->second;
    };
    for (const Pending& pd : pending) {
        Action& a = actions[size_t(pd.action)];
        switch (pd.kind) {
        case 0:
            a.a = indexFor(pd.target);
            break;
        case 1: {
            // a.a already holds the function's index, so the end of the body goes into a.b as well
            // as into the definition.
            FunctionDef& f = functions[size_t(a.a)];
            f.start = pd.action + 1;
            f.end = indexAtOrAfter(pd.target);
            a.b = f.end;
            break;
        }
        case 2:
            a.b = indexAtOrAfter(pd.target);
            break;
        case 3: {
            TryDef& t = tries[size_t(pd.tryIndex)];
            // Each part ends where the next starts, so a part of size 0 becomes an empty range.
            t.tryStart = pd.action + 1;
            t.catchStart = indexAtOrAfter(pd.target);
            t.finallyStart = indexAtOrAfter(pd.t2);
            t.end = indexAtOrAfter(pd.t3);
            break;
        }
        }
    }
}

} // namespace swf::avm1
