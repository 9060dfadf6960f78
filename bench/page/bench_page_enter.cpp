// What entering a page costs, on an 800 by 600 view driven by the manual clock: the CPU
// time of the frame thread in the frame that changes the page (the page made from the work,
// started and drawn whole) and the worst of the frames just after it, and of the process
// alongside.
//   BM_EnterPage/solid         a page of labels on one colour: the yardstick of the others.
//   BM_EnterPage/radial        the same page on the radial background (three looks in turn,
//                              so each entry makes its gradient afresh).
//   BM_EnterPage/white-radial  the radial background of one colour, as every page of a
//                              converted old work has it.
//   BM_EnterPage/labels        a page of labels where the next has its 3D texts: its yardstick.
//   BM_EnterPage/movies        a page of forty Flash movies (the sample's two in turn),
//                              entered again (the first entry of the process is
//                              BM_FirstMoviesEntry, with the worst of the ten frames after).
//   BM_LeaveMovies             the first page of labels entered from the page of movies
//                              once they played, as their players end.
//   BM_EnterPage/text3d        a page with two 3D texts, entered again (the first entry of
//                              the process, from the page before it, is BM_First3DTextEntry,
//                              measured once, as the row was set: the page before played
//                              a second, the frame thread's CPU the figure).
//   BM_Fresh3DText/next        the first 3D text of a fresh player in a process of its own,
//                              entered in the frame after the page before showed; /open: the
//                              work opened at the 3D text's page. The entering frame and the
//                              worst of the ten after it, the process's CPU beside each.
//   BM_GifPage/one, /four      a page of one animated GIF (49 KB, 18 frames of 1500 by 1500)
//                              and one of four, entered from a page of labels: the entering
//                              frame and the worst of the frames after it until every GIF has
//                              shown its first frame and ten more (each step waits for what
//                              is decoded off the frame's thread, as a headless run does).
//   BM_SamplePage/<page>       the sample work's pages, each entered from the cover page (the
//                              cover from the last page): the entering frame and the worst
//                              of the ten frames after it, the first entry of the process
//                              apart (a jump from the cover that nothing made ready for; the
//                              page first shown from the page before it is the next row).
//   BM_ColdSamplePage/<page>   each sample page the first time a process shows it, in a
//                              process of its own: entered from the page before it (the
//                              cover as the work opens), the entering frame and the worst of
//                              the ten frames after it, with the process's CPU alongside.
//   BM_OpenedSamplePage/<page> each sample page opened directly (as the start page), in a
//                              process of its own: the frame that shows it, the next one
//                              (a 3D text draws from its second) and the worst of the ten
//                              after, with the process's CPU alongside.
// Goal: every page change, and every frame of a sample page the first included, within the
// 30 ms frame tick of one core.
#include <errno.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/brief.h"
#include "bench/frame_driver.h"
#include "bench/tempfolder.h"
#include "docmodel/MaterialBase.h"
#include "objects/general/animpic/ZVDPlayMAnimate.h"
#include "platform/gdi/gdi.h"
#include "platform/text/codepage.h"
#include "platform/ui/clockdriver.h"
#include "platform/ui/application.h"
#include "platform/win/clock.h"
#include "player/ZVDPlaySceneDoc.h"
#include "player/ZVOCXPlayer.h"
#include "player/ZVOCXPlayerCtrl.h"
#include "tests/objects/general/animpic/animpic_files.h"

namespace {

const int kWidth = 800;
const int kHeight = 600;
const double kTickMs = FRAME_INTERVAL;
const int kFramesAfter = 10;
const int kPageFramesAfter = 3;
const int kMovies = 40;
// The sample's material library, by its name beside the work (GBK).
const char kLibrary[] = "演示素材.zvb";
// The animated GIF of the GIF pages, beside the work (GBK).
const char kGif[] = "大动画.gif";
const int kGifSide = 1500;
const int kGifFrames = 18;

[[noreturn]] void Fail(const std::string& why)
{
    std::fprintf(stderr, "bench_page_enter: %s\n", why.c_str());
    std::exit(1);
}

double CpuSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// ---------------------------------------------------------------------------------------
// The work of page kinds (GBK, as the literals are; its name UTF-8 on disk).

std::string Colour(const char* key, int r, int g, int b)
{
    return "<" + std::string(key) + " Red=\"" + std::to_string(r) + "\" Green=\"" + std::to_string(g) + "\" Blue=\"" +
           std::to_string(b) + "\" Alpha=\"0\"/>";
}

std::string Label(const std::string& name, int top, const std::string& text)
{
    return "<ZaventaObj Stamp=\"Zaventa.Label\" name=\"" + name + "\"><Location Left=\"100\" Top=\"" +
           std::to_string(top) + "\" Right=\"700\" Bottom=\"" + std::to_string(top + 60) + "\"/><Text>" + text +
           "</Text></ZaventaObj>";
}

std::string Text3D(const std::string& name, int top, const std::string& text, int filled)
{
    return "<ZaventaObj Stamp=\"Zaventa.3DText\" name=\"" + name + "\"><Location Left=\"100\" Top=\"" +
           std::to_string(top) + "\" Right=\"700\" Bottom=\"" + std::to_string(top + 200) + "\"/><Text>" + text +
           "</Text><TextMode>" + std::to_string(filled) +
           "</TextMode><Extent>0.3</Extent><InitPosition X=\"-1.9\" Y=\"-0.35\" Z=\"-2.2\" W=\"1\"/>"
           "<DeltaRotation X=\"0\" Y=\"0.5\" Z=\"0\"/></ZaventaObj>";
}

// A Flash object playing a movie of the sample's material library (beside the work).
std::string Flash(const std::string& name, int left, int top, const char* movie)
{
    return "<ZaventaObj Stamp=\"Zaventa.Flash\" name=\"" + name + "\"><Location Left=\"" + std::to_string(left) +
           "\" Top=\"" + std::to_string(top) + "\" Right=\"" + std::to_string(left + 96) + "\" Bottom=\"" +
           std::to_string(top + 72) + "\"/><MaterialSource><ELEMENT0>OLEBase://.\\" + kLibrary + ";Flash\\" + movie +
           "</ELEMENT0></MaterialSource><Loop>0</Loop><SizeStyle>0</SizeStyle><Transparent>0</Transparent></ZaventaObj>";
}

std::string AnimatedGif(const std::string& name, int left, int top)
{
    return "<ZaventaObj Stamp=\"Zaventa.Gif\" name=\"" + name + "\"><Location Left=\"" + std::to_string(left) +
           "\" Top=\"" + std::to_string(top) + "\" Right=\"" + std::to_string(left + 300) + "\" Bottom=\"" +
           std::to_string(top + 240) + "\"/><MaterialSource><ELEMENT0>.\\" + kGif +
           "</ELEMENT0></MaterialSource><Transparent>0</Transparent></ZaventaObj>";
}

// Frames of one colour with a bar that moves down them, a tenth of a second each: about
// 49 KB.
std::string GifBytes()
{
    std::vector<animtest::GifFrame> frames(kGifFrames);
    for (int i = 0; i < kGifFrames; ++i) {
        animtest::GifFrame& f = frames[static_cast<size_t>(i)];
        f.width = f.height = kGifSide;
        f.delay = 10;
        f.pixels.assign(static_cast<size_t>(kGifSide) * kGifSide, static_cast<uint8_t>(i % 3));
        for (int y = i * kGifSide / kGifFrames; y < (i + 1) * kGifSide / kGifFrames; ++y)
            std::fill_n(f.pixels.begin() + static_cast<long>(y) * kGifSide, kGifSide, uint8_t{3});
    }
    return animtest::Gif(kGifSide, kGifSide, {0xFFFFFF, 0xE0F0FF, 0xFFF0E0, 0x2060C0}, 0, frames);
}

struct PageSpec {
    std::string name;
    std::string background;
    std::string objects;
};

std::string WorkXml(const std::vector<PageSpec>& pages)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<ZaventaProject><ProjectInfo ScreenWidth=\"" +
                      std::to_string(kWidth) + "\" ScreenHeight=\"" + std::to_string(kHeight) +
                      "\"><SceneTreeNodeList>";
    for (const PageSpec& p : pages) xml += "<SceneTreeNode Level=\"0\" SceneName=\"" + p.name + "\"/>";
    xml += "</SceneTreeNodeList></ProjectInfo>";
    for (const PageSpec& p : pages)
        xml += "<ZaventaScene name=\"" + p.name + "\"><SceneInfo><SceneName>" + p.name + "</SceneName>" +
               p.background + "<EnterEffect>0</EnterEffect></SceneInfo>" + p.objects + "</ZaventaScene>";
    return xml + "</ZaventaProject>\n";
}

std::string Radial(int r1, int g1, int b1, int r2, int g2, int b2)
{
    return Colour("BkColor1", r1, g1, b1) + Colour("BkColor2", r2, g2, b2) + "<ColorFillStyle>4</ColorFillStyle>";
}

std::string Solid(int r, int g, int b) { return Colour("BkColor1", r, g, b) + "<ColorFillStyle>5</ColorFillStyle>"; }

const std::string& Labels()
{
    static const std::string labels =
        Label("标题", 20, "页面的标题") + Label("说明", 100, "一段说明文字") + Label("小结", 500, "本页小结");
    return labels;
}

std::vector<PageSpec> KindPages()
{
    const std::string texts3d = Text3D("旋转文字", 110, "立体文字", 1) + Text3D("轮廓文字", 330, "Zaventa 3D", 0);
    const std::string labels3d = Label("文字一", 150, "立体文字") + Label("文字二", 380, "Zaventa 3D");
    std::string movies;
    for (int i = 0; i < kMovies; ++i)
        movies += Flash("动画" + std::to_string(i), 4 + i % 8 * 99, 60 + i / 8 * 100, i % 2 ? "脚本动画.swf" : "动画.swf");
    return {
        {"纯色一", Solid(255, 255, 255), Labels()},
        {"纯色二", Solid(230, 240, 255), Labels()},
        {"渐变一", Radial(250, 240, 200, 40, 90, 160), Labels()},
        {"渐变二", Radial(20, 30, 60, 90, 120, 180), Labels()},
        {"渐变三", Radial(255, 255, 255, 200, 220, 120), Labels()},
        {"白色一", Radial(255, 255, 255, 255, 255, 255), Labels()},
        {"白色二", Radial(255, 255, 255, 255, 255, 255), Labels() + Label("页码", 560, "2")},
        {"标签页", Radial(20, 30, 60, 90, 120, 180), Labels() + labels3d},
        {"立体文字页", Radial(20, 30, 60, 90, 120, 180), Labels() + texts3d},
        {"动画页", Solid(255, 255, 255), Labels() + movies},
        {"动图一", Solid(255, 255, 255), Labels() + AnimatedGif("动图", 250, 180)},
        {"动图四", Solid(255, 255, 255),
         Labels() + AnimatedGif("动图0", 50, 50) + AnimatedGif("动图1", 450, 50) + AnimatedGif("动图2", 50, 320) +
             AnimatedGif("动图3", 450, 320)},
    };
}

// ---------------------------------------------------------------------------------------
// The control.

class EnterControl : public CZVOCXPlayerCtrl {
public:
    bool Create()
    {
        RECT rc{0, 0, kWidth, kHeight};
        return SUCCEEDED(DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, nullptr, 0, nullptr, &rc));
    }
    int PlayState() const { return m_nPlayState; }
    void SetStartPage(const std::string& page) { m_strStartPage = page.c_str(); }
};

struct Setting {
    std::unique_ptr<zvclock::ScopedManualClock> clock;
    std::string folder;
    std::string kindsWork;   // GBK
    std::string sampleWork;  // GBK, empty when the sample was not built
    std::vector<std::string> samplePages;  // GBK

    Setting()
    {
        gdi::PrepareFontMap();
        static zvui::Application* app = new zvui::Application;
        (void)app;
        if (!theApp.InitInstance()) Fail("the module did not start");
        clock = std::make_unique<zvclock::ScopedManualClock>(0);
        folder = bench::TempFolder("zvbenchenter");
        if (folder.empty()) Fail("no temporary folder");
        const std::string work = folder + u8"/页面种类.xzv";
        std::ofstream(work, std::ios::binary) << WorkXml(KindPages());
        kindsWork = text::Utf8ToGbk(work);
        // The movies' library beside it.
        std::error_code copied;
        const std::filesystem::path sample(ZV_SAMPLE_WORK);
        std::filesystem::copy_file(sample.parent_path() / text::GbkToUtf8(kLibrary), folder + "/" + text::GbkToUtf8(kLibrary),
                                   copied);
        std::ofstream(folder + "/" + text::GbkToUtf8(kGif), std::ios::binary) << GifBytes();

        std::ifstream in(ZV_SAMPLE_WORK, std::ios::binary);
        const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!xml.empty()) sampleWork = text::Utf8ToGbk(ZV_SAMPLE_WORK);
        const std::string marker = "<ZaventaScene name=\"";
        for (size_t at = xml.find(marker); at != std::string::npos; at = xml.find(marker, at + 1)) {
            const size_t from = at + marker.size(), to = xml.find('"', from);
            if (to != std::string::npos) samplePages.push_back(xml.substr(from, to - from));
        }
    }
};

Setting& TheSetting()
{
    static Setting* setting = new Setting;
    return *setting;
}

struct FrameCost {
    double thread = 0, process = 0;  // seconds
};

FrameCost Step();

// A control playing the work from its first page (or the start page given, GBK), and what
// the frame that showed it cost.
EnterControl* Open(const std::string& work, FrameCost* showing = nullptr, const std::string& startPage = {})
{
    auto* control = new EnterControl;
    if (!control->Create()) Fail("the control could not be created");
    if (!startPage.empty()) control->SetStartPage(startPage);
    control->SetSRC(work.c_str());
    for (int i = 0; i < 2000 && control->PlayState() != PLAYSTATE_PLAYING; ++i) {
        zvui::PumpMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (control->PlayState() != PLAYSTATE_PLAYING) Fail("the work did not start playing");
    for (int i = 0; i < 100 && !control->GetCurrentSceneDoc(); ++i) {
        const FrameCost cost = Step();
        if (showing) *showing = cost;
    }
    if (!control->GetCurrentSceneDoc()) Fail("the first page did not show");
    return control;
}

void Close(EnterControl* control)
{
    control->Close(OLECLOSE_NOSAVE);
    control->Release();
    zvui::PumpMessages();
}

// One frame step, and what it cost.
FrameCost Step()
{
    const double thread = CpuSeconds(CLOCK_THREAD_CPUTIME_ID), process = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    bench::FrameStep(TheSetting().clock->clock());
    return FrameCost{CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - thread, CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process};
}

// The frame that enters the page (GBK name).
FrameCost Enter(EnterControl* control, const std::string& page)
{
    control->QueueNavigation(ZVNAV_BYNAME, page.c_str());
    const FrameCost cost = Step();
    CZVDPlaySceneDoc* doc = control->GetCurrentSceneDoc();
    if (!doc || std::string(static_cast<const char*>(doc->GetSceneName())) != page)
        Fail("the page " + text::GbkToUtf8(page) + " did not show");
    return cost;
}

// Enters the pages in turn, timing the entries into the timed ones (UTF-8 names).
void EnterInTurn(benchmark::State& state, const std::vector<std::string>& pages, const std::vector<bool>& timed)
{
    EnterControl* control = Open(TheSetting().kindsWork);
    std::vector<std::string> gbk;
    for (const std::string& p : pages) gbk.push_back(text::Utf8ToGbk(p));
    size_t next = 0;
    double process = 0, worst = 0;
    for (auto _ : state) {
        double seconds = 0;
        for (;;) {
            const size_t i = next++ % gbk.size();
            const FrameCost cost = Enter(control, gbk[i]);
            if (!timed[i]) continue;
            seconds = cost.thread;
            process += cost.process;
            // What the page left for the frames after (a 3D text draws from its second).
            for (int k = 0; k < kPageFramesAfter; ++k) worst = std::max(worst, Step().thread);
            break;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["process_ms"] = benchmark::Counter(process * 1000 / static_cast<double>(state.iterations()));
    state.counters["worst_after_ms"] = worst * 1000;
    Close(control);
}

// From the page before it, which has played a second (the page that follows a page is
// made ready while it plays).
void BM_First3DTextEntry(benchmark::State& state)
{
    EnterControl* control = Open(TheSetting().kindsWork);
    Enter(control, text::Utf8ToGbk(u8"标签页"));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    for (auto _ : state) {
        const FrameCost cost = Enter(control, text::Utf8ToGbk(u8"立体文字页"));
        state.SetIterationTime(cost.thread);
        state.counters["process_ms"] = cost.process * 1000;
        double worst = 0;
        for (int k = 0; k < kPageFramesAfter; ++k) worst = std::max(worst, Step().thread);
        state.counters["worst_after_ms"] = worst * 1000;
    }
    Close(control);
}
BENCHMARK(BM_First3DTextEntry)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// Forty movies on a page, the first time the process shows them, from the page before:
// the entering frame and the worst of the ten frames after it (the movies' first frames).
void BM_FirstMoviesEntry(benchmark::State& state)
{
    EnterControl* control = Open(TheSetting().kindsWork);
    Enter(control, text::Utf8ToGbk(u8"纯色一"));
    for (auto _ : state) {
        const FrameCost cost = Enter(control, text::Utf8ToGbk(u8"动画页"));
        state.SetIterationTime(cost.thread);
        state.counters["process_ms"] = cost.process * 1000;
        double worst = 0, worstProcess = 0;
        for (int k = 0; k < kFramesAfter; ++k) {
            const FrameCost after = Step();
            worst = std::max(worst, after.thread);
            worstProcess = std::max(worstProcess, after.process);
        }
        state.counters["worst_after_ms"] = worst * 1000;
        state.counters["worst_after_process_ms"] = worstProcess * 1000;
    }
    Close(control);
}
BENCHMARK(BM_FirstMoviesEntry)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The page of labels entered from the forty movies once they played: the movies end.
void BM_LeaveMovies(benchmark::State& state)
{
    EnterControl* control = Open(TheSetting().kindsWork);
    double process = 0, worst = 0;
    for (auto _ : state) {
        Enter(control, text::Utf8ToGbk(u8"动画页"));
        for (int k = 0; k < kPageFramesAfter; ++k) Step();
        const FrameCost cost = Enter(control, text::Utf8ToGbk(u8"纯色一"));
        state.SetIterationTime(cost.thread);
        process += cost.process;
        for (int k = 0; k < kPageFramesAfter; ++k) worst = std::max(worst, Step().thread);
    }
    state.counters["process_ms"] = benchmark::Counter(process * 1000 / static_cast<double>(state.iterations()));
    state.counters["worst_after_ms"] = worst * 1000;
    Close(control);
}
BENCHMARK(BM_LeaveMovies)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(bench::Seconds(0.5));

// The page of GIFs (UTF-8 name) entered from a page of labels, each step waiting for what
// is decoded off the frame's thread: the entering frame, then the worst frame until all
// its GIFs show a frame and ten after.
void BM_GifPage(benchmark::State& state, const std::string& page, int gifs)
{
    EnterControl* control = Open(TheSetting().kindsWork);
    double worst = 0, worstProcess = 0, process = 0, firstShown = 0;
    for (auto _ : state) {
        Enter(control, text::Utf8ToGbk(u8"纯色一"));
        const FrameCost cost = Enter(control, text::Utf8ToGbk(page));
        state.SetIterationTime(cost.thread);
        process += cost.process;
        CZVDPlaySceneDoc* doc = control->GetCurrentSceneDoc();
        int frames = 0, after = -1;
        for (; frames < 1000 && after < kFramesAfter; ++frames) {
            if (!zvui::SettleLoads(60000)) Fail("the GIFs did not decode");
            const FrameCost step = Step();
            worst = std::max(worst, step.thread);
            worstProcess = std::max(worstProcess, step.process);
            int shown = 0;
            for (int i = 0; i < gifs; ++i) {
                const std::string name = gifs == 1 ? "动图" : "动图" + std::to_string(i);
                auto* gif = dynamic_cast<CZVDPlayMAnimate*>(doc ? doc->FindObject(name.c_str()) : nullptr);
                shown += gif && gif->ShownFrame() ? 1 : 0;
            }
            if (after >= 0) ++after;
            else if (shown == gifs) after = 0, firstShown = std::max(firstShown, static_cast<double>(frames + 1));
        }
        if (after < 0) Fail("the GIFs of " + page + " showed no frame");
    }
    state.counters["process_ms"] = benchmark::Counter(process * 1000 / static_cast<double>(state.iterations()));
    state.counters["worst_after_ms"] = worst * 1000;
    state.counters["worst_after_process_ms"] = worstProcess * 1000;
    state.counters["first_shown_frame"] = firstShown;
    Close(control);
}
BENCHMARK_CAPTURE(BM_GifPage, one, std::string(u8"动图一"), 1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::Times(3));
BENCHMARK_CAPTURE(BM_GifPage, four, std::string(u8"动图四"), 4)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::Times(3));

void BM_EnterPage(benchmark::State& state, std::vector<std::string> pages, std::vector<bool> timed)
{
    EnterInTurn(state, pages, timed);
}
BENCHMARK_CAPTURE(BM_EnterPage, solid, std::vector<std::string>{u8"纯色一", u8"纯色二"}, std::vector<bool>{true, true})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(bench::Seconds(0.5));
BENCHMARK_CAPTURE(BM_EnterPage, radial, std::vector<std::string>{u8"渐变一", u8"渐变二", u8"渐变三"},
                  std::vector<bool>{true, true, true})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(bench::Seconds(0.5));
BENCHMARK_CAPTURE(BM_EnterPage, white_radial, std::vector<std::string>{u8"白色一", u8"白色二"}, std::vector<bool>{true, true})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(bench::Seconds(0.5));
BENCHMARK_CAPTURE(BM_EnterPage, labels, std::vector<std::string>{u8"纯色一", u8"标签页"}, std::vector<bool>{false, true})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(bench::Seconds(0.5));
BENCHMARK_CAPTURE(BM_EnterPage, movies, std::vector<std::string>{u8"纯色一", u8"动画页"}, std::vector<bool>{false, true})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(bench::Seconds(0.5));
BENCHMARK_CAPTURE(BM_EnterPage, text3d, std::vector<std::string>{u8"纯色一", u8"立体文字页"}, std::vector<bool>{false, true})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(bench::Seconds(0.5));

// The sample page entered from the cover page: the entering frame's thread CPU as the
// time, the worst frame after it and the first entry of the process as counters.
void BM_SamplePage(benchmark::State& state, const std::string& page)
{
    Setting& s = TheSetting();
    EnterControl* control = Open(s.sampleWork);
    // From the cover page, or to the cover page from the next one.
    const std::string from = page != s.samplePages.front() ? s.samplePages.front() : s.samplePages.back();
    double worst = 0, worstFirst = 0, first = -1, process = 0;
    for (auto _ : state) {
        Enter(control, from);
        const FrameCost entering = Enter(control, page);
        const bool firstEntry = first < 0;
        if (firstEntry) first = entering.thread;
        process += entering.process;
        double& kept = firstEntry ? worstFirst : worst;
        for (int i = 0; i < kFramesAfter; ++i) kept = std::max(kept, Step().thread);
        state.SetIterationTime(entering.thread);
    }
    state.counters["first_ms"] = first * 1000;
    state.counters["worst_after_ms"] = worst * 1000;
    state.counters["worst_after_first_ms"] = worstFirst * 1000;
    state.counters["process_ms"] = benchmark::Counter(process * 1000 / static_cast<double>(state.iterations()));
    Close(control);
}

// ---------------------------------------------------------------------------------------
// A sample page cold: a process of its own opens the work and enters the page from the
// page before it (whose button leads there), which plays a second first; the cover is the
// frame that shows it as the work opens. Nothing the page needs was made before in that
// process (its pictures decoded, its glyphs drawn, its movies started, its sounds opened)
// but what the cover and the page before showed.

const char kColdOption[] = "--cold-page=";

struct ColdCost {
    FrameCost entering, worstAfter;
    double processInAll = 0;  // the process's CPU over the entering frame and those after it, seconds
};

// In the child: the page (UTF-8) cold, printed on one line.
int RunColdPage(const std::string& page)
{
    Setting& s = TheSetting();
    if (s.sampleWork.empty()) Fail("no sample work");
    const std::string gbk = text::Utf8ToGbk(page);
    const auto at = std::find(s.samplePages.begin(), s.samplePages.end(), gbk);
    if (at == s.samplePages.end()) Fail("no page " + page + " in the sample work");
    FrameCost opening;
    EnterControl* control = Open(s.sampleWork, &opening);
    ColdCost cost;
    if (at == s.samplePages.begin()) {
        cost.entering = opening;
    } else {
        if (at - 1 != s.samplePages.begin()) Enter(control, *(at - 1));
        for (int i = 0; i < kFramesAfter; ++i) Step();
        std::this_thread::sleep_for(std::chrono::duration<double>(bench::Seconds(1)));
        cost.entering = Enter(control, gbk);
    }
    for (int i = 0; i < kFramesAfter; ++i) {
        const FrameCost after = Step();
        cost.worstAfter.thread = std::max(cost.worstAfter.thread, after.thread);
        cost.worstAfter.process = std::max(cost.worstAfter.process, after.process);
    }
    std::printf("cold %.6f %.6f %.6f %.6f\n", cost.entering.thread, cost.entering.process, cost.worstAfter.thread,
                cost.worstAfter.process);
    std::fflush(stdout);
    Close(control);
    return 0;
}

// The first 3D text of a fresh player, in a process of its own: entered in the frame after
// the page before it shows ("next"), or shown as the work opens at its page ("open").
const char kFresh3DOption[] = "--fresh-3d=";

int RunFresh3D(const std::string& how)
{
    Setting& s = TheSetting();
    ColdCost cost;
    EnterControl* control = nullptr;
    if (how == "open") {
        // The same pages, the 3D text's first.
        std::vector<PageSpec> pages = KindPages();
        const auto text3d = std::find_if(pages.begin(), pages.end(), [](const PageSpec& p) { return p.name == "立体文字页"; });
        std::rotate(pages.begin(), text3d, text3d + 1);
        const std::string work = s.folder + u8"/立体文字在前.xzv";
        std::ofstream(work, std::ios::binary) << WorkXml(pages);
        control = Open(text::Utf8ToGbk(work), &cost.entering);
    } else if (how == "next") {
        control = Open(s.kindsWork);
        Enter(control, text::Utf8ToGbk(u8"标签页"));
        cost.entering = Enter(control, text::Utf8ToGbk(u8"立体文字页"));
    } else {
        Fail("no such first 3D text: " + how);
    }
    cost.processInAll = cost.entering.process;
    for (int i = 0; i < kFramesAfter; ++i) {
        const FrameCost after = Step();
        cost.worstAfter.thread = std::max(cost.worstAfter.thread, after.thread);
        cost.worstAfter.process = std::max(cost.worstAfter.process, after.process);
        cost.processInAll += after.process;
    }
    std::printf("in all %.6f\n", cost.processInAll);
    std::printf("cold %.6f %.6f %.6f %.6f\n", cost.entering.thread, cost.entering.process, cost.worstAfter.thread,
                cost.worstAfter.process);
    std::fflush(stdout);
    Close(control);
    return 0;
}

const char kOpenedOption[] = "--opened-page=";

struct OpenedCost {
    FrameCost showing, second, worstAfter;
};

// In the child: the sample work opened at the page (UTF-8), printed on one line.
int RunOpenedPage(const std::string& page)
{
    Setting& s = TheSetting();
    if (s.sampleWork.empty()) Fail("no sample work");
    const std::string gbk = text::Utf8ToGbk(page);
    if (std::find(s.samplePages.begin(), s.samplePages.end(), gbk) == s.samplePages.end())
        Fail("no page " + page + " in the sample work");
    OpenedCost cost;
    EnterControl* control = Open(s.sampleWork, &cost.showing, gbk);
    CZVDPlaySceneDoc* doc = control->GetCurrentSceneDoc();
    if (!doc || std::string(static_cast<const char*>(doc->GetSceneName())) != gbk)
        Fail("the work did not open at " + page);
    cost.second = Step();
    for (int i = 0; i < kFramesAfter; ++i) {
        const FrameCost after = Step();
        cost.worstAfter.thread = std::max(cost.worstAfter.thread, after.thread);
        cost.worstAfter.process = std::max(cost.worstAfter.process, after.process);
    }
    std::printf("opened %.6f %.6f %.6f %.6f %.6f %.6f\n", cost.showing.thread, cost.showing.process, cost.second.thread,
                cost.second.process, cost.worstAfter.thread, cost.worstAfter.process);
    std::fflush(stdout);
    Close(control);
    return 0;
}

// In a child process given the option: what it prints.
std::string ChildOutput(const std::string& option)
{
    // The page's name goes as one argument, never through a shell.
    int out[2];
    if (pipe(out) != 0) Fail("no pipe");
    const pid_t child = fork();
    if (child < 0) Fail("no child process");
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl("/proc/self/exe", "bench_page_enter", option.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    return text;
}

void BM_OpenedSamplePage(benchmark::State& state, const std::string& page)
{
    for (auto _ : state) {
        const std::string text = ChildOutput(kOpenedOption + text::GbkToUtf8(page));
        OpenedCost cost;
        const size_t at = text.rfind("opened ");
        if (at == std::string::npos ||
            std::sscanf(text.c_str() + at, "opened %lf %lf %lf %lf %lf %lf", &cost.showing.thread,
                        &cost.showing.process, &cost.second.thread, &cost.second.process, &cost.worstAfter.thread,
                        &cost.worstAfter.process) != 6)
            Fail("the work did not open at " + text::GbkToUtf8(page));
        state.SetIterationTime(cost.showing.thread);
        state.counters["process_ms"] = cost.showing.process * 1000;
        state.counters["second_ms"] = cost.second.thread * 1000;
        state.counters["second_process_ms"] = cost.second.process * 1000;
        state.counters["worst_after_ms"] = cost.worstAfter.thread * 1000;
        state.counters["worst_after_process_ms"] = cost.worstAfter.process * 1000;
    }
}

// In the benchmark: the figures a child started with the option printed (what: for a
// failure's message).
ColdCost ColdChild(const std::string& option, const std::string& what)
{
    const std::string text = ChildOutput(option);
    ColdCost cost;
    const size_t at = text.rfind("cold ");
    if (at == std::string::npos ||
        std::sscanf(text.c_str() + at, "cold %lf %lf %lf %lf", &cost.entering.thread, &cost.entering.process,
                    &cost.worstAfter.thread, &cost.worstAfter.process) != 4)
        Fail(what + " did not play cold");
    const size_t all = text.rfind("in all ");
    if (all != std::string::npos) std::sscanf(text.c_str() + all, "in all %lf", &cost.processInAll);
    return cost;
}

ColdCost ColdPage(const std::string& page) { return ColdChild(kColdOption + page, "the page " + page); }

void BM_Fresh3DText(benchmark::State& state, const std::string& how)
{
    for (auto _ : state) {
        const ColdCost cost = ColdChild(kFresh3DOption + how, "the first 3D text (" + how + ")");
        state.SetIterationTime(cost.entering.thread);
        state.counters["process_in_all_ms"] = cost.processInAll * 1000;
        state.counters["process_ms"] = cost.entering.process * 1000;
        state.counters["worst_after_ms"] = cost.worstAfter.thread * 1000;
        state.counters["worst_after_process_ms"] = cost.worstAfter.process * 1000;
    }
}
BENCHMARK_CAPTURE(BM_Fresh3DText, next, std::string("next"))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_Fresh3DText, open, std::string("open"))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_ColdSamplePage(benchmark::State& state, const std::string& page)
{
    for (auto _ : state) {
        const ColdCost cost = ColdPage(text::GbkToUtf8(page));
        state.SetIterationTime(cost.entering.thread);
        state.counters["process_ms"] = cost.entering.process * 1000;
        state.counters["worst_after_ms"] = cost.worstAfter.thread * 1000;
        state.counters["worst_after_process_ms"] = cost.worstAfter.process * 1000;
    }
}

// Prints each page change and sample page against the tick.
class EnterReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration) continue;
            Figure f;
            f.ms = r.GetAdjustedRealTime();  // the manual time: the frame thread's CPU
            for (const auto& c : r.counters) f.counters[c.first] = c.second.value;
            figures_.emplace_back(r.benchmark_name(), f);
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        double solid = 0, labels = 0;
        for (const auto& [name, f] : figures_) {
            if (name.find("BM_EnterPage/solid") == 0) solid = f.ms;
            if (name.find("BM_EnterPage/labels") == 0) labels = f.ms;
        }
        for (const auto& [name, f] : figures_) {
            std::string shown = name;
            for (const char* suffix : {"/min_time", "/iterations", "/manual_time"}) shown = shown.substr(0, shown.find(suffix));
            const double process = f.counters.count("process_ms") ? f.counters.at("process_ms") : 0;
            if (shown == "BM_FirstMoviesEntry") {
                const double after = f.counters.count("worst_after_ms") ? f.counters.at("worst_after_ms") : 0;
                const double afterProcess =
                    f.counters.count("worst_after_process_ms") ? f.counters.at("worst_after_process_ms") : 0;
                std::printf("%s: %.2f ms frame-thread CPU, worst of the %d frames after %.2f ms (process %.2f ms, after "
                            "%.2f ms; goal: each within the %.0f ms tick)\n",
                            shown.c_str(), f.ms, kFramesAfter, after, process, afterProcess, kTickMs);
            } else if (shown.find("BM_EnterPage/") == 0 || shown == "BM_First3DTextEntry" || shown == "BM_LeaveMovies") {
                const double after = f.counters.count("worst_after_ms") ? f.counters.at("worst_after_ms") : 0;
                std::printf("%s: %.2f ms frame-thread CPU, worst of the %d frames after %.2f ms (process %.2f ms; goal: "
                            "each within the %.0f ms tick)",
                            shown.c_str(), f.ms, kPageFramesAfter, after, process, kTickMs);
                const bool threeD = shown.find("text3d") != std::string::npos || shown == "BM_First3DTextEntry";
                const double yardstick = threeD ? labels : solid;
                if (yardstick > 0 && shown.find("solid") == std::string::npos)
                    std::printf(", %.2f times %s", f.ms / yardstick, threeD ? "its page with labels" : "a solid page's");
                std::printf("\n");
            } else if (shown.find("BM_GifPage/") == 0) {
                const double worst = f.counters.count("worst_after_ms") ? f.counters.at("worst_after_ms") : 0;
                const double worstProcess =
                    f.counters.count("worst_after_process_ms") ? f.counters.at("worst_after_process_ms") : 0;
                const double first = f.counters.count("first_shown_frame") ? f.counters.at("first_shown_frame") : 0;
                std::printf("%s: entering %.2f ms (process %.2f ms), worst frame until the GIFs' first frame (at "
                            "frame %.0f after the entering one, at the latest) and %d after it %.2f ms (process "
                            "%.2f ms) frame-thread CPU (goal: each within the %.0f ms tick)\n",
                            shown.c_str(), f.ms, process, first, kFramesAfter, worst, worstProcess, kTickMs);
            } else if (shown.find("BM_Fresh3DText/") == 0) {
                const double worst = f.counters.count("worst_after_ms") ? f.counters.at("worst_after_ms") : 0;
                const double worstProcess =
                    f.counters.count("worst_after_process_ms") ? f.counters.at("worst_after_process_ms") : 0;
                const double inAll = f.counters.count("process_in_all_ms") ? f.counters.at("process_in_all_ms") : 0;
                std::printf("%s: entering %.2f ms (process %.2f ms), worst of the %d frames after %.2f ms (process "
                            "%.2f ms) frame-thread CPU, %s (goal: each within the %.0f ms tick)\n",
                            shown.c_str(), f.ms, process, kFramesAfter, worst, worstProcess,
                            shown.find("/open") != std::string::npos
                                ? "a fresh player opening the work at the page"
                                : "a fresh player entering the page in the frame after the page before",
                            kTickMs);
                std::printf("  beside it, the process's CPU in all these frames: %.2f ms\n", inAll);
            } else if (shown.find("BM_ColdSamplePage/") == 0) {
                const double worst = f.counters.count("worst_after_ms") ? f.counters.at("worst_after_ms") : 0;
                const double worstProcess =
                    f.counters.count("worst_after_process_ms") ? f.counters.at("worst_after_process_ms") : 0;
                std::printf("%s: entering %.2f ms (process %.2f ms), worst of the %d frames after %.2f ms (process "
                            "%.2f ms) frame-thread CPU, the page first shown in a process (goal: each within the "
                            "%.0f ms tick)\n",
                            shown.c_str(), f.ms, process, kFramesAfter, worst, worstProcess, kTickMs);
            } else if (shown.find("BM_OpenedSamplePage/") == 0) {
                auto counter = [&](const char* key) { return f.counters.count(key) ? f.counters.at(key) : 0.0; };
                std::printf("%s: first frame %.2f ms (process %.2f ms), second %.2f ms (process %.2f ms), worst of the "
                            "%d frames after %.2f ms (process %.2f ms) frame-thread CPU, the work opened at the page "
                            "(goal: each within the %.0f ms tick)\n",
                            shown.c_str(), f.ms, process, counter("second_ms"), counter("second_process_ms"),
                            kFramesAfter, counter("worst_after_ms"), counter("worst_after_process_ms"), kTickMs);
            } else if (shown.find("BM_SamplePage/") == 0) {
                const double worst = f.counters.count("worst_after_ms") ? f.counters.at("worst_after_ms") : 0;
                const double worstFirst =
                    f.counters.count("worst_after_first_ms") ? f.counters.at("worst_after_first_ms") : 0;
                const double first = f.counters.count("first_ms") ? f.counters.at("first_ms") : 0;
                std::printf("%s: entering %.2f ms (first time %.2f ms, process %.2f ms), worst of the %d frames after "
                            "%.2f ms (first time %.2f ms) frame-thread CPU (goal: each within the %.0f ms tick)\n",
                            shown.c_str(), f.ms, first, process, kFramesAfter, worst, worstFirst, kTickMs);
            }
        }
    }

private:
    struct Figure {
        double ms = 0;
        std::map<std::string, double> counters;
    };
    std::vector<std::pair<std::string, Figure>> figures_;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strncmp(argv[1], kColdOption, std::strlen(kColdOption)) == 0)
        return RunColdPage(argv[1] + std::strlen(kColdOption));
    if (argc == 2 && std::strncmp(argv[1], kFresh3DOption, std::strlen(kFresh3DOption)) == 0)
        return RunFresh3D(argv[1] + std::strlen(kFresh3DOption));
    if (argc == 2 && std::strncmp(argv[1], kOpenedOption, std::strlen(kOpenedOption)) == 0)
        return RunOpenedPage(argv[1] + std::strlen(kOpenedOption));
    benchmark::Initialize(&argc, argv);
    Setting& s = TheSetting();
    if (s.sampleWork.empty()) std::fprintf(stderr, "bench_page_enter: no sample work at %s\n", ZV_SAMPLE_WORK);
    for (const std::string& page : s.samplePages)
        benchmark::RegisterBenchmark(("BM_SamplePage/" + text::GbkToUtf8(page)).c_str(), BM_SamplePage, page)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(bench::Times(5));
    for (const std::string& page : s.samplePages)
        benchmark::RegisterBenchmark(("BM_ColdSamplePage/" + text::GbkToUtf8(page)).c_str(), BM_ColdSamplePage, page)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    for (const std::string& page : s.samplePages)
        benchmark::RegisterBenchmark(("BM_OpenedSamplePage/" + text::GbkToUtf8(page)).c_str(), BM_OpenedSamplePage,
                                     page)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    EnterReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    CloseMaterialLibraries(GetMaterialLibraryList());
    delete &s;
    return 0;
}
