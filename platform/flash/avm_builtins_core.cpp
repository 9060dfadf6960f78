// The core built-in classes of the movie scripts: Object, Function, Array, String, Number,
// Boolean, Math, Error, AsBroadcaster and the global functions.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/flash/avm_vm.h"
#include "platform/text/codepage.h"

namespace flash::avm {

namespace {

Object* SelfObject(const Value& self)
{
    return self.IsObject() ? self.o : nullptr;
}

// Text units as the version indexes them: UTF-16 from version 6 on, bytes before.
std::u16string Convert(Vm& vm, const std::string& s)
{
    vm.SpendOnUnits(s.size());
    if (vm.version() >= 6) return Utf8To16(s);
    std::u16string out;
    for (char c : s) out.push_back(static_cast<unsigned char>(c));
    return out;
}

// Texts up to this many bytes are kept converted for the next call on them.
constexpr size_t kKeptTextBytes = 65536;

// The units of s, in holder or kept in the machine: a short text met again is compared,
// not converted; the very text kept (shared: the value's text s is) is not even compared.
const std::u16string& UnitsOf(Vm& vm, const std::string& s, std::u16string& holder,
                              const SharedText* shared = nullptr)
{
    if (s.size() > kKeptTextBytes) return holder = Convert(vm, s);
    Vm::TextUnits& kept = vm.textUnits;
    if (kept.version == vm.version()) {
        if (&kept.text.str() == &s) return kept.units;
        if (kept.text == s) {
            vm.SpendOnText(s.size());
            return kept.units;
        }
    }
    kept.units = Convert(vm, s);
    kept.text = shared ? *shared : SharedText(s);
    kept.version = vm.version();
    return kept.units;
}

// The shared text of self when it is a string (boxed or not), else null.
const SharedText* SharedOf(const Value& self)
{
    const Value& v = self.IsObject() && self.o->kind == Object::Kind::Boxed ? self.o->boxed : self;
    return v.type == Value::String ? &v.s : nullptr;
}

std::u16string Units(Vm& vm, const std::string& s)
{
    if (s.size() > kKeptTextBytes) return Convert(vm, s);  // not copied again
    std::u16string holder;
    return UnitsOf(vm, s, holder);
}

std::string FromUnits(Vm& vm, std::u16string_view u)
{
    vm.SpendOnUnits(u.size());
    if (vm.version() >= 6) return Utf16To8(u);
    std::string out;
    for (char16_t c : u) out.push_back(static_cast<char>(c & 0xFF));
    return out;
}

// The text of self: a string's own bytes, not a copy (a text of megabytes is searched
// many times a frame); holder keeps what any other value gives.
const std::string& SelfText(Vm& vm, const Value& self, std::string& holder)
{
    const Value& v = self.IsObject() && self.o->kind == Object::Kind::Boxed ? self.o->boxed : self;
    if (v.type == Value::String) return v.s;
    return holder = vm.ToString(v);
}

// Runs of a sort of keys up to this long are merged block by block, while a block is in the
// processor's cache.
constexpr size_t kMergeBlock = 4096;

// One pass of a merge sort over [begin, end): the runs of width merged from src to dst.
template <class T, class Less>
void MergePass(const T* src, T* dst, size_t begin, size_t end, size_t width, Less& less)
{
    for (size_t lo = begin; lo < end; lo += 2 * width) {
        size_t mid = std::min(lo + width, end), hi = std::min(lo + 2 * width, end);
        size_t i = lo, j = mid, k = lo;
        while (i < mid && j < hi) dst[k++] = less(src[j], src[i]) ? src[j++] : src[i++];
        while (i < mid) dst[k++] = src[i++];
        while (j < hi) dst[k++] = src[j++];
    }
}

// The text of self held without a copy (a string's own): methods that convert their
// arguments before they read its units hold it across the scripts that may run.
SharedText HeldText(Vm& vm, const Value& self)
{
    if (const SharedText* text = SharedOf(self)) return *text;
    const Value& v = self.IsObject() && self.o->kind == Object::Kind::Boxed ? self.o->boxed : self;
    return SharedText(vm.ToString(v));
}

// A merge sort that stays in bounds whatever the comparison answers. Its merges are those
// of runs doubled from one element over the whole, pass by pass; the passes of runs no
// longer than half a block are made one block after another (a block's merges are the same,
// made before those of the next block: only comparisons that run no script may be so
// reordered).
template <class T, class Less>
void MergeSort(std::vector<T>& v, Less less, size_t block = SIZE_MAX)
{
    const size_t n = v.size();
    if (n < 2) return;
    std::vector<T> tmp(n);
    bool inTmp = false;
    for (size_t begin = 0, end; begin < n; begin = end) {
        end = n - begin > block ? begin + block : n;
        bool there = false;
        for (size_t width = 1; width < n && width <= block / 2; width *= 2) {
            MergePass(there ? tmp.data() : v.data(), there ? v.data() : tmp.data(), begin, end, width, less);
            there = !there;
        }
        inTmp = there;
    }
    size_t width = 1;
    while (width < n && width <= block / 2) width *= 2;
    for (; width < n; width *= 2) {
        MergePass(inTmp ? tmp.data() : v.data(), inTmp ? v.data() : tmp.data(), 0, n, width, less);
        inTmp = !inTmp;
    }
    if (inTmp) v.swap(tmp);
}

// ------------------------------------------------------------------ Object

Value ObjectCall(Vm& vm, const Value&, std::vector<Value>& args)
{
    Value v = Arg(args, 0);
    Object* o = vm.ToObject(v);
    return Value::Obj(o ? o : vm.NewObject());
}

Value ObjectToString(Vm&, const Value& self, std::vector<Value>&)
{
    if (self.IsObject() && self.o->IsCallable()) return Value::Str("[type Function]");
    return Value::Str("[object Object]");
}

Value ObjectValueOf(Vm&, const Value& self, std::vector<Value>&)
{
    if (self.IsObject() && self.o->kind == Object::Kind::Boxed) return self.o->boxed;
    return self;
}

Value HasOwnProperty(Vm& vm, const Value& self, std::vector<Value>& args)
{
    Object* o = SelfObject(self);
    return Value::Bool(o && vm.HasOwn(o, vm.ToString(Arg(args, 0))));
}

Value IsPropertyEnumerable(Vm& vm, const Value& self, std::vector<Value>& args)
{
    Object* o = SelfObject(self);
    if (!o) return Value::Bool(false);
    Property* p = vm.Own(o, vm.Key(vm.ToString(Arg(args, 0))));
    return Value::Bool(p && !(p->flags & DontEnum));
}

Value IsPrototypeOf(Vm& vm, const Value& self, std::vector<Value>& args)
{
    Object* o = SelfObject(self);
    Value v = Arg(args, 0);
    if (!o || !v.IsObject()) return Value::Bool(false);
    int hops = 0;
    for (Object* p = v.o->proto; p && hops < 256; p = p->proto, ++hops) {
        vm.SpendOnLink(static_cast<size_t>(hops));
        if (p == o) return Value::Bool(true);
    }
    return Value::Bool(false);
}

Value AddProperty(Vm& vm, const Value& self, std::vector<Value>& args)
{
    Object* o = SelfObject(self);
    std::string name = vm.ToString(Arg(args, 0));
    Value getter = Arg(args, 1), setter = Arg(args, 2);
    if (!o || name.empty() || !getter.IsObject() || !getter.o->IsCallable()) return Value::Bool(false);
    Property& p = o->Put(vm.Key(name), name, Value());
    p.getter = getter.o;
    p.setter = setter.IsObject() && setter.o->IsCallable() ? setter.o : nullptr;
    return Value::Bool(true);
}

Value Watch(Vm& vm, const Value& self, std::vector<Value>& args)
{
    Object* o = SelfObject(self);
    Value fn = Arg(args, 1);
    if (!o || !fn.IsObject() || !fn.o->IsCallable()) return Value::Bool(false);
    o->watches[vm.Key(vm.ToString(Arg(args, 0)))] = Object::Watch{fn.o, Arg(args, 2)};
    return Value::Bool(true);
}

Value Unwatch(Vm& vm, const Value& self, std::vector<Value>& args)
{
    Object* o = SelfObject(self);
    return Value::Bool(o && o->watches.erase(vm.Key(vm.ToString(Arg(args, 0)))) > 0);
}

Value RegisterClass(Vm& vm, const Value&, std::vector<Value>& args)
{
    // Linkage names to classes, read by attachMovie.
    Value registry = vm.Get(vm.objectCtor, "__registry");
    if (!registry.IsObject()) {
        registry = Value::Obj(vm.NewObject());
        vm.objectCtor->Put(vm.Key("__registry"), "__registry", registry, DontEnum);
    }
    vm.Set(registry.o, vm.ToString(Arg(args, 0)), Arg(args, 1));
    return Value::Bool(true);
}

// ------------------------------------------------------------------ Function

// The this a call or apply gives a script function: a string, number or truth value boxed.
Value ThisFor(Vm& vm, const Value& fn, const Value& thisArg)
{
    const bool primitive = thisArg.type == Value::String || thisArg.type == Value::Number || thisArg.type == Value::Boolean;
    if (primitive && fn.IsObject() && fn.o->IsCallable() && !fn.o->fn->native) return Value::Obj(vm.ToObject(thisArg));
    return thisArg;
}

Value FunctionCall(Vm& vm, const Value& self, std::vector<Value>& args)
{
    std::vector<Value> rest(args.size() > 1 ? args.begin() + 1 : args.end(), args.end());
    return vm.Call(self, ThisFor(vm, self, Arg(args, 0)), rest);
}

Value FunctionApply(Vm& vm, const Value& self, std::vector<Value>& args)
{
    // The arguments of an array, or of any object by its length and numbered members.
    std::vector<Value> list;
    Value a = Arg(args, 1);
    if (a.IsObject() && a.o->kind == Object::Kind::Array) {
        list = a.o->elems;
    } else if (a.IsObject()) {
        double n = vm.ToInteger(vm.Get(a.o, "length"));
        size_t count = n > 0 ? static_cast<size_t>(std::min(n, static_cast<double>(kMaxStack))) : 0;
        for (size_t i = 0; i < count; ++i) {
            vm.Spend(1);
            list.push_back(vm.Get(a.o, std::to_string(i)));
        }
    }
    return vm.Call(self, ThisFor(vm, self, Arg(args, 0)), list);
}

// ------------------------------------------------------------------ Array

Object* ArrayOf(const Value& self)
{
    return self.IsObject() && self.o->kind == Object::Kind::Array ? self.o : nullptr;
}

Value ArrayConstruct(Vm& vm, const Value&, std::vector<Value>& args)
{
    if (args.size() == 1 && args[0].type == Value::Number) {
        Object* a = vm.NewArray();
        double n = args[0].n;
        if (n >= 0 && n <= kMaxArrayLength) vm.SetLength(a, static_cast<size_t>(n));
        return Value::Obj(a);
    }
    return Value::Obj(vm.NewArray(args));
}

// An element joined: its conversion and its append, beside the text made.
constexpr long kJoinStepsPerElement = 2;

std::string Join(Vm& vm, Object* a, const std::string& sep)
{
    std::string out;
    for (size_t i = 0; i < a->elems.size(); ++i) {
        if (i) out += sep;
        if (a->elems[i].type == Value::String) {
            out += a->elems[i].s.str();
        } else {
            Value v = a->elems[i];  // a toString may change the array
            out += v.IsUndefined() ? "undefined" : vm.ToString(v);
        }
        if (out.size() > kMaxStringBytes) throw Abort{"a string grew too long"};
        vm.Spend(kJoinStepsPerElement);
    }
    vm.SpendOnText(out.size());
    return out;
}

Value ArrayJoin(Vm& vm, const Value& self, std::vector<Value>& args)
{
    Object* a = ArrayOf(self);
    if (!a) return Value();
    std::string sep = args.empty() || args[0].IsUndefined() ? "," : vm.ToString(args[0]);
    return Value::Str(Join(vm, a, sep));
}

Value ArrayToString(Vm& vm, const Value& self, std::vector<Value>&)
{
    Object* a = ArrayOf(self);
    return a ? Value::Str(Join(vm, a, ",")) : Value::Str("[object Object]");
}

Value ArrayPush(Vm& vm, const Value& self, std::vector<Value>& args)
{
    Object* a = ArrayOf(self);
    if (!a) return Value();
    for (auto& v : args) vm.AddElement(a, v);
    return Value::Num(static_cast<double>(a->elems.size()));
}

Value ArrayPop(Vm&, const Value& self, std::vector<Value>&)
{
    Object* a = ArrayOf(self);
    if (!a || a->elems.empty()) return Value();
    Value v = a->elems.back();
    a->elems.pop_back();
    return v;
}

Value ArrayShift(Vm& vm, const Value& self, std::vector<Value>&)
{
    Object* a = ArrayOf(self);
    if (!a || a->elems.empty()) return Value();
    vm.SpendOnElements(a->elems.size());
    Value v = a->elems.front();
    a->elems.erase(a->elems.begin());
    return v;
}

Value ArrayUnshift(Vm& vm, const Value& self, std::vector<Value>& args)
{
    Object* a = ArrayOf(self);
    if (!a) return Value();
    size_t old = a->elems.size();
    vm.SpendOnElements(old);
    vm.SetLength(a, old + args.size());
    std::move_backward(a->elems.begin(), a->elems.begin() + static_cast<long>(old), a->elems.end());
    std::copy(args.begin(), args.end(), a->elems.begin());
    return Value::Num(static_cast<double>(a->elems.size()));
}

Value ArrayConcat(Vm& vm, const Value& self, std::vector<Value>& args)
{
    Object* a = ArrayOf(self);
    if (a) vm.SpendOnElements(a->elems.size());
    Object* out = vm.NewArray(a ? a->elems : std::vector<Value>());
    for (auto& v : args) {
        if (Object* b = ArrayOf(v)) {
            for (auto& e : b->elems) vm.AddElement(out, e);
        } else {
            vm.AddElement(out, v);
        }
    }
    return Value::Obj(out);
}

Value ArrayReverse(Vm& vm, const Value& self, std::vector<Value>&)
{
    if (Object* a = ArrayOf(self)) {
        vm.SpendOnElements(a->elems.size());
        std::reverse(a->elems.begin(), a->elems.end());
    }
    return self;
}

// Start and end of slice-like arguments: negative counts from the end.
size_t Clamp(Vm& vm, const Value& v, size_t size, size_t fallback)
{
    if (v.IsUndefined()) return fallback;
    double d = vm.ToInteger(v);
    if (d < 0) d += static_cast<double>(size);
    return static_cast<size_t>(std::max(0.0, std::min(d, static_cast<double>(size))));
}

// Arguments as numbers before the array is read: their valueOf may change it.
std::vector<Value> Numbers(Vm& vm, const std::vector<Value>& args, size_t count)
{
    std::vector<Value> out;
    for (size_t i = 0; i < count; ++i)
        out.push_back(i < args.size() && !args[i].IsUndefined() ? Value::Num(vm.ToInteger(args[i])) : Value());
    return out;
}

Value ArraySlice(Vm& vm, const Value& self, std::vector<Value>& args)
{
    std::vector<Value> bounds = Numbers(vm, args, 2);
    Object* a = ArrayOf(self);
    if (!a) return Value();
    size_t n = a->elems.size();
    size_t from = Clamp(vm, bounds[0], n, 0), to = Clamp(vm, bounds[1], n, n);
    std::vector<Value> out;
    if (from < to) vm.SpendOnElements(to - from);
    if (from < to) out.assign(a->elems.begin() + static_cast<long>(from), a->elems.begin() + static_cast<long>(to));
    return Value::Obj(vm.NewArray(std::move(out)));
}

Value ArraySplice(Vm& vm, const Value& self, std::vector<Value>& args)
{
    std::vector<Value> bounds = Numbers(vm, args, 2);
    Object* a = ArrayOf(self);
    if (!a || args.empty()) return Value();
    size_t n = a->elems.size();
    size_t from = Clamp(vm, bounds[0], n, 0);
    size_t count = n - from;
    if (args.size() > 1) count = static_cast<size_t>(std::max(0.0, std::min(bounds[1].IsUndefined() ? 0.0 : bounds[1].n, double(n - from))));
    // What is removed is copied out, and what follows it moved, twice when more goes in.
    vm.SpendOnElements(n - from + (args.size() > 2 ? n - from : 0));
    std::vector<Value> removed(a->elems.begin() + static_cast<long>(from),
                               a->elems.begin() + static_cast<long>(from + count));
    a->elems.erase(a->elems.begin() + static_cast<long>(from), a->elems.begin() + static_cast<long>(from + count));
    if (args.size() > 2) {
        if (a->elems.size() + args.size() - 2 > kMaxArrayLength) throw Abort{"an array grew too long"};
        vm.heap().Charge(args.size() - 2, 0);
        a->elems.insert(a->elems.begin() + static_cast<long>(from), args.begin() + 2, args.end());
    }
    return Value::Obj(vm.NewArray(std::move(removed)));
}

// A comparison of a sort: its keys read and turned into numbers or texts.
constexpr long kStepsPerComparison = 8;
// A comparison of keys made before the sort (its elements' texts or numbers, side by side
// in one array); bytes compared past the first eight cost a step per kComparedBytesPerStep.
constexpr long kStepsPerKeyComparison = 1;
constexpr size_t kComparedBytesPerStep = 128;
constexpr size_t kFoldedBytesPerStep = 8;  // bytes lowered as they are compared
// An element's key made and the element moved to its place.
constexpr long kStepsPerSortedElement = 3;
// A comparison that reads two texts (their first eight bytes alike) costs kStepsPerTexts
// more. Past kNearElements elements the values, their texts and the keys lie beyond the
// processor's caches: reading them waits for memory, and costs more.
constexpr long kStepsPerTexts = 1;
constexpr size_t kNearElements = 16384;
constexpr long kStepsPerFarTexts = 5;
constexpr long kStepsPerFarElement = 4;

enum SortFlags { CaseInsensitive = 1, Descending = 2, UniqueSort = 4, ReturnIndexedArray = 8, Numeric = 16 };

// One criterion of a sort: what of an element is compared, and how (the CASEINSENSITIVE,
// DESCENDING and NUMERIC flags); itself: what is compared is the element.
struct SortKey {
    std::function<Value(const Value&)> of;
    int flags;
    bool itself = false;
};

// Bytes lowered as std::tolower lowers them, by a table made once a sort.
struct Folding {
    Folding()
    {
        for (int c = 0; c < 256; ++c) lower[c] = static_cast<unsigned char>(std::tolower(c));
    }
    unsigned char operator()(char c) const { return lower[static_cast<unsigned char>(c)]; }
    unsigned char lower[256];
};

// The order of texts as std::string has it (bytes unsigned; with fold: of the bytes
// lowered, a step per kFoldedBytesPerStep), for texts whose first min(8, size) bytes are
// the same.
int CompareRest(Vm& vm, const std::string& x, const std::string& y, const Folding* fold)
{
    const size_t n = std::min(x.size(), y.size());
    const size_t chunk = fold ? kFoldedBytesPerStep : kComparedBytesPerStep;
    for (size_t at = 8; at < n; at += chunk) {
        vm.Spend(1);
        const size_t part = std::min(chunk, n - at);
        if (!fold) {
            if (int c = std::memcmp(x.data() + at, y.data() + at, part)) return c < 0 ? -1 : 1;
            continue;
        }
        for (size_t i = at; i < at + part; ++i)
            if ((*fold)(x[i]) != (*fold)(y[i])) return (*fold)(x[i]) < (*fold)(y[i]) ? -1 : 1;
    }
    return x.size() < y.size() ? -1 : x.size() > y.size() ? 1 : 0;
}

// The first eight bytes of a text (with fold: lowered) as one number that orders as the
// bytes do (zeros past its end).
uint64_t TextHead(const std::string& s, const Folding* fold)
{
    uint64_t head = 0;
    for (size_t i = 0; i < 8; ++i)
        head = head << 8 | (i >= s.size() ? 0u : fold ? (*fold)(s[i]) : static_cast<unsigned char>(s[i]));
    return head;
}

// An element's key in a sort of values that are not objects: its number, or the head and
// size of its text (the text itself in texts[index], read only past a tie of eight bytes).
struct ElementKey {
    union {
        uint64_t head;
        double number;
    };
    uint32_t index;
    uint32_t size;
};

// A sort of values none of which is an object, by the values themselves: each one's text
// or number is made once (no script can run, nothing can change the array), and the sort
// compares keys side by side in one array, not values scattered through the heap.
// Answers as SortValues.
Value SortPrimitives(Vm& vm, Object* a, int flags)
{
    const size_t n = a->elems.size();
    const bool far = n > kNearElements;
    vm.Spend(static_cast<long>(n) * (kStepsPerSortedElement + (far ? kStepsPerFarElement : 0)));
    const bool numeric = flags & Numeric;
    const Folding folding;
    const Folding* fold = flags & CaseInsensitive ? &folding : nullptr;
    std::vector<const std::string*> texts(numeric ? 0 : n);
    std::deque<std::string> made;
    std::vector<ElementKey> keys(n);
    for (size_t i = 0; i < n; ++i) {
        const Value& e = a->elems[i];
        keys[i].index = static_cast<uint32_t>(i);
        if (numeric) {
            keys[i].number = vm.ToNumber(e);
            continue;
        }
        // A text is read where it is (lowered as it is compared, when folded); the text of
        // any other value is short.
        if (e.type == Value::String) {
            texts[i] = &e.s.str();
        } else {
            made.push_back(vm.ToString(e));
            texts[i] = &made.back();
        }
        keys[i].head = TextHead(*texts[i], fold);
        keys[i].size = static_cast<uint32_t>(std::min<size_t>(texts[i]->size(), UINT32_MAX));
    }
    const bool descending = flags & Descending;
    const long textSteps = far ? kStepsPerFarTexts : kStepsPerTexts;
    bool equal = false;
    MergeSort(keys, [&](const ElementKey& x, const ElementKey& y) {
        vm.Spend(kStepsPerKeyComparison);
        int c;
        if (numeric)
            c = x.number < y.number ? -1 : x.number > y.number ? 1 : 0;
        else if (x.head != y.head)
            c = x.head < y.head ? -1 : 1;
        else if (x.size <= 8 || y.size <= 8)
            c = x.size < y.size ? -1 : x.size > y.size ? 1 : 0;
        else {
            vm.Spend(textSteps);
            c = CompareRest(vm, *texts[x.index], *texts[y.index], fold);
        }
        if (c == 0) equal = true;
        return descending ? c > 0 : c < 0;
    }, kMergeBlock);
    if ((flags & UniqueSort) && equal) return Value::Num(0);
    if (flags & ReturnIndexedArray) {
        std::vector<Value> order(n);
        for (size_t k = 0; k < n; ++k) order[k] = Value::Num(keys[k].index);
        return Value::Obj(vm.NewArray(std::move(order)));
    }
    std::vector<Value> sorted;
    sorted.reserve(n);
    for (const ElementKey& key : keys) sorted.push_back(std::move(a->elems[key.index]));
    a->elems = std::move(sorted);
    return Value::Obj(a);
}

// Sorts values (or the indices of them) by a function or by keys in turn; flags give the
// UNIQUESORT and RETURNINDEXEDARRAY options. 0 when UNIQUESORT found equal values.
Value SortValues(Vm& vm, Object* a, const Value& fn, int flags, const std::vector<SortKey>& keys)
{
    if (!fn.IsObject() && keys.size() == 1 && keys[0].itself &&
        std::none_of(a->elems.begin(), a->elems.end(), [](const Value& e) { return e.IsObject(); }))
        return SortPrimitives(vm, a, (keys[0].flags & (CaseInsensitive | Descending | Numeric)) |
                                         (flags & (UniqueSort | ReturnIndexedArray)));
    // The values as they were: a comparison may change the array.
    vm.SpendOnElements(a->elems.size());
    const std::vector<Value> elems = a->elems;
    std::vector<uint32_t> order(elems.size());
    for (size_t i = 0; i < elems.size(); ++i) order[i] = static_cast<uint32_t>(i);
    auto compareKey = [&](const SortKey& key, const Value& x, const Value& y) -> double {
        Value kx = key.of(x), ky = key.of(y);
        if (key.flags & Numeric) {
            double dx = vm.ToNumber(kx), dy = vm.ToNumber(ky);
            return dx < dy ? -1 : dx > dy ? 1 : 0;
        }
        std::string sx = vm.ToString(kx), sy = vm.ToString(ky);
        vm.SpendOnText(sx.size() + sy.size());
        if (key.flags & CaseInsensitive) {
            vm.Spend(static_cast<long>((sx.size() + sy.size()) / kFoldedBytesPerStep));
            for (auto& c : sx) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            for (auto& c : sy) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return sx < sy ? -1 : sx > sy ? 1 : 0;
    };
    auto compare = [&](uint32_t x, uint32_t y) -> double {
        vm.Spend(kStepsPerComparison);
        const Value& ex = elems[x];
        const Value& ey = elems[y];
        if (fn.IsObject()) {
            std::vector<Value> args{ex, ey};
            double c = vm.ToNumber(vm.Call(fn, Value(), args));
            return (flags & Descending) ? -c : c;
        }
        for (const SortKey& key : keys) {
            double c = compareKey(key, ex, ey);
            if (c != 0) return (key.flags & Descending) ? -c : c;
        }
        return 0;
    };
    bool equal = false;
    MergeSort(order, [&](uint32_t x, uint32_t y) {
        double c = compare(x, y);
        if (c == 0) equal = true;
        return c < 0;
    });
    if ((flags & UniqueSort) && equal) return Value::Num(0);
    std::vector<Value> sorted(order.size());
    if (flags & ReturnIndexedArray) {
        for (size_t k = 0; k < order.size(); ++k) sorted[k] = Value::Num(order[k]);
        return Value::Obj(vm.NewArray(std::move(sorted)));
    }
    for (size_t k = 0; k < order.size(); ++k) sorted[k] = elems[order[k]];
    a->elems = std::move(sorted);
    return Value::Obj(a);
}

Value ArraySort(Vm& vm, const Value& self, std::vector<Value>& args)
{
    Object* a = ArrayOf(self);
    if (!a) return Value();
    Value fn;
    int flags = 0;
    if (!args.empty() && args[0].IsObject() && args[0].o->IsCallable()) {
        fn = args[0];
        flags = static_cast<int>(vm.ToInteger(Arg(args, 1)));
    } else if (!args.empty()) {
        flags = static_cast<int>(vm.ToInteger(args[0]));
    }
    return SortValues(vm, a, fn, flags, {{[](const Value& v) { return v; }, flags, true}});
}

Value ArraySortOn(Vm& vm, const Value& self, std::vector<Value>& args)
{
    // sortOn("name", flags), or by several fields in turn: sortOn(["a", "b"], flags or
    // [flags of a, flags of b]).
    Object* a = ArrayOf(self);
    if (!a) return Value();
    std::vector<std::string> fields;
    Value names = Arg(args, 0), how = Arg(args, 1);
    if (Object* list = ArrayOf(names)) {
        for (const Value& v : list->elems) fields.push_back(vm.ToString(v));
    } else {
        fields.push_back(vm.ToString(names));
    }
    Object* perField = ArrayOf(how);
    int flags = perField ? 0 : static_cast<int>(vm.ToInteger(how));
    std::vector<SortKey> keys;
    for (size_t i = 0; i < fields.size(); ++i) {
        int f = flags;
        if (perField && i < perField->elems.size()) f = static_cast<int>(vm.ToInteger(perField->elems[i]));
        if (perField && i == 0) flags = f & (UniqueSort | ReturnIndexedArray);
        const std::string field = fields[i];
        keys.push_back({[&vm, field](const Value& v) { return vm.GetMember(v, field); }, f});
    }
    return SortValues(vm, a, Value(), flags, keys);
}

// ------------------------------------------------------------------ String

Value StringCall(Vm& vm, const Value&, std::vector<Value>& args)
{
    return Value::Str(args.empty() ? "" : vm.ToString(args[0]));
}

Value StringConstruct(Vm& vm, const Value&, std::vector<Value>& args)
{
    return Value::Obj(vm.ToObject(StringCall(vm, Value(), args)));
}

Value FromCharCode(Vm& vm, const Value&, std::vector<Value>& args)
{
    std::u16string u;
    for (auto& a : args) u.push_back(static_cast<char16_t>(ToUint32(vm.ToNumber(a)) & 0xFFFF));
    return Value::Str(FromUnits(vm, u));
}

Value StringToString(Vm& vm, const Value& self, std::vector<Value>&)
{
    std::string held;
    return Value::Str(SelfText(vm, self, held));
}

Value CharAt(Vm& vm, const Value& self, std::vector<Value>& args)
{
    std::string held;
    const std::string& text = SelfText(vm, self, held);
    const double i = vm.ToInteger(Arg(args, 0));
    std::u16string holder;
    const std::u16string& u = UnitsOf(vm, text, holder, SharedOf(self));
    if (i < 0 || i >= static_cast<double>(u.size())) return Value::Str("");
    return Value::Str(FromUnits(vm, u.substr(static_cast<size_t>(i), 1)));
}

Value CharCodeAt(Vm& vm, const Value& self, std::vector<Value>& args)
{
    std::string held;
    const std::string& text = SelfText(vm, self, held);
    const double i = vm.ToInteger(Arg(args, 0));
    std::u16string holder;
    const std::u16string& u = UnitsOf(vm, text, holder, SharedOf(self));
    // Past the end: 0 in version 5, NaN later.
    if (i >= static_cast<double>(u.size()) && vm.version() <= 5) return Value::Num(0);
    if (i < 0 || i >= static_cast<double>(u.size())) return Value::Num(std::nan(""));
    return Value::Num(u[static_cast<size_t>(i)]);
}

Value StringConcat(Vm& vm, const Value& self, std::vector<Value>& args)
{
    std::string held;
    std::string s = SelfText(vm, self, held);
    for (auto& a : args) {
        s += vm.ToString(a);
        if (s.size() > kMaxStringBytes) throw Abort{"a string grew too long"};
    }
    return Value::Str(s);
}

// Units a search looks for a needle's first unit through before it pays for them, and
// those it looks through in a step.
constexpr size_t kScanBlock = 4096;
constexpr size_t kScannedUnitsPerStep = 32;
// Units a search reads in a step while a part of its needle stands before them.
constexpr size_t kNearUnitsPerStep = 2;

// The first place in [i, end) of hay where c stands, end when none: four units at a time.
size_t FindUnit(std::u16string_view hay, size_t i, size_t end, char16_t c)
{
    constexpr uint64_t kOnes = 0x0001000100010001ull, kHighs = 0x8000800080008000ull;
    const uint64_t all = kOnes * c;
    for (uint64_t w; i + 4 <= end; i += 4) {
        std::memcpy(&w, hay.data() + i, 8);
        w ^= all;
        if ((w - kOnes) & ~w & kHighs) break;  // a unit of the four is c
    }
    while (i < end && hay[i] != c) ++i;
    return i;
}

// Pays for the units looked through from paid up to upTo (what is left over is paid with
// the next).
void Pay(Vm& vm, size_t& paid, size_t upTo)
{
    const size_t steps = (upTo - paid) / kScannedUnitsPerStep;
    if (steps == 0) return;
    vm.Spend(static_cast<long>(steps));
    paid += steps * kScannedUnitsPerStep;
}

// A search for one needle in texts, in time linear in the units it reads (a needle that
// nearly matches everywhere costs no more than any other), which the script pays for.
class UnitSearch {
public:
    explicit UnitSearch(std::u16string needle) : needle_(std::move(needle)), border_(needle_.size(), 0)
    {
        for (size_t i = 1, k = 0; i < needle_.size(); ++i) {
            while (k > 0 && needle_[i] != needle_[k]) k = border_[k - 1];
            if (needle_[i] == needle_[k]) ++k;
            border_[i] = k;
        }
    }

    // The first place at or after from where the needle stands in hay; npos when none.
    // The needle's first unit is looked for a block of units at a time, a step per
    // kScannedUnitsPerStep (paid after each block); units read while a part of the needle
    // stands before them cost a step per kNearUnitsPerStep, as their borders are looked up.
    size_t Find(Vm& vm, std::u16string_view hay, size_t from) const
    {
        const size_t m = needle_.size();
        if (from > hay.size()) return std::u16string::npos;
        if (m == 0) return from;
        vm.SpendOnUnits(2 * m);
        size_t k = 0, paid = from, near = 0;
        for (size_t i = from; i < hay.size();) {
            if (k == 0) {
                const size_t end = std::min(hay.size(), i + kScanBlock);
                i = FindUnit(hay, i, end, needle_[0]);
                Pay(vm, paid, i);
                if (i == end) continue;
            }
            const char16_t c = hay[i++];
            if (++near == kNearUnitsPerStep) {
                vm.Spend(1);
                near = 0;
            }
            paid = i;
            while (k > 0 && c != needle_[k]) k = border_[k - 1];
            if (c == needle_[k]) ++k;
            if (k == m) return i - m;
        }
        return std::u16string::npos;
    }

private:
    std::u16string needle_;
    std::vector<size_t> border_;
};

Value IndexOfText(Vm& vm, const Value& self, std::vector<Value>& args)
{
    // The arguments first: the text's units may be the machine's kept ones, which a script
    // their conversion runs could replace.
    // The needle is not kept: the text searched is what a loop searches again.
    std::u16string what = Convert(vm, vm.ToString(Arg(args, 0)));
    const double from = args.size() > 1 ? std::max(0.0, vm.ToInteger(args[1])) : 0;
    std::string held;
    std::u16string units;
    const std::u16string& u = UnitsOf(vm, SelfText(vm, self, held), units, SharedOf(self));
    if (from > static_cast<double>(u.size())) return Value::Num(-1);
    size_t at = UnitSearch(std::move(what)).Find(vm, u, static_cast<size_t>(from));
    return Value::Num(at == std::u16string::npos ? -1 : static_cast<double>(at));
}

Value LastIndexOfText(Vm& vm, const Value& self, std::vector<Value>& args)
{
    std::string held;
    std::u16string u = Units(vm, SelfText(vm, self, held)), what = Units(vm, vm.ToString(Arg(args, 0)));
    size_t from = std::u16string::npos;
    if (args.size() > 1) {
        double d = vm.ToInteger(args[1]);
        if (d < 0) return Value::Num(-1);
        from = static_cast<size_t>(std::min(d, 1e9));
    }
    if (what.size() > u.size()) return Value::Num(-1);
    // The last start at or before from is the first one of the reversed needle in the
    // reversed text at or after its mirror.
    const size_t n = u.size(), m = what.size(), last = std::min(from, n - m);
    vm.SpendOnUnits(n + m);
    std::reverse(u.begin(), u.end());
    std::reverse(what.begin(), what.end());
    size_t at = UnitSearch(std::move(what)).Find(vm, u, n - m - last);
    return Value::Num(at == std::u16string::npos ? -1 : static_cast<double>(n - m - at));
}

// The text's units are read after its arguments are numbers (see IndexOfText), and a part of
// them is made a string without a copy of its own.

Value StringSlice(Vm& vm, const Value& self, std::vector<Value>& args)
{
    const SharedText text = HeldText(vm, self);
    const std::vector<Value> bounds = Numbers(vm, args, 2);
    std::u16string holder;
    const std::u16string& u = UnitsOf(vm, text.str(), holder, &text);
    size_t from = Clamp(vm, bounds[0], u.size(), 0), to = Clamp(vm, bounds[1], u.size(), u.size());
    return Value::Str(from < to ? FromUnits(vm, std::u16string_view(u).substr(from, to - from)) : "");
}

Value Substring(Vm& vm, const Value& self, std::vector<Value>& args)
{
    const SharedText text = HeldText(vm, self);
    const std::vector<Value> bounds = Numbers(vm, args, 2);
    std::u16string holder;
    const std::u16string& u = UnitsOf(vm, text.str(), holder, &text);
    auto bound = [&](const Value& v, double fallback) {
        double d = v.IsUndefined() ? fallback : v.n;
        return static_cast<size_t>(std::max(0.0, std::min(d, static_cast<double>(u.size()))));
    };
    size_t a = bound(bounds[0], 0), b = bound(bounds[1], static_cast<double>(u.size()));
    if (a > b) std::swap(a, b);
    return Value::Str(FromUnits(vm, std::u16string_view(u).substr(a, b - a)));
}

Value Substr(Vm& vm, const Value& self, std::vector<Value>& args)
{
    const SharedText text = HeldText(vm, self);
    const std::vector<Value> bounds = Numbers(vm, args, 2);
    std::u16string holder;
    const std::u16string& u = UnitsOf(vm, text.str(), holder, &text);
    size_t from = Clamp(vm, bounds[0], u.size(), 0);
    double count = !bounds[1].IsUndefined() ? bounds[1].n : static_cast<double>(u.size());
    // A negative count leaves that many characters off the end of the whole text; what
    // would reach the end gives nothing.
    if (count < 0) {
        count += static_cast<double>(u.size());
        if (static_cast<double>(from) + count >= static_cast<double>(u.size())) return Value::Str("");
    }
    if (count <= 0) return Value::Str("");
    return Value::Str(FromUnits(vm, std::u16string_view(u).substr(from, static_cast<size_t>(std::min(count, 1e9)))));
}

// A piece split off stays in its array until the run ends, in memory the run has not used
// before: beside its conversion it costs kPieceSteps (its bytes are charged as the run's
// memory grows).
constexpr long kPieceSteps = 32;

Value Piece(Vm& vm, std::u16string_view units)
{
    std::string text = FromUnits(vm, units);
    vm.Spend(kPieceSteps);
    return Value::Str(std::move(text));
}

Value Split(Vm& vm, const Value& self, std::vector<Value>& args)
{
    const SharedText text = HeldText(vm, self);
    std::u16string holder;
    Object* out = vm.NewArray();
    // Version 5 splits at commas when no separator is given, and not at all at an empty one.
    Value sepValue = Arg(args, 0);
    if (vm.version() <= 5 && sepValue.IsUndefined()) sepValue = Value::Str(",");
    if (vm.version() <= 5 && sepValue.type != Value::ObjectRef && vm.ToString(sepValue).empty()) sepValue = Value();
    if (sepValue.IsUndefined()) {
        vm.AddElement(out, Piece(vm, UnitsOf(vm, text.str(), holder, &text)));
        return Value::Obj(out);
    }
    // The separator is not kept: the text split is what a loop splits again.
    std::u16string sep = Convert(vm, vm.ToString(sepValue));
    size_t limit = args.size() > 1 && !args[1].IsUndefined() ? static_cast<size_t>(std::max(0.0, std::min(vm.ToInteger(args[1]), 1e9)))
                                                              : kMaxArrayLength;
    const std::u16string_view u = UnitsOf(vm, text.str(), holder, &text);
    if (sep.empty()) {
        for (size_t i = 0; i < u.size() && out->elems.size() < limit; ++i)
            vm.AddElement(out, Piece(vm, u.substr(i, 1)));
        return Value::Obj(out);
    }
    const size_t sepSize = sep.size();
    const UnitSearch search(std::move(sep));
    size_t pos = 0;
    while (out->elems.size() < limit) {
        size_t at = search.Find(vm, u, pos);
        vm.AddElement(out, Piece(vm, u.substr(pos, at == std::u16string::npos ? std::u16string::npos : at - pos)));
        if (at == std::u16string::npos) break;
        pos = at + sepSize;
    }
    return Value::Obj(out);
}

Value ChangeCase(Vm& vm, const Value& self, bool upper)
{
    std::string held;
    std::u16string u = Units(vm, SelfText(vm, self, held));
    vm.SpendOnUnits(u.size());  // the change, beside the conversions there and back
    for (auto& c : u) {
        if (upper && ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))) c = static_cast<char16_t>(c - 32);
        else if (!upper && ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))) c = static_cast<char16_t>(c + 32);
    }
    return Value::Str(FromUnits(vm, u));
}

Value ToUpper(Vm& vm, const Value& self, std::vector<Value>&) { return ChangeCase(vm, self, true); }
Value ToLower(Vm& vm, const Value& self, std::vector<Value>&) { return ChangeCase(vm, self, false); }

// ------------------------------------------------------------------ Number and Boolean

Value NumberCall(Vm& vm, const Value&, std::vector<Value>& args)
{
    return Value::Num(args.empty() ? 0 : vm.ToNumber(args[0]));
}

Value NumberConstruct(Vm& vm, const Value&, std::vector<Value>& args)
{
    return Value::Obj(vm.ToObject(NumberCall(vm, Value(), args)));
}

Value NumberToString(Vm& vm, const Value& self, std::vector<Value>& args)
{
    double d = self.IsObject() && self.o->kind == Object::Kind::Boxed ? vm.ToNumber(self.o->boxed) : vm.ToNumber(self);
    int radix = args.empty() || args[0].IsUndefined() ? 10 : static_cast<int>(vm.ToInteger(args[0]));
    return Value::Str(NumberToRadix(d, radix));
}

Value BooleanCall(Vm& vm, const Value&, std::vector<Value>& args)
{
    return Value::Bool(!args.empty() && vm.ToBoolean(args[0]));
}

Value BooleanConstruct(Vm& vm, const Value&, std::vector<Value>& args)
{
    return Value::Obj(vm.ToObject(BooleanCall(vm, Value(), args)));
}

Value BooleanToString(Vm& vm, const Value& self, std::vector<Value>&)
{
    Value v = self.IsObject() && self.o->kind == Object::Kind::Boxed ? self.o->boxed : self;
    return Value::Str(vm.ToBoolean(v) ? "true" : "false");
}

// ------------------------------------------------------------------ Math

double Num(Vm& vm, std::vector<Value>& args, size_t i)
{
    return i < args.size() ? vm.ToNumber(args[i]) : std::nan("");
}

#define MATH1(NAME, EXPR)                                                  \
    Value Math##NAME(Vm& vm, const Value&, std::vector<Value>& args)      \
    {                                                                      \
        double x = Num(vm, args, 0);                                       \
        return Value::Num(EXPR);                                           \
    }
MATH1(Abs, std::fabs(x))
MATH1(Acos, std::acos(x))
MATH1(Asin, std::asin(x))
MATH1(Atan, std::atan(x))
MATH1(Ceil, std::ceil(x))
MATH1(Cos, std::cos(x))
MATH1(Exp, std::exp(x))
MATH1(Floor, std::floor(x))
MATH1(Log, std::log(x))
MATH1(Round, std::floor(x + 0.5))
MATH1(Sin, std::sin(x))
MATH1(Sqrt, std::sqrt(x))
MATH1(Tan, std::tan(x))
#undef MATH1

Value MathAtan2(Vm& vm, const Value&, std::vector<Value>& args)
{
    return Value::Num(std::atan2(Num(vm, args, 0), Num(vm, args, 1)));
}

Value MathPow(Vm& vm, const Value&, std::vector<Value>& args)
{
    // A missing or NaN exponent gives NaN, even for a base of 1.
    const double x = Num(vm, args, 0), y = Num(vm, args, 1);
    return Value::Num(std::isnan(y) ? std::nan("") : std::pow(x, y));
}

Value MathMax(Vm& vm, const Value&, std::vector<Value>& args)
{
    // None gives -Infinity; one compares with a missing second (NaN), as the player does.
    if (args.empty()) return Value::Num(-INFINITY);
    double x = Num(vm, args, 0), y = Num(vm, args, 1);
    return Value::Num(std::isnan(x) || std::isnan(y) ? std::nan("") : std::max(x, y));
}

Value MathMin(Vm& vm, const Value&, std::vector<Value>& args)
{
    if (args.empty()) return Value::Num(INFINITY);
    double x = Num(vm, args, 0), y = Num(vm, args, 1);
    return Value::Num(std::isnan(x) || std::isnan(y) ? std::nan("") : std::min(x, y));
}

Value MathRandom(Vm& vm, const Value&, std::vector<Value>&)
{
    return Value::Num(vm.Random());
}

// ------------------------------------------------------------------ global functions

Value ParseInt(Vm& vm, const Value&, std::vector<Value>& args)
{
    std::string s = vm.ToString(Arg(args, 0));
    int radix = args.size() > 1 && !args[1].IsUndefined() ? static_cast<int>(vm.ToInteger(args[1])) : 0;
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    if (radix == 0) {
        radix = 10;
        if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
            radix = 16;
            i += 2;
        } else if (i + 1 < s.size() && s[i] == '0') {
            radix = 8;
        }
    } else if (radix == 16 && i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        i += 2;
    }
    if (radix < 2 || radix > 36) return Value::Num(std::nan(""));
    double v = 0;
    size_t digits = 0;
    for (; i < s.size(); ++i, ++digits) {
        char c = s[i];
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'z' ? c - 'a' + 10 : c >= 'A' && c <= 'Z' ? c - 'A' + 10 : 99;
        if (d >= radix) break;
        v = v * radix + d;
    }
    if (!digits) return Value::Num(std::nan(""));
    return Value::Num(negative ? -v : v);
}

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// The number the longest prefix of the text reads as, after blanks: [sign] digits [. digits]
// [e [sign] digits], a digit at least before the exponent. The text is read once, where it
// is, and the call pays for what it read (the number's characters twice: the C library reads
// them again).
Value ParseFloat(Vm& vm, const Value&, std::vector<Value>& args)
{
    const Value text = Arg(args, 0);
    std::string held;
    const std::string& s = text.type == Value::String ? text.s.str() : (held = vm.ToString(text));
    const size_t n = s.size();
    size_t i = 0;
    while (i < n && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r' || s[i] == '\f' || s[i] == '\v')) ++i;
    size_t k = i, digits = 0;
    if (k < n && (s[k] == '+' || s[k] == '-')) ++k;
    for (; k < n && IsDecimalDigit(s[k]); ++k) ++digits;
    if (k < n && s[k] == '.')
        for (++k; k < n && IsDecimalDigit(s[k]); ++k) ++digits;
    if (digits == 0) {
        vm.SpendOnUnits(k);
        return Value::Num(std::nan(""));
    }
    if (k < n && (s[k] == 'e' || s[k] == 'E')) {
        size_t m = k + 1;
        if (m < n && (s[m] == '+' || s[m] == '-')) ++m;
        if (m < n && IsDecimalDigit(s[m])) {
            while (m < n && IsDecimalDigit(s[m])) ++m;
            k = m;
        }
    }
    vm.SpendOnUnits(k + (k - i));
    return Value::Num(std::strtod(s.substr(i, k - i).c_str(), nullptr));
}

Value IsNaN(Vm& vm, const Value&, std::vector<Value>& args)
{
    return Value::Bool(std::isnan(Num(vm, args, 0)));
}

Value IsFinite(Vm& vm, const Value&, std::vector<Value>& args)
{
    return Value::Bool(std::isfinite(Num(vm, args, 0)));
}

Value Escape(Vm& vm, const Value&, std::vector<Value>& args)
{
    std::string s = vm.ToString(Arg(args, 0)), out;
    if (UsesCodepage(vm)) s = text::Utf8ToGbk(s);
    static const char hex[] = "0123456789ABCDEF";
    for (unsigned char c : s) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            out.push_back(static_cast<char>(c));
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return vm.MakeString(out);
}

Value Unescape(Vm& vm, const Value&, std::vector<Value>& args)
{
    std::string s = vm.ToString(Arg(args, 0)), out;
    if (UsesCodepage(vm)) return vm.MakeString(UnescapeCodepage(s, false));
    auto hexValue = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() + 0 && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2])));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return Value::Str(out);
}

Value SetPropFlags(Vm& vm, const Value&, std::vector<Value>& args)
{
    Object* o = SelfObject(Arg(args, 0));
    if (!o) return Value();
    Value names = Arg(args, 1);
    // The three attribute bits and the version bits.
    const uint16_t known = DontEnum | DontDelete | ReadOnly | VersionFlags;
    uint16_t set = static_cast<uint16_t>(ToUint32(vm.ToNumber(Arg(args, 2))) & known);
    uint16_t clear = static_cast<uint16_t>(ToUint32(vm.ToNumber(Arg(args, 3))) & known);
    std::vector<std::string> list;
    if (names.IsObject() && names.o->kind == Object::Kind::Array) {
        for (auto& v : names.o->elems) list.push_back(vm.Key(vm.ToString(v)));
    } else if (names.type == Value::String) {
        std::string s = names.s;
        size_t pos = 0;
        for (;;) {
            size_t comma = s.find(',', pos);
            list.push_back(vm.Key(s.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos)));
            if (comma == std::string::npos) break;
            pos = comma + 1;
        }
    }
    for (auto& [key, p] : o->props)
        if (names.IsNullish() || std::find(list.begin(), list.end(), key) != list.end())
            p.flags = static_cast<uint16_t>((p.flags & ~clear) | set);
    return Value();
}

// setInterval and setTimeout: (function, delay, arguments...) or (object, method name,
// delay, arguments...).
Value Schedule(Vm& vm, std::vector<Value>& args, bool once)
{
    Vm::Interval iv;
    iv.once = once;
    size_t next = 1;
    Value first = Arg(args, 0);
    if (first.IsObject() && first.o->IsCallable()) {
        iv.fn = first;
    } else if (first.IsObject() && args.size() >= 3) {
        iv.obj = first.o;
        iv.fn = Value::Str(vm.ToString(args[1]));
        next = 2;
    } else {
        return Value();
    }
    double period = vm.ToNumber(Arg(args, next));
    if (std::isnan(period) || vm.intervals.size() >= 1000) return Value();
    iv.period = std::max(1.0, period);
    iv.args.assign(args.begin() + static_cast<long>(std::min(args.size(), next + 1)), args.end());
    iv.id = vm.nextInterval++;
    iv.due = vm.host().Timer() + iv.period;
    vm.intervals.push_back(std::move(iv));
    return Value::Num(vm.intervals.back().id);
}

Value SetInterval(Vm& vm, const Value&, std::vector<Value>& args)
{
    return Schedule(vm, args, false);
}

Value SetTimeout(Vm& vm, const Value&, std::vector<Value>& args)
{
    return Schedule(vm, args, true);
}

Value ClearInterval(Vm& vm, const Value&, std::vector<Value>& args)
{
    int id = static_cast<int>(vm.ToInteger(Arg(args, 0)));
    vm.intervals.erase(std::remove_if(vm.intervals.begin(), vm.intervals.end(), [&](const Vm::Interval& i) { return i.id == id; }),
                       vm.intervals.end());
    return Value();
}

Value GetTimer(Vm& vm, const Value&, std::vector<Value>&)
{
    return Value::Num(std::floor(vm.host().Timer()));
}

Value Trace(Vm& vm, const Value&, std::vector<Value>& args)
{
    vm.Trace(Arg(args, 0));
    return Value();
}

// ------------------------------------------------------------------ Error and AsBroadcaster

Value ErrorCall(Vm& vm, const Value& self, std::vector<Value>& args)
{
    if (Object* o = SelfObject(self))
        if (!args.empty() && !args[0].IsUndefined()) vm.Set(o, "message", args[0]);
    return Value();
}

Value ErrorToString(Vm& vm, const Value& self, std::vector<Value>&)
{
    return Value::Str(vm.ToString(vm.GetMember(self, "message")));
}

Value Listeners(Vm& vm, const Value& self)
{
    return vm.GetMember(self, "_listeners");
}

Value AddListener(Vm& vm, const Value& self, std::vector<Value>& args)
{
    Value list = Listeners(vm, self);
    if (!list.IsObject() || list.o->kind != Object::Kind::Array) return Value::Bool(false);
    Value l = Arg(args, 0);
    for (auto& v : list.o->elems)
        if (vm.StrictEquals(v, l)) return Value::Bool(true);
    vm.AddElement(list.o, l);
    return Value::Bool(true);
}

Value RemoveListener(Vm& vm, const Value& self, std::vector<Value>& args)
{
    Value list = Listeners(vm, self);
    if (!list.IsObject() || list.o->kind != Object::Kind::Array) return Value::Bool(false);
    auto& e = list.o->elems;
    for (size_t i = 0; i < e.size(); ++i)
        if (vm.StrictEquals(e[i], Arg(args, 0))) {
            e.erase(e.begin() + static_cast<long>(i));
            return Value::Bool(true);
        }
    return Value::Bool(false);
}

Value BroadcastMessage(Vm& vm, const Value& self, std::vector<Value>& args)
{
    Value list = Listeners(vm, self);
    if (!list.IsObject() || list.o->kind != Object::Kind::Array || args.empty()) return Value();
    std::string name = vm.ToString(args[0]);
    std::vector<Value> rest(args.begin() + 1, args.end());
    std::vector<Value> copy = list.o->elems;  // listeners may change the list
    for (auto& l : copy) {
        std::vector<Value> a = rest;
        vm.Call(vm.GetMember(l, name), l, a);
    }
    return Value::Bool(!copy.empty());
}

Value BroadcasterCall(Vm&, const Value&, std::vector<Value>&)
{
    return Value();
}

Value BroadcasterInitialize(Vm& vm, const Value&, std::vector<Value>& args)
{
    Object* o = SelfObject(Arg(args, 0));
    if (!o) return Value();
    MakeBroadcaster(vm, o);
    return Value();
}

// The members of the core classes, made when first needed.
void FillObjectProto(Vm& vm, Object* op)
{
    vm.Method(op, "toString", ObjectToString);
    vm.Method(op, "toLocaleString", ObjectToString);
    vm.Method(op, "valueOf", ObjectValueOf);
    vm.Method(op, "hasOwnProperty", HasOwnProperty);
    vm.Method(op, "isPropertyEnumerable", IsPropertyEnumerable);
    vm.Method(op, "isPrototypeOf", IsPrototypeOf);
    vm.Method(op, "addProperty", AddProperty);
    vm.Method(op, "watch", Watch);
    vm.Method(op, "unwatch", Unwatch);
}

void FillArrayProto(Vm& vm, Object* ap)
{
    const std::pair<const char*, NativeFn> methods[] = {
        {"push", ArrayPush},   {"pop", ArrayPop},         {"shift", ArrayShift},     {"unshift", ArrayUnshift},
        {"concat", ArrayConcat}, {"join", ArrayJoin},     {"toString", ArrayToString}, {"reverse", ArrayReverse},
        {"slice", ArraySlice}, {"splice", ArraySplice},   {"sort", ArraySort},       {"sortOn", ArraySortOn}};
    for (auto& [name, fn] : methods) vm.Method(ap, name, fn);
}

void FillArrayClass(Vm& vm, Object* array)
{
    const std::pair<const char*, int> sortFlags[] = {{"CASEINSENSITIVE", CaseInsensitive}, {"DESCENDING", Descending},
                                                     {"UNIQUESORT", UniqueSort}, {"RETURNINDEXEDARRAY", ReturnIndexedArray},
                                                     {"NUMERIC", Numeric}};
    for (auto& [name, bit] : sortFlags) vm.Constant(array, name, Value::Num(bit));
}

void FillStringProto(Vm& vm, Object* sp)
{
    const std::pair<const char*, NativeFn> methods[] = {
        {"toString", StringToString}, {"valueOf", StringToString},  {"charAt", CharAt},
        {"charCodeAt", CharCodeAt},   {"concat", StringConcat},     {"indexOf", IndexOfText},
        {"lastIndexOf", LastIndexOfText}, {"slice", StringSlice},   {"substring", Substring},
        {"substr", Substr},           {"split", Split},             {"toUpperCase", ToUpper},
        {"toLowerCase", ToLower}};
    for (auto& [name, fn] : methods) vm.Method(sp, name, fn);
}

void FillNumberClass(Vm& vm, Object* number)
{
    vm.Constant(number, "MAX_VALUE", Value::Num(1.7976931348623158e308));
    vm.Constant(number, "MIN_VALUE", Value::Num(4.9406564584124654e-324));
    vm.Constant(number, "NaN", Value::Num(std::nan("")));
    vm.Constant(number, "POSITIVE_INFINITY", Value::Num(INFINITY));
    vm.Constant(number, "NEGATIVE_INFINITY", Value::Num(-INFINITY));
}

void FillMath(Vm& vm, Object* math)
{
    const std::pair<const char*, NativeFn> mathFns[] = {
        {"abs", MathAbs}, {"acos", MathAcos}, {"asin", MathAsin}, {"atan", MathAtan}, {"atan2", MathAtan2},
        {"ceil", MathCeil}, {"cos", MathCos}, {"exp", MathExp}, {"floor", MathFloor}, {"log", MathLog},
        {"max", MathMax}, {"min", MathMin}, {"pow", MathPow}, {"random", MathRandom}, {"round", MathRound},
        {"sin", MathSin}, {"sqrt", MathSqrt}, {"tan", MathTan}};
    for (auto& [name, fn] : mathFns) vm.Method(math, name, fn);
    const std::pair<const char*, double> mathConsts[] = {
        {"E", 2.718281828459045}, {"LN10", 2.302585092994046}, {"LN2", 0.6931471805599453},
        {"LOG10E", 0.4342944819032518}, {"LOG2E", 1.4426950408889634}, {"PI", 3.141592653589793},
        {"SQRT1_2", 0.7071067811865476}, {"SQRT2", 1.4142135623730951}};
    for (auto& [name, v] : mathConsts) vm.Constant(math, name, Value::Num(v));
}

void FillErrorProto(Vm& vm, Object* ep)
{
    ep->Put(vm.Key("name"), "name", Value::Str("Error"), DontEnum);
    ep->Put(vm.Key("message"), "message", Value::Str("Error"), DontEnum);
    vm.Method(ep, "toString", ErrorToString);
}

}  // namespace

void MakeBroadcaster(Vm& vm, Object* o)
{
    o->Put(vm.Key("_listeners"), "_listeners", Value::Obj(vm.NewArray()), DontEnum);
    vm.Method(o, "addListener", AddListener);
    vm.Method(o, "removeListener", RemoveListener);
    vm.Method(o, "broadcastMessage", BroadcastMessage);
}

void InstallCoreBuiltins(Vm& vm)
{
    Object* g = vm.global;
    auto hidden = [&](Object* o, const std::string& name, Value v) { o->Put(vm.Key(name), name, std::move(v), DontEnum); };
    // A class: its constructor, with prototype and constructor links; the members of each
    // are made when first needed.
    auto makeClass = [&](const std::string& name, NativeFn call, NativeFn construct, Object* proto, FillFn protoFill,
                         FillFn classFill = nullptr) {
        Object* ctor = vm.NewFunction(call, name, construct);
        hidden(ctor, "prototype", Value::Obj(proto));
        hidden(proto, "constructor", Value::Obj(ctor));
        hidden(g, name, Value::Obj(ctor));
        if (protoFill) vm.Defer(proto, protoFill);
        if (classFill) vm.Defer(ctor, classFill);
        return ctor;
    };

    vm.objectCtor = makeClass("Object", ObjectCall, ObjectCall, vm.objectProto, FillObjectProto,
                              [](Vm& vm, Object* o) { vm.Method(o, "registerClass", RegisterClass); });
    makeClass("Function", ObjectCall, nullptr, vm.functionProto, [](Vm& vm, Object* fp) {
        vm.Method(fp, "call", FunctionCall);
        vm.Method(fp, "apply", FunctionApply);
    });
    vm.arrayProto = vm.NewObject();
    vm.arrayCtor = makeClass("Array", ArrayConstruct, ArrayConstruct, vm.arrayProto, FillArrayProto, FillArrayClass);
    vm.stringProto = vm.NewObject();
    makeClass("String", StringCall, StringConstruct, vm.stringProto, FillStringProto,
              [](Vm& vm, Object* o) { vm.Method(o, "fromCharCode", FromCharCode); });
    vm.numberProto = vm.NewObject();
    makeClass("Number", NumberCall, NumberConstruct, vm.numberProto,
              [](Vm& vm, Object* np) {
                  vm.Method(np, "toString", NumberToString);
                  vm.Method(np, "valueOf", ObjectValueOf);
              },
              FillNumberClass);
    vm.booleanProto = vm.NewObject();
    makeClass("Boolean", BooleanCall, BooleanConstruct, vm.booleanProto, [](Vm& vm, Object* bp) {
        vm.Method(bp, "toString", BooleanToString);
        vm.Method(bp, "valueOf", ObjectValueOf);
    });

    Object* math = vm.NewObject();
    hidden(g, "Math", Value::Obj(math));
    vm.Defer(math, FillMath);

    vm.errorProto = vm.NewObject();
    makeClass("Error", ErrorCall, nullptr, vm.errorProto, FillErrorProto);

    // A class that does nothing itself; its initialize makes other objects broadcasters.
    makeClass("AsBroadcaster", BroadcasterCall, nullptr, vm.NewObject(), nullptr,
              [](Vm& vm, Object* o) { vm.Method(o, "initialize", BroadcasterInitialize); });

    const std::pair<const char*, NativeFn> globals[] = {
        {"parseInt", ParseInt}, {"parseFloat", ParseFloat}, {"isNaN", IsNaN}, {"isFinite", IsFinite},
        {"escape", Escape}, {"unescape", Unescape}, {"ASSetPropFlags", SetPropFlags},
        {"setInterval", SetInterval}, {"clearInterval", ClearInterval}, {"getTimer", GetTimer}, {"trace", Trace}};
    for (auto& [name, fn] : globals) vm.Method(g, name, fn);
    for (auto [name, fn] : {std::pair<const char*, NativeFn>{"setTimeout", SetTimeout}, {"clearTimeout", ClearInterval}}) {
        vm.Method(g, name, fn);
        g->Find(vm.Key(name))->flags |= SinceVersion8;
    }
    vm.Constant(g, "NaN", Value::Num(std::nan("")));
    vm.Constant(g, "Infinity", Value::Num(INFINITY));
}

}  // namespace flash::avm
