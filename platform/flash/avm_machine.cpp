// The script machine's object model: property access along prototypes, getters, setters
// and watches, conversions, calls and constructors, clip paths, and the heap's roots.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <unordered_set>

#include "platform/flash/avm_sound.h"
#include "platform/flash/avm_vm.h"
#include "platform/win/largepages.h"

namespace flash::avm {

namespace {

// __resolve calls that may be under way at once (one asking for a member it lacks).
constexpr int kMaxResolveDepth = 8;

// A position in this list is the index ClipPropIndex returns and ClipPropName takes, so the order
// has to match the numbering behind PropCount. Entries stay in lower case, because the lookup
// lowers the wanted name before it compares.
const char* const kClipProps[PropCount] = {
    "_x", "_y", "_xscale", "_yscale", "_currentframe", "_totalframes", "_alpha", "_visible",
    "_width", "_height", "_rotation", "_target", "_framesloaded", "_name", "_droptarget", "_url",
    "_highquality", "_focusrect", "_soundbuftime", "_quality", "_xmouse", "_ymouse"};

// Changes the ASCII letters alone, so the bytes of a longer UTF-8 character pass through as they
// are and the result does not depend on the locale.
std::string Lower(const std::string& s)
{
    std::string out = s;
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// An array index ("0", "12"), or -1.
long IndexOf(const std::string& key)
{
    // Nine digits at most keep the value at 999999999 or below, which fits a 32-bit long. "0" is
    // an index but "01" is not: it stays an ordinary property name.
    if (key.empty() || key.size() > 9 || (key.size() > 1 && key[0] == '0')) return -1;
    long v = 0;
    for (char c : key) {
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

}  // namespace

// Letter case is ignored here whatever the movie's version, so "_X" and "_x" give the same index.
// The test for a leading underscore turns most names away before any copy is made.
int ClipPropIndex(const std::string& name)
{
    if (name.empty() || name[0] != '_') return -1;
    std::string lower = Lower(name);
    for (int i = 0; i < PropCount; ++i)
        if (lower == kClipProps[i]) return i;
    return -1;
}

const char* ClipPropName(int index)
{
    return index >= 0 && index < PropCount ? kClipProps[index] : "";
}

namespace {

// Built-ins the player added in a later version: a movie of an earlier version does not see
// them (as though they were not there) and may use their names for its own.
struct Gated {
    Object* Vm::*holder;  // the global object, or the built-in prototype or class holding it
    const char* name;
    uint16_t since;
};
// The order of the entries does not matter. GateByVersion compares holders by identity and passes
// over a name the holder lacks, so an entry takes effect once its member has been made.
const Gated kGated[] = {
    {&Vm::global, "LoadVars", SinceVersion6},
    {&Vm::objectProto, "hasOwnProperty", SinceVersion6},
    {&Vm::objectProto, "isPropertyEnumerable", SinceVersion6},
    {&Vm::objectProto, "isPrototypeOf", SinceVersion6},
    {&Vm::objectProto, "addProperty", SinceVersion6},
    {&Vm::objectProto, "watch", SinceVersion6},
    {&Vm::objectProto, "unwatch", SinceVersion6},
    {&Vm::objectCtor, "registerClass", SinceVersion6},
    {&Vm::functionProto, "call", SinceVersion6},
    {&Vm::functionProto, "apply", SinceVersion6},
    {&Vm::arrayProto, "sortOn", SinceVersion6},
    {&Vm::clipProto, "createEmptyMovieClip", SinceVersion6},
    {&Vm::clipProto, "createTextField", SinceVersion6},
    {&Vm::clipProto, "getDepth", SinceVersion6},
    {&Vm::clipProto, "setMask", SinceVersion6},
    {&Vm::clipProto, "clear", SinceVersion6},
    {&Vm::clipProto, "lineStyle", SinceVersion6},
    {&Vm::clipProto, "beginFill", SinceVersion6},
    {&Vm::clipProto, "beginGradientFill", SinceVersion6},
    {&Vm::clipProto, "endFill", SinceVersion6},
    {&Vm::clipProto, "moveTo", SinceVersion6},
    {&Vm::clipProto, "lineTo", SinceVersion6},
    {&Vm::clipProto, "curveTo", SinceVersion6},
    {&Vm::global, "MovieClipLoader", SinceVersion7},
    {&Vm::clipProto, "getNextHighestDepth", SinceVersion7},
    {&Vm::clipProto, "getInstanceAtDepth", SinceVersion7},
    {&Vm::global, "flash", SinceVersion8},
    {&Vm::clipProto, "getRect", SinceVersion8},
};

}  // namespace

Vm::Vm(int version, Host* host) : version_(version), host_(host)
{
    // These three come first and in this order: functionProto and global chain to objectProto, and
    // the installers below make plain objects and functions that take objectProto and
    // functionProto as their prototypes.
    objectProto = heap_.New(Object::Kind::Plain, nullptr);
    functionProto = heap_.New(Object::Kind::Plain, objectProto);
    global = heap_.New(Object::Kind::Plain, objectProto);
    InstallCoreBuiltins(*this);
    InstallClipBuiltins(*this);
    InstallStageBuiltins(*this);
    InstallDateBuiltins(*this);
    InstallFlashPackages(*this);
    InstallSystemBuiltins(*this);
    InstallNetStreamBuiltins(*this);
    InstallSharedObjectBuiltins(*this);
    InstallSoundBuiltins(*this);
    InstallNetBuiltins(*this);
    InstallTextBuiltins(*this);
    // The holders whose members are made by now; the others' are gated as their fill makes
    // them.
    for (const Gated& g : kGated) {
        Object* holder = this->*g.holder;
        if (holder && !holder->props.Pending()) GateByVersion(holder);
    }
}

// Adds the version flag to what the property already carries, so running it twice on one holder
// changes nothing more. Sees reads these flags at each lookup, which lets one set of built-ins
// serve movies of different versions.
void Vm::GateByVersion(Object* o)
{
    for (const Gated& g : kGated)
        if (this->*g.holder == o)
            if (Property* p = o->Find(Key(g.name))) p->flags |= g.since;
}

void Vm::Defer(Object* o, FillFn fill, bool first)
{
    // One fill at a time: one left from before is made first.
    if (o->props.Pending()) o->props.size();
    // The table keeps a pointer to this record until RunFill uses it, so the records in fills_
    // must not move or go while a fill is pending.
    fills_.push_back(PendingFill{this, fill, o, first});
    o->props.Defer(&fills_.back());
}

// Asking a table for its size makes a pending fill run; the number itself is not wanted here.
void Vm::MakeMembers(Object* o)
{
    if (o && o->props.Pending()) o->props.size();
}

void PropertyTable::RunFill()
{
    const PendingFill* pending = pending_;
    // Filled before the fill runs: what it reads of the table does not fill it again.
    pending_ = nullptr;
    pending->vm->Fill(*pending);
}

// Runs one deferred fill: lifts the limits, lets the fill make the members, puts them in order and
// then hides the ones later versions added. The gating has to follow the fill, as the flags go
// onto properties that must exist by then.
void Vm::Fill(const PendingFill& pending)
{
    // The player's own work inside whatever runs: the heap gives it what it asks (Exceeded
    // holds while filling_), and the steps it might count are given back.
    struct Shield {
        // Restoring in a destructor keeps the counters right even when the fill throws. A fill
        // started inside another gives back the outer one's raised budget, and the outermost gives
        // back the script's own.
        Vm& vm;
        long budget, backstopIn;
        ~Shield()
        {
            vm.budget_ = budget;
            vm.backstopIn_ = backstopIn;
            --vm.filling_;
        }
    } shield{*this, budget_, backstopIn_};
    ++filling_;
    // Half of the largest long is more than a fill will spend, and it leaves room for arithmetic
    // on the counters without overflow.
    budget_ = backstopIn_ = std::numeric_limits<long>::max() / 2;
    Object* o = pending.owner;
    const uint32_t before = o->nextOrder;
    pending.fill(*this, o);
    if (pending.first) {
        // The members made come first, those held before after them, each set in order.
        const uint32_t made = o->nextOrder - before;
        // With three members held before (orders 0, 1, 2) and two made by the fill (3, 4), made is
        // 2: the old ones move to 2, 3, 4 and the new ones to 0, 1. The orders stay distinct and
        // below nextOrder.
        for (auto& [key, p] : o->props) p.order = p.order < before ? p.order + made : p.order - before;
    }
    GateByVersion(o);
    ++fillsRun_;
}

// Shared objects are ended in the destructor's body because the heap and the other members are
// still alive there; they are destroyed after it.
Vm::~Vm()
{
    EndSharedObjects(*this);
}

// The form of a name under which a property is stored. Up to version 6 case is folded, so "myVar"
// and "MYVAR" are one property; from version 7 they are two. This one returns a copy, for callers
// that keep the key.
std::string Vm::Key(const std::string& name) const
{
    std::string buf;
    return KeyOf(name, buf);
}

// Gives the key without copying when nothing needs folding. The result refers either to name or to
// buf, so both must outlive its use, and buf must not be changed meanwhile.
const std::string& Vm::KeyOf(const std::string& name, std::string& buf) const
{
    if (version_ > 6 || std::none_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
        return name;
    buf = Lower(name);
    return buf;
}

// Exceeded returns when no script is running or a fill is under way, and the object is then made
// although the heap is full. Callers therefore get an object or leave by an exception.
Object* Vm::Alloc(Object::Kind kind, Object* proto)
{
    // Scripts that make objects past the heap's limits end; the player's own (built-ins made
    // when first needed too) always get one.
    if (heap_.Full()) Exceeded("out of script memory");
    return heap_.New(kind, proto);
}

Object* Vm::NewObject(Object* proto)
{
    return Alloc(Object::Kind::Plain, proto ? proto : objectProto);
}

Object* Vm::NewArray(std::vector<Value> elems)
{
    Object* a = Alloc(Object::Kind::Array, arrayProto);
    size_t text = 0;
    size_t fresh = 0;
    // Two sums are taken: all the text the elements hold, which the heap is charged, and the part
    // whose strings stand alone, which caps what the script pays for growth.
    for (const Value& e : elems) {
        text += e.s.size();
        if (e.s.Alone()) fresh += e.s.size();
    }
    // This must come before the charge: SpendOnKept adds the new text to what the heap holds now,
    // and charging first would count it twice.
    SpendOnKept(0, text, fresh);
    heap_.Charge(elems.size(), text);
    a->elems = std::move(elems);
    return a;
}

// The construct function is optional. When it is given, Construct calls it instead of making an
// object first; when it is null, the native runs on a fresh object as an ordinary call would.
Object* Vm::NewFunction(NativeFn fn, const std::string& name, NativeFn construct)
{
    Object* f = Alloc(Object::Kind::Function, functionProto);
    f->fn = std::make_unique<FunctionData>();
    f->fn->native = fn;
    f->fn->construct = construct;
    f->fn->name = name;
    return f;
}

// Goes to the heap directly instead of through Alloc, as do the three makers below, so a full heap
// does not end a script at the moment the player needs an object for something on the stage.
Object* Vm::NewClipObject(void* native, Object* proto)
{
    Object* o = heap_.New(Object::Kind::Clip, proto ? proto : clipProto);
    o->native = native;
    return o;
}

Object* Vm::NewTextFieldObject(void* native)
{
    Object* o = heap_.New(Object::Kind::TextField, textFieldProto);
    o->native = native;
    return o;
}

Object* Vm::NewButtonObject(void* native)
{
    Object* o = heap_.New(Object::Kind::Button, buttonProto);
    o->native = native;
    return o;
}

Object* Vm::NewVideoObject(void* native)
{
    Object* o = heap_.New(Object::Kind::Video, videoProto);
    o->native = native;
    return o;
}

// The property is stored under the folded key but keeps the name as written, which is what
// EnumerableNames hands out for members that are enumerable.
void Vm::Method(Object* o, const std::string& name, NativeFn fn)
{
    o->Put(Key(name), name, Value::Obj(NewFunction(fn, name)), DontEnum);
}

void Vm::Constant(Object* o, const std::string& name, Value v)
{
    o->Put(Key(name), name, std::move(v), DontEnum | DontDelete | ReadOnly);
}

// With no setter the property has a getter alone, and Set then drops an assignment without an
// error. The plain value stays empty, since Get asks the getter before it looks at the value.
void Vm::Accessor(Object* o, const std::string& name, NativeFn get, NativeFn set)
{
    Property& p = o->Put(Key(name), name, Value(), DontEnum);
    p.getter = NewFunction(get, name);
    p.setter = set ? NewFunction(set, name) : nullptr;
}

void InstallFlashPackages(Vm& vm)
{
    if (vm.version() < 8) return;
    Object* flash = vm.NewObject();
    vm.global->Put(vm.Key("flash"), "flash", Value::Obj(flash), DontEnum);
    // Filling goes in two stages: the first look at flash makes three empty packages, and each
    // package's members are made when that package is first needed. A movie that never names flash
    // pays for one empty object.
    vm.Defer(flash, [](Vm& vm, Object* o) {
        const std::pair<const char*, FillFn> packages[] = {
            {"filters", FillFilterPackage}, {"geom", FillGeomPackage}, {"display", FillDisplayPackage}};
        for (const auto& [name, fill] : packages) {
            Object* package = vm.NewObject();
            o->Put(vm.Key(name), name, Value::Obj(package), DontEnum);
            vm.Defer(package, fill);
        }
    });
}

// Reads through Get, so a flash that the running version may not see counts as absent. With make
// set, a missing or replaced link in the path becomes a plain object; without it the result is
// null and nothing changes.
Object* Vm::FlashPackage(const std::string& name, bool make)
{
    Value flash = Get(global, "flash");
    if (!flash.IsObject()) {
        if (!make) return nullptr;
        flash = Value::Obj(NewObject());
        global->Put(Key("flash"), "flash", flash, DontEnum);
    }
    Value package = Get(flash.o, name);
    if (!package.IsObject()) {
        if (!make) return nullptr;
        package = Value::Obj(NewObject());
        flash.o->Put(Key(name), name, package, DontEnum);
    }
    return package.o;
}

void Vm::LookAtBackstop()
{
    // A budget of exactly zero still passes; the script ends once it has spent more than it had.
    // This test needs no share, while the time test below is skipped when there is none.
    if (budget_ < 0) throw Abort{"the script ran too long"};
    // The backstop is asked every so many steps: a native that ran long unpaid ends the
    // script soon after.
    if (backstopIn_ <= 0) {
        backstopIn_ = kStepsPerBackstopLook;
        if (share_ && share_->OverTime()) throw Abort{scriptshare::kOverTimeMessage};
    }
}

// Tells how many stops of the step before went unreported, then clears both counters so that
// Guarded may write its full number of lines again.
void Vm::BeginStep()
{
    if (stopsUntold_ > 0)
        host_->ScriptStopped("and " + std::to_string(stopsUntold_) + " more runs of the step stopped");
    stopLines_ = 0;
    stopsUntold_ = 0;
}

void Host::ScriptStopped(const std::string& text) { std::fprintf(stderr, "flash: %s\n", text.c_str()); }

// Ends the script by an exception, but simply returns when no script runs or a built-in is being
// filled in. Code after a call to it must therefore be fit to go on, or return at once as Set does
// for an index that is too large.
void Vm::Exceeded(const char* why)
{
    if (Running() && !filling_) throw Abort{why};
}

// Text of kLargeTextBytes or more costs four times as much per byte. The division rounds down, so
// a text shorter than kTextBytesPerStep costs nothing unless it counts as large.
void Vm::SpendOnText(size_t bytes)
{
    Spend(static_cast<long>((bytes < kLargeTextBytes ? bytes : 4 * bytes) / kTextBytesPerStep));
}

// Charges for new heights of kept text within a run, not for replacing text below a height already
// reached. With 900 bytes held, a peak of 1000, 100 released and 400 added, the text comes to
// 1200: the peak rises by 200, and with 150 fresh bytes the script pays for 150. The inner minimum
// keeps the unsigned subtraction from wrapping.
void Vm::SpendOnKept(size_t released, size_t added, size_t fresh)
{
    const size_t text = heap_.Text(), after = text - std::min(text, released) + added;
    if (!Running() || after <= runTextPeak_) return;
    const size_t grown = after - runTextPeak_;
    runTextPeak_ = after;
    Spend(static_cast<long>(std::min(grown, fresh) / kGrownTextBytesPerStep));
}

Value Vm::MakeString(std::string s)
{
    if (s.size() > kMaxStringBytes) Exceeded("a string grew too long");
    SpendOnText(s.size());
    return Value::Str(std::move(s));
}

// ------------------------------------------------------------------ properties

Value Vm::Get(Object* o, const std::string& name)
{
    // Sources are asked in a fixed order: the prototype link, what the host shows of a stage
    // object, then the chain of prototypes. A null object, or a name found nowhere, gives
    // undefined and not an error.
    if (!o) return Value();
    std::string buf;
    const std::string& key = KeyOf(name, buf);
    if (Is(key, "__proto__")) return Value::Obj(o->proto);
    if (o->kind == Object::Kind::Super) return o->related ? Get(o->related, name) : Value();
    Value special;
    if (o->OnStage() && host_->GetSpecial(o, key, &special))
        return special;
    Object* p = o;
    // The limit of 256 links ends the walk even if the prototypes form a loop further up, where
    // Set does not cut it.
    for (int hops = 0; p && hops < 256; ++hops, p = p->proto) {
        SpendOnLink(static_cast<size_t>(hops));
        if (p->kind == Object::Kind::Array) {
            if (Is(key, "length")) return Value::Num(static_cast<double>(p->elems.size()));
            long i = IndexOf(key);
            if (i >= 0) {
                if (static_cast<size_t>(i) < p->elems.size()) return p->elems[static_cast<size_t>(i)];
                // An index past the end of the array itself is undefined at once and is not looked
                // for in its prototypes. An array met further up the chain lets the search go on.
                if (p == o) return Value();
            }
        }
        // From version 6 the length counts UTF-16 units, before that bytes: a lone "é" in UTF-8
        // has length 1 in the first case and 2 in the second.
        if (p->kind == Object::Kind::Boxed && p->boxed.type == Value::String && Is(key, "length"))
            return Value::Num(static_cast<double>(version_ >= 6 ? Utf8To16(p->boxed.s).size() : p->boxed.s.size()));
        if (Property* prop = Own(p, key)) {
            if (prop->getter) {
                std::vector<Value> none;
                // The getter runs on the object that was asked, not on the prototype that holds
                // it, so an inherited getter reads the fields of the instance.
                return Call(Value::Obj(prop->getter), Value::Obj(o), none);
            }
            if (prop->setter) return Value();
            return prop->value;
        }
        // Child clips are tried after the clip's own variables and before its prototypes. A
        // variable named like a child hides it, while a child hides an inherited member of that
        // name.
        if (p == o && o->kind == Object::Kind::Clip)
            if (Object* child = host_->ChildClip(o, key)) return Value::Obj(child);
    }
    return Value();
}

// Reads a member without running a getter and without asking the host. The nearest holder decides:
// if it has a getter or setter the answer is undefined, even when a plain value lies further up.
Value Vm::Peek(Object* o, const std::string& name)
{
    std::string buf;
    const std::string& key = KeyOf(name, buf);
    int hops = 0;
    for (Object* p = o; p && hops < 256; p = p->proto, ++hops)
        if (Property* prop = Own(p, key)) return prop->getter || prop->setter ? Value() : prop->value;
    return Value();
}

Value Vm::GetMember(const Value& target, const std::string& name)
{
    switch (target.type) {
    case Value::ObjectRef: {
        // An undefined result alone does not mean the member is missing. HasProperty tells the two
        // apart, so a member that was set to undefined is returned as it is and does not reach
        // __resolve.
        Value v = Get(target.o, name);
        // From version 6 a member an object lacks is asked of its __resolve, when it has one.
        if (!v.IsUndefined() || version_ < 6 || resolving_ >= kMaxResolveDepth || HasProperty(target.o, name) ||
            Key(name) == Key("__resolve"))
            return v;
        Value resolve = Get(target.o, "__resolve");
        if (!resolve.IsObject() || !resolve.o->IsCallable()) return v;
        // __resolve gets the name as the script wrote it, not the folded key, and runs with the
        // original target as this.
        std::vector<Value> args{Value::Str(name)};
        ++resolving_;
        v = Call(resolve, target, args);
        --resolving_;
        return v;
    }
    case Value::String:
        if (Key(name) == "length")
            return Value::Num(static_cast<double>(version_ >= 6 ? Utf8To16(target.s).size() : target.s.size()));
        // A primitive gets no wrapper object for a lookup; the prototype is read directly, so a
        // getter found there would see the prototype as this.
        return Get(stringProto, name);
    case Value::Number:
        return Get(numberProto, name);
    case Value::Boolean:
        return Get(booleanProto, name);
    default:
        return Value();
    }
}

// An assignment passes through stages, and the first that takes it ends it: the prototype link, a
// watcher that may replace the value, the host, array elements, an own property, an inherited
// setter, and last a new property. Text is paid for and accounted to the heap just before it is
// stored.
void Vm::Set(Object* o, const std::string& name, Value v)
{
    if (!o) return;
    std::string buf;
    const std::string& key = KeyOf(name, buf);
    if (Is(key, "__proto__")) {
        // A chain that would loop back on itself within the links a lookup walks is cut; one
        // that loops further on is never walked that far. The links looked at are paid for.
        Object* proto = v.IsObject() ? v.o : nullptr;
        int hops = 0;
        for (Object* p = proto; p && hops < kMaxChainLinks; p = p->proto, ++hops) {
            SpendOnLink(static_cast<size_t>(hops));
            if (p == o) {
                proto = nullptr;
                break;
            }
        }
        // If b already chains to a, setting a.__proto__ to b finds a on the walk and leaves a with
        // no prototype at all, rather than keeping the old one.
        o->proto = proto;
        return;
    }
    if (o->kind == Object::Kind::Super) return;
    auto watch = o->watches.find(key);
    if (watch != o->watches.end() && !watch->second.busy) {
        // Display properties are not watched; the player's other properties of a clip or
        // field (a field's text) tell the watcher no old value. The watcher's own sets of the
        // property store as they stand.
        Value current;
        const bool special = o->OnStage() && host_->GetSpecial(o, key, &current);
        if (!(special && ClipPropIndex(key) >= 0)) {
            // The function and its data are copied out because the watcher may remove its own
            // watch, and the entry would then be gone during the call.
            Object* fn = watch->second.fn;
            Value data = watch->second.data;
            watch->second.busy = true;
            std::vector<Value> args{Value::Str(name), special ? Value() : Get(o, name), v, data};
            struct Release {
                Object* o;
                const std::string& key;
                ~Release()
                {
                    // The watch is looked up anew since the call may have removed or replaced it.
                    // Doing this in a destructor frees the watch even when the watcher throws;
                    // otherwise it would stay busy and never be called again.
                    auto w = o->watches.find(key);
                    if (w != o->watches.end()) w->second.busy = false;
                }
            } release{o, key};
            v = Call(Value::Obj(fn), Value::Obj(o), args);
        }
    }
    if (o->OnStage() && host_->SetSpecial(o, key, v)) return;
    if (o->kind == Object::Kind::Array) {
        if (Is(key, "length")) {
            double n = ToNumber(v);
            // A length that is not a number fails both comparisons, so it is ignored just like a
            // negative one or one past the limit. A fraction is cut off: 2.9 sets the length to 2.
            if (n >= 0 && n <= kMaxArrayLength) SetLength(o, static_cast<size_t>(n));
            return;
        }
        long i = IndexOf(key);
        if (i >= 0) {
            if (static_cast<size_t>(i) >= kMaxArrayLength) return Exceeded("an array grew too long");
            // Writing element 5 of an array of 3 makes its length 6, with elements 3 and 4 left
            // undefined.
            if (static_cast<size_t>(i) >= o->elems.size()) SetLength(o, static_cast<size_t>(i) + 1);
            // The payment comes first because it reckons the swap from the heap's present total;
            // the release and the charge below then bring that total up to date.
            SpendOnKept(o->elems[static_cast<size_t>(i)].s.size(), v.s.size(), v.s.Alone() ? v.s.size() : 0);
            heap_.Release(o->elems[static_cast<size_t>(i)].s.size());
            heap_.Charge(0, v.s.size());
            o->elems[static_cast<size_t>(i)] = std::move(v);
            return;
        }
    }
    if (Property* own = o->Find(key)) {
        if (!Sees(*own)) {
            // A name this version does not see becomes the script's own.
            own->flags &= static_cast<uint16_t>(~VersionFlags);
            // Dropping the accessors makes the assignment fall through to the plain store below
            // instead of calling into the built-in that this version cannot see. Flags other than
            // the version ones stay.
            own->getter = own->setter = nullptr;
        }
        if (own->setter) {
            std::vector<Value> args{v};
            Call(Value::Obj(own->setter), Value::Obj(o), args);
            return;
        }
        // Writing to a property with a getter alone, or to a read-only one, is silently ignored;
        // the script gets no error.
        if (own->getter || (own->flags & ReadOnly)) return;
        SpendOnKept(own->value.s.size(), v.s.size(), v.s.Alone() ? v.s.size() : 0);
        heap_.Release(own->value.s.size());
        heap_.Charge(0, v.s.size());
        own->value = std::move(v);
        return;
    }
    // A setter further up the chain takes the value for this object.
    int hops = 0;
    for (Object* p = o->proto; p && hops < 256; p = p->proto, ++hops) {
        SpendOnLink(static_cast<size_t>(hops));
        // The nearest holder up the chain decides. A setter takes the value and a getter alone
        // swallows it, but a plain value, even a read-only one, does not stand in the way: the
        // object gets a property of its own that hides it.
        if (Property* prop = Own(p, key)) {
            if (prop->setter) {
                std::vector<Value> args{v};
                Call(Value::Obj(prop->setter), Value::Obj(o), args);
                return;
            }
            if (prop->getter) return;
            break;
        }
    }
    if (o->props.size() >= kMaxCells) Exceeded("too many properties");
    SpendOnKept(0, key.size() + name.size() + v.s.size(), v.s.Alone() ? v.s.size() : 0);
    // Both the key and the written name are charged, since the property keeps the two. The charge
    // goes before the test for a full heap so that the test includes this property.
    heap_.Charge(1, key.size() + name.size() + v.s.size());
    if (heap_.Full()) Exceeded("out of script memory");
    o->Put(key, name, std::move(v));
}

void Vm::SetMember(const Value& target, const std::string& name, Value v)
{
    if (target.IsObject()) Set(target.o, name, std::move(v));
}

void Vm::SetLength(Object* array, size_t length)
{
    if (length > kMaxArrayLength) return Exceeded("an array grew too long");
    if (length > array->elems.size()) {
        // Growth is paid for and charged before the resize, so a script that asks for too much
        // ends before the memory is taken. Shrinking costs nothing.
        SpendOnElements(length - array->elems.size());
        heap_.Charge(length - array->elems.size(), 0);
        if (heap_.Full()) Exceeded("out of script memory");
    }
    array->elems.resize(length);
}

void Vm::AddElement(Object* array, Value v)
{
    SetLength(array, array->elems.size() + 1);
    SpendOnKept(0, v.s.size(), v.s.Alone() ? v.s.size() : 0);
    heap_.Charge(0, v.s.size());
    array->elems.back() = std::move(v);
}

// Removes a member of the object itself and leaves its prototypes alone. An array element is
// emptied but keeps its place, so the length stays the same: deleting element 1 of 3 leaves a
// length of 3.
bool Vm::Delete(Object* o, const std::string& name)
{
    if (!o) return false;
    std::string key = Key(name);
    auto it = o->props.find(key);
    if (it == o->props.end()) {
        long i = IndexOf(key);
        if (o->kind == Object::Kind::Array && i >= 0 && static_cast<size_t>(i) < o->elems.size()) {
            o->elems[static_cast<size_t>(i)] = Value();
            return true;
        }
        return false;
    }
    if (it->second.flags & DontDelete) return false;
    o->props.erase(it);
    return true;
}

// Tells whether the code now running may know of a property. A member with SinceVersion7 is hidden
// from code of version 6 and seen by version 7 and later. Properties without version flags, which
// include the script's own, pass at the first test.
bool Vm::Sees(const Property& p) const
{
    const uint16_t f = p.flags;
    if (!(f & VersionFlags)) return true;
    const int version = RunningVersion();
    return !(((f & SinceVersion6) && version < 6) || ((f & SinceVersion7) && version < 7) ||
             ((f & SinceVersion8) && version < 8) || ((f & SinceVersion9) && version < 9) ||
             ((f & SinceVersion10) && version < 10));
}

// A property hidden by its version counts as absent, so a walk along the prototypes goes on past
// it and may find one of the same name further up.
Property* Vm::Own(Object* o, const std::string& key) const
{
    Property* p = o->Find(key);
    return p && Sees(*p) ? p : nullptr;
}

bool Vm::HasOwn(Object* o, const std::string& name)
{
    if (!o) return false;
    std::string buf;
    return HasOwnKey(o, KeyOf(name, buf));
}

// Expects a key that is already folded. Accessors count as present without being called, and an
// array answers for its length and for the indexes below it although these are not in its property
// table.
bool Vm::HasOwnKey(Object* o, const std::string& key)
{
    if (Own(o, key)) return true;
    if (o->kind == Object::Kind::Array) {
        long i = IndexOf(key);
        if (Is(key, "length") || (i >= 0 && static_cast<size_t>(i) < o->elems.size())) return true;
    }
    Value unused;
    if (o->OnStage() && host_->GetSpecial(o, key, &unused))
        return true;
    return o->kind == Object::Kind::Clip && host_->ChildClip(o, key);
}

// Answers whether a name exists without reading its value, which GetMember and Lookup need to tell
// a missing name from an undefined one. Further up the chain only the property tables are looked
// at.
bool Vm::HasProperty(Object* o, const std::string& name)
{
    if (!o) return false;
    std::string buf;
    const std::string& key = KeyOf(name, buf);
    if (HasOwnKey(o, key)) return true;
    int hops = 0;
    for (Object* p = o->proto; p && hops < 256; p = p->proto, ++hops) {
        SpendOnLink(static_cast<size_t>(hops));
        if (Own(p, key)) return true;
    }
    return false;
}

bool Vm::Lookup(Object* o, const std::string& name, Value* out)
{
    if (!o) return false;
    // For these kinds a plain own property can be answered in one look, which spares the two walks
    // of HasProperty and Get below. Names with a getter or setter take the long way, because Get
    // has to call the getter.
    if (o->kind == Object::Kind::Plain || o->kind == Object::Kind::Clip || o->kind == Object::Kind::Activation ||
        o->kind == Object::Kind::Function) {
        std::string buf;
        const std::string& key = KeyOf(name, buf);
        if (!Is(key, "__proto__")) {
            // What the player shows of a clip comes first, as in Get.
            if (o->OnStage() && host_->GetSpecial(o, key, out)) return true;
            if (Property* p = Own(o, key); p && !p->getter && !p->setter) {
                *out = p->value;
                return true;
            }
        }
    }
    if (!HasProperty(o, name)) return false;
    *out = Get(o, name);
    return true;
}

std::vector<std::string> Vm::EnumerableNames(Object* o)
{
    // Names come nearest object first and, within one object, the latest property first, then
    // array indexes from the last down, then child clips. Names are compared in folded form, so in
    // version 6 "Foo" on an object hides "foo" on its prototype.
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;  // names found nearer, which hide those further up
    int hops = 0;
    for (Object* p = o; p && hops < 256; p = p->proto, ++hops) {
        // The walk is paid for before the names are gathered and sorted, so a script short of
        // budget ends ahead of the work.
        Spend(static_cast<long>(p->props.size()) * kStepsPerPropertyWalked + static_cast<long>(p->elems.size()));
        std::vector<const Property*> props;
        for (const auto& [key, prop] : p->props)
            if (!(prop.flags & DontEnum)) props.push_back(&prop);
        std::sort(props.begin(), props.end(), [](const Property* a, const Property* b) { return a->order > b->order; });
        for (const Property* prop : props)
            if (seen.insert(Key(prop->name)).second) names.push_back(prop->name);
        if (p->kind == Object::Kind::Array)
            for (size_t i = p->elems.size(); i-- > 0;)
                if (!p->elems[i].IsUndefined()) names.push_back(std::to_string(i));
        if (p->kind == Object::Kind::Clip) host_->ChildNames(p, &names);
    }
    return names;
}

// ------------------------------------------------------------------ conversions

double Vm::ToNumber(const Value& v)
{
    switch (v.type) {
    case Value::Undefined:
    case Value::Null:
        // undefined + 1 is therefore 1 up to version 6 and not a number from version 7.
        return version_ >= 7 ? std::nan("") : 0.0;
    case Value::Boolean:
        return v.b ? 1 : 0;
    case Value::Number:
        return v.n;
    case Value::String:
        Spend(static_cast<long>(2 * (v.s.size() / kUnitsPerStep)));  // its copy and its reading
        return TextToNumber(v.s, version_);
    case Value::ObjectRef: {
        // A stage object would convert to its target path, which is text; the answer is given here
        // without building it.
        if (v.o->OnStage()) return std::nan("");
        if (v.o->kind == Object::Kind::Date && v.o->boxed.type == Value::Number) return v.o->boxed.n;
        Value p = ToPrimitive(v);
        // Recursion goes one level at most, since what is passed on is no longer an object. An
        // object that has no primitive form is not a number.
        return p.IsObject() ? std::nan("") : ToNumber(p);
    }
    }
    return std::nan("");
}

// Text form of a value. Before version 7 undefined becomes an empty text, so joining it to a
// string adds nothing. An object may run its own toString or valueOf, so this can call script code
// and end by its exceptions.
std::string Vm::ToString(const Value& v)
{
    switch (v.type) {
    case Value::Undefined:
        return version_ >= 7 ? "undefined" : "";
    case Value::Null:
        return "null";
    case Value::Boolean:
        return v.b ? "true" : "false";
    case Value::Number:
        return NumberToText(v.n);
    case Value::String:
        return v.s;
    case Value::ObjectRef: {
        Value p = ToPrimitive(v, true);
        if (p.IsObject()) return p.o->IsCallable() ? "[type Function]" : "[object Object]";
        return ToString(p);
    }
    }
    return "";
}

bool Vm::ToBoolean(const Value& v) const
{
    switch (v.type) {
    case Value::Boolean:
        return v.b;
    case Value::Number:
        return v.n != 0 && !std::isnan(v.n);
    case Value::String: {
        // From version 7 any text that is not empty is true, "0" and "false" included. Before that
        // the text is read as a number first, so "0" is false and "1" is true.
        if (version_ >= 7) return !v.s.empty();
        double n = TextToNumber(v.s, version_);
        return n != 0 && !std::isnan(n);
    }
    case Value::ObjectRef:
        return true;
    default:
        return false;
    }
}

// Tries the object's two conversion methods in turn and takes the first result that is not an
// object. If neither gives one, the object itself comes back, so callers have to test for that
// before they convert further.
Value Vm::ToPrimitive(const Value& v, bool preferString)
{
    if (!v.IsObject()) return v;
    Object* o = v.o;
    // Clips, buttons and text fields stand for their target path.
    if (o->OnStage()) return Value::Str(host_->TargetPath(o));
    // A boxed value is unwrapped directly unless text is preferred, so a valueOf that a script put
    // on it is not called here.
    if (o->kind == Object::Kind::Boxed && !preferString) return o->boxed;
    // Dates prefer text even when no preference is given: a date plus a number joins texts instead
    // of adding.
    if (o->kind == Object::Kind::Date) preferString = true;
    const char* order[2] = {preferString ? "toString" : "valueOf", preferString ? "valueOf" : "toString"};
    for (const char* name : order) {
        Value fn = Get(o, name);
        if (fn.IsObject() && fn.o->IsCallable()) {
            std::vector<Value> none;
            Value r = Call(fn, v, none);
            if (!r.IsObject()) return r;
        }
    }
    return v;
}

// A primitive gets a new box at each call, so properties set on the box do not stay with the
// value. undefined and null have no object form and give a null pointer, which callers must test
// for.
Object* Vm::ToObject(const Value& v)
{
    switch (v.type) {
    case Value::ObjectRef:
        return v.o;
    case Value::String:
    case Value::Number:
    case Value::Boolean: {
        Object* proto = v.type == Value::String ? stringProto : v.type == Value::Number ? numberProto : booleanProto;
        Object* box = Alloc(Object::Kind::Boxed, proto);
        box->boxed = v;
        return box;
    }
    default:
        return nullptr;
    }
}

double Vm::ToInteger(const Value& v)
{
    double d = ToNumber(v);
    // Not a number becomes 0. Others are cut towards zero, -2.7 to -2, while infinity stays
    // infinite, so a caller has to check the range before casting to an integer type.
    if (std::isnan(d)) return 0;
    return std::trunc(d);
}

std::string Vm::TypeOf(const Value& v)
{
    switch (v.type) {
    case Value::Undefined: return "undefined";
    case Value::Null: return "null";
    case Value::Boolean: return "boolean";
    case Value::Number: return "number";
    case Value::String: return "string";
    case Value::ObjectRef:
        // Clips alone have a name of their own here; buttons, text fields and videos report
        // "object".
        if (v.o->kind == Object::Kind::Clip) return "movieclip";
        return v.o->IsCallable() ? "function" : "object";
    }
    return "undefined";
}

// Never converts: values of different types are unequal and objects are equal when they are the
// same object. Not a number is unequal even to itself, by the comparison of doubles.
bool Vm::StrictEquals(const Value& a, const Value& b) const
{
    if (a.type != b.type) return false;
    switch (a.type) {
    case Value::Undefined:
    case Value::Null: return true;
    case Value::Boolean: return a.b == b.b;
    case Value::Number: return a.n == b.n;
    case Value::String: return a.s == b.s;
    case Value::ObjectRef: return a.o == b.o;
    }
    return false;
}

// Values of one type compare strictly, and otherwise one side is converted and the comparison
// starts again. true == "1" becomes 1 == "1", then 1 == 1, which holds. undefined and null equal
// each other and nothing else, so null == 0 is false.
bool Vm::LooseEquals(const Value& a, const Value& b)
{
    if (a.type == b.type) return StrictEquals(a, b);
    if (a.IsNullish() && b.IsNullish()) return true;
    if (a.IsNullish() || b.IsNullish()) return false;
    if (a.type == Value::Number && b.type == Value::String) return a.n == ToNumber(b);
    if (a.type == Value::String && b.type == Value::Number) return ToNumber(a) == b.n;
    if (a.type == Value::Boolean) return LooseEquals(Value::Num(a.b ? 1 : 0), b);
    if (b.type == Value::Boolean) return LooseEquals(a, Value::Num(b.b ? 1 : 0));
    if (a.IsObject() != b.IsObject()) {
        // Only one side is an object here. Once both are primitive the next round cannot come back
        // to this branch, which bounds the recursion.
        Value pa = ToPrimitive(a), pb = ToPrimitive(b);
        if (pa.IsObject() || pb.IsObject()) return false;
        return LooseEquals(pa, pb);
    }
    return false;
}

// The result has three values: true, false, or undefined when a side is not a number. Two texts
// compare character by character, so "10" < "9" holds, while "10" < 9 compares numbers and does
// not.
Value Vm::LessThan(const Value& a, const Value& b)
{
    if (a.type == Value::Number && b.type == Value::Number)
        return std::isnan(a.n) || std::isnan(b.n) ? Value() : Value::Bool(a.n < b.n);
    Value pa = ToPrimitive(a), pb = ToPrimitive(b);
    if (pa.type == Value::String && pb.type == Value::String) return Value::Bool(pa.s < pb.s);
    double x = ToNumber(pa), y = ToNumber(pb);
    if (std::isnan(x) || std::isnan(y)) return Value();
    return Value::Bool(x < y);
}

Value Vm::Add(const Value& a, const Value& b)
{
    if (a.type == Value::Number && b.type == Value::Number) return Value::Num(a.n + b.n);
    // The left side is converted before the right. The order shows when both have conversion
    // methods with effects of their own.
    Value pa = ToPrimitive(a), pb = ToPrimitive(b);
    // One text is enough to make the sum a text: "1" + 2 gives "12", while true + 1 finds no text
    // and gives 2.
    if (pa.type == Value::String || pb.type == Value::String) {
        // Strings are read where they are: the sum is the only copy made.
        std::string heldA, heldB;
        const std::string& s = pa.type == Value::String ? pa.s.str() : (heldA = ToString(pa));
        const std::string& t = pb.type == Value::String ? pb.s.str() : (heldB = ToString(pb));
        if (s.size() + t.size() > kMaxStringBytes) throw Abort{"a string grew too long"};
        // The copy is paid for before the memory is reserved, so a script without enough budget
        // ends before the large text is made.
        SpendOnText(s.size() + t.size());
        std::string sum;
        sum.reserve(s.size() + t.size());
        largepages::Populate(sum.data(), s.size() + t.size());
        return Value::Str(std::move(sum.append(s).append(t)));
    }
    return Value::Num(ToNumber(pa) + ToNumber(pb));
}

// ------------------------------------------------------------------ calls

namespace {

// The stack the calls of one outermost run may take, whatever a call's frame costs in the
// build (an instrumented interpreter frame is tens of kilobytes).
constexpr std::ptrdiff_t kMaxCallStackBytes = 2 << 20;
// The stack address at which the outermost run on this thread began. It is kept per thread because
// each thread has a stack of its own.
thread_local const char* t_callStackBase = nullptr;

// One more level of calls for its scope; too deep a nesting ends the script.
class DepthGuard {
public:
    // Nesting is bounded twice, by the number of calls and by the stack they take, because frames
    // differ in size. The stack grows towards lower addresses, so base minus here is the part in
    // use. Both checks come before the count goes up: a constructor that throws gets no destructor
    // call, and the count would never come down again.
    explicit DepthGuard(int& depth) : depth_(depth)
    {
        const char* here = static_cast<const char*>(__builtin_frame_address(0));
        if (depth_ >= kMaxCallDepth) throw Abort{"calls nested too deep"};
        if (depth_ > 0 && t_callStackBase && t_callStackBase - here > kMaxCallStackBytes)
            throw Abort{"calls nested too deep"};
        if (depth_ == 0) {
            // The base found here is kept and put back later, since another machine may already be
            // running on this thread. Its measure must continue from its own start once this run
            // ends.
            outerBase_ = t_callStackBase;
            t_callStackBase = here;
            outer_ = true;
        }
        ++depth_;
    }
    ~DepthGuard()
    {
        --depth_;
        if (outer_) t_callStackBase = outerBase_;
    }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    int& depth_;
    const char* outerBase_ = nullptr;
    bool outer_ = false;
};

}  // namespace

// Calling something that is not a function gives undefined, not an error. Natives run directly
// under a depth guard, while script functions go to CallScript with the prototype at which super
// begins.
Value Vm::Call(const Value& fn, const Value& self, std::vector<Value>& args)
{
    if (!fn.IsObject() || !fn.o->IsCallable()) return Value();
    if (!Running()) {
        // The player calls (a getter, a watcher, a conversion): a run of its own.
        Value out;
        // Inside the new run the call comes back here and takes the normal way. If a bound stops
        // that run, out is never assigned and the caller gets undefined.
        Enter([&] { out = Call(fn, self, args); });
        return out;
    }
    Object* f = fn.o;
    if (f->fn->native) {
        const DepthGuard guard(depth_);
        return f->fn->native(*this, self, args);
    }
    Object* superProto = nullptr;
    if (self.IsObject()) {
        // The object whose property holds the function: super starts above it.
        Object* holder = self.o;
        // With B derived from A, calling a method that lies on B.prototype through an instance
        // finds it one link up, and super then starts at A.prototype. If no object on the chain
        // holds the function, as with a function passed about on its own, super starts at the
        // prototype of self.
        int hops = 0;
        for (Object* p = self.o; p && hops < 256; p = p->proto, ++hops) {
            SpendOnLink(static_cast<size_t>(hops));
            // Looking through the properties is work too.
            if (Running()) Spend(static_cast<long>(p->props.size() / 64));
            bool has = false;
            for (const auto& [key, prop] : p->props)
                if (prop.value.o == f) {
                    has = true;
                    break;
                }
            if (has) {
                holder = p;
                break;
            }
        }
        superProto = holder->proto;
    }
    return CallScript(f, self, args, superProto);
}

Value Vm::CallScript(Object* fnObj, const Value& self, std::vector<Value>& args, Object* superProto)
{
    FunctionData& d = *fnObj->fn;
    // The handler of a call from the player (the outermost script function of the run, a
    // native such as broadcastMessage may call several in turn): one a bound stopped stays
    // stopped. It is remembered while it runs, and after a bound stopped it.
    const bool handler = hostCall_ && !firstScript_;
    if (handler) {
        // A handler that a bound once stopped answers undefined from then on when the player calls
        // it. A call from other script code does not come through here and still runs it.
        if (d.stopped) return Value();
        firstScript_ = fnObj;
    }
    const DepthGuard guard(depth_);
    Frame f;
    f.code = d.code;
    f.pool = d.pool;
    // A function whose timeline has gone runs on this when it is a clip, else on the
    // caller's target, else on the main timeline; names found on its timeline are found there.
    Object* base = d.baseClip;
    // A clip object outlives its timeline: once the timeline is removed the object's native
    // pointer is null, and that is the test used here.
    const bool gone = base && base->kind == Object::Kind::Clip && !base->native;
    if (gone) {
        if (self.IsObject() && self.o->kind == Object::Kind::Clip && self.o->native) {
            base = self.o;
        } else {
            base = running_ && running_->target ? running_->target : host_->RootClip();
        }
    }
    f.clip = base;
    f.origin = d.origin;
    // The function's code is of the movie it came from; one whose timeline has gone runs as
    // its caller's.
    f.version = gone ? (running_ ? running_->version : 0) : host_->ClipVersion(base);
    // Timeline actions of a version 5 function go to the caller's target; later versions'
    // to the function's own timeline.
    f.target = version_ <= 5 && running_ ? running_->target : base;
    f.thisv = self;
    f.superProto = superProto;
    f.callee = fnObj;
    // Parameters and other names of this one call live in the activation, a new object at each
    // call, so recursive calls do not share them. It has no prototype, which keeps inherited names
    // such as toString from being found in it.
    f.activation = Alloc(Object::Kind::Activation, nullptr);
    f.scope = d.scope;
    if (f.scope.empty()) f.scope.push_back(base);
    // The scope was copied from the function, so this replacement holds for this call alone and
    // the function keeps its original chain.
    if (gone && f.scope[0] == d.baseClip) f.scope[0] = base;
    f.scope.push_back(f.activation);
    // Holds all the values passed, those beyond the declared parameters included, and is a copy:
    // changing an element does not change the parameter.
    Object* arguments = NewArray(args);
    arguments->Put(Key("callee"), "callee", Value::Obj(fnObj), DontEnum);
    Value superValue;
    if (superProto) {
        Object* s = Alloc(Object::Kind::Super, nullptr);
        s->related = superProto;
        s->self = self;
        superValue = Value::Obj(s);
    }
    if (!d.second) {
        f.regs.resize(4);
        f.activation->Put(Key("arguments"), "arguments", Value::Obj(arguments), DontEnum);
        // A parameter that got no argument is still declared, with an undefined value. Without
        // that, a lookup would go on to the timeline and could find a variable of the same name
        // there.
        for (size_t i = 0; i < d.params.size(); ++i)
            f.activation->Put(Key(d.params[i]), d.params[i], i < args.size() ? args[i] : Value());
    } else {
        f.regs.resize(std::max<size_t>(d.registerCount, 1));
        // Register 0 is left out, and values fill the registers from 1 upwards in the order of the
        // calls below, which the function's code relies on. With flags 0x0001 and 0x0040 set, self
        // goes into register 1 and the root into register 2.
        size_t r = 1;
        auto preload = [&](uint16_t flag, const Value& v) {
            if ((d.flags & flag) && r < f.regs.size()) f.regs[r++] = v;
        };
        Object* root = host_->RootClip();
        Object* parent = base ? host_->ParentClip(base) : nullptr;
        preload(0x0001, self);
        preload(0x0004, Value::Obj(arguments));
        // When there is no super the value is undefined but still uses up its register if the flag
        // is set, so the values after it keep their places.
        preload(0x0010, superValue);
        preload(0x0040, Value::Obj(root));
        // A timeline without a parent takes no register for it: _global, when asked for,
        // comes into the one _parent would have had.
        if (parent) preload(0x0080, Value::Obj(parent));
        preload(0x0100, Value::Obj(global));
        if (!(d.flags & 0x0008) && !(d.flags & 0x0004))
            f.activation->Put(Key("arguments"), "arguments", Value::Obj(arguments), DontEnum);
        for (size_t i = 0; i < d.params.size(); ++i) {
            Value v = i < args.size() ? args[i] : Value();
            uint8_t reg = i < d.paramRegisters.size() ? d.paramRegisters[i] : 0;
            // Register number 0 means the parameter is a named variable, and so does one past the
            // end of the registers. Parameters are stored after the preloaded values and win where
            // both name the same register.
            if (reg && reg < f.regs.size()) {
                f.regs[reg] = v;
            } else {
                f.activation->Put(Key(d.params[i]), d.params[i], v);
            }
        }
    }
    if (!superValue.IsUndefined()) f.activation->Put(Key("super"), "super", superValue, DontEnum);
    if (!handler) return Execute(f);
    try {
        Value out = Execute(f);
        firstScript_ = nullptr;
        return out;
    } catch (const Thrown&) {
        // An exception the script threw itself ends the call normally, so the handler is
        // forgotten. A stop by a bound is not caught here: firstScript_ stays set, and Guarded
        // uses it to mark the function as stopped.
        firstScript_ = nullptr;
        throw;
    }
}

// Makes an object from a constructor in one of two ways: a built-in with a construct function
// makes its own, and otherwise a new object is chained to the constructor's prototype and the
// function runs on it. What the function returns is then ignored, and the new object is the
// result.
Value Vm::Construct(const Value& ctor, std::vector<Value>& args)
{
    if (!ctor.IsObject() || !ctor.o->IsCallable()) return Value();
    if (!Running()) {
        Value out;
        Enter([&] { out = Construct(ctor, args); });
        return out;
    }
    Object* c = ctor.o;
    if (c->fn->construct) {
        const DepthGuard guard(depth_);
        return c->fn->construct(*this, Value(), args);
    }
    // A prototype that is not an object is replaced by the general object prototype, so the new
    // object always has something to chain to.
    Value protoValue = Get(c, "prototype");
    Object* o = NewObject(protoValue.IsObject() ? protoValue.o : objectProto);
    o->Put(Key("__constructor__"), "__constructor__", ctor, DontEnum);
    if (version_ <= 5) o->Put(Key("constructor"), "constructor", ctor, DontEnum);
    Value self = Value::Obj(o);
    if (c->fn->native) {
        Call(ctor, self, args);
    } else {
        // The new object's prototype is the constructor's own, so super starts one link further:
        // for new B, with B derived from A, that is A.prototype.
        CallScript(c, self, args, o->proto ? o->proto->proto : nullptr);
    }
    return self;
}

bool Vm::InstanceOf(const Value& v, Object* ctor)
{
    if (!v.IsObject() || !ctor) return false;
    Value protoValue = Get(ctor, "prototype");
    if (!protoValue.IsObject()) return false;
    Object* target = protoValue.o;
    int hops = 0;
    // The walk starts at the object's prototype, since an object is not an instance of itself. At
    // each link the interfaces registered there are compared through their current prototype
    // member.
    for (Object* p = v.o->proto; p && hops < 256; p = p->proto, ++hops) {
        SpendOnLink(static_cast<size_t>(hops));
        if (p == target) return true;
        for (Object* i : p->interfaces) {
            Value ip = Get(i, "prototype");
            if (ip.IsObject() && ip.o == target) return true;
        }
    }
    return false;
}

bool Vm::CallMethod(Object* o, const std::string& name, std::vector<Value> args, const char* event)
{
    if (!o) return false;
    bool has = false;
    // The member is looked up inside the run, so a getter behind the name is paid for and bounded
    // like the call itself. The result tells whether there was a function to call, even if it was
    // stopped midway.
    Enter(
        [&] {
            const Value fn = Get(o, name);
            if (!fn.IsObject() || !fn.o->IsCallable()) return;
            has = true;
            Call(fn, Value::Obj(o), args);
        },
        event ? event : name.c_str(), event ? nullptr : o);
    return has;
}

// Sets up the limits for an outermost run. A nested run leaves them alone and spends from the same
// budget, so calling back through the player does not give a script fresh steps.
Vm::RunBudget::RunBudget(Vm& vm, bool outer, bool hostCall) : vm_(vm), outer_(outer)
{
    if (!outer_) return;
    // A run may spend the whole share, whatever the runs before it left: one that passes
    // it is stopped, and its owner owes for it (FrameShare::RunStopped).
    vm_.runBound_ = vm_.share_ ? static_cast<long>(vm_.share_->Whole() / kShareUnitsPerStep) : kStepBudget;
    vm_.budget_ = vm_.runBound_;
    vm_.runTextPeak_ = vm_.heap_.Text();
    vm_.hostCall_ = hostCall;
    vm_.firstScript_ = nullptr;
    start_ = vm_.budget_;
    if (vm_.share_) vm_.share_->RunStarts();
}

Vm::RunBudget::~RunBudget()
{
    if (!outer_) return;
    vm_.hostCall_ = false;
    vm_.firstScript_ = nullptr;
    if (!vm_.share_) return;
    // The budget may be below zero after a stop; counting it as zero keeps the amount charged
    // within the bound the run was given.
    vm_.share_->Spend(static_cast<long long>(start_ - std::max(0L, vm_.budget_)) * kShareUnitsPerStep);
    vm_.share_->RunEnds();
}

bool Vm::Enter(const std::function<void()>& body, const char* what, Object* of)
{
    return Guarded(body, what, of, true);
}

// Runs a body under the limits. The result is false when a bound stopped an outermost run, while
// an exception the script failed to catch still counts as finished. Inside another run a stop is
// thrown on, so that it ends everything up to the outermost one.
bool Vm::Guarded(const std::function<void()>& body, const char* what, Object* of, bool hostCall)
{
    // Asked before the guard below adds a level of its own. The budget object stands outside the
    // try block, so the handlers can still read what was left before its destructor settles the
    // account.
    const bool outer = !Running();
    const RunBudget budget(*this, outer, hostCall);
    const DepthGuard guard(depth_);
    try {
        body();
    } catch (const Thrown&) {
        // Uncaught: the run ends.
    } catch (const Abort& stop) {
        if (!outer) throw;
        // Set only if a script function called by the player was still under way, so the timeline
        // actions started by Run mark none.
        if (firstScript_) firstScript_->fn->stopped = true;
        if (share_)
            share_->RunStopped(static_cast<long long>(runBound_ - std::max(0L, budget_)) * kShareUnitsPerStep,
                               std::strcmp(stop.why, scriptshare::kOverTimeMessage) == 0);
        if (stopLines_ < kStopLinesPerStep) {
            ++stopLines_;
            std::string name = what;
            if (of) name += " of " + host_->TargetPath(of);
            host_->ScriptStopped(name + ": script stopped: " + stop.why);
        } else {
            ++stopsUntold_;
        }
        return false;
    }
    return true;
}

bool Vm::CallFromHost(const Value& fn, const Value& self, std::vector<Value> args)
{
    return Enter([&] { Call(fn, self, args); }, "a handler");
}

bool Vm::Run(const Code& code, Object* clip)
{
    // Timeline actions are not a call of the player's to a handler, hence the false at the end:
    // stopping them does not bar any function they had called.
    return Guarded(
        [&] {
            Frame f;
            f.code = code;
            f.clip = clip;
            f.origin = host_->ClipOrigin(clip);
            f.version = host_->ClipVersion(clip);
            f.target = clip;
            f.thisv = Value::Obj(clip);
            f.scope.push_back(clip);
            f.regs.resize(4);
            Execute(f);
        },
        "the actions", clip, false);
}

void Vm::RunIntervals(double now)
{
    // Each due interval runs once per call; those a handler clears are skipped. Once the
    // step's budget is spent the rest wait for the next step.
    std::vector<int> due;
    for (const auto& i : intervals)
        if (i.due <= now) due.push_back(i.id);
    for (int id : due) {
        if (!MayStart()) break;
        auto it = std::find_if(intervals.begin(), intervals.end(), [&](const Interval& i) { return i.id == id; });
        if (it == intervals.end()) continue;
        // An interval due at 100 with a period of 50 is next due at 150 when now is 120, which
        // keeps its beat. When now is 220 it becomes due at 220, so the runs missed in between are
        // not made up.
        it->due = std::max(it->due + it->period, now);
        // All that the call needs is copied before it starts: erasing a single-run interval, or a
        // handler clearing it, would leave the iterator invalid.
        Value fn = it->fn;
        std::vector<Value> args = it->args;
        Object* obj = it->obj;
        if (it->once) intervals.erase(it);
        const bool finished = Enter([&] {
            Value self;
            if (obj) {
                self = Value::Obj(obj);
                // With an object given, fn is the name of a method and is looked up at each
                // firing, so a method replaced in the meantime takes effect.
                fn = Get(obj, ToString(fn));
            }
            Call(fn, self, args);
        }, "an interval");
        if (!finished) {
            // Stopped by a bound: it would only be stopped again.
            intervals.erase(std::remove_if(intervals.begin(), intervals.end(), [&](const Interval& i) { return i.id == id; }),
                            intervals.end());
        }
    }
}

void Vm::CollectIfDue(bool force)
{
    // No collection takes place while calls are under way, even when forced: the objects held by
    // running frames are not among the roots below and could be freed under them.
    if (depth_ > 0 || (!force && !heap_.Due() && !heap_.Full())) return;
    // The built-ins the machine and the player use by themselves, whatever names a script
    // took from them (a fill may make what reaches them later, as _listeners reaches
    // Array.prototype).
    std::vector<Object*> roots{global,         objectProto, functionProto, arrayProto,  stringProto,
                               numberProto,    booleanProto, dateProto,    clipProto,   textFieldProto,
                               buttonProto,    videoProto,  mouse,         key,         stage,
                               errorProto,     objectCtor,  arrayCtor};
    roots.insert(roots.end(), held.begin(), held.end());
    for (const auto& i : intervals) {
        roots.push_back(i.obj);
        if (i.fn.IsObject()) roots.push_back(i.fn.o);
        for (const auto& a : i.args)
            if (a.IsObject()) roots.push_back(a.o);
    }
    // The host adds the objects it still refers to. Whatever cannot be reached from the finished
    // list is given up in the next line.
    host_->Roots(&roots);
    heap_.Collect(roots);
}

void Vm::Trace(const Value& v)
{
    // undefined is written out in all versions here, although ToString would give an empty text
    // for it before version 7.
    std::string text = v.IsUndefined() ? "undefined" : ToString(v);
    // A carriage return breaks the line as a line feed does, so "\r\n" makes two breaks.
    std::replace(text.begin(), text.end(), '\r', '\n');
    host_->Trace(text);
}

double Vm::Random()
{
    // An xorshift generator with a final multiplication. The state must not be zero, since shifts
    // and exclusive ors would keep it there. The top 53 bits are divided by 2 to the 53rd, so the
    // result is at least 0 and always below 1.
    randomState ^= randomState >> 12;
    randomState ^= randomState << 25;
    randomState ^= randomState >> 27;
    return static_cast<double>((randomState * 2685821657736338717ULL) >> 11) / 9007199254740992.0;
}

// ------------------------------------------------------------------ clip paths

bool Vm::LevelClip(const std::string& key, Object** clip)
{
    // The result tells whether the name has the form of a level, not whether the level exists: for
    // "_level7" it is true even when the clip comes back null. "_level" without digits is an
    // ordinary name.
    if (key.size() <= 6 || key.compare(0, 6, "_level") != 0 ||
        key.find_first_not_of("0123456789", 6) != std::string::npos)
        return false;
    // Levels past the player's range hold nothing.
    *clip = key.size() > 12 ? nullptr : host_->LevelClip(std::atoi(key.c_str() + 6));
    return true;
}

// Follows a path from a clip, with slashes between parts and dots allowed inside them: "/a/b.c"
// starts at the root and goes through a and b to c, and "../x" goes up one clip first. The walk
// stops with null at the first step that leads nowhere.
Object* Vm::ResolveTarget(Object* from, const std::string& path)
{
    if (path.empty()) return from;
    Object* cur = from;
    size_t i = 0;
    if (path[0] == '/') {
        cur = host_->RootOf(from);
        i = 1;
    }
    while (cur && i < path.size()) {
        size_t next = path.find('/', i);
        if (next == std::string::npos) next = path.size();
        std::string part = path.substr(i, next - i);
        i = next + 1;
        // Doubled or trailing slashes leave empty parts, which change nothing: "a//b/" leads to
        // the same place as "a/b".
        if (part.empty()) continue;
        if (part == "..") {
            cur = host_->ParentClip(cur);
            continue;
        }
        // Dot syntax inside one slash part.
        size_t j = 0;
        // After the last name j is one past the end of the part, which is what ends the loop; a
        // part that ends in a dot goes round once more with an empty name.
        while (cur && j <= part.size()) {
            size_t dot = part.find('.', j);
            if (dot == std::string::npos) dot = part.size();
            std::string name = part.substr(j, dot - j);
            j = dot + 1;
            if (name.empty()) continue;
            std::string key = Key(name);
            if (key == Key("_root")) {
                // The root is that of the starting clip, not of the one reached so far.
                cur = host_->RootOf(from);
            } else if (key == Key("_parent")) {
                cur = host_->ParentClip(cur);
            } else if (key == Key("this")) {
            } else if (key == Key("_global")) {
                cur = global;
            } else if (LevelClip(key, &cur)) {
            } else {
                Value v = Get(cur, name);
                // A variable may hold an object that is not a clip and the path goes on through
                // it, so the final result need not be a clip; a primitive value ends the path.
                cur = v.IsObject() ? v.o : nullptr;
            }
        }
    }
    return cur;
}

// Null for anything but a clip, buttons and text fields included, though these are on the stage as
// well.
Object* Vm::ClipOf(const Value& v)
{
    if (v.IsObject()) return v.o->kind == Object::Kind::Clip ? v.o : nullptr;
    return nullptr;
}

}  // namespace flash::avm
