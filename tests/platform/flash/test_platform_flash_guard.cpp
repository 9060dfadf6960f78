// Every way the player enters a movie's scripts (frame and clip actions, event methods and
// their getters, intervals and timeouts, watchers, getters and conversions of bound
// variables, input listeners, focus, loads, streams) passes one guard: a handler that runs
// past its budget, or past the heap, ends, and only it; the movie plays on. A handler the
// budget stopped (an interval, a timeout, an event method) does not run again by itself.
// FLV metadata is made from what the file holds, within bounds, in the run that hears it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/flash/flv.h"
#include "platform/flash/swfplayer.h"
#include "platform/text/codepage.h"
#include "tests/platform/flash/avmasm.h"
#include "tests/platform/flash/stage.h"
#include "tests/platform/flash/swfwriter.h"

namespace test_platform_flash_guard {

using swftest::ActionAssembler;
using swftest::LoadingPlayed;
using Lines = std::vector<std::string>;

// A function that traces "in" and then never ends.
const std::string kEndless = "function -\npush \"in\"\ntrace\ntop:\njump top\nend\n";

std::string Global(const std::string& name) { return "push \"" + name + "\"\ngetvariable\n"; }

// obj.name = value, the value's code given.
std::string SetMember(const std::string& obj, const std::string& name, const std::string& value)
{
    return Global(obj) + "push \"" + name + "\"\n" + value + "setmember\n";
}

// obj.addProperty(name, getter, null).
std::string Getter(const std::string& obj, const std::string& name, const std::string& getter)
{
    return "push null\n" + getter + "push \"" + name + "\", 3\n" + Global(obj) +
           "push \"addProperty\"\ncallmethod\npop\n";
}

std::string NewObject(const std::string& name, const std::string& ctor, const std::string& args = "0")
{
    return "push \"" + name + "\", " + args + ", \"" + ctor + "\"\nnewobject\nsetvariable\n";
}

// _root.createTextField("t", 1, 0, 0, 100, 20) bound to the variable v.
const std::string kBoundField = "push 20, 100, 0, 0, 1, \"t\", 6\n" + Global("_root") +
                                "push \"createTextField\"\ncallmethod\npop\n" + SetMember("t", "variable", "push \"v\"\n");

// A movie whose first frame sets up the handler, then five frames that trace "tick".
std::unique_ptr<LoadingPlayed> PlayWith(const std::string& setup)
{
    swftest::Movie m;
    m.rate = 10;
    m.Tag(12, ActionAssembler::Assemble(text::GbkToUtf8(setup)));
    m.ShowFrame();
    for (int i = 0; i < 5; ++i) {
        m.Tag(12, ActionAssembler::Assemble(std::string("push \"tick\"\ntrace\n") + (i == 4 ? "stop\n" : "")));
        m.ShowFrame();
    }
    return swftest::PlayLoading(m);
}

size_t Count(const Lines& lines, const std::string& line)
{
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

TEST(FlashGuard, EveryEntryIntoTheScriptsEndsItsRunAndTheMoviePlaysOn)
{
    using Trigger = std::function<void(LoadingPlayed&)>;
    const Trigger none = [](LoadingPlayed&) {};
    struct Row {
        const char* entry;
        std::string setup;
        Trigger trigger;
    };
    const std::string typed = "push \"v\", \"a\"\nsetvariable\n" + kBoundField + SetMember("t", "type", "push \"input\"\n") + kEndless +
                              "push \"v\", 2\n" + Global("_root") + "push \"watch\"\ncallmethod\npop\n" +
                              "push \"t\", 1\n" + Global("Selection") + "push \"setFocus\"\ncallmethod\npop\n";
    const std::vector<Row> rows = {
        {"frame actions", "push \"in\"\ntrace\ntop:\njump top\n", none},
        {"an event method", SetMember("_root", "onEnterFrame", kEndless), none},
        {"an event method's getter", Getter("_root", "onEnterFrame", kEndless), none},
        {"an interval", "push 50\n" + kEndless + "push 2, \"setInterval\"\ncallfunction\npop\n", none},
        {"a timeout", "push 50\n" + kEndless + "push 2, \"setTimeout\"\ncallfunction\npop\n", none},
        {"an interval's method, by a getter",
         NewObject("o", "Object") + Getter("o", "m", kEndless) + "push 50, \"m\"\n" + Global("o") +
             "push 3, \"setInterval\"\ncallfunction\npop\n",
         none},
        {"a watcher of a bound variable",
         kBoundField + kEndless + "push \"v\", 2\n" + Global("_root") + "push \"watch\"\ncallmethod\npop\n",
         none},
        {"a getter of a bound variable", kBoundField + Getter("_root", "v", kEndless), none},
        {"a conversion of a bound variable", kBoundField + "push \"v\", \"toString\"\n" + kEndless + "push 1\ninitobject\nsetvariable\n",
         none},
        {"typing into a field whose variable is watched", typed,
         [](LoadingPlayed& p) { p.player->Char(u'x'); }},
        {"a mouse listener",
         NewObject("o", "Object") + SetMember("o", "onMouseDown", kEndless) + Global("o") + "push 1\n" +
             Global("Mouse") + "push \"addListener\"\ncallmethod\npop\n",
         [](LoadingPlayed& p) { p.player->MouseDown(10, 10), p.player->MouseUp(10, 10); }},
        {"a key listener",
         NewObject("o", "Object") + SetMember("o", "onKeyDown", kEndless) + Global("o") + "push 1\n" + Global("Key") +
             "push \"addListener\"\ncallmethod\npop\n",
         [](LoadingPlayed& p) { p.player->KeyDown(65, 'a'), p.player->KeyUp(65, 'a'); }},
        {"loaded text", NewObject("lv", "LoadVars") + SetMember("lv", "onData", kEndless) + "push \"数据.txt\", 1\n" +
                            Global("lv") + "push \"load\"\ncallmethod\npop\n",
         [](LoadingPlayed& p) { p.Answer("数据.txt", true, {'a', '=', '1'}); }},
        {"a loaded sound", NewObject("s", "Sound") + SetMember("s", "onLoad", kEndless) + "push false, \"声音.mp3\", 2\n" +
                               Global("s") + "push \"loadSound\"\ncallmethod\npop\n",
         [](LoadingPlayed& p) { p.Answer("声音.mp3", true, {1, 2, 3}); }},
        {"a movie loader's listener",
         NewObject("l", "MovieClipLoader") + NewObject("o", "Object") + SetMember("o", "onLoadError", kEndless) +
             Global("o") + "push 1\n" + Global("l") + "push \"addListener\"\ncallmethod\npop\n" +
             "push 5, \"影片.swf\", 2\n" + Global("l") + "push \"loadClip\"\ncallmethod\npop\n",
         [](LoadingPlayed& p) { p.Answer("影片.swf", false, {}); }},
        {"a stream's status", NewObject("nc", "NetConnection") + "push null, 1\n" + Global("nc") +
                                  "push \"connect\"\ncallmethod\npop\n" + "push \"ns\", \"nc\"\ngetvariable\npush 1, "
                                  "\"NetStream\"\nnewobject\nsetvariable\n" + SetMember("ns", "onStatus", kEndless) +
                                  "push \"视频.flv\", 1\n" + Global("ns") + "push \"play\"\ncallmethod\npop\n",
         [](LoadingPlayed& p) { p.Answer("视频.flv", false, {}); }},
    };
    for (const Row& row : rows) {
        auto p = PlayWith(row.setup);
        row.trigger(*p);
        for (int i = 0; i < 6; ++i) p->player->Advance();
        const Lines traces = p->Take();
        EXPECT_EQ(Count(traces, "tick"), 5u) << row.entry;
        // A handler a bound stopped is not called by the player again, whatever calls it.
        EXPECT_EQ(Count(traces, "in"), 1u) << row.entry;
    }
}

// Of two listeners of one broadcast, the one a bound stopped is not called again; the one
// before it, which finished, still is.
TEST(FlashGuard, AListenerBesideAStoppedOneStillHears)
{
    const std::string first = "function -\npush \"first\"\ntrace\nend\n";
    auto p = PlayWith(NewObject("a", "Object") + SetMember("a", "onKeyDown", first) + NewObject("b", "Object") +
                      SetMember("b", "onKeyDown", kEndless) + Global("a") + "push 1\n" + Global("Key") +
                      "push \"addListener\"\ncallmethod\npop\n" + Global("b") + "push 1\n" + Global("Key") +
                      "push \"addListener\"\ncallmethod\npop\n");
    for (int i = 0; i < 3; ++i) {
        p->player->KeyDown(65, 'a');
        p->player->KeyUp(65, 'a');
        p->player->Advance();
    }
    const Lines traces = p->Take();
    EXPECT_EQ(Count(traces, "first"), 3u);
    EXPECT_EQ(Count(traces, "in"), 1u);
}

// ------------------------------------------------------------------ FLV metadata

void U24(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift : {16, 8, 0}) out.push_back(static_cast<uint8_t>(v >> shift));
}

void U32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<uint8_t>(v >> shift));
}

void AmfName(std::vector<uint8_t>& out, const std::string& s)
{
    out.push_back(static_cast<uint8_t>(s.size() >> 8)), out.push_back(static_cast<uint8_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
}

// An FLV of one script tag: onMetaData and the ECMA array's members as given.
std::vector<uint8_t> MetadataFlv(const std::vector<uint8_t>& members)
{
    std::vector<uint8_t> data{2};
    AmfName(data, "onMetaData");
    data.push_back(8);
    U32(data, 0);
    data.insert(data.end(), members.begin(), members.end());
    data.insert(data.end(), {0, 0, 9});
    std::vector<uint8_t> out{'F', 'L', 'V', 1, 0};
    U32(out, 9);
    U32(out, 0);
    out.push_back(18);
    U24(out, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), {0, 0, 0, 0, 0, 0, 0});
    out.insert(out.end(), data.begin(), data.end());
    U32(out, static_cast<uint32_t>(data.size() + 11));
    return out;
}

// {duration: 1}: 68 bytes.
std::vector<uint8_t> DurationFlv()
{
    std::vector<uint8_t> members;
    AmfName(members, "duration");
    members.insert(members.end(), {0, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0});
    return MetadataFlv(members);
}

// Arrays of 4096 nulls as members a0, a1, ...: 4 KB of file each.
std::vector<uint8_t> NullArraysFlv(int arrays)
{
    std::vector<uint8_t> members;
    for (int i = 0; i < arrays; ++i) {
        AmfName(members, "a" + std::to_string(i));
        members.push_back(10);
        U32(members, 4096);
        members.insert(members.end(), 4096, 5);
    }
    return MetadataFlv(members);
}

TEST(FlashGuard, MetadataIsReadWithinItsBoundsFromWhatTheFileHolds)
{
    flash::FlvMedia media;
    std::string error;
    // Sixteen arrays of 4096 values are metadata; 2.2 MB of nulls in 537 of them are not.
    const auto fits = NullArraysFlv(15);
    ASSERT_TRUE(flash::ReadFlv(fits.data(), fits.size(), &media, &error)) << error;
    ASSERT_TRUE(media.hasMetaData);
    EXPECT_EQ(media.metaData.members.size(), 15u);
    EXPECT_EQ(media.metaData.members[14].second.elements.size(), 4096u);
    const auto nulls = NullArraysFlv(537);
    ASSERT_GT(nulls.size(), 2200000u);
    ASSERT_TRUE(flash::ReadFlv(nulls.data(), nulls.size(), &media, &error)) << error;
    EXPECT_FALSE(media.hasMetaData);
    // An array that declares more elements than follow is no metadata.
    std::vector<uint8_t> members;
    AmfName(members, "cut");
    members.push_back(10);
    U32(members, 4096);
    members.insert(members.end(), {5, 5});
    const auto cut = MetadataFlv(members);
    ASSERT_TRUE(flash::ReadFlv(cut.data(), cut.size(), &media, &error)) << error;
    EXPECT_FALSE(media.hasMetaData);
    const auto duration = DurationFlv();
    EXPECT_EQ(duration.size(), 68u);
    ASSERT_TRUE(flash::ReadFlv(duration.data(), duration.size(), &media, &error)) << error;
    EXPECT_EQ(media.durationMs, 1000);
}

// ns plays 视频/课.flv and traces its status codes and the metadata it hears.
const std::string kStream =
    NewObject("nc", "NetConnection") + "push null, 1\n" + Global("nc") + "push \"connect\"\ncallmethod\npop\n" +
    "push \"ns\", \"nc\"\ngetvariable\npush 1, \"NetStream\"\nnewobject\nsetvariable\n" +
    SetMember("ns", "onStatus", "function - info\npush \"info\"\ngetvariable\npush \"code\"\ngetmember\ntrace\nend\n") +
    SetMember("ns", "onMetaData",
              "function - meta\npush \"meta \", \"meta\"\ngetvariable\npush \"duration\"\ngetmember\nadd2\ntrace\nend\n") +
    "push \"视频/课.flv\", 1\n" + Global("ns") + "push \"play\"\ncallmethod\npop\n";

// Fills the script heap to its last cell: a.length grows by a step until the heap is full,
// one frame for each step.
std::vector<std::string> FillHeap()
{
    std::vector<std::string> frames;
    for (const char* step : {"65536", "256", "1"})
        frames.push_back(std::string("top:\n") + Global("a") + "push \"length\"\n" + Global("a") +
                         "push \"length\"\ngetmember\npush " + step + "\nadd2\nsetmember\njump top\n");
    frames[0] = "push \"a\", 0\ninitarray\nsetvariable\n" + frames[0];
    return frames;
}

TEST(FlashGuard, MetadataBeyondTheHeapEndsItsRunAndTheMoviePlaysOn)
{
    // A movie that fills its heap while an FLV of 68 bytes comes; a movie that plays 2.2 MB
    // of null arrays. Neither hears the metadata; both play on.
    struct Case {
        const char* what;
        std::vector<std::string> meanwhile;
        std::vector<uint8_t> flv;
    };
    const Case cases[] = {
        {"a full heap", FillHeap(), DurationFlv()},
        {"arrays of nulls", {""}, NullArraysFlv(537)},
    };
    for (const Case& c : cases) {
        swftest::Movie m;
        m.rate = 10;
        m.Tag(12, ActionAssembler::Assemble(text::GbkToUtf8(kStream)));
        m.ShowFrame();
        for (const std::string& frame : c.meanwhile) {
            m.Tag(12, ActionAssembler::Assemble(frame));
            m.ShowFrame();
        }
        for (int i = 0; i < 3; ++i) {
            m.Tag(12, ActionAssembler::Assemble(std::string("push \"tick\"\ntrace\n") + (i == 2 ? "stop\n" : "")));
            m.ShowFrame();
        }
        auto p = swftest::PlayLoading(m);
        for (size_t i = 1; i < c.meanwhile.size(); ++i) p->player->Advance();
        p->Take();
        p->Answer("视频/课.flv", true, c.flv);
        for (int i = 0; i < 3; ++i) p->player->Advance();
        const Lines traces = p->Take();
        EXPECT_EQ(Count(traces, "meta 1"), 0u) << c.what;
        EXPECT_EQ(Count(traces, "tick"), 3u) << c.what;
    }
    // With room in the heap the same 68 bytes are heard; a stream closed as it starts hears
    // no more.
    const std::string close = SetMember("ns", "onStatus",
                                        "function - info\npush \"info\"\ngetvariable\npush \"code\"\ngetmember\ntrace\n"
                                        "push 0\n" + Global("ns") + "push \"close\"\ncallmethod\npop\nend\n");
    const std::pair<std::string, Lines> heard[] = {
        {"", {"NetStream.Play.Start", "meta 1", "NetStream.Buffer.Full"}},
        {close, {"NetStream.Play.Start", "NetStream.Buffer.Full"}},
    };
    for (const auto& [more, expected] : heard) {
        swftest::Movie m;
        m.Tag(12, ActionAssembler::Assemble(text::GbkToUtf8(kStream + more + "stop\n")));
        m.ShowFrame();
        auto p = swftest::PlayLoading(m);
        p->Take();
        p->Answer("视频/课.flv", true, DurationFlv());
        EXPECT_EQ(p->Take(), expected);
    }
}

}  // namespace test_platform_flash_guard
