// MovieClipLoader: loads a movie into a clip or a level and tells its listeners (itself
// first) how the load goes; the player sends the events.
#include <string>
#include <utility>
#include <vector>

#include "platform/flash/avm_vm.h"

namespace flash::avm {

namespace {

// A target as loadClip and its kin take it: a clip, a level number, or a path.
Object* LoaderTarget(Vm& vm, const Value& target, int* level)
{
    *level = -1;
    if (target.IsObject()) return vm.ClipOf(target);
    if (target.type == Value::Number) {
        // Levels from 0 to 1000000 pass. A number outside that range returns null with the level
        // still -1, which LoadClip reads as no target at all.
        const double n = vm.ToInteger(target);
        if (n < 0 || n > 1e6) return nullptr;
        *level = static_cast<int>(n);
        return vm.host().LevelClip(*level);
    }
    const std::string path = vm.ToString(target);
    Object* clip = vm.ResolveTarget(vm.host().RootClip(), path);
    const std::string key = vm.Key(path);
    // Reached when no clip answers to the path. The key must be 7 to 9 characters, so one to three
    // digits follow: "_level12" gives 12, while "_level1000" has ten characters and sets no level.
    // Three digits cannot overflow stoi.
    if (!clip && key.size() > 6 && key.size() <= 9 && key.compare(0, 6, vm.Key("_level")) == 0 &&
        key.find_first_not_of("0123456789", 6) == std::string::npos)
        *level = std::stoi(key.substr(6));
    return clip;
}

Value LoaderConstruct(Vm& vm, const Value& self, std::vector<Value>&)
{
    if (!self.IsObject()) return self;
    Value broadcaster = vm.Get(vm.global, "AsBroadcaster");
    if (broadcaster.IsObject()) {
        std::vector<Value> args{self};
        vm.Call(vm.Get(broadcaster.o, "initialize"), Value(), args);
    }
    // Looked up after initialize has run, since that call is what gives the object its
    // addListener; registering here puts the loader itself ahead of later listeners.
    std::vector<Value> args{self};
    vm.Call(vm.Get(self.o, "addListener"), self, args);
    return self;
}

Value LoadClip(Vm& vm, const Value& self, std::vector<Value>& args)
{
    if (!self.IsObject() || args.size() < 2) return Value::Bool(false);
    const std::string url = vm.ToString(args[0]);
    int level = -1;
    Object* target = LoaderTarget(vm, args[1], &level);
    // A level with no clip in it yet is still a valid place to load into, so a null target is
    // refused only when there is no level either.
    if (url.empty() || (!target && level < 0)) return Value::Bool(false);
    return Value::Bool(vm.host().LoadClip(self.o, target, target ? -1 : level, url));
}

Value UnloadClip(Vm& vm, const Value&, std::vector<Value>& args)
{
    int level = -1;
    Object* target = LoaderTarget(vm, Arg(args, 0), &level);
    // An empty level has nothing to unload, so the level number is not looked at here and the
    // script gets false.
    if (!target) return Value::Bool(false);
    vm.host().UnloadMovie(target);
    return Value::Bool(true);
}

Value GetProgress(Vm& vm, const Value&, std::vector<Value>& args)
{
    int level = -1;
    Object* target = LoaderTarget(vm, Arg(args, 0), &level);
    // Both counts stay 0 when the target names no clip, so a script can read the two properties
    // without testing the result first.
    double loaded = 0, total = 0;
    if (target) vm.host().ClipBytes(target, &loaded, &total);
    Object* o = vm.NewObject();
    vm.Set(o, "bytesLoaded", Value::Num(loaded));
    vm.Set(o, "bytesTotal", Value::Num(total));
    return Value::Obj(o);
}

}  // namespace

void InstallLoaderBuiltins(Vm& vm)
{
    Object* proto = vm.NewObject();
    Object* ctor = vm.NewFunction(LoaderConstruct, "MovieClipLoader");
    ctor->Put(vm.Key("prototype"), "prototype", Value::Obj(proto), DontEnum);
    proto->Put(vm.Key("constructor"), "constructor", Value::Obj(ctor), DontEnum);
    vm.global->Put(vm.Key("MovieClipLoader"), "MovieClipLoader", Value::Obj(ctor), DontEnum);
    vm.Defer(proto, [](Vm& vm, Object* o) {
        const std::pair<const char*, NativeFn> methods[] = {
            {"loadClip", LoadClip}, {"unloadClip", UnloadClip}, {"getProgress", GetProgress}};
        for (auto& [name, fn] : methods) vm.Method(o, name, fn);
    });
}

}  // namespace flash::avm
