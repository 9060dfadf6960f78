// Built-in objects of the stage around the clips: Mouse, Key and Stage (broadcasters the
// player tells of input), Color (a clip's colour transform) and the Button class.
#include <cmath>

#include "platform/flash/avm_vm.h"

namespace flash::avm {

namespace {

// Does two jobs: the setter that drops assignments to the Stage sizes, and the body of the Button
// function.
Value Nothing(Vm&, const Value&, std::vector<Value>&)
{
    return Value();
}

Value False(Vm&, const Value&, std::vector<Value>&)
{
    return Value::Bool(false);
}

Value Zero(Vm&, const Value&, std::vector<Value>&)
{
    return Value::Num(0);
}

Value IsDown(Vm& vm, const Value&, std::vector<Value>& args)
{
    double code = vm.ToNumber(Arg(args, 0));
    // The finite test comes first because casting NaN or infinity to int is undefined; such codes,
    // including a missing argument, answer false.
    return Value::Bool(std::isfinite(code) && vm.host().KeyIsDown(static_cast<int>(code)));
}

Value GetCode(Vm& vm, const Value&, std::vector<Value>&)
{
    return Value::Num(vm.host().LastKey(false));
}

Value GetAscii(Vm& vm, const Value&, std::vector<Value>&)
{
    return Value::Num(vm.host().LastKey(true));
}

Value StageWidth(Vm& vm, const Value&, std::vector<Value>&)
{
    // Both sizes start at 0, so that is the answer if the host leaves them unset.
    double w = 0, h = 0;
    vm.host().StageSize(&w, &h);
    return Value::Num(w);
}

Value StageHeight(Vm& vm, const Value&, std::vector<Value>&)
{
    double w = 0, h = 0;
    vm.host().StageSize(&w, &h);
    return Value::Num(h);
}

// The clip of a Color object, as given to its constructor.
Object* ColorClip(const Value& self)
{
    // The kind is checked as well as the pointer, since the host's colour calls below expect a
    // clip. Null makes each method return without effect.
    if (!self.IsObject() || !self.o->related || self.o->related->kind != Object::Kind::Clip) return nullptr;
    return self.o->related;
}

// Returns a fresh object and ignores the this value, as the Sound constructor does. A target that
// is no object is read as a path from the root clip.
Value ColorConstruct(Vm& vm, const Value&, std::vector<Value>& args)
{
    Value ctor = vm.Get(vm.global, "Color");
    Value proto = ctor.IsObject() ? vm.Get(ctor.o, "prototype") : Value();
    Object* o = vm.NewObject(proto.IsObject() ? proto.o : nullptr);
    Value target = Arg(args, 0);
    o->related = target.IsObject() ? vm.ClipOf(target) : vm.ResolveTarget(vm.host().RootClip(), vm.ToString(target));
    return Value::Obj(o);
}

// Makes the clip one flat colour: the red, green and blue multipliers become 0 and the offsets
// carry the colour. For 0xFF8000 the offsets are 255, 128 and 0. Alpha, in t[3] and t[7], keeps
// its values, which is why the current transform is read first.
Value SetRgb(Vm& vm, const Value& self, std::vector<Value>& args)
{
    Object* clip = ColorClip(self);
    double t[8];
    if (!clip || !vm.host().GetColor(clip, t)) return Value();
    uint32_t rgb = ToUint32(vm.ToNumber(Arg(args, 0)));
    t[0] = t[1] = t[2] = 0;
    t[4] = (rgb >> 16) & 0xFF, t[5] = (rgb >> 8) & 0xFF, t[6] = rgb & 0xFF;
    vm.host().SetColor(clip, t);
    return Value();
}

// Rebuilds the colour from the offsets alone; the multipliers play no part.
Value GetRgb(Vm& vm, const Value& self, std::vector<Value>&)
{
    Object* clip = ColorClip(self);
    double t[8];
    if (!clip || !vm.host().GetColor(clip, t)) return Value();
    // Offsets can lie outside a byte after setTransform. Clamping makes 300 into 255 and -20 into
    // 0, so that one channel cannot spill into the bits of its neighbour.
    auto channel = [](double v) { return static_cast<uint32_t>(std::max(0.0, std::min(255.0, v))); };
    return Value::Num((channel(t[4]) << 16) | (channel(t[5]) << 8) | channel(t[6]));
}

// The order is that of the host's array: four multipliers, then four offsets, each as red, green,
// blue, alpha. Both transform methods pair name and value by index.
const char* const kTransformNames[8] = {"ra", "ga", "ba", "aa", "rb", "gb", "bb", "ab"};

Value GetTransform(Vm& vm, const Value& self, std::vector<Value>&)
{
    Object* clip = ColorClip(self);
    double t[8];
    if (!clip || !vm.host().GetColor(clip, t)) return Value();
    Object* o = vm.NewObject();
    for (int i = 0; i < 8; ++i) vm.Set(o, kTransformNames[i], Value::Num(t[i]));
    return Value::Obj(o);
}

Value SetTransform(Vm& vm, const Value& self, std::vector<Value>& args)
{
    Object* clip = ColorClip(self);
    Value from = Arg(args, 0);
    double t[8];
    if (!clip || !from.IsObject() || !vm.host().GetColor(clip, t)) return Value();
    for (int i = 0; i < 8; ++i) {
        // Absent or non-finite members leave the current value in place, so a partial object
        // changes only what it names. Unlike in the Sound transform, fractions are kept.
        if (!vm.HasProperty(from.o, kTransformNames[i])) continue;
        double v = vm.ToNumber(vm.Get(from.o, kTransformNames[i]));
        if (std::isfinite(v)) t[i] = v;
    }
    // The getters of the passed object may have run script code that changed the target, so the
    // clip is looked up again before writing.
    if ((clip = ColorClip(self))) vm.host().SetColor(clip, t);
    return Value();
}

// A broadcaster on the global object, its members (those of a broadcaster, then its own)
// made when first needed.
Object* Broadcaster(Vm& vm, const std::string& name, FillFn fill)
{
    Object* o = vm.NewObject();
    vm.global->Put(vm.Key(name), name, Value::Obj(o), DontEnum);
    // The object is on the global at once, but stays without its members until the fill runs.
    vm.Defer(o, fill);
    return o;
}

// Here show and hide only return 0; they do not reach the host.
void FillMouse(Vm& vm, Object* mouse)
{
    MakeBroadcaster(vm, mouse);
    vm.Method(mouse, "show", Zero);
    vm.Method(mouse, "hide", Zero);
}

void FillKey(Vm& vm, Object* key)
{
    MakeBroadcaster(vm, key);
    vm.Method(key, "isDown", IsDown);
    // Answers false for every key, whatever code is passed.
    vm.Method(key, "isToggled", False);
    vm.Method(key, "getCode", GetCode);
    vm.Method(key, "getAscii", GetAscii);
    // The codes scripts compare with getCode and pass to isDown, so they must use the same
    // numbering as the host's KeyIsDown and LastKey.
    const std::pair<const char*, int> keys[] = {
        {"BACKSPACE", 8}, {"CAPSLOCK", 20}, {"CONTROL", 17}, {"DELETEKEY", 46}, {"DOWN", 40}, {"END", 35},
        {"ENTER", 13}, {"ESCAPE", 27}, {"HOME", 36}, {"INSERT", 45}, {"LEFT", 37}, {"PGDN", 34}, {"PGUP", 33},
        {"RIGHT", 39}, {"SHIFT", 16}, {"SPACE", 32}, {"TAB", 9}, {"UP", 38}};
    for (auto& [name, code] : keys) vm.Constant(key, name, Value::Num(code));
}

void FillStage(Vm& vm, Object* stage)
{
    MakeBroadcaster(vm, stage);
    // Defines a property computed at each read, so a resized stage gives its new size. The setter
    // drops assignments, and DontDelete keeps a script from removing the property.
    auto getter = [&](const char* name, NativeFn fn) {
        Property& p = stage->Put(vm.Key(name), name, Value(), DontEnum | DontDelete);
        p.getter = vm.NewFunction(fn, name);
        p.setter = vm.NewFunction(Nothing, name);
    };
    getter("width", StageWidth);
    getter("height", StageHeight);
    // These three are plain stored values: a script can change them and read them back, but no
    // setter here passes the change on.
    stage->Put(vm.Key("scaleMode"), "scaleMode", Value::Str("showAll"), DontEnum);
    stage->Put(vm.Key("align"), "align", Value::Str(""), DontEnum);
    stage->Put(vm.Key("showMenu"), "showMenu", Value::Bool(true), DontEnum);
}

void FillColorProto(Vm& vm, Object* colorProto)
{
    vm.Method(colorProto, "setRGB", SetRgb);
    vm.Method(colorProto, "getRGB", GetRgb);
    vm.Method(colorProto, "setTransform", SetTransform);
    vm.Method(colorProto, "getTransform", GetTransform);
}

}  // namespace

void InstallStageBuiltins(Vm& vm)
{
    // The three objects are also kept on the vm, so native code can reach them even if a script
    // replaces the global names.
    vm.mouse = Broadcaster(vm, "Mouse", FillMouse);
    vm.key = Broadcaster(vm, "Key", FillKey);
    vm.stage = Broadcaster(vm, "Stage", FillStage);

    Object* colorProto = vm.NewObject();
    Object* color = vm.NewFunction(ColorConstruct, "Color", ColorConstruct);
    color->Put(vm.Key("prototype"), "prototype", Value::Obj(colorProto), DontEnum);
    colorProto->Put(vm.Key("constructor"), "constructor", Value::Obj(color), DontEnum);
    vm.global->Put(vm.Key("Color"), "Color", Value::Obj(color), DontEnum);
    vm.Defer(colorProto, FillColorProto);

    // Kept on the vm for the same reason, so the prototype can be found without reading the global
    // Button.
    vm.buttonProto = vm.NewObject();
    Object* button = vm.NewFunction(Nothing, "Button");
    button->Put(vm.Key("prototype"), "prototype", Value::Obj(vm.buttonProto), DontEnum);
    vm.buttonProto->Put(vm.Key("constructor"), "constructor", Value::Obj(button), DontEnum);
    vm.global->Put(vm.Key("Button"), "Button", Value::Obj(button), DontEnum);
}

}  // namespace flash::avm
