// libFuzzer target of playing a work: the input is a work file and its material library
// (a 4-byte little-endian length, the work, then the library). Both are written to a
// folder of their own; the work is handed to a control as its download ends, and its
// first page is played for a few frames on the manual clock, with its materials read from
// the library and its scripts run under a small budget. Then the control is closed.
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "docmodel/MaterialBase.h"
#include "docmodel/MaterialMoniker.h"
#include "objects/chemistry/ChemTypes.h"
#include "objects/general/GeneralTypes.h"
#include "objects/math/funcgraph/FuncGraphType.h"
#include "objects/math/shapes/MathShapeTypes.h"
#include "objects/physics/electric/PhyElectricTypes.h"
#include "objects/physics/mechanics/PhyMechanicsTypes.h"
#include "objects/physics/older/PhyOlderTypes.h"
#include "platform/gdi/font.h"
#include "platform/storage/memstream.h"
#include "platform/text/codepage.h"
#include "platform/ui/application.h"
#include "platform/ui/clockdriver.h"
#include "platform/ui/mmtimer.h"
#include "platform/ui/queue.h"
#include "platform/win/clock.h"
#include "player/ZVDAniPath.h"
#include "player/ZVOCXPlayerCtrl.h"
#include "tests/platform/script/fuzz_script_budget.h"
#include "tests/platform/ui/fuzz_message_boxes.h"

namespace {

constexpr int kFrames = 8;
constexpr int kWaitMs = 5000;

class PlayCtrl : public CZVOCXPlayerCtrl {
public:
    bool Activate() { return SUCCEEDED(DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, nullptr, 0, nullptr, &rect_)); }
    void HandOver(const std::string& dir, const std::string& work, IStream* stream)
    {
        m_strSRC = work.c_str();
        m_strWorkDir = dir.c_str();
        OnWorkLoaded(stream, 1);
    }
    lua_State* Lua() const { return m_pLuaState; }
    MMRESULT Timer() const { return m_nMMTimerID; }

private:
    RECT rect_{0, 0, 320, 240};
};

struct Folder {
    std::string disk;  // UTF-8
    std::string work, library;
    Folder()
    {
        char dir[] = "/tmp/zv-fuzz-playXXXXXX";
        disk = mkdtemp(dir) ? dir : "/tmp";
        work = disk + u8"/演示.xzv";
        library = disk + u8"/演示素材.zvb";
        if (chdir(disk.c_str()) != 0) std::perror(dir);
    }
};

void Prepare()
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    gdi::PrepareFontMap();
    new zvui::Application;
    fuzzboxes::Quiet();
    ZVDRegisterPathTypes();
    ZVDRegisterGeneralTypes();
    ZVDRegisterMathShapeTypes();
    ZVDRegisterChemTypes();
    ZVDRegisterFuncGraphType();
    ZVDRegisterPhyOlderTypes();
    ZVDRegisterPhyMechanicsTypes();
    ZVDRegisterPhyElectricTypes();
}

// Waits, in real time, for a request of the present thread and serves it.
bool ServeSentMessage()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (!(GetQueueStatus(QS_SENDMESSAGE) & QS_SENDMESSAGE)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    MSG msg;
    PeekMessage(&msg, reinterpret_cast<HWND>(static_cast<intptr_t>(-1)), WM_APP + 0x3FFF, WM_APP + 0x3FFF,
                PM_NOREMOVE);
    return true;
}

void Play(zvclock::ManualClock& clock, PlayCtrl* control)
{
    zvui::PumpMessages();
    for (int frame = 0; frame < kFrames; ++frame) {
        if (!zvui::StepManualClock(clock, 30, kWaitMs)) return;
        if (zvui::detail::RunDueMultimediaTimers() > 0 && control->Timer() && !ServeSentMessage()) return;
        zvui::PumpMessages();
        if (control->Lua()) fuzzbudget::Set(control->Lua());
    }
}

void Write(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4 || size > (1u << 22)) return 0;
    static const Folder folder;
    static zvclock::ScopedManualClock* clock = [] {
        Prepare();
        return new zvclock::ScopedManualClock(1000);
    }();
    const size_t workSize = std::min<size_t>(data[0] | data[1] << 8 | data[2] << 16 | uint32_t{data[3]} << 24, size - 4);
    const uint8_t* work = data + 4;
    Write(folder.work, work, workSize);
    Write(folder.library, work + workSize, size - 4 - workSize);
    auto* control = new PlayCtrl;
    if (control->Activate()) {
        if (control->Lua()) fuzzbudget::Set(control->Lua());
        IStream* stream = SHCreateMemStream(work, static_cast<UINT>(workSize));
        if (stream) {
            control->HandOver(text::Utf8ToGbk(folder.disk), text::Utf8ToGbk(folder.work), stream);
            stream->Release();
            Play(clock->clock(), control);
        }
    }
    control->Close(OLECLOSE_NOSAVE);
    control->Release();
    zvui::PumpMessages();
    CloseMaterialLibraries(GetMaterialLibraryList());
    fuzzboxes::Forget();
    std::remove(folder.work.c_str());
    std::remove(folder.library.c_str());
    return 0;
}
