// Cost of a conversion: a generated old work of 1,000 pages with 30 objects each (every
// third with a path animation) is converted by the job into an XML work, and the
// resulting work loaded through the player's archive (parsed, then its header, every page
// header and every object's common header read), in rounds of one conversion and one
// load (BM_ConvertAgainstLoadOldWork). The same for works of 1,000 and 2,500 pages that
// hold one object of every class each (BM_ConvertAgainstLoadEveryClass). Goal: converting
// costs at most twice the CPU time and twice the peak memory of loading; the summary gives
// each side's milliseconds. Both free their document inside the measured time and merge
// the blocks they freed, so that none of a side's cost is left for the other. Storing one
// large disk item into a new library reports the peak memory above what the process held
// before (the library keeps the item's stream in memory until it commits; the copy itself
// goes a block at a time).
// BM_ProgramConvertAgainstOpen measures the same works as their user meets them, each
// side a program of its own from its start to its end: the converter's program (its
// dialog, the job on its thread taking the job's progress) converting the old work, and
// zvxhost opening what it becomes to its first frame, headless; in rounds, by the
// programs' CPU time and own peak memory. Goal: at most 2 each.
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/brief.h"
#include "bench/cputime_reporter.h"
#include "bench/rounds.h"
#include "converter/Converter.h"
#include "converter/MaterialBase.h"
#include "converter/MaterialBaseList.h"
#include "converter/ZvdConvertApp.h"
#include "converter/ZvdConvertDlg.h"
#include "converter/resource.h"
#include "docmodel/ProjectInfo.h"
#include "docmodel/ZVDObjData.h"
#include "platform/text/codepage.h"
#include "platform/ui/dialog.h"
#include "platform/ui/queue.h"
#include "platform/xml/domdocument.h"
#include "tests/converter/old_objects.h"
#include "tests/apps/zvxhost/child_peak.h"
#include "tests/converter/old_work_builder.h"

namespace {

const int kPages = 1000;
const int kObjectsPerPage = 30;
// The argument that runs this program as the converter's program (RunConverterProgram).
const char kAsConverterProgram[] = "--as-converter-program";

struct Files {
    std::string dir;
    std::string oldWork;
    std::string newWork;
    // pages of every class's objects side by side, or of the common object alone
    explicit Files(int everyClassPages = 0)
    {
        char tmpl[] = "/tmp/zvbenchXXXXXX";
        dir = mkdtemp(tmpl);
        oldWork = dir + u8"/旧作品.zvn";
        newWork = dir + u8"/新作品.XZV";
        oldwork::Work w;
        const std::vector<oldwork::Object> every = everyClassPages ? oldwork::EveryClassObjects() : std::vector<oldwork::Object>();
        for (int p = 1; p <= (everyClassPages ? everyClassPages : kPages); ++p) {
            oldwork::Page page;
            page.name = "页面" + std::to_string(p);
            if (everyClassPages) {
                page.objects = every;
                w.pages.push_back(page);
                continue;
            }
            for (int o = 0; o < kObjectsPerPage; ++o) {
                oldwork::Object obj;
                obj.name = "对象" + std::to_string(o);
                obj.script = "n = n + 1";
                obj.simpleEventMap = 1;
                if (o % 3 == 0) obj.path = {{0, 0}, {100, 50}, {200, 0}};
                obj.materials = {{2, "Image\\图" + std::to_string(o) + ".bmp"}};
                page.objects.push_back(obj);
            }
            w.pages.push_back(page);
        }
        oldwork::WriteWork(oldWork, w);
    }
    ~Files()
    {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

Files& TheFiles()
{
    static Files files;
    return files;
}

// Resident memory now, and the peak since the last reset, in MB.
long StatusMb(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field)) / 1024;
    return -1;
}

// Peak resident memory of a piece of work above what the process held when it began, in
// MB: freed memory goes back first, so that earlier runs' free blocks do not hide it.
class PeakMemory {
public:
    PeakMemory()
    {
        malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from now
        before_ = StatusMb("VmRSS:");
    }
    long AboveStart() const { return StatusMb("VmHWM:") - before_; }

private:
    long before_ = 0;
};

void Convert(const Files& files = TheFiles())
{
    conv::tagConvertParam param;
    param.OldPath = text::Utf8ToGbk(files.oldWork);
    param.NewPath = text::Utf8ToGbk(files.newWork);
    param.ConvertWork = 1;
    param.ConvertLibrary = 0;
    {
        conv::CConverter converter;
        converter.Run(param);
    }
    // The dialog takes the posted progress and frees its texts.
    MSG msg;
    while (PeekMessage(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE))
        if (msg.message == WM_CONVERT_PROGRESS) std::free(reinterpret_cast<char*>(msg.lParam));
}

// Loads the converted work through the player's archive.
void LoadConverted(const std::string& bytes, CProjectInfo* info)
{
    IXMLDOMDocumentPtr doc(CLSID_DOMDocument);
    doc->loadFromBuffer(bytes.data(), bytes.size());
    IXMLDOMElementPtr root = doc->GetdocumentElement();
    info->LoadXML(IXMLDOMElementPtr(root->selectSingleNode("ProjectInfo")));
    IXMLDOMNodeListPtr scenes = root->selectNodes("ZaventaScene");
    for (long i = 0; i < scenes->Getlength(); ++i) {
        IXMLDOMElementPtr scene(scenes->Getitem(i));
        CSceneInfo header;
        header.LoadXML(IXMLDOMElementPtr(scene->selectSingleNode("SceneInfo")));
        IXMLDOMNodeListPtr objects = scene->selectNodes("ZaventaObj");
        for (long j = 0; j < objects->Getlength(); ++j) {
            CZVDObjData obj;
            obj.LoadXML(IXMLDOMElementPtr(objects->Getitem(j)));
        }
    }
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Blocks freed into the C library's fast lists are merged with their neighbours now, by the
// side that freed them (changing a setting merges them in glibc's main arena; the value is
// glibc's own). The converter merges its tree's as it frees them; the load left its tree's
// to the next large allocation, outside its time: at 1,000 pages 250 ms of an 870 ms load,
// and the ratio read 1.59-1.65 where each side pays for its own 1.35-1.37.
void MergeFreedMemory() { mallopt(M_MXFAST, 64 * sizeof(size_t) / 4); }

// A work's rounds: the ratio of converting to loading (process CPU time), each side's
// median seconds and its peak MB.
struct Figures {
    bench::Spread ratio;
    double convertSeconds = 0, loadSeconds = 0;
    long convertMb = 0, loadMb = 0;
};
Figures g_oldWork;
std::map<int, Figures> g_everyClass;

// Pages of one object of every class, side by side.
Files& EveryClassFiles(int pages)
{
    static std::map<int, std::unique_ptr<Files>> files;
    auto& f = files[pages];
    if (!f) f = std::make_unique<Files>(pages);
    return *f;
}

// Converting a work and loading what it becomes, in rounds of one of each, the order
// turned every other round: one after the other, a shared machine's drift moved the
// ratio at 2,500 pages of every class between 1.07 and 2.12, and that of the old work to
// 2.48 beside a build, from run to run.
void ConvertAgainstLoad(benchmark::State& state, Files& files, Figures& figures)
{
    Convert(files);  // once before: the process's first run pays one-time costs
    const std::string bytes = ReadAll(files.newWork);
    bench::Rounds rounds(2);
    for (auto _ : state) {
        double spent[2] = {0, 0};
        for (size_t k = 0; k < 2; ++k) {
            const size_t side = bench::Rounds::Reversed(rounds.Count()) ? 1 - k : k;
            PeakMemory peak;
            CProjectInfo info;
            const double start = bench::ProcessSeconds();
            if (side == 0)
                Convert(files);
            else
                LoadConverted(bytes, &info);
            MergeFreedMemory();
            spent[side] = bench::ProcessSeconds() - start;
            benchmark::DoNotOptimize(info.PageTree.GetCount());
            long& mb = side == 0 ? figures.convertMb : figures.loadMb;
            mb = std::max(mb, peak.AboveStart());
        }
        rounds.Add(0, spent[0]);
        rounds.Add(1, spent[1]);
    }
    figures.ratio = rounds.Ratio(0, 1);
    figures.convertSeconds = rounds.Time(0).median;
    figures.loadSeconds = rounds.Time(1).median;
    state.counters["convert_peak_MB"] = static_cast<double>(figures.convertMb);
    state.counters["load_peak_MB"] = static_cast<double>(figures.loadMb);
    state.counters["file_MB"] = static_cast<double>(bytes.size()) / (1 << 20);
}

void BM_ConvertAgainstLoadOldWork(benchmark::State& state) { ConvertAgainstLoad(state, TheFiles(), g_oldWork); }
BENCHMARK(BM_ConvertAgainstLoadOldWork)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(bench::Times(5));

void BM_ConvertAgainstLoadEveryClass(benchmark::State& state)
{
    const int pages = static_cast<int>(state.range(0));
    ConvertAgainstLoad(state, EveryClassFiles(pages), g_everyClass[pages]);
}
BENCHMARK(BM_ConvertAgainstLoadEveryClass)
    ->Arg(bench::Size(1000, 20))
    ->Arg(bench::Size(2500, 40))
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(bench::Times(5));

// A program run to its end: its CPU seconds and its own peak memory, in MB.
struct ProgramRun {
    bool ok = false;
    double seconds = 0;
    double peakMb = 0;
};

ProgramRun RunProgram(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        zvtest::TraceMe();
        execv(argv[0], argv.data());
        _exit(127);
    }
    ProgramRun run;
    zvtest::TracedChild traced(child);
    if (child < 0 || !traced.Wait(true) || traced.failed || !WIFEXITED(traced.status) ||
        WEXITSTATUS(traced.status) != 0)
        return run;
    run.ok = true;
    const rusage& u = traced.usage;
    run.seconds = static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
                  static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    run.peakMb = traced.peakMb >= 0 ? traced.peakMb : static_cast<double>(u.ru_maxrss) / 1024;
    return run;
}

std::map<int, Figures> g_programs;

void BM_ProgramConvertAgainstOpen(benchmark::State& state)
{
    const int pages = static_cast<int>(state.range(0));
    Files& files = EveryClassFiles(pages);
    Figures& figures = g_programs[pages];
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    const std::string host = (self.parent_path() / "../../bin/zvxhost").lexically_normal().string();
    const std::string newWork = files.dir + u8"/程序转换.XZV";
    const std::vector<std::string> convert = {self.string(), kAsConverterProgram, files.oldWork, newWork};
    const std::vector<std::string> open = {host, "--headless", "--frames", "1", "--out", files.dir + "/frames", newWork};
    // Each conversion starts afresh, as the old work's first: the new library would
    // otherwise hold every earlier round's items and grow from round to round.
    const std::string library = files.dir + u8"/_程序转换.zvb";
    auto convertAfresh = [&] {
        std::remove(library.c_str());
        return RunProgram(convert);
    };
    bench::Rounds rounds(2);
    double peak[2] = {0, 0};
    bool ok = convertAfresh().ok;  // the file the opening reads
    for (auto _ : state) {
        double spent[2] = {0, 0};
        for (size_t k = 0; k < 2 && ok; ++k) {
            const size_t side = bench::Rounds::Reversed(rounds.Count()) ? 1 - k : k;
            const ProgramRun run = side == 0 ? convertAfresh() : RunProgram(open);
            ok = run.ok;
            spent[side] = run.seconds;
            peak[side] = std::max(peak[side], run.peakMb);
        }
        if (!ok) {
            state.SkipWithError("a program failed");
            break;
        }
        rounds.Add(0, spent[0]);
        rounds.Add(1, spent[1]);
    }
    figures.ratio = rounds.Ratio(0, 1);
    figures.convertSeconds = rounds.Time(0).median;
    figures.loadSeconds = rounds.Time(1).median;
    figures.convertMb = std::lround(peak[0]);
    figures.loadMb = std::lround(peak[1]);
    state.counters["convert_peak_MB"] = peak[0];
    state.counters["open_peak_MB"] = peak[1];
}
BENCHMARK(BM_ProgramConvertAgainstOpen)
    ->Arg(bench::Size(1000, 20))
    ->Arg(bench::Size(2500, 40))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::Times(5));

void BM_StoreLargeItem(benchmark::State& state)
{
    const long mb = state.range(0);
    const std::string file = TheFiles().dir + u8"/大视频.avi";
    {
        std::ofstream out(file, std::ios::binary);
        const std::string block(1 << 20, 'v');
        for (long i = 0; i < mb; ++i) out << block;
    }
    long peak = 0;
    for (auto _ : state) {
        const std::string library = TheFiles().dir + u8"/_大库.zvb";
        std::remove(library.c_str());
        PeakMemory measured;
        {
            conv::CMaterialBase base(CString(text::Utf8ToGbk(library).c_str()), 2, 0);
            base.CreateMaterialStream(CString(text::Utf8ToGbk(file).c_str()), 1, nullptr, conv::kMaterialKindByExt, 999);
        }
        peak = measured.AboveStart();
    }
    state.counters["item_MB"] = static_cast<double>(mb);
    state.counters["peak_above_start_MB"] = static_cast<double>(peak);
    std::remove(file.c_str());
}
BENCHMARK(BM_StoreLargeItem)->Arg(bench::Size(400, 20))->Iterations(bench::Times(1))->Unit(benchmark::kMillisecond);

}  // namespace

// The converter program's run as its user has it, in this process: the application object,
// its dialog naming the old work and the new one, the convert button and the job on its
// thread until it is done, then the exit button; what to convert as the dialog opens
// (the work and its library).
static int RunConverterProgram(int argc, char** argv, const char* oldPath, const char* newPath)
{
    bool converted = false;
    zvui::SetModalDialogHook([&](HWND hwnd) {
        auto* dlg = dynamic_cast<conv::CZvdConvertDlg*>(CWnd::FromHandlePermanent(hwnd));
        if (!dlg) return;
        SetDlgItemText(hwnd, IDC_OLD_PATH, text::Utf8ToGbk(oldPath).c_str());
        SetDlgItemText(hwnd, IDC_NEW_PATH, text::Utf8ToGbk(newPath).c_str());
        SendMessage(GetDlgItem(hwnd, IDOK), BM_CLICK, 0, 0);
        MSG msg;
        while (dlg->m_bRunning && GetMessage(&msg, nullptr, 0, 0)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        converted = !dlg->m_bRunning;
        SendMessage(GetDlgItem(hwnd, IDCANCEL), BM_CLICK, 0, 0);
    });
    static conv::CZvdConvertApp app;
    AfxWinMain(argc, argv);
    return converted ? 0 : 1;
}

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], kAsConverterProgram) == 0) return RunConverterProgram(1, argv, argv[2], argv[3]);
    benchmark::Initialize(&argc, argv);
    bench::CpuTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (g_oldWork.ratio.count > 0 && g_oldWork.loadMb > 0) {
        std::printf("ratio converting the old work / loading the converted work: %.3f (median of %zu rounds, each "
                    "%.3f-%.3f; %.0f ms / %.0f ms; goal: at most 2)\n",
                    g_oldWork.ratio.median, g_oldWork.ratio.count, g_oldWork.ratio.low, g_oldWork.ratio.high,
                    1000 * g_oldWork.convertSeconds, 1000 * g_oldWork.loadSeconds);
        std::printf("ratio peak memory of converting / of loading: %.3f (%ld MB / %ld MB; goal: at most 2)\n",
                    static_cast<double>(g_oldWork.convertMb) / static_cast<double>(g_oldWork.loadMb),
                    g_oldWork.convertMb, g_oldWork.loadMb);
    }
    for (const auto& [pages, f] : g_everyClass) {
        if (f.ratio.count == 0 || f.loadMb <= 0) continue;
        std::printf("ratio converting / loading, %d pages of every class: %.3f CPU (median of %zu rounds, each "
                    "%.3f-%.3f; %.0f ms / %.0f ms), %.3f peak memory (%ld MB / %ld MB; goal: at most 2)\n",
                    pages, f.ratio.median, f.ratio.count, f.ratio.low, f.ratio.high, 1000 * f.convertSeconds,
                    1000 * f.loadSeconds, static_cast<double>(f.convertMb) / f.loadMb, f.convertMb, f.loadMb);
    }
    for (const auto& [pages, f] : g_programs) {
        if (f.ratio.count == 0 || f.loadMb <= 0) continue;
        std::printf("ratio converting / opening as the programs run it (process CPU, own peak), %d pages of every "
                    "class: %.3f CPU (median of %zu rounds, each %.3f-%.3f; %.0f ms / %.0f ms), %.3f peak memory "
                    "(%ld MB / %ld MB; goal: at most 2)\n",
                    pages,
                    f.ratio.median, f.ratio.count, f.ratio.low, f.ratio.high, 1000 * f.convertSeconds,
                    1000 * f.loadSeconds, static_cast<double>(f.convertMb) / f.loadMb, f.convertMb, f.loadMb);
    }
    benchmark::Shutdown();
    return 0;
}
