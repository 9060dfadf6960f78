// The movie clip and text field classes of the scripts: timeline control, depths, clips
// made by scripts, geometry, dragging and the drawing API, through the host.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/flash/avm_vm.h"

namespace flash::avm {

namespace {

// Narrows a script's `this` to a movie clip, giving null for other values and for objects of
// another kind. Most methods below start with it and return undefined on null, so calling one on a
// plain object has no effect.
Object* Clip(const Value& self)
{
    return self.IsObject() && self.o->kind == Object::Kind::Clip ? self.o : nullptr;
}

// Shared by gotoAndPlay (play 1) and gotoAndStop (play 0). Script frames count from 1 and the
// host's from 0, so both numeric paths subtract 1: gotoAndStop(5) reaches the host as frame 4.
void Goto(Vm& vm, const Value& self, std::vector<Value>& args, int play)
{
    Object* clip = Clip(self);
    if (!clip || args.empty()) return;
    const Value& frame = args[0];
    if (frame.type == Value::String) {
        // Text that reads as a number is a frame number, so "12" goes to host frame 11. Other text
        // is taken as a frame label and left for the host to find.
        double n = TextToNumber(frame.s, 5);
        if (std::isnan(n)) {
            vm.host().GotoLabel(clip, frame.s, play);
            return;
        }
        vm.host().Goto(clip, static_cast<int>(n) - 1, play);
        return;
    }
    double n = vm.ToNumber(frame);
    // The clamp comes before the cast because converting a double outside the range of int is
    // undefined in C++. Frame 0 becomes -1, and -1 or anything lower becomes -2. NaN and the
    // infinities do nothing.
    if (std::isfinite(n)) vm.host().Goto(clip, static_cast<int>(std::max(-1.0, std::min(n, 1e6))) - 1, play);
}

Value Play(Vm& vm, const Value& self, std::vector<Value>&)
{
    if (Object* c = Clip(self)) vm.host().SetPlaying(c, true);
    return Value();
}

Value Stop(Vm& vm, const Value& self, std::vector<Value>&)
{
    if (Object* c = Clip(self)) vm.host().SetPlaying(c, false);
    return Value();
}

Value GotoAndPlay(Vm& vm, const Value& self, std::vector<Value>& args)
{
    Goto(vm, self, args, 1);
    return Value();
}

Value GotoAndStop(Vm& vm, const Value& self, std::vector<Value>& args)
{
    Goto(vm, self, args, 0);
    return Value();
}

Value NextFrame(Vm& vm, const Value& self, std::vector<Value>&)
{
    if (Object* c = Clip(self)) vm.host().Step(c, 1);
    return Value();
}

Value PrevFrame(Vm& vm, const Value& self, std::vector<Value>&)
{
    if (Object* c = Clip(self)) vm.host().Step(c, -1);
    return Value();
}

// A depth argument: an integer, or nothing.
bool DepthArg(Vm& vm, const Value& v, int* depth)
{
    // The range is tested on the double, so the cast below cannot overflow. The cast drops the
    // fraction: 3.9 gives depth 3. On failure *depth keeps its old value, and callers give up.
    double d = vm.ToNumber(v);
    if (!std::isfinite(d) || d < -16384 || d > 2130690045) return false;
    *depth = static_cast<int>(d);
    return true;
}

// Accepts objects of other kinds than clips, because the text field prototype uses this function
// too. The host decides whether the object has a depth, and undefined is returned if it has none.
Value GetDepth(Vm& vm, const Value& self, std::vector<Value>&)
{
    int depth = 0;
    if (!self.IsObject() || !vm.host().DepthOf(self.o, &depth)) return Value();
    return Value::Num(depth);
}

Value GetNextHighestDepth(Vm& vm, const Value& self, std::vector<Value>&)
{
    Object* c = Clip(self);
    return c ? Value::Num(vm.host().NextHighestDepth(c)) : Value();
}

Value GetInstanceAtDepth(Vm& vm, const Value& self, std::vector<Value>& args)
{
    Object* c = Clip(self);
    int depth = 0;
    if (!c || !DepthArg(vm, Arg(args, 0), &depth)) return Value();
    return Value::Obj(vm.host().InstanceAtDepth(c, depth));
}

// Moves this object to a depth, or trades places with another object. The target may be an object,
// a path in a string or a plain depth. For the first two, the depth is read from the object found,
// and nothing changes if it has none.
Value SwapDepths(Vm& vm, const Value& self, std::vector<Value>& args)
{
    if (!self.IsObject()) return Value();
    Value to = Arg(args, 0);
    Object* other = nullptr;
    int depth = 0;
    if (to.IsObject()) {
        other = to.o;
        if (!vm.host().DepthOf(other, &depth)) return Value();
    } else if (to.type == Value::String) {
        // The path is resolved from the parent clip, so a bare name means a sibling of this object
        // and not one of its children.
        other = vm.ResolveTarget(vm.host().ParentClip(self.o), to.s);
        if (!other || !vm.host().DepthOf(other, &depth)) return Value();
    } else if (!DepthArg(vm, to, &depth)) {
        return Value();
    }
    // For a plain depth, other is still null here; the host gets the number alone.
    vm.host().SwapDepths(self.o, depth, other);
    return Value();
}

// Copies the properties of an init object onto a new clip.
void InitFrom(Vm& vm, Object* clip, const Value& init)
{
    // The clip can be null when the host made none, so callers need not test it before passing it
    // in.
    if (!clip || !init.IsObject()) return;
    for (const std::string& name : vm.EnumerableNames(init.o)) vm.Set(clip, name, vm.Get(init.o, name));
}

Value AttachMovie(Vm& vm, const Value& self, std::vector<Value>& args)
{
    Object* c = Clip(self);
    int depth = 0;
    // The name arguments come first and the depth third; an unusable depth stops the call before
    // the host is asked to attach anything.
    if (!c || args.size() < 3 || !DepthArg(vm, args[2], &depth)) return Value();
    Object* made = vm.host().AttachMovie(c, vm.ToString(args[0]), vm.ToString(args[1]), depth);
    InitFrom(vm, made, Arg(args, 3));
    return Value::Obj(made);
}

Value DuplicateMovieClip(Vm& vm, const Value& self, std::vector<Value>& args)
{
    Object* c = Clip(self);
    int depth = 0;
    if (!c || args.size() < 2 || !DepthArg(vm, args[1], &depth)) return Value();
    std::string name = vm.ToString(args[0]);
    // CloneClip takes depths shifted up by 16384, while InstanceAtDepth below takes them as the
    // script gives them. Depth 3 is cloned at 16387 and looked up at 3; the lowest depth allowed,
    // -16384, becomes 0. The sum still fits an int at the top of DepthArg's range.
    vm.host().CloneClip(c, name, depth + 16384);
    // The copy is a sibling of the original, so it is looked up under the parent clip.
    Object* made = vm.host().InstanceAtDepth(vm.host().ParentClip(c), depth);
    InitFrom(vm, made, Arg(args, 2));
    return Value::Obj(made);
}

Value CreateEmptyMovieClip(Vm& vm, const Value& self, std::vector<Value>& args)
{
    Object* c = Clip(self);
    int depth = 0;
    if (!c || args.size() < 2 || !DepthArg(vm, args[1], &depth)) return Value();
    return Value::Obj(vm.host().CreateEmptyClip(c, vm.ToString(args[0]), depth));
}

Value CreateTextField(Vm& vm, const Value& self, std::vector<Value>& args)
{
    Object* c = Clip(self);
    int depth = 0;
    // Six arguments are required: the name, the depth and the four numbers of the box.
    if (!c || args.size() < 6 || !DepthArg(vm, args[1], &depth)) return Value();
    double box[4];
    for (int i = 0; i < 4; ++i) {
        box[i] = vm.ToNumber(args[2 + static_cast<size_t>(i)]);
        if (!std::isfinite(box[i])) box[i] = 0;
    }
    return Value::Obj(vm.host().CreateTextField(c, vm.ToString(args[0]), depth, box));
}

Value RemoveMovieClip(Vm& vm, const Value& self, std::vector<Value>&)
{
    if (Object* c = Clip(self)) vm.host().RemoveClip(c);
    return Value();
}

// With two or more arguments this tests a point, and the third, read as a boolean, goes to the
// host with it. With fewer it compares the bounding box of this object with that of another, given
// as an object or as a path.
Value HitTest(Vm& vm, const Value& self, std::vector<Value>& args)
{
    if (!self.IsObject()) return Value::Bool(false);
    if (args.size() >= 2) {
        double x = vm.ToNumber(args[0]), y = vm.ToNumber(args[1]);
        if (!std::isfinite(x) || !std::isfinite(y)) return Value::Bool(false);
        return Value::Bool(vm.host().HitsPoint(self.o, x, y, vm.ToBoolean(Arg(args, 2))));
    }
    Object* other = Arg(args, 0).IsObject() ? args[0].o : vm.ResolveTarget(self.o, vm.ToString(Arg(args, 0)));
    double a[4], b[4];
    // A null space asks for both boxes in the same coordinates, without which they could not be
    // compared.
    if (!other || !vm.host().BoundsIn(self.o, nullptr, a) || !vm.host().BoundsIn(other, nullptr, b))
        return Value::Bool(false);
    // Boxes are xMin, xMax, yMin, yMax. The comparisons are inclusive, so boxes that merely touch
    // count as a hit: x ranges 0 to 10 and 10 to 20 overlap.
    return Value::Bool(a[0] <= b[1] && b[0] <= a[1] && a[2] <= b[3] && b[2] <= a[3]);
}

// Serves getBounds with Strokes true and getRect with it false; the flag is passed on to the host.
template <bool Strokes>
Value GetBounds(Vm& vm, const Value& self, std::vector<Value>& args)
{
    if (!self.IsObject()) return Value();
    Value space = Arg(args, 0);
    // The coordinate space is an object, a path, or this object itself when the argument is
    // missing. A path that leads nowhere gives null, which is treated below as this object's own
    // space.
    Object* in = space.IsObject() ? space.o : space.IsUndefined() ? self.o : vm.ResolveTarget(self.o, vm.ToString(space));
    // The box is filled beforehand with the value the host names for "no bounds", which depends on
    // the running version and on whether the space is the object's own. The result of BoundsIn is
    // not tested, so these values are what the script sees if the host writes nothing.
    const double none = vm.host().NoBounds(vm.RunningVersion(), !in || in == self.o);
    double box[4] = {none, none, none, none};
    vm.host().BoundsIn(self.o, in ? in : self.o, box, Strokes);
    Object* r = vm.NewObject();
    vm.Set(r, "xMin", Value::Num(box[0]));
    vm.Set(r, "xMax", Value::Num(box[1]));
    vm.Set(r, "yMin", Value::Num(box[2]));
    vm.Set(r, "yMax", Value::Num(box[3]));
    return Value::Obj(r);
}

// Changes the script's point object in place and returns undefined. If x or y is not finite, or
// the host cannot convert, the point keeps its old values.
Value ConvertPoint(Vm& vm, const Value& self, std::vector<Value>& args, bool toStage)
{
    Object* c = Clip(self);
    Value pt = Arg(args, 0);
    if (!c || !pt.IsObject()) return Value();
    double x = vm.ToNumber(vm.Get(pt.o, "x")), y = vm.ToNumber(vm.Get(pt.o, "y"));
    if (!std::isfinite(x) || !std::isfinite(y)) return Value();
    if (toStage ? vm.host().ToStage(c, &x, &y) : vm.host().FromStage(c, &x, &y)) {
        vm.Set(pt.o, "x", Value::Num(x));
        vm.Set(pt.o, "y", Value::Num(y));
    }
    return Value();
}

Value LocalToGlobal(Vm& vm, const Value& self, std::vector<Value>& args) { return ConvertPoint(vm, self, args, true); }
Value GlobalToLocal(Vm& vm, const Value& self, std::vector<Value>& args) { return ConvertPoint(vm, self, args, false); }

Value StartDrag(Vm& vm, const Value& self, std::vector<Value>& args)
{
    Object* c = Clip(self);
    if (!c) return Value();
    double box[4];
    // Limits count only when all four follow the first argument. Otherwise box stays unfilled and
    // the host gets null in its place.
    bool bounded = args.size() >= 5;
    for (size_t i = 0; bounded && i < 4; ++i) box[i] = vm.ToNumber(args[i + 1]);
    vm.host().StartDrag(c, vm.ToBoolean(Arg(args, 0)), bounded ? box : nullptr);
    return Value();
}

Value StopDrag(Vm& vm, const Value&, std::vector<Value>&)
{
    vm.host().StopDrag();
    return Value();
}

Value SetMask(Vm& vm, const Value& self, std::vector<Value>& args)
{
    // The mask: a clip, or a text field (its embedded glyphs).
    Object* c = Clip(self);
    const Value mask = Arg(args, 0);
    Object* m = Clip(mask);
    // Anything that is neither a clip nor a text field leaves m null, and the host is still called
    // with that null.
    if (!m && mask.IsObject() && mask.o->kind == Object::Kind::TextField) m = mask.o;
    if (c) vm.host().SetMask(c, m);
    return Value();
}

Value GetUrl(Vm& vm, const Value& self, std::vector<Value>& args)
{
    std::string method = vm.ToString(Arg(args, 2));
    // The match is exact: "get" in lower case gives 0, as does a missing method.
    int m = method == "GET" ? 1 : method == "POST" ? 2 : 0;
    // Unlike most methods here, this one goes on when `this` is not a clip, and passes null for
    // it.
    vm.host().GetUrl(Clip(self), vm.ToString(Arg(args, 0)), vm.ToString(Arg(args, 1)), m, false, false);
    return Value();
}

// Serves getBytesLoaded and getBytesTotal. When `this` is not a clip the result is 0, not
// undefined.
template <bool Total>
Value Bytes(Vm& vm, const Value& self, std::vector<Value>&)
{
    Object* c = Clip(self);
    double loaded = 0, total = 0;
    if (c) vm.host().ClipBytes(c, &loaded, &total);
    return Value::Num(Total ? total : loaded);
}

// One body for the simple drawing methods. Op is the command number the host expects and Count the
// most arguments it takes; the method table in InstallClipBuiltins pairs them with script names.
template <int Op, size_t Count>
Value DrawOp(Vm& vm, const Value& self, std::vector<Value>& args)
{
    Object* c = Clip(self);
    if (!c) return Value();
    // C++ has no arrays of length zero, so commands without arguments, such as clear, still get
    // one element.
    double a[Count > 0 ? Count : 1] = {};
    // Extra arguments are dropped and missing ones are not made up: the host is told how many were
    // given, so lineTo(5) arrives with a count of 1.
    size_t given = std::min(args.size(), Count);
    for (size_t i = 0; i < given; ++i) a[i] = vm.ToNumber(args[i]);
    for (size_t i = 0; i < given; ++i)
        if (!std::isfinite(a[i])) a[i] = 0;
    vm.host().Draw(c, Op, a, given);
    return Value();
}

// beginGradientFill(type, colors, alphas, ratios, matrix, spreadMethod, interpolationMethod,
// focalPointRatio), handed to the host as op 7: radial, spread (0 pad, 1 reflect, 2 repeat),
// linear RGB, focal, the matrix (a b c d tx ty, pixels), then colour, alpha and ratio of each
// stop. A type or matrix it does not know, or lists of other lengths, fill nothing.
Value BeginGradientFill(Vm& vm, const Value& self, std::vector<Value>& args)
{
    Object* c = Clip(self);
    if (!c) return Value();
    const std::string type = vm.ToString(Arg(args, 0));
    const Value colors = Arg(args, 1), alphas = Arg(args, 2), ratios = Arg(args, 3), matrix = Arg(args, 4);
    auto list = [](const Value& v) { return v.IsObject() && v.o->kind == Object::Kind::Array ? v.o : nullptr; };
    Object *cl = list(colors), *al = list(alphas), *rl = list(ratios);
    // Op 2 without values is exactly what beginFill() sends when called with no arguments.
    auto none = [&]() {
        vm.host().Draw(c, 2, nullptr, 0);
        return Value();
    };
    if ((type != "linear" && type != "radial") || !cl || !al || !rl || !matrix.IsObject()) return none();
    const size_t n = cl->elems.size();
    // The three lists are read in step below, so they must have equal lengths.
    if (n == 0 || al->elems.size() != n || rl->elems.size() != n) return none();
    auto number = [&](const Value& v) {
        const double d = vm.ToNumber(v);
        return std::isfinite(d) ? d : 0.0;
    };
    // Ten fixed slots come first: 0 to 3 for type, spread, linear RGB and focal point, 4 to 9 for
    // the matrix. The stops are appended after them, so the order of the push_back calls is part
    // of the format.
    std::vector<double> a(10, 0.0);
    a[0] = type == "radial" ? 1 : 0;
    const std::string spread = vm.ToString(Arg(args, 5));
    a[1] = spread == "reflect" ? 1 : spread == "repeat" ? 2 : 0;
    a[2] = vm.ToString(Arg(args, 6)) == "linearRGB" ? 1 : 0;
    // The focal point is held within -1 to 1; a value that is not finite becomes 0.
    a[3] = std::max(-1.0, std::min(1.0, number(Arg(args, 7))));
    Object* m = matrix.o;
    if (vm.ToString(vm.Get(m, "matrixType")) == "box") {
        // The gradient square (819.2 pixels each way from its centre) fitted to the box,
        // turned by r radians.
        const double x = number(vm.Get(m, "x")), y = number(vm.Get(m, "y"));
        // The square is 1638.4 pixels wide, so dividing by that gives the scale: a box 819.2 wide
        // gives 0.5.
        const double w = number(vm.Get(m, "w")) / 1638.4, h = number(vm.Get(m, "h")) / 1638.4;
        const double r = number(vm.Get(m, "r"));
        // Both b and d use h, and both a and c use w, so a turned gradient still fits a box that
        // is not square. At a quarter turn a and d vanish, and the gradient's x axis runs down the
        // full height of the box.
        a[4] = w * std::cos(r), a[5] = h * std::sin(r), a[6] = -w * std::sin(r), a[7] = h * std::cos(r);
        // The gradient square is centred on its origin, so it moves to the middle of the box: x 10
        // and w 200 give tx 110.
        a[8] = x + number(vm.Get(m, "w")) / 2, a[9] = y + number(vm.Get(m, "h")) / 2;
    } else {
        const char* names[] = {"a", "b", "c", "d", "tx", "ty"};
        // Entries that are not finite numbers become 0; there is no fallback to an identity
        // matrix.
        for (int i = 0; i < 6; ++i) a[4 + i] = number(vm.Get(m, names[i]));
    }
    // Stops past the fifteenth are dropped. The host can tell the number of stops from the length,
    // 10 plus 3 for each: two stops make 16 values.
    for (size_t i = 0; i < n && i < 15; ++i) {
        a.push_back(number(cl->elems[i]));
        a.push_back(number(al->elems[i]));
        a.push_back(number(rl->elems[i]));
    }
    vm.host().Draw(c, 7, a.data(), a.size());
    return Value();
}

// Checks the kind itself, since Clip() would reject a text field, then removes the field through
// the same host call as a clip.
Value RemoveTextField(Vm& vm, const Value& self, std::vector<Value>&)
{
    if (self.IsObject() && self.o->kind == Object::Kind::TextField) vm.host().RemoveClip(self.o);
    return Value();
}

}  // namespace

void InstallClipBuiltins(Vm& vm)
{
    // Makes a constructor that does nothing, links it with the prototype in both directions and
    // publishes it as a global. DontEnum keeps these links out of property enumeration.
    auto makeClass = [&](const std::string& name, Object* proto) {
        Object* ctor = vm.NewFunction([](Vm&, const Value&, std::vector<Value>&) { return Value(); }, name);
        ctor->Put(vm.Key("prototype"), "prototype", Value::Obj(proto), DontEnum);
        proto->Put(vm.Key("constructor"), "constructor", Value::Obj(ctor), DontEnum);
        vm.global->Put(vm.Key(name), name, Value::Obj(ctor), DontEnum);
        return ctor;
    };
    // The prototype must exist before makeClass and Defer, which both take it.
    vm.clipProto = vm.NewObject();
    makeClass("MovieClip", vm.clipProto);
    // Its methods, then what the other installers add to it, in the order they ran.
    vm.Defer(vm.clipProto, [](Vm& vm, Object* proto) {
        // The numbers in DrawOp are the host's command codes, so they must stay in step with its
        // Draw. Code 7 is absent here because BeginGradientFill sends it itself.
        const std::pair<const char*, NativeFn> methods[] = {
            {"play", Play}, {"stop", Stop}, {"gotoAndPlay", GotoAndPlay}, {"gotoAndStop", GotoAndStop},
            {"nextFrame", NextFrame}, {"prevFrame", PrevFrame}, {"getDepth", GetDepth},
            {"getNextHighestDepth", GetNextHighestDepth}, {"getInstanceAtDepth", GetInstanceAtDepth},
            {"swapDepths", SwapDepths}, {"attachMovie", AttachMovie}, {"duplicateMovieClip", DuplicateMovieClip},
            {"createEmptyMovieClip", CreateEmptyMovieClip}, {"createTextField", CreateTextField},
            {"removeMovieClip", RemoveMovieClip}, {"hitTest", HitTest}, {"getBounds", GetBounds<true>}, {"getRect", GetBounds<false>},
            {"localToGlobal", LocalToGlobal}, {"globalToLocal", GlobalToLocal}, {"startDrag", StartDrag},
            {"stopDrag", StopDrag}, {"setMask", SetMask}, {"getURL", GetUrl}, {"getBytesLoaded", Bytes<false>},
            {"getBytesTotal", Bytes<true>}, {"clear", DrawOp<0, 0>}, {"lineStyle", DrawOp<1, 3>},
            {"beginFill", DrawOp<2, 2>}, {"endFill", DrawOp<3, 0>}, {"moveTo", DrawOp<4, 2>}, {"lineTo", DrawOp<5, 2>},
            {"curveTo", DrawOp<6, 4>}, {"beginGradientFill", BeginGradientFill}};
        for (auto& [name, fn] : methods) vm.Method(proto, name, fn);
        FillClipGeom(vm, proto);
        FillClipBitmap(vm, proto);
        FillClipSystem(vm, proto);
        FillClipNet(vm, proto);
    });

    vm.textFieldProto = vm.NewObject();
    Object* field = makeClass("TextField", vm.textFieldProto);
    vm.Defer(vm.textFieldProto, [](Vm& vm, Object* proto) {
        vm.Method(proto, "removeTextField", RemoveTextField);
        // These two are the same functions the clips use; they work here because they do not
        // insist on an object of clip kind.
        vm.Method(proto, "getDepth", GetDepth);
        vm.Method(proto, "swapDepths", SwapDepths);
        FillFieldText(vm, proto);
    });
    // This fills the TextField constructor itself, so what it adds belongs to the class and not to
    // each field.
    vm.Defer(field, [](Vm& vm, Object* cls) {
        FillFieldClassText(vm, cls);
        FillFieldClassStyleSheet(vm, cls);
    });
}

}  // namespace flash::avm
