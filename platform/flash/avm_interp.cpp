// The action interpreter: runs the bytes of an action block or function body. Every
// length, jump, register and constant index is checked; what is malformed ends the
// block. Each action costs steps of the run's budget by the time it takes: a jump one,
// an action on the stack or the registers a few (kPlainSteps), one that looks a name up or
// calls (kNamedSteps) many more.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/flash/avm_vm.h"
#include "platform/win/largepages.h"

namespace flash::avm {

namespace {

// Runs one block of bytecode on a value stack that lives only for that run, and resolves the
// variable names and paths the actions mention. Execute decodes an action, charges its steps, runs
// its case and moves to the next offset, which a jump, a function body or a caught exception can
// change. Names go through GetVariable and SetVariable, which split paths and walk the frame's
// scope list from the innermost object out to the timeline. The Frame carries what outlasts one
// action: scopes, registers, constant pool and current target. Malformed ends the block quietly,
// while Thrown carries a script's exception to the try regions.
struct Malformed {};

// An action that finds a variable, member, property, target or frame by name, or calls,
// takes as long as fifty jumps, and one that works on the stack and registers as long as
// four: costing them so keeps a step near the same time whatever a script does.
constexpr long kNamedSteps = 48;
constexpr long kPlainSteps = 4;

// These are flat prices. Work that grows with the data is charged apart from them, by SpendOnText
// for joined strings and SpendOnLink for each scope walked, so a new action whose cost depends on
// its input needs such a charge as well as an entry here.
constexpr long ActionSteps(uint8_t op)
{
    switch (op) {
    case 0x1C: case 0x1D:  // get and set variable
    case 0x22: case 0x23:  // get and set property
    case 0x3D: case 0x52: case 0x40: case 0x53:  // calls and constructions
    case 0x3C: case 0x41: case 0x3A: case 0x3B:  // define local, delete
    case 0x4E: case 0x4F:  // get and set member
    case 0x54: case 0x69: case 0x2B: case 0x2C:  // instanceof, extends, cast, implements
    case 0x20: case 0x8B: case 0x8C: case 0x9F: case 0x45: case 0x94:  // targets, labels, with
        return kNamedSteps;
    case 0x99: case 0x9D:  // jumps
        return 1;
    // An opcode missing from the lists above, even an unknown one that does nothing, still costs
    // kPlainSteps, so no byte runs for free.
    default:
        return kPlainSteps;
    }
}

// The operand bytes of one action.
class Operands {
public:
    // The range is one action's declared length, not the rest of the block, so a bad operand
    // cannot read into the action that follows. The bytes are not copied and must outlive the
    // reader.
    Operands(const uint8_t* p, size_t n) : p_(p), n_(n) {}
    bool More() const { return i_ < n_; }
    uint8_t U8()
    {
        if (i_ + 1 > n_) throw Malformed{};
        return p_[i_++];
    }
    // Low byte first: the bytes 34 12 give 0x1234. Both bytes are checked before either is read,
    // so a failed read leaves the position where it was.
    uint16_t U16()
    {
        if (i_ + 2 > n_) throw Malformed{};
        uint16_t v = static_cast<uint16_t>(p_[i_] | (p_[i_ + 1] << 8));
        i_ += 2;
        return v;
    }
    uint32_t U32()
    {
        // The low half is read in its own statement because the two U16 calls move the same
        // position; in a single expression their order would not be fixed. The bytes 78 56 34 12
        // give 0x12345678.
        uint32_t lo = U16();
        return lo | (uint32_t(U16()) << 16);
    }
    std::string Str()
    {
        // The terminator has to lie within this action's operands. With nothing left the search is
        // skipped and the read fails as malformed, just as it does for text without a zero byte.
        const void* end = i_ < n_ ? std::memchr(p_ + i_, 0, n_ - i_) : nullptr;
        if (!end) throw Malformed{};
        size_t len = static_cast<const uint8_t*>(end) - (p_ + i_);
        std::string s(reinterpret_cast<const char*>(p_ + i_), len);
        // Steps over the text and its zero byte, so the next read starts at the following operand.
        i_ += len + 1;
        return s;
    }

private:
    const uint8_t* p_;
    size_t n_;
    size_t i_ = 0;
};

// A With or Try region in force.
struct Region {
    bool isTry = false;
    // For a try the offsets are absolute and adjoining: the body is [begin, tryEnd), the catch
    // [tryEnd, catchEnd) and the finally [catchEnd, finallyEnd). A try at 100 with sizes 20, 10
    // and 5 has its ends at 120, 130 and 135.
    size_t begin = 0, tryEnd = 0, catchEnd = 0, finallyEnd = 0;  // With: [begin, tryEnd)
    // Depths of the scope list and value stack on entry. Leaving the region or catching in it cuts
    // back to them, which drops the with object and any half-used operands.
    size_t scopeSize = 0, stackSize = 0;
    bool hasCatch = false, hasFinally = false, catchInRegister = false;
    uint8_t catchRegister = 0;
    std::string catchName;
    int phase = 0;  // 0 try, 1 catch, 2 finally
    // Set when an exception enters the finally without having been caught: pending holds the
    // value, which is thrown again once the finally reaches its end.
    bool rethrow = false;
    Value pending;
};

// Characters of a text as the version counts them: UTF-16 units from version 6 on, bytes
// before (multi-byte: the system code page's double-byte characters as one).
struct Chars {
    std::u16string wide;
    std::vector<std::string> narrow;
    // Chosen once from the version, it decides which of the two containers is filled; the other
    // stays empty, so each method has to test it before touching either.
    bool utf16;
    Chars(const std::string& s, int version, bool multibyte) : utf16(version >= 6)
    {
        if (utf16) {
            wide = Utf8To16(s);
            return;
        }
        for (size_t i = 0; i < s.size();) {
            // A byte from 0x81 up takes its follower along, unless it is the last byte, which then
            // counts alone. The bytes 82 A0 41 make two characters when multibyte is set and three
            // when it is not.
            size_t n = multibyte && static_cast<unsigned char>(s[i]) >= 0x81 && i + 1 < s.size() ? 2 : 1;
            narrow.push_back(s.substr(i, n));
            i += n;
        }
    }
    size_t Size() const { return utf16 ? wide.size() : narrow.size(); }
    std::string Sub(size_t from, size_t count) const
    {
        if (from >= Size()) return "";
        // Cut to what remains after from, so a caller may pass a huge count to mean the rest of
        // the text. The check above keeps this subtraction from wrapping.
        count = std::min(count, Size() - from);
        if (utf16) return Utf16To8(wide.substr(from, count));
        std::string out;
        for (size_t i = from; i < from + count; ++i) out += narrow[i];
        return out;
    }
    // A two-byte character gives its first byte as the high half, so 82 A0 is 0x82A0, or 33440.
    // The casts to unsigned keep bytes above 0x7F from turning negative.
    uint32_t Code(size_t i) const
    {
        if (i >= Size()) return 0;
        if (utf16) return wide[i];
        const std::string& c = narrow[i];
        return c.size() == 2 ? (static_cast<unsigned char>(c[0]) << 8) | static_cast<unsigned char>(c[1])
                             : static_cast<unsigned char>(c[0]);
    }
};

// The reverse of Chars::Code: with multibyte before version 6, 33440 becomes the bytes 82 A0
// again. Codes too large are cut rather than refused: from version 6 on 65601 (0x10041) gives "A",
// and before it, without multibyte, 321 (0x141) gives "A" too.
std::string CharOf(uint32_t code, int version, bool multibyte)
{
    if (version >= 6) return Utf16To8(std::u16string(1, static_cast<char16_t>(code & 0xFFFF)));
    if (multibyte && code > 0xFF) return {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    return std::string(1, static_cast<char>(code & 0xFF));
}

}  // namespace

bool Vm::SplitPath(const std::string& name, std::string* path, std::string* var) const
{
    // A colon is tried before a dot and the last one counts, so "/a/b:x" splits into "/a/b" and
    // "x", and "a.b:c" into "a.b" and "c". The path may come out empty, as for ":x".
    size_t colon = name.rfind(':');
    if (colon != std::string::npos) {
        *path = name.substr(0, colon);
        *var = name.substr(colon + 1);
        return true;
    }
    size_t dot = name.rfind('.');
    // "a.b.c" splits into "a.b" and "c". A leading dot is no separator, and a name holding ".." is
    // left whole, since those dots step up a level in a slash path.
    if (dot != std::string::npos && dot > 0 && name.find("..") == std::string::npos) {
        *path = name.substr(0, dot);
        *var = name.substr(dot + 1);
        return true;
    }
    // Neither output has been written here, so callers may use path and var only after a true
    // result.
    return false;
}

Object* Vm::TimelineScope(Frame& f)
{
    // The timeline the code belongs to, or once it told another target, that target; a
    // target that names nothing leaves the main timeline.
    if (!f.told) return f.scope.empty() ? f.target : f.scope[0];
    return f.target ? f.target : host_->RootClip();
}

Object* Vm::PropertyScope(Frame& f, const std::string& name)
{
    // Display properties (_x, _target ...) and _parent are the current target's: in a
    // version 5 function the caller's, later the function's own timeline.
    std::string buf;
    // Needs a leading underscore and a known property name or _parent. An ordinary variable such
    // as "_count", if it is no clip property, still belongs to the timeline.
    if (name.empty() || name[0] != '_' || (ClipPropIndex(name) < 0 && !Is(KeyOf(name, buf), "_parent")))
        return TimelineScope(f);
    if (f.told && !f.target) return host_->RootClip();
    return f.target ? f.target : TimelineScope(f);
}

Value Vm::LookupName(Frame& f, const std::string& name, bool* found)
{
    std::string buf;
    const std::string& key = KeyOf(name, buf);
    *found = true;
    // The fixed names are answered before any scope is searched, so a variable called "this" or
    // "_root" held by a scope object cannot hide them.
    if (Is(key, "this")) return f.thisv;
    if (!key.empty() && key[0] == '_') {
        if (Is(key, "_global")) return Value::Obj(global);
        if (Is(key, "_root")) return Value::Obj(host_->RootOf(f.clip));
        if (Is(key, "_parent")) {
            Object* base = PropertyScope(f, name);
            // Starts from the told target if there is one, so _parent inside a tellTarget is the
            // target's parent; f.clip serves when no scope is known.
            return Value::Obj(host_->ParentClip(base ? base : f.clip));
        }
        Object* level = nullptr;
        if (LevelClip(key, &level)) return Value::Obj(level);
    }
    // From the innermost scope outward; the first that holds the name wins, even if its value is
    // undefined. That is why found is reported apart from the value.
    for (size_t i = f.scope.size(); i-- > 0;) {
        // The charge is given the distance from the innermost scope: with three scopes the calls
        // pass 0, 1 and 2. Code nested deep in with blocks or functions so pays for its long
        // searches.
        SpendOnLink(f.scope.size() - 1 - i);
        Object* o = i == 0 ? PropertyScope(f, name) : f.scope[i];
        Value v;
        if (Lookup(o, name, &v)) return v;
    }
    Value v;
    if (Lookup(global, name, &v)) return v;
    *found = false;
    return Value();
}

// Several bases are returned because the first holder of a name may not lead anywhere: an inner
// "a" can lack the "b" that an outer "a" has. GetVariable and SetVariable try them in order. The
// list is empty when nothing holds the name.
std::vector<Value> Vm::PathBases(Frame& f, const std::string& path)
{
    // The values of the path's first name: this, _root and the like have one; any other
    // name has one in each scope that holds it, innermost first, then in _global.
    const std::string first = path.substr(0, path.find('.'));
    const std::string key = Key(first);
    std::vector<Value> bases;
    Object* level = nullptr;
    // LevelClip serves only as a test here; LookupName finds the clip again. These names mean one
    // thing in any scope, so searching further would add nothing.
    if (Is(key, "this") || Is(key, "_global") || Is(key, "_root") || Is(key, "_parent") ||
        LevelClip(key, &level)) {
        bool found = false;
        bases.push_back(LookupName(f, first, &found));
        return bases;
    }
    for (size_t i = f.scope.size(); i-- > 0;) {
        SpendOnLink(f.scope.size() - 1 - i);
        Object* o = i == 0 ? TimelineScope(f) : f.scope[i];
        if (o && HasProperty(o, first)) bases.push_back(Get(o, first));
    }
    if (HasProperty(global, first)) bases.push_back(Get(global, first));
    return bases;
}

// v is already the value of the path's first name, so the walk begins after the first dot. For
// "a.b.c" it reads "b" from v and then "c" from that; a path without a dot returns v unchanged.
Value Vm::FollowPath(Value v, const std::string& path)
{
    // The members after the first name, while there are objects to hold them.
    size_t dot = path.find('.');
    while (dot != std::string::npos) {
        // A missing link ends the walk with an empty value, which tells the callers to try the
        // next base.
        if (v.IsNullish()) return Value();
        size_t next = path.find('.', dot + 1);
        v = GetMember(v, path.substr(dot + 1, next == std::string::npos ? std::string::npos : next - dot - 1));
        dot = next;
    }
    return v;
}

Value Vm::GetVariable(Frame& f, const std::string& name)
{
    std::string path, var;
    if (SplitPath(name, &path, &var)) {
        Object* base = nullptr;
        // Only dotted paths are looked up through the scopes. An empty path, or one with a slash,
        // names a clip and goes to ResolveTarget below.
        if (!path.empty() && path[0] != '/' && path.find('/') == std::string::npos) {
            // "a.b.c": the first scope where the path reaches an object gives the variable;
            // failing that, the first where it reaches anything.
            Value fallback;
            bool haveFallback = false;
            for (const Value& base : PathBases(f, path)) {
                Value v = FollowPath(base, path);
                // An object beats a primitive found further in: if an inner scope has a = 5 and an
                // outer one has a as an object, "a.b" reads b from the outer. The primitive is
                // kept as a fallback, since texts and numbers can have members too.
                if (v.IsObject()) return GetMember(v, var);
                if (!v.IsNullish() && !haveFallback) fallback = v, haveFallback = true;
            }
            return haveFallback ? GetMember(fallback, var) : Value();
        }
        base = ResolveTarget(f.target ? f.target : f.clip, path);
        return base ? Get(base, var) : Value();
    }
    // A slash path with no variable part stands for the clip itself. This has to come after
    // SplitPath, which takes "/a/b:x" as a variable of the clip "/a/b".
    if (name.find('/') != std::string::npos) return Value::Obj(ResolveTarget(f.target ? f.target : f.clip, name));
    bool found = false;
    return LookupName(f, name, &found);
}

Value Vm::GetVariableAt(Object* clip, const std::string& name)
{
    // A throwaway frame with the clip as its target, its this and its sole scope, so outside
    // callers get the same path rules as scripts do. SetVariableAt builds the same frame for
    // writing.
    Frame f;
    f.clip = f.target = clip;
    f.thisv = Value::Obj(clip);
    f.scope.push_back(clip);
    return GetVariable(f, name);
}

void Vm::SetVariableAt(Object* clip, const std::string& name, Value v)
{
    Frame f;
    f.clip = f.target = clip;
    f.thisv = Value::Obj(clip);
    f.scope.push_back(clip);
    SetVariable(f, name, std::move(v));
}

void Vm::SetVariable(Frame& f, const std::string& name, Value v)
{
    std::string path, var;
    if (SplitPath(name, &path, &var)) {
        if (!path.empty() && path[0] != '/' && path.find('/') == std::string::npos) {
            // The first scope where the path reaches a value takes it (a value that is no
            // object takes nothing).
            for (const Value& base : PathBases(f, path)) {
                Value o = FollowPath(base, path);
                // Unlike GetVariable, this does not prefer objects: the first base whose path ends
                // in anything but null or undefined takes the value, and the search stops there.
                // If no base does, the assignment is dropped.
                if (o.IsNullish()) continue;
                SetMember(o, var, std::move(v));
                return;
            }
            return;
        }
        if (Object* base = ResolveTarget(f.target ? f.target : f.clip, path)) Set(base, var, std::move(v));
        return;
    }
    // Stops before index 0, which is handled after the loop. Only a scope that already has the
    // name is written, so assigning to an unknown name inside a function creates it on the
    // timeline and not as a local.
    for (size_t i = f.scope.size(); i-- > 1;) {
        SpendOnLink(f.scope.size() - 1 - i);
        Object* o = f.scope[i];
        if (o && HasProperty(o, name)) {
            Set(o, name, std::move(v));
            return;
        }
    }
    // PropertyScope sends display properties such as _x to the current target and everything else
    // to the timeline.
    Set(PropertyScope(f, name), name, std::move(v));
}

// Returns the value of a return action, or an empty Value when the block ends in another way. A
// script exception with no try to take it passes through to the caller, and so do the aborts
// raised for a stack or string that grew too large.
Value Vm::Execute(Frame& f)
{
    if (!f.code.bytes) return Value();
    // Puts the previous running_ back on every way out, exceptions included. Calls nest, so
    // without it running_ would keep pointing at a frame that is gone.
    struct Running {
        Frame*& running;
        Frame* outer;
        ~Running() { running = outer; }
    } running{running_, running_};
    running_ = &f;
    const uint8_t* b = f.code.bytes->data();
    // Held to both the block's own end and the bytes that exist; every later bound is tested
    // against this end, so reads through b stay inside the buffer.
    const size_t end = std::min(f.code.end, f.code.bytes->size());
    size_t pc = f.code.start;
    std::vector<Value> st;
    std::vector<Region> regions;

    // An empty stack gives an empty Value, not an error, so actions that find too few operands
    // still run, with undefined in the gaps.
    auto pop = [&]() -> Value {
        if (st.empty()) return Value();
        Value v = std::move(st.back());
        st.pop_back();
        return v;
    };
    auto push = [&](Value v) {
        if (st.size() >= kMaxStack) throw Abort{"the stack grew too deep"};
        st.push_back(std::move(v));
    };
    // A popped value as text, taken without a copy when it is a string.
    auto popText = [&]() -> std::string {
        // Moving out of v is allowed because the value has already left the stack; anything else
        // is converted by ToString.
        Value v = pop();
        return v.type == Value::String ? std::move(v.s).Take() : ToString(v);
    };
    auto popCount = [&]() -> size_t {
        double n = ToNumber(pop());
        // Written as a negation so that NaN counts as 0 along with zero and negatives. The limit
        // is the stack's depth after the count itself was popped: a count of 1000 above three
        // values becomes 3, and 2.7 becomes 2.
        if (!(n > 0)) return 0;
        return static_cast<size_t>(std::min<double>(n, static_cast<double>(st.size())));
    };
    auto popArgs = [&](size_t n) {
        std::vector<Value> args;
        args.reserve(n);
        // The first argument is the one pushed last, so args[0] comes from the top of the stack.
        // Array building in 0x42 relies on the same order.
        for (size_t i = 0; i < n; ++i) args.push_back(pop());
        return args;
    };
    // Booleans of the comparisons: numbers in version 4.
    auto truth = [&](bool v) { return version_ <= 4 ? Value::Num(v ? 1 : 0) : Value::Bool(v); };
    // For actions that need some clip even when the target names nothing. The plain timeline
    // actions test f.target instead, and so do nothing in that state.
    auto timeline = [&]() { return f.target ? f.target : f.clip; };
    auto targetOf = [&](const Value& v) -> Object* {
        // An object that is no clip gives null rather than being read as a path; callers test for
        // null. Text is resolved relative to the current timeline, and empty text is that
        // timeline.
        if (v.IsObject()) return v.o->kind == Object::Kind::Clip ? v.o : nullptr;
        std::string path = ToString(v);
        if (path.empty()) return timeline();
        return ResolveTarget(timeline(), path);
    };
    // var (and a named function) in a function makes a local, unless the name is a path;
    // outside functions it sets the name as an assignment does (into a with object that
    // has it, a path's target, or the timeline).
    auto defineLocal = [&](const std::string& name, Value v) {
        if (!f.activation) {
            SetVariable(f, name, std::move(v));
        } else if (name.find_first_of("/:.") == std::string::npos) {
            f.activation->Put(Key(name), name, std::move(v));
        }
    };

    try {
        // The two try blocks differ in reach: the outer one lets a damaged action end the block,
        // while the one inside the loop turns a script's exception into a new offset and lets the
        // loop go on.
        while (pc < end) {
            size_t next = pc;
            try {
            // Leave regions that pc is no longer in; a try's end goes on to its finally.
            bool moved = false;
            // Run before every action, because a jump can leave several regions at once. The
            // innermost region is last, and the first one that still contains pc ends the search,
            // as those outside it were entered earlier.
            while (!regions.empty()) {
                Region& r = regions.back();
                if (!r.isTry) {
                    if (pc >= r.begin && pc < r.tryEnd) break;
                    // Takes the with object off again. The min keeps resize from ever growing the
                    // list, which would add null scopes.
                    f.scope.resize(std::min(f.scope.size(), r.scopeSize));
                    regions.pop_back();
                    continue;
                }
                if (r.phase == 0 && pc >= r.begin && pc < r.tryEnd) break;
                if (r.phase == 1 && pc >= r.tryEnd && pc < r.catchEnd) break;
                if (r.phase == 2 && pc >= r.catchEnd && pc < r.finallyEnd) break;
                // Reached when the body or the catch ran to its end. With ends at 120, 130 and
                // 135, arriving at 120 moves pc to 130, over the catch, and phase 2 then keeps the
                // region until 135.
                if (r.phase < 2 && r.hasFinally && (pc == r.tryEnd || pc == r.catchEnd)) {
                    r.phase = 2;
                    pc = r.catchEnd;
                    moved = true;
                    continue;
                }
                // The body ended normally and there is no finally, so the catch code must be
                // stepped over: it lies directly behind the body and would otherwise run.
                if (r.phase == 0 && pc == r.tryEnd) pc = r.finallyEnd, moved = true;
                bool rethrow = r.rethrow && r.phase == 2 && pc == r.finallyEnd;
                // Copied before the pop, because r refers to the element that pop_back destroys.
                // The region must also be gone before the throw, or the handler below would meet
                // it again.
                Value pending = r.pending;
                regions.pop_back();
                if (rethrow) throw Thrown{pending};
            }
            next = pc;
            // pc has changed without an action running, so the loop's bound has to be tested
            // again. The continue also skips pc = next at the bottom, which is not needed here.
            if (moved) continue;
            if (pc >= end) break;
            const uint8_t op = b[pc];
            // Charged before the action runs, so a loop that only jumps still uses up the budget.
            Spend(ActionSteps(op));
            if (op == 0) break;
            size_t len = 0, data = pc + 1;
            // Opcodes from 0x80 up carry a 16-bit length, low byte first, and then that many
            // operand bytes; smaller ones are a single byte. For 96 05 00 at pc the data starts at
            // pc + 3 and the next action at pc + 8.
            if (op >= 0x80) {
                if (pc + 3 > end) break;
                len = b[pc + 1] | (b[pc + 2] << 8);
                data = pc + 3;
                if (data + len > end) break;
            }
            // The next action follows from the declared length, not from how much a case reads, so
            // leftover operand bytes are skipped. Cases that jump or step over a body change next,
            // never pc.
            next = data + len;
            Operands in(b + data, len);
                switch (op) {
                // ---- timeline actions of the first model
                case 0x04:
                    if (f.target) host_->Step(f.target, 1);
                    break;
                case 0x05:
                    if (f.target) host_->Step(f.target, -1);
                    break;
                case 0x06:
                    if (f.target) host_->SetPlaying(f.target, true);
                    break;
                case 0x07:
                    if (f.target) host_->SetPlaying(f.target, false);
                    break;
                case 0x08:
                    host_->ToggleQuality();
                    break;
                case 0x09:
                    host_->StopSounds();
                    break;
                case 0x81: {
                    uint16_t frame = in.U16();
                    if (f.target) host_->Goto(f.target, frame, -1);
                    break;
                }
                case 0x83: {
                    std::string url = in.Str();
                    std::string window = in.Str();
                    host_->GetUrl(timeline(), url, window, 0, false, false);
                    break;
                }
                case 0x8A:
                case 0x8D: {
                    int frame = 0;
                    uint8_t skip = 0;
                    Object* clip = f.target;
                    if (op == 0x8A) {
                        frame = in.U16();
                        skip = in.U8();
                    } else {
                        skip = in.U8();
                        Value v = pop();
                        clip = timeline();
                        frame = v.type == Value::String ? host_->FrameOfLabel(clip, v.s)
                                                        : static_cast<int>(ToInteger(v)) - 1;
                    }
                    // The whole movie is here: only frames beyond its end are never loaded.
                    if (clip && frame >= host_->TotalFrames(clip)) {
                        // The skip counts whole actions, not bytes, so each one is measured: one
                        // byte below 0x80, otherwise three plus its length. A skip of 2 over 07
                        // and 81 02 00 05 00 moves next by 1 + 5 = 6.
                        for (uint8_t k = 0; k < skip && next < end; ++k) {
                            uint8_t c = b[next];
                            if (c < 0x80) {
                                ++next;
                            } else {
                                if (next + 3 > end) break;
                                next += 3 + (b[next + 1] | (b[next + 2] << 8));
                            }
                        }
                    }
                    break;
                }
                case 0x8B: {
                    std::string name = in.Str();
                    // An empty name goes back to the frame's own clip. told stays set even then,
                    // so from here on TimelineScope follows f.target and not scope[0].
                    f.target = name.empty() ? f.clip : ResolveTarget(f.clip, name);
                    f.told = true;
                    break;
                }
                case 0x8C: {
                    std::string label = in.Str();
                    if (f.target) host_->GotoLabel(f.target, label, -1);
                    break;
                }
                // ---- stack and arithmetic
                case 0x96:
                    // One action can push many values, each with its own type byte, until its
                    // operands run out.
                    while (in.More()) {
                        uint8_t type = in.U8();
                        switch (type) {
                        case 0: push(Value::Str(in.Str())); break;
                        case 1: {
                            uint32_t bits = in.U32();
                            float fl;
                            // The bits are copied and not cast through a pointer, which would
                            // break the aliasing rules.
                            std::memcpy(&fl, &bits, 4);
                            push(Value::Num(fl));
                            break;
                        }
                        case 2: push(Value::NullValue()); break;
                        case 3: push(Value()); break;
                        case 4: {
                            uint8_t r = in.U8();
                            push(r < f.regs.size() ? f.regs[r] : Value());
                            break;
                        }
                        case 5: push(Value::Bool(in.U8() != 0)); break;
                        case 6: {
                            // The two halves of a double come high word first, though each word is
                            // itself low byte first: 1.0 is stored as 00 00 F0 3F 00 00 00 00,
                            // giving hi = 0x3FF00000 and lo = 0.
                            uint64_t hi = in.U32(), lo = in.U32();
                            uint64_t bits = (hi << 32) | lo;
                            double d;
                            std::memcpy(&d, &bits, 8);
                            push(Value::Num(d));
                            break;
                        }
                        // The cast to signed matters: FF FF FF FF is -1, not 4294967295.
                        case 7: push(Value::Num(static_cast<int32_t>(in.U32()))); break;
                        case 8:
                        case 9: {
                            size_t i = type == 8 ? in.U8() : in.U16();
                            // An index past the pool, or no pool at all, still pushes an empty
                            // Value, so the number of values on the stack stays as the following
                            // actions expect.
                            push(f.pool && i < f.pool->size() ? Value::Str((*f.pool)[i]) : Value());
                            break;
                        }
                        default:
                            // The size of an unknown type is unknown too, so the rest of the
                            // operands cannot be read and the block ends.
                            throw Malformed{};
                        }
                    }
                    break;
                case 0x17:
                    pop();
                    break;
                case 0x0A:
                case 0x0B:
                case 0x0C:
                case 0x0D: {
                    // The right operand is on top and is popped first, here and in the other
                    // two-operand actions; declarators run left to right, so the order is fixed.
                    // Pushing 7 and then 2 and subtracting gives 5.
                    double y = ToNumber(pop()), x = ToNumber(pop());
                    if (op == 0x0A) push(Value::Num(x + y));
                    if (op == 0x0B) push(Value::Num(x - y));
                    if (op == 0x0C) push(Value::Num(x * y));
                    if (op == 0x0D) {
                        // Version 4 gets a text in place of a number. Later versions keep the
                        // floating-point result, an infinity, or NaN for 0 / 0.
                        if (y == 0 && version_ <= 4) {
                            push(Value::Str("#ERROR#"));
                        } else {
                            push(Value::Num(x / y));
                        }
                    }
                    break;
                }
                case 0x0E: {
                    double y = ToNumber(pop()), x = ToNumber(pop());
                    push(truth(x == y));
                    break;
                }
                case 0x0F: {
                    double y = ToNumber(pop()), x = ToNumber(pop());
                    push(truth(x < y));
                    break;
                }
                case 0x10: {
                    // Both operands are popped and converted before they are combined.
                    // Short-circuiting is left to the script's own jumps; skipping a pop here
                    // would leave a value on the stack.
                    bool y = ToBoolean(pop()), x = ToBoolean(pop());
                    push(truth(x && y));
                    break;
                }
                case 0x11: {
                    bool y = ToBoolean(pop()), x = ToBoolean(pop());
                    push(truth(x || y));
                    break;
                }
                case 0x12:
                    push(truth(!ToBoolean(pop())));
                    break;
                case 0x13: {
                    std::string y = ToString(pop()), x = ToString(pop());
                    push(truth(x == y));
                    break;
                }
                case 0x29: {
                    std::string y = ToString(pop()), x = ToString(pop());
                    // Compared byte by byte and not by number or language: "10" comes before "9",
                    // and "B" before "a".
                    push(truth(x < y));
                    break;
                }
                case 0x68: {
                    std::string y = ToString(pop()), x = ToString(pop());
                    push(truth(x > y));
                    break;
                }
                case 0x14:
                case 0x31:
                    push(Value::Num(static_cast<double>(Chars(ToString(pop()), version_, op == 0x31).Size())));
                    break;
                case 0x21: {
                    const Value b = pop(), a = pop();
                    std::string heldA, heldB;
                    // A string operand is used in place, and the held texts are filled only for
                    // values that need converting. Both references stay valid because a, b and the
                    // held texts live to the end of the case.
                    const std::string& x = a.type == Value::String ? a.s.str() : (heldA = ToString(a));
                    const std::string& y = b.type == Value::String ? b.s.str() : (heldB = ToString(b));
                    // Tested and paid for before any memory is taken, so a script that keeps
                    // doubling a string is stopped before the large allocation.
                    if (x.size() + y.size() > kMaxStringBytes) throw Abort{"a string grew too long"};
                    SpendOnText(x.size() + y.size());
                    std::string sum;
                    // Reserving the full length means the appends do not move the text, and it
                    // gives Populate the buffer the text will really use.
                    sum.reserve(x.size() + y.size());
                    largepages::Populate(sum.data(), x.size() + y.size());
                    push(Value::Str(std::move(sum.append(x).append(y))));
                    break;
                }
                case 0x15:
                case 0x35: {
                    double count = ToInteger(pop()), index = ToInteger(pop());
                    Chars s(ToString(pop()), version_, op == 0x35);
                    // The index counts from 1 and values below that start at the beginning. For
                    // "hello" with index 2 and count 3, from is 1 and the result "ell".
                    double from = std::max(0.0, index - 1);
                    // A negative count means the rest of the text. The size is larger than needed
                    // unless from is 0, but Sub cuts it to what remains.
                    if (count < 0) count = static_cast<double>(s.Size());
                    push(Value::Str(from >= s.Size() ? "" : s.Sub(static_cast<size_t>(from), static_cast<size_t>(std::min(count, 1e9)))));
                    break;
                }
                case 0x18:
                    push(Value::Num(ToInt32(ToNumber(pop()))));
                    break;
                case 0x32:
                case 0x36: {
                    Chars s(ToString(pop()), version_, op == 0x36);
                    push(Value::Num(s.Size() ? s.Code(0) : 0));
                    break;
                }
                case 0x33:
                case 0x37:
                    push(Value::Str(CharOf(ToUint32(ToNumber(pop())), version_, op == 0x37)));
                    break;
                case 0x99:
                case 0x9D: {
                    // The offset is signed and counts from the end of the jump action. A jump at
                    // 10 is five bytes long, so next is 15, and an offset of -5 leads back to the
                    // jump itself.
                    int16_t offset = static_cast<int16_t>(in.U16());
                    if (op == 0x9D && !ToBoolean(pop())) break;
                    long to = static_cast<long>(next) + offset;
                    // The target must stay inside this block; landing exactly on end is allowed
                    // and finishes it. The signed type lets a target below zero be seen as such
                    // rather than wrap.
                    if (to < static_cast<long>(f.code.start) || to > static_cast<long>(end)) return Value();
                    next = static_cast<size_t>(to);
                    break;
                }
                case 0x9E: {
                    Value v = pop();
                    Object* clip = timeline();
                    int frame = -1;
                    if (v.type == Value::String) {
                        std::string s = v.s, path, label;
                        size_t colon = s.rfind(':');
                        if (colon != std::string::npos) {
                            clip = ResolveTarget(clip, s.substr(0, colon));
                            s = s.substr(colon + 1);
                        }
                        double n = TextToNumber(s, 5);
                        // Text that reads as a number is a frame number counted from 1, while the
                        // host counts from 0: "3" becomes frame 2. Other text is a label. A colon
                        // before it names the clip, as in "menu:3".
                        frame = std::isnan(n) ? (clip ? host_->FrameOfLabel(clip, s) : -1) : static_cast<int>(n) - 1;
                    } else {
                        frame = static_cast<int>(ToInteger(v)) - 1;
                    }
                    if (clip && frame >= 0) host_->CallFrame(clip, frame);
                    break;
                }
                case 0x1C:
                    push(GetVariable(f, popText()));
                    break;
                case 0x1D: {
                    // Popped in its own statement because the value lies above the name; both pops
                    // inside one argument list could run in either order.
                    Value v = pop();
                    SetVariable(f, popText(), std::move(v));
                    break;
                }
                case 0x9A: {
                    uint8_t flags = in.U8();
                    std::string window = ToString(pop());
                    std::string url = ToString(pop());
                    // Read from the low bit up: the method in bits 0-1, the load-target flag in
                    // bit 6, the load-variables flag in bit 7.
                    host_->GetUrl(timeline(), url, window, flags & 3, flags & 0x40, flags & 0x80);
                    break;
                }
                case 0x9F: {
                    uint8_t flags = in.U8();
                    // The bias is present in the operands only when bit 1 is set, and is added
                    // after the frame number was made zero-based: frame 5 with a bias of 10 goes
                    // to 14.
                    int bias = (flags & 2) ? in.U16() : 0;
                    int play = (flags & 1) ? 1 : 0;
                    Value v = pop();
                    Object* clip = timeline();
                    if (v.type == Value::String) {
                        std::string s = v.s;
                        size_t colon = s.rfind(':');
                        if (colon != std::string::npos) {
                            clip = ResolveTarget(clip, s.substr(0, colon));
                            s = s.substr(colon + 1);
                        }
                        double n = TextToNumber(s, 5);
                        if (!clip) break;
                        if (std::isnan(n)) {
                            host_->GotoLabel(clip, s, play);
                        } else {
                            host_->Goto(clip, static_cast<int>(n) - 1 + bias, play);
                        }
                    } else if (clip) {
                        double n = ToNumber(v);
                        // NaN does nothing, and the number is limited before the cast because
                        // converting a double outside the range of int is undefined.
                        if (!std::isnan(n)) host_->Goto(clip, static_cast<int>(std::max(-1.0, std::min(n, 1e6))) - 1 + bias, play);
                    }
                    break;
                }
                case 0x20: {
                    // tellTarget of an undefined value names no clip: timeline actions do nothing.
                    Value v = pop();
                    f.target = v.IsUndefined() ? nullptr : targetOf(v);
                    f.told = true;
                    break;
                }
                case 0x22: {
                    int index = static_cast<int>(ToInteger(pop()));
                    Object* clip = targetOf(pop());
                    // A value is pushed even for a missing clip or an index out of range, so the
                    // reading expression always finds its operand.
                    push(clip && index >= 0 && index < PropCount ? Get(clip, ClipPropName(index)) : Value());
                    break;
                }
                case 0x23: {
                    Value v = pop();
                    int index = static_cast<int>(ToInteger(pop()));
                    Object* clip = targetOf(pop());
                    if (clip && index >= 0 && index < PropCount) Set(clip, ClipPropName(index), std::move(v));
                    break;
                }
                case 0x24: {
                    double depth = ToNumber(pop());
                    std::string name = ToString(pop());
                    Object* source = targetOf(pop());
                    if (source && !std::isnan(depth)) host_->CloneClip(source, name, static_cast<int>(depth));
                    break;
                }
                case 0x25:
                    if (Object* clip = targetOf(pop())) host_->RemoveClip(clip);
                    break;
                case 0x27: {
                    Object* clip = targetOf(pop());
                    bool lock = ToBoolean(pop());
                    // The rectangle is on the stack only when this flag is true. It is popped from
                    // the last element to the first, and even if the clip is missing, so later
                    // actions find the stack as they left it.
                    bool constrain = ToBoolean(pop());
                    double box[4];
                    if (constrain) {
                        box[3] = ToNumber(pop()), box[2] = ToNumber(pop());
                        box[1] = ToNumber(pop()), box[0] = ToNumber(pop());
                    }
                    if (clip) host_->StartDrag(clip, lock, constrain ? box : nullptr);
                    break;
                }
                case 0x28:
                    host_->StopDrag();
                    break;
                case 0x26:
                    Trace(pop());
                    break;
                case 0x34:
                    push(Value::Num(std::floor(host_->Timer())));
                    break;
                case 0x30: {
                    double max = ToInt32(ToNumber(pop()));
                    // With Random() at 0.37 and a limit of 10 this gives 3. Zero and negative
                    // limits give 0.
                    push(Value::Num(max > 0 ? std::floor(Random() * max) : 0));
                    break;
                }
                // ---- the fifth version's objects
                case 0x3D: {
                    std::string name = popText();
                    // The count is popped before the arguments, and all of them before the name is
                    // looked up. The function receives the current timeline as its this.
                    std::vector<Value> args = popArgs(popCount());
                    Value fn = GetVariable(f, name);
                    push(Call(fn, Value::Obj(timeline()), args));
                    break;
                }
                case 0x52: {
                    Value nameValue = pop();
                    Value obj = pop();
                    std::vector<Value> args = popArgs(popCount());
                    std::string name = nameValue.IsUndefined() ? "" : ToString(nameValue);
                    if (obj.IsObject() && obj.o->kind == Object::Kind::Super) {
                        Object* s = obj.o;
                        Object* from = s->related;
                        // An empty name is a call of the parent's constructor. __constructor__ is
                        // the link that the extends action (0x69) stores on the prototype;
                        // constructor is the substitute when that holds no object.
                        Value fn = name.empty() ? Get(from, "__constructor__") : Get(from, name);
                        if (name.empty() && !fn.IsObject()) fn = Get(from, "constructor");
                        if (fn.IsObject() && fn.o->IsCallable() && !fn.o->fn->native) {
                            // The method runs on the original object, s->self, not on the super
                            // object. It is handed from->proto, one link further up the chain than
                            // where this lookup started.
                            push(CallScript(fn.o, s->self, args, from ? from->proto : nullptr));
                        } else {
                            push(Call(fn, s->self, args));
                        }
                    } else if (name.empty()) {
                        // With no name, the popped object is itself the function, called with an
                        // empty this.
                        push(Call(obj, Value(), args));
                    } else {
                        Value fn = GetMember(obj, name);
                        // A script's method of a string, number or truth value sees it boxed.
                        const bool primitive = obj.type == Value::String || obj.type == Value::Number ||
                                               obj.type == Value::Boolean;
                        // Only script functions get the boxed object. Native ones receive the
                        // primitive as it is, through the other branch.
                        if (primitive && fn.IsObject() && fn.o->IsCallable() && !fn.o->fn->native) {
                            push(Call(fn, Value::Obj(ToObject(obj)), args));
                        } else {
                            push(Call(fn, obj, args));
                        }
                    }
                    break;
                }
                case 0x88: {
                    uint16_t count = in.U16();
                    // A new pool is built each time and not added to the old one, because
                    // functions defined earlier keep the pool they were made with (d->pool). It is
                    // installed only after all strings have been read.
                    auto pool = std::make_shared<std::vector<std::string>>();
                    for (uint16_t i = 0; i < count; ++i) pool->push_back(in.Str());
                    f.pool = std::move(pool);
                    break;
                }
                case 0x9B:
                case 0x8E: {
                    auto d = std::make_unique<FunctionData>();
                    d->name = in.Str();
                    uint16_t params = in.U16();
                    if (op == 0x8E) {
                        d->second = true;
                        // Only the 0x8E form has a register count, flags and a register number
                        // before each parameter name, so these reads must keep to the order of the
                        // operands. The body size comes last in both forms.
                        d->registerCount = in.U8();
                        d->flags = in.U16();
                    }
                    for (uint16_t i = 0; i < params; ++i) {
                        if (op == 0x8E) d->paramRegisters.push_back(in.U8());
                        d->params.push_back(in.Str());
                    }
                    size_t size = in.U16();
                    if (next + size > end) return Value();
                    // The body lies right behind this action and is kept as absolute offsets into
                    // the same bytes. It is not run now: next is moved over it below.
                    d->code = Code{f.code.bytes, next, next + size};
                    // A function belongs to the timeline of the code that defines it, even
                    // inside a tellTarget.
                    d->scope = f.scope;
                    d->baseClip = f.clip;
                    d->origin = f.origin;
                    d->pool = f.pool;
                    Object* fn = NewFunction(nullptr, d->name);
                    fn->fn = std::move(d);
                    Object* proto = NewObject();
                    // Function and prototype point at each other, both hidden from enumeration by
                    // DontEnum; objects constructed later reach the function through that link.
                    proto->Put(Key("constructor"), "constructor", Value::Obj(fn), DontEnum);
                    fn->Put(Key("prototype"), "prototype", Value::Obj(proto), DontEnum);
                    next += size;
                    // The name is read through fn because d gave up its contents in the move. Only
                    // a nameless function leaves a value on the stack; a named one is stored under
                    // its name.
                    if (fn->fn->name.empty()) {
                        push(Value::Obj(fn));
                    } else {
                        defineLocal(fn->fn->name, Value::Obj(fn));
                    }
                    break;
                }
                case 0x3C: {
                    Value v = pop();
                    defineLocal(ToString(pop()), std::move(v));
                    break;
                }
                case 0x41: {
                    std::string name = ToString(pop());
                    if (f.activation) {
                        // A declaration without a value must not wipe one that exists, so the name
                        // is created only if it is absent.
                        if (!f.activation->Find(Key(name))) f.activation->Put(Key(name), name, Value());
                    } else if (!HasOwn(timeline(), name)) {
                        Set(timeline(), name, Value());
                    }
                    break;
                }
                case 0x3A: {
                    std::string name = ToString(pop());
                    Value obj = pop();
                    push(Value::Bool(obj.IsObject() && Delete(obj.o, name)));
                    break;
                }
                case 0x3B: {
                    std::string name = ToString(pop());
                    bool done = false;
                    for (size_t i = f.scope.size(); i-- > 0 && !done;) {
                        SpendOnLink(f.scope.size() - 1 - i);
                        Object* o = i == 0 ? TimelineScope(f) : f.scope[i];
                        // Setting i to 0 ends the search at the first scope that owns the name,
                        // even if Delete refused it, so a variable further out with the same name
                        // is left alone. The pushed result then says false.
                        if (o && HasOwn(o, name)) done = Delete(o, name), i = 0;
                    }
                    push(Value::Bool(done));
                    break;
                }
                case 0x46:
                case 0x55: {
                    Value v = pop();
                    if (op == 0x46) v = GetVariable(f, ToString(v));
                    // The null goes in first and marks the end for the loop that consumes the
                    // names. An object with names a and b leaves null, b, a with a on top, and a
                    // value that is no object leaves just the null.
                    push(Value::NullValue());
                    // The newest name on top: popped first.
                    if (v.IsObject()) {
                        std::vector<std::string> names = EnumerableNames(v.o);
                        for (auto it = names.rbegin(); it != names.rend(); ++it) push(Value::Str(*it));
                    }
                    break;
                }
                case 0x49: {
                    Value y = pop(), x = pop();
                    push(Value::Bool(LooseEquals(x, y)));
                    break;
                }
                case 0x66: {
                    Value y = pop(), x = pop();
                    push(Value::Bool(StrictEquals(x, y)));
                    break;
                }
                case 0x4E: {
                    std::string name = popText();
                    Value obj = pop();
                    push(GetMember(obj, name));
                    break;
                }
                case 0x4F: {
                    Value v = pop();
                    std::string name = popText();
                    Value obj = pop();
                    SetMember(obj, name, std::move(v));
                    break;
                }
                case 0x42: {
                    size_t n = popCount();
                    push(Value::Obj(NewArray(popArgs(n))));
                    break;
                }
                case 0x43: {
                    size_t n = popCount();
                    Object* o = NewObject();
                    // The count is of pairs, each with the value above its name. Pairs come off
                    // last first, so if a name occurs twice the pair pushed first is the one set
                    // last.
                    for (size_t i = 0; i < n; ++i) {
                        Value v = pop();
                        Set(o, ToString(pop()), std::move(v));
                    }
                    push(Value::Obj(o));
                    break;
                }
                case 0x53: {
                    Value nameValue = pop();
                    Value obj = pop();
                    std::vector<Value> args = popArgs(popCount());
                    std::string name = nameValue.IsUndefined() ? "" : ToString(nameValue);
                    // With an empty name the popped object is the constructor itself; otherwise it
                    // is looked up as a member of that object.
                    push(Construct(name.empty() ? obj : GetMember(obj, name), args));
                    break;
                }
                case 0x40: {
                    std::string name = popText();
                    std::vector<Value> args = popArgs(popCount());
                    push(Construct(GetVariable(f, name), args));
                    break;
                }
                case 0x45: {
                    Value v = pop();
                    // Text fields and buttons have their path too.
                    Object* clip = v.IsObject() && v.o->OnStage() ? v.o : nullptr;
                    push(clip ? Value::Str(host_->TargetPath(clip)) : Value());
                    break;
                }
                case 0x94: {
                    size_t size = in.U16();
                    Value v = pop();
                    if (next + size > end) return Value();
                    Region r;
                    r.begin = next;
                    r.tryEnd = next + size;
                    // Noted before the object is added, so that cutting the list back to this size
                    // removes it. A value that is no object adds neither scope nor region, and the
                    // body runs as plain code.
                    r.scopeSize = f.scope.size();
                    if (v.IsObject()) {
                        f.scope.push_back(v.o);
                        regions.push_back(r);
                    }
                    break;
                }
                case 0x4A:
                    push(Value::Num(ToNumber(pop())));
                    break;
                case 0x4B:
                    push(MakeString(ToString(pop())));
                    break;
                case 0x44:
                    push(Value::Str(TypeOf(pop())));
                    break;
                case 0x47: {
                    Value y = pop(), x = pop();
                    push(Add(x, y));
                    break;
                }
                case 0x48: {
                    Value y = pop(), x = pop();
                    push(LessThan(x, y));
                    break;
                }
                case 0x67: {
                    Value y = pop(), x = pop();
                    // The operands are swapped, so x > y is worked out as y < x and both
                    // comparisons share the same conversion rules.
                    push(LessThan(y, x));
                    break;
                }
                case 0x3F: {
                    double y = ToNumber(pop()), x = ToNumber(pop());
                    // The result takes the sign of the left operand: -7 and 3 give -1. A zero
                    // divisor gives NaN.
                    push(Value::Num(std::fmod(x, y)));
                    break;
                }
                case 0x60:
                case 0x61:
                case 0x62:
                case 0x63:
                case 0x64:
                case 0x65: {
                    double y = ToNumber(pop()), x = ToNumber(pop());
                    int32_t a = ToInt32(x), bb = ToInt32(y);
                    // Shift counts wrap at 32, so 33 shifts by 1; a larger shift of a 32-bit value
                    // would be undefined in C++.
                    uint32_t shift = ToUint32(y) & 31;
                    switch (op) {
                    case 0x60: push(Value::Num(a & bb)); break;
                    case 0x61: push(Value::Num(a | bb)); break;
                    case 0x62: push(Value::Num(a ^ bb)); break;
                    // Shifted as unsigned so that bits leaving at the top cause no signed
                    // overflow, then read as signed again: 1 shifted by 31 gives -2147483648.
                    case 0x63: push(Value::Num(static_cast<int32_t>(static_cast<uint32_t>(a) << shift))); break;
                    case 0x64: push(Value::Num(a >> shift)); break;
                    // The unsigned right shift fills with zeros: -1 shifted by 28 gives 15, where
                    // the signed shift above would give -1.
                    default: push(Value::Num(ToUint32(x) >> shift)); break;
                    }
                    break;
                }
                case 0x50:
                    push(Value::Num(ToNumber(pop()) + 1));
                    break;
                case 0x51:
                    push(Value::Num(ToNumber(pop()) - 1));
                    break;
                case 0x4C:
                    push(st.empty() ? Value() : st.back());
                    break;
                case 0x4D:
                    if (st.size() >= 2) std::swap(st[st.size() - 1], st[st.size() - 2]);
                    break;
                case 0x3E:
                    return pop();
                case 0x87: {
                    uint8_t r = in.U8();
                    // The value stays on the stack, so an assignment can go on being used as an
                    // expression; code that does not want it pops it. A register outside the
                    // frame's set is ignored.
                    if (r < f.regs.size()) f.regs[r] = st.empty() ? Value() : st.back();
                    break;
                }
                // ---- the sixth and seventh versions
                case 0x54: {
                    Value ctor = pop();
                    Value obj = pop();
                    push(Value::Bool(ctor.IsObject() && InstanceOf(obj, ctor.o)));
                    break;
                }
                case 0x69: {
                    Value super = pop();
                    Value sub = pop();
                    if (!super.IsObject() || !sub.IsObject()) break;
                    Value superProto = Get(super.o, "prototype");
                    // The subclass gets a fresh prototype that inherits from the parent's, or from
                    // the plain object prototype if the parent has none.
                    Object* proto = NewObject(superProto.IsObject() ? superProto.o : objectProto);
                    proto->Put(Key("__constructor__"), "__constructor__", super, DontEnum);
                    if (version_ <= 5) proto->Put(Key("constructor"), "constructor", super, DontEnum);
                    // This replaces the prototype object made with the function, so methods have
                    // to be added after the extends action; those put on the old prototype are no
                    // longer found through the class.
                    Set(sub.o, "prototype", Value::Obj(proto));
                    break;
                }
                case 0x2B: {
                    Value obj = pop();
                    Value ctor = pop();
                    // A cast yields the object itself or null and never converts it. Here the
                    // object lies above the constructor, the reverse of the instanceof action.
                    push(ctor.IsObject() && InstanceOf(obj, ctor.o) ? obj : Value::NullValue());
                    break;
                }
                case 0x2C: {
                    Value ctor = pop();
                    size_t n = popCount();
                    std::vector<Value> list = popArgs(n);
                    if (!ctor.IsObject()) break;
                    Value proto = Get(ctor.o, "prototype");
                    if (!proto.IsObject()) break;
                    // The list is replaced, not extended, so running the action again does not
                    // pile up duplicates. Entries that are no objects are left out.
                    proto.o->interfaces.clear();
                    for (auto& v : list)
                        if (v.IsObject()) proto.o->interfaces.push_back(v.o);
                    break;
                }
                case 0x8F: {
                    uint8_t flags = in.U8();
                    Region r;
                    r.isTry = true;
                    // All three sizes are present whatever the flags say, and the separate
                    // declarators make sure they are read in this order.
                    size_t trySize = in.U16(), catchSize = in.U16(), finallySize = in.U16();
                    r.hasCatch = flags & 1;
                    r.hasFinally = flags & 2;
                    r.catchInRegister = flags & 4;
                    if (r.catchInRegister) {
                        r.catchRegister = in.U8();
                    } else {
                        r.catchName = in.Str();
                    }
                    r.begin = next;
                    r.tryEnd = next + trySize;
                    r.catchEnd = r.tryEnd + catchSize;
                    r.finallyEnd = r.catchEnd + finallySize;
                    // The offsets only grow from begin to finallyEnd, so testing the last one
                    // covers the others.
                    if (r.finallyEnd > end) return Value();
                    r.scopeSize = f.scope.size();
                    // Any operands already on the stack belong to the code around the try and
                    // survive a throw; what the body pushed above them is dropped.
                    r.stackSize = st.size();
                    regions.push_back(std::move(r));
                    break;
                }
                case 0x2A:
                    // Caught by the handler right below, in the same turn of the loop, so an
                    // exception and a catch in one block need no return from Execute.
                    throw Thrown{pop()};
                default:
                    break;  // actions of other players (Flash Lite) and unknown codes are skipped
                }
            } catch (Thrown& t) {
                // To the innermost try that catches, or whose finally runs first.
                bool handled = false;
                while (!regions.empty() && !handled) {
                    Region& r = regions.back();
                    // Cut back for each region passed, so with objects entered inside the try are
                    // gone before its catch looks up a name.
                    f.scope.resize(std::min(f.scope.size(), r.scopeSize));
                    if (!r.isTry) {
                        regions.pop_back();
                        continue;
                    }
                    st.resize(std::min(st.size(), r.stackSize));
                    if (r.phase == 0 && r.hasCatch) {
                        // The phase is moved on first, so an exception thrown from within the
                        // catch is not sent to the same catch again.
                        r.phase = 1;
                        if (r.catchInRegister) {
                            if (r.catchRegister < f.regs.size()) f.regs[r.catchRegister] = t.value;
                        } else {
                            defineLocal(r.catchName, t.value);
                        }
                        next = r.tryEnd;
                        handled = true;
                    } else if (r.phase < 2 && r.hasFinally) {
                        r.phase = 2;
                        r.rethrow = true;
                        r.pending = t.value;
                        next = r.catchEnd;
                        handled = true;
                    } else {
                        // An exception raised inside the finally, or a try with nothing left to
                        // run, passes outward. A value still pending in this region is lost and
                        // the new exception takes its place.
                        regions.pop_back();
                    }
                }
                // No region in this block took it, so the same exception leaves Execute, and a try
                // in the calling code can still handle it.
                if (!handled) throw;
            }
            pc = next;
        }
    } catch (const Malformed&) {
        // A damaged action ends its block.
    }
    return Value();
}

}  // namespace flash::avm
