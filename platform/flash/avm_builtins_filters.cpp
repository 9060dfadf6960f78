// The filter classes of flash.filters, and a clip's filters as the scripts see them.
#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/flash/avm_vm.h"

namespace flash::avm {

namespace {

// Builds the script filter classes from one table and converts filters between script objects and
// the native Filter struct. Each table row gives a class its name, its kind and its fields in
// constructor order, and the constructors, clone and both conversions work from those rows.
// FillFilterPackage installs the constructors; FiltersFromScript and FiltersToScript then convert
// whole lists, one filter at a time. Clone and the conversions find a constructor again by name
// through the global flash.filters object, so the package must be in place there before they run.
enum class FieldType { Number, Boolean, Text, List };

// One constructor argument and the property it fills. The default of a Boolean field also sits in
// number, where nonzero means true; text is set for Text fields alone, and a List carries no
// default here.
struct FilterField {
    const char* name;
    FieldType type;
    double number = 0;
    const char* text = nullptr;
};

// The order of fields is a contract: argument i of the constructor fills fields[i], and
// CloneFilter passes the properties back in that same order.
struct FilterClass {
    const char* name;
    uint8_t kind;
    std::vector<FilterField> fields;  // in the constructor's order, with their defaults
};

FilterField NumberField(const char* name, double v) { return {name, FieldType::Number, v}; }
FilterField FlagField(const char* name, bool v) { return {name, FieldType::Boolean, v ? 1.0 : 0.0}; }
FilterField StringField(const char* name, const char* v) { return {name, FieldType::Text, 0, v}; }
FilterField ListField(const char* name) { return {name, FieldType::List}; }

// A row's position is the template index K of its ConstructFilter, and the number of rows must
// match the count given in FillFilterPackage. The tables are built on the first call and stay in
// place, so references into them remain valid.
const std::vector<FilterClass>& FilterClasses()
{
    // The two gradient classes take identical arguments, so they share this list; it has to be
    // declared before the table that copies it.
    static const std::vector<FilterField> gradient = {
        NumberField("distance", 4), NumberField("angle", 45), ListField("colors"), ListField("alphas"), ListField("ratios"), NumberField("blurX", 4),
        NumberField("blurY", 4), NumberField("strength", 1), NumberField("quality", 1), StringField("type", "inner"), FlagField("knockout", false)};
    static const std::vector<FilterClass> classes = {
        {"BlurFilter", Filter::Blur, {NumberField("blurX", 4), NumberField("blurY", 4), NumberField("quality", 1)}},
        {"DropShadowFilter", Filter::DropShadow,
         {NumberField("distance", 4), NumberField("angle", 45), NumberField("color", 0), NumberField("alpha", 1), NumberField("blurX", 4), NumberField("blurY", 4),
          NumberField("strength", 1), NumberField("quality", 1), FlagField("inner", false), FlagField("knockout", false),
          FlagField("hideObject", false)}},
        {"GlowFilter", Filter::Glow,
         {NumberField("color", 0xFF0000), NumberField("alpha", 1), NumberField("blurX", 6), NumberField("blurY", 6), NumberField("strength", 2),
          NumberField("quality", 1), FlagField("inner", false), FlagField("knockout", false)}},
        {"BevelFilter", Filter::Bevel,
         {NumberField("distance", 4), NumberField("angle", 45), NumberField("highlightColor", 0xFFFFFF), NumberField("highlightAlpha", 1),
          NumberField("shadowColor", 0), NumberField("shadowAlpha", 1), NumberField("blurX", 4), NumberField("blurY", 4), NumberField("strength", 1),
          NumberField("quality", 1), StringField("type", "inner"), FlagField("knockout", false)}},
        {"GradientGlowFilter", Filter::GradientGlow, gradient},
        {"GradientBevelFilter", Filter::GradientBevel, gradient},
        {"ColorMatrixFilter", Filter::ColorMatrix, {ListField("matrix")}},
        {"ConvolutionFilter", Filter::Convolution,
         {NumberField("matrixX", 0), NumberField("matrixY", 0), ListField("matrix"), NumberField("divisor", 1), NumberField("bias", 0),
          FlagField("preserveAlpha", true), FlagField("clamp", true), NumberField("color", 0), NumberField("alpha", 0)}},
    };
    return classes;
}

// Gives null when a script has replaced or removed flash or flash.filters, so callers must check
// the result.
Object* FilterPackage(Vm& vm)
{
    Value flash = vm.Get(vm.global, "flash");
    Value filters = flash.IsObject() ? vm.Get(flash.o, "filters") : Value();
    return filters.IsObject() ? filters.o : nullptr;
}

// The lookup happens at each call, so if a script puts another constructor under the name, that
// one is used from then on.
Object* FilterCtor(Vm& vm, const FilterClass& c)
{
    Object* package = FilterPackage(vm);
    Value ctor = package ? vm.Get(package, c.name) : Value();
    return ctor.IsObject() ? ctor.o : nullptr;
}

// The constructor of class K: its arguments, or the defaults, as properties.
template <size_t K>
Value ConstructFilter(Vm& vm, const Value& self, std::vector<Value>& args)
{
    // The result of construction is the properties set on self; the return value is undefined in
    // either case.
    if (!self.IsObject()) return Value();
    const FilterClass& c = FilterClasses()[K];
    for (size_t i = 0; i < c.fields.size(); ++i) {
        const FilterField& f = c.fields[i];
        Value v = Arg(args, i);
        // An explicit undefined takes the default just like a missing argument. Null and other
        // values are stored as given, without conversion to the field's type.
        if (v.type == Value::Undefined) {
            switch (f.type) {
            case FieldType::Number: v = Value::Num(f.number); break;
            case FieldType::Boolean: v = Value::Bool(f.number != 0); break;
            case FieldType::Text: v = Value::Str(f.text); break;
            case FieldType::List:
                // The 20 numbers are 4 rows of 5. The ones fall at k = 0, 6, 12 and 18, which is
                // column r of row r, so each channel maps to itself and the picture is unchanged.
                if (c.kind == Filter::ColorMatrix) {
                    std::vector<Value> identity;
                    for (int k = 0; k < 20; ++k) identity.push_back(Value::Num(k % 6 == 0 ? 1 : 0));
                    v = Value::Obj(vm.NewArray(identity));
                } else {
                    // There is no neutral content for the gradient lists or the convolution
                    // matrix, so they start as null.
                    v = Value::NullValue();
                }
                break;
            }
        }
        vm.Set(self.o, f.name, v);
    }
    return Value();
}

// A copy made through the class's constructor with the same properties.
Value CloneFilter(Vm& vm, const Value& self, std::vector<Value>&)
{
    // The first table row that self is an instance of decides the class. Its current property
    // values go through the constructor, so one that has become undefined gets its default again.
    // No copy of an array is made here: a list property is handed on as it is.
    if (!self.IsObject()) return Value();
    for (const FilterClass& c : FilterClasses()) {
        Object* ctor = FilterCtor(vm, c);
        if (!vm.InstanceOf(self, ctor)) continue;
        std::vector<Value> args;
        for (const FilterField& f : c.fields) args.push_back(vm.Get(self.o, f.name));
        return vm.Construct(Value::Obj(ctor), args);
    }
    return Value();
}

template <size_t... K>
void InstallFilterClasses(Vm& vm, Object* package, std::index_sequence<K...>)
{
    // Expands to one constructor per row, each with its row number built in as K. The sequence
    // runs 0, 1, 2 and so on, which is why ctors[i] belongs to the name in row i.
    const NativeFn ctors[] = {ConstructFilter<K>...};
    for (size_t i = 0; i < sizeof...(K); ++i) {
        const char* name = FilterClasses()[i].name;
        Object* proto = vm.NewObject();
        Object* ctor = vm.NewFunction(ctors[i], name);
        // The prototype and the constructor refer to each other, as script classes expect, and
        // DontEnum keeps these links out of for..in loops.
        ctor->Put(vm.Key("prototype"), "prototype", Value::Obj(proto), DontEnum);
        proto->Put(vm.Key("constructor"), "constructor", Value::Obj(ctor), DontEnum);
        // One clone function serves all the classes because CloneFilter works out the class from
        // the object itself.
        vm.Defer(proto, [](Vm& vm, Object* o) { vm.Method(o, "clone", CloneFilter); });
        package->Put(vm.Key(name), name, Value::Obj(ctor), DontEnum);
    }
}

// Missing or non-numeric properties arrive as NaN; replacing NaN and infinity here matters because
// clamping does not remove NaN, and converting it to an integer is undefined.
double FilterNumber(Vm& vm, Object* o, const char* name, double otherwise = 0)
{
    const double v = vm.ToNumber(vm.Get(o, name));
    return std::isfinite(v) ? v : otherwise;
}

// Packs a colour and an alpha property into ARGB. The fmod keeps the value within 32 bits before
// the cast, and the mask then keeps the low 24. Alpha 0.5 gives 127.5, rounded to 128, so 0xFF0000
// at 0.5 becomes 0x80FF0000. A missing alpha counts as 1, fully opaque.
uint32_t FilterColour(Vm& vm, Object* o, const char* rgb, const char* alpha)
{
    const uint32_t c = static_cast<uint32_t>(std::fmod(std::fabs(FilterNumber(vm, o, rgb)), 4294967296.0)) & 0xFFFFFF;
    const double a = std::clamp(FilterNumber(vm, o, alpha, 1), 0.0, 1.0);
    return (static_cast<uint32_t>(std::lround(a * 255)) << 24) | c;
}

// The numbers of an array, at most max of them.
std::vector<double> FilterNumbers(Vm& vm, const Value& v, size_t max)
{
    std::vector<double> out;
    // A value that is not an object, or has no positive finite length, yields an empty list, which
    // callers treat as missing data.
    if (!v.IsObject()) return out;
    const double length = vm.ToNumber(vm.Get(v.o, "length"));
    if (!std::isfinite(length) || length <= 0) return out;
    const size_t n = std::min(static_cast<size_t>(length), max);
    for (size_t i = 0; i < n; ++i) {
        const double x = vm.ToNumber(vm.Get(v.o, std::to_string(i)));
        // A bad element becomes 0 instead of being dropped, so the later ones keep their positions
        // in a matrix or gradient.
        out.push_back(std::isfinite(x) ? x : 0);
    }
    return out;
}

// Scripts hold angles in degrees and Filter holds them in radians: 45 becomes about 0.785.
// FilterToScript divides by the same factor.
constexpr double kFilterDegrees = 3.14159265358979323846 / 180;

// Fills f from a script filter. False means that v is no known filter or that its lists are too
// short to use; f may then be half filled and must be thrown away. It must also start out fresh,
// because gradient stops are appended to it.
bool FilterFromScript(Vm& vm, const Value& v, Filter* f)
{
    const FilterClass* c = nullptr;
    // The loop runs on after a match, so the last matching row wins.
    for (const FilterClass& d : FilterClasses())
        if (vm.InstanceOf(v, FilterCtor(vm, d))) c = &d;
    if (!c) return false;
    Object* o = v.o;
    // These properties are read for every kind, including kinds whose class lacks them. A
    // BlurFilter without a strength property, for example, gets strength 1.
    f->kind = c->kind;
    f->blurX = FilterNumber(vm, o, "blurX"), f->blurY = FilterNumber(vm, o, "blurY");
    // Clamped before the cast, which then cuts off the fraction: 2.9 gives 2 and 40 gives 15.
    f->passes = static_cast<int>(std::clamp(FilterNumber(vm, o, "quality", 1), 0.0, 15.0));
    f->strength = FilterNumber(vm, o, "strength", 1);
    f->knockout = vm.ToBoolean(vm.Get(o, "knockout"));
    if (c->kind != Filter::Glow) f->angle = FilterNumber(vm, o, "angle") * kFilterDegrees, f->distance = FilterNumber(vm, o, "distance");
    switch (c->kind) {
    case Filter::DropShadow:
    case Filter::Glow:
        f->colour = FilterColour(vm, o, "color", "alpha");
        f->inner = vm.ToBoolean(vm.Get(o, "inner"));
        f->hideObject = vm.ToBoolean(vm.Get(o, "hideObject"));
        break;
    case Filter::Bevel:
    case Filter::GradientBevel:
    case Filter::GradientGlow: {
        const std::string type = vm.ToString(vm.Get(o, "type"));
        // Three type names map onto two flags: inner sets one, full sets the other, and any other
        // text leaves both clear, which FilterToScript writes back as outer.
        f->inner = type == "inner", f->onTop = type == "full";
        if (c->kind == Filter::Bevel) {
            f->highlight = FilterColour(vm, o, "highlightColor", "highlightAlpha");
            // A bevel keeps its shadow in colour, the same member that holds the only colour of a
            // glow or drop shadow.
            f->colour = FilterColour(vm, o, "shadowColor", "shadowAlpha");
            break;
        }
        const auto colours = FilterNumbers(vm, vm.Get(o, "colors"), 16), alphas = FilterNumbers(vm, vm.Get(o, "alphas"), 16),
                   ratios = FilterNumbers(vm, vm.Get(o, "ratios"), 16);
        // The three arrays run in parallel, so the shortest decides: 3 colours, 3 alphas and 2
        // ratios make 2 stops. With no complete stop the filter is refused.
        const size_t n = std::min({colours.size(), alphas.size(), ratios.size()});
        if (n == 0) return false;
        for (size_t i = 0; i < n; ++i) {
            // Keeping the value below 2^24 leaves the top byte free for the alpha that is merged
            // in below.
            const uint32_t rgb = static_cast<uint32_t>(std::fmod(std::fabs(colours[i]), 16777216.0));
            const uint32_t a = static_cast<uint32_t>(std::lround(std::clamp(alphas[i], 0.0, 1.0) * 255));
            f->gradient.push_back({static_cast<uint8_t>(std::clamp(ratios[i], 0.0, 255.0)), (a << 24) | rgb});
        }
        break;
    }
    case Filter::ColorMatrix: {
        const auto m = FilterNumbers(vm, vm.Get(o, "matrix"), 20);
        // A short colour matrix refuses the filter, whereas a short convolution matrix is padded
        // with zeros.
        if (m.size() < 20) return false;
        f->matrix.assign(m.begin(), m.end());
        break;
    }
    case Filter::Convolution: {
        // With both sides limited to 15 there are at most 15 * 15 = 225 cells, which is the limit
        // used for reading the matrix.
        f->matrixX = static_cast<int>(std::clamp(FilterNumber(vm, o, "matrixX"), 0.0, 15.0));
        f->matrixY = static_cast<int>(std::clamp(FilterNumber(vm, o, "matrixY"), 0.0, 15.0));
        auto m = FilterNumbers(vm, vm.Get(o, "matrix"), 225);
        // Afterwards the matrix has exactly matrixX * matrixY entries. A 3 by 3 filter given 7
        // numbers gets two zeros, and given 12 it loses the last three.
        m.resize(static_cast<size_t>(f->matrixX) * f->matrixY, 0);
        f->matrix.assign(m.begin(), m.end());
        f->divisor = FilterNumber(vm, o, "divisor", 1), f->bias = FilterNumber(vm, o, "bias");
        f->preserveAlpha = vm.ToBoolean(vm.Get(o, "preserveAlpha"));
        f->clamp = vm.ToBoolean(vm.Get(o, "clamp"));
        f->colour = FilterColour(vm, o, "color", "alpha");
        if (f->matrixX == 0 || f->matrixY == 0) return false;
        break;
    }
    default:
        break;
    }
    return true;
}

// Constructs the object with no arguments, so every field starts at its default, then overwrites
// the fields that its kind uses. The result is undefined if the kind has no row or its constructor
// cannot be found.
Value FilterToScript(Vm& vm, const Filter& f)
{
    const FilterClass* c = nullptr;
    for (const FilterClass& d : FilterClasses())
        if (d.kind == f.kind) c = &d;
    Object* ctor = c ? FilterCtor(vm, *c) : nullptr;
    if (!ctor) return Value();
    std::vector<Value> none;
    const Value made = vm.Construct(Value::Obj(ctor), none);
    if (!made.IsObject()) return Value();
    Object* o = made.o;
    auto num = [&](const char* name, double v) { vm.Set(o, name, Value::Num(v)); };
    // Undoes FilterColour. An alpha byte of 128 becomes about 0.502, not the 0.5 a script may have
    // set, but reading it in again gives 128 once more.
    auto rgb = [&](const char* colour, const char* alpha, uint32_t argb) {
        num(colour, argb & 0xFFFFFF);
        num(alpha, (argb >> 24) / 255.0);
    };
    auto list = [&](const char* name, const std::vector<double>& values) {
        std::vector<Value> items;
        for (double x : values) items.push_back(Value::Num(x));
        vm.Set(o, name, Value::Obj(vm.NewArray(items)));
    };
    // These three conditions follow the table, so that a script object does not gain properties
    // its class does not have.
    if (f.kind != Filter::ColorMatrix && f.kind != Filter::Convolution) {
        num("blurX", f.blurX), num("blurY", f.blurY), num("quality", f.passes);
    }
    if (f.kind != Filter::Blur && f.kind != Filter::ColorMatrix && f.kind != Filter::Convolution) {
        num("strength", f.strength);
        vm.Set(o, "knockout", Value::Bool(f.knockout));
    }
    if (f.kind != Filter::Blur && f.kind != Filter::Glow && f.kind != Filter::ColorMatrix &&
        f.kind != Filter::Convolution) {
        num("angle", f.angle / kFilterDegrees), num("distance", f.distance);
    }
    switch (f.kind) {
    case Filter::DropShadow:
    case Filter::Glow:
        rgb("color", "alpha", f.colour);
        vm.Set(o, "inner", Value::Bool(f.inner));
        if (f.kind == Filter::DropShadow) vm.Set(o, "hideObject", Value::Bool(f.hideObject));
        break;
    case Filter::Bevel:
    case Filter::GradientBevel:
    case Filter::GradientGlow: {
        // onTop is tested first, so it decides if both flags are set.
        vm.Set(o, "type", Value::Str(f.onTop ? "full" : f.inner ? "inner" : "outer"));
        if (f.kind == Filter::Bevel) {
            rgb("highlightColor", "highlightAlpha", f.highlight);
            rgb("shadowColor", "shadowAlpha", f.colour);
            break;
        }
        // One stop adds one entry to each list, so the three arrays come out equally long and in
        // the same order.
        std::vector<double> colours, alphas, ratios;
        for (const auto& s : f.gradient) {
            colours.push_back(s.argb & 0xFFFFFF);
            alphas.push_back((s.argb >> 24) / 255.0);
            ratios.push_back(s.ratio);
        }
        list("colors", colours), list("alphas", alphas), list("ratios", ratios);
        break;
    }
    case Filter::ColorMatrix:
        list("matrix", std::vector<double>(f.matrix.begin(), f.matrix.end()));
        break;
    case Filter::Convolution:
        num("matrixX", f.matrixX), num("matrixY", f.matrixY);
        list("matrix", std::vector<double>(f.matrix.begin(), f.matrix.end()));
        num("divisor", f.divisor), num("bias", f.bias);
        vm.Set(o, "preserveAlpha", Value::Bool(f.preserveAlpha));
        vm.Set(o, "clamp", Value::Bool(f.clamp));
        rgb("color", "alpha", f.colour);
        break;
    default:
        break;
    }
    return made;
}

}  // namespace

// The 8 must equal the number of rows in FilterClasses. A larger count would index past the table,
// and a smaller one would leave the last classes out.
void FillFilterPackage(Vm& vm, Object* package)
{
    InstallFilterClasses(vm, package, std::make_index_sequence<8>());
}

// Makes a new array at each call, so a script that edits it does not change the native list.
// Filters that cannot be built are left out, and with none the array is empty.
Value FiltersToScript(Vm& vm, const std::vector<Filter>& filters)
{
    std::vector<Value> items;
    for (const Filter& f : filters) {
        Value v = FilterToScript(vm, f);
        if (v.IsObject()) items.push_back(v);
    }
    return Value::Obj(vm.NewArray(items));
}

std::vector<Filter> FiltersFromScript(Vm& vm, const Value& list)
{
    std::vector<Filter> out;
    if (!list.IsObject()) return out;
    const double length = vm.ToNumber(vm.Get(list.o, "length"));
    if (!std::isfinite(length) || length <= 0) return out;
    // The limit of 255 counts the entries looked at, including those that turn out not to be
    // filters.
    const size_t n = std::min(static_cast<size_t>(length), size_t(255));
    for (size_t i = 0; i < n; ++i) {
        // A new Filter for each entry keeps gradient stops or leftovers of a refused entry out of
        // the next one. Refused entries leave no gap in the result.
        Filter f;
        if (FilterFromScript(vm, vm.Get(list.o, std::to_string(i)), &f)) out.push_back(std::move(f));
    }
    return out;
}

}  // namespace flash::avm
