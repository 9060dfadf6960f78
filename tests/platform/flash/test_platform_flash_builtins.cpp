// The built-in objects of a movie's script machine: everything a fresh machine holds (its
// global object, the prototypes and classes and what they reach), written out object by
// object, must read as the machine that made them all at once wrote it (the text kept in
// builtins/). And each kind of access a script has reaches a built-in member as it would
// have then, on a fresh machine, also when the script filled its heap first.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdlib.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/flash/avm_vm.h"
#include "platform/flash/swf.h"
#include "platform/flash/swfplayer.h"
#include "tests/platform/flash/avmasm.h"
#include "tests/platform/flash/stage.h"
#include "tests/platform/flash/swfwriter.h"

namespace test_platform_flash_builtins {

using flash::avm::Object;
using flash::avm::Property;
using flash::avm::Value;
using flash::avm::Vm;

// Every object a fresh machine reaches from its global object and the prototypes it keeps,
// numbered as they are first met (breadth first, properties in the order they were set),
// each with its kind, prototype, function and properties (their keys, names, flags, values
// and accessors), in the order they were set. Natives are numbered as first met too.
std::string Dump(Vm& vm)
{
    std::map<const Object*, size_t> ids;
    std::vector<Object*> queue;
    std::map<flash::avm::NativeFn, size_t> natives;
    auto id = [&](Object* o) -> std::string {
        if (!o) return "none";
        auto [it, made] = ids.try_emplace(o, queue.size());
        if (made) queue.push_back(o);
        return "#" + std::to_string(it->second);
    };
    auto native = [&](flash::avm::NativeFn fn) -> std::string {
        if (!fn) return "-";
        auto [it, made] = natives.try_emplace(fn, natives.size());
        return "n" + std::to_string(it->second);
    };
    auto value = [&](const Value& v) -> std::string {
        switch (v.type) {
        case Value::Undefined: return "undefined";
        case Value::Null: return "null";
        case Value::Boolean: return v.b ? "true" : "false";
        case Value::Number: {
            char buf[40];
            std::snprintf(buf, sizeof buf, "%.17g", v.n);
            return buf;
        }
        case Value::String: return "\"" + v.s.str() + "\"";
        case Value::ObjectRef: return id(v.o);
        }
        return "?";
    };
    for (Object* root : {vm.global, vm.objectProto, vm.functionProto, vm.arrayProto, vm.stringProto, vm.numberProto,
                         vm.booleanProto, vm.dateProto, vm.clipProto, vm.textFieldProto, vm.buttonProto, vm.videoProto,
                         vm.mouse, vm.key, vm.stage, vm.errorProto, vm.objectCtor, vm.arrayCtor})
        id(root);
    std::ostringstream out;
    for (size_t i = 0; i < queue.size(); ++i) {
        Object* o = queue[i];
        out << "#" << i << " kind " << static_cast<int>(o->kind) << " proto " << id(o->proto);
        if (o->fn)
            out << " function \"" << o->fn->name << "\" " << native(o->fn->native) << " " << native(o->fn->construct);
        if (!o->elems.empty()) out << " elements " << o->elems.size();
        if (!o->boxed.IsUndefined()) out << " boxed " << value(o->boxed);
        out << "\n";
        std::vector<std::pair<const std::string*, const Property*>> props;
        for (const auto& [key, p] : o->props) props.emplace_back(&key, &p);
        std::sort(props.begin(), props.end(), [](const auto& a, const auto& b) { return a.second->order < b.second->order; });
        for (size_t k = 1; k < props.size(); ++k)
            if (props[k - 1].second->order == props[k].second->order) out << "  (two properties of one order)\n";
        for (const auto& [key, p] : props) {
            out << "  " << *key << (*key == p->name ? "" : " as " + p->name) << " flags " << p->flags << " = "
                << value(p->value);
            if (p->getter) out << " get " << id(p->getter);
            if (p->setter) out << " set " << id(p->setter);
            out << "\n";
        }
    }
    return out.str();
}

std::string GoldenPath(int version)
{
    const char* source = std::getenv("ZV_SOURCE_DIR");
    return std::string(source ? source : ".") + "/tests/platform/flash/builtins/machine_v" + std::to_string(version) +
           ".txt";
}

// The built-ins of a fresh machine of each version, as the machine that made them all at
// its start wrote them (ZV_WRITE_BUILTINS=1 writes the texts anew); the same with the clip's
// and the object's members made before anything read them (as a movie's machine has them
// before it plays).
TEST(FlashBuiltins, AFreshMachineHoldsWhatTheEagerMachineHeld)
{
    for (int version : {5, 6, 7, 8}) {
        SCOPED_TRACE(version);
        Vm vm(version, nullptr);
        const std::string dump = Dump(vm);
        if (std::getenv("ZV_WRITE_BUILTINS")) {
            std::ofstream(GoldenPath(version), std::ios::binary) << dump;
            continue;
        }
        std::ifstream in(GoldenPath(version), std::ios::binary);
        ASSERT_TRUE(in) << GoldenPath(version);
        std::stringstream expected;
        expected << in.rdbuf();
        EXPECT_EQ(dump, expected.str());

        Vm made(version, nullptr);
        made.MakeMembers(made.clipProto);
        made.MakeMembers(made.objectProto);
        EXPECT_GT(made.FillsRun(), 0u);
        EXPECT_EQ(Dump(made), expected.str());
    }
}

// ------------------------------------------------------------------ scripts

// The traces of a movie of one frame running source, joined by commas; the movie read from
// address when one is given.
std::string Played(const std::string& source, int version, const std::string& address = "")
{
    swftest::Movie m;
    m.version = version;
    m.Tag(12, swftest::ActionAssembler::Assemble(source + "\nstop"));
    m.ShowFrame();
    auto bytes = m.Bytes();
    std::string error;
    auto movie = flash::ReadMovie(bytes.data(), bytes.size(), &error);
    EXPECT_TRUE(movie) << error;
    if (!movie) return "(no movie)";
    movie->address = address;
    std::vector<std::string> traces;
    flash::Player player(movie, nullptr, [&](const std::string& t) { traces.push_back(t); }, nullptr, swftest::Limits());
    std::string out;
    for (const std::string& t : traces) out += (out.empty() ? "" : ",") + t;
    return out;
}

// The value a dotted chain names, pushed: a variable ("Math", "this", "_root") and its
// members, or an array literal ("[]").
std::string Push(const std::string& chain)
{
    size_t dot = chain.find('.');
    const std::string first = chain.substr(0, dot);
    std::string out = first == "[]" ? "push 0\ninitarray\n" : "push \"" + first + "\"\ngetvariable\n";
    while (dot != std::string::npos) {
        const size_t next = chain.find('.', dot + 1);
        out += "push \"" + chain.substr(dot + 1, next == std::string::npos ? std::string::npos : next - dot - 1) +
               "\"\ngetmember\n";
        dot = next;
    }
    return out;
}

std::string Show(const std::string& chain)
{
    return Push(chain) + "trace\n";
}

std::string TypeOf(const std::string& chain)
{
    return Push(chain) + "typeof\ntrace\n";
}

// A method of what chain names called with arguments (as pushed: the last first); its
// result left on the stack.
std::string CallOn(const std::string& chain, const std::string& method, const std::string& args = "", int argc = 0)
{
    return (args.empty() ? "" : "push " + args + "\n") + "push " + std::to_string(argc) + "\n" + Push(chain) +
           "push \"" + method + "\"\ncallmethod\n";
}

// new of the class a chain names ("Date", "flash.geom.Point"), its instance left on the stack.
std::string New(const std::string& chain, const std::string& args = "", int argc = 0)
{
    const std::string pushed = (args.empty() ? "" : "push " + args + "\n") + "push " + std::to_string(argc) + "\n";
    const size_t dot = chain.rfind('.');
    if (dot == std::string::npos) return pushed + "push \"" + chain + "\"\nnewobject\n";
    return pushed + Push(chain.substr(0, dot)) + "push \"" + chain.substr(dot + 1) + "\"\nnewmethod\n";
}

// ASSetPropFlags(chain, null, 0, 1): every member of the object shown to for..in.
std::string Unhide(const std::string& chain)
{
    return "push 1, 0, null\n" + Push(chain) + "push 4, \"ASSetPropFlags\"\ncallfunction\npop\n";
}

// for (k in chain) trace(k); once in a script (its labels).
std::string Names(const std::string& chain)
{
    return Push(chain) + "enumerate2\nnext:\nstoreregister 0\npush null\nequals2\nif done\npush r:0\ntrace\njump next\ndone:\n";
}

struct Case {
    int version;
    const char* what;
    std::string source;
    std::string expected;  // the traces, joined by commas
};

// Each kind of access a script has, reaching a built-in member first on a fresh machine:
// what the machine that made its built-ins at once answered.
TEST(FlashBuiltins, EachAccessReachesTheMembersAsTheEagerMachineDid)
{
    const Case cases[] = {
        // A member read through an instance's chain of prototypes.
        {8, "array", Push("[].push") + "typeof\ntrace\n", "function"},
        {8, "date", New("Date", "0", 1) + "push \"getUTCFullYear\"\ngetmember\ntypeof\ntrace\npush 0\n" +
             New("Date", "0", 1) + "push \"getUTCFullYear\"\ncallmethod\ntrace\n",
         "function,1970"},
        {8, "string", "push 0, \"abc\", \"toUpperCase\"\ncallmethod\ntrace\n", "ABC"},
        {8, "number", "push 16, 1, 255, \"toString\"\ncallmethod\ntrace\n", "ff"},
        {8, "boolean", "push 0, true, \"toString\"\ncallmethod\ntrace\n", "true"},
        {8, "error", New("Error", "\"x\"", 1) + "storeregister 1\npop\npush 0, r:1, \"toString\"\ncallmethod\ntrace\n" +
             New("Error") + "push \"message\"\ngetmember\ntrace\n",
         "x,Error"},
        {8, "xml", New("XML", "\"<a><b/></a>\"", 1) + "push \"firstChild\"\ngetmember\npush \"firstChild\"\ngetmember\n"
             "push \"nodeName\"\ngetmember\ntrace\n" + New("XML") + "push \"appendChild\"\ngetmember\ntypeof\ntrace\n",
         "b,function"},
        {8, "clip", TypeOf("this.gotoAndStop") + CallOn("this", "getSWFVersion") + "trace\n" + TypeOf("this.transform") +
             TypeOf("this.attachBitmap") + Show("this.$version") + TypeOf("this.loadMovie"),
         "function,8,object,function,WIN 8,0,22,0,function"},
        {8, "objects", Show("Key.LEFT") + Show("Stage.scaleMode") + TypeOf("Mouse.addListener") + TypeOf("Selection.getFocus") +
             Show("Math.PI") + Show("System.capabilities.os") + TypeOf("System.security.allowDomain") +
             TypeOf("Accessibility.isActive") + TypeOf("AsBroadcaster.initialize") + Show("Number.MAX_VALUE") +
             Show("Array.NUMERIC") + TypeOf("String.fromCharCode") + TypeOf("Date.UTC") + TypeOf("Object.registerClass") +
             TypeOf("SharedObject.getLocal") + TypeOf("TextField.getFontList") + TypeOf("TextField.StyleSheet"),
         "37,showAll,function,function,3.14159265358979,Windows XP,function,function,function,"
         "1.79769313486232e+308,16,function,function,function,function,function,function"},
        {8, "packages", TypeOf("flash.filters.BlurFilter.prototype.clone") + TypeOf("flash.geom.Point.distance") +
             TypeOf("flash.display.BitmapData.loadBitmap") + TypeOf("flash.geom.Transform.prototype.matrix"),
         "function,function,function,undefined"},
        {8, "classes", TypeOf("Color.prototype.setRGB") + TypeOf("Sound.prototype.attachSound") +
             TypeOf("LoadVars.prototype.decode") + TypeOf("XMLNode.prototype.cloneNode") +
             TypeOf("MovieClipLoader.prototype.loadClip") + TypeOf("TextFormat.prototype.getTextExtent") +
             TypeOf("ContextMenu.prototype.copy") + TypeOf("PrintJob.prototype.send") +
             TypeOf("NetConnection.prototype.connect") + TypeOf("Video.prototype.attachVideo") +
             TypeOf("TextField.prototype.replaceSel") + TypeOf("Function.prototype.apply") +
             TypeOf("Boolean.prototype.valueOf") + TypeOf("Error.prototype.toString"),
         "function,function,function,function,function,function,function,function,function,function,function,"
         "function,function,function"},

        // hasOwnProperty and isPropertyEnumerable, the first look at the object.
        {8, "hasOwnProperty", CallOn("Math", "hasOwnProperty", "\"PI\"", 1) + "trace\n" +
             CallOn("Array.prototype", "hasOwnProperty", "\"push\"", 1) + "trace\n" +
             CallOn("Key", "hasOwnProperty", "\"isDown\"", 1) + "trace\n" +
             CallOn("MovieClip.prototype", "hasOwnProperty", "\"transform\"", 1) + "trace\n" +
             CallOn("NetStream.prototype", "hasOwnProperty", "\"time\"", 1) + "trace\n" +
             CallOn("System.capabilities", "isPropertyEnumerable", "\"os\"", 1) + "trace\n" +
             CallOn("Stage", "isPropertyEnumerable", "\"width\"", 1) + "trace\n",
         "true,true,true,true,true,true,false"},
        {7, "hasOwnProperty", CallOn("MovieClip.prototype", "hasOwnProperty", "\"transform\"", 1) + "trace\n" +
             CallOn("MovieClip.prototype", "hasOwnProperty", "\"getRect\"", 1) + "trace\n" +
             CallOn("TextField", "hasOwnProperty", "\"StyleSheet\"", 1) + "trace\n",
         "false,false,true"},

        // for..in after every member was shown: the names, newest first.
        {8, "for..in MovieClip.prototype", Unhide("MovieClip.prototype") + Names("MovieClip.prototype"), "unloadMovie,loadVariables,loadMovie,getSWFVersion,$version,beginBitmapFill,attachBitmap,"
         "transform,beginGradientFill,curveTo,lineTo,moveTo,endFill,beginFill,lineStyle,clear,"
         "getBytesTotal,getBytesLoaded,getURL,setMask,stopDrag,startDrag,globalToLocal,localToGlobal,"
         "getRect,getBounds,hitTest,removeMovieClip,createTextField,createEmptyMovieClip,"
         "duplicateMovieClip,attachMovie,swapDepths,getInstanceAtDepth,getNextHighestDepth,getDepth,"
         "prevFrame,nextFrame,gotoAndStop,gotoAndPlay,stop,play,constructor"},
        {6, "for..in MovieClip.prototype", Unhide("MovieClip.prototype") + Names("MovieClip.prototype"), "unloadMovie,loadVariables,loadMovie,getSWFVersion,$version,beginGradientFill,curveTo,lineTo,"
         "moveTo,endFill,beginFill,lineStyle,clear,getBytesTotal,getBytesLoaded,getURL,setMask,stopDrag,"
         "startDrag,globalToLocal,localToGlobal,getRect,getBounds,hitTest,removeMovieClip,createTextField,"
         "createEmptyMovieClip,duplicateMovieClip,attachMovie,swapDepths,getInstanceAtDepth,"
         "getNextHighestDepth,getDepth,prevFrame,nextFrame,gotoAndStop,gotoAndPlay,stop,play,constructor"},
        {8, "for..in NetStream.prototype", Unhide("NetStream.prototype") + Names("NetStream.prototype"), "constructor,currentFps,bufferLength,bytesTotal,bytesLoaded,time,setBufferTime,close,seek,pause,"
         "play"},
        {6, "for..in Video.prototype", Unhide("Video.prototype") + Names("Video.prototype"), "constructor,height,width,clear,attachVideo"},
        {6, "for..in Object.prototype", Unhide("Object.prototype") + Names("Object.prototype"), "unwatch,watch,addProperty,isPrototypeOf,isPropertyEnumerable,hasOwnProperty,valueOf,"
         "toLocaleString,toString,constructor"},
        {8, "for..in Stage", Unhide("Stage") + Names("Stage"), "showMenu,align,scaleMode,height,width,broadcastMessage,removeListener,addListener,_listeners"},
        {8, "for..in Rectangle.prototype", Unhide("flash.geom.Rectangle.prototype") + Names("flash.geom.Rectangle.prototype"),
         "size,bottomRight,topLeft,bottom,right,top,left,toString,union,setEmpty,offsetPoint,offset,"
         "isEmpty,intersects,intersection,inflatePoint,inflate,equals,containsRectangle,containsPoint,"
         "contains,clone,constructor"},
        {7, "for..in TextField", Unhide("TextField") + Names("TextField"), "StyleSheet,getFontList,prototype"},
        {8, "for..in XML.prototype", Unhide("XML.prototype") + Names("XML.prototype"), "contentType,status,ignoreWhite,getBytesTotal,getBytesLoaded,onData,sendAndLoad,send,load,"
         "createTextNode,createElement,parseXML,constructor"},
        {8, "for..in Key", Unhide("Key") + Names("Key"), "UP,TAB,SPACE,SHIFT,RIGHT,PGUP,PGDN,LEFT,INSERT,HOME,ESCAPE,ENTER,END,DOWN,DELETEKEY,CONTROL,"
         "CAPSLOCK,BACKSPACE,getAscii,getCode,isToggled,isDown,broadcastMessage,removeListener,addListener,"
         "_listeners"},
        {8, "for..in System", Unhide("System") + Names("System"), "security,showSettings,setClipboard,useCodepage,capabilities"},
        {8, "for..in System.capabilities", Names("System.capabilities"), "serverString,version,screenResolutionY,screenResolutionX,screenDPI,screenColor,playerType,"
         "pixelAspectRatio,os,manufacturer,localFileReadDisable,language,isDebugger,hasVideoEncoder,"
         "hasStreamingVideo,hasStreamingAudio,hasScreenPlayback,hasScreenBroadcast,hasPrinting,hasMP3,"
         "hasIME,hasEmbeddedVideo,hasAudioEncoder,hasAudio,hasAccessibility,avHardwareDisable"},
        {8, "for..in flash", Unhide("flash") + Names("flash"), "display,geom,filters"},
        {5, "for..in Math", Unhide("Math") + Names("Math"), "SQRT2,SQRT1_2,PI,LOG2E,LOG10E,LN2,LN10,E,tan,sqrt,sin,round,random,pow,min,max,log,floor,exp,cos,"
         "ceil,atan2,atan,asin,acos,abs"},

        // delete, the first access.
        {8, "delete", Push("Math") + "push \"PI\"\ndelete\ntrace\n" + Show("Math.PI") + Push("Math") +
             "push \"abs\"\ndelete\ntrace\n" + TypeOf("Math.abs") + TypeOf("Math.acos") + Push("Array.prototype") +
             "push \"push\"\ndelete\ntrace\n" + TypeOf("[].push") + TypeOf("[].pop"),
         "false,3.14159265358979,true,undefined,function,true,undefined,function"},
        {8, "delete then list", Push("NetConnection.prototype") + "push \"connect\"\ndelete\ntrace\n" +
             Unhide("NetConnection.prototype") + Names("NetConnection.prototype"),
         "true,constructor,close"},

        // A member overwritten, then read: the value set stays.
        {8, "overwrite", Push("Math") + "push \"max\", 5\nsetmember\n" + Show("Math.max") + TypeOf("Math.min") + Push("Math") +
             "push \"PI\", 3\nsetmember\n" + Show("Math.PI") + Push("String.prototype") +
             "push \"toUpperCase\", 1\nsetmember\npush \"a\", \"toUpperCase\"\ngetmember\ntrace\n" + Push("Stage") +
             "push \"scaleMode\", \"noScale\"\nsetmember\n" + Show("Stage.scaleMode") + TypeOf("Stage.addListener"),
         "5,function,3.14159265358979,1,noScale,function"},
        {8, "overwrite with a new member", Push("Selection") + "push \"mine\", 1\nsetmember\n" + Unhide("Selection") +
             Names("Selection"),
         "mine,setSelection,getCaretIndex,getEndIndex,getBeginIndex,setFocus,getFocus,broadcastMessage,"
         "removeListener,addListener,_listeners"},

        // watch: the watcher hears the built-in value as the old one.
        {6, "watch", "function - p o n\npush \"p\"\ngetvariable\npush \" \"\nadd2\npush \"o\"\ngetvariable\nadd2\n"
             "push \" \"\nadd2\npush \"n\"\ngetvariable\nadd2\ntrace\npush \"n\"\ngetvariable\nreturn\nend\n"
             "push \"LEFT\", 2\n" + Push("Key") + "push \"watch\"\ncallmethod\ntrace\n" + Push("Key") +
             "push \"LEFT\", 99\nsetmember\n" + Show("Key.LEFT"),
         "true,LEFT 37 99,37"},

        // instanceof, on classes none of whose members were looked at.
        {8, "instanceof", New("Date") + "push \"Date\"\ngetvariable\ninstanceof\ntrace\n" + Push("[]") +
             "push \"Array\"\ngetvariable\ninstanceof\ntrace\n" + New("XML") +
             "push \"XMLNode\"\ngetvariable\ninstanceof\ntrace\n" + New("flash.geom.Point") +
             Push("flash.geom.Point") + "instanceof\ntrace\n" + New("LoadVars") + "push \"Sound\"\ngetvariable\ninstanceof\ntrace\n",
         "true,true,true,true,false"},

        // new of a class whose prototype nothing looked at.
        {8, "new", New("flash.geom.Point", "4, 3", 2) + "push \"length\"\ngetmember\ntrace\n" +
             New("flash.geom.Rectangle", "4, 3, 2, 1", 4) + "push \"right\"\ngetmember\ntrace\n" +
             New("flash.geom.Matrix") + "tostring\ntrace\n" + New("LoadVars") + "push \"contentType\"\ngetmember\ntrace\n" +
             New("XML") + "push \"ignoreWhite\"\ngetmember\ntrace\n" + New("flash.display.BitmapData", "2, 3", 2) +
             "push \"width\"\ngetmember\ntrace\n" + New("flash.filters.BlurFilter") + "push 0\nstackswap\n"
             "push \"clone\"\ncallmethod\npush \"blurX\"\ngetmember\ntrace\n",
         "5,4,(a=1, b=0, c=0, d=1, tx=0, ty=0),application/x-www-form-urlencoded,false,3,4"},

        // Members of a later version stay hidden from an earlier one's movies.
        {5, "gated", TypeOf("Object.prototype.hasOwnProperty") + TypeOf("Object.prototype.watch") +
             TypeOf("Function.prototype.call") + TypeOf("[].sortOn") + TypeOf("Object.registerClass") +
             TypeOf("this.createEmptyMovieClip") + TypeOf("this.getDepth") + TypeOf("LoadVars") + TypeOf("System") +
             TypeOf("[].sort"),
         "undefined,undefined,undefined,undefined,undefined,undefined,undefined,undefined,undefined,function"},
        {5, "gated name made the movie's own", Push("Object.prototype") + "push \"watch\", 1\nsetmember\n" +
             Show("Object.prototype.watch") + Push("this") + "push \"getDepth\", 2\nsetmember\n" + Show("this.getDepth"),
         "1,2"},
        {6, "gated", TypeOf("Object.prototype.hasOwnProperty") + TypeOf("this.getNextHighestDepth") +
             TypeOf("this.getSWFVersion") + TypeOf("MovieClipLoader") + TypeOf("setTimeout") + TypeOf("ContextMenu") +
             TypeOf("TextField.StyleSheet") + TypeOf("this.createEmptyMovieClip") + TypeOf("flash"),
         "function,undefined,undefined,undefined,undefined,undefined,undefined,function,undefined"},
        {7, "gated", TypeOf("this.getNextHighestDepth") + TypeOf("this.getRect") + TypeOf("flash") +
             TypeOf("TextField.StyleSheet") + TypeOf("this.getSWFVersion") + TypeOf("this.attachBitmap"),
         "function,undefined,undefined,function,function,undefined"},
        {8, "gated", TypeOf("this.getRect") + TypeOf("setTimeout") + TypeOf("this.beginBitmapFill"),
         "function,function,function"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " in version " + std::to_string(c.version));
        EXPECT_EQ(Played(c.source, c.version), c.expected);
    }
}

// A fresh machine made none of the members it defers; listing everything makes them.
TEST(FlashBuiltins, AFreshMachineMakesNoneOfItsMembers)
{
    for (int version : {5, 6, 7, 8}) {
        SCOPED_TRACE(version);
        Vm vm(version, nullptr);
        EXPECT_EQ(vm.FillsRun(), 0u);
        const size_t objects = vm.heap().Count();
        Dump(vm);
        EXPECT_GT(vm.FillsRun(), 30u);
        EXPECT_GT(vm.heap().Count(), 3 * objects);
    }
}

// A script fills its heap (a text of 2 MB pushed onto an array until the heap holds no
// more); the next frame's script reaches built-ins nothing looked at yet. Their members
// are made whole: the script reads and lists them, and calls one, as it would have before.
TEST(FlashBuiltins, MembersAreMadeWholeInAFullHeap)
{
    std::string fill = "push \"t\", \"x\"\nsetvariable\n";
    for (int i = 0; i < 21; ++i) fill += "push \"t\", \"t\"\ngetvariable\npush \"t\"\ngetvariable\nadd2\nsetvariable\n";
    fill += "push \"list\", 0, \"Array\"\nnewobject\nsetvariable\n"
            "loop:\npush \"t\"\ngetvariable\npush 1, \"list\"\ngetvariable\npush \"push\"\ncallmethod\npop\njump loop\n";
    const std::string reach = CallOn("Math", "floor", "2.5", 1) + "trace\n" + Unhide("Math") + Names("Math") +
                              TypeOf("flash.geom.Point.prototype.add") + Show("Key.SPACE") +
                              CallOn("this.gotoAndStop", "toString") + "trace\n" +
                              Show("System.capabilities.screenDPI") + "push \"end\"\ntrace\n";
    swftest::Movie m;
    m.version = 8;
    m.Tag(12, swftest::ActionAssembler::Assemble(fill));
    m.ShowFrame();
    m.Tag(12, swftest::ActionAssembler::Assemble(reach + "stop\n"));
    m.ShowFrame();
    auto bytes = m.Bytes();
    auto movie = flash::ReadMovie(bytes.data(), bytes.size(), nullptr);
    ASSERT_TRUE(movie);
    std::vector<std::string> traces, stops;
    flash::Player player(movie, nullptr, [&](const std::string& t) { traces.push_back(t); }, nullptr,
                         flash::ScriptLimits{nullptr, [&](const std::string& t) { stops.push_back(t); },
                                             swftest::kRunSteps * flash::avm::kShareUnitsPerStep});
    // The first frame's run (the player ran it as it was made) ended filling the heap.
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_NE(stops[0].find("out of script memory"), std::string::npos) << stops[0];
    player.Advance();
    std::string out;
    for (const std::string& t : traces) out += (out.empty() ? "" : ",") + t;
    EXPECT_EQ(out, "2,"
                   "SQRT2,SQRT1_2,PI,LOG2E,LOG10E,LN2,LN10,E,tan,sqrt,sin,round,random,pow,min,max,log,floor,exp,cos,ceil,"
                   "atan2,atan,asin,acos,abs,function,32,[type Function],72,end");
    for (size_t i = 1; i < stops.size(); ++i) ADD_FAILURE() << stops[i];
}

// A shared object's writer lists what its data holds: a built-in object nothing looked at
// yet is written with its members (System.capabilities' are enumerable).
TEST(FlashBuiltins, ASharedObjectWritesTheMembersOfABuiltIn)
{
    char pattern[] = "/tmp/flash-builtins-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    const std::string dir = pattern;
    const char* old = std::getenv("ZV_REGISTRY");
    const std::string kept = old ? old : "";
    setenv("ZV_REGISTRY", (dir + "/registry").c_str(), 1);
    const std::string source = CallOn("SharedObject", "getLocal", "\"lazy\"", 1) + "storeregister 1\npop\n"
                               "push r:1, \"data\"\ngetmember\npush \"caps\"\n" + Push("System.capabilities") +
                               "setmember\npush 0, r:1, \"getSize\"\ncallmethod\ntrace\n";
    EXPECT_EQ(Played(source, 8, dir + "/movie.swf"), "795");
    if (old)
        setenv("ZV_REGISTRY", kept.c_str(), 1);
    else
        unsetenv("ZV_REGISTRY");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// The prototypes and objects the machine uses itself outlive the global names a script
// takes from them: a script listening to Key clears Array, String, Key and others and makes
// garbage enough for a collection; the next frame's array, string and number still have
// their members, and the listener still hears a key.
TEST(FlashBuiltins, ThePrototypesTheMachineUsesOutliveTheirNames)
{
    std::string first = "push \"listen\", 0, \"Object\"\nnewobject\nsetvariable\n"
                        "push \"listen\"\ngetvariable\npush \"onKeyDown\"\nfunction -\npush \"down\"\ntrace\nend\nsetmember\n"
                        "push \"listen\"\ngetvariable\npush 1, \"Key\"\ngetvariable\npush \"addListener\"\ncallmethod\npop\n";
    for (const char* name : {"Array", "String", "Number", "Key", "Mouse", "Stage", "Date", "Boolean", "Error", "Selection"})
        first += "push \"_global\"\ngetvariable\npush \"" + std::string(name) + "\", 0\nsetmember\n";
    // 6000 objects dropped as soon as made.
    first += "push 6000\nstoreregister 1\npop\nagain:\npush 0, \"Object\"\nnewobject\npop\n"
             "push r:1, 1\nsubtract\nstoreregister 1\npush 0\ngreater\nif again\n";
    swftest::Movie m;
    m.version = 8;
    m.Tag(12, swftest::ActionAssembler::Assemble(first));
    m.ShowFrame();
    m.Tag(12, swftest::ActionAssembler::Assemble("push \"-\", 1, 1, 2, 2\ninitarray\npush \"join\"\ncallmethod\ntrace\n"
                                                 "push 0, \"ab\", \"toUpperCase\"\ncallmethod\ntrace\n"
                                                 "push 0, 1, \"toString\"\ncallmethod\ntrace\nstop\n"));
    m.ShowFrame();
    auto bytes = m.Bytes();
    auto movie = flash::ReadMovie(bytes.data(), bytes.size(), nullptr);
    ASSERT_TRUE(movie);
    std::vector<std::string> traces;
    flash::Player player(movie, nullptr, [&](const std::string& t) { traces.push_back(t); }, nullptr, swftest::Limits());
    player.Advance();
    player.Advance();
    player.KeyDown(65, 97);
    player.Advance();
    std::string out;
    for (const std::string& t : traces) out += (out.empty() ? "" : ",") + t;
    EXPECT_EQ(out, "2-1,AB,1,down");
}

}  // namespace test_platform_flash_builtins
