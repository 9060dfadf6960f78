// Values of the movie scripts (SWF 4 to 8 action model) and the conversions between
// primitives, with the rules of the movie's version.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace flash::avm {

class Object;

// Bytes of text that copies of values made on this thread; the interpreter charges them
// to the running script's budget. A copy of a text of a megabyte or more counts four times:
// it lands in fresh pages, which cost more to fill than the copy.
inline thread_local size_t copiedText = 0;
constexpr size_t kLargeTextBytes = size_t(1) << 20;
inline size_t CopyCost(size_t bytes) { return bytes < kLargeTextBytes ? bytes : 4 * bytes; }

struct Value {
    enum Type : uint8_t { Undefined, Null, Boolean, Number, String, ObjectRef };
    Type type = Undefined;
    bool b = false;
    double n = 0;
    std::string s;
    Object* o = nullptr;

    Value() = default;
    Value(const Value& v) : type(v.type), b(v.b), n(v.n), s(v.s), o(v.o) { copiedText += CopyCost(s.size()); }
    Value(Value&&) noexcept = default;
    Value& operator=(const Value& v)
    {
        type = v.type, b = v.b, n = v.n, s = v.s, o = v.o;
        copiedText += CopyCost(s.size());
        return *this;
    }
    Value& operator=(Value&&) noexcept = default;
    ~Value() = default;

    static Value Num(double v)
    {
        Value r;
        r.type = Number;
        r.n = v;
        return r;
    }
    static Value Bool(bool v)
    {
        Value r;
        r.type = Boolean;
        r.b = v;
        return r;
    }
    static Value Str(std::string v)
    {
        Value r;
        r.type = String;
        r.s = std::move(v);
        return r;
    }
    static Value Obj(Object* v)
    {
        Value r;
        if (v) {
            r.type = ObjectRef;
            r.o = v;
        }
        return r;
    }
    static Value NullValue()
    {
        Value r;
        r.type = Null;
        return r;
    }
    bool IsUndefined() const { return type == Undefined; }
    bool IsNullish() const { return type == Undefined || type == Null; }
    bool IsObject() const { return type == ObjectRef; }
};

// Number to text as the player prints it: 15 significant digits, an exponent from 1e15 up
// and below 1e-5 ("1e+15", "1.5e-7"), "NaN", "Infinity", "-Infinity".
std::string NumberToText(double d);
// Number to text in a radix from 2 to 36 (integers; others as in radix 10).
std::string NumberToRadix(double d, int radix);

// Text to number: decimal with sign, fraction and exponent, "0x" hexadecimal from version 6
// on, white space around. What does not parse is NaN, or 0 in version 4 and below.
double TextToNumber(const std::string& text, int version);

// ECMA ToInt32 and ToUint32 of a number.
int32_t ToInt32(double d);
uint32_t ToUint32(double d);

// UTF-8 and UTF-16 (texts of version 6 and later).
std::u16string Utf8To16(const std::string& s);
std::string Utf16To8(const std::u16string& s);

}  // namespace flash::avm
