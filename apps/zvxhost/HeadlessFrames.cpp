#include "apps/zvxhost/HeadlessFrames.h"

#include <dirent.h>
#include <time.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <thread>

#include "platform/ui/clockdriver.h"
#include "platform/ui/mmtimer.h"
#include "platform/ui/paint.h"
#include "platform/ui/queue.h"

namespace {

const uint32_t kFrameInterval = 30;
// A present thread that is alive answers within microseconds; this only bounds a hang.
const int kPresentTimeoutMs = 10000;
// A message number nobody uses: peeking for it takes nothing but still serves sent messages.
const UINT kNoMessage = WM_APP + 0x3FFF;

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

double Seconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace

FrameTimes::FrameTimes() : file_(nullptr)
{
    // Only a benchmark asks for these lines, through the environment.
    if (const char* path = std::getenv("ZV_FRAME_TIMES"); path && *path) file_ = std::fopen(path, "w");
}

FrameTimes::~FrameTimes()
{
    if (file_) std::fclose(file_);
}

void FrameTimes::Mark(const char* what, int frame)
{
    if (!file_) return;
    std::fprintf(file_, "%s %d %.6f %.6f\n", what, frame, Seconds(CLOCK_MONOTONIC), Seconds(CLOCK_THREAD_CPUTIME_ID));
    std::fflush(file_);
}

bool ServeNextSentMessage(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!(GetQueueStatus(QS_SENDMESSAGE) & QS_SENDMESSAGE)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    MSG msg;
    PeekMessage(&msg, reinterpret_cast<HWND>(static_cast<intptr_t>(-1)), kNoMessage, kNoMessage, PM_NOREMOVE);
    return true;
}

void RemoveOldFrames(const std::string& dir)
{
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
        // frame-NNNN.png and nothing else.
        const char* n = e->d_name;
        if (std::strlen(n) != 14 || std::strncmp(n, "frame-", 6) != 0 || std::strcmp(n + 10, ".png") != 0) continue;
        bool digits = true;
        for (int i = 6; i < 10; ++i) digits = digits && std::isdigit(static_cast<unsigned char>(n[i]));
        if (digits) std::remove((dir + "/" + n).c_str());
    }
    closedir(d);
}

HeadlessResult RunHeadlessFrames(zvclock::ManualClock& clock, HWND control, int frames, const std::string& dir,
                                 int loadTimeoutMs, FrameTimes* times)
{
    HeadlessResult result;
    std::string last;  // the bytes of the frame written last
    // Whatever creation queued (painting, sizes) first.
    zvui::PumpMessages();
    for (int frame = 0; frame <= frames; ++frame) {
        if (!zvui::StepManualClock(clock, kFrameInterval, loadTimeoutMs, &result.lateLoad)) {
            result.loadLate = true;
            return result;
        }
        const uint64_t before = zvui::GetWindowSurfaceVersion(control);
        if (zvui::detail::RunDueMultimediaTimers() > 0) {
            if (!ServeNextSentMessage(kPresentTimeoutMs)) {
                result.stalled = true;
                return result;
            }
        }
        if (zvui::GetWindowSurfaceVersion(control) != before) {
            // A window painted again with the same picture writes no frame: the file goes
            // when it holds the bytes of the frame written last.
            char name[32];
            std::snprintf(name, sizeof(name), "/frame-%04d.png", frame);
            const std::string path = dir + name;
            if (zvui::SaveWindowImage(control, path.c_str())) {
                std::string bytes = ReadWholeFile(path);
                if (result.framesWritten > 0 && bytes == last) {
                    std::remove(path.c_str());
                } else {
                    ++result.framesWritten;
                    last = std::move(bytes);
                }
            }
        }
        // The frame tick of this interval; the last interval only presents.
        if (frame < frames) zvui::PumpMessages();
        if (times) times->Mark("frame", frame);
    }
    return result;
}
