// The sample work's pages as a teacher sees them: the circuit page's parts whole on one
// closed wire loop, its switch closing the circuit when clicked (the lamp lights, the
// meters move) and opening it again; the quiz's score with one decimal, whole in its label;
// the Flash page's movie with scripts counting clicks, moving its ball and dragged with its
// drop shadow, and its button's click sound heard by the media layer's sink; the lesson's
// text made ready while the page before it plays.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "docmodel/MaterialMoniker.h"
#include "platform/com/ccomptr.h"
#include "platform/flash/swf.h"
#include "platform/flash/swfplayer.h"
#include "platform/flash/swfsound.h"
#include "platform/media/audioout.h"
#include "platform/media/voice.h"
#include "platform/text/codepage.h"
#include "tests/docmodel/material_fixture.h"
#include "tests/platform/net/http_test_server.h"
#include "tests/platform/net/net_test_util.h"
#include "tests/player/pages_fixture.h"

namespace test_player_pages_sample {

using pagestest::Near;
using pagestest::PagesCtrl;

// Ink of a line or a part: no channel light (antialiased edges of a wire included).
bool Red(uint32_t rgb) { return ((rgb >> 16) & 0xFF) > 200 && ((rgb >> 16) & 0xFF) - ((rgb >> 8) & 0xFF) > 40; }

bool Ink(uint32_t rgb) { return std::min({(rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF}) < 160; }

class SampleTest : public pagestest::PagesTest {
protected:
    // The sample at the page, its entry finished; null (a failure) when the sample is not
    // there or the page does not open.
    PagesCtrl* OpenAt(const char* page)
    {
        const std::string sample = pagestest::SampleWorkUtf8();
        if (access(sample.c_str(), R_OK) != 0) {
            ADD_FAILURE() << "no sample work at " << sample << " (the build makes it: target sample_demo)";
            return nullptr;
        }
        PagesCtrl* c = NewControl();
        Open(c, pagestest::SampleWork());
        Steps(2);
        c->QueueNavigation(1, page);
        Steps(2);
        for (int i = 0; i < 60 && c->GetCurrentSceneDoc() && c->GetCurrentSceneDoc()->GetState() != ZVD_SCENE_RUNNING; ++i)
            Step();
        if (!c->GetCurrentSceneDoc()) {
            ADD_FAILURE() << "the sample's page " << text::GbkToUtf8(page) << " did not open";
            return nullptr;
        }
        EXPECT_STREQ(c->CurrentPage(), page);
        Steps(3);
        EXPECT_EQ(c->GetWindow(&hwnd_), S_OK);
        return c;
    }
    void Click(int x, int y)
    {
        SendMessage(hwnd_, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
        SendMessage(hwnd_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        SendMessage(hwnd_, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
        Steps(3);
    }
    // Presses at the first point, moves with the button held in steps to the second and
    // releases there.
    void Drag(int x0, int y0, int x1, int y1)
    {
        SendMessage(hwnd_, WM_MOUSEMOVE, 0, MAKELPARAM(x0, y0));
        SendMessage(hwnd_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x0, y0));
        Step();
        for (int i = 1; i <= 5; ++i) {
            SendMessage(hwnd_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x0 + (x1 - x0) * i / 5, y0 + (y1 - y0) * i / 5));
            Step();
        }
        SendMessage(hwnd_, WM_LBUTTONUP, 0, MAKELPARAM(x1, y1));
        Steps(3);
    }
    // Points without ink on the straight run from (x0, y0) to (x1, y1).
    static int GapsAlong(PagesCtrl* c, int x0, int y0, int x1, int y1)
    {
        int gaps = 0;
        const int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        for (int i = 0; i <= n; ++i) {
            const int x = x0 + (x1 - x0) * i / n, y = y0 + (y1 - y0) * i / n;
            if (!Ink(BackPixel(c, x, y))) ++gaps;
        }
        return gaps;
    }

    HWND hwnd_ = nullptr;
};

TEST_F(SampleTest, TheCircuitIsOneClosedLoopOfWholePartsThatTheSwitchCloses)
{
    PagesCtrl* c = OpenAt("电路");
    ASSERT_NE(c, nullptr);

    // The loop, corner to corner, through every part: each run of wire is unbroken and
    // meets the part's terminal (battery leads, switch and lamp terminals, the meters'
    // terminals, the rheostat's screws).
    struct Run {
        const char* what;
        int x0, y0, x1, y1;
    };
    const Run loop[] = {
        {"battery's minus lead", 85, 480, 115, 480}, {"battery's plus lead", 150, 480, 185, 480},
        {"battery to switch", 185, 480, 272, 480},
        {"switch to rheostat", 358, 480, 462, 480}, {"rheostat's bar screw", 638, 457, 740, 457},
        {"right side", 740, 457, 740, 290},       {"to the lamp", 740, 290, 478, 290},
        {"lamp to ammeter", 412, 290, 188, 290},  {"into the ammeter", 188, 290, 188, 193},
        {"out of the ammeter", 118, 193, 118, 290}, {"left side", 118, 290, 60, 290},
        {"down to the battery", 60, 290, 60, 480}, {"to the battery", 60, 480, 85, 480},
        {"voltmeter's minus", 373, 193, 373, 290}, {"voltmeter's plus", 443, 193, 443, 224},
        {"voltmeter's branch", 443, 224, 520, 224}, {"voltmeter's junction", 520, 224, 520, 290},
    };
    for (const Run& r : loop) EXPECT_EQ(0, GapsAlong(c, r.x0, r.y0, r.x1, r.y1)) << r.what;
    // Whole parts: the ammeter's case keeps its right and bottom borders, the rheostat its
    // far end, the battery's plates stand on the wire.
    EXPECT_EQ(0, GapsAlong(c, 247, 90, 247, 200)) << "ammeter's right border";
    EXPECT_EQ(0, GapsAlong(c, 110, 217, 230, 217)) << "ammeter's bottom border";
    EXPECT_TRUE(Ink(BackPixel(c, 636, 480))) << "rheostat's far coil screw";
    EXPECT_TRUE(Ink(BackPixel(c, 115, 476))) << "battery's plate";

    // Open: the raised blade's black handle, a dark bulb, both needles at zero.
    const int handle[2] = {336, 421}, bulb[2] = {445, 243}, ammeterNeedle[2] = {170, 99};
    EXPECT_TRUE(Ink(BackPixel(c, handle[0], handle[1])));
    EXPECT_TRUE(Near(BackPixel(c, bulb[0], bulb[1]), 0xFFFFFF));
    EXPECT_FALSE(Red(BackPixel(c, ammeterNeedle[0], ammeterNeedle[1])));

    // Clicking the switch closes it: the blade lies in the posts, the lamp lights, the
    // ammeter's needle stands up.
    Click(310, 488);
    EXPECT_TRUE(Near(BackPixel(c, handle[0], handle[1]), 0xFFFFFF)) << std::hex << BackPixel(c, 336, 421);
    EXPECT_EQ(0, GapsAlong(c, 300, 465, 345, 465)) << "the closed blade";
    EXPECT_TRUE(Near(BackPixel(c, bulb[0], bulb[1]), 0xFFDC00, 20)) << std::hex << BackPixel(c, 445, 243);
    EXPECT_TRUE(Red(BackPixel(c, ammeterNeedle[0], ammeterNeedle[1])))
        << std::hex << BackPixel(c, 170, 99);

    // Clicking it again, on its closed blade, opens it.
    Click(330, 465);
    EXPECT_TRUE(Ink(BackPixel(c, handle[0], handle[1])));
    EXPECT_TRUE(Near(BackPixel(c, bulb[0], bulb[1]), 0xFFFFFF));
}

TEST_F(SampleTest, TheQuizScoreHasOneDecimalAndFitsItsLabel)
{
    PagesCtrl* c = OpenAt("测验");
    ASSERT_NE(c, nullptr);
    Click(300, 130);  // 北京: right
    Click(100, 240);  // 苹果 only: two of the three choices right
    Click(160, 440);  // 评分
    EXPECT_NEAR(std::atof(c->LuaGlobal("Score").c_str()), 10 + 20.0 / 3, 1e-9);

    // "得分：16.7": ink from the label's left over the width of those characters, none
    // further right (the unrounded number ran on for twelve more), every glyph whole.
    int right = 0, top = 460, bottom = 420;
    for (int y = 420; y < 460; ++y)
        for (int x = 300; x < 740; ++x)
            if (!Near(BackPixel(c, x, y), BackPixel(c, 750, y), 60)) {
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    EXPECT_GT(right, 360) << "the score is written";
    EXPECT_LT(right, 450) << "one decimal";
    EXPECT_GT(top, 420) << "whole glyphs";
    EXPECT_LT(bottom, 459) << "whole glyphs";
}

// The movie with scripts at (410, 100), unscaled: its button at (20, 15) and 120 x 40, a
// dot for each click at (16 n + 4, 70), the ball's lane at y 125 between x 30 and 330, the
// square to drag around (60, 215).
TEST_F(SampleTest, TheFlashMovieCountsClicksMovesItsBallAndIsDraggedWithItsShadow)
{
    PagesCtrl* c = OpenAt("Flash动画");
    ASSERT_NE(c, nullptr);
    const int left = 410, top = 100;
    auto green = [](uint32_t rgb) { return Near(rgb, 0x43A047, 30); };
    auto orange = [](uint32_t rgb) { return Near(rgb, 0xFB8C00, 30); };
    auto blue = [](uint32_t rgb) { return Near(rgb, 0x1E88E5, 30); };
    // The movie's background, and the same darkened to grey by the square's shadow.
    auto stage = [](uint32_t rgb) { return Near(rgb, 0xF3F6FA, 8); };
    auto shade = [](uint32_t rgb) {
        const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
        return r < 0xF3 - 25 && g < 0xF6 - 25 && b < 0xFA - 25 && std::abs(b - r) < 20;
    };
    // The shadow lies down and to the right of the square (50 pixels wide) centred at
    // (x, y): just past its right and bottom edges, not past its left and top ones.
    auto shadowed = [&](int x, int y) {
        const uint32_t right = BackPixel(c, left + x + 29, top + y), below = BackPixel(c, left + x, top + y + 29);
        const uint32_t before = BackPixel(c, left + x - 28, top + y), above = BackPixel(c, left + x, top + y - 28);
        EXPECT_TRUE(shade(right)) << std::hex << right;
        EXPECT_TRUE(shade(below)) << std::hex << below;
        EXPECT_TRUE(stage(before)) << std::hex << before;
        EXPECT_TRUE(stage(above)) << std::hex << above;
    };
    auto dot = [&](int n) { return BackPixel(c, left + 16 * n + 4, top + 70); };
    // Where the ball's middle is, or -1.
    auto ball = [&] {
        int first = -1, last = -1;
        for (int x = left; x < left + 360; ++x)
            if (orange(BackPixel(c, x, top + 125))) {
                if (first < 0) first = x;
                last = x;
            }
        return first < 0 ? -1 : (first + last) / 2 - left;
    };

    // The ball goes on along its lane, frame by frame, and turns back at its end.
    const int start = ball();
    ASSERT_GE(start, 30) << "the ball is drawn";
    Steps(6);
    const int later = ball();
    EXPECT_NE(later, start) << "the ball moves";
    int lowest = 360, highest = 0;
    for (int i = 0; i < 200; ++i) {
        Step();
        const int x = ball();
        ASSERT_GE(x, 0);
        lowest = std::min(lowest, x), highest = std::max(highest, x);
    }
    EXPECT_LT(lowest, 45) << "it comes back";
    EXPECT_GT(highest, 315) << "it reaches the far end";
    EXPECT_LE(highest, 340);

    // Clicks on the button count: a dot for each; clicks beside it count nothing.
    EXPECT_FALSE(green(dot(1)));
    for (int i = 0; i < 3; ++i) Click(left + 80, top + 35);
    Click(left + 200, top + 35);
    for (int n = 1; n <= 3; ++n) EXPECT_TRUE(green(dot(n))) << n << std::hex << " " << dot(n);
    EXPECT_FALSE(green(dot(4))) << std::hex << dot(4);

    // The square follows the pointer while the button is held and stays where it was let
    // go, its shadow with it.
    EXPECT_TRUE(blue(BackPixel(c, left + 60, top + 215)));
    {
        SCOPED_TRACE("before the drag");
        shadowed(60, 215);
    }
    Drag(left + 60, top + 215, left + 200, top + 180);
    EXPECT_TRUE(blue(BackPixel(c, left + 200, top + 180))) << std::hex << BackPixel(c, left + 200, top + 180);
    EXPECT_FALSE(blue(BackPixel(c, left + 60, top + 215)));
    EXPECT_TRUE(stage(BackPixel(c, left + 60 + 29, top + 215))) << "the shadow left with the square";
    SendMessage(hwnd_, WM_MOUSEMOVE, 0, MAKELPARAM(left + 300, top + 240));
    Steps(2);
    EXPECT_TRUE(blue(BackPixel(c, left + 200, top + 180)));
    SCOPED_TRACE("after the drag");
    shadowed(200, 180);
}

// The count button's click, read from the sample's library through its item moniker (the
// page's Flash object fetches it so) and played by the Flash player on the manual clock:
// it starts when the button is pressed, not on the way in, on release or on the way out,
// and the media layer's sink receives the whole click, 30 ms dying away.
TEST_F(SampleTest, TheFlashMoviesButtonClicksWhenPressed)
{
    const std::string work = pagestest::SampleWorkUtf8();
    const std::string address = "OLEBase://" + text::Utf8ToGbk(work.substr(0, work.rfind('/')) + u8"/演示素材.zvb") +
                                ";" + text::Utf8ToGbk(u8"Flash\\脚本动画.swf");
    IMoniker* pmk = CreateMaterialMoniker(address.c_str(), std::string(), nettest::AmpleGate());
    ASSERT_NE(pmk, nullptr);
    CComPtr<IBindCtx> pbc;
    ASSERT_EQ(CreateBindCtx(0, &pbc), S_OK);
    IStream* s = nullptr;
    const HRESULT bound = pmk->BindToStorage(pbc, nullptr, IID_IStream, reinterpret_cast<void**>(&s));
    pmk->Release();
    ASSERT_EQ(bound, S_OK);
    std::vector<uint8_t> bytes;
    uint8_t buf[4096];
    ULONG n = 0;
    while (SUCCEEDED(s->Read(buf, sizeof buf, &n)) && n) bytes.insert(bytes.end(), buf, buf + n);
    s->Release();
    std::string error;
    auto movie = flash::ReadMovie(bytes.data(), bytes.size(), &error);
    ASSERT_TRUE(movie) << error;

    zvmedia::RecordReceivedSamples(true);
    struct Off {
        ~Off() { zvmedia::RecordReceivedSamples(false); }
    } off;
    flash::Player player(movie);
    player.SetViewSize(360, 270);
    player.Advance();
    player.MouseMove(80, 35);
    EXPECT_TRUE(player.Sounds().empty()) << "no sound on the way in";
    player.MouseDown(80, 35);
    const auto sounds = player.Sounds();
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_NE(sounds[0].soundId, 0);
    const auto voice = sounds[0].voice;
    ASSERT_TRUE(voice);
    clock_->clock().Advance(50);
    ASSERT_TRUE(zvmedia::SyncOutput());
    // 661 samples at 22 kHz, each two frames at 44.1 kHz, two channels a frame.
    const std::vector<int16_t> heard = voice->Received();
    ASSERT_EQ(heard.size(), 661u * 2 * 2);
    int loud = 0, tail = 0;
    for (size_t i = 0; i < heard.size(); ++i) {
        const int v = std::abs(static_cast<int>(heard[i]));
        loud = std::max(loud, v);
        if (i >= heard.size() - 2 * 88) tail = std::max(tail, v);  // the last 2 ms
    }
    EXPECT_GT(loud, 10000);
    EXPECT_LT(tail, 1000);
    player.MouseUp(80, 35);
    player.MouseMove(300, 250);
    player.Advance();
    for (const auto& r : player.Sounds()) EXPECT_EQ(r.voice, voice) << "no other sound";
}

// The lesson's text is read from the work's library and its glyphs made ready while the
// page before it plays; the lesson then shows as it does entered from a page that made
// nothing ready for it.
TEST_F(SampleTest, TheLessonMadeReadyAheadShowsAsTheLessonEnteredUnprepared)
{
    auto Frame = [](PagesCtrl* c) {
        std::vector<uint32_t> pixels;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) pixels.push_back(BackPixel(c, x, y));
        return pixels;
    };
    // From the cover, whose next page has no rich text.
    PagesCtrl* unprepared = OpenAt("课文");
    ASSERT_NE(unprepared, nullptr);
    const std::vector<uint32_t> expected = Frame(unprepared);
    int ink = 0;
    for (int y = 90; y < 390; ++y)
        for (int x = 140; x < 650; ++x) ink += Ink(BackPixel(unprepared, x, y)) ? 1 : 0;
    EXPECT_GT(ink, 2000) << "the lesson shows no text";
    // The lesson's next page has none either.
    EXPECT_EQ(unprepared->AheadWorkDone(), (std::pair<size_t, size_t>(0, 0)));

    // From the page before it, once the work made ready for it is done (the frames may
    // spend what they like on it here).
    PagesCtrl* prepared = NewControl();
    prepared->SetAheadTimes(1e9, 1e9);
    Open(prepared, pagestest::SampleWork());
    Steps(2);
    prepared->QueueNavigation(1, "化学仪器");
    for (int i = 0; i < 5 && prepared->AheadWorkDone().first == 0; ++i) Step();
    EXPECT_STREQ(prepared->CurrentPage(), "化学仪器");
    EXPECT_EQ(prepared->AheadWorkDone(), (std::pair<size_t, size_t>(1, 1)));
    prepared->QueueNavigation(1, "课文");
    Steps(2);
    for (int i = 0; i < 60 && prepared->GetCurrentSceneDoc()->GetState() != ZVD_SCENE_RUNNING; ++i) Step();
    Steps(3);
    EXPECT_STREQ(prepared->CurrentPage(), "课文");
    EXPECT_TRUE(Frame(prepared) == expected) << "the lesson made ready ahead shows otherwise";
}

// The text fields of the Flash page's movies are made ready in what its first frames leave
// (their faces' fonts); the page then shows as it does with nothing made ready. What waits
// goes with the work.
TEST_F(SampleTest, MovieFieldsMadeReadyInSpareTimeShowAsUnprepared)
{
    auto EnterFlashPage = [this](PagesCtrl* c) {
        Open(c, pagestest::SampleWork());
        Steps(2);
        c->QueueNavigation(1, "Flash动画");
        Steps(2);
        for (int i = 0; i < 60 && c->GetCurrentSceneDoc()->GetState() != ZVD_SCENE_RUNNING; ++i) Step();
        Steps(3);
        EXPECT_STREQ(c->CurrentPage(), "Flash动画");
        std::vector<uint32_t> pixels;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) pixels.push_back(BackPixel(c, x, y));
        return pixels;
    };
    PagesCtrl* prepared = NewControl();
    prepared->SetAheadTimes(1e9, 1e9);
    const std::vector<uint32_t> shown = EnterFlashPage(prepared);
    EXPECT_EQ(prepared->SpareWorkWaiting(), 0u);

    PagesCtrl* unprepared = NewControl();
    unprepared->SetAheadTimes(0, 0);
    EXPECT_TRUE(EnterFlashPage(unprepared) == shown) << "the page made ready shows otherwise";
    EXPECT_GT(unprepared->SpareWorkWaiting(), 0u) << "nothing was queued for the movies' fields";
    Open(unprepared, pagestest::SampleWork());
    Steps(2);
    EXPECT_EQ(unprepared->SpareWorkWaiting(), 0u);
}

// Only a text in a library of this machine is read ahead, for a work of this machine; a text
// on a site is fetched when its box enters, never while the page before plays. (A text shorter than a trailer shows
// nothing: these are longer.)
TEST_F(SampleTest, TextsOnASiteAreNotFetchedAhead)
{
    pagestest::TempFolder dir;
    const std::string library = dir.Path() + "/文本库.zvb";
    ASSERT_TRUE(mattest::WriteLibrary(library, {{"课文\\说明.txt", "甲乙丙丁戊己庚辛壬癸，子丑寅卯辰巳午未申酉。"}}));
    nettest::HttpTestServer server;
    server.Set("/lesson.txt", {200, "lesson: one, two, three, four, five.", "", false});
    auto Box = [](const std::string& name, int top, const std::string& address) {
        return "<ZaventaObj Stamp=\"Zaventa.RTFEdit\" CLSID=\"{D6270211-A8C7-11D6-85D4-00AA006CBFCC}\" name=\"" +
               name + "\"><Location Left=\"10\" Top=\"" + std::to_string(top) + "\" Right=\"300\" Bottom=\"" +
               std::to_string(top + 100) + "\"/><MaterialSource><ELEMENT0>" + address +
               "</ELEMENT0></MaterialSource></ZaventaObj>";
    };
    const std::vector<pagestest::PageSpec> pages = {
        {"前页", pagestest::SolidBackground(255, 255, 255), ""},
        {"文本页", pagestest::SolidBackground(255, 255, 255),
         Box("库中", 10, "OLEBase://" + library + ";课文\\说明.txt") + Box("网上", 200, server.Url("/lesson.txt"))},
    };
    PagesCtrl* c = NewControl();
    c->SetAheadTimes(1e9, 1e9);
    Open(c, dir.WriteWork("w.xzv", pagestest::WorkXml(pages)));
    Steps(4);
    EXPECT_STREQ(c->CurrentPage(), "前页");
    EXPECT_EQ(c->AheadWorkDone(), (std::pair<size_t, size_t>(1, 1)));
    EXPECT_EQ(server.Requests().size(), 0u);

    c->QueueNavigation(1, "文本页");
    Steps(4);
    EXPECT_STREQ(c->CurrentPage(), "文本页");
    EXPECT_EQ(server.Requests().size(), 1u);
    // Both texts show.
    for (int top : {10, 200}) {
        int ink = 0;
        for (int y = top; y < top + 100; ++y)
            for (int x = 10; x < 300; ++x) ink += Ink(BackPixel(c, x, y)) ? 1 : 0;
        EXPECT_GT(ink, 50) << top;
    }

    // The same work from the site has nothing read ahead at all: the page before plays, and
    // the site hears of the work alone.
    server.Set("/%E8%AF%BE%E4%BB%B6/w.xzv", {200, pagestest::WorkXml(pages), "", false});
    PagesCtrl* site = NewControl();
    site->SetAheadTimes(1e9, 1e9);
    const size_t before = server.Requests().size();
    Open(site, server.Url("/课件/w.xzv"));
    Steps(4);
    EXPECT_STREQ(site->CurrentPage(), "前页");
    EXPECT_EQ(site->AheadWorkDone(), (std::pair<size_t, size_t>(0, 0)));
    EXPECT_EQ(server.Requests().size(), before + 1);
}

}  // namespace test_player_pages_sample
