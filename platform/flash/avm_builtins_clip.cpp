// The movie clip class of the scripts: timeline control and the display through the host.
#include "platform/flash/avm_vm.h"

namespace flash::avm {

void InstallClipBuiltins(Vm& vm)
{
    vm.clipProto = vm.NewObject();
    Object* ctor = vm.NewFunction(nullptr, "MovieClip");
    ctor->fn->native = [](Vm&, const Value&, std::vector<Value>&) { return Value(); };
    ctor->Put(vm.Key("prototype"), "prototype", Value::Obj(vm.clipProto), DontEnum);
    vm.clipProto->Put(vm.Key("constructor"), "constructor", Value::Obj(ctor), DontEnum);
    vm.global->Put(vm.Key("MovieClip"), "MovieClip", Value::Obj(ctor), DontEnum);
}

}  // namespace flash::avm
