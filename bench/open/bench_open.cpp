// Cost of opening a work: a generated work of 2,000 pages with 50 objects each is opened by
// the control from its bytes (parsed into the DOM, project header, page list, back buffer,
// start page queued), then one frame tick loads the start page (its 50 objects made, loaded
// and initialised) and composes the first frame. In rounds with it (bench/rounds.h) the same
// bytes are parsed by bare libxml2 into a tree and freed, as xmllint does. Goal: opening
// costs at most 1.3 times the bare parse.
// Beside it, an old work of 4,000 pages holding one object of every class on each, converted
// by the converter's job (about 68 MiB, over the XML reader's limit for works from a site),
// is opened the same way from this machine.
// A large work is read on a thread of its own while the frames go on: each open above ticks
// until the start page shows. BM_FirstFrameThread gives the frame thread's time in frame 0
// (the bytes handed over and the first tick) and in the largest frame until the start page
// shows, opening works of 2,000 and 6,000 pages from this machine. Goal: within the 30 ms
// tick. BM_ConvertAgainstOpen converts old works of 1,000 and 2,500 pages of every class by
// the job and opens each result as above, in rounds (process CPU time). Goal: converting
// costs at most twice opening.
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include "bench/brief.h"
#include "bench/rounds.h"
#include "bench/tempfolder.h"
#include "converter/Converter.h"
#include "docmodel/ObjTypeRegistry.h"
#include "platform/gdi/font.h"
#include "platform/storage/memstream.h"
#include "platform/text/codepage.h"
#include "platform/ui/application.h"
#include "platform/ui/clockdriver.h"
#include "platform/win/clock.h"
#include "platform/win/event.h"
#include "player/ZVDPlaySceneDoc.h"
#include "player/ZVOCXPlayerCtrl.h"
#include "tests/converter/old_objects.h"

namespace {

// 200 in a brief run.
const int kPages = static_cast<int>(bench::Size(2000, 200));
const int kObjectsPerPage = 50;

// Objects as the converter writes them: the common header of a text object.
std::string GenerateWork(int pages = kPages)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<ZaventaProject>\n"
                      "<ProjectInfo VERSION=\"3\" ProjectName=\"生成的作品\" ScreenHeight=\"600\" ScreenWidth=\"800\">"
                      "<CreateTime>2024-03-01T09:30:00+08:00</CreateTime><BackGroundSound></BackGroundSound>"
                      "<StartScene>页面1</StartScene><Description>作品说明</Description><SceneTreeNodeList>";
    for (int p = 1; p <= pages; ++p)
        xml += "<SceneTreeNode Level=\"0\" SceneName=\"页面" + std::to_string(p) + "\"/>";
    xml += "</SceneTreeNodeList></ProjectInfo>\n";
    for (int p = 1; p <= pages; ++p) {
        const std::string page = "页面" + std::to_string(p);
        xml += "<ZaventaScene name=\"" + page + "\" VERSION=\"3\"><SceneInfo><SceneName>" + page +
               "</SceneName><VERSION>3</VERSION><CreateTime>2024-03-01T09:30:00+08:00</CreateTime>"
               "<BkColor1 Red=\"255\" Green=\"250\" Blue=\"240\" Alpha=\"0\"/>"
               "<BkColor2 Red=\"200\" Green=\"220\" Blue=\"255\" Alpha=\"0\"/><BGSelected>0</BGSelected>"
               "<BGImage></BGImage><BGStyle>0</BGStyle><EnterEffect>0</EnterEffect><EnterEffectParam>"
               "<MainType>0</MainType><SubType>0</SubType><Speed>1</Speed></EnterEffectParam>"
               "<ColorFillStyle>1</ColorFillStyle><Description></Description><SimpleEventMap>64</SimpleEventMap>"
               "<SimpleEvent Seq=\"6\"><Description>页面进入</Description><Script>n = 1</Script>"
               "<VisualControl></VisualControl></SimpleEvent></SceneInfo>\n";
        for (int o = 0; o < kObjectsPerPage; ++o) {
            const int x = (o % 10) * 80;
            const int y = (o / 10) * 120;
            xml += "<ZaventaObj Stamp=\"Zaventa.Label\" CLSID=\"{D627020B-A8C7-11D6-85D4-00AA006CBFCC}\" name=\"标签" +
                   std::to_string(o) + "\" VERSION=\"3\"><Location Top=\"" + std::to_string(y) + "\" Left=\"" +
                   std::to_string(x) + "\" Right=\"" + std::to_string(x + 70) + "\" Bottom=\"" +
                   std::to_string(y + 100) +
                   "\"/><StartTime>0</StartTime><StayTime>0</StayTime><ScrollInfo Scrollable=\"0\"/>"
                   "<Text>第" + std::to_string(o) + "个标签的文字</Text><LogFont><lfFaceName>宋体</lfFaceName>"
                   "<lfHeight>-16</lfHeight><lfWeight>400</lfWeight><lfCharSet>134</lfCharSet></LogFont>"
                   "<TextColor Red=\"0\" Green=\"0\" Blue=\"128\" Alpha=\"0\"/>"
                   "<SimpleEvent Seq=\"0\"><Description>单击</Description><Script>ExecObjMethod(\"标签1\", "
                   "\"Show\")</Script><VisualControl></VisualControl></SimpleEvent>"
                   "<Rotate>0.</Rotate><ScaleX>1.</ScaleX><ScaleY>1.</ScaleY></ZaventaObj>\n";
        }
        xml += "</ZaventaScene>\n";
    }
    return xml + "</ZaventaProject>\n";
}

// A text object that plays with the base play model's behaviour.
class CBenchObject : public CZVDObjData {
public:
    CZVDPlayMObject* CreatePlayModel() override
    {
        auto* model = new CZVDPlayMObject;
        model->m_pData = this;
        return model;
    }
    static CZVDObjData* Create() { return new CBenchObject; }
};

class BenchControl : public CZVOCXPlayerCtrl {
public:
    bool Create()
    {
        RECT rc{0, 0, 800, 600};
        return SUCCEEDED(DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, nullptr, 0, nullptr, &rc));
    }
    // The work's bytes have arrived.
    void Loaded(IStream* stream) { OnWorkLoaded(stream, 0); }
    // The work is the file at that path (GBK), as if named by the property: a work of this
    // machine, read at any size.
    void SetSource(const std::string& path) { m_strSRC = path.c_str(); }
    // One frame tick with the previous frame presented: the queue drained (the start page
    // loaded and started), the first frame composed.
    void Tick()
    {
        SetEvent(m_hFramePresented);
        OnTimer(FRAME_TIMER_ID);
    }
    // Ticks after the first until a work read on its thread has opened, a millisecond apart
    // (a tick meanwhile only looks whether the reading has ended); the frame thread's
    // seconds of the largest tick.
    double TickUntilRead()
    {
        double largest = 0;
        while (IsReadingWork()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const double start = bench::ThreadSeconds();
            Tick();
            largest = std::max(largest, bench::ThreadSeconds() - start);
        }
        return largest;
    }
    bool ShowsStartPage() const
    {
        return m_pCurSceneDoc && m_pCurSceneDoc->GetObjectList().GetCount() == kObjectsPerPage;
    }
    // Playing its start page, with at least that many pages listed.
    bool Plays(INT_PTR pages) const
    {
        return m_nPlayState == PLAYSTATE_PLAYING && m_pCurSceneDoc && m_sceneNames.GetCount() >= pages;
    }
};

constexpr int kTrimThreshold = 1 << 30;

struct Fixture {
    std::string gbk;
    std::unique_ptr<zvclock::ScopedManualClock> clock;
    BenchControl* control = nullptr;

    Fixture()
    {
        // Freed memory stays in the process between iterations: otherwise the C library
        // hands the tens of megabytes of a freed tree back to the system and each
        // iteration of either side pays for the same pages again, which is not the work
        // being measured (and falls on the two sides unevenly).
        mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        gdi::PrepareFontMap();
        static zvui::Application* app = new zvui::Application;
        (void)app;
        clock = std::make_unique<zvclock::ScopedManualClock>(0);
        ZVDRegisterCreateFunction("Zaventa.Label", &CBenchObject::Create);
        gbk = text::Utf8ToGbk(GenerateWork());
        control = new BenchControl;
        if (!control->Create()) {
            std::fprintf(stderr, "bench_open: the control window could not be created\n");
            std::exit(1);
        }
        zvui::PumpMessages();
    }

    IStream* Stream() const { return StreamOf(gbk); }
    static IStream* StreamOf(const std::string& bytes)
    {
        IStream* stream = nullptr;
        CreateStreamOnHGlobal(nullptr, TRUE, &stream);
        ULONG written = 0;
        stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
        LARGE_INTEGER zero{};
        stream->Seek(zero, STREAM_SEEK_SET, nullptr);
        return stream;
    }
};

Fixture& GetFixture()
{
    static Fixture* fixture = new Fixture;
    return *fixture;
}

// Frees the C library has left in its fast lists are merged with their neighbours now
// (changing a setting merges them in glibc's main arena; the value is the one set above).
// Otherwise the merging of small blocks freed in bulk falls on the next large allocation,
// whichever side makes it: merging the bare parse's freed tree takes 530-620 ms, a fifth of
// a parse. Run one after another, each parse paid for the one before (14% of its samples);
// taking turns, the open's untimed close paid for it, and the ratio read 1.5-1.7 where
// apart it read 1.27-1.44.
void MergeFreedMemory() { mallopt(M_TRIM_THRESHOLD, kTrimThreshold); }

// One open of the work and its first frame; false when the start page did not load.
bool OpenOnce(Fixture& f)
{
    f.control->CloseWork();
    IStream* stream = f.Stream();
    f.control->Loaded(stream);
    f.control->Tick();
    f.control->TickUntilRead();
    stream->Release();
    return f.control->ShowsStartPage();
}

xmlDocPtr BareParse(const Fixture& f)
{
    return xmlReadMemory(f.gbk.data(), static_cast<int>(f.gbk.size()), "work.xzv", nullptr,
                         XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
}

// The open and the bare parse take rounds (bench::Rounds), each side timed by the process's
// CPU, the open first in every other round. Each side starts on merged free memory and
// merges what it freed before its time is taken: the memory a side frees is its own to
// merge, never the other's (the close of the work before an open is not timed, nor is its
// merging).
void BM_OpenAgainstBareParse(benchmark::State& state)
{
    Fixture& f = GetFixture();
    // An untimed pass of each first: the first open pays once for what stays (fonts, caches).
    if (!OpenOnce(f)) {
        state.SkipWithError("the start page did not load");
        return;
    }
    xmlFreeDoc(BareParse(f));
    bench::Rounds rounds(2);
    bool shown = true, parsed = true;
    for (auto _ : state) {
        double open = 0, parse = 0;
        auto openSide = [&] {
            f.control->CloseWork();
            IStream* stream = f.Stream();
            MergeFreedMemory();
            const double start = bench::ProcessSeconds();
            f.control->Loaded(stream);
            f.control->Tick();
            f.control->TickUntilRead();
            MergeFreedMemory();
            open = bench::ProcessSeconds() - start;
            stream->Release();
            shown = f.control->ShowsStartPage() && shown;
        };
        auto parseSide = [&] {
            MergeFreedMemory();
            const double start = bench::ProcessSeconds();
            xmlDocPtr doc = BareParse(f);
            parsed = doc && parsed;
            benchmark::DoNotOptimize(doc);
            xmlFreeDoc(doc);
            MergeFreedMemory();
            parse = bench::ProcessSeconds() - start;
        };
        if (bench::Rounds::Reversed(rounds.Count())) {
            parseSide();
            openSide();
        } else {
            openSide();
            parseSide();
        }
        rounds.Add(0, open);
        rounds.Add(1, parse);
        state.SetIterationTime(open);
        if (!shown || !parsed) {
            state.SkipWithError(shown ? "libxml2 refused the work" : "the start page did not load");
            break;
        }
    }
    state.counters["open_ms"] = rounds.Time(0).median * 1e3;
    state.counters["parse_ms"] = rounds.Time(1).median * 1e3;
    state.counters["bytes"] = static_cast<double>(f.gbk.size());
    rounds.Counters(state, "ratio", 0, 1);
}

// The old work written by the converter's tests' writer and converted by the job; 25 pages
// in a brief run.
struct ConvertedWork {
    const int pages;
    std::string dir;
    std::string bytes;
    std::string path;     // of the converted work, GBK
    std::string oldPath;  // of the old work, UTF-8

    explicit ConvertedWork(int pageCount = static_cast<int>(bench::Size(4000, 25))) : pages(pageCount)
    {
        dir = bench::TempFolder("zvbenchopen");
        if (dir.empty()) {
            std::fprintf(stderr, "bench_open: no temporary folder\n");
            std::exit(1);
        }
        oldwork::Work work;
        for (int p = 1; p <= pages; ++p) {
            oldwork::Page page;
            page.name = "页面" + std::to_string(p);
            // A Flash movie converts only with its file beside the work; the others name theirs.
            for (const oldwork::Object& object : oldwork::EveryClassObjects())
                if (object.className != "CZVDFlash") page.objects.push_back(object);
            work.pages.push_back(page);
        }
        oldPath = dir + u8"/旧作品.zvn";
        const std::string newPath = dir + u8"/新作品.XZV";
        oldwork::WriteWork(oldPath, work);
        Convert();
        path = text::Utf8ToGbk(newPath);
        std::ifstream in(newPath, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        bytes = s.str();
    }
    ~ConvertedWork()
    {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // The old work converted by the job again, as the converter's dialog runs it.
    void Convert() const
    {
        conv::tagConvertParam param;
        param.OldPath = text::Utf8ToGbk(oldPath);
        param.NewPath = text::Utf8ToGbk(dir + u8"/新作品.XZV");
        param.ConvertWork = 1;
        param.ConvertLibrary = 0;
        {
            conv::CConverter converter;
            const int result = converter.Run(param);
            if (result != 0) std::fprintf(stderr, "bench_open: the old work did not convert (%d)\n", result);
        }
        // The dialog takes the posted progress and frees its texts.
        MSG msg;
        while (PeekMessage(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE))
            if (msg.message == WM_CONVERT_PROGRESS) std::free(reinterpret_cast<char*>(msg.lParam));
    }
};

void BM_OpenConvertedOldWork(benchmark::State& state)
{
    Fixture& f = GetFixture();
    static ConvertedWork* work = new ConvertedWork;
    // Opened as the file it is.
    f.control->SetSource(work->path);
    // An untimed open first, as above.
    f.control->CloseWork();
    IStream* first = Fixture::StreamOf(work->bytes);
    f.control->Loaded(first);
    f.control->Tick();
    f.control->TickUntilRead();
    first->Release();
    for (auto _ : state) {
        state.PauseTiming();
        f.control->CloseWork();
        IStream* stream = Fixture::StreamOf(work->bytes);
        state.ResumeTiming();
        f.control->Loaded(stream);
        f.control->Tick();
        f.control->TickUntilRead();
        state.PauseTiming();
        stream->Release();
        if (!f.control->Plays(work->pages)) {
            state.SkipWithError("the converted work did not open");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["MiB"] = static_cast<double>(work->bytes.size()) / (1 << 20);
}

// The frame thread's seconds opening a work, by pages: frame 0 (the bytes handed over and
// the first tick), and the largest frame until the start page shows.
struct FrameFigures {
    std::vector<double> first, largest, shown;
};
std::map<int, FrameFigures> g_frames;

// A generated work of that many pages, opened as a file of this machine (read at any size).
void BM_FirstFrameThread(benchmark::State& state)
{
    Fixture& f = GetFixture();
    const int pages = static_cast<int>(state.range(0));
    const std::string bytes = pages == kPages ? f.gbk : text::Utf8ToGbk(GenerateWork(pages));
    f.control->SetSource(text::Utf8ToGbk(u8"/tmp/生成的作品.XZV"));
    FrameFigures& figures = g_frames[pages];
    for (auto _ : state) {
        f.control->CloseWork();
        IStream* stream = Fixture::StreamOf(bytes);
        const double wall = bench::WallSeconds();
        const double start = bench::ThreadSeconds();
        f.control->Loaded(stream);
        f.control->Tick();
        const double first = bench::ThreadSeconds() - start;
        const double later = f.control->TickUntilRead();
        // The tick that opened the work has loaded its start page; the next draws it.
        const double drawStart = bench::ThreadSeconds();
        f.control->Tick();
        const double drawn = bench::ThreadSeconds() - drawStart;
        figures.shown.push_back(bench::WallSeconds() - wall);
        stream->Release();
        figures.first.push_back(first);
        figures.largest.push_back(std::max({first, later, drawn}));
        state.SetIterationTime(first);
        if (!f.control->ShowsStartPage()) {
            state.SkipWithError("the start page did not load");
            break;
        }
    }
    f.control->CloseWork();
    f.control->SetSource("");
    state.counters["frame0_ms"] = bench::SpreadOf(figures.first).median * 1e3;
    state.counters["largest_frame_ms"] = bench::SpreadOf(figures.largest).median * 1e3;
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

// Converting an old work and opening what it becomes, by pages of every class.
struct ConvertFigures {
    bench::Spread ratio;
    double convertSeconds = 0, openSeconds = 0;
};
std::map<int, ConvertFigures> g_converts;

void BM_ConvertAgainstOpen(benchmark::State& state)
{
    Fixture& f = GetFixture();
    const int pages = static_cast<int>(state.range(0));
    ConvertedWork work(pages);
    f.control->SetSource(work.path);
    auto open = [&] {
        f.control->CloseWork();
        IStream* stream = Fixture::StreamOf(work.bytes);
        f.control->Loaded(stream);
        f.control->Tick();
        f.control->TickUntilRead();
        stream->Release();
        return f.control->Plays(pages);
    };
    // Once each before: the first run pays one-time costs.
    work.Convert();
    bool opened = open();
    bench::Rounds rounds(2);
    for (auto _ : state) {
        double spent[2] = {0, 0};
        for (size_t k = 0; k < 2; ++k) {
            const size_t side = bench::Rounds::Reversed(rounds.Count()) ? 1 - k : k;
            f.control->CloseWork();
            MergeFreedMemory();
            const double start = bench::ProcessSeconds();
            if (side == 0)
                work.Convert();
            else
                opened = open() && opened;
            MergeFreedMemory();
            spent[side] = bench::ProcessSeconds() - start;
        }
        rounds.Add(0, spent[0]);
        rounds.Add(1, spent[1]);
        state.SetIterationTime(spent[0]);
        if (!opened) {
            state.SkipWithError("the converted work did not open");
            break;
        }
    }
    f.control->CloseWork();
    f.control->SetSource("");
    ConvertFigures& figures = g_converts[pages];
    figures.ratio = rounds.Ratio(0, 1);
    figures.convertSeconds = rounds.Time(0).median;
    figures.openSeconds = rounds.Time(1).median;
    state.counters["MiB"] = static_cast<double>(work.bytes.size()) / (1 << 20);
}

// Both sides run the same number of times, so that neither figure rests on fewer passes.
constexpr int64_t kPasses = 12;
BENCHMARK(BM_OpenAgainstBareParse)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(bench::Times(kPasses));

BENCHMARK(BM_FirstFrameThread)
    ->Arg(bench::Size(2000, 200))
    ->Arg(bench::Size(6000, 300))
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(bench::Times(5));

BENCHMARK(BM_ConvertAgainstOpen)
    ->Arg(bench::Size(1000, 20))
    ->Arg(bench::Size(2500, 40))
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(bench::Times(5));

// Last, so that the memory it leaves behind falls on neither side of the ratio.
BENCHMARK(BM_OpenConvertedOldWork)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(bench::Times(2));

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    bench::RoundsReporter<> reporter({
        {"BM_OpenAgainstBareParse", "ratio", "opening the work and its first frame / bare libxml2 parse", "at most 1.3"},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const auto& [pages, f] : g_frames) {
        if (f.first.empty()) continue;
        const bench::Spread first = bench::SpreadOf(f.first), largest = bench::SpreadOf(f.largest);
        std::printf("frame 0 of opening %d pages, frame thread: %.1f ms (median of %zu, each %.1f-%.1f; the largest "
                    "frame until the start page shows %.1f ms, each %.1f-%.1f; shown after %.0f ms; goal: within the "
                    "30 ms tick)\n",
                    pages, 1e3 * first.median, first.count, 1e3 * first.low, 1e3 * first.high, 1e3 * largest.median,
                    1e3 * largest.low, 1e3 * largest.high, 1e3 * bench::SpreadOf(f.shown).median);
    }
    for (const auto& [pages, f] : g_converts) {
        if (f.ratio.count == 0) continue;
        std::printf("ratio converting / opening its result, %d pages of every class: %.3f CPU (median of %zu rounds, "
                    "each %.3f-%.3f; %.0f ms / %.0f ms; goal: at most 2)\n",
                    pages, f.ratio.median, f.ratio.count, f.ratio.low, f.ratio.high, 1e3 * f.convertSeconds,
                    1e3 * f.openSeconds);
    }
    benchmark::Shutdown();
    return 0;
}
