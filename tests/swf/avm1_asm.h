/*
 * Builds action bytecode in one growing buffer through chained calls, each appending an action or
 * marking a place in it. Sizes and offsets not yet known are written as zeros: endFunction() fills
 * in the body size of the innermost open function, and bytes() fills in the jump offsets once all
 * labels are placed. Close every function before calling bytes(), or its size stays 0.
 */
#pragma once
// A small assembler of action bytes for tests and benchmarks of the script machine: push values,
// plain actions, labels for jumps and function bodies.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

namespace avm1asm {

// Wrapped in its own type so that push() emits a register reference instead of an integer
// constant.
struct Reg {
    uint8_t n;
};
struct Null {};
struct Undef {};

class Asm {
public:
    Asm& op(uint8_t code)
    {
        bytes_.append(char(code));
        return *this;
    }
    // Push of several values in one record.
    template <typename... T>
    Asm& push(const T&... values)
    {
        // Values are encoded in argument order, so the last one ends up on top of the stack.
        QByteArray d;
        (pushOne(d, values), ...);
        record(0x96, d);
        return *this;
    }
    Asm& storeRegister(uint8_t r)
    {
        record(0x87, QByteArray(1, char(r)));
        return *this;
    }
    // Jump/If to a label (placed before or after).
    Asm& jump(const QString& label) { return branch(0x99, label); }
    Asm& branchIf(const QString& label) { return branch(0x9D, label); }
    Asm& label(const QString& name)
    {
        // Jumps are resolved only in bytes(), so placing the same name again redirects the earlier
        // jumps to it as well.
        labels_[name] = bytes_.size();
        return *this;
    }
    // DefineFunction2 whose body runs up to endFunction(); params go to registers 1..n.
    Asm& function2(const QString& name, const std::vector<QString>& params, uint8_t registers, uint16_t flags)
    {
        QByteArray d = name.toUtf8() + '\0';
        u16(d, uint16_t(params.size()));
        d.append(char(registers));
        u16(d, flags);
        uint8_t r = 1;
        for (const QString& p : params) {
            d.append(char(r++));
            d += p.toUtf8() + '\0';
        }
        // This must stay the last header field, because endFunction() looks for it in the two
        // bytes before the body.
        u16(d, 0); // code size, patched by endFunction
        record(0x8E, d);
        functions_.push_back(bytes_.size());
        return *this;
    }
    // DefineFunction (SWF 5) with named parameters.
    Asm& function(const QString& name, const std::vector<QString>& params)
    {
        QByteArray d = name.toUtf8() + '\0';
        u16(d, uint16_t(params.size()));
        for (const QString& p : params)
            d += p.toUtf8() + '\0';
        u16(d, 0);
        record(0x9B, d);
        functions_.push_back(bytes_.size());
        return *this;
    }
    Asm& endFunction()
    {
        // Functions close in reverse order of opening, so bodies can nest. A body from 20 to 50
        // stores 30 as 1E 00. Calling this with no open function is undefined behaviour.
        int start = functions_.back();
        functions_.pop_back();
        uint16_t size = uint16_t(bytes_.size() - start);
        bytes_[start - 2] = char(size & 0xFF);
        bytes_[start - 1] = char(size >> 8);
        return *this;
    }
    Asm& trace() { return op(0x26); }
    // Can be called repeatedly: patching writes offsets only, and the closing end action goes into
    // the copy. A label that was never placed makes at() throw.
    QByteArray bytes()
    {
        for (auto& [at, label] : fixups_) {
            int target = labels_.at(label);
            // Offsets count from the end of the two-byte field. A jump at byte 0 has its field at
            // 3, so a label at 0 gives 0 - 5 = -5, stored as FB FF. Targets must lie within the
            // signed 16-bit range.
            int16_t delta = int16_t(target - (at + 2));
            bytes_[at] = char(delta & 0xFF);
            bytes_[at + 1] = char((delta >> 8) & 0xFF);
        }
        QByteArray out = bytes_;
        out.append('\0');
        return out;
    }

private:
    static void u16(QByteArray& d, uint16_t v)
    {
        d.append(char(v & 0xFF));
        d.append(char(v >> 8));
    }
    void record(uint8_t code, const QByteArray& d)
    {
        bytes_.append(char(code));
        u16(bytes_, uint16_t(d.size()));
        bytes_.append(d);
    }
    Asm& branch(uint8_t code, const QString& label)
    {
        bytes_.append(char(code));
        u16(bytes_, 2);
        fixups_.push_back({int(bytes_.size()), label});
        u16(bytes_, 0);
        return *this;
    }
    // Without this overload a string literal would pick bool, since a built-in pointer conversion
    // beats constructing a QString.
    static void pushOne(QByteArray& d, const char* s) { pushOne(d, QString::fromUtf8(s)); }
    static void pushOne(QByteArray& d, const QString& s)
    {
        d.append('\0');
        d += s.toUtf8() + '\0';
    }
    static void pushOne(QByteArray& d, double v)
    {
        d.append(char(6));
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        uint32_t hi = uint32_t(bits >> 32), lo = uint32_t(bits);
        // The high word goes first, each word in little-endian order: 1.0 becomes 00 00 F0 3F 00
        // 00 00 00.
        for (uint32_t w : {hi, lo})
            for (int i = 0; i < 4; ++i)
                d.append(char((w >> (8 * i)) & 0xFF));
    }
    static void pushOne(QByteArray& d, int v)
    {
        d.append(char(7));
        for (int i = 0; i < 4; ++i)
            d.append(char((uint32_t(v) >> (8 * i)) & 0xFF));
    }
    static void pushOne(QByteArray& d, bool v)
    {
        d.append(char(5));
        d.append(char(v ? 1 : 0));
    }
    static void pushOne(QByteArray& d, Reg r)
    {
        d.append(char(4));
        d.append(char(r.n));
    }
    static void pushOne(QByteArray& d, Null) { d.append(char(2)); }
    static void pushOne(QByteArray& d, Undef) { d.append(char(3)); }

    QByteArray bytes_;
    std::map<QString, int> labels_;
    std::vector<std::pair<int, QString>> fixups_;
    std::vector<int> functions_;
};

} // namespace avm1asm
