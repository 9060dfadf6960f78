// Names as movie scripts find them: this, with, tellTarget, slash and dot paths, eval of
// computed names, the scope chain and functions defined on other timelines. The movie has
// a clip "a" holding a clip "b", each defining variables and functions in its first frame;
// the cases run on the main timeline's second frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/flash/swf.h"
#include "platform/flash/swfplayer.h"
#include "tests/platform/flash/avmasm.h"
#include "tests/platform/flash/swfwriter.h"

namespace test_platform_flash_scope {

using swftest::ActionAssembler;
using Lines = std::vector<std::string>;

// b: y = "in b"; function up() { return _parent.x; } function up2() { return eval("_parent.x"); }
//    function up3() { return eval("../:x"); }
const char* const kClipB = "push \"y\", \"in b\"\nsetvariable\n"
                           "function up\npush \"_parent\"\ngetvariable\npush \"x\"\ngetmember\nreturn\nend\n"
                           "function up2\npush \"_parent.x\"\ngetvariable\nreturn\nend\n"
                           "function up3\npush \"../:x\"\ngetvariable\nreturn\nend\n";
// a: x = "in a"; function f() { return x; } function setw() { w = "by f"; }
//    function here() { return this; }
//    regs(): DefineFunction2 with _parent and _global in registers 1 and 2, traced
//    function lost() { tellTarget ("nowhere") { return x; } }  function jump() { gotoAndStop(1); }
const char* const kClipA = "push \"x\", \"in a\"\nsetvariable\n"
                           "function f\npush \"x\"\ngetvariable\nreturn\nend\n"
                           "function setw\npush \"w\", \"by f\"\nsetvariable\nend\n"
                           "function here\npush \"this\"\ngetvariable\nreturn\nend\n"
                           "function2 regs 3 0x180\npush r:1\ntrace\npush r:2\ntypeof\ntrace\nend\n"
                           "function lost\nsettarget \"nowhere\"\npush \"x\"\ngetvariable\nreturn\nend\n"
                           "function jump\ngotoframe 0\nend\n";

Lines Run(const std::string& script, int version)
{
    swftest::Movie b;
    b.Tag(12, ActionAssembler::Assemble(kClipB));
    b.ShowFrame();
    swftest::Movie a;
    a.Place(1, 2, 0, 0, "b");
    a.Tag(12, ActionAssembler::Assemble(kClipA));
    a.ShowFrame();
    swftest::Movie m;
    m.version = version;
    m.Sprite(2, b);
    m.Sprite(1, a);
    m.Place(1, 1, 0, 0, "a");
    m.ShowFrame();
    m.Tag(12, ActionAssembler::Assemble("push \"x\", \"in root\"\nsetvariable\n" + script + "\nstop"));
    m.ShowFrame();
    auto bytes = m.Bytes();
    std::string error;
    auto movie = flash::ReadMovie(bytes.data(), bytes.size(), &error);
    EXPECT_TRUE(movie) << error;
    Lines traces;
    if (!movie) return traces;
    flash::Player player(movie, nullptr, [&](const std::string& t) { traces.push_back(t); });
    traces.clear();
    player.Advance();
    return traces;
}

std::string TraceVar(const std::string& name) { return "push \"" + name + "\"\ngetvariable\ntrace\n"; }

struct Case {
    const char* what;
    std::string script;
    Lines traces;
};

void Check(const std::vector<Case>& cases, int version = 8)
{
    for (const Case& c : cases) EXPECT_EQ(Run(c.script, version), c.traces) << c.what;
}

TEST(FlashScope, PathsInSlashAndDotSyntax)
{
    Check({
        {"slash variables", TraceVar("/a:x") + TraceVar("/a/b:y") + TraceVar("a/b:y") + TraceVar("/:x") + TraceVar(":x"),
         {"in a", "in b", "in b", "in root", "in root"}},
        {"dot variables", TraceVar("_root.a.x") + TraceVar("a.b.y") + TraceVar("this.x") + TraceVar("_level0.a.b.y"),
         {"in a", "in b", "in root", "in b"}},
        {"clips by path", TraceVar("/a/b") + TraceVar("_level0/a") + TraceVar("a.b"),
         {"_level0.a.b", "_level0.a", "_level0.a.b"}},
        {"setting by path",
         "push \"/a/b:q\", \"Q\"\nsetvariable\npush \"_root.a.r\", \"R\"\nsetvariable\n" + TraceVar("a.b.q") +
             TraceVar("/a:r"),
         {"Q", "R"}},
        {"eval of a computed name", "push \"a\", \".b.y\"\nadd2\ngetvariable\ntrace\n", {"in b"}},
        {"a path to nothing", TraceVar("/nowhere:x") + TraceVar("nowhere.x"), {"undefined", "undefined"}},
    });
}

TEST(FlashScope, TellTargetChangesWhereNamesAreFound)
{
    Check({
        {"by name", "settarget \"a\"\n" + TraceVar("x") + "settarget \"\"\n" + TraceVar("x"), {"in a", "in root"}},
        {"by slash path", "settarget \"/a/b\"\n" + TraceVar("y") + TraceVar("_parent.x") + "settarget \"\"\n",
         {"in b", "in a"}},
        {"by value", "push \"a\"\ngetvariable\npush \"b\"\ngetmember\nsettarget2\n" + TraceVar("y") + "settarget \"\"\n",
         {"in b"}},
        {"setting inside", "settarget \"a\"\npush \"z\", 1\nsetvariable\nsettarget \"\"\n" + TraceVar("a.z") + TraceVar("z"),
         {"1", "undefined"}},
    });
    Check({
        // A target that names nothing leaves names to the main timeline.
        {"a lost target", "push 0, \"a\"\ngetvariable\npush \"lost\"\ncallmethod\ntrace\n", {"in root"}},
        // tellTarget ("a") { trace(x); function g() { return x; } } trace(a.g()): g is a's,
        // but finds names on the main timeline, where it was written.
        {"a function written inside",
         "settarget \"a\"\n" + TraceVar("x") + "function g\npush \"x\"\ngetvariable\nreturn\nend\nsettarget \"\"\n"
         "push 0, \"a\"\ngetvariable\npush \"g\"\ncallmethod\ntrace\n" + TraceVar("g"),
         {"in a", "in root", "undefined"}},
    });
    // tellTarget(undefined) names no clip, in a version 6 movie too: the goto does nothing.
    Check({{"an undefined target",
            "push \"nothing\"\ngetvariable\nsettarget2\ngotoframe 0\nsettarget \"\"\n" + TraceVar("_currentframe"),
            {"2"}}},
          6);
}

TEST(FlashScope, WithFindsAndSetsTheObjectsOwnNames)
{
    // with (a) { trace(x); x = "set in a"; v = "new"; } trace(a.x); trace(v); trace(a.v);
    Check({{"with a clip",
            "push \"a\"\ngetvariable\nwith\n" + TraceVar("x") +
                "push \"x\", \"set in a\"\nsetvariable\npush \"v\", \"new\"\nsetvariable\nendwith\n" + TraceVar("a.x") +
                TraceVar("v") + TraceVar("a.v"),
            {"in a", "set in a", "new", "undefined"}}});
}

TEST(FlashScope, FunctionsKeepTheTimelineTheyWereDefinedOn)
{
    Check({
        {"called as a method", "push 0, \"a\"\ngetvariable\npush \"f\"\ncallmethod\ntrace\n", {"in a"}},
        {"called through a root variable",
         "push \"g\", \"a\"\ngetvariable\npush \"f\"\ngetmember\nsetvariable\npush 0, \"g\"\ncallfunction\ntrace\n",
         {"in a"}},
        {"called by path", "push 0, \"a.f\"\ncallfunction\ntrace\npush 0, \"/a:f\"\ncallfunction\ntrace\n",
         {"in a", "in a"}},
        {"setting an undeclared name", "push 0, \"a\"\ngetvariable\npush \"setw\"\ncallmethod\npop\n" + TraceVar("a.w") +
                                           TraceVar("w"),
         {"by f", "undefined"}},
        {"_parent and relative paths from b",
         "push 0, \"a.b\"\ngetvariable\npush \"up\"\ncallmethod\ntrace\n"
         "push 0, \"a.b\"\ngetvariable\npush \"up2\"\ncallmethod\ntrace\n"
         "push 0, \"a.b\"\ngetvariable\npush \"up3\"\ncallmethod\ntrace\n",
         {"in a", "in a", "in a"}},
        {"this of a method", "push 0, \"a\"\ngetvariable\npush \"here\"\ncallmethod\ntrace\n", {"_level0.a"}},
        // On the main timeline there is no _parent: _global takes its register.
        {"preloaded registers",
         "push 0, \"a\"\ngetvariable\npush \"regs\"\ncallmethod\npop\n"
         "function2 top 3 0x180\npush r:1\ntypeof\ntrace\npush r:2\ntypeof\ntrace\nend\npush 0, \"top\"\ncallfunction\npop\n",
         {"_level0", "object", "object", "undefined"}},
        // A root function given to a as a method: this is a, names are the root's.
        {"a root function on a",
         "push \"a\"\ngetvariable\npush \"m\"\nfunction -\npush \"x\"\ngetvariable\npush \"/\"\nadd2\n"
         "push \"this\"\ngetvariable\npush \"x\"\ngetmember\nadd2\nreturn\nend\nsetmember\n"
         "push 0, \"a\"\ngetvariable\npush \"m\"\ncallmethod\ntrace\n",
         {"in root/in a"}},
    });
}

TEST(FlashScope, GlobalsComeAfterTheTimelineAndAreNoMembers)
{
    Check({{"global then timeline",
            "push \"_global\"\ngetvariable\npush \"gg\", \"G\"\nsetmember\n" + TraceVar("gg") + TraceVar("_global.gg") +
                "push \"gg\", \"T\"\nsetvariable\n" + TraceVar("gg") + TraceVar("a.gg"),
            {"G", "G", "T", "undefined"}}});
}

TEST(FlashScope, DotPathsTryEachScopeThatHoldsTheirFirstName)
{
    // _global.a = {b: {c: "from global"}}; a = {b: "from this"}: the timeline's a.b holds no
    // object, so eval("a.b.c") goes on to _global's a; eval("a.b") stops at the timeline.
    const std::string both = "push \"_global\"\ngetvariable\npush \"a\", \"b\", \"c\", \"from global\", 1\ninitobject\n"
                             "push 1\ninitobject\nsetmember\npush \"a\", \"b\", \"from this\", 1\ninitobject\nsetvariable\n";
    // _global.a = {b: {c: {d: "global"}}}; a = {b: "root"}
    const std::string deep = "push \"_global\"\ngetvariable\npush \"a\", \"b\", \"c\", \"d\", \"global\", 1\ninitobject\n"
                             "push 1\ninitobject\npush 1\ninitobject\nsetmember\n"
                             "push \"a\", \"b\", \"root\", 1\ninitobject\nsetvariable\n";
    Check({
        {"getting", both + TraceVar("a.b.c") + TraceVar("a.b"), {"from global", "from this"}},
        {"setting",
         deep + "push \"a.b.c.d\", \"changed\"\nsetvariable\n" + TraceVar("_global.a.b.c.d") +
             "push \"a.b\", \"changed 2\"\nsetvariable\n" + TraceVar("_root.a.b") +
             // The timeline's a.b is text now: the set reaches it and stores nothing.
             "push \"a.b.c\", \"changed 3\"\nsetvariable\n" + TraceVar("_global.a.b.c.d"),
         {"changed", "changed 2", "changed"}},
        // function f() { var a = {b: {c: "local"}}; return eval("a.b.c"); }, beside the timeline's a
        {"a function's own first",
         both + "function f\npush \"a\", \"b\", \"c\", \"local\", 1\ninitobject\npush 1\ninitobject\ndefinelocal\n"
                "push \"a.b.c\"\ngetvariable\nreturn\nend\npush 0, \"f\"\ncallfunction\ntrace\n",
         {"local"}},
    });
}

TEST(FlashScope, VarInsideWithAndWithPaths)
{
    Check({
        // var o = {h: ""}; with (o) { h = "HELLO"; e = " "; var w = "WORLD"; trace(h + e + w); }
        // trace(o.h + e + w); trace(o.h + e + o.w);
        {"var inside with on a timeline",
         "push \"o\", \"h\", \"\", 1\ninitobject\nsetvariable\npush \"o\"\ngetvariable\nwith\n"
         "push \"h\", \"HELLO\"\nsetvariable\npush \"e\", \" \"\nsetvariable\npush \"w\", \"WORLD\"\ndefinelocal\n"
         "push \"h\"\ngetvariable\npush \"e\"\ngetvariable\nadd2\npush \"w\"\ngetvariable\nadd2\ntrace\nendwith\n"
         "push \"o.h\"\ngetvariable\npush \"e\"\ngetvariable\nadd2\npush \"w\"\ngetvariable\nadd2\ntrace\n"
         "push \"o.h\"\ngetvariable\npush \"e\"\ngetvariable\nadd2\npush \"o.w\"\ngetvariable\nadd2\ntrace\n",
         {"HELLO WORLD", "HELLO WORLD", "HELLO undefined"}},
        // A var in a function stays the function's even inside a with whose object has the name.
        {"var inside with in a function",
         "push \"obj\", \"v\", \"original\", 1\ninitobject\nsetvariable\n"
         "function t\npush \"obj\"\ngetvariable\nwith\npush \"v\", 1234\ndefinelocal\n" +
             std::string("push \"v\"\ngetvariable\ntrace\nendwith\nend\npush 0, \"t\"\ncallfunction\npop\n") +
             TraceVar("obj.v"),
         {"original", "original"}},
        // var "_root.hw.hello" = "HELLO "; var "/hw/:world" = "WORLD" on a timeline set by path.
        {"var with a path",
         "push \"hw\", 0\ninitobject\nsetvariable\npush \"_root.hw.hello\", \"HELLO \"\ndefinelocal\n"
         "push \"/hw/:world\", \"WORLD\"\ndefinelocal\npush \"/hw/:hello\"\ngetvariable\npush \"_root.hw.world\"\n"
         "getvariable\nadd2\ntrace\n",
         {"HELLO WORLD"}},
    });
}

TEST(FlashScope, MethodsOfPrimitivesSeeThemBoxed)
{
    // String.prototype.foo = function () { return typeof this + " " + (this + "!"); }; "test".foo()
    Check({{"a string's method",
            "push \"String\"\ngetvariable\npush \"prototype\"\ngetmember\npush \"foo\"\nfunction -\n"
            "push \"this\"\ngetvariable\ntypeof\npush \" \"\nadd2\npush \"this\"\ngetvariable\npush \"!\"\nadd2\nadd2\n"
            "return\nend\nsetmember\npush 0, \"test\", \"foo\"\ncallmethod\ntrace\n"
            "push 0, \"test\", \"toUpperCase\"\ncallmethod\ntrace\n",
            {"object test!", "TEST"}},
           // function () { return typeof this; }.call(5)
           {"call with a number", "push 5, 1\nfunction -\npush \"this\"\ngetvariable\ntypeof\nreturn\nend\n"
                                  "push \"call\"\ncallmethod\ntrace\n",
            {"object"}}});
}

TEST(FlashScope, TimelineActionsOfAFunctionGoToItsTimelineFromVersionSix)
{
    // a.jump() from the main timeline's second frame: a version 5 function's goto moves the
    // caller's timeline, a later version's moves a (one frame long: nothing changes).
    const std::string call = "push 0, \"a\"\ngetvariable\npush \"jump\"\ncallmethod\npop\n" + TraceVar("_currentframe");
    Check({{"version 5", call, {"1"}}}, 5);
    Check({{"version 6", call, {"2"}}}, 6);
}

TEST(FlashScope, DisplayPropertiesInFunctionsAreTheTargetsOfTheirVersion)
{
    // MovieClip.prototype.move = function () { trace(_target); trace(_parent); _x = _x + 1; }
    // tellTarget ("a") { move(); }: a version 5 function works on the caller's target (a),
    // a later one on the timeline it was written on (the main one).
    const std::string script =
        "push \"MovieClip\"\ngetvariable\npush \"prototype\"\ngetmember\npush \"move\"\nfunction -\n" +
        TraceVar("_target") + TraceVar("_parent") +
        "push \"_x\", \"_x\"\ngetvariable\npush 1\nadd2\nsetvariable\nend\nsetmember\n"
        "settarget \"a\"\npush 0, \"move\"\ncallfunction\npop\nsettarget \"\"\n" +
        TraceVar("a._x");
    Check({{"version 5", script, {"/a", "_level0", "1"}}}, 5);
    Check({{"version 6", script, {"/", "undefined", "0"}}}, 6);
}

TEST(FlashScope, AFunctionWhoseClipWentRunsOnThisOrTheCaller)
{
    // duplicateMovieClip("a", "dup", 10) (the action takes the depth plus 16384); next frame
    // g = dup.f and removeMovieClip(dup); next frame g() finds names on the caller's
    // timeline, not on the clip that went.
    swftest::Movie b;
    b.ShowFrame();
    swftest::Movie a;
    a.Place(1, 2, 0, 0, "b");
    a.Tag(12, ActionAssembler::Assemble(kClipA));
    a.ShowFrame();
    swftest::Movie m;
    m.Sprite(2, b);
    m.Sprite(1, a);
    m.Place(1, 1, 0, 0, "a");
    m.Tag(12, ActionAssembler::Assemble("push \"x\", \"in root\"\nsetvariable\npush \"a\", \"dup\", 16394\nclonesprite"));
    m.ShowFrame();
    m.Tag(12, ActionAssembler::Assemble("push \"g\", \"dup\"\ngetvariable\npush \"f\"\ngetmember\nsetvariable\n"
                                        "push 0, \"g\"\ncallfunction\ntrace\npush \"dup\"\nremovesprite"));
    m.ShowFrame();
    m.Tag(12, ActionAssembler::Assemble("push \"dup\"\ngetvariable\ntypeof\ntrace\npush 0, \"g\"\ncallfunction\ntrace\nstop"));
    m.ShowFrame();
    auto bytes = m.Bytes();
    std::string error;
    auto movie = flash::ReadMovie(bytes.data(), bytes.size(), &error);
    ASSERT_TRUE(movie) << error;
    Lines traces;
    flash::Player player(movie, nullptr, [&](const std::string& t) { traces.push_back(t); });
    player.Advance();
    player.Advance();
    EXPECT_EQ(traces, (Lines{"in a", "undefined", "in root"}));
}

TEST(FlashScope, FlashFiveMoviesFindTheSameNames)
{
    Check({{"slash, dot and tellTarget",
            TraceVar("/a:x") + TraceVar("a.b.y") + "settarget \"a/b\"\n" + TraceVar("y") + "settarget \"\"\n" +
                "push 0, \"a\"\ngetvariable\npush \"f\"\ncallmethod\ntrace\n",
            {"in a", "in b", "in b", "in a"}}},
          5);
}

}  // namespace test_platform_flash_scope
