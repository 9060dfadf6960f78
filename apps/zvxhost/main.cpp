// zvxhost: the host of the player control, standing in for the web browser. It loads the
// control library, gets the control's class factory through DllGetClassObject, creates the
// control, hands it SRC (and PlayMode) and shows its window; headless it runs frames on
// the manual clock and writes them as PNG files.
//
//   zvxhost [--mode Normal|Capture|PlayVideo] [--page NAME] [--headless --frames N
//           --out DIR --load-timeout MS] SRC
#include <dlfcn.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "apps/zvxhost/HeadlessFrames.h"
#include "apps/zvxhost/PropertyBag.h"
#include "apps/zvxhost/WorkScreen.h"
#include "platform/com/classfactory.h"
#include "platform/com/ocidl.h"
#include "platform/com/oleidl.h"
#include "platform/gdi/font.h"
#include "platform/text/codepage.h"
#include "platform/ui/application.h"
#include "platform/ui/clockdriver.h"
#include "platform/ui/paint.h"
#include "platform/ui/queue.h"
#include "platform/ui/window.h"
#include "platform/win/clock.h"
#include "platform/win/path.h"
#include "player/HostServices.h"
#include "player/ZVOCXPlayerIdl.h"

namespace {

const char kUsage[] =
    "usage: zvxhost [--mode Normal|Capture|PlayVideo] [--page NAME] [--headless --frames N\n"
    "               --out DIR --load-timeout MS] SRC\n"
    "Plays a work in a window of the work's screen size, or headless into PNG files.\n"
    "  SRC         a work (.xzv) or recording (.vzv) file, or a URL\n"
    "  --mode      PlayMode of the control (default Normal)\n"
    "  --page      start at the page of that name instead of the work's start page\n"
    "  --headless  no window: run N frames (default 30) of 30 ms each and write the\n"
    "              frames whose picture changed, each as DIR/frame-NNNN.png where NNNN\n"
    "              is its frame number (DIR default ./zvxhost-frames, cleared of an\n"
    "              earlier run's frame files); time stands still until what the work\n"
    "              fetched has arrived, and the run fails when something has not arrived\n"
    "              within MS milliseconds (default 30000)\n"
    "  --help, -h, /?  this text\n"
    "A window needs a display (DISPLAY or WAYLAND_DISPLAY); --headless needs none.\n";

struct Options {
    std::string mode;
    std::string page;  // UTF-8, as given
    bool headless = false;
    int frames = 30;
    std::string out = "zvxhost-frames";
    int loadTimeoutMs = zvui::kDefaultLoadTimeoutMs;
    std::string src;
};

int UsageError(const char* what)
{
    std::fprintf(stderr, "zvxhost: %s\n%s", what, kUsage);
    return 2;
}

// A whole number from 1 to max, the whole of text.
bool ParseNumber(const char* text, long max, int* number)
{
    char* end = nullptr;
    errno = 0;
    long n = std::strtol(text, &end, 10);
    if (errno || !end || *end || n < 1 || n > max) return false;
    *number = static_cast<int>(n);
    return true;
}

std::optional<Options> ParseArgs(int argc, char** argv, int* exitCode)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                *exitCode = UsageError((std::string(name) + " needs a value").c_str());
                return nullptr;
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h" || a == "/?") {
            std::fputs(kUsage, stdout);
            *exitCode = 0;
            return std::nullopt;
        } else if (a == "--mode") {
            const char* v = value("--mode");
            if (!v) return std::nullopt;
            o.mode = v;
            if (strcasecmp(v, "Normal") != 0 && strcasecmp(v, "Capture") != 0 && strcasecmp(v, "PlayVideo") != 0) {
                *exitCode = UsageError("--mode is one of Normal, Capture, PlayVideo");
                return std::nullopt;
            }
        } else if (a == "--page") {
            const char* v = value("--page");
            if (!v) return std::nullopt;
            if (!*v) {
                *exitCode = UsageError("--page needs a page name");
                return std::nullopt;
            }
            o.page = v;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--frames") {
            const char* v = value("--frames");
            if (!v) return std::nullopt;
            if (!ParseNumber(v, 100000, &o.frames)) {
                *exitCode = UsageError("--frames takes a number from 1 to 100000");
                return std::nullopt;
            }
        } else if (a == "--load-timeout") {
            const char* v = value("--load-timeout");
            if (!v) return std::nullopt;
            if (!ParseNumber(v, 3600000, &o.loadTimeoutMs)) {
                *exitCode = UsageError("--load-timeout takes milliseconds from 1 to 3600000");
                return std::nullopt;
            }
        } else if (a == "--out") {
            const char* v = value("--out");
            if (!v) return std::nullopt;
            o.out = v;
        } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
            *exitCode = UsageError(("unknown option " + a).c_str());
            return std::nullopt;
        } else if (o.src.empty()) {
            o.src = a;
        } else {
            *exitCode = UsageError("only one SRC");
            return std::nullopt;
        }
    }
    if (o.src.empty()) {
        *exitCode = UsageError("SRC is missing");
        return std::nullopt;
    }
    return o;
}

bool IsUrl(const std::string& src)
{
    size_t colon = src.find("://");
    if (colon == std::string::npos || colon < 2) return false;
    for (size_t i = 0; i < colon; ++i)
        if (!std::isalpha(static_cast<unsigned char>(src[i]))) return false;
    return true;
}

// SRC in the system's text (GBK) from the command line's UTF-8, which crosses here once:
// a local path found through the path resolver and made absolute; a URL is left as it is.
// Empty when the local file is not there.
std::string LocateSource(const std::string& utf8)
{
    const std::string src = text::Utf8ToGbk(utf8);
    if (IsUrl(src)) {
        if (strncasecmp(src.c_str(), "file://", 7) != 0) return src;
        std::string path = src.substr(7);
        return access(zvpath::Resolve(path).c_str(), F_OK) == 0 ? src : std::string();
    }
    std::string path = zvpath::Resolve(src);
    if (path.empty() || access(path.c_str(), F_OK) != 0) return std::string();
    char absolute[PATH_MAX];
    // The disk's name comes back into the system's text.
    return text::Utf8ToGbk(realpath(path.c_str(), absolute) ? std::string(absolute) : path);
}

bool MakeFolder(const std::string& dir)
{
    std::string partial;
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = dir.find('/', pos + 1);
        partial = dir.substr(0, pos);
        if (partial.empty()) continue;
        if (mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    struct stat st {};
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The control library: next to this program, or as ZV_PLAYER_LIBRARY names it.
void* LoadPlayerLibrary(std::string* tried)
{
    std::string path;
    if (const char* env = std::getenv("ZV_PLAYER_LIBRARY")) {
        path = env;
    } else {
        char self[PATH_MAX];
        ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
        if (n > 0) {
            self[n] = '\0';
            path = self;
            path = path.substr(0, path.rfind('/') + 1) + "libZvxPlayer.so";
        } else {
            path = "libZvxPlayer.so";
        }
    }
    *tried = path;
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

// The host's frame window: its client area is the control's place.
IOleObject* g_control = nullptr;

LRESULT FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_SIZE:
        if (g_control) {
            IOleInPlaceObject* inplace = nullptr;
            if (SUCCEEDED(g_control->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inplace)))) {
                RECT rc{0, 0, LOWORD(lParam), HIWORD(lParam)};
                inplace->SetObjectRects(&rc, &rc);
                inplace->Release();
            }
        }
        return 0;
    case WM_CLOSE:
        if (g_control) g_control->Close(OLECLOSE_NOSAVE);
        DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

HWND CreateFrame(const std::string& title, bool visible, const WorkScreen& screen)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = &FrameProc;
    wc.lpszClassName = "ZvxHostFrame";
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    RegisterClass(&wc);
    return CreateWindowEx(0, "ZvxHostFrame", title.c_str(), WS_OVERLAPPEDWINDOW | (visible ? WS_VISIBLE : 0), 0, 0,
                          screen.width, screen.height, nullptr, nullptr, nullptr, nullptr);
}

// The page's side of the control: it hears when a work cannot be played, says so on the
// error output and makes the run fail.
class HostSite final : public IOleClientSite, public IServiceProvider, public IZVPlayerHostReport {
public:
    // given: SRC as the command line gave it; src: as the control was given it (GBK).
    HostSite(std::string given, std::string src) : given_(std::move(given)), src_(std::move(src)) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_IUnknown || riid == IID_IOleClientSite)
            *ppv = static_cast<IOleClientSite*>(this);
        else if (riid == IID_IServiceProvider)
            *ppv = static_cast<IServiceProvider*>(this);
        else if (riid == IID_IZVPlayerHostReport)
            *ppv = static_cast<IZVPlayerHostReport*>(this);
        else
            *ppv = nullptr;
        return *ppv ? S_OK : E_NOINTERFACE;
    }
    // Lives as long as the program.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT QueryService(REFGUID service, REFIID riid, void** ppv) override
    {
        if (service == SID_ZVPlayerHostReport) return QueryInterface(riid, ppv);
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT OnWorkFailed(LPCOLESTR source, LPCOLESTR message) override
    {
        // The work that failed: SRC in the words it was given, or the work a switch
        // ("ChangeProject") opened in its place.
        const std::string work = source ? text::Utf16ToGbk(source) : std::string();
        std::string name = given_;
        if (!work.empty() && work != src_) {
            // A work of this machine as its disk names it, an address as it stands.
            name = IsUrl(work) ? std::string() : zvpath::Resolve(work);
            if (name.empty()) name = text::GbkToUtf8(work);
        }
        std::fprintf(stderr, "zvxhost: %s: %s\n", name.c_str(),
                     text::GbkToUtf8(message ? text::Utf16ToGbk(message) : std::string()).c_str());
        failed = true;
        return S_OK;
    }
    bool failed = false;

private:
    std::string given_;
    std::string src_;
};

// Creates the control through the library's class factory, hands it its parameters and
// activates it in the frame. Null (with a message) on failure.
IOleObject* CreateControl(void* library, const Options& o, const std::string& src, HWND frame, HostSite* site)
{
    auto getClassObject = reinterpret_cast<LPFNGETCLASSOBJECT>(dlsym(library, "DllGetClassObject"));
    if (!getClassObject) {
        std::fprintf(stderr, "zvxhost: the control library has no DllGetClassObject\n");
        return nullptr;
    }
    IClassFactory* factory = nullptr;
    HRESULT hr = getClassObject(CLSID_ZVOCXPlayer, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr) || !factory) {
        std::fprintf(stderr, "zvxhost: no class factory for the player control (0x%08X)\n", static_cast<unsigned>(hr));
        return nullptr;
    }
    IOleObject* control = nullptr;
    hr = factory->CreateInstance(nullptr, IID_IOleObject, reinterpret_cast<void**>(&control));
    factory->Release();
    if (FAILED(hr) || !control) {
        std::fprintf(stderr, "zvxhost: the player control could not be created (0x%08X)\n", static_cast<unsigned>(hr));
        return nullptr;
    }

    // The site first: a work may fail as soon as it has its SRC.
    control->SetClientSite(site);
    // SRC as the page's parameter, PlayMode through the dispatch interface.
    IPersistPropertyBag* persist = nullptr;
    if (SUCCEEDED(control->QueryInterface(IID_IPersistPropertyBag, reinterpret_cast<void**>(&persist)))) {
        auto* bag = new CHostPropertyBag;
        bag->Set("SRC", src);
        // The page's parameter for the start page; the name crosses into GBK here.
        if (!o.page.empty()) bag->Set("StartPage", text::Utf8ToGbk(o.page));
        persist->Load(bag, nullptr);
        bag->Release();
        persist->Release();
    }
    if (!o.mode.empty()) {
        _DZVOCXPlayer* player = nullptr;
        if (SUCCEEDED(control->QueryInterface(DIID__DZVOCXPlayer, reinterpret_cast<void**>(&player)))) {
            BSTR mode = AllocSysString(o.mode.c_str(), o.mode.size());
            player->put_PlayMode(mode);
            SysFreeString(mode);
            player->Release();
        }
    }

    RECT rc;
    GetClientRect(frame, &rc);
    hr = control->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, nullptr, 0, frame, &rc);
    if (FAILED(hr)) {
        std::fprintf(stderr, "zvxhost: the player control could not create its window\n");
        control->Close(OLECLOSE_NOSAVE);
        control->Release();
        return nullptr;
    }
    return control;
}

HWND ControlWindow(IOleObject* control)
{
    HWND hwnd = nullptr;
    IOleWindow* window = nullptr;
    if (SUCCEEDED(control->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&window)))) {
        window->GetWindow(&hwnd);
        window->Release();
    }
    return hwnd;
}

}  // namespace

int main(int argc, char** argv)
{
    int exitCode = 0;
    std::optional<Options> options = ParseArgs(argc, argv, &exitCode);
    if (!options) return exitCode;
    const Options& o = *options;

    const std::string src = LocateSource(o.src);
    if (src.empty()) {
        // In the words of the control's own failures (UTF-8 on the error output).
        std::fprintf(stderr, "zvxhost: %s: %s\n", o.src.c_str(), u8"该作品文件不存在");
        return 1;
    }
    if (!o.headless && !zvui::RequireDisplay("zvxhost", "--headless writes the frames as PNG files without one"))
        return 1;
    if (o.headless && !MakeFolder(o.out)) {
        std::fprintf(stderr, "zvxhost: cannot create the folder %s: %s\n", o.out.c_str(), std::strerror(errno));
        return 1;
    }
    if (o.headless) RemoveOldFrames(o.out);

    gdi::PrepareFontMap();
    if (o.headless) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::unique_ptr<zvclock::ScopedManualClock> clock;
    if (o.headless) clock = std::make_unique<zvclock::ScopedManualClock>(0);
    zvui::Application app(argc, argv);

    std::string libraryPath;
    void* library = LoadPlayerLibrary(&libraryPath);
    if (!library) {
        std::fprintf(stderr, "zvxhost: cannot load the control library %s: %s\n", libraryPath.c_str(), dlerror());
        return 1;
    }

    // The control reads its window's size once, when it opens the work.
    const WorkScreen screen = IsUrl(src) ? WorkScreen() : ReadWorkScreen(src);
    HWND frame = CreateFrame("zvxhost - " + src, !o.headless, screen);
    if (!frame) {
        std::fprintf(stderr, "zvxhost: cannot create the host window\n");
        return 1;
    }
    HostSite site(o.src, src);
    g_control = CreateControl(library, o, src, frame, &site);
    if (!g_control) {
        DestroyWindow(frame);
        return 1;
    }

    int result = 0;
    if (o.headless) {
        FrameTimes times;
        times.Mark("start", 0);
        HeadlessResult frames =
            RunHeadlessFrames(clock->clock(), ControlWindow(g_control), o.frames, o.out, o.loadTimeoutMs, &times);
        if (frames.stalled) {
            std::fprintf(stderr, "zvxhost: the control stopped presenting frames\n");
            result = 1;
        }
        if (frames.loadLate) {
            std::fprintf(stderr, u8"zvxhost: %s: 在 %d 毫秒内未能下载\n", frames.lateLoad.c_str(), o.loadTimeoutMs);
            result = 1;
        }
        std::printf("zvxhost: wrote %d of %d frames to %s (only the frames whose picture changed, each named by its "
                    "frame number)\n",
                    frames.framesWritten, o.frames, o.out.c_str());
        g_control->Close(OLECLOSE_NOSAVE);
        times.Mark("closed", o.frames);
        DestroyWindow(frame);
    } else {
        result = app.Run();
    }
    if (site.failed) result = 1;
    IOleObject* control = g_control;
    g_control = nullptr;
    control->Release();
    // The library stays loaded: the window layer may still hold its window classes.
    return result;
}
