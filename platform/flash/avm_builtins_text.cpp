// Text field formats and focus for the scripts: the TextFormat class, the text field
// methods that read and set formats, and the Selection object.
#include <cmath>

#include "platform/flash/avm_vm.h"

namespace flash::avm {

namespace {

const char* const kAligns[4] = {"left", "right", "center", "justify"};

// TextFormat's properties in the order of its constructor's arguments.
const char* const kFormatProps[] = {"font", "size", "color", "bold", "italic", "underline", "url", "target", "align",
                                    "leftMargin", "rightMargin", "indent", "leading"};

Object* Field(const Value& v)
{
    return v.IsObject() && v.o->kind == Object::Kind::TextField ? v.o : nullptr;
}

Value TextFormatConstruct(Vm& vm, const Value& self, std::vector<Value>& args)
{
    if (!self.IsObject()) return self;
    size_t i = 0;
    for (const char* name : kFormatProps) {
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
    Value ctor = vm.Get(vm.global, "TextFormat");
    Value made = vm.Construct(ctor, none);
    return made.IsObject() ? made.o : vm.NewObject();
}

Value GetTextFormat(Vm& vm, const Value& self, std::vector<Value>&)
{
    Object* field = Field(self);
    FieldFormat f;
    if (!field || !vm.host().GetFieldFormat(field, &f)) return Value();
    Object* o = NewTextFormat(vm);
    vm.Set(o, "font", vm.MakeString(f.font));
    vm.Set(o, "size", Value::Num(f.size));
    vm.Set(o, "color", Value::Num(f.color));
    vm.Set(o, "bold", Value::Bool(f.bold));
    vm.Set(o, "italic", Value::Bool(f.italic));
    vm.Set(o, "underline", Value::Bool(f.underline));
    vm.Set(o, "url", Value::Str(""));
    vm.Set(o, "target", Value::Str(""));
    vm.Set(o, "align", Value::Str(kAligns[f.align & 3]));
    vm.Set(o, "leftMargin", Value::Num(f.leftMargin));
    vm.Set(o, "rightMargin", Value::Num(f.rightMargin));
    vm.Set(o, "indent", Value::Num(f.indent));
    vm.Set(o, "leading", Value::Num(f.leading));
    vm.Set(o, "blockIndent", Value::Num(0));
    vm.Set(o, "bullet", Value::Bool(false));
    vm.Set(o, "tabStops", Value::Obj(vm.NewArray()));
    return Value::Obj(o);
}

// A number property of a format, when it is set and finite, within [lo, hi].
bool NumberOf(Vm& vm, Object* fmt, const char* name, double lo, double hi, double* out)
{
    Value v = vm.Get(fmt, name);
    if (v.IsNullish()) return false;
    double d = vm.ToNumber(v);
    if (!std::isfinite(d)) return false;
    *out = std::max(lo, std::min(d, hi));
    return true;
}

// The properties of a format object that are set, over the field's format.
void Merge(Vm& vm, Object* fmt, FieldFormat* f)
{
    Value font = vm.Get(fmt, "font");
    if (!font.IsNullish()) f->font = vm.ToString(font);
    NumberOf(vm, fmt, "size", 0, 127, &f->size);
    double color = 0;
    if (NumberOf(vm, fmt, "color", -4294967295.0, 4294967295.0, &color)) f->color = ToUint32(color) & 0xFFFFFF;
    for (auto [name, flag] : {std::make_pair("bold", &f->bold), std::make_pair("italic", &f->italic),
                              std::make_pair("underline", &f->underline)}) {
        Value v = vm.Get(fmt, name);
        if (!v.IsNullish()) *flag = vm.ToBoolean(v);
    }
    Value align = vm.Get(fmt, "align");
    if (!align.IsNullish()) {
        std::string a = vm.ToString(align);
        for (int i = 0; i < 4; ++i)
            if (a == kAligns[i]) f->align = i;
    }
    NumberOf(vm, fmt, "leftMargin", 0, 720, &f->leftMargin);
    NumberOf(vm, fmt, "rightMargin", 0, 720, &f->rightMargin);
    NumberOf(vm, fmt, "indent", -720, 720, &f->indent);
    NumberOf(vm, fmt, "leading", -360, 720, &f->leading);
}

// setTextFormat([begin, [end,]] format): the format is the last argument; a field has one
// format, so a range formats the whole field.
void SetFormat(Vm& vm, const Value& self, std::vector<Value>& args, bool forNew)
{
    Object* field = Field(self);
    FieldFormat f;
    if (!field || args.empty() || !args.back().IsObject() || !vm.host().GetFieldFormat(field, &f)) return;
    Merge(vm, args.back().o, &f);
    if ((field = Field(self))) vm.host().SetFieldFormat(field, f, forNew);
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

Value GetFocus(Vm& vm, const Value&, std::vector<Value>&)
{
    Object* field = vm.host().FocusedField();
    if (!field) return Value::NullValue();
    // "/a/b" as "_level0.a.b".
    std::string path = vm.ToString(vm.Get(field, "_target"));
    for (char& c : path)
        if (c == '/') c = '.';
    return vm.MakeString("_level0" + path);
}

// setFocus(field or its path); null takes the focus away.
Value SetFocus(Vm& vm, const Value&, std::vector<Value>& args)
{
    Value target = Arg(args, 0);
    Object* field = nullptr;
    if (target.IsObject()) {
        field = Field(target);
    } else if (!target.IsNullish()) {
        std::string path = vm.ToString(target);
        size_t cut = path.find_last_of("./");
        Object* root = vm.host().RootClip();
        Object* clip = cut == std::string::npos ? root : vm.ResolveTarget(root, path.substr(0, cut));
        Value v = clip ? vm.Get(clip, cut == std::string::npos ? path : path.substr(cut + 1)) : Value();
        field = Field(v);
    }
    if (!field && !target.IsNullish()) return Value::Bool(false);
    vm.host().SetFocusedField(field);
    return Value::Bool(true);
}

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
    auto clamp = [](double d) { return static_cast<int>(std::max(0.0, std::min(d, 1e9))); };
    vm.host().SetSelection(clamp(b), clamp(e));
    return Value();
}

}  // namespace

void InstallTextBuiltins(Vm& vm)
{
    Object* proto = vm.NewObject();
    Object* ctor = vm.NewFunction(TextFormatConstruct, "TextFormat");
    ctor->Put(vm.Key("prototype"), "prototype", Value::Obj(proto), DontEnum);
    proto->Put(vm.Key("constructor"), "constructor", Value::Obj(ctor), DontEnum);
    vm.global->Put(vm.Key("TextFormat"), "TextFormat", Value::Obj(ctor), DontEnum);

    vm.Method(vm.textFieldProto, "getTextFormat", GetTextFormat);
    vm.Method(vm.textFieldProto, "getNewTextFormat", GetTextFormat);
    vm.Method(vm.textFieldProto, "setTextFormat", SetTextFormat);
    vm.Method(vm.textFieldProto, "setNewTextFormat", SetNewTextFormat);

    Object* selection = vm.NewObject();
    vm.global->Put(vm.Key("Selection"), "Selection", Value::Obj(selection), DontEnum);
    vm.Method(selection, "getFocus", GetFocus);
    vm.Method(selection, "setFocus", SetFocus);
    vm.Method(selection, "getBeginIndex", SelectionIndex<0>);
    vm.Method(selection, "getEndIndex", SelectionIndex<1>);
    vm.Method(selection, "getCaretIndex", SelectionIndex<2>);
    vm.Method(selection, "setSelection", SetSelection);
}

}  // namespace flash::avm
