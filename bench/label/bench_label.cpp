// Cost of a frame in which a page's timer gives a label another line of 400 characters in
// a 64-pixel font (the line 25,600 pixels long), on an 800 by 600 view driven by the manual
// clock, as CPU time of the whole process:
//   BM_SwapInLabelItsWidth   the label was loaded with such a line: the new one is drawn
//                            into the old text box, the label's 800 pixels of it showing.
//   BM_SwapInOpaqueLabel     an opaque label of 200 by 72 pixels loaded with a short text:
//                            each line is squeezed into its box.
//   BM_BareQPainter          QPainter drawing the same line into an 800 by 600 image, the
//                            yardstick.
// Goal: a frame with the swap stays well inside the 30 ms tick, in any process.
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include "bench/brief.h"
#include "bench/cputime_reporter.h"
#include "bench/frame_driver.h"
#include "bench/tempfolder.h"
#include "objects/general/label/ZVDLabel.h"
#include "objects/general/label/ZVDPlayMLabel.h"
#include "platform/gdi/font.h"
#include "platform/gdi/gdi.h"
#include "platform/text/codepage.h"
#include "platform/ui/application.h"
#include "platform/win/clock.h"
#include "player/ZVOCXPlayer.h"
#include "player/ZVOCXPlayerCtrl.h"

namespace {

const int kPageWidth = 800;
const int kPageHeight = 600;
const int kLineChars = 400;
const int kFontPixels = 64;

std::string g_tempPath;

[[noreturn]] void Fail(const std::string& why)
{
    std::fprintf(stderr, "bench_label: %s\n", why.c_str());
    std::error_code ignored;
    if (!g_tempPath.empty()) std::filesystem::remove_all(g_tempPath, ignored);
    std::exit(1);
}

// The two lines the timer swaps, GBK.
std::string Line(const char* pair)
{
    std::string line;
    for (int i = 0; i < kLineChars / 2; ++i) line += pair;
    return line;
}

std::string LabelXml(const std::string& name, int left, int top, int right, int bottom, const std::string& text,
                     bool opaque)
{
    return "<ZaventaObj Stamp=\"Zaventa.Label\" name=\"" + name + "\"><Location Left=\"" + std::to_string(left) +
           "\" Top=\"" + std::to_string(top) + "\" Right=\"" + std::to_string(right) + "\" Bottom=\"" +
           std::to_string(bottom) + "\"/><Text>" + text + "</Text><LogFont><lfHeight>-" + std::to_string(kFontPixels) +
           "</lfHeight><lfFaceName>宋体</lfFaceName></LogFont>" +
           (opaque ? "<BackMode>2</BackMode><TextBkColor Red=\"255\" Green=\"255\" Blue=\"0\" Alpha=\"0\"/>" : "") +
           "</ZaventaObj>";
}

// A page with the label and a timer that fires every frame and gives the label the other line.
std::string WorkXml(const std::string& label, const std::string& name)
{
    const std::string script = "flip = not flip if flip then ExecObjMethod('" + name +
                               "', 'SetText', strrep('文字', 200)) else ExecObjMethod('" + name +
                               "', 'SetText', strrep('汉字', 200)) end";
    const std::string timer = "<ZaventaObj Stamp=\"Zaventa.Timer\" name=\"时钟\"><TriggerTime>" +
                              std::to_string(FRAME_INTERVAL) + "</TriggerTime><Type>0</Type><SimpleEvent Seq=\"9\">"
                              "<Script>" + script + "</Script></SimpleEvent></ZaventaObj>";
    const std::string page = "页面";
    return "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<ZaventaProject><ProjectInfo ScreenWidth=\"" +
           std::to_string(kPageWidth) + "\" ScreenHeight=\"" + std::to_string(kPageHeight) +
           "\"><SceneTreeNodeList><SceneTreeNode Level=\"0\" SceneName=\"" + page +
           "\"/></SceneTreeNodeList></ProjectInfo><ZaventaScene name=\"" + page + "\"><SceneInfo><SceneName>" + page +
           "</SceneName><BkColor1 Red=\"255\" Green=\"255\" Blue=\"255\" Alpha=\"0\"/><ColorFillStyle>0</ColorFillStyle>"
           "<EnterEffect>0</EnterEffect></SceneInfo>" +
           label + timer + "</ZaventaScene></ZaventaProject>\n";
}

class PlayingControl : public CZVOCXPlayerCtrl {
public:
    bool Create()
    {
        RECT rc{0, 0, kPageWidth, kPageHeight};
        return SUCCEEDED(DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, nullptr, 0, nullptr, &rc));
    }
    int PlayState() const { return m_nPlayState; }
};

struct Setting {
    std::unique_ptr<zvclock::ScopedManualClock> clock;
    std::string dir;

    Setting()
    {
        gdi::PrepareFontMap();
        static zvui::Application* app = new zvui::Application;
        (void)app;
        if (!theApp.InitInstance()) Fail("the module did not start");
        clock = std::make_unique<zvclock::ScopedManualClock>(0);
        dir = g_tempPath = bench::TempFolder("zvbenchlabel");
        if (dir.empty()) Fail("no temporary folder");
    }
};

Setting& S()
{
    static Setting* s = new Setting;
    return *s;
}

// The work playing in a control, its label found and the timer swapping its text.
struct PlayingPage {
    PlayingControl* control = new PlayingControl;
    CZVDPlayMLabel* label = nullptr;

    // file: the work's name on the disk, UTF-8.
    PlayingPage(const std::string& file, const std::string& labelXml, const std::string& name)
    {
        Setting& s = S();
        const std::string pathUtf8 = s.dir + "/" + file;
        std::ofstream(pathUtf8, std::ios::binary) << WorkXml(labelXml, name);
        if (!control->Create()) Fail("the control could not be created");
        control->SetSRC(text::Utf8ToGbk(pathUtf8).c_str());
        for (int i = 0; i < 2000 && control->PlayState() != PLAYSTATE_PLAYING; ++i) {
            zvui::PumpMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (control->PlayState() != PLAYSTATE_PLAYING) Fail("the work did not start playing");
        for (int i = 0; i < 100 && !control->GetCurrentSceneDoc(); ++i) bench::FrameStep(s.clock->clock());
        label = dynamic_cast<CZVDPlayMLabel*>(control->FindObject(name.c_str()));
        if (!label) Fail("the label is missing from the page");
        for (int i = 0; i < 10; ++i) bench::FrameStep(s.clock->clock());
    }
    ~PlayingPage()
    {
        control->Close(OLECLOSE_NOSAVE);
        control->Release();
        zvui::PumpMessages();
    }
    // A frame; false when the label's text did not change in it.
    bool Frame()
    {
        const char before = label->GetLabelData()->Text.GetString()[0];
        bench::FrameStep(S().clock->clock());
        return label->GetLabelData()->Text.GetString()[0] != before;
    }
};

void Measure(benchmark::State& state, PlayingPage& page)
{
    int swaps = 0;
    for (auto _ : state) swaps += page.Frame() ? 1 : 0;
    if (swaps != static_cast<int>(state.iterations())) state.SkipWithError("the timer missed frames");
}

void BM_SwapInLabelItsWidth(benchmark::State& state)
{
    PlayingPage page(u8"长行.xzv", LabelXml("长行", 0, 100, 800, 180, Line("汉字"), false), "长行");
    Measure(state, page);
}
BENCHMARK(BM_SwapInLabelItsWidth)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_SwapInOpaqueLabel(benchmark::State& state)
{
    PlayingPage page(u8"不透明.xzv", LabelXml("不透明", 300, 300, 500, 372, "标签", true), "不透明");
    Measure(state, page);
}
BENCHMARK(BM_SwapInOpaqueLabel)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_BareQPainter(benchmark::State& state)
{
    S();
    LOGFONT lf{};
    lf.lfHeight = -kFontPixels;
    std::strcpy(lf.lfFaceName, "宋体");
    const gdi::Font font(lf);
    const std::string a = Line("汉字"), b = Line("文字");
    const QString lines[2] = {text::GbkToUtf8(a).c_str(), text::GbkToUtf8(b).c_str()};
    QImage image(kPageWidth, kPageHeight, QImage::Format_ARGB32_Premultiplied);
    int n = 0;
    for (auto _ : state) {
        QPainter p(&image);
        p.fillRect(0, 100, kPageWidth, 80, Qt::white);
        p.setFont(font.QtFont());
        p.setPen(Qt::black);
        p.drawText(QPointF(0, 100 + font.Metrics().ascent()), lines[n++ % 2]);
    }
}
BENCHMARK(BM_BareQPainter)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

class Figures : public bench::CpuTimeReporter {
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const double bare = Time("BM_BareQPainter");
        for (const char* name : {"BM_SwapInLabelItsWidth", "BM_SwapInOpaqueLabel"}) {
            const double t = Time(name);
            if (t <= 0) continue;
            std::printf("%s: %.2f ms CPU a frame (goal: well inside the 30 ms tick)\n", name, t);
            if (bare > 0) std::printf("ratio %s / bare QPainter: %.2f (reported)\n", name, t / bare);
        }
    }

private:
    double Time(const char* name) const
    {
        const auto it = times_.find(name);
        return it == times_.end() ? 0 : it->second;  // milliseconds
    }
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Figures reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
