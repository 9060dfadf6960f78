// The System object, seen by version 6 and later movies: System.capabilities, what the player
// says of itself and the machine it runs on (a desktop player embedded as a control).
#include "platform/flash/avm_vm.h"

namespace flash::avm {

namespace {
namespace systemobject {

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

void Install(Vm& vm)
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
        {"version", "V", Value::Str("WIN 8,0,22,0")},
    };
    Object* caps = vm.NewObject();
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
    Object* system = vm.NewObject();
    system->Put(vm.Key("capabilities"), "capabilities", Value::Obj(caps), DontEnum);
    vm.global->Put(vm.Key("System"), "System", Value::Obj(system), DontEnum | SinceVersion6);
}

}  // namespace systemobject
}  // namespace

void InstallSystemBuiltins(Vm& vm)
{
    systemobject::Install(vm);
}

}  // namespace flash::avm
