#pragma once
// Script values: the five primitive kinds and object references. A Value is two words and
// trivially copyable; strings and objects live on the machine's collected heap.

#include <QString>

#include <cstdint>

namespace swf::avm1 {

class Object;

// Everything the collector manages derives from Cell. Cells form one intrusive list per heap.
class Tracer;
class Cell {
public:
    virtual ~Cell() = default;
    // Reports every cell this one keeps alive.
    virtual void trace(Tracer&) {}

private:
    friend class Heap;
    friend class Tracer;
    Cell* nextCell_ = nullptr;
    bool marked_ = false;
};

// An immutable string. Keeps a case-folded copy for the case-insensitive lookups of old movies.
class Str final : public Cell {
public:
    explicit Str(QString s) : text(std::move(s)) {}
    const QString text;
    const QString& folded() const
    {
        if (!foldedReady_) {
            folded_ = text.toLower();
            foldedReady_ = true;
        }
        return folded_;
    }

private:
    mutable QString folded_;
    mutable bool foldedReady_ = false;
};

enum class Type : uint8_t { Undefined, Null, Boolean, Number, String, Object };

struct Value {
    Type type = Type::Undefined;
    bool hole = false; // an array slot never written (reads as undefined, not enumerated)
    union {
        double num;
        bool boolean;
        Str* str;
        Object* obj;
    };

    Value() : num(0) {}
    Value(double d) : type(Type::Number), num(d) {}
    Value(int i) : type(Type::Number), num(i) {}
    Value(bool b) : type(Type::Boolean), num(0) { boolean = b; }
    Value(Str* s) : type(Type::String), num(0) { str = s; }
    Value(Object* o) : type(o ? Type::Object : Type::Null), num(0) { obj = o; }

    static Value undefined() { return Value(); }
    static Value holeValue()
    {
        Value v;
        v.hole = true;
        return v;
    }
    Value unholed() const { return hole ? Value() : *this; }
    static Value null()
    {
        Value v;
        v.type = Type::Null;
        return v;
    }

    bool isUndefined() const { return type == Type::Undefined; }
    bool isNull() const { return type == Type::Null; }
    bool isNullish() const { return type == Type::Undefined || type == Type::Null; }
    bool isNumber() const { return type == Type::Number; }
    bool isString() const { return type == Type::String; }
    bool isObject() const { return type == Type::Object; }
    bool isBool() const { return type == Type::Boolean; }
    Object* object() const { return type == Type::Object ? obj : nullptr; }
};

// Conversions that need no machine (no valueOf/toString calls).
// Number to string exactly as the runtime prints it: 15 significant digits, exponent form
// outside 1e-5 .. 1e15, "NaN", "Infinity", "-Infinity".
QString numberToString(double d);
// Number to string in another radix (2..36), as Number.prototype.toString(radix) prints it.
QString numberToRadixString(double d, int radix);
// String to number as ToNumber does (SWF 5+ rules: hex "0x" prefixes, leading/trailing
// whitespace; empty string gives 0 from SWF 5+ when `emptyIsZero`, NaN otherwise).
double stringToNumber(const QString& s, int swfVersion);
// parseInt / parseFloat of the global functions.
double parseIntString(const QString& s, const Value* radix, double radixNumber);
double parseFloatString(const QString& s);
// ToInteger / ToInt32 / ToUint32 on numbers.
double toIntegerNumber(double d);
int32_t toInt32Number(double d);
uint32_t toUint32Number(double d);

} // namespace swf::avm1
