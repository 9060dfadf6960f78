// NetConnection, NetStream and Video, seen by version 6 and later movies: FLV files played
// from the movie's own address (NetConnection.connect(null)); connections to media servers
// are not made.
#include "platform/flash/avm_vm.h"

namespace flash::avm {

namespace {
namespace netstream {

// Gives scripts a connection, a stream played over it and a video that shows the stream.
// Script-side state lives as properties on the script objects, while playback, stream positions
// and picture sizes come from vm.host(), which is handed the object itself to tell one stream or
// video from another. Connecting sets a flag on the connection, constructing a stream stores that
// connection, and playing looks up the flag through it. So connect has to succeed before play,
// though it may come after the stream is constructed. InstallNetStreamBuiltins puts the three
// classes on the global object.
const char kConnectedKey[] = "$connected";

Object* StatusInfo(Vm& vm, const char* code, const char* level)
{
    Object* info = vm.NewObject();
    info->Put(vm.Key("code"), "code", Value::Str(code));
    info->Put(vm.Key("level"), "level", Value::Str(level));
    return info;
}

Value ConnectionConnect(Vm& vm, const Value& self, std::vector<Value>& args)
{
    if (!self.IsObject()) return Value::Bool(false);
    // Only null (or nothing) connects: the files come from where the movie came from.
    const bool local = Arg(args, 0).IsNullish();
    // This property is the one StreamPlay tests; isConnected below holds the same value under the
    // name scripts read. Both are written on a refusal too, so a failed connect also ends an
    // earlier successful one.
    self.o->Put(vm.Key(kConnectedKey), kConnectedKey, Value::Bool(local), DontEnum);
    self.o->Put(vm.Key("isConnected"), "isConnected", Value::Bool(local), DontEnum);
    // Called after both properties are set, so a handler that reads isConnected already sees
    // false. For example, connect("a") stores false twice, calls onStatus with level "error" and
    // returns false.
    if (!local) vm.CallMethod(self.o, "onStatus", {Value::Obj(StatusInfo(vm, "NetConnection.Connect.Failed", "error"))});
    return Value::Bool(local);
}

Value ConnectionClose(Vm& vm, const Value& self, std::vector<Value>&)
{
    if (self.IsObject()) {
        // Streams are not told: one already playing goes on as far as this code is concerned, and
        // only later play calls are turned away.
        self.o->Put(vm.Key(kConnectedKey), kConnectedKey, Value::Bool(false), DontEnum);
        self.o->Put(vm.Key("isConnected"), "isConnected", Value::Bool(false), DontEnum);
    }
    return Value();
}

Value StreamConstruct(Vm& vm, const Value& self, std::vector<Value>& args)
{
    if (!self.IsObject()) return Value();
    // Stored as given, without a check; StreamPlay finds out whether it is a connected object.
    self.o->Put(vm.Key("$connection"), "$connection", Arg(args, 0), DontEnum);
    self.o->Put(vm.Key("bufferTime"), "bufferTime", Value::Num(0.1), DontEnum);
    return Value();
}

Value StreamPlay(Vm& vm, const Value& self, std::vector<Value>& args)
{
    if (!self.IsObject() || args.empty()) return Value();
    const Value nc = vm.Peek(self.o, "$connection");
    // The flag is read at each play, not remembered from construction, so closing or reconnecting
    // the connection takes effect on the next call.
    if (!nc.IsObject() || !vm.ToBoolean(vm.Peek(nc.o, kConnectedKey))) return Value();
    vm.host().StreamPlay(self.o, vm.ToString(args[0]));
    return Value();
}

Value StreamPause(Vm& vm, const Value& self, std::vector<Value>& args)
{
    if (!self.IsObject()) return Value();
    // Three cases go to the host: -1 when the argument is missing or undefined, 1 when it converts
    // to true, 0 when it converts to false. So pause() sends -1 and pause(false) sends 0.
    const double how = args.empty() || Arg(args, 0).IsUndefined() ? -1 : vm.ToBoolean(args[0]) ? 1 : 0;
    vm.host().StreamControl(self.o, Host::StreamPause, how);
    return Value();
}

Value StreamSeek(Vm& vm, const Value& self, std::vector<Value>& args)
{
    if (self.IsObject()) vm.host().StreamControl(self.o, Host::StreamSeek, vm.ToNumber(Arg(args, 0)));
    return Value();
}

Value StreamClose(Vm& vm, const Value& self, std::vector<Value>&)
{
    if (self.IsObject()) vm.host().StreamControl(self.o, Host::StreamClose, 0);
    return Value();
}

Value StreamSetBufferTime(Vm& vm, const Value& self, std::vector<Value>& args)
{
    if (self.IsObject()) self.o->Put(vm.Key("bufferTime"), "bufferTime", Value::Num(vm.ToNumber(Arg(args, 0))), DontEnum);
    return Value();
}

// Which is an index into the values array, and the accessors set up in Install rely on its order:
// StreamState<3> yields bufferLength. Reordering the array means renumbering them.
template <int Which>
Value StreamState(Vm& vm, const Value& self, std::vector<Value>&)
{
    if (!self.IsObject()) return Value();
    const Host::StreamState s = vm.host().StreamStateOf(self.o);
    const double values[] = {s.time, s.bytesLoaded, s.bytesTotal, s.bufferLength, s.fps};
    return Value::Num(values[Which]);
}

Value VideoAttach(Vm& vm, const Value& self, std::vector<Value>& args)
{
    if (!self.IsObject() || self.o->kind != Object::Kind::Video) return Value();
    const Value source = Arg(args, 0);
    // Anything that is not an object reaches the host as a null source, so attachVideo(null)
    // passes nullptr.
    vm.host().AttachVideo(self.o, source.IsObject() ? source.o : nullptr);
    return Value();
}

Value VideoClear(Vm& vm, const Value& self, std::vector<Value>&)
{
    if (self.IsObject() && self.o->kind == Object::Kind::Video) vm.host().ClearVideo(self.o);
    return Value();
}

template <bool Height>
Value VideoSize(Vm& vm, const Value& self, std::vector<Value>&)
{
    // These zeros are the answer for an object of another kind, since the host is then not asked.
    double w = 0, h = 0;
    if (self.IsObject() && self.o->kind == Object::Kind::Video) vm.host().VideoSize(self.o, &w, &h);
    return Value::Num(Height ? h : w);
}

// Links constructor and prototype both ways, then publishes the constructor as a global. The since
// flag is combined with DontEnum on that global property alone, not on the prototype's members.
Object* Class(Vm& vm, const char* name, NativeFn ctor, Object* proto, unsigned since)
{
    Object* fn = vm.NewFunction(ctor, name);
    fn->Put(vm.Key("prototype"), "prototype", Value::Obj(proto), DontEnum);
    proto->Put(vm.Key("constructor"), "constructor", Value::Obj(fn), DontEnum);
    vm.global->Put(vm.Key(name), name, Value::Obj(fn), DontEnum | since);
    return fn;
}

// Each prototype's members were set before its constructor link: they come first.
void Install(Vm& vm)
{
    Object* connection = vm.NewObject();
    Class(vm, "NetConnection", [](Vm&, const Value&, std::vector<Value>&) { return Value(); }, connection,
          SinceVersion6);
    // The methods are added by the callback given to Defer, not here. The lambda captures nothing
    // and works only on the object passed to it.
    vm.Defer(
        connection,
        [](Vm& vm, Object* o) {
            vm.Method(o, "connect", ConnectionConnect);
            vm.Method(o, "close", ConnectionClose);
        },
        true);

    Object* stream = vm.NewObject();
    Class(vm, "NetStream", StreamConstruct, stream, SinceVersion6);
    vm.Defer(
        stream,
        [](Vm& vm, Object* o) {
            const std::pair<const char*, NativeFn> methods[] = {{"play", StreamPlay},   {"pause", StreamPause},
                                                                {"seek", StreamSeek},   {"close", StreamClose},
                                                                {"setBufferTime", StreamSetBufferTime}};
            for (const auto& [name, fn] : methods) vm.Method(o, name, fn);
            vm.Accessor(o, "time", StreamState<0>);
            vm.Accessor(o, "bytesLoaded", StreamState<1>);
            vm.Accessor(o, "bytesTotal", StreamState<2>);
            vm.Accessor(o, "bufferLength", StreamState<3>);
            vm.Accessor(o, "currentFps", StreamState<4>);
        },
        true);

    // Kept in the Vm rather than in a local like the two prototypes above, so code outside this
    // function can reach it.
    vm.videoProto = vm.NewObject();
    Class(vm, "Video", [](Vm&, const Value&, std::vector<Value>&) { return Value(); }, vm.videoProto, SinceVersion6);
    vm.Defer(
        vm.videoProto,
        [](Vm& vm, Object* o) {
            vm.Method(o, "attachVideo", VideoAttach);
            vm.Method(o, "clear", VideoClear);
            vm.Accessor(o, "width", VideoSize<false>);
            vm.Accessor(o, "height", VideoSize<true>);
        },
        true);
}

}  // namespace netstream
}  // namespace

void InstallNetStreamBuiltins(Vm& vm)
{
    netstream::Install(vm);
}

}  // namespace flash::avm
