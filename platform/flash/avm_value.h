// Values of the movie scripts (SWF 4 to 8 action model) and the conversions between
// primitives, with the rules of the movie's version.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace flash::avm {

class Object;

// A text against a literal, its length known when compiled.
template <size_t N>
inline bool Is(const std::string& text, const char (&literal)[N])
{
    return text.size() == N - 1 && std::memcmp(text.data(), literal, N - 1) == 0;
}

// The text of a string value. It never changes once made, so copies share it: a value is
// copied, pushed and popped at the cost of a pointer whatever its length.
class SharedText {
public:
    SharedText() = default;
    SharedText(std::string text) : rep_(text.empty() ? nullptr : new Rep{{1}, std::move(text)}) {}
    SharedText(const SharedText& t) noexcept : rep_(t.rep_)
    {
        if (rep_) rep_->holders.fetch_add(1, std::memory_order_relaxed);
    }
    SharedText(SharedText&& t) noexcept : rep_(t.rep_) { t.rep_ = nullptr; }
    SharedText& operator=(const SharedText& t) noexcept
    {
        SharedText(t).swap(*this);
        return *this;
    }
    SharedText& operator=(SharedText&& t) noexcept
    {
        SharedText(std::move(t)).swap(*this);
        return *this;
    }
    ~SharedText()
    {
        if (rep_ && rep_->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) delete rep_;
    }
    void swap(SharedText& t) noexcept { std::swap(rep_, t.rep_); }

    const std::string& str() const { return rep_ ? rep_->text : Empty(); }
    operator const std::string&() const { return str(); }
    size_t size() const { return rep_ ? rep_->text.size() : 0; }
    bool empty() const { return !rep_; }
    // Whether this is the text's only holder.
    bool Alone() const { return rep_ && rep_->holders.load(std::memory_order_acquire) == 1; }
    // The text, moved out when this is its only holder.
    std::string Take() &&
    {
        if (!rep_) return std::string();
        if (rep_->holders.load(std::memory_order_acquire) != 1) return rep_->text;
        std::string out = std::move(rep_->text);
        delete rep_;
        rep_ = nullptr;
        return out;
    }

private:
    struct Rep {
        std::atomic<uint32_t> holders;
        std::string text;
    };
    static const std::string& Empty()
    {
        static const std::string empty;
        return empty;
    }
    Rep* rep_ = nullptr;
};

inline bool operator==(const SharedText& a, const SharedText& b) { return a.str() == b.str(); }
inline bool operator!=(const SharedText& a, const SharedText& b) { return !(a == b); }
inline bool operator<(const SharedText& a, const SharedText& b) { return a.str() < b.str(); }
inline bool operator==(const SharedText& a, const std::string& b) { return a.str() == b; }
inline bool operator!=(const SharedText& a, const std::string& b) { return a.str() != b; }
inline bool operator==(const SharedText& a, const char* b) { return a.str() == b; }

struct Value {
    enum Type : uint8_t { Undefined, Null, Boolean, Number, String, ObjectRef };
    Type type = Undefined;
    bool b = false;
    double n = 0;
    SharedText s;
    Object* o = nullptr;

    Value() = default;
    Value(const Value&) = default;
    Value(Value&&) noexcept = default;
    Value& operator=(const Value&) = default;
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
std::string Utf16To8(std::u16string_view s);

}  // namespace flash::avm
