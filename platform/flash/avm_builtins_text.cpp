// Text field formats and focus for the scripts: the TextFormat class, the text field
// methods that read and set formats, and the Selection object.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "platform/flash/avm_vm.h"

namespace flash::avm {

namespace {

// Translates between the scripts' TextFormat objects and the host's FieldFormat, and passes text
// replacement, focus and selection calls on to the host. Reading a format goes from RangeOf
// through the host to FieldFormatObject; setting one goes from RangeOf through Merge to the host.
// In both directions the bits in present say which parts count, and null plays that role on the
// script's side. Fields, focus and selection belong to the host, so nothing is remembered here
// between calls.
const char* const kAligns[4] = {"left", "right", "center", "justify"};

// TextFormat's properties in the order of its constructor's arguments.
const char* const kFormatProps[] = {"font", "size", "color", "bold", "italic", "underline", "url", "target", "align",
                                    "leftMargin", "rightMargin", "indent", "leading"};

// Null for anything that is not a text field. Scripts can call these methods on any object, so
// callers test the result before going to the host.
Object* Field(const Value& v)
{
    return v.IsObject() && v.o->kind == Object::Kind::TextField ? v.o : nullptr;
}

Value TextFormatConstruct(Vm& vm, const Value& self, std::vector<Value>& args)
{
    if (!self.IsObject()) return self;
    size_t i = 0;
    for (const char* name : kFormatProps) {
        // Position in kFormatProps decides which argument a property gets. A missing argument
        // becomes null, which Merge reads as "leave alone": with ("Arial", 12) only font and size
        // are set.
        Value v = Arg(args, i++);
        vm.Set(self.o, name, v.IsUndefined() ? Value::NullValue() : v);
    }
    vm.Set(self.o, "blockIndent", Value::NullValue());
    vm.Set(self.o, "bullet", Value::NullValue());
    vm.Set(self.o, "tabStops", Value::NullValue());
    return self;
}

Object* NewTextFormat(Vm& vm)
{
    std::vector<Value> none;
    // Looked up by name at each call, so a script may have replaced it. If constructing gives no
    // object, a plain one is used and the caller can still set its members.
    Value ctor = vm.Get(vm.global, "TextFormat");
    Value made = vm.Construct(ctor, none);
    return made.IsObject() ? made.o : vm.NewObject();
}

// The characters [begin, end) the numbers before a format name: none, all of them; one,
// that character; two, that range.
void RangeOf(Vm& vm, const std::vector<Value>& args, size_t count, size_t* begin, size_t* end)
{
    // Non-finite and negative numbers become 0 and fractions are cut off. The cap at 1e9 keeps the
    // cast to size_t within range.
    auto index = [&](const Value& v) {
        const double d = vm.ToNumber(v);
        return std::isfinite(d) && d > 0 ? static_cast<size_t>(std::min(d, 1e9)) : size_t(0);
    };
    *begin = 0, *end = SIZE_MAX;
    // A lone 3 gives [3, 4).
    if (count >= 1) *begin = index(args[0]), *end = *begin + 1;
    // An end before the beginning gives an empty range, never a reversed one: (5, 2) becomes [5,
    // 5).
    if (count >= 2) *end = std::max(*begin, index(args[1]));
}

Value FormatValue(const FieldFormat& f, unsigned part, Value v)
{
    return f.present & part ? v : Value::NullValue();
}

Value FieldFormatObject(Vm& vm, Object* field, size_t begin, size_t end, bool forNew)
{
    FieldFormat f;
    // Without a field the host is not asked, and the script gets undefined, as it does when the
    // host has no format to give.
    if (!field || !vm.host().GetFieldFormat(field, begin, end, forNew, &f)) return Value();
    Object* o = NewTextFormat(vm);
    vm.Set(o, "font", FormatValue(f, FormatFace, vm.MakeString(f.font)));
    vm.Set(o, "size", FormatValue(f, FormatSize, Value::Num(f.size)));
    vm.Set(o, "color", FormatValue(f, FormatColor, Value::Num(f.color)));
    vm.Set(o, "bold", FormatValue(f, FormatBold, Value::Bool(f.bold)));
    vm.Set(o, "italic", FormatValue(f, FormatItalic, Value::Bool(f.italic)));
    vm.Set(o, "underline", FormatValue(f, FormatUnderline, Value::Bool(f.underline)));
    // The url and target here, and the last three members below, are fixed answers that do not
    // depend on the field.
    vm.Set(o, "url", Value::Str(""));
    vm.Set(o, "target", Value::Str(""));
    // The mask keeps the index inside the four names whatever the host put in align.
    vm.Set(o, "align", FormatValue(f, FormatAlign, Value::Str(kAligns[f.align & 3])));
    vm.Set(o, "leftMargin", FormatValue(f, FormatLeftMargin, Value::Num(f.leftMargin)));
    vm.Set(o, "rightMargin", FormatValue(f, FormatRightMargin, Value::Num(f.rightMargin)));
    vm.Set(o, "indent", FormatValue(f, FormatIndent, Value::Num(f.indent)));
    vm.Set(o, "leading", FormatValue(f, FormatLeading, Value::Num(f.leading)));
    vm.Set(o, "blockIndent", Value::Num(0));
    vm.Set(o, "bullet", Value::Bool(false));
    vm.Set(o, "tabStops", Value::Obj(vm.NewArray()));
    return Value::Obj(o);
}

// getTextFormat([begin, [end]]): what the characters share, null where they differ.
Value GetTextFormat(Vm& vm, const Value& self, std::vector<Value>& args)
{
    size_t begin, end;
    // Only the first two arguments are read as numbers; further ones are ignored.
    RangeOf(vm, args, std::min<size_t>(args.size(), 2), &begin, &end);
    return FieldFormatObject(vm, Field(self), begin, end, false);
}

Value GetNewTextFormat(Vm& vm, const Value& self, std::vector<Value>&)
{
    return FieldFormatObject(vm, Field(self), 0, SIZE_MAX, true);
}

// A number property of a format, when it is set and finite, within [lo, hi].
bool NumberOf(Vm& vm, Object* fmt, const char* name, double lo, double hi, double* out)
{
    Value v = vm.Get(fmt, name);
    // Null and undefined mean "not set" and leave *out alone, as does a value that is not a finite
    // number. Others are clamped: a size of 200 becomes 127.
    if (v.IsNullish()) return false;
    double d = vm.ToNumber(v);
    if (!std::isfinite(d)) return false;
    *out = std::max(lo, std::min(d, hi));
    return true;
}

// The properties of a format object that are set, as the present parts of *f.
void Merge(Vm& vm, Object* fmt, FieldFormat* f)
{
    // Starts from nothing, so the host is told only of the parts this object sets. Its url,
    // target, blockIndent, bullet and tabStops are not read.
    f->present = 0;
    Value font = vm.Get(fmt, "font");
    if (!font.IsNullish()) f->font = vm.ToString(font), f->present |= FormatFace;
    if (NumberOf(vm, fmt, "size", 0, 127, &f->size)) f->present |= FormatSize;
    double color = 0;
    // The wide range lets negative colors through to wrap: -1 becomes 0xFFFFFFFF and, masked,
    // 0xFFFFFF.
    if (NumberOf(vm, fmt, "color", -4294967295.0, 4294967295.0, &color))
        f->color = ToUint32(color) & 0xFFFFFF, f->present |= FormatColor;
    for (auto [name, flag, part] : {std::make_tuple("bold", &f->bold, FormatBold),
                                    std::make_tuple("italic", &f->italic, FormatItalic),
                                    std::make_tuple("underline", &f->underline, FormatUnderline)}) {
        Value v = vm.Get(fmt, name);
        // An explicit false counts as set and turns the style off; null leaves it as it is.
        if (!v.IsNullish()) *flag = vm.ToBoolean(v), f->present |= part;
    }
    Value align = vm.Get(fmt, "align");
    if (!align.IsNullish()) {
        std::string a = vm.ToString(align);
        // The match is exact, so "Left" or an unknown word sets nothing, unlike a style sheet's
        // textAlign, which falls back to left.
        for (int i = 0; i < 4; ++i)
            if (a == kAligns[i]) f->align = i, f->present |= FormatAlign;
    }
    if (NumberOf(vm, fmt, "leftMargin", 0, 720, &f->leftMargin)) f->present |= FormatLeftMargin;
    if (NumberOf(vm, fmt, "rightMargin", 0, 720, &f->rightMargin)) f->present |= FormatRightMargin;
    // Indent and leading may be negative, unlike the margins above.
    if (NumberOf(vm, fmt, "indent", -720, 720, &f->indent)) f->present |= FormatIndent;
    if (NumberOf(vm, fmt, "leading", -360, 720, &f->leading)) f->present |= FormatLeading;
}

// setTextFormat([begin, [end,]] format): the format is the last argument.
void SetFormat(Vm& vm, const Value& self, std::vector<Value>& args, bool forNew)
{
    if (!Field(self) || args.empty() || !args.back().IsObject()) return;
    size_t begin, end;
    // The arguments before the format are the range: (2, 5, format) covers [2, 5). For a new-text
    // format they are ignored.
    RangeOf(vm, args, forNew ? 0 : args.size() - 1, &begin, &end);
    FieldFormat f;
    Merge(vm, args.back().o, &f);
    // Converting the arguments and reading the format can run script code, so the field is looked
    // up again rather than kept from the check above.
    if (Object* field = Field(self)) vm.host().SetFieldFormat(field, begin, end, forNew, f);
}

Value SetTextFormat(Vm& vm, const Value& self, std::vector<Value>& args)
{
    SetFormat(vm, self, args, false);
    return Value();
}

Value SetNewTextFormat(Vm& vm, const Value& self, std::vector<Value>& args)
{
    SetFormat(vm, self, args, true);
    return Value();
}

// What can take the focus: a text field, a button or a clip.
Object* Focusable(const Value& v)
{
    // An object that is not on the stage cannot take the focus, so SetFocus answers false for it.
    return v.IsObject() && v.o->OnStage() ? v.o : nullptr;
}

Value GetFocus(Vm& vm, const Value&, std::vector<Value>&)
{
    Object* o = vm.host().Focused();
    if (!o) return Value::NullValue();
    // The host gives a clip's path directly; for a field or button it is built from the slash path
    // in _target.
    if (o->kind == Object::Kind::Clip) return vm.MakeString(vm.host().TargetPath(o));
    // "/a/b" as "_level0.a.b".
    std::string path = vm.ToString(vm.Get(o, "_target"));
    for (char& c : path)
        if (c == '/') c = '.';
    return vm.MakeString("_level0" + path);
}

// setFocus(a field, button or clip, or its path); null takes the focus away.
Value SetFocus(Vm& vm, const Value&, std::vector<Value>& args)
{
    Value target = Arg(args, 0);
    Object* o = nullptr;
    if (target.IsObject()) {
        o = Focusable(target);
    } else if (!target.IsNullish()) {
        std::string path = vm.ToString(target);
        // The part before the last dot or slash names the clip and the rest its member:
        // "_level0.menu.name" looks up name in _level0.menu. A path without a separator is a
        // member of the root clip.
        size_t cut = path.find_last_of("./");
        Object* root = vm.host().RootClip();
        Object* clip = cut == std::string::npos ? root : vm.ResolveTarget(root, path.substr(0, cut));
        Value v = clip ? vm.Get(clip, cut == std::string::npos ? path : path.substr(cut + 1)) : Value();
        o = Focusable(v);
    }
    // A target that cannot be found or focused leaves the focus where it was. Only a null or
    // undefined target reaches the host as no object, which clears it.
    if (!o && !target.IsNullish()) return Value::Bool(false);
    return Value::Bool(vm.host().SetFocused(o));
}

// replaceText(begin, end, text).
Value ReplaceText(Vm& vm, const Value& self, std::vector<Value>& args)
{
    Object* field = Field(self);
    if (!field || args.size() < 3) return Value();
    const double b = vm.ToNumber(args[0]), e = vm.ToNumber(args[1]);
    // A bad range is ignored rather than clamped. Equal ends are allowed, giving an empty range at
    // that position.
    if (!std::isfinite(b) || !std::isfinite(e) || b < 0 || e < b) return Value();
    const std::string text = vm.ToString(args[2]);
    vm.host().ReplaceFieldText(field, static_cast<size_t>(std::min(b, 1e9)), static_cast<size_t>(std::min(e, 1e9)), text);
    return Value();
}

// replaceSel(text): the selection of the field, when it has the focus, becomes the text.
Value ReplaceSel(Vm& vm, const Value& self, std::vector<Value>& args)
{
    Object* field = Field(self);
    if (!field || field != vm.host().FocusedField() || args.empty()) return Value();
    int at[3] = {-1, -1, -1};
    vm.host().GetSelection(&at[0], &at[1], &at[2]);
    // The -1 put in above marks the lack of a selection, and then nothing is replaced.
    if (at[0] < 0) return Value();
    const std::string text = vm.ToString(args[0]);
    vm.host().ReplaceFieldText(field, static_cast<size_t>(at[0]), static_cast<size_t>(at[1]), text);
    // The caret goes just after the new text: a start of 3 and "abc" give 6. From version 6 the
    // length is in UTF-16 units, earlier in bytes, so a character of two UTF-8 bytes moves it by 1
    // or by 2.
    const int caret = at[0] + static_cast<int>(vm.version() >= 6 ? Utf8To16(text).size() : text.size());
    vm.host().SetSelection(caret, caret);
    return Value();
}

// getTextExtent(text, [width]) of a TextFormat: the text's size in its font, size and style.
Value GetTextExtent(Vm& vm, const Value& self, std::vector<Value>& args)
{
    if (!self.IsObject()) return Value();
    FieldFormat f;
    const Value font = vm.Get(self.o, "font"), size = vm.Get(self.o, "size");
    f.font = font.IsNullish() ? std::string("Times New Roman") : vm.ToString(font);
    const double points = size.IsNullish() ? 12 : vm.ToNumber(size);
    // A size that is not a finite number falls back to 12, as a missing one does.
    f.size = std::isfinite(points) ? std::max(0.0, std::min(points, 1000.0)) : 12;
    f.bold = vm.ToBoolean(vm.Get(self.o, "bold"));
    f.italic = vm.ToBoolean(vm.Get(self.o, "italic"));
    // A missing or non-finite width is passed as 0, and a large one is held to 1e6.
    const double width = args.size() > 1 ? vm.ToNumber(args[1]) : 0;
    double m[4] = {0, 0, 0, 0};
    vm.host().TextExtent(f, vm.ToString(Arg(args, 0)), std::isfinite(width) ? std::min(width, 1e6) : 0, m);
    Object* o = vm.NewObject();
    vm.Set(o, "width", Value::Num(m[0]));
    vm.Set(o, "height", Value::Num(m[1]));
    vm.Set(o, "ascent", Value::Num(m[2]));
    vm.Set(o, "descent", Value::Num(m[3]));
    // The field sizes are the text's own plus 4: a text 50 wide gives a field width of 54.
    vm.Set(o, "textFieldWidth", Value::Num(m[0] + 4));
    vm.Set(o, "textFieldHeight", Value::Num(m[1] + 4));
    return Value::Obj(o);
}

// TextField.getFontList(): the names of the device fonts.
Value GetFontList(Vm& vm, const Value&, std::vector<Value>&)
{
    std::vector<std::string> names;
    vm.host().FontNames(&names);
    std::vector<Value> out;
    for (auto& name : names) out.push_back(vm.MakeString(std::move(name)));
    return Value::Obj(vm.NewArray(std::move(out)));
}

// Which picks from the host's three answers: 0 is the beginning, 1 the end, 2 the caret. An answer
// the host leaves unset stays -1.
template <int Which>
Value SelectionIndex(Vm& vm, const Value&, std::vector<Value>&)
{
    int at[3] = {-1, -1, -1};
    vm.host().GetSelection(&at[0], &at[1], &at[2]);
    return Value::Num(at[Which]);
}

Value SetSelection(Vm& vm, const Value&, std::vector<Value>& args)
{
    double b = vm.ToNumber(Arg(args, 0)), e = vm.ToNumber(Arg(args, 1));
    if (!std::isfinite(b) || !std::isfinite(e)) return Value();
    // Negative positions become 0, and the cap keeps the cast to int within range. The two ends
    // are passed in the order given, without sorting.
    auto clamp = [](double d) { return static_cast<int>(std::max(0.0, std::min(d, 1e9))); };
    vm.host().SetSelection(clamp(b), clamp(e));
    return Value();
}

}  // namespace

void FillFieldText(Vm& vm, Object* fieldProto)
{
    vm.Method(fieldProto, "getTextFormat", GetTextFormat);
    vm.Method(fieldProto, "getNewTextFormat", GetNewTextFormat);
    vm.Method(fieldProto, "setTextFormat", SetTextFormat);
    vm.Method(fieldProto, "setNewTextFormat", SetNewTextFormat);
    vm.Method(fieldProto, "replaceText", ReplaceText);
    vm.Method(fieldProto, "replaceSel", ReplaceSel);
}

void FillFieldClassText(Vm& vm, Object* fieldClass)
{
    // Goes on the class itself, not the prototype, so scripts call it as TextField.getFontList().
    vm.Method(fieldClass, "getFontList", GetFontList);
}

void InstallTextBuiltins(Vm& vm)
{
    Object* proto = vm.NewObject();
    Object* ctor = vm.NewFunction(TextFormatConstruct, "TextFormat");
    ctor->Put(vm.Key("prototype"), "prototype", Value::Obj(proto), DontEnum);
    proto->Put(vm.Key("constructor"), "constructor", Value::Obj(ctor), DontEnum);
    // NewTextFormat and the style sheet's Transform find the class through this global name, so it
    // must stay the same in all three places.
    vm.global->Put(vm.Key("TextFormat"), "TextFormat", Value::Obj(ctor), DontEnum);
    vm.Defer(proto, [](Vm& vm, Object* o) { vm.Method(o, "getTextExtent", GetTextExtent); });

    // A broadcaster: its listeners hear onSetFocus(old, new).
    Object* selection = vm.NewObject();
    vm.global->Put(vm.Key("Selection"), "Selection", Value::Obj(selection), DontEnum);
    vm.Defer(selection, [](Vm& vm, Object* o) {
        MakeBroadcaster(vm, o);
        vm.Method(o, "getFocus", GetFocus);
        vm.Method(o, "setFocus", SetFocus);
        vm.Method(o, "getBeginIndex", SelectionIndex<0>);
        vm.Method(o, "getEndIndex", SelectionIndex<1>);
        vm.Method(o, "getCaretIndex", SelectionIndex<2>);
        vm.Method(o, "setSelection", SetSelection);
    });
}

}  // namespace flash::avm
