// The System object, seen by version 6 and later movies: System.capabilities, what the player
// says of itself and the machine it runs on (a desktop player embedded as a control), and
// what else a movie asks of the player around it: $version and getVersion, a clip's
// version, the code page flag, the security calls (which grant nothing: what a movie
// reaches is held by its work's rules), Accessibility, the classes of the context menu (the
// control shows none) and PrintJob (nothing prints: start answers false, as when the user
// cancels).
#include "platform/flash/avm_vm.h"
#include "platform/text/codepage.h"

namespace flash::avm {

namespace {
namespace systemobject {

const char kVersion[] = "WIN 8,0,22,0";

struct Capability {
    const char* name;
    const char* code;  // its key in serverString
    Value value;
};

std::string Escaped(const std::string& s)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.') {
            out.push_back(static_cast<char>(c));
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

Value Nothing(Vm&, const Value&, std::vector<Value>&)
{
    return Value();
}

Value False(Vm&, const Value&, std::vector<Value>&)
{
    return Value::Bool(false);
}

Value GetVersion(Vm&, const Value&, std::vector<Value>&)
{
    return Value::Str(kVersion);
}

Value GetSwfVersion(Vm& vm, const Value& self, std::vector<Value>&)
{
    return Value::Num(self.IsObject() ? vm.host().ClipVersion(self.o) : -1);
}

// A class of plain objects whose constructor sets them up; its prototype.
Object* MakeClass(Vm& vm, const char* name, NativeFn construct, uint16_t since)
{
    Object* proto = vm.NewObject();
    Object* ctor = vm.NewFunction(construct, name);
    ctor->Put(vm.Key("prototype"), "prototype", Value::Obj(proto), DontEnum);
    proto->Put(vm.Key("constructor"), "constructor", Value::Obj(ctor), DontEnum);
    vm.global->Put(vm.Key(name), name, Value::Obj(ctor), DontEnum | since);
    return proto;
}

// The built-in items of a context menu, each shown (true) or hidden.
const char* const kBuiltInItems[] = {"forward_back", "loop", "play", "print", "quality", "rewind", "save", "zoom"};

Value MenuConstruct(Vm& vm, const Value& self, std::vector<Value>& args)
{
    if (!self.IsObject()) return self;
    Object* builtIn = vm.NewObject();
    for (const char* name : kBuiltInItems) vm.Set(builtIn, name, Value::Bool(true));
    vm.Set(self.o, "builtInItems", Value::Obj(builtIn));
    vm.Set(self.o, "customItems", Value::Obj(vm.NewArray()));
    vm.Set(self.o, "onSelect", Arg(args, 0));
    return self;
}

Value HideBuiltInItems(Vm& vm, const Value& self, std::vector<Value>&)
{
    if (!self.IsObject()) return Value();
    Value builtIn = vm.Get(self.o, "builtInItems");
    if (builtIn.IsObject())
        for (const char* name : kBuiltInItems) vm.Set(builtIn.o, name, Value::Bool(false));
    return Value();
}

// A copy of a menu: its built-in items' settings, a copy of each custom item, the same
// onSelect.
Value MenuCopy(Vm& vm, const Value& self, std::vector<Value>&)
{
    if (!self.IsObject()) return Value();
    Object* copy = vm.NewObject(self.o->proto);
    Object* builtIn = vm.NewObject();
    Value from = vm.Get(self.o, "builtInItems");
    for (const char* name : kBuiltInItems)
        vm.Set(builtIn, name, from.IsObject() ? vm.Get(from.o, name) : Value::Bool(true));
    vm.Set(copy, "builtInItems", Value::Obj(builtIn));
    Object* items = vm.NewArray();
    Value list = vm.Get(self.o, "customItems");
    if (list.IsObject() && list.o->kind == Object::Kind::Array) {
        const std::vector<Value> elems = list.o->elems;
        for (const Value& item : elems) {
            Value method = item.IsObject() ? vm.Get(item.o, "copy") : Value();
            std::vector<Value> none;
            vm.AddElement(items, method.IsObject() && method.o->IsCallable() ? vm.Call(method, item, none) : item);
        }
    }
    vm.Set(copy, "customItems", Value::Obj(items));
    vm.Set(copy, "onSelect", vm.Get(self.o, "onSelect"));
    return Value::Obj(copy);
}

const char* const kItemFields[] = {"caption", "onSelect", "separatorBefore", "enabled", "visible"};

// ContextMenuItem(caption, onSelect, separatorBefore = false, enabled = true, visible = true).
Value ItemConstruct(Vm& vm, const Value& self, std::vector<Value>& args)
{
    if (!self.IsObject()) return self;
    vm.Set(self.o, "caption", Value::Str(vm.ToString(Arg(args, 0))));
    vm.Set(self.o, "onSelect", Arg(args, 1));
    vm.Set(self.o, "separatorBefore", Value::Bool(vm.ToBoolean(Arg(args, 2))));
    vm.Set(self.o, "enabled", Value::Bool(args.size() < 4 || vm.ToBoolean(args[3])));
    vm.Set(self.o, "visible", Value::Bool(args.size() < 5 || vm.ToBoolean(args[4])));
    return self;
}

Value ItemCopy(Vm& vm, const Value& self, std::vector<Value>&)
{
    if (!self.IsObject()) return Value();
    Object* copy = vm.NewObject(self.o->proto);
    for (const char* name : kItemFields) vm.Set(copy, name, vm.Get(self.o, name));
    return Value::Obj(copy);
}

// A print job's page and paper sizes stay 0: it never starts.
Value PrintJobConstruct(Vm& vm, const Value& self, std::vector<Value>&)
{
    if (!self.IsObject()) return self;
    for (const char* name : {"paperWidth", "paperHeight", "pageWidth", "pageHeight"}) vm.Set(self.o, name, Value::Num(0));
    return self;
}

// System.capabilities: what the player says of itself and the machine.
void FillCapabilities(Vm& vm, Object* caps)
{
    const Value yes = Value::Bool(true), no = Value::Bool(false);
    const Capability list[] = {
        {"avHardwareDisable", "AVD", yes},
        {"hasAccessibility", "ACC", no},
        {"hasAudio", "A", yes},
        {"hasAudioEncoder", "AE", no},
        {"hasEmbeddedVideo", "EV", yes},
        {"hasIME", "IME", no},
        {"hasMP3", "MP3", yes},
        {"hasPrinting", "PR", no},
        {"hasScreenBroadcast", "SB", no},
        {"hasScreenPlayback", "SP", no},
        {"hasStreamingAudio", "SA", yes},
        {"hasStreamingVideo", "SV", no},
        {"hasVideoEncoder", "VE", no},
        {"isDebugger", "DEB", no},
        {"language", "L", Value::Str("zh-CN")},
        {"localFileReadDisable", "LFD", no},
        {"manufacturer", "M", Value::Str("Macromedia Windows")},
        {"os", "OS", Value::Str("Windows XP")},
        {"pixelAspectRatio", "AR", Value::Num(1)},
        {"playerType", "PT", Value::Str("ActiveX")},
        {"screenColor", "COL", Value::Str("color")},
        {"screenDPI", "DP", Value::Num(72)},
        {"screenResolutionX", nullptr, Value::Num(1024)},
        {"screenResolutionY", nullptr, Value::Num(768)},
        {"version", "V", Value::Str(kVersion)},
    };
    std::string server;
    for (const Capability& c : list) {
        caps->Put(vm.Key(c.name), c.name, c.value);
        if (!c.code) continue;
        std::string text = c.value.type == Value::Boolean ? (c.value.b ? "t" : "f") : vm.ToString(c.value);
        if (c.value.type == Value::Number && c.value.n == 1) text = "1.0";
        server += (server.empty() ? "" : "&") + std::string(c.code) + "=" + Escaped(text);
    }
    server += "&R=1024x768";
    caps->Put(vm.Key("serverString"), "serverString", Value::Str(server));
}

void FillSystem(Vm& vm, Object* system)
{
    Object* caps = vm.NewObject();
    vm.Defer(caps, FillCapabilities);
    system->Put(vm.Key("capabilities"), "capabilities", Value::Obj(caps), DontEnum);
    system->Put(vm.Key("useCodepage"), "useCodepage", Value::Bool(false), DontEnum);
    // The clipboard is the user's: a movie from anywhere puts nothing there.
    vm.Method(system, "setClipboard", False);
    vm.Method(system, "showSettings", Nothing);
    Object* security = vm.NewObject();
    vm.Defer(security, [](Vm& vm, Object* o) {
        for (const char* name : {"allowDomain", "allowInsecureDomain", "loadPolicyFile"}) vm.Method(o, name, Nothing);
    });
    system->Put(vm.Key("security"), "security", Value::Obj(security), DontEnum);
}

void Install(Vm& vm)
{
    Object* system = vm.NewObject();
    vm.global->Put(vm.Key("System"), "System", Value::Obj(system), DontEnum | SinceVersion6);
    vm.Defer(system, FillSystem);

    // "$version" on every timeline (as "/:$version" reads it, MovieClip.prototype's is made
    // with its other members) and the global object.
    vm.global->Put(vm.Key("$version"), "$version", Value::Str(kVersion), DontEnum);
    vm.Method(vm.global, "getVersion", GetVersion);

    Object* accessibility = vm.NewObject();
    vm.global->Put(vm.Key("Accessibility"), "Accessibility", Value::Obj(accessibility), DontEnum | SinceVersion6);
    vm.Defer(accessibility, [](Vm& vm, Object* o) {
        vm.Method(o, "isActive", False);
        vm.Method(o, "updateProperties", Nothing);
    });

    vm.Defer(MakeClass(vm, "ContextMenu", MenuConstruct, SinceVersion7), [](Vm& vm, Object* menu) {
        vm.Method(menu, "hideBuiltInItems", HideBuiltInItems);
        vm.Method(menu, "copy", MenuCopy);
    });
    vm.Defer(MakeClass(vm, "ContextMenuItem", ItemConstruct, SinceVersion7),
             [](Vm& vm, Object* item) { vm.Method(item, "copy", ItemCopy); });
    vm.Defer(MakeClass(vm, "PrintJob", PrintJobConstruct, SinceVersion7), [](Vm& vm, Object* print) {
        vm.Method(print, "start", False);
        vm.Method(print, "addPage", False);
        vm.Method(print, "send", Nothing);
    });
}

}  // namespace systemobject
}  // namespace

bool UsesCodepage(Vm& vm)
{
    if (vm.version() < 6) return false;
    Value system = vm.Peek(vm.global, "System");
    return system.IsObject() && vm.ToBoolean(vm.Peek(system.o, "useCodepage"));
}

std::string UnescapeCodepage(const std::string& s, bool form)
{
    auto hex = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    std::string out, run;
    for (size_t i = 0; i <= s.size(); ++i) {
        if (i < s.size() && s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
            run += static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2]));
            i += 2;
            continue;
        }
        if (!run.empty()) {
            // A double-byte character whose second byte was left unescaped.
            bool dangling = false;
            for (size_t j = 0; j < run.size();) {
                const size_t n = text::CharLength(run.data(), j, run.size());
                dangling = n == 1 && text::IsLeadByte(static_cast<unsigned char>(run[j]));
                j += n;
            }
            if (dangling && i < s.size() && s[i] >= 0x40 && s[i] <= 0x7E) {
                run += s[i];
                out += text::GbkToUtf8(run);
                run.clear();
                continue;
            }
            out += text::GbkToUtf8(run);
            run.clear();
        }
        if (i < s.size()) out += form && s[i] == '+' ? ' ' : s[i];
    }
    return out;
}

void InstallSystemBuiltins(Vm& vm)
{
    systemobject::Install(vm);
}

void FillClipSystem(Vm& vm, Object* clipProto)
{
    clipProto->Put(vm.Key("$version"), "$version", Value::Str(systemobject::kVersion), DontEnum);
    vm.Method(clipProto, "getSWFVersion", systemobject::GetSwfVersion);
    clipProto->Find(vm.Key("getSWFVersion"))->flags |= SinceVersion7;
}

}  // namespace flash::avm
