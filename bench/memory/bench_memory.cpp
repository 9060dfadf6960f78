// Peak memory of zvxhost playing works headless (two frames), as the largest resident size
// of the child process (its own: traced, and read as it exits), each beside its goal:
//   empty work     a page and nothing on it: what every work costs (OSMesa and the LLVM it
//                  brings are loaded only by a work with 3D text), and a work of one 3D text,
//                  after the frames that make and draw it and, as the row stood, after two
//                  (before it is made)
//   six pictures   six picture objects naming one 119-byte progressive JPEG that declares
//                  4096 x 4096 (decoded within the work's budget) or 8192 x 8192 (beyond it)
//   labels         10^4 and 10^5 bare labels on one page (a name and a place each), and
//                  the cost of one label; 10^6 labels of the type alone (35 bytes each,
//                  the most a work within the 64 MiB input limit holds)
// Goals: an empty work under 70 MB, the six pictures under 300 MB, 10^5 labels under 500 MB.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/brief.h"
#include "tests/apps/zvxhost/child_peak.h"

namespace {

std::string Segment(int marker, const std::string& body)
{
    const size_t n = body.size() + 2;
    return std::string{'\xFF', static_cast<char>(marker), static_cast<char>(n >> 8), static_cast<char>(n & 0xFF)} + body;
}

// A grey progressive JPEG of side x side with one DC scan of a single byte.
std::string ProgressiveJpeg(int side)
{
    const char hi = static_cast<char>(side >> 8), lo = static_cast<char>(side & 0xFF);
    return "\xFF\xD8" + Segment(0xDB, std::string(1, '\0') + std::string(64, '\1')) +
           Segment(0xC2, std::string{8, hi, lo, hi, lo, 1, 1, 0x11, 0}) +
           Segment(0xC4, std::string{0, 1} + std::string(16, '\0')) + Segment(0xDA, std::string{1, 1, 0, 0, 0, 0}) +
           std::string(1, '\0') + "\xFF\xD9";
}

std::string Box(int l, int t, int r, int b)
{
    return "<Location Left=\"" + std::to_string(l) + "\" Top=\"" + std::to_string(t) + "\" Right=\"" + std::to_string(r) +
           "\" Bottom=\"" + std::to_string(b) + "\"/>";
}

std::string Work(const std::string& objects)
{
    return "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<ZaventaProject><ProjectInfo ScreenWidth=\"800\" "
           "ScreenHeight=\"600\"><SceneTreeNodeList><SceneTreeNode Level=\"0\" SceneName=\"P\"/></SceneTreeNodeList>"
           "</ProjectInfo><ZaventaScene name=\"P\"><SceneInfo><SceneName>P</SceneName><BkColor1 Red=\"255\" "
           "Green=\"255\" Blue=\"255\" Alpha=\"0\"/><ColorFillStyle>5</ColorFillStyle></SceneInfo>" +
           objects + "</ZaventaScene></ZaventaProject>\n";
}

void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

bool g_failed = false;

// Largest resident size of zvxhost playing the work's frames, in MB; -1 when it fails.
double PeakMb(const std::string& host, const std::string& work, const std::string& out, int frames = 2)
{
    const std::string count = std::to_string(frames);
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        // Its report of the frames it wrote would break up the table.
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, STDOUT_FILENO);
        zvtest::TraceMe();
        execl(host.c_str(), host.c_str(), "--headless", "--frames", count.c_str(), "--out", out.c_str(), work.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    zvtest::TracedChild played(child);
    if (child < 0 || !played.Wait(true) || played.failed || !WIFEXITED(played.status) ||
        WEXITSTATUS(played.status) != 0) {
        std::fprintf(stderr, "bench_memory: zvxhost failed on %s\n", work.c_str());
        g_failed = true;
        return -1;
    }
    if (played.peakMb < 0) {
        std::fprintf(stderr, "bench_memory: zvxhost could not be traced; its peak is wait4's, this program's included\n");
        return played.usage.ru_maxrss / 1024.0;
    }
    return played.peakMb;
}

// One line of the table: the work, its peak and its goal (empty when it has none).
void Row(const std::string& work, double mb, const char* goal = "")
{
    std::printf("%-40s %10.0f %12s\n", work.c_str(), mb, goal);
}

void PerLabel(double kb) { std::printf("%-40s %10.2f KB\n", "  per label", kb); }

}  // namespace

int main()
{
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    const std::string host = (self.parent_path() / "../../bin/zvxhost").lexically_normal().string();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The host and the control library both carry the window layer, which an
    // address-sanitized build would report as twin definitions.
    const char* asan = std::getenv("ASAN_OPTIONS");
    setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_odr_violation=0").c_str(), 1);
    char pattern[] = "/tmp/bench_memory.XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const std::string dir = pattern;

    std::printf("%-40s %10s %12s\n", "work", "peak MB", "goal MB");
    Write(dir + "/empty.xzv", Work(""));
    Row("empty work", PeakMb(host, dir + "/empty.xzv", dir + "/out"), "< 70");
    Write(dir + "/text3d.xzv", Work("<ZaventaObj Stamp=\"Zaventa.3DText\" name=\"t\">" + Box(10, 10, 210, 110) +
                                    "<Text>3D</Text></ZaventaObj>"));
    // Made in the frame after the page shows, drawn from the one after that.
    Row("one 3D text, made and drawn (10 frames)", PeakMb(host, dir + "/text3d.xzv", dir + "/out", 10));
    Row("  as the row stood: 2 frames, not yet made", PeakMb(host, dir + "/text3d.xzv", dir + "/out"));
    for (int side : {4096, 8192}) {
        const std::string jpeg = dir + "/p" + std::to_string(side) + ".jpg";
        Write(jpeg, ProgressiveJpeg(side));
        std::string objects;
        for (int i = 0; i < 6; ++i)
            objects += "<ZaventaObj Stamp=\"Zaventa.Image\" name=\"p" + std::to_string(i) + "\">" +
                       Box(10 + 100 * i, 10, 100 + 100 * i, 100) + "<MaterialSource><ELEMENT0>" + jpeg +
                       "</ELEMENT0></MaterialSource><SizeStyle>1</SizeStyle></ZaventaObj>";
        const std::string work = dir + "/six" + std::to_string(side) + ".xzv";
        Write(work, Work(objects));
        Row("six pictures of " + std::to_string(side) + " x " + std::to_string(side), PeakMb(host, work, dir + "/out"),
            "< 300");
    }
    double one = 0;
    for (int n : {1, static_cast<int>(bench::Size(10000, 100)), static_cast<int>(bench::Size(100000, 1000))}) {
        std::string objects;
        for (int i = 0; i < n; ++i)
            objects += "<ZaventaObj Stamp=\"Zaventa.Label\" name=\"l" + std::to_string(i) + "\">" +
                       Box(i % 700, i / 700 % 500, i % 700 + 50, i / 700 % 500 + 20) + "</ZaventaObj>";
        const std::string work = dir + "/labels" + std::to_string(n) + ".xzv";
        Write(work, Work(objects));
        const double mb = PeakMb(host, work, dir + "/out");
        Row(std::to_string(n) + " bare labels", mb, n == 100000 ? "< 500" : "");
        if (n == 1) one = mb;
        else PerLabel((mb - one) * 1024 / (n - 1));
    }
    {
        std::string objects;
        const int n = static_cast<int>(bench::Size(1000000, 10000));
        for (int i = 0; i < n; ++i) objects += "<ZaventaObj Stamp=\"Zaventa.Label\"/>";
        const std::string work = dir + "/types.xzv";
        Write(work, Work(objects));
        const double mb = PeakMb(host, work, dir + "/out");
        Row(std::to_string(n) + " labels of the type alone", mb);
        PerLabel((mb - one) * 1024 / (n - 1));
    }
    std::filesystem::remove_all(dir);
    return g_failed ? 1 : 0;
}
