// The Sound class: a sound exported by the movie attached by its linkage name and started,
// stopped and mixed for the clip the object was made for (or the whole movie).
#include <cmath>

#include "platform/flash/avm_sound.h"
#include "platform/flash/avm_vm.h"

namespace flash::avm {

namespace {

// The state of a Sound lives in properties of the script object itself. Where this code puts them
// it uses DontEnum, so that a for-in loop over the object does not list them.
const char kSoundIdKey[] = "$sound";       // the attached sound's id
const char kEndedKey[] = "$soundEnded";  // where its last play ended (ms)
const char kStreamingKey[] = "$soundStreaming";  // loadSound's: starts once loaded
const char kBytesKey[] = "$soundBytes";          // the loaded file's size

// The clip a Sound object was made for; null for the whole movie (and for a clip gone).
bool SoundTarget(const Value& self, Object** target)
{
    // The result says whether there is something to act on, and the target says what. True with a
    // null target means the whole movie, so callers must test the result and not the pointer.
    if (!self.IsObject()) return false;
    *target = self.o->related;
    // A target that has lost its native side gives false, which makes callers do nothing instead
    // of falling back to the whole movie.
    return !*target || (*target)->native;
}

// Returns 0 when nothing is attached or self is no object; callers take 0 as "no sound".
int AttachedId(Vm& vm, const Value& self)
{
    if (!self.IsObject()) return 0;
    Property* p = self.o->Find(vm.Key(kSoundIdKey));
    return p ? static_cast<int>(vm.ToNumber(p->value)) : 0;
}

// Ignores the this value and returns a fresh object, whose prototype is read from the global Sound
// at the time of the call. An object argument is mapped to its clip, other values are turned into
// a path resolved from the root clip, and undefined or null sets no target, which stands for the
// whole movie.
Value SoundConstruct(Vm& vm, const Value&, std::vector<Value>& args)
{
    Value ctor = vm.Get(vm.global, "Sound");
    Value proto = ctor.IsObject() ? vm.Get(ctor.o, "prototype") : Value();
    Object* o = vm.NewObject(proto.IsObject() ? proto.o : nullptr);
    Value target = Arg(args, 0);
    if (target.IsObject()) {
        o->related = vm.ClipOf(target);
    } else if (!target.IsNullish()) {
        o->related = vm.ResolveTarget(vm.host().RootClip(), vm.ToString(target));
    }
    return Value::Obj(o);
}

Value SoundAttach(Vm& vm, const Value& self, std::vector<Value>& args)
{
    SoundHost* host = vm.host().Sounds();
    if (!host || !self.IsObject()) return Value();
    int id = host->SoundId(vm.ToString(Arg(args, 0)));
    // An unknown linkage name gives id 0 and stores nothing, so a sound attached earlier stays
    // attached.
    if (id) self.o->Put(vm.Key(kSoundIdKey), kSoundIdKey, Value::Num(id), DontEnum);
    return Value();
}

// Arguments are the offset and the number of loops, both optional. Bad values fall back to the
// defaults, 0 and 1, instead of stopping the call.
Value SoundStart(Vm& vm, const Value& self, std::vector<Value>& args)
{
    SoundHost* host = vm.host().Sounds();
    Object* target = nullptr;
    int id = AttachedId(vm, self);
    if (!host || !id || !SoundTarget(self, &target)) return Value();
    double offset = args.size() > 0 ? vm.ToNumber(args[0]) : 0;
    double loops = args.size() > 1 ? vm.ToNumber(args[1]) : 1;
    if (!std::isfinite(offset) || offset < 0) offset = 0;
    if (!std::isfinite(loops) || loops < 1) loops = 1;
    // The limit is applied before the cast, so a huge count such as 1e12 becomes 65535 and cannot
    // overflow the int; 2.7 loops become 2. The Sound object goes along with its target because
    // SoundPosition later asks the host by that object.
    host->StartSound(self.o, target, id, offset, static_cast<int>(std::min(loops, 65535.0)));
    return Value();
}

Value SoundStop(Vm& vm, const Value& self, std::vector<Value>& args)
{
    SoundHost* host = vm.host().Sounds();
    Object* target = nullptr;
    if (!host || !SoundTarget(self, &target)) return Value();
    int id = 0;
    if (!args.empty()) {
        id = host->SoundId(vm.ToString(args[0]));
        // Id 0 is what the host gets when no name was passed, so an unknown name must return here
        // or it would be taken for a plain stop().
        if (!id) return Value();
    }
    host->StopSound(target, id);
    return Value();
}

// Volume, ll, lr, rr, rl of the object's target.
bool SoundMix(Vm& vm, const Value& self, Object** target, double t[5])
{
    SoundHost* host = vm.host().Sounds();
    if (!host || !SoundTarget(self, target)) return false;
    host->GetSoundTransform(*target, t);
    return true;
}

Value SoundGetVolume(Vm& vm, const Value& self, std::vector<Value>&)
{
    Object* target;
    double t[5];
    return SoundMix(vm, self, &target, t) ? Value::Num(t[0]) : Value();
}

Value SoundSetVolume(Vm& vm, const Value& self, std::vector<Value>& args)
{
    Object* target;
    double t[5];
    double v = vm.ToNumber(Arg(args, 0));
    if (!std::isfinite(v) || !SoundMix(vm, self, &target, t)) return Value();
    // The fraction is dropped but no range is enforced: 150.7 is stored as 150.
    t[0] = std::trunc(v);
    vm.host().Sounds()->SetSoundTransform(target, t);
    return Value();
}

// A pan moves the far channel down: left of centre the right channel, right of it the left.
Value SoundGetPan(Vm& vm, const Value& self, std::vector<Value>&)
{
    Object* target;
    double t[5];
    if (!SoundMix(vm, self, &target, t)) return Value();
    return Value::Num(t[1] != 100 ? 100 - std::fabs(t[1]) : std::fabs(t[3]) - 100);
}

Value SoundSetPan(Vm& vm, const Value& self, std::vector<Value>& args)
{
    Object* target;
    double t[5];
    double pan = vm.ToNumber(Arg(args, 0));
    if (!std::isfinite(pan) || !SoundMix(vm, self, &target, t)) return Value();
    pan = std::trunc(pan);
    t[1] = pan >= 0 ? 100 - pan : 100;
    t[3] = pan >= 0 ? 100 : 100 + pan;
    // Clears the cross-channel parts lr and rl, so a pan replaces an earlier setTransform mix; the
    // volume in t[0] is kept.
    t[2] = t[4] = 0;
    vm.host().Sounds()->SetSoundTransform(target, t);
    return Value();
}

// The order must match t[1] to t[4], since both transform methods pair name i with t[i + 1] and
// leave out the volume at t[0].
const char* const kMixNames[4] = {"ll", "lr", "rr", "rl"};

Value SoundGetTransform(Vm& vm, const Value& self, std::vector<Value>&)
{
    Object* target;
    double t[5];
    if (!SoundMix(vm, self, &target, t)) return Value();
    Object* o = vm.NewObject();
    for (int i = 0; i < 4; ++i) vm.Set(o, kMixNames[i], Value::Num(t[i + 1]));
    return Value::Obj(o);
}

Value SoundSetTransform(Vm& vm, const Value& self, std::vector<Value>& args)
{
    Object* target;
    double t[5];
    Value from = Arg(args, 0);
    if (!from.IsObject() || !SoundMix(vm, self, &target, t)) return Value();
    for (int i = 0; i < 4; ++i) {
        // Members missing from the given object, or not finite, keep the current value, so a
        // script may pass only the parts it wants to change.
        if (!vm.HasProperty(from.o, kMixNames[i])) continue;
        double v = vm.ToNumber(vm.Get(from.o, kMixNames[i]));
        if (std::isfinite(v)) t[i + 1] = std::trunc(v);
    }
    // Reading the members can run script getters, which may have removed the clip since SoundMix
    // looked, so the target is fetched again before the write.
    if (SoundTarget(self, &target) && vm.host().Sounds()) vm.host().Sounds()->SetSoundTransform(target, t);
    return Value();
}

Value SoundPosition(Vm& vm, const Value& self, std::vector<Value>&)
{
    SoundHost* host = vm.host().Sounds();
    if (!host || !self.IsObject()) return Value();
    double at = host->SoundPosition(self.o);
    // A negative answer means the host has no position for this object; the stored end of the last
    // play is used then, or 0 if there is none.
    if (at >= 0) return Value::Num(at);
    Property* p = self.o->Find(vm.Key(kEndedKey));
    return Value::Num(p ? vm.ToNumber(p->value) : 0);
}

Value SoundDuration(Vm& vm, const Value& self, std::vector<Value>&)
{
    SoundHost* host = vm.host().Sounds();
    int id = AttachedId(vm, self);
    return host && id ? Value::Num(host->SoundDuration(id)) : Value();
}

Value SoundLoad(Vm& vm, const Value& self, std::vector<Value>& args)
{
    if (!self.IsObject()) return Value();
    // Stored before the load is requested, because SoundLoaded reads it to decide whether to start
    // the sound. A missing second argument counts as false.
    self.o->Put(vm.Key(kStreamingKey), kStreamingKey, Value::Bool(vm.ToBoolean(Arg(args, 1))), DontEnum);
    vm.host().Load(Host::LoadSound, self.o, vm.ToString(Arg(args, 0)), false, "");
    return Value();
}

// Serves both getBytesLoaded and getBytesTotal, so the two always agree. The result is undefined
// until SoundLoaded has stored a size.
Value SoundBytes(Vm& vm, const Value& self, std::vector<Value>&)
{
    Property* p = self.IsObject() ? self.o->Find(vm.Key(kBytesKey)) : nullptr;
    return p ? p->value : Value();
}

// Setter for position and duration: an assignment from a script is accepted and dropped.
Value SoundNothing(Vm&, const Value&, std::vector<Value>&)
{
    return Value();
}

}  // namespace

void InstallSoundBuiltins(Vm& vm)
{
    Object* proto = vm.NewObject();
    Object* sound = vm.NewFunction(SoundConstruct, "Sound", SoundConstruct);
    sound->Put(vm.Key("prototype"), "prototype", Value::Obj(proto), DontEnum);
    proto->Put(vm.Key("constructor"), "constructor", Value::Obj(sound), DontEnum);
    vm.global->Put(vm.Key("Sound"), "Sound", Value::Obj(sound), DontEnum);
    // Only the prototype and constructor links are made at once; the methods are added by this
    // deferred fill.
    vm.Defer(proto, [](Vm& vm, Object* o) {
        vm.Method(o, "attachSound", SoundAttach);
        vm.Method(o, "start", SoundStart);
        vm.Method(o, "stop", SoundStop);
        vm.Method(o, "getVolume", SoundGetVolume);
        vm.Method(o, "setVolume", SoundSetVolume);
        vm.Method(o, "getPan", SoundGetPan);
        vm.Method(o, "setPan", SoundSetPan);
        vm.Method(o, "getTransform", SoundGetTransform);
        vm.Method(o, "setTransform", SoundSetTransform);
        vm.Method(o, "loadSound", SoundLoad);
        vm.Method(o, "getBytesLoaded", SoundBytes);
        vm.Method(o, "getBytesTotal", SoundBytes);
        for (auto [name, fn] : {std::pair<const char*, NativeFn>{"position", SoundPosition}, {"duration", SoundDuration}}) {
            Property& p = o->Put(vm.Key(name), name, Value(), DontEnum | DontDelete);
            p.getter = vm.NewFunction(fn, name);
            p.setter = vm.NewFunction(SoundNothing, name);
        }
    });
}

// Finishes what SoundLoad began. Id 0 means the load failed: nothing is stored or started, and
// onLoad is called with false.
void SoundLoaded(Vm& vm, Object* sound, int id, double bytes)
{
    if (id) {
        // The id has to be stored before SoundStart below, which finds the sound through it.
        sound->Put(vm.Key(kSoundIdKey), kSoundIdKey, Value::Num(id), DontEnum);
        sound->Put(vm.Key(kBytesKey), kBytesKey, Value::Num(bytes), DontEnum);
        Property* streaming = sound->Find(vm.Key(kStreamingKey));
        if (streaming && vm.ToBoolean(streaming->value)) {
            // With no arguments the sound starts at offset 0 and plays once, before onLoad is
            // called.
            std::vector<Value> none;
            SoundStart(vm, Value::Obj(sound), none);
        }
    }
    vm.CallMethod(sound, "onLoad", {Value::Bool(id != 0)});
}

}  // namespace flash::avm
