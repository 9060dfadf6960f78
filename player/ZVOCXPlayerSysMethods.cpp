// The system actions scripts call through "ExecSysMethod": page jumps queued for the next
// tick, pause, background music and its volume, the speakers' volume, web pages, another
// work, closing the host's window, and programs for works opened from a local file.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/media/mixer.h"
#include "platform/net/address.h"
#include "platform/text/codepage.h"
#include "player/HostServices.h"
#include "player/ZVDPlayMObject.h"
#include "player/ZVDPlayMObjectInternal.h"
#include "player/ZVDPlaySceneDoc.h"
#include "player/ZVOCXPlayerCtrl.h"
#include "player/ZVOCXPlayerScript.h"

// SpawnProgram hands this to posix_spawnp, so a started program inherits the player's environment,
// including the PATH.
extern char** environ;

// The name under which the rows of SysMethodTable are grouped.
const char g_szSysMethodGroup[] = "系统控制方法";

// Each row holds the script name, its description, the number of arguments and their kinds.
// ExecSysMethod compares the same names as literals, so a renamed or added row needs the matching
// branch there, and ZV_SYSMETHOD_COUNT must follow the number of rows.
const ZVDActionRow SysMethodTable[ZV_SYSMETHOD_COUNT] = {
    {"AbsSceneSkip", "绝对页面跳转(参数为页面名)", 1, {ZVD_ARG_STRING}},
    {"RelSceneSkip", "相对页面跳转(参数为相对页面名)", 1, {ZVD_ARG_STRING}},
    {"Pause", "暂停播放(无参数)", 0, {}},
    {"Play", "播放下一页(无参数)", 0, {}},
    {"Replay", "从头播放(无参数)", 0, {}},
    {"exit", "退出运行(无参数)", 0, {}},
    {"PlayBkSound", "播放背景音乐(无参数)", 0, {}},
    {"PauseBkSound", "暂停背景音乐(无参数)", 0, {}},
    {"StopBkSound", "停止背景音乐(无参数)", 0, {}},
    {"ExecProcess", "执行程序(程序路径)", 2, {ZVD_ARG_STRING, ZVD_ARG_OPTIONAL | ZVD_ARG_STRING}},
    {"SetSysVolume", "设置系统音量(参数范围[0-10])", 1, {ZVD_ARG_NUMBER}},
    {"SetBkMusicAbsVolume", "设置背景音乐绝对音量(参数范围[0-10])", 1, {ZVD_ARG_NUMBER}},
    {"SetBkMusicRelVolume", "设置背景音乐相对音量(参数范围[－10-10])", 1, {ZVD_ARG_NUMBER}},
    {"OpenWeb", "打开互联网网页", 1, {ZVD_ARG_STRING}},
    {"ChangeProject", "更换作品(作品路径[起始页])", 2, {ZVD_ARG_STRING, ZVD_ARG_OPTIONAL | ZVD_ARG_STRING}},
};

namespace {

// The page words "RelSceneSkip" takes as its argument. They are matched against the script's text,
// so changing one breaks works that use it.
const char kPreviousPage[] = "前一页";
const char kNextPage[] = "后一页";
const char kStartPage[] = "起始页";

constexpr int kBkMusicMaxLevel = 10;
constexpr DWORD kFullVolume = 65535;

// Null stands for a missing argument, whether the whole array or just the slot is null. The array
// must reach at least to slot i, as its length is not known here.
const char* TextArg(void** args, int i) { return args ? static_cast<const char*>(args[i]) : nullptr; }

// A number slot points to a double. When the argument is missing, value keeps what it held and the
// answer is false.
bool SysNumberArg(void** args, int i, double& value)
{
    if (!args || !args[i]) return false;
    value = *static_cast<const double*>(args[i]);
    return true;
}

// The volume of "SetSysVolume" (v of 0..10) on the mixer's 0..65535 scale. Below 0 is
// silence, not the wrapped-around maximum.
DWORD SysVolumeOf(double v)
{
    // Written as a negation so that NaN, which compares false with everything, also ends as
    // silence instead of reaching the cast.
    if (!(v > 0.0)) return 0;
    if (v >= 10.0) return kFullVolume;
    // The fraction is dropped before scaling, so there are eleven levels: 3.7 becomes 3, and 3 *
    // 65535 / 10 gives 19660, while 0.5 becomes 0. The two returns above keep the cast within 1 to
    // 9 or 0, where the product cannot overflow.
    const DWORD level = static_cast<DWORD>(v);
    return level * kFullVolume / 10;
}

// Sets the speakers' master volume on every channel of mixer device 0.
BOOL SetSpeakersVolume(DWORD volume)
{
    // The mixer is asked in three steps, each needing the answer of the one before: the speakers'
    // line gives the line id and channel count, the line gives its volume control, and the
    // control's id takes the new values. A failing step leaves ok FALSE and still reaches
    // mixerClose.
    HMIXER mixer = nullptr;
    if (mixerOpen(&mixer, 0, 0, 0, 0) != MMSYSERR_NOERROR) return FALSE;
    BOOL ok = FALSE;
    MIXERLINE line{};
    line.cbStruct = sizeof(line);
    line.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
    MIXERCONTROL control{};
    MIXERLINECONTROLS controls{};
    controls.cbStruct = sizeof(controls);
    // Room for one control, which mixerGetLineControls writes into control through pamxctrl. Its
    // dwControlID is read further down.
    controls.cControls = 1;
    controls.cbmxctrl = sizeof(control);
    controls.pamxctrl = &control;
    if (mixerGetLineInfo(reinterpret_cast<HMIXEROBJ>(mixer), &line,
                         MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE) == MMSYSERR_NOERROR &&
        line.cChannels > 0) {
        controls.dwLineID = line.dwLineID;
        controls.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
        if (mixerGetLineControls(reinterpret_cast<HMIXEROBJ>(mixer), &controls,
                                 MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE) == MMSYSERR_NOERROR) {
            // Every channel gets the volume, the third and further ones too.
            std::vector<MIXERCONTROLDETAILS_UNSIGNED> values(line.cChannels, MIXERCONTROLDETAILS_UNSIGNED{volume});
            MIXERCONTROLDETAILS details{};
            details.cbStruct = sizeof(details);
            details.dwControlID = control.dwControlID;
            details.cChannels = line.cChannels;
            // Zero because a volume is a single value per channel, not a list of items. cbDetails
            // is accordingly the size of one channel's value, and paDetails must hold cChannels of
            // them.
            details.cMultipleItems = 0;
            details.cbDetails = sizeof(MIXERCONTROLDETAILS_UNSIGNED);
            details.paDetails = values.data();
            ok = mixerSetControlDetails(reinterpret_cast<HMIXEROBJ>(mixer), &details,
                                        MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE) == MMSYSERR_NOERROR;
        }
    }
    mixerClose(mixer);
    return ok;
}

bool StartsWithNoCase(const char* s, const char* prefix)
{
    // The length is checked first, so that the comparison does not read n bytes from a shorter
    // text.
    const size_t n = std::strlen(prefix);
    return std::strlen(s) >= n && text::CompareNoCase(s, n, prefix, n) == 0;
}

// Starts the program and reaps it in the background, so that no zombie stays behind.
bool SpawnProgram(const std::vector<std::string>& argv)
{
    if (argv.empty() || argv[0].empty()) return false;
    std::vector<char*> list;
    list.reserve(argv.size() + 1);
    // The pointers refer to the strings inside argv, which therefore must stay unchanged until
    // posix_spawnp returns. The null pushed after them ends the list, as the call requires.
    for (const std::string& a : argv) list.push_back(const_cast<char*>(a.c_str()));
    list.push_back(nullptr);
    // The program starts with no signals blocked or ignored, whatever this thread has.
    posix_spawnattr_t attr;
    if (posix_spawnattr_init(&attr) != 0) return false;
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    // An ignored signal stays ignored across exec, so SIGPIPE is put back to its default action
    // for the new program.
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    // Without these flags the mask and the default set stored above would have no effect.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    // posix_spawnp answers an error number directly instead of setting errno; zero means the
    // program was started.
    const int started = posix_spawnp(&pid, list[0], nullptr, &attr, list.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (started != 0) return false;
    // The pid is captured by value because the thread outlives this call. It blocks in waitpid
    // until the program ends, repeating when a signal interrupts the wait, and the exit status is
    // dropped.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

// The launcher put in place by SetProgramLauncher, empty until then. It is made on first use and
// has no lock of its own.
ZVProgramLauncher& Launcher()
{
    static ZVProgramLauncher launcher;
    return launcher;
}

}  // namespace

ZVProgramLauncher SetProgramLauncher(ZVProgramLauncher launcher)
{
    // Copied before the slot is overwritten, so that a caller can put it back later.
    ZVProgramLauncher previous = Launcher();
    Launcher() = std::move(launcher);
    return previous;
}

bool LaunchProgram(const std::vector<std::string>& argv)
{
    // An empty function means none was set, and the real start through SpawnProgram is used.
    const ZVProgramLauncher& launcher = Launcher();
    return launcher ? launcher(argv) : SpawnProgram(argv);
}

bool IsWebAddressAllowed(const char* url)
{
    // Bytes are read as unsigned, so those of Chinese text (0x80 and above) pass and are not
    // mistaken for control characters.
    if (!url) return false;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(url); *p; ++p)
        if (*p < 0x20 || *p == 0x7F) return false;
    if (StartsWithNoCase(url, "http://")) return url[7] != '\0';
    if (StartsWithNoCase(url, "https://")) return url[8] != '\0';
    if (StartsWithNoCase(url, "mailto:")) return url[7] != '\0';
    return false;
}

// Carries out the action called name and answers 0 when the name is unknown, a needed argument is
// missing or there is nothing to act on. Names are compared exactly, case included. Text slots of
// args point to characters and number slots to a double; actions with an optional argument read
// slot 1 too, so the array must have it, null if not given.
int CZVOCXPlayerCtrl::ExecSysMethod(CString name, void** args)
{
    double number = 0.0;
    if (name == "AbsSceneSkip") {
        const char* page = TextArg(args, 0);
        if (!page) return 0;
        QueueNavigation(ZVNAV_BYNAME, page);
        return 1;
    }
    // The page word is turned into an offset passed as text, "-1" or "1". Another word queues
    // nothing and answers 0.
    if (name == "RelSceneSkip") {
        const char* which = TextArg(args, 0);
        if (!which) return 0;
        const CString text(which);
        if (text.CompareNoCase(kPreviousPage) == 0) {
            QueueNavigation(ZVNAV_RELATIVE, "-1");
        } else if (text.CompareNoCase(kNextPage) == 0) {
            QueueNavigation(ZVNAV_RELATIVE, "1");
        } else if (text.CompareNoCase(kStartPage) == 0) {
            // A name left empty stands for the work's start page.
            QueueNavigation(ZVNAV_BYNAME, "");
        } else {
            return 0;
        }
        return 1;
    }
    if (name == "Pause") {
        if (!m_pCurSceneDoc) return 0;
        m_pCurSceneDoc->TogglePause();
        return 1;
    }
    if (name == "Play") {
        PlayNextPage();
        return 1;
    }
    if (name == "Replay") {
        // From the beginning: the start page, by its name left empty.
        QueueNavigation(ZVNAV_BYNAME, "");
        return 1;
    }
    if (name == "exit") return CloseHostWindow();
    if (name == "PlayBkSound" || name == "PauseBkSound" || name == "StopBkSound") {
        // Without background music all three actions answer 0.
        if (!m_pBkMusic) return 0;
        if (name == "PlayBkSound")
            m_pBkMusic->Resume();
        else if (name == "PauseBkSound")
            m_pBkMusic->TogglePause();
        else
            m_pBkMusic->Halt();
        return 1;
    }
    if (name == "ExecProcess") return ExecProcess(TextArg(args, 0), TextArg(args, 1));
    if (name == "SetSysVolume") {
        if (!SysNumberArg(args, 0, number)) return 0;
        return SetSpeakersVolume(SysVolumeOf(number));
    }
    // The two names differ in the mode alone: 2 sets the level, 1 adds to the current one.
    if (name == "SetBkMusicAbsVolume" || name == "SetBkMusicRelVolume") {
        if (!m_pBkMusic || !SysNumberArg(args, 0, number)) return 0;
        SetBkMusicVolume(name == "SetBkMusicAbsVolume" ? 2 : 1, playm::ToInt(number));
        return 1;
    }
    if (name == "OpenWeb") {
        const char* url = TextArg(args, 0);
        return url ? OpenWeb(url) : 0;
    }
    if (name == "ChangeProject") {
        const char* path = TextArg(args, 0);
        if (!path) return 0;
        // The start page is optional, so null may be passed on for it.
        return ChangeProject(path, TextArg(args, 1)) ? 1 : 0;
    }
    return 0;
}

void CZVOCXPlayerCtrl::SetBkMusicVolume(int mode, int value)
{
    if (!m_pBkMusic) return;
    // Summed as long long, because a script's value near the int limits would overflow when added
    // to the current level. The result is held within 0 to 10: level 8 with a relative 5 gives 13
    // and is stored as 10, so a following -1 gives 9.
    long long level = mode == 1 ? static_cast<long long>(m_nBkMusicVolume) + value : value;
    if (level < 0) level = 0;
    if (level > kBkMusicMaxLevel) level = kBkMusicMaxLevel;
    m_nBkMusicVolume = static_cast<int>(level);
    m_pBkMusic->SetVolume(2, m_nBkMusicVolume);
}

BOOL CZVOCXPlayerCtrl::OpenWeb(CString url) { return OpenWebFor(url, FALSE); }

// A work from a local file may open web and mail addresses freely. For other works, or when
// fromNetwork is set, mail is refused, and a web address needs user input in progress and one left
// of the allowance.
BOOL CZVOCXPlayerCtrl::OpenWebFor(CString url, BOOL fromNetwork)
{
    // Only web and mail addresses reach the system's handler: it would open local files
    // and launchers as readily.
    if (!IsWebAddressAllowed(url)) return FALSE;
    if (fromNetwork || !IsWorkFromLocalFile()) {
        const bool web = StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://");
        if (!web || m_nUserInputDepth == 0 || m_nAddressesAllowed == 0) return FALSE;
        // Counted before the launch, so a failed start uses up an address too. With an allowance
        // of 1, a second address is refused.
        --m_nAddressesAllowed;
    }
    // The address is one element of the argument vector, so characters such as "&" or ";" in it
    // keep no shell meaning. It is converted because the launcher takes UTF-8. TRUE says that
    // xdg-open started, not that a page opened.
    return LaunchProgram({"xdg-open", text::GbkToUtf8(url.GetString())}) ? TRUE : FALSE;
}

BOOL CZVOCXPlayerCtrl::IsWorkFromLocalFile() const
{
    // Both conditions must hold: the work is tied to no download site, and its source is a file
    // address that resolves to a path. Otherwise OpenWebFor applies its stricter rules.
    if (GetWorkDownloadSite() != zvnet::kAnySite) return FALSE;
    const zvnet::Address address = zvnet::ParseAddress(m_strSRC.GetString());
    return address.kind == zvnet::AddressKind::File && !zvnet::ResolveFileAddress(address).empty();
}

// ExecSysMethod passes this answer on, so a script gets the same 0 as for an unknown name.
BOOL CZVOCXPlayerCtrl::ExecProcess(const char* /*program*/, const char* /*arguments*/)
{
    // No work starts a program, whatever it came from.
    return FALSE;
}

// Asks the host's site for the HTML window around the control and closes it. A host without a
// site, a service provider or such a window gives FALSE, and nothing is closed.
BOOL CZVOCXPlayerCtrl::CloseHostWindow()
{
    IOleClientSite* site = COleControl::GetClientSite();
    if (!site) return FALSE;
    IServiceProvider* provider = nullptr;
    if (FAILED(site->QueryInterface(IID_IServiceProvider, reinterpret_cast<void**>(&provider))) || !provider)
        return FALSE;
    IHTMLWindow2* window = nullptr;
    const HRESULT hr = provider->QueryService(SID_SHTMLWindow, IID_IHTMLWindow2, reinterpret_cast<void**>(&window));
    // Released before the result is looked at, so that the failing return does not leak it.
    provider->Release();
    if (FAILED(hr) || !window) return FALSE;
    window->close();
    window->Release();
    return TRUE;
}
