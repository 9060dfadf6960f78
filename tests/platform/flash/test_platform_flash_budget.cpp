// What a movie's scripts and files may cost: host calls pay steps in proportion to their
// work (the drawing methods, searches in long texts), and one memory budget of the work
// holds every bitmap, loaded movie and loaded sound of its movies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "platform/flash/avm_vm.h"
#include "platform/flash/swf.h"
#include "platform/flash/swfplayer.h"
#include "platform/flash/swfsound.h"
#include "platform/media/decoder.h"
#include "platform/picture/plbudget.h"
#include "platform/text/codepage.h"
#include "tests/platform/flash/avmasm.h"
#include "tests/platform/flash/stage.h"
#include "tests/platform/flash/swfwriter.h"
#include "tests/platform/gdi/support.h"
#include "tests/platform/media/media_fixture.h"

namespace test_platform_flash_budget {

using swftest::ActionAssembler;
using Lines = std::vector<std::string>;

constexpr long long kWorkBudget = 256LL << 20;
using swftest::kRunSteps;

struct Played {
    Lines traces;
    std::vector<int> loads;
    std::unique_ptr<flash::Player> player;
};

// Plays a movie read under the budget (none: without one), its runs bounded by runSteps;
// its first frame has run.
std::unique_ptr<Played> Play(const swftest::Movie& m, const std::shared_ptr<PLPictureBudget>& budget = nullptr,
                             long runSteps = kRunSteps)
{
    EnsureGuiApp();
    auto bytes = m.Bytes();
    std::string error;
    auto movie = flash::ReadMovie(bytes.data(), bytes.size(), &error, budget);
    EXPECT_TRUE(movie) << error;
    auto out = std::make_unique<Played>();
    if (!movie) return out;
    Played* p = out.get();
    out->player = std::make_unique<flash::Player>(
        movie, nullptr, [p](const std::string& t) { p->traces.push_back(text::Utf8ToGbk(t)); }, nullptr,
        swftest::Limits(runSteps));
    out->player->SetViewSize(200, 100);
    out->player->SetLoadHandler([p](int id, const std::string&, bool, const std::string&) { p->loads.push_back(id); });
    return out;
}

// A version 8 movie of one frame with this script (GBK).
swftest::Movie Scripted(const std::string& gbk, int frames = 1)
{
    swftest::Movie m;
    m.version = 8;
    m.Tag(12, ActionAssembler::Assemble(text::GbkToUtf8(gbk)));
    for (int i = 0; i < frames; ++i) m.ShowFrame();
    return m;
}

// Register r counts from 0 while it is below n; body runs each time.
std::string Loop(int r, long n, const std::string& body, const std::string& label)
{
    const std::string reg = "r:" + std::to_string(r);
    return "push 0\nstoreregister " + std::to_string(r) + "\npop\n" + label + ":\npush " + reg + ", " +
           std::to_string(n) + "\nless2\nnot\nif " + label + "_end\n" + body + "push " + reg +
           "\nincrement\nstoreregister " + std::to_string(r) + "\npop\njump " + label + "\n" + label + "_end:\n";
}

// 70,000 lineTo in one frame: each costs the same whatever the drawing holds, so the
// frame ends at once; the drawing keeps its first 65,536 edges and their bounds.
TEST(FlashHostCalls, SeventyThousandLinesInOneFrameEndAtOnce)
{
    std::string ten;
    for (int i = 0; i < 10; ++i) ten += "push r:2, r:2, 2, r:1, \"lineTo\"\ncallmethod\npop\n";
    auto p = Play(Scripted("push \"_root\"\ngetvariable\nstoreregister 1\npop\n" + Loop(2, 7000, ten, "lines") +
                           "push \"画完\"\ntrace\npush \"_root\"\ngetvariable\npush \"_width\"\ngetmember\ntrace\n"
                           "stop\n"));
    ASSERT_TRUE(p->player);
    // 65,536 edges reach i = 6553 (ten a turn, from the pen's start at the origin).
    EXPECT_EQ(p->traces, (Lines{"画完", "6553"}));
    p->player->Advance();
    EXPECT_EQ(p->traces.size(), 2u);
}

// A text of 2^22 units searched for a needle of 2^15 "课" and a "b": the near miss at every
// place costs a read of each unit, not of the needle at each place (2^37 reads, minutes);
// found needles stand where they should in both directions. Six such searches are honest
// work that a run of a whole share does.
TEST(FlashHostCalls, SearchesForANearMissNeedleReadEachUnitOnce)
{
    const std::string build = "push \"s\", \"课\"\nsetvariable\n" +
                              Loop(2, 22, "push \"s\", \"s\"\ngetvariable\npush \"s\"\ngetvariable\nadd2\nsetvariable\n",
                                   "grow") +
                              "push 32768, 0, 2, \"s\"\ngetvariable\npush \"substr\"\ncallmethod\nstoreregister 2\n"
                              "push \"b\"\nadd2\nstoreregister 3\npop\n";
    auto call = [](const char* method, const char* needle, const char* more = "") {
        return std::string("push ") + needle + ", 1, \"s\"\ngetvariable\npush \"" + method + "\"\ncallmethod\n" + more +
               "trace\n";
    };
    auto p = Play(Scripted(build + call("indexOf", "r:3") + call("lastIndexOf", "r:3") +
                           call("split", "r:3", "push \"length\"\ngetmember\n") + call("indexOf", "r:2") +
                           call("lastIndexOf", "r:2") + call("split", "r:2", "push \"length\"\ngetmember\n") +
                           "push r:3\npush \"length\"\ngetmember\ntrace\nstop\n"),
                  nullptr, flash::avm::kStepBudget);
    ASSERT_TRUE(p->player);
    EXPECT_EQ(p->traces, (Lines{"-1", "-1", "1", "0", std::to_string((1 << 22) - 32768), "129", "32769"}));
}

// Searches and splits of short texts, forwards and backwards, from given places.
TEST(FlashHostCalls, SearchesFindWhatTheyFound)
{
    const struct {
        const char* call;  // arguments pushed last first, then the count
        const char* method;
        const char* expected;
    } cases[] = {
        {"\"件\", 1", "indexOf", "1"},
        {"2, \"件\", 2", "indexOf", "3"},
        {"9, \"件\", 2", "indexOf", "-1"},
        {"\"\", 1", "indexOf", "0"},
        {"\"件\", 1", "lastIndexOf", "3"},
        {"2, \"件\", 2", "lastIndexOf", "1"},
        {"0, \"课件\", 2", "lastIndexOf", "0"},
        {"-1, \"课\", 2", "lastIndexOf", "-1"},
        {"2, \"\", 2", "lastIndexOf", "2"},
        {"\"课件课件课\", 1", "lastIndexOf", "-1"},
        {"\"ab\", 1", "lastIndexOf", "-1"},
    };
    std::string script;
    for (const auto& c : cases)
        script += std::string("push ") + c.call + ", \"课件课件\"\npush \"" + c.method + "\"\ncallmethod\ntrace\n";
    script += "push \"件\", 1, \"课件课件\"\npush \"split\"\ncallmethod\nstoreregister 1\npop\n"
              "push \",\", 1, r:1, \"join\"\ncallmethod\ntrace\nstop\n";
    auto p = Play(Scripted(script));
    ASSERT_TRUE(p->player);
    Lines expected;
    for (const auto& c : cases) expected.push_back(c.expected);
    expected.push_back("课,课,");
    EXPECT_EQ(p->traces, expected);
}

// Parts of a text whose arguments are objects whose valueOf changes case of another text
// (which the machine then keeps converted in place of the first): the parts are of the text.
TEST(FlashHostCalls, PartsOfATextAreOfItWhateverItsArgumentsRun)
{
    const std::string one = "push \"o\", 0, \"Object\"\nnewobject\nsetvariable\npush \"o\"\ngetvariable\n"
                            "push \"valueOf\"\nfunction -\npush 0, \"其他的文字xyz\", \"toUpperCase\"\ncallmethod\npop\n"
                            "push 1\nreturn\nend\nsetmember\n";
    const struct {
        const char* call;  // arguments pushed last first, then the count
        const char* method;
        const char* expected;
    } cases[] = {
        {"o, 1", "substr", "件课件abc"},  {"o, o, 2", "substr", "件"},     {"3, o, 2", "substring", "件课"},
        {"o, 1", "slice", "件课件abc"},   {"o, \"件\", 2", "indexOf", "1"}, {"o, \"课\", 2", "lastIndexOf", "0"},
    };
    std::string script = one;
    for (const auto& c : cases) {
        std::string call = c.call;
        for (size_t at; (at = call.find("o,")) != std::string::npos;) call.replace(at, 2, "\"o\"\ngetvariable\npush ");
        script += std::string("push ") + call + ", \"课件课件abc\"\npush \"" + c.method + "\"\ncallmethod\ntrace\n";
    }
    auto p = Play(Scripted(script + "stop\n"));
    ASSERT_TRUE(p->player);
    Lines expected;
    for (const auto& c : cases) expected.push_back(c.expected);
    EXPECT_EQ(p->traces, expected);
}

// A loop of searches through a text of 2^20 units pays for each: the run ends within the
// step's budget instead of after 10^11 reads, and the next frame runs.
TEST(FlashHostCalls, ALoopOfLongSearchesEndsWithItsBudget)
{
    const std::string build = "push \"s\", \"a\"\nsetvariable\n" +
                              Loop(2, 20, "push \"s\", \"s\"\ngetvariable\npush \"s\"\ngetvariable\nadd2\nsetvariable\n",
                                   "grow");
    swftest::Movie m;
    m.version = 8;
    m.Tag(12, ActionAssembler::Assemble(
                  build + Loop(3, 100000, "push \"b\", 1, \"s\"\ngetvariable\npush \"indexOf\"\ncallmethod\npop\n", "find") +
                  "push \"never\"\ntrace\n"));
    m.ShowFrame();
    m.Tag(12, ActionAssembler::Assemble("push \"next\"\ntrace\nstop\n"));
    m.ShowFrame();
    auto p = Play(m);
    ASSERT_TRUE(p->player);
    EXPECT_TRUE(p->traces.empty());
    p->player->Advance();
    EXPECT_EQ(p->traces, Lines{"next"});
}

// parseFloat reads its text once: a number before 2^20 letters is read at once (trying
// every prefix took a second for 2^18 and never ended for 2^20), and a loop of such calls
// ends with its budget.
TEST(FlashHostCalls, ParseFloatReadsItsTextOnce)
{
    const std::string build = "push \"s\", \"a\"\nsetvariable\n" +
                              Loop(2, 20, "push \"s\", \"s\"\ngetvariable\npush \"s\"\ngetvariable\nadd2\nsetvariable\n",
                                   "grow") +
                              "push \"s\", \"-1.5e2\", \"s\"\ngetvariable\nadd2\nsetvariable\n";
    const std::string parse = "push \"s\"\ngetvariable\npush 1, \"parseFloat\"\ncallfunction\n";
    swftest::Movie m;
    m.version = 8;
    m.Tag(12, ActionAssembler::Assemble(build + parse + "trace\n" + Loop(3, 1000000, parse + "pop\n", "parse") +
                                        "push \"never\"\ntrace\n"));
    m.ShowFrame();
    m.Tag(12, ActionAssembler::Assemble("push \"next\"\ntrace\nstop\n"));
    m.ShowFrame();
    auto p = Play(m);
    ASSERT_TRUE(p->player);
    EXPECT_EQ(p->traces, Lines{"-150"});
    p->player->Advance();
    EXPECT_EQ(p->traces, (Lines{"-150", "next"}));
}

// A text read as a number pays for its length: a loop subtracting 0 from a text of 2^20
// digits ends with its budget (at four steps a turn it ran for minutes), and the next frame runs.
TEST(FlashHostCalls, TextsReadAsNumbersPayForTheirLength)
{
    const std::string build = "push \"s\", \"1\"\nsetvariable\n" +
                              Loop(2, 20, "push \"s\", \"s\"\ngetvariable\npush \"s\"\ngetvariable\nadd2\nsetvariable\n",
                                   "grow");
    swftest::Movie m;
    m.version = 8;
    m.Tag(12, ActionAssembler::Assemble(build + Loop(3, 100000, "push \"s\"\ngetvariable\npush 0\nsubtract\npop\n", "read") +
                                        "push \"never\"\ntrace\n"));
    m.ShowFrame();
    m.Tag(12, ActionAssembler::Assemble("push \"next\"\ntrace\nstop\n"));
    m.ShowFrame();
    auto p = Play(m);
    ASSERT_TRUE(p->player);
    EXPECT_TRUE(p->traces.empty());
    p->player->Advance();
    EXPECT_EQ(p->traces, Lines{"next"});
}

// hitTest against the shape of a drawing of 65,536 edges goes through all of them, and
// pays for it: a loop of 100,000 such tests ends with the run's budget, and the next frame
// runs.
TEST(FlashHostCalls, HitTestsOfALargeDrawingPayForItsEdges)
{
    std::string ten;
    for (int i = 0; i < 10; ++i) ten += "push r:2, r:2, 2, r:1, \"lineTo\"\ncallmethod\npop\n";
    swftest::Movie m;
    m.version = 8;
    m.Tag(12, ActionAssembler::Assemble(
                  text::GbkToUtf8("push 1, \"画\", 2, \"_root\"\ngetvariable\npush \"createEmptyMovieClip\"\ncallmethod\n"
                                  "storeregister 1\npop\npush 16711680, 1, r:1, \"beginFill\"\ncallmethod\npop\n") +
                  Loop(2, 6554, ten, "lines") +
                  Loop(3, 100000, "push true, 5, 5, 3, r:1, \"hitTest\"\ncallmethod\npop\n", "hits") +
                  "push \"never\"\ntrace\n"));
    m.ShowFrame();
    m.Tag(12, ActionAssembler::Assemble("push \"next\"\ntrace\nstop\n"));
    m.ShowFrame();
    auto p = Play(m);
    ASSERT_TRUE(p->player);
    EXPECT_TRUE(p->traces.empty());
    p->player->Advance();
    EXPECT_EQ(p->traces, Lines{"next"});
}

// BitmapData.draw pays for what drawing costs: a clip of ten times the edges, each as tall,
// fits about a tenth as many draws into a run's budget; edges ten times as tall, about a
// tenth as many again.
TEST(FlashHostCalls, DrawsIntoABitmapPayInProportionToTheirEdgesAndRows)
{
    // Draws of a fill of the edges (in tens), each from the top of a square of the side
    // to its bottom or back, into a bitmap of 20 x 20, counted until the budget ends them.
    auto drawsInARun = [](int tens, int side) {
        std::string ten;
        for (int i = 0; i < 10; ++i)
            ten += "push " + std::to_string(i % 2 * side) + ", r:2, 10\nmultiply\npush " + std::to_string(i) +
                   "\nadd2\npush " + std::to_string(20.0 / (tens * 10)) +
                   "\nmultiply\npush 2, r:1, \"lineTo\"\ncallmethod\npop\n";
        swftest::Movie m;
        m.version = 8;
        m.Tag(12, ActionAssembler::Assemble(
                      "push 1, \"d\", 2, \"_root\"\ngetvariable\npush \"createEmptyMovieClip\"\ncallmethod\n"
                      "storeregister 1\npop\npush 16711680, 1, r:1, \"beginFill\"\ncallmethod\npop\n" +
                      Loop(2, tens, ten, "edges") +
                      "push \"clip\", r:1\nsetvariable\npush \"bd\", 20, 20, 2, \"flash\"\ngetvariable\n"
                      "push \"display\"\ngetmember\npush \"BitmapData\"\nnewmethod\nsetvariable\n"
                      "push \"n\", 0\nsetvariable\n"));
        m.ShowFrame();
        m.Tag(12, ActionAssembler::Assemble("again:\npush \"clip\"\ngetvariable\npush 1, \"bd\"\ngetvariable\n"
                                            "push \"draw\"\ncallmethod\npop\npush \"n\", \"n\"\ngetvariable\n"
                                            "increment\nsetvariable\njump again\n"));
        m.ShowFrame();
        m.Tag(12, ActionAssembler::Assemble("push \"n\"\ngetvariable\ntrace\nstop\n"));
        m.ShowFrame();
        auto p = Play(m);
        if (!p->player) return 0.0;
        p->player->Advance();
        p->player->Advance();
        return p->traces.size() == 1 ? std::atof(p->traces[0].c_str()) : 0.0;
    };
    const double few = drawsInARun(10, 2), many = drawsInARun(100, 2), tall = drawsInARun(100, 20);
    ASSERT_GT(tall, 0) << few << " " << many;
    EXPECT_GT(few / many, 5);
    EXPECT_LT(few / many, 15);
    EXPECT_GT(many / tall, 3);
    EXPECT_LT(many / tall, 15);
}

// Array methods pay for each element they move, copy or make, and setting __proto__ for
// each link of the chain it looks along, which goes no further than a lookup would: the
// cost of one call shows as turns of a counting loop fewer than after nothing.
TEST(FlashHostCalls, NativesPayForTheElementsAndLinksTheyTouch)
{
    const std::string array = "push \"a\", 200000, 1, \"Array\"\nnewobject\nsetvariable\n";
    const long idle = swftest::TurnsLeft(array, "");
    const struct {
        const char* call;  // arguments pushed last first, then the count
        const char* method;
    } cases[] = {{"0", "reverse"}, {"0", "shift"}, {"0, 1", "unshift"}, {"0, 1", "slice"},
                 {"1, 0, 2", "splice"}, {"0", "concat"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        const long measured = swftest::TurnsLeft(
            array, std::string("push ") + c.call + ", \"a\"\ngetvariable\npush \"" + c.method + "\"\ncallmethod\npop\n");
        ASSERT_GT(measured, 0);
        EXPECT_GE((idle - measured) * swftest::kStepsPerTurn, 200000 * 9 / 10);
    }
    // A split pays for each piece it makes (it stays in the array until the run ends), not
    // only for the units it reads: 16,384 pieces of "课,".
    const std::string pieces = "push \"t\", \"课,\"\nsetvariable\n" +
                               Loop(2, 14, "push \"t\", \"t\"\ngetvariable\npush \"t\"\ngetvariable\nadd2\nsetvariable\n",
                                    "grow");
    const long unsplit = swftest::TurnsLeft(pieces, "");
    const long split = swftest::TurnsLeft(pieces, "push \",\", 1, \"t\"\ngetvariable\npush \"split\"\ncallmethod\npop\n");
    ASSERT_GT(split, 0);
    EXPECT_GE((unsplit - split) * swftest::kStepsPerTurn, 16384 * 16 * 9 / 10);
    // A chain of 2,000 links, then an object given it as its prototype.
    const std::string chain = "push \"p\", 0, \"Object\"\nnewobject\nsetvariable\npush 0\nstoreregister 2\npop\nbuild:\n"
                              "push \"q\", 0, \"Object\"\nnewobject\nsetvariable\npush \"q\"\ngetvariable\n"
                              "push \"__proto__\", \"p\"\ngetvariable\nsetmember\npush \"p\", \"q\"\ngetvariable\n"
                              "setvariable\npush r:2\nincrement\nstoreregister 2\npush 2000\nless2\nif build\n"
                              "push \"o\", 0, \"Object\"\nnewobject\nsetvariable\n";
    // 200 sets of it, against 200 sets of another member.
    auto sets = [](const char* member) {
        return "push 0\nstoreregister 2\npop\nsets:\npush r:2, 200\nless2\nnot\nif done\npush \"o\"\ngetvariable\n"
               "push \"" + std::string(member) + "\", \"p\"\ngetvariable\nsetmember\npush r:2\nincrement\nstoreregister 2\n"
               "pop\njump sets\ndone:\n";
    };
    const long plain = swftest::TurnsLeft(chain, sets("x"));
    const long linked = swftest::TurnsLeft(chain, sets("__proto__"));
    ASSERT_GT(linked, 0);
    const long links = (plain - linked) * swftest::kStepsPerTurn / 200;
    EXPECT_GE(links, (flash::avm::kMaxChainLinks - static_cast<long>(flash::avm::kFreeLinks)) * 4 / 5);
    EXPECT_LE(links, 2 * flash::avm::kMaxChainLinks);
}

// Reading the characters of one text again and again converts it once: a read of the very
// text kept pays nothing more, a read of another text equal to it pays for comparing the
// two, and neither pays for converting again.
TEST(FlashHostCalls, ReadsOfOneTextsCharactersConvertItOnce)
{
    // s: 32,768 characters; t: a text equal to it, made apart.
    const std::string text = "push \"s\", \"a\"\nsetvariable\npush 0\nstoreregister 2\npop\ngrow:\n"
                             "push \"s\", \"s\"\ngetvariable\npush \"s\"\ngetvariable\nadd2\nsetvariable\n"
                             "push r:2\nincrement\nstoreregister 2\npush 15\nless2\nif grow\n"
                             "push \"t\", \"s\"\ngetvariable\npush \"\"\nadd2\nsetvariable\n";
    auto reads = [](const char* method, const std::vector<const char*>& names) {
        std::string body;
        for (const char* name : names)
            body += "push r:2, 1, \"" + std::string(name) + "\"\ngetvariable\npush \"" + method + "\"\ncallmethod\npop\n";
        return "push 0\nstoreregister 2\npop\nreads:\npush r:2, 200\nless2\nnot\nif done\n" + body +
               "push r:2\nincrement\nstoreregister 2\npop\njump reads\ndone:\n";
    };
    const long compare = static_cast<long>(32768 / flash::avm::kTextBytesPerStep);
    const long convert = static_cast<long>(32768 / flash::avm::kUnitsPerStep);
    for (const char* method : {"charAt", "charCodeAt"}) {
        SCOPED_TRACE(method);
        const long plain = swftest::TurnsLeft(text, reads("valueOf", {"s"}));
        const long read = swftest::TurnsLeft(text, reads(method, {"s"}));
        ASSERT_GT(read, 0);
        const long each = (plain - read) * swftest::kStepsPerTurn / 200;
        EXPECT_LT(each, compare / 2);
        const long plainBoth = swftest::TurnsLeft(text, reads("valueOf", {"s", "t"}));
        const long readBoth = swftest::TurnsLeft(text, reads(method, {"s", "t"}));
        ASSERT_GT(readBoth, 0);
        const long eachPair = (plainBoth - readBoth) * swftest::kStepsPerTurn / 200;
        EXPECT_GE(eachPair, compare / 2);
        EXPECT_LT(eachPair, convert / 4);
    }
}

// A movie building a text of 20,000 characters and reading it back one character at a
// time in one block, as an author writes it, keeps within the script's memory: a text
// replaced by a longer one is no longer held.
TEST(FlashHostCalls, BuildingAndReadingALongTextStayWithinMemory)
{
    const std::string make = "push \"t\", \"\"\nsetvariable\n" +
                             Loop(2, 20000, "push \"t\", \"t\"\ngetvariable\npush \"字\"\nadd2\nsetvariable\n", "make");
    for (const char* method : {"charAt", "charCodeAt"}) {
        SCOPED_TRACE(method);
        const std::string read = "push \"n\", 0\nsetvariable\n" +
                                 Loop(2, 20000,
                                      "push \"c\", r:2, 1, \"t\"\ngetvariable\npush \"" + std::string(method) +
                                          "\"\ncallmethod\nsetvariable\npush \"n\", \"n\"\ngetvariable\nincrement\n"
                                          "setvariable\n",
                                      "read");
        auto p = Play(Scripted(make + read + "push \"n\"\ngetvariable\ntrace\npush \"c\"\ngetvariable\ntrace\nstop\n"),
                      std::make_shared<PLPictureBudget>(kWorkBudget), flash::avm::kStepBudget);
        ASSERT_TRUE(p->player);
        for (int frame = 0; frame < 20 && p->traces.empty(); ++frame) p->player->Advance();
        const std::string last = std::string(method) == "charAt" ? "字" : "23383";
        EXPECT_EQ(p->traces, (Lines{"20000", last}));
    }
}

// The variable x set to head, the piece doubled the times given, and tail.
std::string Document(const std::string& head, const std::string& piece, int doublings, const std::string& tail)
{
    return "push \"x\", \"" + piece + "\"\nsetvariable\n" +
           Loop(2, doublings, "push \"x\", \"x\"\ngetvariable\npush \"x\"\ngetvariable\nadd2\nsetvariable\n", "grow") +
           "push \"x\", \"" + head + "\", \"x\"\ngetvariable\nadd2\npush \"" + tail + "\"\nadd2\nsetvariable\n";
}

const char kReadX[] = "push \"x\"\ngetvariable\npush 1, \"XML\"\nnewobject\npop\n";

// Reading XML pays for what it reads and makes: the bytes of a tag (a long name, a comment,
// an attribute's value) as a text read unit by unit, each node for the objects and
// properties it is made of, each attribute as a member set, each '&' and each character
// reference as it is looked at. A document's cost shows as turns
// of a counting loop fewer than after nothing.
TEST(FlashHostCalls, ReadingXmlPaysForItsBytesNodesAndAttributes)
{
    const long units = 3L << 18;  // bytes of a character of three, doubled 18 times
    const struct {
        const char* what;
        std::string setup;
        long steps;  // at least
    } cases[] = {
        {"a long name", Document("<", "名", 18, "/>"), units / 8 * 9 / 10},
        {"a long comment", Document("<!--", "注", 18, "-->"), units / 8 * 9 / 10},
        {"a long attribute value", Document("<a 名='", "值", 18, "'/>"), units / 8 * 9 / 10},
        {"1,024 elements", Document("<表>", "<项/>", 10, "</表>"), 1024L * 200},
        {"4,096 attributes", Document("<a", " 名='1'", 12, "/>"), 4096L * 40},
        {"65,536 character references", Document("<a 名='", "&#20013;", 16, "'/>"), 65536L * 8},
        {"2^20 ampersands", Document("<a 名='", "&", 20, "'/>"), (1L << 20) * 9 / 10},
    };
    const long idle = swftest::IdleTurns();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const long measured = swftest::TurnsLeft(c.setup, kReadX);
        ASSERT_GT(measured, 0);
        EXPECT_GE((idle - measured) * swftest::kStepsPerTurn, c.steps);
    }
}

// A loop reading documents of 4,096 elements for good is stopped by its step budget before
// the nodes it makes fill the heap, and the next frame runs.
TEST(FlashHostCalls, ALoopReadingXmlEndsWithItsBudget)
{
    swftest::Movie m;
    m.version = 8;
    m.Tag(12, ActionAssembler::Assemble(text::GbkToUtf8(Document("<表>", "<项/>", 12, "</表>") + "forever:\n" + kReadX +
                                                         "jump forever\n")));
    m.ShowFrame();
    m.Tag(12, ActionAssembler::Assemble("push \"next\"\ntrace\nstop\n"));
    m.ShowFrame();
    EnsureGuiApp();
    auto bytes = m.Bytes();
    std::string error;
    auto movie = flash::ReadMovie(bytes.data(), bytes.size(), &error);
    ASSERT_TRUE(movie) << error;
    Lines traces, stops;
    flash::ScriptLimits limits = swftest::Limits();
    limits.stopped = [&stops](const std::string& text) { stops.push_back(text); };
    flash::Player player(movie, nullptr, [&traces](const std::string& t) { traces.push_back(t); }, nullptr, limits);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_NE(stops[0].find("ran too long"), std::string::npos) << stops[0];
    player.Advance();
    EXPECT_EQ(traces, Lines{"next"});
}

// Text a run keeps in variables past the most its movie kept before is charged as it grows
// (it lands in fresh pages): copies of a text of 1 MiB kept under names of their own stop the
// run, the same copies kept under one name, each replacing the last, do not.
TEST(FlashHostCalls, TextARunKeepsPaysForItsGrowth)
{
    const std::string make = "push \"s\", \"x\"\nsetvariable\n" +
                             Loop(1, 20, "push \"s\", \"s\"\ngetvariable\npush \"s\"\ngetvariable\nadd2\nsetvariable\n", "dbl");
    const struct {
        const char* name;
        bool ownNames;
        bool finishes;
    } cases[] = {{"k", false, true}, {"k", true, false}, {"键", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.ownNames ? " own names" : " one name"));
        const std::string name = "push \"" + std::string(c.name) + "\"\n" + (c.ownNames ? "push r:2\nadd2\n" : "");
        const std::string keep = Loop(2, 32, name + "push \"s\"\ngetvariable\npush r:2\nadd2\nsetvariable\n", "keep");
        auto p = Play(Scripted(make + keep + "push \"done\"\ntrace\nstop\n"), nullptr, 2000000);
        ASSERT_TRUE(p->player);
        EXPECT_EQ(p->traces, c.finishes ? Lines{"done"} : Lines{});
    }
}

// A load started costs the player its request, transfer and arrival: a run asking for a
// hundred thousand loads ends after the few its budget pays for.
TEST(FlashHostCalls, LoadsPayForWhatTheyCost)
{
    auto p = Play(Scripted(Loop(2, 100000,
                                "push 0, \"LoadVars\"\nnewobject\nstoreregister 1\npop\n"
                                "push \"a.txt\", 1, r:1, \"load\"\ncallmethod\npop\n",
                                "loads")));
    ASSERT_TRUE(p->player);
    EXPECT_GT(p->loads.size(), 0u);
    EXPECT_LE(p->loads.size(), static_cast<size_t>(kRunSteps / flash::avm::kLoadSteps + 1));
}

// A movie of four 4096 x 4096 bitmaps (256 MiB decoded) in a few KB.
std::vector<uint8_t> BitmapBomb(const std::string& gbkScript = "")
{
    swftest::Movie m;
    m.version = 8;
    swftest::DefineBitmapBombs(m);
    if (!gbkScript.empty()) m.Tag(12, ActionAssembler::Assemble(text::GbkToUtf8(gbkScript)));
    m.ShowFrame();
    return m.Bytes('C');
}

// A grey JPEG of 16 x 16 pixels, baseline or progressive.
std::vector<uint8_t> SmallJpeg(bool progressive)
{
    jpeg_compress_struct info;
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &mem, &size);
    info.image_width = 16, info.image_height = 16;
    info.input_components = 3, info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    if (progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(16 * 3, 0x80);
    for (int y = 0; y < 16; ++y) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> out(mem, mem + size);
    free(mem);
    return out;
}

// The JPEG with its frame header saying width x height: its data then runs out early,
// which decoders fill in.
std::vector<uint8_t> Declaring(std::vector<uint8_t> jpeg, int width, int height)
{
    for (size_t at = 2; at + 9 <= jpeg.size(); at += 2 + (jpeg[at + 2] << 8 | jpeg[at + 3])) {
        if (jpeg[at] != 0xFF) break;
        if (jpeg[at + 1] == 0xC0 || jpeg[at + 1] == 0xC2) {
            jpeg[at + 5] = uint8_t(height >> 8), jpeg[at + 6] = uint8_t(height);
            jpeg[at + 7] = uint8_t(width >> 8), jpeg[at + 8] = uint8_t(width);
            break;
        }
    }
    return jpeg;
}

// JPEG bitmaps are measured by the frame header libjpeg reads, before anything of their size
// is made: the pixels (and a progressive picture's whole-image coefficients, 48 MiB at 4096
// x 4096 in 4:2:0) must be left in the work's budget, or the bitmap is refused and not
// drawn. Bytes that look like a small frame header inside an APP1 segment do not count.
TEST(FlashMemory, JpegBitmapsAreMeasuredBeforeTheyAreDecoded)
{
    constexpr long long kPixels = 4096LL * 4096 * 4, kMiB = 1LL << 20;
    const std::vector<uint8_t> baseline = Declaring(SmallJpeg(false), 4096, 4096);
    const std::vector<uint8_t> progressive = Declaring(SmallJpeg(true), 4096, 4096);
    std::vector<uint8_t> disguised = baseline;
    const uint8_t app1[] = {0xFF, 0xE1, 0x00, 0x13, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x10,
                            0x00, 0x10, 0x03, 0x01, 0x22, 0x00, 0x02, 0x11, 0x01, 0x03};
    disguised.insert(disguised.begin() + 2, std::begin(app1), std::end(app1));
    const std::vector<uint8_t> huge = Declaring(SmallJpeg(false), 65535, 65535);
    const struct {
        const char* name;
        const std::vector<uint8_t>& jpeg;
        long long budget;
        bool kept;
        const char* skip;
    } cases[] = {
        {"baseline", baseline, 80 * kMiB, true, nullptr},
        {"baseline without room", baseline, 60 * kMiB, false, "bitmaps beyond the memory limit"},
        {"progressive", progressive, 120 * kMiB, true, nullptr},
        {"progressive without room for its coefficients", progressive, 80 * kMiB, false,
         "bitmaps beyond the memory limit"},
        {"small header in APP1", disguised, 32 * kMiB, false, "bitmaps beyond the memory limit"},
        {"65535 x 65535", huge, 256 * kMiB, false, "damaged bitmaps"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_LT(c.jpeg.size(), 2048u);
        swftest::Movie m;
        m.version = 8;
        m.Jpeg(21, 1, c.jpeg);
        m.ShowFrame();
        const std::vector<uint8_t> bytes = m.Bytes();
        auto budget = std::make_shared<PLPictureBudget>(c.budget);
        std::string error;
        auto movie = flash::ReadMovie(bytes.data(), bytes.size(), &error, budget);
        ASSERT_TRUE(movie) << error;
        const long long file = c.budget - budget->Left() - (c.kept ? kPixels : 0);
        EXPECT_EQ(file, static_cast<long long>(bytes.size()) - 8);
        EXPECT_EQ(movie->characters.count(1), c.kept ? 1u : 0u);
        if (c.kept) {
            EXPECT_EQ(movie->characters.at(1).bitmap->width, 4096);
            EXPECT_EQ(movie->characters.at(1).bitmap->height, 4096);
        }
        if (c.skip) {
            EXPECT_EQ(movie->skipped[c.skip], 1);
        }
        movie.reset();
        EXPECT_EQ(budget->Left(), c.budget);
    }
}

// Twelve movies read under one work's budget hold no more than it together: the first
// keeps three of its bitmaps, the others none; all of it comes back when they go.
TEST(FlashMemory, BitmapsOfAllMoviesShareTheWorksBudget)
{
    const std::vector<uint8_t> bomb = BitmapBomb();
    auto budget = std::make_shared<PLPictureBudget>(kWorkBudget);
    std::vector<std::shared_ptr<flash::Movie>> movies;
    for (int i = 0; i < 12; ++i) {
        std::string error;
        movies.push_back(flash::ReadMovie(bomb.data(), bomb.size(), &error, budget));
        ASSERT_TRUE(movies.back()) << error;
        EXPECT_GE(budget->Left(), 0);
    }
    EXPECT_EQ(movies[0]->skipped["bitmaps beyond the memory limit"], 1);
    for (int i = 1; i < 12; ++i) EXPECT_EQ(movies[i]->skipped["bitmaps beyond the memory limit"], 4) << i;
    EXPECT_LT(budget->Left(), 64LL << 20);
    movies.clear();
    EXPECT_EQ(budget->Left(), kWorkBudget);
}

// A movie takes its share of the work's budget for its length before its body is made: one
// the work has no room for is refused as such whatever its data holds (damaged data is never
// inflated), and one whose file gives no length is refused as its body outgrows the room.
// What fits holds its length, and all of it comes back.
TEST(FlashMemory, AMovieWithoutRoomIsRefusedBeforeItIsInflated)
{
    swftest::Movie m;
    m.version = 8;
    std::vector<uint8_t> block(6u << 20, 0x17);  // pops
    block.back() = 0;
    m.Tag(12, block);
    m.ShowFrame();
    struct Case {
        const char* name;
        char compression;
        bool noLength, damaged;
    };
    const Case cases[] = {
        {"zlib", 'C', false, false}, {"zlib, damaged", 'C', false, true}, {"zlib, no length", 'C', true, false},
        {"LZMA", 'Z', false, false}, {"LZMA, damaged", 'Z', false, true}, {"LZMA, no length", 'Z', true, false},
        {"uncompressed", 'F', false, false},
    };
    constexpr long long kSmall = 4LL << 20, kRoom = 32LL << 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = m.Bytes(c.compression);
        if (c.noLength) std::fill(bytes.begin() + 4, bytes.begin() + 8, 0);
        if (c.damaged) std::fill(bytes.begin() + 24, bytes.end(), 0xA5);
        auto small = std::make_shared<PLPictureBudget>(kSmall);
        std::string error;
        EXPECT_FALSE(flash::ReadMovie(bytes.data(), bytes.size(), &error, small));
        EXPECT_EQ(error, "the work's memory is spent");
        EXPECT_EQ(small->Left(), kSmall);
        if (c.damaged) continue;
        auto room = std::make_shared<PLPictureBudget>(kRoom);
        auto movie = flash::ReadMovie(bytes.data(), bytes.size(), &error, room);
        ASSERT_TRUE(movie) << error;
        EXPECT_EQ(kRoom - room->Left(), static_cast<long long>(movie->length) - 8);
        EXPECT_GT(movie->length, 6u << 20);
        movie.reset();
        EXPECT_EQ(room->Left(), kRoom);
    }
}

// A movie is read a slice at a time: with no units only as far as its frame rate, then a
// slice of about what it is given, an LZMA stream's bytes costing more than a zlib
// stream's; read so, it is the movie read at once.
TEST(FlashMemory, AMovieIsReadASliceAtATime)
{
    swftest::Movie m;
    m.version = 8;
    m.rate = 24;
    std::vector<uint8_t> block{0x07, 0x00};  // stop, and bytes that never run
    block.resize(6u << 20, 0x5A);
    m.Tag(12, block);
    m.ShowFrame();
    long long costs[3] = {};
    int c = 0;
    for (char compression : {'F', 'C', 'Z'}) {
        SCOPED_TRACE(compression);
        const std::vector<uint8_t> bytes = m.Bytes(compression);
        flash::MovieReading reading(bytes.data(), bytes.size());
        reading.Advance(0);
        EXPECT_EQ(reading.FrameRate(), 24);
        EXPECT_FALSE(reading.Done());
        int slices = 0;
        long long& cost = costs[c++];
        while (!reading.Done() && slices < 1000) {
            cost += reading.Advance(1 << 20);
            ++slices;
        }
        EXPECT_GE(slices, 6);
        std::string error;
        const auto movie = reading.Take(&error);
        ASSERT_TRUE(movie) << error;
        const auto once = flash::ReadMovie(bytes.data(), bytes.size(), &error);
        ASSERT_TRUE(once) << error;
        ASSERT_EQ(movie->main.frames.size(), 1u);
        ASSERT_EQ(movie->main.frames[0].tags.size(), once->main.frames[0].tags.size());
        EXPECT_EQ(*movie->main.frames[0].tags[0].code, block);
        EXPECT_EQ(movie->frameRate, 24);
        EXPECT_EQ(movie->length, once->length);
        EXPECT_GE(cost, 2LL * static_cast<long long>(block.size()));  // made, then parsed
    }
    EXPECT_GT(costs[2], costs[1]);
}

// loadMovieNum of the bomb into twelve levels: the loaded movies take from the budget the
// main movie was read under; every level plays, and the main timeline goes on.
TEST(FlashMemory, MoviesLoadedIntoLevelsShareTheWorksBudget)
{
    std::string loads;
    for (int level = 1; level <= 12; ++level)
        loads += "push \"炸弹.swf\", \"_level" + std::to_string(level) + "\"\ngeturl2 0\n";
    const std::vector<uint8_t> bomb = BitmapBomb("push \"层\"\ntrace\nstop\n");
    auto budget = std::make_shared<PLPictureBudget>(kWorkBudget);
    auto p = Play(Scripted(loads + "stop\n", 1), budget);
    ASSERT_TRUE(p->player);
    p->player->Advance();
    ASSERT_EQ(p->loads.size(), 12u);
    for (int id : p->loads) p->player->LoadDone(id, true, bomb);
    p->player->Advance();
    EXPECT_EQ(p->traces, Lines(12, "层"));
    EXPECT_GE(budget->Left(), 0);
    EXPECT_LT(budget->Left(), 64LL << 20);
    p.reset();
    EXPECT_EQ(budget->Left(), kWorkBudget);
}

// A body longer than a string may be never reaches onData: it hears undefined, as for a
// failed load. The player asks for no more than that of text loads.
TEST(FlashMemory, TextLoadsEndAtTheStringLimit)
{
    auto p = Play(Scripted("push \"v\", 0, \"LoadVars\"\nnewobject\nsetvariable\npush \"v\"\ngetvariable\n"
                           "push \"onData\"\nfunction - d\npush \"d\"\ngetvariable\ntypeof\ntrace\nend\nsetmember\n"
                           "push \"大.txt\", 1, \"v\"\ngetvariable\npush \"load\"\ncallmethod\npop\nstop\n"));
    ASSERT_TRUE(p->player);
    p->player->Advance();
    ASSERT_EQ(p->loads.size(), 1u);
    EXPECT_EQ(p->player->LoadLimit(p->loads[0]), size_t{1} << 24);
    p->player->LoadDone(p->loads[0], true, std::vector<uint8_t>((size_t{1} << 24) + 1, 'x'));
    p->player->Advance();
    EXPECT_EQ(p->traces, Lines{"undefined"});
}

// LoadVars objects each loading one variable with an 8.4 MB name: the script heap counts
// the names it keeps (as set and as keys), so the loads past its text limit fail before
// their variables are made, and a small load afterwards still decodes. One load arrives a
// frame: ten in one frame come near the frame's second of the processor on a loaded machine.
TEST(FlashMemory, LoadedVariableNamesStopAtTheScriptHeap)
{
    std::string source;
    for (int i = 0; i <= 10; ++i) {
        const std::string o = "\"变量" + std::to_string(i) + "\"";
        source += "push " + o + ", 0, \"LoadVars\"\nnewobject\nsetvariable\n"
                  "push " + o + "\ngetvariable\npush \"onLoad\"\nfunction - ok\n"
                  "push \"ok\"\ngetvariable\npush \" \"\nadd2\npush \"this\"\ngetvariable\npush \"好\"\ngetmember\nadd2\n"
                  "trace\nend\nsetmember\n"
                  "push \"名单.txt\", 1, " + o + "\ngetvariable\npush \"load\"\ncallmethod\npop\n";
    }
    auto p = Play(Scripted(source + "stop\n"));
    ASSERT_TRUE(p->player);
    p->player->Advance();
    ASSERT_EQ(p->loads.size(), 11u);
    std::string longName;
    for (int i = 0; i < 2800000; ++i) longName += "\xE5\x90\x8D";  // 名
    const std::string body = longName + "=1";
    for (int i = 0; i < 10; ++i) {
        p->player->LoadDone(p->loads[i], true, std::vector<uint8_t>(body.begin(), body.end()));
        p->player->Advance();
    }
    const std::string small = text::GbkToUtf8("好=中");
    p->player->LoadDone(p->loads[10], true, std::vector<uint8_t>(small.begin(), small.end()));
    p->player->Advance();
    Lines expected(7, "true undefined");
    expected.insert(expected.end(), 3, "false undefined");
    expected.push_back("true 中");
    EXPECT_EQ(p->traces, expected);
}

// Pushing a 2 MB string onto an array a hundred times: the elements' text counts in the
// script heap as it is added, so the run ends when the heap is full; the next frame plays.
TEST(FlashMemory, ArrayElementsStopAtTheScriptHeap)
{
    std::string doubling = "push \"长\", \"x\"\nsetvariable\n";
    for (int i = 0; i < 21; ++i) doubling += "push \"长\", \"长\"\ngetvariable\npush \"长\"\ngetvariable\nadd2\nsetvariable\n";
    const std::string pushes =
        Loop(1, 100, "push \"长\"\ngetvariable\npush 1, \"表\"\ngetvariable\npush \"push\"\ncallmethod\npop\n", "pushes");
    swftest::Movie m;
    m.version = 8;
    m.Tag(12, ActionAssembler::Assemble(text::GbkToUtf8(
                  doubling + "push \"表\", 0, \"Array\"\nnewobject\nsetvariable\n" + pushes + "push \"all pushed\"\ntrace\n")));
    m.ShowFrame();
    m.Tag(12, ActionAssembler::Assemble(text::GbkToUtf8("push \"表\"\ngetvariable\npush \"length\"\ngetmember\ntrace\nstop\n")));
    m.ShowFrame();
    auto p = Play(m);
    ASSERT_TRUE(p->player);
    p->player->Advance();
    p->player->Advance();
    ASSERT_EQ(p->traces.size(), 1u);
    const int length = std::atoi(p->traces[0].c_str());
    EXPECT_GE(length, 56);
    EXPECT_LE(length, 64);
}

// MP3 frame headers tell the length a sound decodes to before it is decoded.
TEST(FlashMemory, Mp3HeadersTellTheDecodedLength)
{
    const std::vector<uint8_t> mp3 = zvtest::MakeSound(zvtest::SoundKind::Mp3, 2000);
    if (mp3.empty()) GTEST_SKIP() << "no MP3 encoder";
    zvmedia::Pcm pcm;
    ASSERT_TRUE(zvmedia::DecodeSound(mp3.data(), mp3.size(), pcm));
    EXPECT_NEAR(static_cast<double>(flash::Mp3Frames(mp3.data(), mp3.size())), static_cast<double>(pcm.Frames()),
                2 * 1152);
    const uint8_t noise[] = {0xFF, 0xFB, 0x90, 0x00, 'I', 'D', '3'};
    EXPECT_EQ(flash::Mp3Frames(noise, sizeof noise), 0u);
    EXPECT_EQ(flash::Mp3Frames(nullptr, 0), 0u);
}

// Frame headers are counted past a break in the frames, as the decoder goes on past it; a
// decode is cut where it was told to end.
TEST(FlashMemory, Mp3HeadersAreCountedPastABreak)
{
    const std::vector<uint8_t> mp3 = zvtest::MakeSound(zvtest::SoundKind::Mp3, 2000);
    if (mp3.empty()) GTEST_SKIP() << "no MP3 encoder";
    std::vector<uint8_t> broken = mp3;
    broken.insert(broken.end(), {0x00, 0xFF, 0x12});
    broken.insert(broken.end(), mp3.begin(), mp3.end());
    const uint64_t one = flash::Mp3Frames(mp3.data(), mp3.size());
    const uint64_t counted = flash::Mp3Frames(broken.data(), broken.size());
    EXPECT_NEAR(static_cast<double>(counted), 2.0 * static_cast<double>(one), 1152);
    zvmedia::Pcm pcm;
    ASSERT_TRUE(zvmedia::DecodeSound(broken.data(), broken.size(), pcm));
    EXPECT_GT(pcm.Frames(), one + 44100);
    EXPECT_LE(pcm.Frames(), counted);
    zvmedia::Pcm cut;
    ASSERT_TRUE(zvmedia::DecodeSound(broken.data(), broken.size(), cut, one));
    EXPECT_EQ(cut.Frames(), one);
}

// A 30-minute MP3 (about 29 MB), made once; empty without an encoder.
const std::vector<uint8_t>& LongMp3()
{
    static const std::vector<uint8_t> mp3 = zvtest::MakeSound(zvtest::SoundKind::Mp3, 30 * 60 * 1000);
    return mp3;
}

// A movie whose stream sound is an MP3 in four blocks, one a frame, each frame tracing its
// number.
swftest::Movie Mp3StreamMovie(const std::vector<uint8_t>& mp3)
{
    swftest::Movie m;
    m.version = 8;
    m.rate = 12;
    const uint8_t format = 2 << 4 | 3 << 2 | 1 << 1;  // MP3, 44 kHz, 16 bits, mono
    m.Tag(45, {format, format, 0x80, 0x04});
    for (size_t f = 0; f < 4; ++f) {
        swftest::Bits block;
        block.U16(1152), block.U16(0);
        block.Raw(std::vector<uint8_t>(mp3.begin() + static_cast<long>(mp3.size() * f / 4),
                                       mp3.begin() + static_cast<long>(mp3.size() * (f + 1) / 4)));
        m.Tag(19, block.bytes);
        m.Tag(12, ActionAssembler::Assemble(text::GbkToUtf8("push \"帧" + std::to_string(f) + "\"\ntrace")));
        m.ShowFrame();
    }
    return m;
}

bool StreamPlays(const flash::Player& player)
{
    for (const auto& s : player.Sounds())
        if (s.soundId == 0) return true;
    return false;
}

// The frames samples of every codec decode to are known from their length before they are
// decoded, never fewer than decode; an event sound of 8-bit PCM at 5.5 kHz whose 10 MB
// decode to 30 minutes (317 MB) is refused in a work of 256 MiB, and the movie plays on.
TEST(FlashMemory, SoundsOfEveryCodecAreMeasuredBeforeTheyAreDecoded)
{
    std::vector<uint8_t> noise(40000);
    uint32_t seed = 12345;
    for (uint8_t& b : noise) b = static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 24);
    const struct {
        const char* name;
        flash::SoundFormat format;
        uint8_t adpcmBits;  // first byte's top bits: code size - 2
    } cases[] = {
        {"16-bit stereo PCM at 44 kHz", {flash::SoundFormat::PcmLittle, 3, true, true}, 0},
        {"8-bit mono PCM at 5.5 kHz", {flash::SoundFormat::PcmNative, 0, false, false}, 0},
        {"2-bit mono ADPCM at 11 kHz", {flash::SoundFormat::Adpcm, 1, true, false}, 0},
        {"4-bit stereo ADPCM at 22 kHz", {flash::SoundFormat::Adpcm, 2, true, true}, 2},
        {"5-bit mono ADPCM at 44 kHz", {flash::SoundFormat::Adpcm, 3, true, false}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> data = noise;
        data[0] = static_cast<uint8_t>((data[0] & 0x3F) | c.adpcmBits << 6);
        const uint64_t measured = flash::SoundFrames(c.format, data.data(), data.size());
        zvmedia::Pcm pcm;
        ASSERT_TRUE(flash::DecodeSoundData(c.format, data.data(), data.size(), &pcm));
        EXPECT_LE(pcm.Frames(), measured);
        EXPECT_GE(pcm.Frames(), measured - measured / 50);
    }

    swftest::Movie m;
    m.version = 8;
    swftest::Bits sound;
    sound.U16(1), sound.U8(0 << 4 | 0 << 2 | 0 << 1 | 0), sound.U32(10000000);
    sound.Raw(std::vector<uint8_t>(10000000, 0x90));
    m.Tag(14, sound.bytes);
    m.Tag(15, {1, 0, 0});  // StartSound of sound 1
    m.Tag(12, ActionAssembler::Assemble(text::GbkToUtf8("push \"响了\"\ntrace\nstop")));
    m.ShowFrame();
    auto budget = std::make_shared<PLPictureBudget>(kWorkBudget);
    auto p = Play(m, budget);
    ASSERT_TRUE(p->player);
    EXPECT_TRUE(p->player->Sounds().empty());
    EXPECT_EQ(p->traces, Lines{"响了"});
    EXPECT_EQ(budget->Left(), kWorkBudget - static_cast<long long>(m.Bytes().size()) + 8);
}

// A movie whose stream sound is a 30-minute MP3 (317 MB decoded) in a work of 256 MiB: the
// stream is measured by its frame headers and refused before it is decoded, and the movie
// plays on without it; a two-second stream plays, its samples held in the budget.
TEST(FlashMemory, Mp3StreamsAreMeasuredBeforeTheyAreDecoded)
{
    const std::vector<uint8_t>& mp3 = LongMp3();
    const std::vector<uint8_t> short_ = zvtest::MakeSound(zvtest::SoundKind::Mp3, 2000);
    if (mp3.empty() || short_.empty()) GTEST_SKIP() << "no MP3 encoder";
    auto budget = std::make_shared<PLPictureBudget>(kWorkBudget);
    auto p = Play(Mp3StreamMovie(mp3), budget);
    ASSERT_TRUE(p->player);
    const long long afterMovie = budget->Left();
    EXPECT_FALSE(StreamPlays(*p->player));
    for (int i = 0; i < 3; ++i) p->player->Advance();
    EXPECT_EQ(p->traces, (Lines{"帧0", "帧1", "帧2", "帧3"}));
    EXPECT_EQ(budget->Left(), afterMovie);

    auto q = Play(Mp3StreamMovie(short_), budget);
    ASSERT_TRUE(q->player);
    const long long afterShort = budget->Left();
    EXPECT_TRUE(StreamPlays(*q->player));
    q->player.reset();
    EXPECT_GT(budget->Left(), afterShort + 2 * 44100 * 4 - 1152 * 8);
    q.reset();
    p.reset();
    EXPECT_EQ(budget->Left(), kWorkBudget);
}

// Four loadSound of a 30-minute MP3 (317 MB decoded each) in a work of 256 MiB, streaming
// or not: each is refused before it is decoded, and the movie goes on; a short sound still
// loads, its samples held in the budget.
TEST(FlashMemory, LoadedSoundsTakeFromTheWorksBudget)
{
    const std::vector<uint8_t>& mp3 = LongMp3();
    const std::vector<uint8_t> bell = zvtest::MakeSound(zvtest::SoundKind::Mp3, 500);
    if (mp3.empty() || bell.empty()) GTEST_SKIP() << "no MP3 encoder";
    std::string script;
    for (int i = 0; i < 5; ++i) {
        const std::string s = "push \"s" + std::to_string(i) + "\"\ngetvariable\n";
        script += "push \"s" + std::to_string(i) + "\", 0, \"Sound\"\nnewobject\nsetvariable\n" + s +
                  "push \"onLoad\"\nfunction - ok\npush \"ok\"\ngetvariable\ntrace\nend\nsetmember\n"
                  "push " + (i % 2 ? "true" : "false") + ", \"讲解.mp3\", 2\n" + s +
                  "push \"loadSound\"\ncallmethod\npop\n";
    }
    auto budget = std::make_shared<PLPictureBudget>(kWorkBudget);
    auto p = Play(Scripted(script + "stop\n"), budget);
    ASSERT_TRUE(p->player);
    const long long afterMovie = budget->Left();
    p->player->Advance();
    ASSERT_EQ(p->loads.size(), 5u);
    EXPECT_EQ(p->player->LoadLimit(p->loads[0]), size_t{64} << 20);
    for (size_t i = 0; i < 5; ++i) p->player->LoadDone(p->loads[i], true, i < 4 ? mp3 : bell);
    p->player->Advance();
    EXPECT_EQ(p->traces, (Lines{"false", "false", "false", "false", "true"}));
    EXPECT_LT(budget->Left(), afterMovie);
    EXPECT_GT(budget->Left(), afterMovie - (1LL << 20));
    p.reset();
    EXPECT_EQ(budget->Left(), kWorkBudget);
}

}  // namespace test_platform_flash_budget
