// One frame of a 10-character extruded 3D text at 400 by 200 (black transparent, as the
// object's default), drawn through the 3D text object into a back buffer, and in the same
// run the same OpenGL calls made directly on an OSMesa context; prints the CPU time of a
// frame of each and their ratio, the goal's taken in rounds of frames of each
// (BM_ObjectAgainstDirect). BM_Entering is what a page visit costs two texts before
// their first frame shows: new models made, initialised and drawn once, then deleted.
// "--first" measures instead the first entering of the process alone, "--first-warm" the
// same after the objects' warm-up (CZVDPlayM3DText::WarmUp).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <QGuiApplication>

#include "bench/backbuffer.h"
#include "bench/brief.h"
#include "bench/cputime_reporter.h"
#include "bench/rounds.h"
#include "objects/general/text3d/ZVD3DText.h"
#include "objects/general/text3d/ZVDPlayM3DText.h"
#include "platform/gdi/font.h"
#include "platform/gl/fontoutlines.h"
#include "platform/gl/gl.h"
#include "platform/gl/wgl.h"
#include "player/ZVOCXPlayerCtrl.h"

namespace {

const int kWidth = 400;
const int kHeight = 200;
const char kText[] = "Zaventa 3D";  // 10 characters

// A control that is never shown, with a back buffer of the text's size.
class BenchCtrl : public CZVOCXPlayerCtrl {
public:
    BenchCtrl()
    {
        m_rcView = RECT{0, 0, kWidth, kHeight};
        CreateBackBuffer();
    }
    ~BenchCtrl() override { DeleteBackBuffer(); }
};

CZVD3DText* MakeData(const char* text = kText)
{
    auto* d = new CZVD3DText;
    d->Text = text;
    d->Location = RECT{0, 0, kWidth, kHeight};
    d->InitPosition[0] = -2.6f;
    d->InitPosition[2] = -2.6f;
    d->InitRotation[1] = 20;
    return d;
}

// The text's model on the control, shown once (which makes its context and glyphs).
std::unique_ptr<CZVDPlayMObject> ShownText(BenchCtrl& ctrl)
{
    // The model owns its data.
    std::unique_ptr<CZVDPlayMObject> model(MakeData()->CreatePlayModel());
    model->Init(&ctrl);
    model->Reset();
    model->Tick(0);
    model->Tick(0);
    model->Draw(0, 0);
    return model;
}

void BM_Object(benchmark::State& state)
{
    BenchCtrl ctrl;
    const std::unique_ptr<CZVDPlayMObject> model = ShownText(ctrl);
    for (auto _ : state) model->Draw(0, 0);
}
BENCHMARK(BM_Object)->Unit(benchmark::kMillisecond)->MinTime(bench::Seconds(2.0));

// Two texts entering together, the first in Latin letters, the second in six Chinese
// characters.
void BM_Entering(benchmark::State& state)
{
    BenchCtrl ctrl;
    for (auto _ : state) {
        std::unique_ptr<CZVDPlayMObject> latin(MakeData()->CreatePlayModel());
        std::unique_ptr<CZVDPlayMObject> chinese(MakeData("立体文字演示")->CreatePlayModel());
        for (CZVDPlayMObject* model : {latin.get(), chinese.get()}) {
            model->Init(&ctrl);
            model->Reset();
            model->Tick(0);
            model->Tick(0);
            model->Draw(0, 0);
        }
    }
}
BENCHMARK(BM_Entering)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The same text drawn by OpenGL calls made directly on an OSMesa context of its own.
class DirectText {
public:
    DirectText() : d_(MakeData()), target_(2 * kWidth, 2 * kHeight)
    {
        PIXELFORMATDESCRIPTOR pfd{};
        pfd.nSize = sizeof pfd;
        pfd.nVersion = 1;
        pfd.dwFlags = PFD_DRAW_TO_BITMAP | PFD_SUPPORT_OPENGL;
        pfd.cColorBits = 32;
        pfd.cDepthBits = 16;
        SetPixelFormat(target_.dc, ChoosePixelFormat(target_.dc, &pfd), &pfd);
        rc_ = wglCreateContext(target_.dc);
        wglMakeCurrent(target_.dc, rc_);
        glMatrixMode(GL_PROJECTION);
        glFrustum(-1, 1, -1, 1, 1, 20);
        glMatrixMode(GL_MODELVIEW);
        HFONT font = CreateFontIndirect(&d_->LogFont);
        HGDIOBJ old = SelectObject(target_.dc, font);
        for (int i = 0; i < 10; ++i)
            wglUseFontOutlinesA(target_.dc, static_cast<unsigned char>(kText[i]), 1, 1000 + i, 0, d_->Extent,
                                WGL_FONT_POLYGONS, nullptr);
        SelectObject(target_.dc, old);
        DeleteObject(font);
    }
    ~DirectText()
    {
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(rc_);
    }
    DirectText(const DirectText&) = delete;
    DirectText& operator=(const DirectText&) = delete;

    void MakeCurrent() { wglMakeCurrent(target_.dc, rc_); }

    void Frame()
    {
        const CZVD3DText* d = d_.get();
        const float white[4] = {1, 1, 1, 1};
        glLoadIdentity();
        glLightfv(GL_LIGHT0, GL_DIFFUSE, d->Light0InitColor);
        glLightfv(GL_LIGHT0, GL_SPECULAR, d->Light0InitColor);
        glLightfv(GL_LIGHT0, GL_POSITION, d->Light0InitPosition);
        glLightfv(GL_LIGHT0, GL_AMBIENT, d->Ambient);
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, d->Ambient);
        glEnable(GL_LIGHT0);
        glEnable(GL_LIGHTING);
        glMaterialf(GL_FRONT, GL_SHININESS, d->MatShininess);
        glMaterialfv(GL_FRONT, GL_SPECULAR, white);
        glMaterialfv(GL_FRONT, GL_EMISSION, d->InitMatEmission);
        glEnable(GL_CULL_FACE);
        glViewport(0, kHeight, kWidth, kHeight);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glTranslatef(d->InitPosition[0], d->InitPosition[1], d->InitPosition[2]);
        glRotatef(d->InitRotation[1], 0, 1, 0);
        for (int i = 0; i < 10; ++i) glCallList(1000 + i);
        glFlush();
    }

private:
    std::unique_ptr<CZVD3DText> d_;
    bench::BackBuffer target_;
    HGLRC rc_ = nullptr;
};

void BM_DirectOSMesa(benchmark::State& state)
{
    DirectText direct;
    for (auto _ : state) direct.Frame();
}
BENCHMARK(BM_DirectOSMesa)->Unit(benchmark::kMillisecond)->MinTime(bench::Seconds(2.0));

// Frames of the object against frames drawn directly, in rounds of five of each (the
// process's CPU time): one benchmark after the other, their ratio read 1.08 and 1.35 in full
// runs an hour apart, 1.83 and 1.23 in runs a minute apart.
void BM_ObjectAgainstDirect(benchmark::State& state)
{
    BenchCtrl ctrl;
    const std::unique_ptr<CZVDPlayMObject> model = ShownText(ctrl);
    DirectText direct;
    const int kEach = 5;
    auto objectFrames = [&] {
        for (int i = 0; i < kEach; ++i) model->Draw(0, 0);
    };
    auto directFrames = [&] {
        direct.MakeCurrent();
        for (int i = 0; i < kEach; ++i) direct.Frame();
        wglMakeCurrent(nullptr, nullptr);
    };
    bench::Rounds rounds(2);
    for (auto _ : state) rounds.Take(bench::ProcessSeconds, {objectFrames, directFrames});
    rounds.Counters(state, "object_over_direct", 0, 1);
}
BENCHMARK(BM_ObjectAgainstDirect)->Unit(benchmark::kMillisecond)->Iterations(bench::Times(40));

class RatioReporter : public bench::CpuTimeReporter {
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto object = times_.find("BM_Object"), direct = times_.find("BM_DirectOSMesa");
        if (object != times_.end() && direct != times_.end() && direct->second > 0) {
            printf("CPU time of a frame: object %.2f ms, direct OSMesa %.2f ms\n", object->second, direct->second);
            printf("object / direct, one benchmark after the other: %.3f (reported)\n", object->second / direct->second);
        }
    }
};

// The first entering of the process: two texts made, initialised and drawn once, with or
// without the warm-up ahead of it. Prints milliseconds.
int FirstEntering(bool warm)
{
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    // As the control does when its window is made.
    gdi::WarmFonts();
    BenchCtrl ctrl;
    if (warm) {
        const Clock::time_point start = Clock::now();
        // The page as the work holds it.
        const std::string object = u8R"(<ZaventaObj Stamp="Zaventa.3DText" name="立体"><Location Left="0" Top="0")"
                                   u8R"( Right="400" Bottom="200"/>)";
        CZVDPlayM3DText::WarmUp({"<ZaventaScene><SceneInfo/>" + object + "<Text>" + kText + "</Text></ZaventaObj>" +
                                 object + u8"<Text>立体文字演示</Text></ZaventaObj></ZaventaScene>"});
        std::printf("warm-up (at the open)  %8.1f ms\n", ms(Clock::now() - start));
    }
    const Clock::time_point start = Clock::now();
    std::unique_ptr<CZVDPlayMObject> latin(MakeData()->CreatePlayModel());
    std::unique_ptr<CZVDPlayMObject> chinese(MakeData("立体文字演示")->CreatePlayModel());
    for (CZVDPlayMObject* model : {latin.get(), chinese.get()}) {
        const Clock::time_point one = Clock::now();
        model->Init(&ctrl);
        model->Reset();
        model->Tick(0);
        model->Tick(0);
        const Clock::time_point drawn = Clock::now();
        model->Draw(0, 0);
        std::printf("  %-7s init %5.1f ms, first draw %6.1f ms\n", model == latin.get() ? "latin" : "chinese",
                    ms(drawn - one), ms(Clock::now() - drawn));
    }
    std::printf("first entering%s %8.1f ms\n", warm ? " (warmed)" : "         ", ms(Clock::now() - start));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    gdi::PrepareFontMap();
    QGuiApplication app(argc, argv);
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--first") || !std::strcmp(argv[i], "--first-warm"))
            return FirstEntering(!std::strcmp(argv[i], "--first-warm"));
    benchmark::Initialize(&argc, argv);
    bench::RoundsReporter<RatioReporter> reporter(
        {{"BM_ObjectAgainstDirect", "object_over_direct", "object / direct (CPU time)", "at most 1.3"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
