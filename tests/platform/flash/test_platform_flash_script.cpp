// Movie scripts of the SWF 4 to 8 action model, written with the test's assembler into
// movies of the test's writer and played by the player: trace output for each action
// group and built-in class, the version rules, the bounds on hostile scripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/flash/avm_vm.h"
#include "platform/flash/swf.h"
#include "platform/flash/swfplayer.h"
#include "tests/platform/flash/avmasm.h"
#include "tests/platform/flash/stage.h"
#include "tests/platform/flash/swfwriter.h"

namespace test_platform_flash_script {

using swftest::ActionAssembler;

struct Played {
    std::vector<std::string> traces;
    std::vector<std::string> urls;
    std::unique_ptr<flash::Player> player;
};

std::unique_ptr<Played> Play(const swftest::Movie& m)
{
    auto bytes = m.Bytes();
    std::string error;
    auto movie = flash::ReadMovie(bytes.data(), bytes.size(), &error);
    EXPECT_TRUE(movie) << error;
    auto out = std::make_unique<Played>();
    if (!movie) return out;
    Played* p = out.get();
    out->player = std::make_unique<flash::Player>(
        movie, [p](const std::string& url, const std::string& target) { p->urls.push_back(url + " " + target); },
        [p](const std::string& text) { p->traces.push_back(text); }, nullptr, swftest::Limits());
    return out;
}

// The traces of one frame script in a movie of a version.
std::vector<std::string> Traces(const std::string& source, int version = 8)
{
    swftest::Movie m;
    m.version = version;
    m.Tag(12, ActionAssembler::Assemble(source));
    m.ShowFrame();
    return Play(m)->traces;
}

std::string Trace1(const std::string& source, int version = 8)
{
    auto t = Traces(source, version);
    return t.size() == 1 ? t[0] : "(" + std::to_string(t.size()) + " traces)";
}

using Lines = std::vector<std::string>;

TEST(FlashScript, NumbersPrintAsThePlayerPrintsThem)
{
    const std::pair<const char*, const char*> cases[] = {
        {"push 0.1, 0.2\nadd2", "0.3"},
        {"push 1, 3\ndivide", "0.333333333333333"},
        {"push 1e15", "1e+15"},
        {"push 123456789012345.0", "123456789012345"},
        {"push 100000000000000.0", "100000000000000"},
        {"push 0.0001", "0.0001"},
        {"push 0.00001", "1e-5"},
        {"push 1.5e-7", "1.5e-7"},
        {"push 9007199254740992.0", "9.00719925474099e+15"},
        {"push -0.0", "0"},
        {"push 0, 0\ndivide", "NaN"},
        {"push 1, 0\ndivide", "Infinity"},
        {"push -1, 0\ndivide", "-Infinity"},
        {"push 16, 1, 255, 1, \"Number\"\nnewobject\npush \"toString\"\ncallmethod", "ff"},
        {"push f:1.5", "1.5"},
    };
    for (auto& [source, expected] : cases) EXPECT_EQ(Trace1(std::string(source) + "\ntrace"), expected) << source;
}

TEST(FlashScript, VersionFourArithmeticTreatsTextAsNumbers)
{
    // Text that is no number counts 0 in version 4, NaN later; comparisons give 1 and 0 in
    // version 4, true and false later; dividing by zero gives "#ERROR#" in version 4.
    const struct {
        const char* source;
        const char* v4;
        const char* v5;
    } cases[] = {
        {"push \"3\", \"4\"\nadd", "7", "7"},
        {"push \"abc\", 2\nadd", "2", "NaN"},
        {"push \"\", 2\nmultiply", "0", "NaN"},
        {"push 1, 1\nequals", "1", "true"},
        {"push 2, 1\nless", "0", "false"},
        {"push 1, 0\ndivide", "#ERROR#", "Infinity"},
        {"push \"ab\", \"cd\"\nstringadd", "abcd", "abcd"},
        {"push \"abcdef\", 2, 3\nstringextract", "bcd", "bcd"},
        {"push \"5\"\nnot", "0", "false"},
        {"push \" 12 \"\ntonumber", "12", "12"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(Trace1(std::string(c.source) + "\ntrace", 4), c.v4) << c.source;
        EXPECT_EQ(Trace1(std::string(c.source) + "\ntrace", 5), c.v5) << c.source;
    }
}

TEST(FlashScript, UndefinedConvertsByVersion)
{
    // Undefined counts 0 and prints empty before version 7; NaN and "undefined" from 7 on.
    EXPECT_EQ(Trace1("push undefined, 1\nadd2\ntrace", 6), "1");
    EXPECT_EQ(Trace1("push undefined, 1\nadd2\ntrace", 7), "NaN");
    EXPECT_EQ(Trace1("push \"a\", undefined\nadd2\ntrace", 6), "a");
    EXPECT_EQ(Trace1("push \"a\", undefined\nadd2\ntrace", 7), "aundefined");
    EXPECT_EQ(Trace1("push undefined\ntrace", 6), "undefined");
    // Text is true by its number before version 7, by being non-empty from 7 on.
    EXPECT_EQ(Trace1("push \"abc\"\nnot\nnot\ntrace", 6), "false");
    EXPECT_EQ(Trace1("push \"abc\"\nnot\nnot\ntrace", 7), "true");
}

TEST(FlashScript, NamesIgnoreCaseUpToVersionSix)
{
    const std::string source = "push \"Foo\", 1\nsetvariable\npush \"FOO\"\ngetvariable\ntrace\n"
                               "push \"o\"\nnewobject\n";
    const std::string member = "push 0, \"Object\"\nnewobject\nstoreregister 1\npop\n"
                               "push r:1, \"Len\", 2\nsetmember\npush r:1, \"len\"\ngetmember\ntrace";
    EXPECT_EQ(Trace1("push \"Foo\", 1\nsetvariable\npush \"FOO\"\ngetvariable\ntrace", 6), "1");
    EXPECT_EQ(Trace1("push \"Foo\", 1\nsetvariable\npush \"FOO\"\ngetvariable\ntrace", 7), "undefined");
    EXPECT_EQ(Trace1(member, 6), "2");
    EXPECT_EQ(Trace1(member, 7), "undefined");
    (void)source;
}

// A host loading a movie makes its script machine ahead of its player; one made for
// another version is not used.
TEST(FlashScript, AMachineMadeAheadPlaysAsTheOneThePlayerMakes)
{
    const struct {
        int movie, machine;
        const char* traced;
    } cases[] = {{6, 6, "1"}, {7, 7, "undefined"}, {6, 7, "1"}, {7, 6, "undefined"}};
    for (const auto& c : cases) {
        SCOPED_TRACE("movie " + std::to_string(c.movie) + ", machine " + std::to_string(c.machine));
        swftest::Movie m;
        m.version = c.movie;
        // The names' case by the version, and a stop that asks the player.
        m.Tag(12, ActionAssembler::Assemble("push \"Foo\", 1\nsetvariable\npush \"FOO\"\ngetvariable\ntrace\nstop"));
        m.ShowFrame();
        m.ShowFrame();
        const std::vector<uint8_t> bytes = m.Bytes();
        std::string error;
        auto movie = flash::ReadMovie(bytes.data(), bytes.size(), &error);
        ASSERT_TRUE(movie) << error;
        std::vector<std::string> traces;
        flash::Player p(movie, nullptr, [&](const std::string& text) { traces.push_back(text); }, nullptr,
                        swftest::Limits(), std::make_unique<flash::avm::Vm>(c.machine, nullptr));
        EXPECT_EQ(traces, std::vector<std::string>{c.traced});
        EXPECT_FALSE(p.IsPlaying());
        p.Advance();
        EXPECT_EQ(p.CurrentFrame(), 0);
    }
}

TEST(FlashScript, ComparisonsAndEqualityFollowTheConversionRules)
{
    const std::pair<const char*, const char*> cases[] = {
        {"push 1, \"1\"\nequals2", "true"},
        {"push 1, \"1\"\nstrictequals", "false"},
        {"push null, undefined\nequals2", "true"},
        {"push null, 0\nequals2", "false"},
        {"push true, 1\nequals2", "true"},
        {"push \"b\", \"a\"\nless2", "false"},
        {"push \"a\", \"b\"\nless2", "true"},
        {"push 10, \"9\"\ngreater", "true"},
        {"push \"10\", \"9\"\ngreater", "false"},
        {"push \"x\", 1\nless2", "undefined"},
        {"push 7, 3\nmodulo", "1"},
        {"push -7, 2\nbitrshift", "-2"},
        {"push -1, 28\nbiturshift", "15"},
        {"push 6, 3\nbitxor", "5"},
        {"push 4294967297.0\ntointeger", "1"},
        {"push 5\ntypeof", "number"},
        {"push \"s\"\ntypeof", "string"},
        {"push null\ntypeof", "null"},
        {"push 0, \"Object\"\nnewobject\ntypeof", "object"},
        {"push \"_root\"\ngetvariable\ntypeof", "movieclip"},
        {"function f\nend\npush \"f\"\ngetvariable\ntypeof", "function"},
        {"push \"abc\", \"abd\"\nstringless", "true"},
        {"push \"A\"\nchartoascii", "65"},
        {"push 97\nasciitochar", "a"},
        {u8"push \"汉字\"\nmbstringlength", "2"},
        {"push 27721\nmbasciitochar", u8"汉"},
    };
    for (auto& [source, expected] : cases) EXPECT_EQ(Trace1(std::string(source) + "\ntrace"), expected) << source;
}

TEST(FlashScript, ResolveAnswersForMembersAnObjectLacks)
{
    // o.__resolve = function (n) { return "r:" + n; }; o.x = 1; trace(o.abc); trace(o.x);
    // a __resolve asking for members it lacks itself ends, undefined.
    const std::string make = "push \"o\", 0, \"Object\"\nnewobject\nsetvariable\n"
                             "push \"o\"\ngetvariable\npush \"__resolve\"\nfunction - n\n";
    const std::string rest = "end\nsetmember\npush \"o\"\ngetvariable\npush \"x\", 1\nsetmember\n"
                             "push \"o\"\ngetvariable\npush \"abc\"\ngetmember\ntrace\n"
                             "push \"o\"\ngetvariable\npush \"x\"\ngetmember\ntrace";
    const std::string answer = "push \"r:\", \"n\"\ngetvariable\nadd2\nreturn\n";
    const std::string asksAgain = "push \"this\"\ngetvariable\npush \"n\"\ngetvariable\npush \"x\"\nadd2\n"
                                  "getmember\nreturn\n";
    EXPECT_EQ(Traces(make + answer + rest, 6), (Lines{"r:abc", "1"}));
    EXPECT_EQ(Traces(make + answer + rest, 5), (Lines{"undefined", "1"}));
    EXPECT_EQ(Traces(make + asksAgain + rest), (Lines{"undefined", "1"}));
}

TEST(FlashScript, JumpsBranchesAndLoops)
{
    // for (i = 0; i < 5; i++) trace(i);
    EXPECT_EQ(Traces("push \"i\", 0\nsetvariable\n"
                     "top:\npush \"i\"\ngetvariable\npush 5\nless2\nnot\nif done\n"
                     "push \"i\"\ngetvariable\ntrace\n"
                     "push \"i\", \"i\"\ngetvariable\nincrement\nsetvariable\njump top\ndone:\n"),
              (Lines{"0", "1", "2", "3", "4"}));
}

TEST(FlashScript, ConstantPoolsRegistersAndTheStack)
{
    EXPECT_EQ(Traces("constantpool \"hello\" \"world\"\npush c:0\ntrace\npush c:1\nstoreregister 2\npop\n"
                     "push r:2\ntrace\npush 1, 2\nstackswap\ntrace\ntrace\npush 3\npushduplicate\nadd2\ntrace"),
              (Lines{"hello", "world", "1", "2", "6"}));
}

TEST(FlashScript, FunctionsClosuresAndRecursion)
{
    // function fact(n) { if (n <= 1) return 1; return n * fact(n - 1); }
    EXPECT_EQ(Trace1("function fact n\n"
                     "push \"n\"\ngetvariable\npush 2\nless2\nnot\nif more\npush 1\nreturn\n"
                     "more:\npush \"n\"\ngetvariable\npush \"n\"\ngetvariable\ndecrement\npush 1, \"fact\"\n"
                     "callfunction\nmultiply\nreturn\nend\n"
                     "push 10, 1, \"fact\"\ncallfunction\ntrace"),
              "3628800");
    // A counter made by a function keeps its own variable between calls.
    EXPECT_EQ(Traces("function make\npush \"c\", 0\ndefinelocal\n"
                     "function -\npush \"c\", \"c\"\ngetvariable\nincrement\nsetvariable\npush \"c\"\ngetvariable\n"
                     "return\nend\nreturn\nend\n"
                     "push \"k\", 0, \"make\"\ncallfunction\nsetvariable\n"
                     "push 0, \"k\"\ncallfunction\npop\npush 0, \"k\"\ncallfunction\ntrace\n"
                     "push \"c\"\ngetvariable\ntrace"),
              (Lines{"2", "undefined"}));
    // DefineFunction2: parameters in registers, this, arguments and _root preloaded.
    EXPECT_EQ(Traces("function2 f 5 0x45 r:4 a r:0 b\n"
                     "push r:4\ntrace\npush \"b\"\ngetvariable\ntrace\npush r:2, \"length\"\ngetmember\ntrace\n"
                     "push r:3\ntargetpath\ntrace\nend\n"
                     "push \"y\", \"x\", 2, \"f\"\ncallfunction\npop"),
              (Lines{"x", "y", "2", "_level0"}));
}

TEST(FlashScript, ObjectsPrototypesAndClasses)
{
    // function A(v) { this.v = v; }  A.prototype.get = function() { return this.v; };
    const std::string classA =
        "function A v\npush \"this\"\ngetvariable\npush \"v\", \"v\"\ngetvariable\nsetmember\nend\n"
        "push \"A\"\ngetvariable\npush \"prototype\"\ngetmember\npush \"get\"\n"
        "function -\npush \"this\"\ngetvariable\npush \"v\"\ngetmember\nreturn\nend\nsetmember\n";
    EXPECT_EQ(Traces(classA + "push \"a\", 7, 1, \"A\"\nnewobject\nsetvariable\n"
                              "push 0, \"a\"\ngetvariable\npush \"get\"\ncallmethod\ntrace\n"
                              "push \"a\"\ngetvariable\npush \"A\"\ngetvariable\ninstanceof\ntrace\n"
                              "push \"a\"\ngetvariable\npush \"__proto__\"\ngetmember\npush \"A\"\ngetvariable\n"
                              "push \"prototype\"\ngetmember\nstrictequals\ntrace"),
              (Lines{"7", "true", "true"}));
    // class B extends A: B calls super(v * 2) and overrides get with super.get() + 1.
    EXPECT_EQ(Traces(classA +
                     "function2 B 3 0x12 r:2 v\npush r:2, 2\nmultiply\npush 1, r:1, undefined\ncallmethod\npop\nend\n"
                     "push \"B\"\ngetvariable\npush \"A\"\ngetvariable\nextends\n"
                     "push \"B\"\ngetvariable\npush \"prototype\"\ngetmember\npush \"get\"\n"
                     "function2 - 2 0x12\npush 0, r:1, \"get\"\ncallmethod\npush 1\nadd2\nreturn\nend\nsetmember\n"
                     "push \"b\", 5, 1, \"B\"\nnewobject\nsetvariable\n"
                     "push 0, \"b\"\ngetvariable\npush \"get\"\ncallmethod\ntrace\n"
                     "push \"b\"\ngetvariable\npush \"A\"\ngetvariable\ninstanceof\ntrace\n"
                     "push \"A\"\ngetvariable\npush \"b\"\ngetvariable\ncastop\ntypeof\ntrace"),
              (Lines{"11", "true", "object"}));
}

TEST(FlashScript, PropertyFlagsGettersSettersAndWatches)
{
    // o = {a: 1, b: 2, c: 3}; ASSetPropFlags(o, "b", 1); for (k in o) trace(k);
    std::string object = "push \"o\", 0, \"Object\"\nnewobject\nsetvariable\n";
    for (const char* k : {"a", "b", "c"})
        object += std::string("push \"o\"\ngetvariable\npush \"") + k + "\", 1\nsetmember\n";
    const std::string loop = "push \"o\"\nenumerate\nnext:\nstoreregister 0\npush null\nequals2\nif done\n"
                             "push r:0\ntrace\njump next\ndone:\n";
    EXPECT_EQ(Traces(object + loop), (Lines{"c", "b", "a"}));
    EXPECT_EQ(Traces(object + "push 1, 1, \"b\", \"o\"\ngetvariable\npush 4, \"ASSetPropFlags\"\ncallfunction\npop\n" +
                     loop),
              (Lines{"c", "a"}));
    // addProperty: a getter doubling a hidden value, a setter storing it.
    EXPECT_EQ(Traces(object +
                     "push \"o\"\ngetvariable\npush \"_v\", 5\nsetmember\n"
                     "function2 - 2 0x01\npush r:1, \"_v\"\ngetmember\npush 2\nmultiply\nreturn\nend\n"
                     "function2 - 3 0x01 r:2 x\npush r:1, \"_v\", r:2\nsetmember\nend\n"
                     "stackswap\npush \"d\", 3, \"o\"\ngetvariable\npush \"addProperty\"\ncallmethod\npop\n"
                     "push \"o\"\ngetvariable\npush \"d\"\ngetmember\ntrace\n"
                     "push \"o\"\ngetvariable\npush \"d\", 21\nsetmember\n"
                     "push \"o\"\ngetvariable\npush \"d\"\ngetmember\ntrace"),
              (Lines{"10", "42"}));
    // watch: the watcher sees the old and new values and its result is stored.
    EXPECT_EQ(Traces(object +
                     "function2 - 5 0 r:1 p r:2 old r:3 now\npush r:2\ntrace\npush r:3, 100\nadd2\nreturn\nend\n"
                     "push \"a\", 2, \"o\"\ngetvariable\npush \"watch\"\ncallmethod\npop\n"
                     "push \"o\"\ngetvariable\npush \"a\", 5\nsetmember\n"
                     "push \"o\"\ngetvariable\npush \"a\"\ngetmember\ntrace"),
              (Lines{"1", "105"}));
}

TEST(FlashScript, TryCatchFinallyAndThrow)
{
    EXPECT_EQ(Traces("try e\npush \"in\"\ntrace\npush \"boom\"\nthrow\npush \"never\"\ntrace\n"
                     "catch\npush \"e\"\ngetvariable\ntrace\nfinally\npush \"last\"\ntrace\nendtry\n"
                     "push \"after\"\ntrace"),
              (Lines{"in", "boom", "last", "after"}));
    // Thrown from a function, caught into a register; a finally without a catch runs
    // before the value goes on to the outer try.
    EXPECT_EQ(Traces("function f\npush \"x\"\nthrow\nend\n"
                     "try r:1\ntry\npush 0, \"f\"\ncallfunction\nfinally\npush \"inner\"\ntrace\nendtry\n"
                     "catch\npush r:1\ntrace\nendtry"),
              (Lines{"inner", "x"}));
    // Uncaught: the block ends, the next one runs.
    swftest::Movie m;
    m.Tag(12, ActionAssembler::Assemble("push \"one\"\ntrace\npush 1\nthrow\npush \"lost\"\ntrace"));
    m.Tag(12, ActionAssembler::Assemble("push \"two\"\ntrace"));
    m.ShowFrame();
    EXPECT_EQ(Play(m)->traces, (Lines{"one", "two"}));
}

TEST(FlashScript, WithLooksUpNamesInTheObjectFirst)
{
    EXPECT_EQ(Traces("push \"x\", \"outer\"\nsetvariable\npush \"x\", \"inner\", 1\ninitobject\n"
                     "with\npush \"x\"\ngetvariable\ntrace\nendwith\npush \"x\"\ngetvariable\ntrace"),
              (Lines{"inner", "outer"}));
}

TEST(FlashScript, ArraysAndTheirMethods)
{
    const std::string arr = "push \"a\", 2, 10, 1, 3\ninitarray\nsetvariable\n";
    auto call = [](const std::string& method, int args) {
        return "push " + std::to_string(args) + ", \"a\"\ngetvariable\npush \"" + method + "\"\ncallmethod\n";
    };
    EXPECT_EQ(Trace1(arr + "push \"a\"\ngetvariable\ntrace"), "1,10,2");
    EXPECT_EQ(Trace1(arr + call("sort", 0) + "trace"), "1,10,2");
    EXPECT_EQ(Trace1(arr + "push 16\n" + call("sort", 1) + "trace"), "1,2,10");
    EXPECT_EQ(Trace1(arr + "push 18\n" + call("sort", 1) + "trace"), "10,2,1");
    EXPECT_EQ(Trace1(arr + "push 5\n" + call("push", 1) + "trace"), "4");
    EXPECT_EQ(Trace1(arr + "push \"-\"\n" + call("join", 1) + "trace"), "1-10-2");
    EXPECT_EQ(Trace1(arr + "push 1, 1\n" + call("splice", 2) + "pop\npush \"a\"\ngetvariable\ntrace"), "1,2");
    EXPECT_EQ(Trace1(arr + call("reverse", 0) + "trace"), "2,10,1");
    EXPECT_EQ(Trace1(arr + "push \"a\"\ngetvariable\npush 5, \"x\"\nsetmember\npush \"a\"\ngetvariable\n"
                           "push \"length\"\ngetmember\ntrace"),
              "6");
    // A comparison function that answers anything keeps the sort in bounds.
    EXPECT_EQ(Trace1(arr + "function - x y\npush 1\nreturn\nend\n" + call("sort", 1) + "push \"length\"\ngetmember\ntrace"),
              "3");
}

// The script that sets "a" to an array of the words.
std::string ArrayOf(const std::vector<std::string>& words)
{
    std::string out = "push \"a\"\n";
    for (auto it = words.rbegin(); it != words.rend(); ++it) out += "push \"" + *it + "\"\n";
    return out + "push " + std::to_string(words.size()) + "\ninitarray\nsetvariable\n";
}

// What sort(flags) gives for words, worked out here: texts in the order of their bytes
// (ASCII letters folded by CASEINSENSITIVE), equal ones as they stood; "0" when UNIQUESORT
// meets two equal, the indices joined when RETURNINDEXEDARRAY asks for them.
std::string SortedWords(const std::vector<std::string>& words, int flags)
{
    auto key = [&](size_t i) {
        std::string k = words[i];
        if (flags & 1)
            for (auto& c : k) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return k;
    };
    std::vector<size_t> order(words.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t x, size_t y) { return (flags & 2) ? key(y) < key(x) : key(x) < key(y); });
    for (size_t k = 1; k < order.size() && (flags & 4); ++k)
        if (key(order[k - 1]) == key(order[k])) return "0";
    std::string out;
    for (size_t k = 0; k < order.size(); ++k)
        out += (k ? "|" : "") + ((flags & 8) ? std::to_string(order[k]) : words[order[k]]);
    return out;
}

TEST(FlashScript, SortOfTextsOrdersTheirBytes)
{
    const std::string tail(200, 'q');
    const std::vector<std::string> few{
        "abcdefghij", "abcdefgh", "abcdefghi", "abcdefg", "", "Abcdefgh", "ABCDEFGHZ", "abcdefghz", u8"汉字", u8"汉",
        u8"汉字课件", "abcdefgh" + tail + "b", "abcdefgh" + tail + "a", "abcdefgh" + tail, "abcdefghi", "zz", "Zz"};
    // More than the runs merged block by block: words alike in their first eight bytes or
    // shorter, in an order far from their own.
    std::vector<std::string> many;
    for (int i = 0; i < 5000; ++i)
        many.push_back(std::string(i % 3 == 0 ? "abcdefgh" : i % 3 == 1 ? "ABC" : u8"课") + std::to_string(i * 7919 % 10007));
    const std::string join = "push \"|\", 1, \"a\"\ngetvariable\npush \"join\"\ncallmethod\ntrace\n";
    for (const std::vector<std::string>* words : {&few, static_cast<const std::vector<std::string>*>(&many)}) {
        for (int flags : {0, 1, 2, 3, 4, 5, 8, 10}) {
            const std::string sort = "push " + std::to_string(flags) + ", 1, \"a\"\ngetvariable\npush \"sort\"\ncallmethod\n";
            const std::string shown = (flags & 8) ? "storeregister 1\npop\npush \"|\", 1, r:1, \"join\"\ncallmethod\ntrace\n"
                                      : (flags & 4) ? "trace\n"
                                                    : "pop\n" + join;
            std::string want = SortedWords(*words, flags);
            if ((flags & 4) && want != "0") {  // the array itself, shown as its text
                want = SortedWords(*words, flags & ~4);
                std::replace(want.begin(), want.end(), '|', ',');
            }
            EXPECT_EQ(Trace1(ArrayOf(*words) + sort + shown), want) << flags << " of " << words->size();
        }
    }
}

TEST(FlashScript, SortOfNumbersAnswersAsTheirComparisonFunction)
{
    // Numbers, texts of numbers, texts that are none (NaN, equal to all) and undefined, by
    // NUMERIC and DESCENDING against a function that compares as they do: the same merges,
    // the same order.
    std::string values = "push \"a\"\n";
    const int n = 5000;
    for (int i = 0; i < n; ++i) {
        const int v = i * 7919 % 10007;
        values += i % 97 == 0   ? std::string("push \"x\"\n")
                  : i % 89 == 0 ? std::string("push undefined\n")
                  : i % 2       ? "push \"" + std::to_string(v) + "\"\n"
                                : "push " + std::to_string(v) + "\n";
    }
    values += "push " + std::to_string(n) + "\ninitarray\nsetvariable\n";
    const std::string compare = "function cmp x y\n"
                                "push \"x\"\ngetvariable\npush 0\nsubtract\npush \"y\"\ngetvariable\npush 0\nsubtract\n"
                                "storeregister 1\npop\nstoreregister 2\npop\n"
                                "push r:2, r:1\nless2\nif lt\npush r:1, r:2\nless2\nif gt\npush 0\nreturn\n"
                                "lt:\npush -1\nreturn\ngt:\npush 1\nreturn\nend\n";
    const std::string join = "push \"|\", 1, \"a\"\ngetvariable\npush \"join\"\ncallmethod\ntrace\n";
    for (int flags : {16, 18}) {
        const std::string byFlags = values + "push " + std::to_string(flags) + ", 1, \"a\"\ngetvariable\npush \"sort\"\ncallmethod\npop\n" + join;
        const std::string byFunction = values + compare + "push " + std::to_string(flags & 2) +
                                       ", \"cmp\"\ngetvariable\npush 2, \"a\"\ngetvariable\npush \"sort\"\ncallmethod\npop\n" + join;
        const std::string sorted = Trace1(byFlags);
        EXPECT_EQ(sorted, Trace1(byFunction)) << flags;
        EXPECT_EQ(sorted.find("traces"), std::string::npos);
    }
}

TEST(FlashScript, StringsCountCharactersOfTheirVersion)
{
    auto method = [](const std::string& text, const std::string& name, const std::string& args, int count) {
        return "push " + args + (args.empty() ? "" : ", ") + std::to_string(count) + ", \"" + text + "\", \"" +
               name + "\"\ncallmethod\ntrace";
    };
    EXPECT_EQ(Trace1(u8"push \"汉字ab\", \"length\"\ngetmember\ntrace", 6), "4");
    EXPECT_EQ(Trace1("push \"\xBA\xBA\xD7\xD6" "ab\", \"length\"\ngetmember\ntrace", 5), "6");
    EXPECT_EQ(Trace1(method(u8"汉字ab", "charAt", "1", 1), 8), u8"字");
    EXPECT_EQ(Trace1(method(u8"汉字ab", "charCodeAt", "0", 1), 8), "27721");
    EXPECT_EQ(Trace1(method("a,b,,c", "split", "\",\"", 1) + "", 8), "a,b,,c");
    EXPECT_EQ(Trace1(method("hello", "substr", "3, 1", 2), 8), "ell");
    EXPECT_EQ(Trace1(method("hello", "substring", "1, 3", 2), 8), "el");
    EXPECT_EQ(Trace1(method("hello", "slice", "-3", 1), 8), "llo");
    EXPECT_EQ(Trace1(method("hello", "indexOf", "\"l\"", 1), 8), "2");
    EXPECT_EQ(Trace1(method("hello", "lastIndexOf", "\"l\"", 1), 8), "3");
    EXPECT_EQ(Trace1(method("Hello", "toUpperCase", "", 0), 8), "HELLO");
    EXPECT_EQ(Trace1("push 104, 105, 2, \"String\"\ngetvariable\npush \"fromCharCode\"\ncallmethod\ntrace", 8), "ih");
}

TEST(FlashScript, MathAndGlobalFunctions)
{
    auto global = [](const std::string& name, const std::string& args, int count) {
        return "push " + args + ", " + std::to_string(count) + ", \"" + name + "\"\ncallfunction\ntrace";
    };
    auto math = [](const std::string& name, const std::string& args, int count) {
        return "push " + args + ", " + std::to_string(count) + ", \"Math\"\ngetvariable\npush \"" + name +
               "\"\ncallmethod\ntrace";
    };
    EXPECT_EQ(Trace1(global("parseInt", "\"ff\"", 1)), "NaN");
    EXPECT_EQ(Trace1(global("parseInt", "16, \"ff\"", 2)), "255");
    EXPECT_EQ(Trace1(global("parseInt", "\"0x1A\"", 1)), "26");
    EXPECT_EQ(Trace1(global("parseInt", "\"12px\"", 1)), "12");
    EXPECT_EQ(Trace1(global("parseFloat", "\"3.5e2x\"", 1)), "350");
    // The longest prefix that reads as a number, after blanks.
    const std::pair<const char*, const char*> floats[] = {
        {"\" \\t\\r\\n1.25\"", "1.25"}, {"\"1.\"", "1"},        {"\".5\"", "0.5"},    {"\"-.5e\"", "-0.5"},
        {"\"1e+\"", "1"},               {"\"2E-2x\"", "0.02"},  {"\"+7 8\"", "7"},    {"\"0x10\"", "0"},
        {"\"1e5e3\"", "100000"},        {"\"abc\"", "NaN"},     {"\"+\"", "NaN"},     {"\".\"", "NaN"},
        {"\"\"", "NaN"},                {"\"-.e5\"", "NaN"},
    };
    for (const auto& [text, number] : floats) EXPECT_EQ(Trace1(global("parseFloat", text, 1)), number) << text;
    EXPECT_EQ(Trace1(global("isNaN", "\"x\"", 1)), "true");
    EXPECT_EQ(Trace1(global("escape", u8"\"a b&汉\"", 1)), "a%20b%26%E6%B1%89");
    // Every character but ASCII letters and digits is escaped.
    EXPECT_EQ(Trace1(global("escape", "\"(222) 515-1212 @*_+./\"", 1)), "%28222%29%20515%2D1212%20%40%2A%5F%2B%2E%2F");
    EXPECT_EQ(Trace1(global("unescape", "\"a%20b\"", 1)), "a b");
    EXPECT_EQ(Trace1(math("max", "3, 7", 2)), "7");
    // One argument compares with a missing one; none gives the identity.
    for (const char* name : {"max", "min", "pow"}) EXPECT_EQ(Trace1(math(name, "3", 1)), "NaN") << name;
    EXPECT_EQ(Trace1(math("pow", "1", 1)), "NaN");
    EXPECT_EQ(Trace1("push 0, \"Math\"\ngetvariable\npush \"max\"\ncallmethod\ntrace"), "-Infinity");
    EXPECT_EQ(Trace1(math("round", "-2.5", 1)), "-2");
    EXPECT_EQ(Trace1(math("pow", "2, 10", 2)), "100");
    EXPECT_EQ(Trace1(math("sqrt", "2", 1)), "1.4142135623731");
    EXPECT_EQ(Trace1("push \"Math\"\ngetvariable\npush \"PI\"\ngetmember\ntrace"), "3.14159265358979");
}

TEST(FlashScript, AsBroadcasterIsAFunction)
{
    EXPECT_EQ(Trace1("push \"AsBroadcaster\"\ngetvariable\ntypeof\ntrace"), "function");
    EXPECT_EQ(Trace1("push \"AsBroadcaster\"\ngetvariable\npush \"initialize\"\ngetmember\ntypeof\ntrace"),
              "function");
}

TEST(FlashScript, FunctionCallAndApply)
{
    const std::string f = "function2 f 3 0x01 r:2 a\npush r:1, \"k\"\ngetmember\npush r:2\nadd2\nreturn\nend\n"
                          "push \"o\", \"k\", 10, 1\ninitobject\nsetvariable\n";
    EXPECT_EQ(Trace1(f + "push 5, \"o\"\ngetvariable\npush 2, \"f\"\ngetvariable\npush \"call\"\ncallmethod\ntrace"), "15");
    EXPECT_EQ(Trace1(f + "push 7, 1\ninitarray\npush \"o\"\ngetvariable\npush 2, \"f\"\ngetvariable\n"
                         "push \"apply\"\ncallmethod\ntrace"),
              "17");
    // An object with a length and numbered members passes them; anything else passes none.
    EXPECT_EQ(Trace1(f + "push \"length\", 1, \"0\", 4, 2\ninitobject\npush \"o\"\ngetvariable\npush 2, \"f\"\n"
                         "getvariable\npush \"apply\"\ncallmethod\ntrace"),
              "14");
    EXPECT_EQ(Trace1(f + "push \"x\", \"o\"\ngetvariable\npush 2, \"f\"\ngetvariable\npush \"apply\"\ncallmethod\ntrace"),
              "NaN");
}

TEST(FlashScript, GetUrl2ReadsItsFlagsFromTheLowBitUp)
{
    // getURL("http://example.org/a", "_blank", "GET"): method 1 in the low bits, no load
    // flags (0x40 loads into a target, 0x80 loads variables), so the address goes to the host.
    swftest::Movie m;
    m.Tag(12, ActionAssembler::Assemble("push \"http://example.org/a\", \"_blank\"\ngeturl2 1\n"
                                        "push \"http://example.org/b\", \"\"\ngeturl2 2"));
    m.ShowFrame();
    EXPECT_EQ(Play(m)->urls, (Lines{"http://example.org/a _blank", "http://example.org/b "}));
}

TEST(FlashScript, ClipPropertiesConvertTheValueByTheirKind)
{
    // o = {valueOf: function () { trace("valueOf"); return 30; }, toString: function () { return "名"; }}
    const std::string object = "push \"o\", \"valueOf\"\nfunction -\npush \"valueOf\"\ntrace\npush 30\nreturn\nend\n"
                               u8"push \"toString\"\nfunction -\npush \"名\"\nreturn\nend\npush 2\ninitobject\nsetvariable\n"
                               "push 1, \"c\", 2, \"_root\"\ngetvariable\npush \"createEmptyMovieClip\"\ncallmethod\n"
                               "storeregister 1\npop\n";
    // A member that is no display property keeps the object as it is.
    EXPECT_EQ(Traces(object + "push r:1, \"data\", \"o\"\ngetvariable\nsetmember\n"
                              "push r:1, \"data\"\ngetmember\npush \"o\"\ngetvariable\nstrictequals\ntrace"),
              (Lines{"true"}));
    // A number property asks valueOf, _name asks toString, _visible asks nothing.
    EXPECT_EQ(Traces(object + "push r:1, \"_x\", \"o\"\ngetvariable\nsetmember\npush r:1, \"_x\"\ngetmember\ntrace\n"
                              "push r:1, \"_visible\", \"o\"\ngetvariable\nsetmember\n"
                              "push r:1, \"_name\", \"o\"\ngetvariable\nsetmember\npush r:1, \"_name\"\ngetmember\ntrace"),
              (Lines{"valueOf", "30", u8"名"}));
}

TEST(FlashScript, ClipsAndTextFieldsAddAsTheirTargetPaths)
{
    const std::string make = u8"push 1, \"片\", 2, \"_root\"\ngetvariable\npush \"createEmptyMovieClip\"\ncallmethod\n"
                             "storeregister 1\npop\n"
                             u8"push 20, 100, 0, 0, 2, \"字\", 6, r:1\npush \"createTextField\"\ncallmethod\npop\n"
                             u8"push r:1, \"字\"\ngetmember\nstoreregister 2\npop\n";
    EXPECT_EQ(Traces(make + "push \"\", r:1\nadd2\ntrace\npush r:2, \"!\"\nadd2\ntrace\npush r:2\ntrace\n"
                            u8"push r:1, \"_level0.片\"\nequals2\ntrace"),
              (Lines{u8"_level0.片", u8"_level0.片.字!", u8"_level0.片.字", "true"}));
}

TEST(FlashScript, JoinWritesUndefinedAndNull)
{
    const std::string arr = "push null, undefined, 1, 3\ninitarray\nstoreregister 1\npop\n";
    EXPECT_EQ(Trace1(arr + "push 0, r:1, \"join\"\ncallmethod\ntrace", 6), "1,undefined,null");
    EXPECT_EQ(Trace1(arr + "push \"-\", 1, r:1, \"join\"\ncallmethod\ntrace", 8), "1-undefined-null");
    EXPECT_EQ(Trace1(arr + "push r:1\ntrace", 8), "1,undefined,null");
}

TEST(FlashScript, TraceBreaksLinesAtCarriageReturns)
{
    EXPECT_EQ(Trace1(u8"push \"一\\r二\\r\\n三\"\ntrace"), u8"一\n二\n\n三");
    EXPECT_EQ(Trace1("push \"a\\rb\", 1, \"trace\"\ncallfunction"), "a\nb");
}

TEST(FlashScript, PlaceObject3WithImageAndCharacterFlagsHasNoClassName)
{
    // A sprite placed by PlaceObject3 whose image flag is set beside its character: no
    // class name follows, the name and the instance are read as they stand.
    swftest::Movie inner;
    inner.ShowFrame();
    swftest::Movie m;
    m.Sprite(1, inner);
    swftest::Bits b;
    b.U8(0x02 | 0x04 | 0x20);  // character, matrix, name
    b.U8(0x10);                // image
    b.U16(1);
    b.U16(1);
    b.Matrix(1, 0, 0, 1, 200, 0);
    b.Str(u8"图");
    m.Tag(70, b.bytes);
    m.Tag(12, ActionAssembler::Assemble(u8"push \"图\"\ngetvariable\npush \"_x\"\ngetmember\ntrace"));
    m.ShowFrame();
    EXPECT_EQ(Play(m)->traces, (Lines{"10"}));
}

TEST(FlashScript, TimeoutsRunOnceOnTheFramesClock)
{
    // setTimeout(f, 250, "x"); t = setTimeout(g, 100); clearTimeout(t); setTimeout(o, "m", 50, 7)
    swftest::Movie m;
    m.rate = 10;  // 100 ms a frame
    m.Tag(12, ActionAssembler::Assemble(
                  "push \"x\", 250\nfunction - a\npush 0, \"getTimer\"\ncallfunction\npush \" \"\nadd2\npush \"a\"\n"
                  "getvariable\nadd2\ntrace\nend\npush 3, \"setTimeout\"\ncallfunction\npop\n"
                  "push \"t\", 100\nfunction -\npush \"never\"\ntrace\nend\npush 2, \"setTimeout\"\ncallfunction\n"
                  "setvariable\npush \"t\"\ngetvariable\npush 1, \"clearTimeout\"\ncallfunction\npop\n"
                  "push \"m\"\nfunction - b\npush \"m \", \"b\"\ngetvariable\nadd2\ntrace\nend\npush 1\ninitobject\n"
                  "storeregister 1\npop\npush 7, 50, \"m\", r:1, 4, \"setTimeout\"\ncallfunction\npop\nstop"));
    m.ShowFrame();
    auto p = Play(m);
    Lines seen;
    for (int i = 0; i < 6; ++i) {
        p->player->Advance();
        seen.push_back(std::to_string(i + 1) + ":" + std::to_string(p->traces.size()));
    }
    EXPECT_EQ(p->traces, (Lines{"m 7", "300 x"}));
    EXPECT_EQ(seen, (Lines{"1:1", "2:1", "3:2", "4:2", "5:2", "6:2"}));
}

TEST(FlashScript, SystemCapabilitiesDescribeTheDesktopPlayer)
{
    auto cap = [](const std::string& name) {
        return "push \"System\"\ngetvariable\npush \"capabilities\"\ngetmember\npush \"" + name + "\"\ngetmember\ntrace\n";
    };
    EXPECT_EQ(Traces(cap("language") + cap("os") + cap("version") + cap("hasAudio") + cap("playerType") +
                     cap("screenResolutionX")),
              (Lines{"zh-CN", "Windows XP", "WIN 8,0,22,0", "true", "ActiveX", "1024"}));
    const std::string server = Traces(cap("serverString"), 6).at(0);
    EXPECT_NE(server.find("V=WIN%208%2C0%2C22%2C0"), std::string::npos) << server;
    EXPECT_NE(server.find("L=zh-CN"), std::string::npos) << server;
}

TEST(FlashScript, AWatcherThatSetsItsOwnPropertyIsNotCalledAgain)
{
    // o.watch("a", function (p, old, now) { this.a = now * 2; trace(this.a); return now + 1; });
    // o.a = 5: the watcher's own set stores 10 without calling it, then its answer 6 is stored.
    EXPECT_EQ(Traces("push 0, \"Object\"\nnewobject\nstoreregister 1\npop\n"
                     "function2 - 5 0x01 r:2 p r:3 old r:4 now\npush r:1, \"a\", r:4, 2\nmultiply\nsetmember\n"
                     "push r:1, \"a\"\ngetmember\ntrace\npush r:4\nincrement\nreturn\nend\n"
                     "push \"a\", 2, r:1, \"watch\"\ncallmethod\npop\n"
                     "push r:1, \"a\", 5\nsetmember\npush r:1, \"a\"\ngetmember\ntrace\n"
                     "push r:1, \"a\", 1\nsetmember\npush r:1, \"a\"\ngetmember\ntrace"),
              (Lines{"10", "6", "2", "2"}));
}

TEST(FlashScript, SortOnComparesSeveralFieldsInTurn)
{
    // [{n: "b", a: 2}, {n: "a", a: 2}, {n: "c", a: 10}]
    const std::string records = "push \"n\", \"c\", \"a\", 10, 2\ninitobject\npush \"n\", \"a\", \"a\", 2, 2\ninitobject\n"
                                "push \"n\", \"b\", \"a\", 2, 2\ninitobject\npush 3\ninitarray\nstoreregister 1\npop\n";
    std::string names;
    for (int i = 0; i < 3; ++i) names += "push r:1, " + std::to_string(i) + "\ngetmember\npush \"n\"\ngetmember\n";
    names += "add2\nadd2\ntrace\n";
    const struct {
        const char* args;  // the arguments and their count
        const char* order;
    } cases[] = {
        {"push \"a\", 1\n", "cba"},                             // as text, "10" first; equal keys keep their order
        {"push 16, \"a\", 2\n", "bac"},                         // NUMERIC
        {"push \"n\", \"a\", 2\ninitarray\npush 1\n", "cab"},  // a as text, then n
        {"push 2, 18, 2\ninitarray\npush \"n\", \"a\", 2\ninitarray\npush 2\n", "cba"},  // a numeric descending, n descending
    };
    for (const auto& c : cases)
        EXPECT_EQ(Trace1(records + c.args + "push r:1, \"sortOn\"\ncallmethod\npop\n" + names), c.order) << c.args;
}

TEST(FlashScript, VersionFlagsHideNamesFromEarlierMovies)
{
    const std::string typeOf = "push \"setTimeout\"\ngetvariable\ntypeof\ntrace\n";
    const std::string unhide = "push 4096, 0, \"setTimeout\", \"_global\"\ngetvariable\npush 4, \"ASSetPropFlags\"\n"
                               "callfunction\npop\n";
    EXPECT_EQ(Traces(typeOf + unhide + typeOf, 7), (Lines{"undefined", "function"}));
    EXPECT_EQ(Traces(typeOf, 8), (Lines{"function"}));
    // Setting a name the movie does not see makes it the movie's own.
    EXPECT_EQ(Traces("push \"_global\"\ngetvariable\npush \"setTimeout\", 5\nsetmember\n" + typeOf, 7), (Lines{"number"}));
    EXPECT_EQ(Trace1("push \"System\"\ngetvariable\ntypeof\ntrace", 5), "undefined");
    EXPECT_EQ(Trace1("push \"System\"\ngetvariable\ntypeof\ntrace", 6), "object");
    // o = {a: 1, b: 2}; ASSetPropFlags(o, "a", 0x1000): a version 7 movie reads undefined,
    // a version 8 movie 1; for..in still lists it.
    const std::string object = "push \"o\", \"a\", 1, \"b\", 2, 2\ninitobject\nsetvariable\n"
                               "push 4096, \"a\", \"o\"\ngetvariable\npush 3, \"ASSetPropFlags\"\ncallfunction\npop\n"
                               "push \"o.a\"\ngetvariable\ntrace\n"
                               "push \"o\"\nenumerate\nnext:\nstoreregister 0\npush null\nequals2\nif done\n"
                               "push r:0\ntrace\njump next\ndone:\n";
    EXPECT_EQ(Traces(object, 7), (Lines{"undefined", "a", "b"}));
    EXPECT_EQ(Traces(object, 8), (Lines{"1", "a", "b"}));
}

TEST(FlashScript, WatchersSeeFieldTextButNoDisplayProperties)
{
    // c = createEmptyMovieClip("片", 1); t = c.createTextField("字", 1, 0, 0, 100, 20);
    // a watcher tracing "name old new" on c._x, c.v and t.text.
    const std::string setup = u8"push 1, \"片\", 2, \"_root\"\ngetvariable\npush \"createEmptyMovieClip\"\ncallmethod\n"
                              "storeregister 1\npop\n"
                              u8"push 20, 100, 0, 0, 1, \"字\", 6, r:1\npush \"createTextField\"\ncallmethod\npop\n"
                              u8"push r:1, \"字\"\ngetmember\nstoreregister 2\npop\n"
                              "function2 w 5 0 r:1 p r:2 old r:3 now\npush r:1, \" \"\nadd2\npush r:2\nadd2\npush \" \"\n"
                              "add2\npush r:3\nadd2\ntrace\npush r:3\nreturn\nend\n";
    auto watch = [](const std::string& reg, const std::string& name) {
        return "push \"w\"\ngetvariable\npush \"" + name + "\", 2, " + reg + ", \"watch\"\ncallmethod\npop\n";
    };
    EXPECT_EQ(Traces(setup + watch("r:1", "_x") + watch("r:1", "v") + watch("r:2", "text") +
                     "push r:1, \"_x\", 5\nsetmember\npush r:1, \"v\", 1\nsetmember\npush r:1, \"v\", 2\nsetmember\n"
                     u8"push r:2, \"text\", \"甲\"\nsetmember\npush r:2, \"text\"\ngetmember\ntrace\n",
                     8),
              (Lines{"v undefined 1", "v 1 2", u8"text undefined 甲", u8"甲"}));
}

TEST(FlashScript, StringEdgeCasesByVersion)
{
    auto method = [](const std::string& text, const std::string& name, const std::string& args, int count) {
        return "push " + args + (args.empty() ? "" : ", ") + std::to_string(count) + ", \"" + text + "\", \"" + name +
               "\"\ncallmethod\n";
    };
    const std::string join = "push \"|\"\nstackswap\npush 1\nstackswap\npush \"join\"\ncallmethod\ntrace";
    const struct {
        std::string source;
        int version;
        const char* expected;
    } cases[] = {
        {method("a,b", "split", "", 0) + join, 5, "a|b"},
        {method("a,b", "split", "", 0) + join, 6, "a,b"},
        {method("a,b", "split", "\"\"", 1) + join, 5, "a,b"},
        {method("a,b", "split", "\"\"", 1) + join, 6, "a|,|b"},
        {method("abc", "charCodeAt", "5", 1) + "trace", 5, "0"},
        {method("abc", "charCodeAt", "5", 1) + "trace", 6, "NaN"},
        {method("abc", "charCodeAt", "-1", 1) + "trace", 5, "NaN"},
        {method("hello world", "substr", "-4, 3", 2) + "trace", 8, "lo worl"},
        {method("hello world", "substr", "-5, 3", 2) + "trace", 8, "lo wor"},
        {method("hello world", "substr", "-3, 3", 2) + "trace", 8, ""},
        {method("hello world", "substr", "-3, 0", 2) + "trace", 8, "hello wo"},
        {method("AAAA", "lastIndexOf", "2, \"A\"", 2) + "trace", 8, "2"},
        {method("AAAA", "lastIndexOf", "-1, \"A\"", 2) + "trace", 8, "-1"},
    };
    for (const auto& c : cases) EXPECT_EQ(Trace1(c.source, c.version), c.expected) << c.source << " v" << c.version;
}

TEST(FlashScript, HostileScriptsEndAndThePlayerGoesOn)
{
    // An endless loop, endless recursion and an endless array each end their block; the
    // next frame's script still runs.
    const char* hostile[] = {
        "top:\njump top",
        "function f\npush 0, \"f\"\ncallfunction\nend\npush 0, \"f\"\ncallfunction",
        "push \"a\", 0\ninitarray\nsetvariable\ntop:\npush 1, 1, \"a\"\ngetvariable\npush \"push\"\ncallmethod\njump top",
        "top:\npush \"s\", \"s\"\ngetvariable\npush \"s\"\ngetvariable\nadd2\npush \"xxxxxxxx\"\nadd2\nsetvariable\njump top",
        "top:\npush 1\njump top",
        // A string grown a little at a time, each step copying it whole.
        "top:\npush \"s\", \"s\"\ngetvariable\npush \"i1\"\nadd2\nsetvariable\njump top",
        "top:\npush \"s\", \"s\"\ngetvariable\npush \"i1\"\nstringadd\nsetvariable\njump top",
        // A string of a million bytes, then read over and over.
        "push \"s\", \"0123456789abcdef\"\nsetvariable\npush \"i\", 0\nsetvariable\ngrow:\n"
        "push \"s\", \"s\"\ngetvariable\npush \"s\"\ngetvariable\nadd2\nsetvariable\n"
        "push \"i\", \"i\"\ngetvariable\nincrement\nsetvariable\npush \"i\"\ngetvariable\npush 16\nless2\nif grow\n"
        "top:\npush \"s\"\ngetvariable\npop\njump top",
        "top:\npush 0, \"Object\"\nnewobject\npop\njump top",
        "push \"o\", 0, \"Object\"\nnewobject\nsetvariable\npush \"i\", 0\nsetvariable\ntop:\n"
        "push \"o\"\ngetvariable\npush \"i\"\ngetvariable\npush \"i\", \"i\"\ngetvariable\nincrement\n"
        "setvariable\npush 1\nsetmember\njump top",
        // A prototype chain 300 long, then a missing member looked up along it over and over.
        "push \"p\", 0, \"Object\"\nnewobject\nsetvariable\npush \"i\", 0\nsetvariable\nbuild:\n"
        "push \"q\", 0, \"Object\"\nnewobject\nsetvariable\n"
        "push \"q\"\ngetvariable\npush \"__proto__\", \"p\"\ngetvariable\nsetmember\n"
        "push \"p\", \"q\"\ngetvariable\nsetvariable\n"
        "push \"i\", \"i\"\ngetvariable\nincrement\nsetvariable\npush \"i\"\ngetvariable\npush 300\nless2\nif build\n"
        "top:\npush \"p\"\ngetvariable\npush \"missing\"\ngetmember\npop\njump top",
    };
    for (const char* source : hostile) {
        swftest::Movie m;
        m.Tag(12, ActionAssembler::Assemble(std::string("push \"start\"\ntrace\n") + source));
        m.ShowFrame();
        m.Tag(12, ActionAssembler::Assemble("push \"next\"\ntrace\nstop"));
        m.ShowFrame();
        auto p = Play(m);
        p->player->Advance();
        EXPECT_EQ(p->traces, (Lines{"start", "next"})) << source;
    }
}

// for..in over an object of 50,000 members goes through them once each, not each against
// all those before it; a member its prototype has too is named once.
TEST(FlashScript, EnumeratingManyMembersIsLinear)
{
    const std::string build = "push \"p\", \"m7\", 1, 1\ninitobject\nsetvariable\n"
                              "push \"o\", 0, \"Object\"\nnewobject\nsetvariable\n"
                              "push \"o\"\ngetvariable\nstoreregister 3\npush \"__proto__\", \"p\"\ngetvariable\nsetmember\n"
                              "push 0\nstoreregister 1\npop\nfill:\npush r:3, \"m\", r:1\nadd2\n"
                              "push 1\nsetmember\npush r:1\nincrement\nstoreregister 1\npush 50000\nless2\nif fill\n";
    const std::string count = "push 0\nstoreregister 2\npop\npush \"o\"\ngetvariable\nenumerate2\n"
                              "loop:\npushduplicate\npush null\nequals2\nif done\npop\n"
                              "push r:2\nincrement\nstoreregister 2\npop\njump loop\ndone:\npop\npush r:2\ntrace\n";
    swftest::Movie m;
    m.Tag(12, ActionAssembler::Assemble(build));
    m.ShowFrame();
    m.Tag(12, ActionAssembler::Assemble(count + "stop\n"));
    m.ShowFrame();
    auto p = Play(m);
    p->player->Advance();
    EXPECT_EQ(p->traces, Lines{"50000"});
}

TEST(FlashScript, ScriptsThatQueueEachOtherEndWithTheStep)
{
    // Each frame's script goes to the other frame, which queues that frame's script, then
    // loops for ever: the first run spends the step's share and is stopped, so the step
    // ends instead of running ten thousand blocks of a whole share each; the block it
    // queued waits for the next step, which has a share of its own.
    swftest::Movie m;
    m.Tag(12, ActionAssembler::Assemble("push \"a\"\ntrace\nnextframe\ntop:\njump top"));
    m.ShowFrame();
    m.Tag(12, ActionAssembler::Assemble("push \"b\"\ntrace\nprevframe\ntop:\njump top"));
    m.ShowFrame();
    auto p = Play(m);
    EXPECT_EQ(p->traces, Lines{"a"});
    p->traces.clear();
    p->player->Advance();
    EXPECT_EQ(p->traces, Lines{"b"});
    // Stopped by their bound, neither runs again when its frame comes back.
    p->traces.clear();
    p->player->Advance();
    p->player->GotoFrame(1);
    p->player->GotoFrame(0);
    p->player->Advance();
    EXPECT_EQ(p->traces, Lines{});
}

TEST(FlashScript, BlocksThatFindTheShareSpentWaitForTheNextStep)
{
    // The first block of a frame spends two fifths of the share, the second nine tenths: the
    // second starts with less than half spent and may finish past the share; the third finds
    // more than half spent and runs in the next step, late but not stopped.
    auto busy = [&](const char* name, long part, long of) {
        const long turns = swftest::kRunSteps * part / of / 30;  // a turn of the loop: 30 steps
        return ActionAssembler::Assemble("push 0\nstoreregister 1\npop\nagain:\npush r:1, " + std::to_string(turns) +
                                         "\nless2\nnot\nif done\npush r:1\nincrement\nstoreregister 1\npop\n"
                                         "jump again\ndone:\npush \"" + name + "\"\ntrace\n");
    };
    swftest::Movie m;
    m.Tag(12, busy("a", 2, 5));
    m.Tag(12, busy("b", 9, 10));
    m.Tag(12, ActionAssembler::Assemble("push \"c\"\ntrace\nstop\n"));
    m.ShowFrame();
    testing::internal::CaptureStderr();
    auto p = Play(m);
    EXPECT_EQ(p->traces, (Lines{"a", "b"}));
    p->traces.clear();
    p->player->Advance();
    EXPECT_EQ(p->traces, Lines{"c"});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(FlashScript, MalformedBytecodeEndsItsBlockOnly)
{
    const char* damaged[] = {
        "bytes 99 02 00 00 10",              // a jump far past the end
        "bytes 99 02 00 00 80",              // a jump far before the start
        "bytes 96 05 00 00 61 62",           // a string without its end
        "bytes 96 02 00 04 FF\ntrace",       // a register past the four
        "bytes 96 02 00 08 09\ntrace",       // a constant without a pool
        "bytes 96 01 00 63",                 // an unknown kind of value
        "bytes 9B 20 00 66 00",              // a function longer than its block
        "bytes 94 02 00 FF 7F",              // a with longer than its block
        "bytes 8F 03 00",                    // a try cut short
        "bytes 96 09 00",                    // a push longer than its block
        "bytes 4E 4F 52 53 3D 40 17 17",     // pops of an empty stack
        "bytes 88 05 00 FF FF 61 00 62",     // a constant pool cut short
    };
    for (const char* source : damaged) {
        swftest::Movie m;
        m.Tag(12, ActionAssembler::Assemble(source, false));
        m.Tag(12, ActionAssembler::Assemble("push \"ok\"\ntrace"));
        m.ShowFrame();
        auto p = Play(m);
        ASSERT_FALSE(p->traces.empty()) << source;
        EXPECT_EQ(p->traces.back(), "ok") << source;
    }
}

TEST(FlashScript, BlocksWithoutTheirClosingByteRunToTheirEnd)
{
    swftest::Movie m;
    m.Tag(12, ActionAssembler::Assemble("push \"first\"\ntrace", false));
    m.Tag(12, ActionAssembler::Assemble("push \"second\"\ntrace\npush 1", false));
    m.ShowFrame();
    EXPECT_EQ(Play(m)->traces, (Lines{"first", "second"}));
}

TEST(FlashScript, LongLessonsKeepTheHeapBounded)
{
    // Every frame makes objects that point at each other and drops them.
    swftest::Movie m;
    m.Tag(12, ActionAssembler::Assemble("push \"i\", 0\nsetvariable\ntop:\n"
                                        "push \"a\", 0, \"Object\"\nnewobject\nsetvariable\n"
                                        "push \"b\", 0, \"Object\"\nnewobject\nsetvariable\n"
                                        "push \"a\"\ngetvariable\npush \"peer\", \"b\"\ngetvariable\nsetmember\n"
                                        "push \"b\"\ngetvariable\npush \"peer\", \"a\"\ngetvariable\nsetmember\n"
                                        "push \"i\", \"i\"\ngetvariable\nincrement\nsetvariable\n"
                                        "push \"i\"\ngetvariable\npush 1000\nless2\nif top"));
    m.ShowFrame();
    m.ShowFrame();
    auto p = Play(m);
    size_t first = p->player->ScriptObjects();
    for (int i = 0; i < 200; ++i) p->player->Advance();
    EXPECT_LT(p->player->ScriptObjects(), first + 10000);
}

// Objects kept through many collections keep their members while the slots of those the
// collections freed take new objects, which start with none of the freed ones' members.
TEST(FlashScript, CollectionsFreeOnlyWhatNothingReaches)
{
    // Frame 1 keeps one object of every 100 of 3000 in "keep", each with n its number.
    const std::string keep = "push \"keep\", 0, \"Array\"\nnewobject\nsetvariable\npush 0\nstoreregister 1\npop\n"
                             "make:\npush 0, \"Object\"\nnewobject\nstoreregister 2\npop\npush r:2, \"n\", r:1\nsetmember\n"
                             "push r:1, 100\nmodulo\npush 0\nequals2\nnot\nif skip\n"
                             "push r:2, 1, \"keep\"\ngetvariable\npush \"push\"\ncallmethod\npop\nskip:\n"
                             "push r:1\nincrement\nstoreregister 1\npush 3000\nless2\nif make\n";
    // Frame 2 makes and drops 5000 objects, each given an n, and traces how many had one as
    // made, then the sum of the kept ones' n; frame 3 goes back to frame 2.
    const std::string churn = "push 0\nstoreregister 3\npop\npush 0\nstoreregister 1\npop\n"
                              "churn:\npush 0, \"Object\"\nnewobject\nstoreregister 2\npush \"n\"\ngetmember\ntypeof\n"
                              "push \"undefined\"\nstringequals\nif fresh\npush r:3\nincrement\nstoreregister 3\npop\n"
                              "fresh:\npush r:2, \"n\", r:1\nsetmember\n"
                              "push r:1\nincrement\nstoreregister 1\npush 5000\nless2\nif churn\n"
                              "push 0\nstoreregister 0\npop\npush 0\nstoreregister 1\npop\n"
                              "sum:\npush r:0, \"keep\"\ngetvariable\npush r:1\ngetmember\npush \"n\"\ngetmember\nadd2\n"
                              "storeregister 0\npop\npush r:1\nincrement\nstoreregister 1\npush 30\nless2\nif sum\n"
                              "push r:3\ntrace\npush r:0\ntrace\n";
    swftest::Movie m;
    m.Tag(12, ActionAssembler::Assemble(keep));
    m.ShowFrame();
    m.Tag(12, ActionAssembler::Assemble(churn));
    m.ShowFrame();
    m.Tag(12, ActionAssembler::Assemble("gotoframe 1"));
    m.ShowFrame();
    auto p = Play(m);
    for (int i = 0; i < 120; ++i) p->player->Advance();
    ASSERT_GE(p->traces.size(), 100u);
    for (size_t i = 0; i + 1 < p->traces.size(); i += 2) {
        SCOPED_TRACE(i);
        EXPECT_EQ(p->traces[i], "0");
        EXPECT_EQ(p->traces[i + 1], "43500");
    }
    EXPECT_LT(p->player->ScriptObjects(), 20000u);
}

TEST(FlashScript, TraceReachesTheErrorOutputWithScriptAlerts)
{
    setenv("ZV_SCRIPT_ALERTS", "1", 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(Trace1(u8"push \"汉字 hello\"\ntrace", 6), u8"汉字 hello");
    std::string err = testing::internal::GetCapturedStderr();
    unsetenv("ZV_SCRIPT_ALERTS");
    EXPECT_NE(err.find(u8"汉字 hello"), std::string::npos) << err;
    testing::internal::CaptureStderr();
    Trace1("push \"quiet\"\ntrace");
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("quiet"), std::string::npos);
}

}  // namespace test_platform_flash_script
