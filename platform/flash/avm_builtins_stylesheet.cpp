// TextField.StyleSheet, seen by version 7 and later movies: CSS rules by tag name and class
// that a field applies to its HTML (the field reads them when its styleSheet is set).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/flash/avm_vm.h"

namespace flash::avm {

namespace {
namespace stylesheet {

// Keeps a sheet's rules in one non-enumerable object on the sheet, mapping a lower-cased selector
// to an object of declarations. ParseCss and SetStyle write to it, GetStyle and GetStyleNames read
// it, and StyleSheetStyles turns its entries into CssStyle values through ReadStyle, which
// Transform shares. Load asks the host for text; OnData parses the text it is given, records the
// result in loaded and then calls onLoad.
const char kStylesKey[] = "$styles";
// Only new selectors are held to this limit: at the limit, ParseCss and SetStyle can still change
// a rule the sheet already has.
constexpr size_t kMaxRules = 1024;  // selectors a sheet keeps

// Makes the rules object on first use, so the constructor need not. Clear puts another object in
// its place, so fetch it anew for each call.
Object* Styles(Vm& vm, Object* sheet)
{
    const Value v = vm.Peek(sheet, kStylesKey);
    if (v.IsObject()) return v.o;
    Object* styles = vm.NewObject();
    sheet->Put(vm.Key(kStylesKey), kStylesKey, Value::Obj(styles), DontEnum);
    return styles;
}

std::string Trimmed(const std::string& s)
{
    // For a blank string both searches give npos, so b is tested before the length is used. " a b
    // " gives b = 1, e = 3 and a length of 3.
    const size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Changes ASCII letters only, so the bytes of UTF-8 characters pass through and the locale has no
// say.
std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// "font-size" as scripts name it: "fontSize".
std::string CamelCase(const std::string& name)
{
    std::string out;
    bool upper = false;
    for (char c : name) {
        if (c == '-') {
            // A leading hyphen raises nothing: "-x" becomes "x", while "font-size" becomes
            // "fontSize".
            upper = !out.empty();
            continue;
        }
        out.push_back(upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
        upper = false;
    }
    return out;
}

// A copy of an object's enumerable members.
Object* Copy(Vm& vm, Object* from)
{
    // One level deep. GetStyle and SetStyle copy so that a script changing its own object does not
    // change the sheet's rule.
    Object* to = vm.NewObject();
    for (const std::string& name : vm.EnumerableNames(from)) vm.Set(to, name, vm.Get(from, name));
    return to;
}

// Lists all the names at each call, which is why ParseCss counts once and then keeps its own
// tally.
size_t StyleCount(Vm& vm, Object* styles) { return vm.EnumerableNames(styles).size(); }

// The text without its comments (an unclosed one runs to the end), in one pass.
std::string WithoutComments(const std::string& css)
{
    std::string out;
    out.reserve(css.size());
    size_t at = 0;
    for (size_t open = css.find("/*"); open != std::string::npos; open = css.find("/*", at)) {
        out.append(css, at, open - at);
        const size_t end = css.find("*/", open + 2);
        if (end == std::string::npos) return out;
        at = end + 2;
    }
    out.append(css, at, std::string::npos);
    return out;
}

// The declarations of a rule's body ("font-size: 12; color: #FF0000"), by their script names.
std::vector<std::pair<std::string, std::string>> Declarations(const std::string& body)
{
    std::vector<std::pair<std::string, std::string>> out;
    // The last declaration needs no semicolon: semi becomes the body's size, and d, one past it,
    // ends the loop.
    for (size_t d = 0; d < body.size();) {
        size_t semi = body.find(';', d);
        if (semi == std::string::npos) semi = body.size();
        const std::string declaration = body.substr(d, semi - d);
        d = semi + 1;
        // Splits at the first colon, so a value may contain others. A piece without a colon is
        // skipped, and an empty value is kept as "".
        const size_t colon = declaration.find(':');
        if (colon == std::string::npos) continue;
        // Lowering comes before the camel casing, which would otherwise lose its capitals:
        // "FONT-SIZE" becomes "font-size", then "fontSize".
        std::string name = CamelCase(Lower(Trimmed(declaration.substr(0, colon))));
        if (!name.empty()) out.emplace_back(std::move(name), Trimmed(declaration.substr(colon + 1)));
    }
    return out;
}

// Adds to the rules already there. True means the text was read to its end; on false, the rules
// set before the failure stay. "p{color:red} q" stores p, finds no further brace, and returns
// false because "q" is left over.
Value ParseCss(Vm& vm, const Value& self, std::vector<Value>& args)
{
    if (!self.IsObject()) return Value::Bool(false);
    const std::string css = WithoutComments(vm.ToString(Arg(args, 0)));
    vm.SpendOnText(css.size());
    Object* styles = Styles(vm, self.o);
    size_t count = StyleCount(vm, styles);
    size_t at = 0;
    for (;;) {
        const size_t open = css.find('{', at);
        if (open == std::string::npos) return Value::Bool(Trimmed(css.substr(at)).empty());
        // Blocks do not nest: the first closing brace after the opening one ends the rule.
        const size_t close = css.find('}', open);
        if (close == std::string::npos) return Value::Bool(false);
        // The selectors of the list in their order; one named twice gets the declarations once.
        std::vector<std::string> selectors;
        std::unordered_set<std::string> named;
        const std::string list = css.substr(at, open - at);
        // The <= lets the piece after a trailing comma be visited too; empty pieces are dropped.
        // "h1, ,H1" yields just "h1".
        for (size_t s = 0; s <= list.size();) {
            size_t comma = list.find(',', s);
            if (comma == std::string::npos) comma = list.size();
            std::string name = Lower(Trimmed(list.substr(s, comma - s)));
            if (!name.empty() && named.insert(name).second) selectors.push_back(std::move(name));
            s = comma + 1;
        }
        if (selectors.empty()) return Value::Bool(false);
        // Parsed once for the whole list. Two selectors with three declarations cost 2 * (3 + 1) =
        // 8.
        const auto declarations = Declarations(css.substr(open + 1, close - open - 1));
        // Every selector gets every declaration: paid for before they are set.
        vm.Spend(static_cast<long>(selectors.size() * (declarations.size() + 1)));
        for (const std::string& selector : selectors) {
            // A selector met again is merged: new declarations join the old ones and replace those
            // of the same name.
            Value existing = vm.Get(styles, selector);
            Object* style = existing.IsObject() ? existing.o : nullptr;
            if (!style) {
                // Selectors earlier in the same list have already been given their declarations
                // when this stops the parse.
                if (count >= kMaxRules) return Value::Bool(false);
                style = vm.NewObject();
                vm.Set(styles, selector, Value::Obj(style));
                ++count;
            }
            for (const auto& [name, value] : declarations) vm.Set(style, name, vm.MakeString(value));
        }
        at = close + 1;
    }
}

Value GetStyle(Vm& vm, const Value& self, std::vector<Value>& args)
{
    if (!self.IsObject()) return Value::NullValue();
    const Value style = vm.Get(Styles(vm, self.o), Lower(vm.ToString(Arg(args, 0))));
    return style.IsObject() ? Value::Obj(Copy(vm, style.o)) : Value::NullValue();
}

Value SetStyle(Vm& vm, const Value& self, std::vector<Value>& args)
{
    if (!self.IsObject()) return Value();
    Object* styles = Styles(vm, self.o);
    const std::string name = Lower(vm.ToString(Arg(args, 0)));
    const Value style = Arg(args, 1);
    // Anything but an object, null included, removes the rule. An object replaces the whole rule,
    // where ParseCss would merge into it.
    if (!style.IsObject()) {
        vm.Delete(styles, name);
    } else if (vm.HasOwn(styles, name) || StyleCount(vm, styles) < kMaxRules) {
        vm.Set(styles, name, Value::Obj(Copy(vm, style.o)));
    }
    return Value();
}

Value GetStyleNames(Vm& vm, const Value& self, std::vector<Value>&)
{
    std::vector<Value> names;
    if (self.IsObject())
        for (const std::string& name : vm.EnumerableNames(Styles(vm, self.o))) names.push_back(Value::Str(name));
    return Value::Obj(vm.NewArray(std::move(names)));
}

Value Clear(Vm& vm, const Value& self, std::vector<Value>&)
{
    if (self.IsObject()) self.o->Put(vm.Key(kStylesKey), kStylesKey, Value::Obj(vm.NewObject()), DontEnum);
    return Value();
}

// A style's format and display, from the CSS values scripts and parseCSS gave it.
CssStyle ReadStyle(Vm& vm, Object* style)
{
    CssStyle out;
    FieldFormat& f = out.format;
    f.present = 0;
    // An empty result stands for "not set" in all the tests below, so a blank value and a missing
    // member are treated alike.
    auto text = [&](const char* name) {
        const Value v = vm.Get(style, name);
        return v.IsUndefined() ? std::string() : Trimmed(vm.ToString(v));
    };
    // Takes the leading number and ignores the unit: "12px" gives 12, "5000" is held to 1000, and
    // text without a number gives 0. Here out is the parameter, not the CssStyle above.
    auto pixels = [&](const std::string& v, double* out) {
        const double d = std::strtod(v.c_str(), nullptr);
        if (std::isfinite(d)) *out = std::max(-1000.0, std::min(d, 1000.0));
    };
    std::string v = text("color");
    if (v.size() == 7 && v[0] == '#') {
        char* end = nullptr;
        const long rgb = std::strtol(v.c_str() + 1, &end, 16);
        // The end check refuses a value with a stray character: in "#12G456" strtol stops at the
        // G. "#FF0000" gives 0xFF0000.
        if (end && !*end) f.color = static_cast<uint32_t>(rgb), f.present |= FormatColor;
    }
    if (!(v = text("fontFamily")).empty()) {
        // Only the first face of the list counts, without its quotes: "'Arial', sans" gives Arial.
        std::string face = Trimmed(v.substr(0, v.find(',')));
        if (face.size() >= 2 && (face[0] == '"' || face[0] == '\'')) face = face.substr(1, face.size() - 2);
        f.font = face, f.present |= FormatFace;
    }
    if (!(v = text("fontSize")).empty()) {
        pixels(v, &f.size);
        // A size that reads as zero or less, such as "abc", is not marked as present.
        if (f.size > 0) f.present |= FormatSize;
    }
    // Any other word, such as "normal", is marked present as not bold, which differs from leaving
    // the weight out. The two lines below work alike.
    if (!(v = Lower(text("fontWeight"))).empty()) f.bold = v == "bold", f.present |= FormatBold;
    if (!(v = Lower(text("fontStyle"))).empty()) f.italic = v == "italic", f.present |= FormatItalic;
    if (!(v = Lower(text("textDecoration"))).empty()) f.underline = v == "underline", f.present |= FormatUnderline;
    if (!(v = Lower(text("textAlign"))).empty()) {
        // The numbers index kAlignNames in Transform and kAligns in the text builtins; keep the
        // orders equal. An unknown word counts as left.
        f.align = v == "right" ? 1 : v == "center" ? 2 : v == "justify" ? 3 : 0;
        f.present |= FormatAlign;
    }
    if (!(v = text("marginLeft")).empty()) pixels(v, &f.leftMargin), f.present |= FormatLeftMargin;
    if (!(v = text("marginRight")).empty()) pixels(v, &f.rightMargin), f.present |= FormatRightMargin;
    if (!(v = text("textIndent")).empty()) pixels(v, &f.indent), f.present |= FormatIndent;
    // Margins cannot be negative, but an indent can, down to -1000.
    f.leftMargin = std::max(0.0, f.leftMargin), f.rightMargin = std::max(0.0, f.rightMargin);
    if (!(v = Lower(text("display"))).empty()) out.display = v == "block" ? 1 : v == "none" ? 2 : 0;
    return out;
}

// The TextFormat a style gives: the parts it sets.
Value Transform(Vm& vm, const Value&, std::vector<Value>& args)
{
    const Value style = Arg(args, 0);
    if (!style.IsObject()) return Value::NullValue();
    std::vector<Value> none;
    const Value made = vm.Construct(vm.Get(vm.global, "TextFormat"), none);
    if (!made.IsObject()) return Value::NullValue();
    const FieldFormat f = ReadStyle(vm, style.o).format;
    static const char* const kAlignNames[4] = {"left", "right", "center", "justify"};
    const std::pair<unsigned, std::pair<const char*, Value>> parts[] = {
        {FormatColor, {"color", Value::Num(f.color)}},
        {FormatFace, {"font", Value::Str(f.font)}},
        {FormatSize, {"size", Value::Num(f.size)}},
        {FormatBold, {"bold", Value::Bool(f.bold)}},
        {FormatItalic, {"italic", Value::Bool(f.italic)}},
        {FormatUnderline, {"underline", Value::Bool(f.underline)}},
        {FormatAlign, {"align", Value::Str(kAlignNames[f.align & 3])}},
        {FormatLeftMargin, {"leftMargin", Value::Num(f.leftMargin)}},
        {FormatRightMargin, {"rightMargin", Value::Num(f.rightMargin)}},
        {FormatIndent, {"indent", Value::Num(f.indent)}}};
    // Parts the style lacks keep what the TextFormat constructor gave them, which is null when it
    // is called without arguments.
    for (const auto& [part, member] : parts)
        if (f.present & part) vm.Set(made.o, member.first, member.second);
    return made;
}

// A loaded sheet: the CSS it brought, or undefined when the load failed.
Value OnData(Vm& vm, const Value& self, std::vector<Value>& args)
{
    if (!self.IsObject()) return Value();
    bool ok = false;
    if (!Arg(args, 0).IsUndefined()) {
        std::vector<Value> css{args[0]};
        ok = vm.ToBoolean(ParseCss(vm, self, css));
    }
    // Set before onLoad is called, so the handler already sees the new value.
    self.o->Put(vm.Key("loaded"), "loaded", Value::Bool(ok), DontEnum);
    vm.CallMethod(self.o, "onLoad", {Value::Bool(ok)});
    return Value();
}

Value Load(Vm& vm, const Value& self, std::vector<Value>& args)
{
    if (!self.IsObject() || args.empty()) return Value::Bool(false);
    // Reset before the host is asked, so a result from an earlier load does not linger. The true
    // returned below means that the load was requested, not that it succeeded.
    self.o->Put(vm.Key("loaded"), "loaded", Value::Bool(false), DontEnum);
    vm.host().Load(Host::LoadText, self.o, vm.ToString(args[0]), false, "");
    return Value::Bool(true);
}

void Install(Vm& vm, Object* field)
{
    Object* proto = vm.NewObject();
    Object* ctor = vm.NewFunction([](Vm&, const Value&, std::vector<Value>&) { return Value(); }, "StyleSheet");
    ctor->Put(vm.Key("prototype"), "prototype", Value::Obj(proto), DontEnum);
    proto->Put(vm.Key("constructor"), "constructor", Value::Obj(ctor), DontEnum);
    field->Put(vm.Key("StyleSheet"), "StyleSheet", Value::Obj(ctor), DontEnum | SinceVersion7);
    vm.Defer(proto, [](Vm& vm, Object* o) {
        const std::pair<const char*, NativeFn> methods[] = {
            {"parseCSS", ParseCss}, {"getStyle", GetStyle}, {"setStyle", SetStyle}, {"getStyleNames", GetStyleNames},
            {"clear", Clear},       {"transform", Transform}, {"load", Load},     {"onData", OnData}};
        for (const auto& [name, fn] : methods) vm.Method(o, name, fn);
    });
}

}  // namespace stylesheet
}  // namespace

void FillFieldClassStyleSheet(Vm& vm, Object* fieldClass)
{
    stylesheet::Install(vm, fieldClass);
}

std::vector<std::pair<std::string, CssStyle>> StyleSheetStyles(Vm& vm, const Value& sheet)
{
    std::vector<std::pair<std::string, CssStyle>> out;
    if (!sheet.IsObject()) return out;
    // Peeks rather than calling Styles, so reading a sheet without rules does not create the
    // object.
    const Value styles = vm.Peek(sheet.o, stylesheet::kStylesKey);
    if (!styles.IsObject()) return out;
    for (const std::string& name : vm.EnumerableNames(styles.o)) {
        // Charged only while a script is running; a call from outside one costs nothing.
        if (vm.Running()) vm.Spend(16);  // reading a style's dozen members
        const Value style = vm.Get(styles.o, name);
        if (style.IsObject()) out.emplace_back(name, stylesheet::ReadStyle(vm, style.o));
    }
    return out;
}

}  // namespace flash::avm
