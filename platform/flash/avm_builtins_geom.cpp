// The flash.geom classes of version 8 movies: Point, Rectangle, Matrix, ColorTransform and
// Transform, and the transform property of clips.
#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/flash/avm_vm.h"

namespace flash::avm {

namespace {
namespace geomclasses {

// Implements the script classes for points, rectangles, matrices, colour transforms and clip
// transforms, and adds the transform property to clips. The first four keep their values as
// ordinary script properties: functions read these through Member or GetMember, compute in a plain
// struct or array, then write back with SetNum or build a new object with Make. A Transform holds
// just a link to its clip in related, and its accessors reach the clip through vm.host().
// FillPackage creates the classes from the Classes table and defers filling their prototypes.
Object* Self(const Value& self)
{
    return self.IsObject() ? self.o : nullptr;
}

// Anything but an object reads as NaN, so a bad argument needs no check of its own: adding a
// number to a point gives a point of NaNs, and comparing with NaN is false.
double Member(Vm& vm, const Value& v, const char* name)
{
    return v.IsObject() ? vm.ToNumber(vm.Get(v.o, name)) : std::nan("");
}

// Does nothing for a null object, which lets callers pass Self(self) without testing it.
void SetNum(Vm& vm, Object* o, const char* name, double v)
{
    if (o) vm.Set(o, name, Value::Num(v));
}

// A new object of a flash.geom class.
Value Make(Vm& vm, const char* cls, std::vector<Value> args)
{
    // The class is looked up by name at each call, so a constructor that a script has put in its
    // place is the one that runs.
    Value flash = vm.Get(vm.global, "flash");
    Value geom = flash.IsObject() ? vm.Get(flash.o, "geom") : Value();
    Value ctor = geom.IsObject() ? vm.Get(geom.o, cls) : Value();
    return vm.Construct(ctor, args);
}

Value MakePoint(Vm& vm, double x, double y)
{
    return Make(vm, "Point", {Value::Num(x), Value::Num(y)});
}

// The members of a constructor's arguments, their defaults where an argument is missing.
void InitMembers(Vm& vm, const Value& self, std::vector<Value>& args, const char* const* names, const double* defaults,
                 size_t count)
{
    // Defaults depend on the number of arguments, not on their values: an explicit undefined is
    // stored as undefined. Arguments are not converted either, so a text passed as x stays text,
    // and those beyond count are ignored.
    Object* o = Self(self);
    if (!o) return;
    for (size_t i = 0; i < count; ++i) vm.Set(o, names[i], i < args.size() ? args[i] : Value::Num(defaults[i]));
}

// "(x=1, y=2)": the members' names and values as text.
Value Describe(Vm& vm, const Value& self, const char* const* names, const char* const* shown, size_t count)
{
    // Shows the members as they are stored, without turning them into numbers first. The names
    // read and the labels shown are separate lists of count entries, because a rectangle prints
    // its width as w.
    std::string out = "(";
    for (size_t i = 0; i < count; ++i) {
        if (i) out += ", ";
        out += std::string(shown[i]) + "=" + vm.ToString(vm.GetMember(self, names[i]));
    }
    return vm.MakeString(out + ")");
}

// ------------------------------------------------------------------ Point

const char* const kPointNames[] = {"x", "y"};
const double kPointDefaults[] = {0, 0};

Value PointCtor(Vm& vm, const Value& self, std::vector<Value>& args)
{
    InitMembers(vm, self, args, kPointNames, kPointDefaults, 2);
    return Value();
}

Value PointLength(Vm& vm, const Value& self, std::vector<Value>&)
{
    // For (3, 4) this gives 5; hypot avoids the overflow that squaring large coordinates could
    // cause.
    return Value::Num(std::hypot(Member(vm, self, "x"), Member(vm, self, "y")));
}

Value PointAdd(Vm& vm, const Value& self, std::vector<Value>& args)
{
    Value v = Arg(args, 0);
    return MakePoint(vm, Member(vm, self, "x") + Member(vm, v, "x"), Member(vm, self, "y") + Member(vm, v, "y"));
}

Value PointSubtract(Vm& vm, const Value& self, std::vector<Value>& args)
{
    Value v = Arg(args, 0);
    return MakePoint(vm, Member(vm, self, "x") - Member(vm, v, "x"), Member(vm, self, "y") - Member(vm, v, "y"));
}

Value PointClone(Vm& vm, const Value& self, std::vector<Value>&)
{
    // Hands over the members as stored, so a coordinate that is text survives the copy, where
    // MakePoint would make it a number.
    return Make(vm, "Point", {vm.GetMember(self, "x"), vm.GetMember(self, "y")});
}

Value PointEquals(Vm& vm, const Value& self, std::vector<Value>& args)
{
    Value v = Arg(args, 0);
    // Past this test the coordinates are compared as numbers, and a point with a NaN coordinate is
    // not equal even to itself.
    if (!v.IsObject()) return Value::Bool(false);
    return Value::Bool(Member(vm, self, "x") == Member(vm, v, "x") && Member(vm, self, "y") == Member(vm, v, "y"));
}

Value PointNormalize(Vm& vm, const Value& self, std::vector<Value>& args)
{
    double x = Member(vm, self, "x"), y = Member(vm, self, "y"), len = std::hypot(x, y);
    double to = vm.ToNumber(Arg(args, 0));
    // Scales the point to the length asked for: (3, 4) normalized to 10 becomes (6, 8). A point at
    // the origin has no direction and stays as it is, and so does one whose length is NaN, since
    // the test fails then too.
    if (len > 0) {
        SetNum(vm, Self(self), "x", x * to / len);
        SetNum(vm, Self(self), "y", y * to / len);
    }
    return Value();
}

Value PointOffset(Vm& vm, const Value& self, std::vector<Value>& args)
{
    SetNum(vm, Self(self), "x", Member(vm, self, "x") + vm.ToNumber(Arg(args, 0)));
    SetNum(vm, Self(self), "y", Member(vm, self, "y") + vm.ToNumber(Arg(args, 1)));
    return Value();
}

Value PointToString(Vm& vm, const Value& self, std::vector<Value>&)
{
    return Describe(vm, self, kPointNames, kPointNames, 2);
}

// A static function: it sits on the constructor, ignores self and takes both points as arguments.
// So do the two that follow.
Value PointDistance(Vm& vm, const Value&, std::vector<Value>& args)
{
    Value a = Arg(args, 0), b = Arg(args, 1);
    return Value::Num(std::hypot(Member(vm, a, "x") - Member(vm, b, "x"), Member(vm, a, "y") - Member(vm, b, "y")));
}

Value PointInterpolate(Vm& vm, const Value&, std::vector<Value>& args)
{
    // f = 1 gives the first point, f = 0 the second.
    Value a = Arg(args, 0), b = Arg(args, 1);
    // The fraction is not clamped. Between a at x = 10 and b at x = 0, f = 0.25 gives 2.5, while f
    // = 2 runs past a to 20.
    double f = vm.ToNumber(Arg(args, 2));
    double bx = Member(vm, b, "x"), by = Member(vm, b, "y");
    return MakePoint(vm, bx + (Member(vm, a, "x") - bx) * f, by + (Member(vm, a, "y") - by) * f);
}

Value PointPolar(Vm& vm, const Value&, std::vector<Value>& args)
{
    // The angle is in radians. Length 2 at angle 0 gives (2, 0), and a quarter turn gives (0, 2)
    // apart from rounding.
    double len = vm.ToNumber(Arg(args, 0)), angle = vm.ToNumber(Arg(args, 1));
    return MakePoint(vm, len * std::cos(angle), len * std::sin(angle));
}

// ------------------------------------------------------------------ Rectangle

const char* const kRectNames[] = {"x", "y", "width", "height"};
// Labels for toString, entry by entry in the order of kRectNames.
const char* const kRectShown[] = {"x", "y", "w", "h"};
const double kRectDefaults[] = {0, 0, 0, 0};

// A rectangle as a corner and a size. Nothing keeps w and h positive: they may be negative or NaN,
// so code that depends on a real area asks Empty first.
struct Box {
    double x, y, w, h;
};

Box BoxOf(Vm& vm, const Value& v)
{
    return {Member(vm, v, "x"), Member(vm, v, "y"), Member(vm, v, "width"), Member(vm, v, "height")};
}

void SetBox(Vm& vm, const Value& self, const Box& b)
{
    Object* o = Self(self);
    SetNum(vm, o, "x", b.x), SetNum(vm, o, "y", b.y), SetNum(vm, o, "width", b.w), SetNum(vm, o, "height", b.h);
}

Value MakeRect(Vm& vm, const Box& b)
{
    return Make(vm, "Rectangle", {Value::Num(b.x), Value::Num(b.y), Value::Num(b.w), Value::Num(b.h)});
}

bool Empty(const Box& b)
{
    // Written as a negation so that a NaN size counts as empty; testing for w <= 0 would let it
    // through.
    return !(b.w > 0 && b.h > 0);
}

Value RectCtor(Vm& vm, const Value& self, std::vector<Value>& args)
{
    InitMembers(vm, self, args, kRectNames, kRectDefaults, 4);
    return Value();
}

// Left and top hand back the stored member unconverted, whereas right and bottom are sums and so
// come out as numbers.
Value RectLeft(Vm& vm, const Value& self, std::vector<Value>&) { return vm.GetMember(self, "x"); }
Value RectTop(Vm& vm, const Value& self, std::vector<Value>&) { return vm.GetMember(self, "y"); }
Value RectRight(Vm& vm, const Value& self, std::vector<Value>&)
{
    return Value::Num(Member(vm, self, "x") + Member(vm, self, "width"));
}
Value RectBottom(Vm& vm, const Value& self, std::vector<Value>&)
{
    return Value::Num(Member(vm, self, "y") + Member(vm, self, "height"));
}
Value RectTopLeft(Vm& vm, const Value& self, std::vector<Value>&)
{
    return MakePoint(vm, Member(vm, self, "x"), Member(vm, self, "y"));
}
Value RectBottomRight(Vm& vm, const Value& self, std::vector<Value>&)
{
    Box b = BoxOf(vm, self);
    return MakePoint(vm, b.x + b.w, b.y + b.h);
}
Value RectSize(Vm& vm, const Value& self, std::vector<Value>&)
{
    return MakePoint(vm, Member(vm, self, "width"), Member(vm, self, "height"));
}

// Moving an edge keeps the opposite one where it is.
void MoveLeft(Vm& vm, const Value& self, double left)
{
    Box b = BoxOf(vm, self);
    // The width must be corrected while b.x still holds the old edge. With x = 10 and width 20,
    // moving left to 5 gives width 25 and x = 5, so the right edge stays at 30.
    b.w += b.x - left, b.x = left;
    SetBox(vm, self, b);
}
void MoveTop(Vm& vm, const Value& self, double top)
{
    Box b = BoxOf(vm, self);
    // As in MoveLeft, the height is adjusted before y is overwritten.
    b.h += b.y - top, b.y = top;
    SetBox(vm, self, b);
}

Value SetLeft(Vm& vm, const Value& self, std::vector<Value>& args)
{
    MoveLeft(vm, self, vm.ToNumber(Arg(args, 0)));
    return Value();
}
Value SetTop(Vm& vm, const Value& self, std::vector<Value>& args)
{
    MoveTop(vm, self, vm.ToNumber(Arg(args, 0)));
    return Value();
}
Value SetRight(Vm& vm, const Value& self, std::vector<Value>& args)
{
    // Only the width changes. A right edge left of x is accepted and gives a negative width: x =
    // 10 and right = 4 make -6, and the rectangle then counts as empty.
    SetNum(vm, Self(self), "width", vm.ToNumber(Arg(args, 0)) - Member(vm, self, "x"));
    return Value();
}
Value SetBottom(Vm& vm, const Value& self, std::vector<Value>& args)
{
    SetNum(vm, Self(self), "height", vm.ToNumber(Arg(args, 0)) - Member(vm, self, "y"));
    return Value();
}
Value SetTopLeft(Vm& vm, const Value& self, std::vector<Value>& args)
{
    Value p = Arg(args, 0);
    // Each of the two moves writes the whole box back, so the second starts from the result of the
    // first. The bottom right corner stays where it was.
    MoveLeft(vm, self, Member(vm, p, "x"));
    MoveTop(vm, self, Member(vm, p, "y"));
    return Value();
}
Value SetBottomRight(Vm& vm, const Value& self, std::vector<Value>& args)
{
    Value p = Arg(args, 0);
    // The top left corner stays and the size follows. An argument that is not an object has NaN
    // members, so both sizes become NaN.
    SetNum(vm, Self(self), "width", Member(vm, p, "x") - Member(vm, self, "x"));
    SetNum(vm, Self(self), "height", Member(vm, p, "y") - Member(vm, self, "y"));
    return Value();
}
Value SetSize(Vm& vm, const Value& self, std::vector<Value>& args)
{
    // The size is passed as a point, with x for the width and y for the height, just as RectSize
    // returns it.
    Value p = Arg(args, 0);
    SetNum(vm, Self(self), "width", Member(vm, p, "x"));
    SetNum(vm, Self(self), "height", Member(vm, p, "y"));
    return Value();
}

Value RectClone(Vm& vm, const Value& self, std::vector<Value>&)
{
    // Passes the stored members on without conversion, as PointClone does.
    return Make(vm, "Rectangle", {vm.GetMember(self, "x"), vm.GetMember(self, "y"), vm.GetMember(self, "width"),
                                  vm.GetMember(self, "height")});
}

bool Inside(const Box& b, double x, double y)
{
    // The left and top edges belong to the rectangle, the right and bottom ones do not. With x = 0
    // and width 10, 0 is inside and 10 is not, so a point on the border of two neighbours belongs
    // to one of them.
    return x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h;
}

Value RectContains(Vm& vm, const Value& self, std::vector<Value>& args)
{
    return Value::Bool(Inside(BoxOf(vm, self), vm.ToNumber(Arg(args, 0)), vm.ToNumber(Arg(args, 1))));
}

Value RectContainsPoint(Vm& vm, const Value& self, std::vector<Value>& args)
{
    Value p = Arg(args, 0);
    return Value::Bool(Inside(BoxOf(vm, self), Member(vm, p, "x"), Member(vm, p, "y")));
}

Value RectContainsRectangle(Vm& vm, const Value& self, std::vector<Value>& args)
{
    Box a = BoxOf(vm, self), b = BoxOf(vm, Arg(args, 0));
    // Edges may coincide on all four sides here, so a rectangle contains itself, although Inside
    // rejects its bottom right corner.
    return Value::Bool(b.x >= a.x && b.y >= a.y && b.x + b.w <= a.x + a.w && b.y + b.h <= a.y + a.h);
}

Value RectEquals(Vm& vm, const Value& self, std::vector<Value>& args)
{
    Value v = Arg(args, 0);
    if (!v.IsObject()) return Value::Bool(false);
    Box a = BoxOf(vm, self), b = BoxOf(vm, v);
    return Value::Bool(a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h);
}

Value RectInflate(Vm& vm, const Value& self, std::vector<Value>& args)
{
    Box b = BoxOf(vm, self);
    double dx = vm.ToNumber(Arg(args, 0)), dy = vm.ToNumber(Arg(args, 1));
    // Each side moves out by the amount given, so the size grows by twice that and the centre
    // stays: x = 10, width 20 and dx = 5 give x = 5 and width 30. Negative amounts shrink it, with
    // no stop at zero.
    SetBox(vm, self, {b.x - dx, b.y - dy, b.w + 2 * dx, b.h + 2 * dy});
    return Value();
}

Value RectInflatePoint(Vm& vm, const Value& self, std::vector<Value>& args)
{
    Value p = Arg(args, 0);
    // Repacks the point as two number arguments, so the arithmetic stays in RectInflate alone.
    std::vector<Value> d{Value::Num(Member(vm, p, "x")), Value::Num(Member(vm, p, "y"))};
    return RectInflate(vm, self, d);
}

Box Intersect(const Box& a, const Box& b)
{
    double x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    double x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    // Rectangles that merely touch do not overlap: 0 to 10 and 10 to 20 give x0 = x1 = 10 and so
    // the zero box. RectIntersects relies on this by testing the result with Empty.
    if (!(x1 > x0 && y1 > y0)) return {0, 0, 0, 0};
    return {x0, y0, x1 - x0, y1 - y0};
}

Value RectIntersection(Vm& vm, const Value& self, std::vector<Value>& args)
{
    return MakeRect(vm, Intersect(BoxOf(vm, self), BoxOf(vm, Arg(args, 0))));
}

Value RectIntersects(Vm& vm, const Value& self, std::vector<Value>& args)
{
    return Value::Bool(!Empty(Intersect(BoxOf(vm, self), BoxOf(vm, Arg(args, 0)))));
}

Value RectIsEmpty(Vm& vm, const Value& self, std::vector<Value>&)
{
    return Value::Bool(Empty(BoxOf(vm, self)));
}

Value RectOffset(Vm& vm, const Value& self, std::vector<Value>& args)
{
    SetNum(vm, Self(self), "x", Member(vm, self, "x") + vm.ToNumber(Arg(args, 0)));
    SetNum(vm, Self(self), "y", Member(vm, self, "y") + vm.ToNumber(Arg(args, 1)));
    return Value();
}

Value RectOffsetPoint(Vm& vm, const Value& self, std::vector<Value>& args)
{
    Value p = Arg(args, 0);
    std::vector<Value> d{Value::Num(Member(vm, p, "x")), Value::Num(Member(vm, p, "y"))};
    return RectOffset(vm, self, d);
}

Value RectSetEmpty(Vm& vm, const Value& self, std::vector<Value>&)
{
    SetBox(vm, self, {0, 0, 0, 0});
    return Value();
}

Value RectUnion(Vm& vm, const Value& self, std::vector<Value>& args)
{
    Box a = BoxOf(vm, self), b = BoxOf(vm, Arg(args, 0));
    // An empty rectangle must not take part, or its position would stretch the result: joining the
    // zero box with one at (10, 10) of size 5 would reach back to the origin. If both are empty
    // the argument's values are returned.
    if (Empty(a)) return MakeRect(vm, b);
    if (Empty(b)) return MakeRect(vm, a);
    double x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    double x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return MakeRect(vm, {x0, y0, x1 - x0, y1 - y0});
}

Value RectToString(Vm& vm, const Value& self, std::vector<Value>&)
{
    return Describe(vm, self, kRectNames, kRectShown, 4);
}

// ------------------------------------------------------------------ Matrix

const char* const kMatrixNames[] = {"a", "b", "c", "d", "tx", "ty"};
const double kMatrixDefaults[] = {1, 0, 0, 1, 0, 0};

// Maps a point to x' = a * x + c * y + tx and y' = b * x + d * y + ty. The defaults are the
// identity, which MatrixIdentity relies on.
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};

Affine AffineOf(Vm& vm, const Value& v)
{
    return {Member(vm, v, "a"), Member(vm, v, "b"), Member(vm, v, "c"), Member(vm, v, "d"), Member(vm, v, "tx"),
            Member(vm, v, "ty")};
}

void SetAffine(Vm& vm, const Value& self, const Affine& m)
{
    // The order must be that of kMatrixNames, since values and names are paired by index.
    const double v[6] = {m.a, m.b, m.c, m.d, m.tx, m.ty};
    for (int i = 0; i < 6; ++i) SetNum(vm, Self(self), kMatrixNames[i], v[i]);
}

Value MakeMatrix(Vm& vm, const Affine& m)
{
    return Make(vm, "Matrix", {Value::Num(m.a), Value::Num(m.b), Value::Num(m.c), Value::Num(m.d), Value::Num(m.tx),
                               Value::Num(m.ty)});
}

// m applied first, then n.
Affine Then(const Affine& m, const Affine& n)
{
    // The offset of m passes through n before n's own is added. An offset of 3 followed by a scale
    // of 2 and a move of 5 gives 3 * 2 + 5 = 11. Swapping the arguments generally gives another
    // matrix.
    return {m.a * n.a + m.b * n.c,         m.a * n.b + m.b * n.d,         m.c * n.a + m.d * n.c,
            m.c * n.b + m.d * n.d,         m.tx * n.a + m.ty * n.c + n.tx, m.tx * n.b + m.ty * n.d + n.ty};
}

Affine Rotation(double q)
{
    // Takes radians. A quarter turn has b = 1 and c = -1, so it takes (1, 0) to (0, 1).
    return {std::cos(q), std::sin(q), -std::sin(q), std::cos(q), 0, 0};
}

Value MatrixCtor(Vm& vm, const Value& self, std::vector<Value>& args)
{
    InitMembers(vm, self, args, kMatrixNames, kMatrixDefaults, 6);
    return Value();
}

Value MatrixClone(Vm& vm, const Value& self, std::vector<Value>&)
{
    std::vector<Value> v;
    for (const char* name : kMatrixNames) v.push_back(vm.GetMember(self, name));
    return Make(vm, "Matrix", std::move(v));
}

Value MatrixConcat(Vm& vm, const Value& self, std::vector<Value>& args)
{
    // Both matrices are read in full before the first member is written, so a matrix can be
    // concatenated with itself.
    SetAffine(vm, self, Then(AffineOf(vm, self), AffineOf(vm, Arg(args, 0))));
    return Value();
}

Affine BoxMatrix(double sx, double sy, double rot, double tx, double ty)
{
    // Turns first and scales second, so the scales act along the fixed axes: a quarter turn with
    // sx = 2 and sy = 3 gives b = 3 and c = -2.
    Affine m = Then(Rotation(rot), {sx, 0, 0, sy, 0, 0});
    // The offset is put in afterwards, so neither the rotation nor the scale changes it.
    m.tx = tx, m.ty = ty;
    return m;
}

double NumOr(Vm& vm, const std::vector<Value>& args, size_t i, double fallback)
{
    // Unlike InitMembers, this treats an explicit undefined as a missing argument; other values
    // are converted.
    return i < args.size() && !args[i].IsUndefined() ? vm.ToNumber(args[i]) : fallback;
}

Value MatrixCreateBox(Vm& vm, const Value& self, std::vector<Value>& args)
{
    SetAffine(vm, self, BoxMatrix(vm.ToNumber(Arg(args, 0)), vm.ToNumber(Arg(args, 1)), NumOr(vm, args, 2, 0),
                            NumOr(vm, args, 3, 0), NumOr(vm, args, 4, 0)));
    return Value();
}

Value MatrixCreateGradientBox(Vm& vm, const Value& self, std::vector<Value>& args)
{
    // Gradients are drawn over a square of 1638.4 pixels around the origin.
    double w = vm.ToNumber(Arg(args, 0)), h = vm.ToNumber(Arg(args, 1));
    // Half the size is added to the offset because the square is centred on the origin. A width of
    // 200 at tx = 10 puts the centre at 110 and scales the square to 200 pixels, so it covers 10
    // to 210.
    SetAffine(vm, self, BoxMatrix(w / 1638.4, h / 1638.4, NumOr(vm, args, 2, 0), NumOr(vm, args, 3, 0) + w / 2,
                            NumOr(vm, args, 4, 0) + h / 2));
    return Value();
}

Value MatrixDeltaTransformPoint(Vm& vm, const Value& self, std::vector<Value>& args)
{
    Affine m = AffineOf(vm, self);
    double x = Member(vm, Arg(args, 0), "x"), y = Member(vm, Arg(args, 0), "y");
    // Leaves out tx and ty, because a distance or direction does not change when the whole plane
    // is moved.
    return MakePoint(vm, m.a * x + m.c * y, m.b * x + m.d * y);
}

Value MatrixTransformPoint(Vm& vm, const Value& self, std::vector<Value>& args)
{
    Affine m = AffineOf(vm, self);
    double x = Member(vm, Arg(args, 0), "x"), y = Member(vm, Arg(args, 0), "y");
    return MakePoint(vm, m.a * x + m.c * y + m.tx, m.b * x + m.d * y + m.ty);
}

Value MatrixIdentity(Vm& vm, const Value& self, std::vector<Value>&)
{
    SetAffine(vm, self, Affine());
    return Value();
}

Value MatrixInvert(Vm& vm, const Value& self, std::vector<Value>&)
{
    Affine m = AffineOf(vm, self);
    double det = m.a * m.d - m.b * m.c;
    // The finite test also catches NaN, so a matrix with a missing or non-numeric a, b, c or d
    // takes this branch instead of dividing by it.
    if (det == 0 || !std::isfinite(det)) {
        // A matrix without an inverse becomes the identity's translation of its negated offset.
        SetAffine(vm, self, {1, 0, 0, 1, -m.tx, -m.ty});
        return Value();
    }
    // The linear part is inverted first, because the new offset is the old one taken through it
    // and negated. With a = 2, d = 4, tx = 6 and ty = 8 the determinant is 8, which gives a = 0.5,
    // d = 0.25, tx = -3 and ty = -2.
    Affine r{m.d / det, -m.b / det, -m.c / det, m.a / det, 0, 0};
    r.tx = -(r.a * m.tx + r.c * m.ty);
    r.ty = -(r.b * m.tx + r.d * m.ty);
    SetAffine(vm, self, r);
    return Value();
}

Value MatrixRotate(Vm& vm, const Value& self, std::vector<Value>& args)
{
    // The rotation comes after the existing transform, so the offset turns around the origin as
    // well: (10, 0) goes to (0, 10) on a quarter turn.
    SetAffine(vm, self, Then(AffineOf(vm, self), Rotation(vm.ToNumber(Arg(args, 0)))));
    return Value();
}

Value MatrixScale(Vm& vm, const Value& self, std::vector<Value>& args)
{
    // Scales the offset too: tx = 10 scaled by 2 becomes 20.
    SetAffine(vm, self, Then(AffineOf(vm, self), {vm.ToNumber(Arg(args, 0)), 0, 0, vm.ToNumber(Arg(args, 1)), 0, 0}));
    return Value();
}

Value MatrixTranslate(Vm& vm, const Value& self, std::vector<Value>& args)
{
    // A move that comes last simply adds to the offset, so the other four members need not be
    // touched.
    SetNum(vm, Self(self), "tx", Member(vm, self, "tx") + vm.ToNumber(Arg(args, 0)));
    SetNum(vm, Self(self), "ty", Member(vm, self, "ty") + vm.ToNumber(Arg(args, 1)));
    return Value();
}

Value MatrixToString(Vm& vm, const Value& self, std::vector<Value>&)
{
    return Describe(vm, self, kMatrixNames, kMatrixNames, 6);
}

// ------------------------------------------------------------------ ColorTransform

const char* const kColorNames[] = {"redMultiplier", "greenMultiplier", "blueMultiplier", "alphaMultiplier",
                                   "redOffset",     "greenOffset",     "blueOffset",     "alphaOffset"};
// In step with kColorNames: four multipliers, then four offsets in the same channel order. Entries
// i and i + 4 belong to one channel, and the loops below depend on that.
const double kColorDefaults[] = {1, 1, 1, 1, 0, 0, 0, 0};

Value ColorCtor(Vm& vm, const Value& self, std::vector<Value>& args)
{
    InitMembers(vm, self, args, kColorNames, kColorDefaults, 8);
    return Value();
}

Value ColorRgb(Vm& vm, const Value& self, std::vector<Value>&)
{
    // The colour is taken from the offsets alone, whatever the multipliers are. Each is cut to its
    // low 8 bits, so 256 counts as 0 and -1 as 255, and no channel spills into the next.
    auto channel = [&](const char* name) { return static_cast<uint32_t>(ToInt32(Member(vm, self, name))) & 0xFF; };
    return Value::Num((channel("redOffset") << 16) | (channel("greenOffset") << 8) | channel("blueOffset"));
}

Value SetColorRgb(Vm& vm, const Value& self, std::vector<Value>& args)
{
    uint32_t rgb = ToUint32(vm.ToNumber(Arg(args, 0)));
    Object* o = Self(self);
    // With the red, green and blue multipliers at 0 the old colours vanish and the offsets alone
    // remain, which gives one flat colour. The alpha members are left alone. 0xFF8000 sets the
    // offsets 255, 128 and 0.
    for (int i = 0; i < 3; ++i) SetNum(vm, o, kColorNames[i], 0);
    SetNum(vm, o, "redOffset", (rgb >> 16) & 0xFF);
    SetNum(vm, o, "greenOffset", (rgb >> 8) & 0xFF);
    SetNum(vm, o, "blueOffset", rgb & 0xFF);
    return Value();
}

Value ColorConcat(Vm& vm, const Value& self, std::vector<Value>& args)
{
    // The second transform applies after this one.
    Value second = Arg(args, 0);
    if (!second.IsObject()) return Value();
    double t[8], u[8];
    // All members are read before any is written, so concatenating a transform with itself uses
    // the old values throughout.
    for (int i = 0; i < 8; ++i) t[i] = Member(vm, self, kColorNames[i]), u[i] = Member(vm, second, kColorNames[i]);
    Object* o = Self(self);
    for (int i = 0; i < 4; ++i) {
        SetNum(vm, o, kColorNames[i], t[i] * u[i]);
        // The second multiplier also scales the first offset: an offset of 100 under a multiplier
        // of 0.5 and an offset of 20 gives 70.
        SetNum(vm, o, kColorNames[i + 4], t[i + 4] * u[i] + u[i + 4]);
    }
    return Value();
}

Value ColorToString(Vm& vm, const Value& self, std::vector<Value>&)
{
    return Describe(vm, self, kColorNames, kColorNames, 8);
}

// ------------------------------------------------------------------ Transform

Object* TransformClip(const Value& self)
{
    // Gives null for an object that was never tied to a clip, and the accessors of Transform then
    // return undefined or do nothing.
    Object* o = Self(self);
    return o && o->related && o->related->kind == Object::Kind::Clip ? o->related : nullptr;
}

Value TransformCtor(Vm&, const Value& self, std::vector<Value>& args)
{
    Object* o = Self(self);
    Value clip = Arg(args, 0);
    // The link is kept in related, not in a script property. An argument that is not a clip leaves
    // it unset without any error.
    if (o && clip.IsObject() && clip.o->kind == Object::Kind::Clip) o->related = clip.o;
    return Value();
}

bool ClipAffine(Vm& vm, Object* clip, Affine* m)
{
    double v[6];
    // Accepts a null clip, so callers can pass the result of TransformClip straight in. On false m
    // keeps its old value.
    if (!clip || !vm.host().GetMatrix(clip, v)) return false;
    *m = {v[0], v[1], v[2], v[3], v[4], v[5]};
    return true;
}

Value TransformMatrix(Vm& vm, const Value& self, std::vector<Value>&)
{
    Affine m;
    // The matrix is a snapshot: changing its members does not move the clip until the matrix is
    // assigned back through the setter.
    return ClipAffine(vm, TransformClip(self), &m) ? MakeMatrix(vm, m) : Value();
}

Value SetTransformMatrix(Vm& vm, const Value& self, std::vector<Value>& args)
{
    Object* clip = TransformClip(self);
    Value v = Arg(args, 0);
    if (!clip || !v.IsObject()) return Value();
    // The members are copied out here, so later changes to the script's matrix do not reach the
    // clip.
    Affine m = AffineOf(vm, v);
    const double a[6] = {m.a, m.b, m.c, m.d, m.tx, m.ty};
    vm.host().SetMatrix(clip, a);
    return Value();
}

Value TransformConcatenatedMatrix(Vm& vm, const Value& self, std::vector<Value>&)
{
    // The clip's matrix, then each parent's, up to the stage.
    Object* clip = TransformClip(self);
    Affine m;
    if (!ClipAffine(vm, clip, &m)) return Value();
    int hops = 0;
    // The hop limit ends the walk even if the chain of parents should never end.
    for (Object* p = vm.host().ParentClip(clip); p && hops < 256; p = vm.host().ParentClip(p), ++hops) {
        Affine up;
        // The parent goes second because it acts on what the clip's matrix has already produced. A
        // parent without a matrix is passed over and the walk goes on.
        if (ClipAffine(vm, p, &up)) m = Then(m, up);
    }
    return MakeMatrix(vm, m);
}

Value MakeColor(Vm& vm, const double* t)
{
    std::vector<Value> v;
    // The host gives multipliers in percent and scripts use fractions, so 50 becomes 0.5. The
    // offsets have the same scale on both sides.
    for (int i = 0; i < 8; ++i) v.push_back(Value::Num(i < 4 ? t[i] / 100 : t[i]));
    return Make(vm, "ColorTransform", std::move(v));
}

Value TransformColor(Vm& vm, const Value& self, std::vector<Value>&)
{
    Object* clip = TransformClip(self);
    double t[8];
    return clip && vm.host().GetColor(clip, t) ? MakeColor(vm, t) : Value();
}

Value SetTransformColor(Vm& vm, const Value& self, std::vector<Value>& args)
{
    Object* clip = TransformClip(self);
    Value v = Arg(args, 0);
    if (!clip || !v.IsObject()) return Value();
    double t[8];
    for (int i = 0; i < 8; ++i) {
        double n = Member(vm, v, kColorNames[i]);
        // One unusable member gives up the whole change before the host is called, so a clip never
        // gets a half converted colour.
        if (!std::isfinite(n)) return Value();
        t[i] = i < 4 ? n * 100 : n;
    }
    vm.host().SetColor(clip, t);
    return Value();
}

Value TransformConcatenatedColor(Vm& vm, const Value& self, std::vector<Value>&)
{
    Object* clip = TransformClip(self);
    double t[8];
    if (!clip || !vm.host().GetColor(clip, t)) return Value();
    int hops = 0;
    for (Object* p = vm.host().ParentClip(clip); p && hops < 256; p = vm.host().ParentClip(p), ++hops) {
        double u[8];
        if (!vm.host().GetColor(p, u)) continue;
        // The clip's own transform first, then its parent's.
        for (int i = 0; i < 4; ++i) {
            // Both multipliers are percentages, hence the division: 50 under 50 gives 25. An
            // offset of 100 under a parent at 50 percent with an offset of 10 becomes 60.
            t[i + 4] = t[i + 4] * u[i] / 100 + u[i + 4];
            t[i] = t[i] * u[i] / 100;
        }
    }
    return MakeColor(vm, t);
}

Value TransformPixelBounds(Vm& vm, const Value& self, std::vector<Value>&)
{
    Object* clip = TransformClip(self);
    double box[4];
    if (!clip || !vm.host().BoundsIn(clip, nullptr, box)) return Value();
    // The box arrives as left, right, top, bottom, so 10, 30, 5, 25 becomes a rectangle at (10, 5)
    // with width 20 and height 20.
    return MakeRect(vm, {box[0], box[2], box[1] - box[0], box[3] - box[2]});
}

// A clip's transform property: a new Transform of it; setting one takes its matrix and
// colour transform.
Value ClipTransform(Vm& vm, const Value& self, std::vector<Value>&)
{
    // The accessor sits on the clip prototype, which scripts can also reach through objects that
    // are not clips.
    if (!self.IsObject() || self.o->kind != Object::Kind::Clip) return Value();
    return Make(vm, "Transform", {self});
}

Value SetClipTransform(Vm& vm, const Value& self, std::vector<Value>& args)
{
    if (!self.IsObject() || self.o->kind != Object::Kind::Clip) return Value();
    Value t = Arg(args, 0);
    if (!t.IsObject()) return Value();
    // Both values are read before either is set, so the source is not affected by the change
    // halfway through. A missing one is no object, and its setter skips it while the other still
    // applies.
    Value matrix = vm.Get(t.o, "matrix"), colour = vm.Get(t.o, "colorTransform");
    // A bare object linked to the clip is all the two setters need from self, so no Transform has
    // to be constructed, and a class replaced by a script does not matter here.
    Object* holder = vm.NewObject();
    holder->related = self.o;
    Value h = Value::Obj(holder);
    std::vector<Value> m{matrix}, c{colour};
    SetTransformMatrix(vm, h, m);
    SetTransformColor(vm, h, c);
    return Value();
}

// One row of the class table. An accessor is a name, a getter and a setter, with a null setter for
// properties that offer only reading.
struct ClassDef {
    const char* name;
    NativeFn ctor;
    std::vector<std::pair<const char*, NativeFn>> methods;
    std::vector<std::tuple<const char*, NativeFn, NativeFn>> accessors;
};

// Sizes the table, the loop in FillPackage and the index sequence that makes the FillProto
// functions. It must grow with the table: too small a number does not compile, and too large a one
// leaves blank rows with no name.
constexpr size_t kClasses = 5;

const ClassDef* Classes()
{
    static const ClassDef classes[kClasses] = {
        {"Point",
         PointCtor,
         {{"add", PointAdd}, {"subtract", PointSubtract}, {"clone", PointClone}, {"equals", PointEquals},
          {"normalize", PointNormalize}, {"offset", PointOffset}, {"toString", PointToString}},
         {{"length", PointLength, nullptr}}},
        {"Rectangle",
         RectCtor,
         {{"clone", RectClone}, {"contains", RectContains}, {"containsPoint", RectContainsPoint},
          {"containsRectangle", RectContainsRectangle}, {"equals", RectEquals}, {"inflate", RectInflate},
          {"inflatePoint", RectInflatePoint}, {"intersection", RectIntersection}, {"intersects", RectIntersects},
          {"isEmpty", RectIsEmpty}, {"offset", RectOffset}, {"offsetPoint", RectOffsetPoint},
          {"setEmpty", RectSetEmpty}, {"union", RectUnion}, {"toString", RectToString}},
         {{"left", RectLeft, SetLeft}, {"top", RectTop, SetTop}, {"right", RectRight, SetRight},
          {"bottom", RectBottom, SetBottom}, {"topLeft", RectTopLeft, SetTopLeft},
          {"bottomRight", RectBottomRight, SetBottomRight}, {"size", RectSize, SetSize}}},
        {"Matrix",
         MatrixCtor,
         {{"clone", MatrixClone}, {"concat", MatrixConcat}, {"createBox", MatrixCreateBox},
          {"createGradientBox", MatrixCreateGradientBox}, {"deltaTransformPoint", MatrixDeltaTransformPoint},
          {"transformPoint", MatrixTransformPoint}, {"identity", MatrixIdentity}, {"invert", MatrixInvert},
          {"rotate", MatrixRotate}, {"scale", MatrixScale}, {"translate", MatrixTranslate},
          {"toString", MatrixToString}},
         {}},
        {"ColorTransform", ColorCtor, {{"concat", ColorConcat}, {"toString", ColorToString}}, {{"rgb", ColorRgb, SetColorRgb}}},
        {"Transform",
         TransformCtor,
         {},
         {{"matrix", TransformMatrix, SetTransformMatrix},
          {"colorTransform", TransformColor, SetTransformColor},
          {"concatenatedMatrix", TransformConcatenatedMatrix, nullptr},
          {"concatenatedColorTransform", TransformConcatenatedColor, nullptr},
          {"pixelBounds", TransformPixelBounds, nullptr}}},
    };
    return classes;
}

// The methods and accessors of the prototype of a class, made when first needed.
template <size_t I>
void FillProto(Vm& vm, Object* proto)
{
    // A deferred fill receives just the VM and the object, so the row it works for is fixed
    // through the template index.
    const ClassDef& def = Classes()[I];
    for (const auto& [name, fn] : def.methods) vm.Method(proto, name, fn);
    for (const auto& [name, get, set] : def.accessors) vm.Accessor(proto, name, get, set);
}

template <size_t... I>
void FillPackage(Vm& vm, Object* package, std::index_sequence<I...>)
{
    // Expanded in index order, so protoFills[i] fills the prototype of row i.
    const FillFn protoFills[] = {FillProto<I>...};
    for (size_t i = 0; i < kClasses; ++i) {
        const ClassDef& def = Classes()[i];
        Object* proto = vm.NewObject();
        Object* ctor = vm.NewFunction(def.ctor, def.name);
        ctor->Put(vm.Key("prototype"), "prototype", Value::Obj(proto), DontEnum);
        proto->Put(vm.Key("constructor"), "constructor", Value::Obj(ctor), DontEnum);
        package->Put(vm.Key(def.name), def.name, Value::Obj(ctor), DontEnum);
        // The constructor and its links are set at once because Make needs to find them; the
        // methods can wait until the prototype is used.
        vm.Defer(proto, protoFills[i]);
        // Point is the one class with static functions, and these go on the constructor, not the
        // prototype. The name is compared as a string because comparing the pointers would compare
        // addresses.
        if (std::string(def.name) == "Point") {
            vm.Defer(ctor, [](Vm& vm, Object* point) {
                vm.Method(point, "distance", PointDistance);
                vm.Method(point, "interpolate", PointInterpolate);
                vm.Method(point, "polar", PointPolar);
            });
        }
    }
}

}  // namespace geomclasses
}  // namespace

void FillGeomPackage(Vm& vm, Object* package)
{
    // Make looks the classes up again as flash.geom, so the package filled here has to be the
    // object found under that name.
    geomclasses::FillPackage(vm, package, std::make_index_sequence<geomclasses::kClasses>());
}

void FillClipGeom(Vm& vm, Object* clipProto)
{
    // Movies below version 8 do not get the property, so a script of such a movie can use
    // transform as a plain variable name of its own.
    if (vm.version() < 8) return;
    vm.Accessor(clipProto, "transform", geomclasses::ClipTransform, geomclasses::SetClipTransform);
}

}  // namespace flash::avm
