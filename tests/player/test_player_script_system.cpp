// The system actions scripts call through "ExecSysMethod", against a control: what each
// queues for the next tick, pause, the background music and its level, the speakers'
// volume on the kept mixer level, "ChangeProject", closing the host's window, and the
// programs and web pages a work may start (through a launcher the tests put in place).
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/media/mixer.h"
#include "platform/net/address.h"
#include "player/HostServices.h"
#include "script_fixture.h"

namespace test_player_script_system {

using namespace scripttest;

// A command as text: "kind navType text".
std::string Command(const _tagCMD& cmd)
{
    // The parts are joined by single spaces, so an empty text leaves a trailing space: kind 2,
    // navType 1 and no name read "2 1 ".
    return std::to_string(cmd.kind) + " " + std::to_string(cmd.navType) + " " + cmd.text;
}

// Only looks at the queue, from index 0 on, so a test can call it and still check the same
// commands one by one.
std::vector<std::string> Queue(const ScriptCtrl& c)
{
    std::vector<std::string> out;
    for (INT_PTR i = 0; i < c.QueuedCommands(); ++i) out.push_back(Command(c.QueuedCommand(i)));
    return out;
}

// The kept level of the speakers' channels.
std::vector<DWORD> SpeakersVolume()
{
    HMIXER mixer = nullptr;
    EXPECT_EQ(mixerOpen(&mixer, 0, 0, 0, 0), MMSYSERR_NOERROR);
    // Zeroed first, so a failed query reads as silence and not as stray memory; the EXPECTs report
    // the failure itself.
    MIXERCONTROLDETAILS_UNSIGNED values[zvmixer::kKeptChannels] = {};
    MIXERCONTROLDETAILS d{};
    d.cbStruct = sizeof(d);
    d.dwControlID = 1;
    d.cChannels = zvmixer::kKeptChannels;
    // The size of one channel's value, not of the whole array; the mixer finds cChannels of these
    // at paDetails.
    d.cbDetails = sizeof(MIXERCONTROLDETAILS_UNSIGNED);
    d.paDetails = values;
    // Asks for one control by its type: the volume control of the line, written into the single
    // MIXERCONTROL that pamxctrl points to.
    MIXERLINECONTROLS lc{};
    MIXERCONTROL control{};
    lc.cbStruct = sizeof(lc);
    lc.dwLineID = 0;
    lc.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
    lc.cControls = 1;
    lc.cbmxctrl = sizeof(control);
    lc.pamxctrl = &control;
    // The cast goes with MIXER_OBJECTF_HMIXER, which tells the mixer functions that the object is
    // an open handle and not a device number.
    EXPECT_EQ(mixerGetLineControls(reinterpret_cast<HMIXEROBJ>(mixer), &lc,
                                   MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE),
              MMSYSERR_NOERROR);
    // The id comes from the lookup above, so the two calls cannot change places.
    d.dwControlID = control.dwControlID;
    EXPECT_EQ(mixerGetControlDetails(reinterpret_cast<HMIXEROBJ>(mixer), &d, MIXER_OBJECTF_HMIXER), MMSYSERR_NOERROR);
    mixerClose(mixer);
    std::vector<DWORD> out;
    for (const auto& v : values) out.push_back(v.dwValue);
    return out;
}

// Records the programs the control would start.
class LauncherLog {
public:
    LauncherLog()
    {
        // The launcher that was in place is kept for the destructor. The function put in its place
        // holds "this", so the log must stay where it is for as long as it is installed. It
        // answers true, so the control takes each start as done although nothing ran.
        previous_ = SetProgramLauncher([this](const std::vector<std::string>& argv) {
            runs.push_back(argv);
            return true;
        });
    }
    // Without this the launcher would go on pointing at a log that no longer exists, and later
    // tests would call it.
    ~LauncherLog() { SetProgramLauncher(previous_); }
    std::vector<std::vector<std::string>> runs;

private:
    ZVProgramLauncher previous_;
};

// Each test gets a control of its own. SetUp runs after ctrl is constructed, so the Kept backend
// is chosen before the test's body but not before the control's constructor.
struct SystemTest : ::testing::Test {
    void SetUp() override { zvmixer::SetBackend(zvmixer::Backend::Kept); }
    ScriptCtrl ctrl;
};

TEST_F(SystemTest, PageJumpsAreQueuedNotTaken)
{
    ctrl.SceneNames().AddTail("页1");
    ctrl.SceneNames().AddTail("页2");
    // With the first of two pages current, "Play" has a next page to name, which is why its case
    // expects 页2.
    ctrl.SetCurrentSceneName("页1");
    const struct {
        const char* chunk;
        std::vector<std::string> queued;
    } cases[] = {
        {"ExecSysMethod('AbsSceneSkip', '页2')", {"2 1 页2"}},
        {"ExecSysMethod('AbsSceneSkip', 12)", {"2 1 12"}},
        {"ExecSysMethod('AbsSceneSkip')", {}},
        {"ExecSysMethod('RelSceneSkip', '前一页')", {"2 2 -1"}},
        {"ExecSysMethod('RelSceneSkip', '后一页')", {"2 2 1"}},
        // The start page, and "from the beginning": a name left empty means the start page.
        {"ExecSysMethod('RelSceneSkip', '起始页')", {"2 1 "}},
        {"ExecSysMethod('Replay')", {"2 1 "}},
        {"ExecSysMethod('RelSceneSkip', '下一页')", {}},
        {"ExecSysMethod('Play')", {"2 1 页2"}},
        // Names are compared with case; unknown actions and names that are no texts do nothing.
        {"ExecSysMethod('replay')", {}},
        {"ExecSysMethod('Nope', 1)", {}},
        {"ExecSysMethod({})", {}},
        {"ExecSysMethod()", {}},
        {"ExecSysMethod('AbsSceneSkip', 'a', 'b')", {}},
        {"ExecSysMethod('Replay', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11)", {}},
        // Several jumps in one script are all queued, in order.
        {"ExecSysMethod('AbsSceneSkip', '页2'); ExecSysMethod('RelSceneSkip', '前一页')", {"2 1 页2", "2 2 -1"}},
    };
    for (const auto& c : cases) {
        // Each case must see its own commands only. No tick runs here, so the current page stays
        // 页1 however many jumps were queued before.
        ctrl.ClearQueue();
        EXPECT_EQ(ctrl.Run(c.chunk), LUA40_OK) << c.chunk;
        EXPECT_EQ(Queue(ctrl), c.queued) << c.chunk;
    }
}

TEST_F(SystemTest, ChangeProjectGoesBeforeEarlierNavigation)
{
    ctrl.SetWork("/works/lesson/a.XZV");
    EXPECT_EQ(ctrl.Run("ExecSysMethod('AbsSceneSkip', '页2'); ExecSysMethod('ChangeProject', 'b.XZV', '第三页')"),
              LUA40_OK);
    const std::vector<std::string> q = Queue(ctrl);
    // The jump was queued first and yet stands second. Stop here if the count is wrong, since the
    // lines below read both entries.
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(ctrl.QueuedCommand(0).kind, ZVCMD_OPENWORK);
    EXPECT_EQ(q[1], "2 1 页2");
    // A relative name is put after the folder of the current work with a backslash, whatever
    // separators the folder itself uses.
    EXPECT_STREQ(ctrl.Src(), "/works/lesson\\b.XZV");
    EXPECT_STREQ(ctrl.StartPageRequest(), "第三页");

    // Without a start page the request is emptied; without a path nothing happens.
    ctrl.ClearQueue();
    // An absolute path this time. The start page 第三页 is still set from the call above, so the
    // empty request below shows that the old one is not carried over to the next work.
    EXPECT_EQ(ctrl.Run("ExecSysMethod('ChangeProject', '/works/c.XZV')"), LUA40_OK);
    EXPECT_STREQ(ctrl.StartPageRequest(), "");
    EXPECT_EQ(ctrl.QueuedCommand(0).kind, ZVCMD_OPENWORK);
    ctrl.ClearQueue();
    EXPECT_EQ(ctrl.Run("ExecSysMethod('ChangeProject')"), LUA40_OK);
    EXPECT_EQ(ctrl.QueuedCommands(), 0);
}

TEST_F(SystemTest, PauseTogglesTheCurrentPage)
{
    EXPECT_EQ(ctrl.Run("ExecSysMethod('Pause')"), LUA40_OK);
    EXPECT_TRUE(ctrl.page->IsPaused());
    EXPECT_EQ(ctrl.Run("ExecSysMethod('Pause')"), LUA40_OK);
    EXPECT_FALSE(ctrl.page->IsPaused());
    // Called directly, the method tells whether the action was carried out: 1 for a known one, 0
    // for an unknown name. This third "Pause" leaves the page paused again.
    EXPECT_EQ(ctrl.ExecSysMethod("Pause", nullptr), 1);
    EXPECT_EQ(ctrl.ExecSysMethod("Unknown", nullptr), 0);
}

TEST_F(SystemTest, SpeakersVolume)
{
    // The level is cut to a whole number, held within 0 to 10, and then scaled to 65535, again
    // dropping the fraction. So 5 gives 32767.5 and ends as 32767, while 9.99 counts as 9 and
    // gives 58981, not 65469. The text '7' converts like a number, and 0/0, which is no number at
    // all, ends as 0.
    const struct {
        const char* arg;
        DWORD volume;
    } cases[] = {
        {"5", 32767},  {"12", 65535}, {"-1", 0},     {"0", 0},         {"10", 65535},
        {"9.99", 58981}, {"'7'", 45874}, {"-1e300", 0}, {"1e300", 65535}, {"0/0", 0},
    };
    for (const auto& c : cases) {
        // Level 3 gives 19660, which no case expects, so a call that did nothing cannot pass on
        // the volume the case before it left.
        EXPECT_EQ(ctrl.Run("ExecSysMethod('SetSysVolume', 3)"), LUA40_OK);
        EXPECT_EQ(ctrl.Run(std::string("ExecSysMethod('SetSysVolume', ") + c.arg + ")"), LUA40_OK) << c.arg;
        EXPECT_EQ(SpeakersVolume(), (std::vector<DWORD>{c.volume, c.volume})) << c.arg;
    }
    // A call without a level, or with a text, leaves the volume.
    EXPECT_EQ(ctrl.Run("ExecSysMethod('SetSysVolume'); ExecSysMethod('SetSysVolume', 'loud')"), LUA40_OK);
    // The last case, 0/0, left both channels at 0, and that is what must still be there.
    EXPECT_EQ(SpeakersVolume(), (std::vector<DWORD>{0, 0}));
}

TEST_F(SystemTest, BackgroundMusicLevelCountsFromZero)
{
    // Without music nothing happens, and the level stays.
    EXPECT_EQ(ctrl.Run("ExecSysMethod('SetBkMusicRelVolume', 3); ExecSysMethod('PlayBkSound')"), LUA40_OK);
    // The relative step of 3 must not be saved up for later: the first step below, with music, has
    // to arrive at 3 and not at 6.
    EXPECT_EQ(ctrl.BkMusicLevel(), 0);

    TestModel* music = ctrl.AddMusic();
    // The steps build on each other, so their order matters. A relative step adds to the level
    // reached so far, an absolute one replaces it, and the result is held within 0 to 10: 6 - 20
    // ends at 0, and 15 at 10. Fractions are cut towards zero, so '-2.9' takes 2 from 10 and
    // leaves 8. Amounts at or beyond the limit of an int end at 10 as well.
    const struct {
        const char* chunk;
        int level;
    } steps[] = {
        {"ExecSysMethod('SetBkMusicRelVolume', 3)", 3},
        {"ExecSysMethod('SetBkMusicRelVolume', 3)", 6},
        {"ExecSysMethod('SetBkMusicRelVolume', -20)", 0},
        {"ExecSysMethod('SetBkMusicAbsVolume', 15)", 10},
        {"ExecSysMethod('SetBkMusicRelVolume', '-2.9')", 8},
        {"ExecSysMethod('SetBkMusicAbsVolume', 4.7)", 4},
        {"ExecSysMethod('SetBkMusicAbsVolume', -3)", 0},
        {"ExecSysMethod('SetBkMusicRelVolume', 2147483647)", 10},
        {"ExecSysMethod('SetBkMusicRelVolume', 1e300)", 10},
    };
    for (const auto& s : steps) {
        music->volumes.clear();
        EXPECT_EQ(ctrl.Run(s.chunk), LUA40_OK) << s.chunk;
        // The music is told its level exactly once for each step, even when it does not change, as
        // in the last step from 10 to 10.
        EXPECT_EQ(music->volumes, (std::vector<std::pair<int, int>>{{2, s.level}})) << s.chunk;
        EXPECT_EQ(ctrl.BkMusicLevel(), s.level) << s.chunk;
    }

    EXPECT_EQ(ctrl.Run("ExecSysMethod('PlayBkSound'); ExecSysMethod('PauseBkSound'); ExecSysMethod('StopBkSound')"),
              LUA40_OK);
    // The music object knows these actions by other names. Its calls were not cleared after the
    // volume steps, so this also shows that those add nothing to the list.
    EXPECT_EQ(music->calls, (std::vector<std::string>{"Resume", "TogglePause", "Halt"}));
}

// A client site whose host may or may not offer its window.
class TestSite : public IOleClientSite, public IServiceProvider {
public:
    // Counts references without ever deleting itself, because it is a member of the site and lives
    // and dies with it. The count starts at 1 for that owner.
    struct Window : IHTMLWindow2 {
        HRESULT QueryInterface(REFIID riid, void** ppv) override
        {
            if (riid == IID_IUnknown || riid == IID_IHTMLWindow2) {
                *ppv = static_cast<IHTMLWindow2*>(this);
                // The caller receives a reference of its own and has to release it, which the test
                // checks through refs.
                AddRef();
                return S_OK;
            }
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        ULONG AddRef() override { return ++refs; }
        ULONG Release() override { return --refs; }
        HRESULT close() override
        {
            ++closes;
            return S_OK;
        }
        int refs = 1;
        int closes = 0;
    };

    // The two switches act at different stages: "provider" decides whether the site admits to
    // IServiceProvider at all, "window" whether that service then hands out a window. With the
    // first off, the second is never reached.
    explicit TestSite(bool provider, bool window) : provider_(provider), window_(window) {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        // Both base interfaces derive from IUnknown, so a plain cast to it would be ambiguous. It
        // is answered through IOleClientSite, which also gives the same pointer each time, as COM
        // asks.
        if (riid == IID_IUnknown || riid == IID_IOleClientSite) {
            *ppv = static_cast<IOleClientSite*>(this);
        } else if (provider_ && riid == IID_IServiceProvider) {
            *ppv = static_cast<IServiceProvider*>(this);
        } else {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    // One count serves both interfaces. Reaching zero deletes nothing, since the tests keep the
    // site on the stack.
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT QueryService(REFGUID service, REFIID riid, void** ppv) override
    {
        if (!window_ || service != SID_SHTMLWindow) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        // The reference is taken on the window and not on the site, so the test has to check the
        // two counts separately.
        return window.QueryInterface(riid, ppv);
    }

    int refs = 1;
    Window window;

private:
    bool provider_;
    bool window_;
};

TEST_F(SystemTest, ExitClosesTheHostWindowWhenThereIsOne)
{
    // No site at all.
    EXPECT_EQ(ctrl.ExecSysMethod("exit", nullptr), 0);

    const struct {
        bool provider;
        bool window;
        int closes;
    } hosts[] = {{false, false, 0}, {true, false, 0}, {true, true, 1}};
    for (const auto& h : hosts) {
        TestSite site(h.provider, h.window);
        ctrl.SetClientSite(&site);
        EXPECT_EQ(ctrl.Run("ExecSysMethod('exit')"), LUA40_OK);
        EXPECT_EQ(site.window.closes, h.closes);
        // A second close, made after the count was checked. The expected number serves as the
        // return value here: 1 when a window was closed, 0 when the host offers none.
        EXPECT_EQ(ctrl.ExecSysMethod("exit", nullptr), h.closes);
        // The site ends with this turn of the loop, so the control must let go of it first; only
        // then can the counts be back at 1.
        ctrl.SetClientSite(nullptr);
        // Every reference taken was given back.
        EXPECT_EQ(site.refs, 1);
        EXPECT_EQ(site.window.refs, 1);
    }
}

// A folder of its own, removed at the end.
class TempDir {
public:
    TempDir()
    {
        // mkdtemp writes the name it chose over the X's, so this must be a writable array. When it
        // fails, path stays empty: the tests assert on that, and the destructor then removes
        // nothing.
        char dir[] = "/tmp/zvscriptXXXXXX";
        if (mkdtemp(dir)) path = dir;
    }
    ~TempDir()
    {
        if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
    }
    std::string path;
};

TEST_F(SystemTest, OpenWebPassesOnlyWebAndMailAddresses)
{
    LauncherLog log;
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    // The file is made under its UTF-8 name, while the control is given the same path in the
    // work's code page.
    std::ofstream(dir.path + u8"/课件.XZV") << "<ZaventaProject/>";
    ctrl.SetWork(dir.path + "/课件.XZV");
    const struct {
        const char* url;
        bool opened;
    } cases[] = {
        {"http://example.com/lesson?a=1&b=2", true},
        {"HTTPS://example.com/", true},
        {"mailto:teacher@example.com", true},
        {"http://example.com/a b", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"page.html", false},
        {"/usr/share/applications/x.desktop", false},
        {"C:\\\\windows\\\\notepad.exe", false},
        {"  http://example.com/", false},
        {"http://", false},
        {"http://example.com/\\n--help", false},
        {"ftp://example.com/", false},
        {"", false},
    };
    for (const auto& c : cases) {
        log.runs.clear();
        // The address is pasted into a Lua string, so its escapes are read twice: "\\n" in the
        // table reaches Lua as \n and becomes a real line break, and four backslashes end as one.
        EXPECT_EQ(ctrl.Run(std::string("ExecSysMethod('OpenWeb', '") + c.url + "')"), LUA40_OK) << c.url;
        ASSERT_EQ(log.runs.size(), c.opened ? 1u : 0u) << c.url;
        if (c.opened) {
            // The program and one argument: an address with a space or an "&" in it must not be
            // split.
            ASSERT_EQ(log.runs[0].size(), 2u);
            EXPECT_EQ(log.runs[0][0], "xdg-open");
        }
    }
    // Addresses in the work's code page reach the handler as UTF-8.
    log.runs.clear();
    EXPECT_EQ(ctrl.Run("ExecSysMethod('OpenWeb', 'http://例子.cn/课')"), LUA40_OK);
    ASSERT_EQ(log.runs.size(), 1u);
    EXPECT_EQ(log.runs[0][1], u8"http://例子.cn/课");

    // A work from a site opens nothing outside the user's clicks and keys.
    log.runs.clear();
    ctrl.SetWork("http://例子.cn/课件.XZV");
    // The same table again: the four addresses that opened for a local work now start nothing
    // either.
    for (const auto& c : cases)
        EXPECT_EQ(ctrl.Run(std::string("ExecSysMethod('OpenWeb', '") + c.url + "')"), LUA40_OK) << c.url;
    EXPECT_TRUE(log.runs.empty());
}

TEST_F(SystemTest, ExecProcessStartsNoProgramForAnyWork)
{
    LauncherLog log;
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    // The file's name differs in case from the 'tool.sh' that the scripts ask for.
    std::ofstream(dir.path + "/Tool.sh") << "#!/bin/sh\n";
    const std::string chunk = "ExecSysMethod('ExecProcess', 'tool.sh', '-a \"b c\" d\\\\e $(x);y')";
    const std::string local = "file://" + dir.path;
    // Two web sites, a network share, a plain local path and a file address: where the work comes
    // from makes no difference here.
    for (const std::string& src : {std::string("http://example.com/w/a.XZV"), std::string("https://example.com/a.XZV"),
                                   std::string("\\\\server\\share\\a.XZV"), dir.path + "/a.XZV", local + "/课件.XZV"}) {
        ctrl.SetWork(src);
        EXPECT_EQ(ctrl.Run(chunk), LUA40_OK) << src;
        EXPECT_EQ(ctrl.Run("ExecSysMethod('ExecProcess', 'tool.sh')"), LUA40_OK) << src;
        // The full and exact path of the file made above, so the empty log cannot be put down to a
        // name that was not found.
        EXPECT_EQ(ctrl.Run("ExecSysMethod('ExecProcess', '" + dir.path + "/Tool.sh')"), LUA40_OK) << src;
        EXPECT_TRUE(log.runs.empty()) << src;
    }

    // A work from the network cannot switch to a local work, nor does a work of its own
    // site become trusted; a local work that switches opens web pages as a local work.
    ctrl.SetWork("http://example.com/w/a.XZV");
    ctrl.ClearQueue();
    EXPECT_EQ(ctrl.Run("ExecSysMethod('ChangeProject', '" + local + "/a.XZV')"), LUA40_OK);
    EXPECT_EQ(ctrl.Run("ExecSysMethod('ChangeProject', '" + dir.path + "/a.XZV')"), LUA40_OK);
    // A refused switch leaves no trace: neither the source nor the queue has changed.
    EXPECT_STREQ(ctrl.Src(), "http://example.com/w/a.XZV");
    EXPECT_EQ(ctrl.QueuedCommands(), 0);
    EXPECT_EQ(ctrl.Run("ExecSysMethod('ChangeProject', 'b.XZV')"), LUA40_OK);
    EXPECT_STREQ(ctrl.Src(), "http://example.com/w/b.XZV");
    // After the switch within its site the work still counts as one from the network, so even a
    // plain web address is not opened.
    EXPECT_EQ(ctrl.Run("ExecSysMethod('OpenWeb', 'http://example.com/')"), LUA40_OK);
    EXPECT_TRUE(log.runs.empty());
    ctrl.SetWork(local + "/c.XZV");
    EXPECT_EQ(ctrl.Run("ExecSysMethod('ChangeProject', '" + local + "/a.XZV')"), LUA40_OK);
    EXPECT_EQ(ctrl.Run(chunk), LUA40_OK);
    EXPECT_TRUE(log.runs.empty());
    EXPECT_EQ(ctrl.Run("ExecSysMethod('OpenWeb', 'http://example.com/')"), LUA40_OK);
    // The log was empty up to here, so this one entry is the web page and not a program from the
    // chunk.
    EXPECT_EQ(log.runs.size(), 1u);
}

// A work from the network switches only to works of its own site, however it names them,
// and the work it opens keeps to that site; anything else is refused, saying so, and the
// work that asked plays on.
TEST_F(SystemTest, AWorkFromTheNetworkSwitchesOnlyWithinItsSite)
{
    const std::string work = "http://例子.cn/课件/a.XZV";
    const struct {
        const char* name;
        const char* opens;  // "" when refused
    } cases[] = {
        {"b.XZV", "http://例子.cn/课件/b.XZV"},
        {"./b.XZV", "http://例子.cn/课件/b.XZV"},
        {".\\b.XZV", "http://例子.cn/课件/b.XZV"},
        {"第二课/b.XZV", "http://例子.cn/课件/第二课/b.XZV"},
        {"第二课\\b.XZV", "http://例子.cn/课件/第二课/b.XZV"},
        {"../b.XZV", "http://例子.cn/b.XZV"},
        {"..\\..\\..\\b.XZV", "http://例子.cn/b.XZV"},
        {"http://例子.cn/别处/b.XZV", "http://例子.cn/别处/b.XZV"},
        {"HTTP://例子.CN:80/b.XZV", "HTTP://例子.CN:80/b.XZV"},
        {"http://other.cn/b.XZV", ""},
        {"https://例子.cn/b.XZV", ""},
        {"http://例子.cn:8080/b.XZV", ""},
        {"http://例子.cn@other.cn/b.XZV", ""},
        {"file:///tmp/b.XZV", ""},
        {"/tmp/b.XZV", ""},
        {"\\\\srv\\b.XZV", ""},
        {"c:\\b.XZV", ""},
        {"*:\\b.XZV", ""},
        {"*\\b.XZV", ""},
        {"ftp://例子.cn/b.XZV", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ctrl.SetWork(work);
        ctrl.ClearQueue();
        // Only one capture can be open at a time, so nothing may leave the loop between this and
        // GetCapturedStderr.
        testing::internal::CaptureStderr();
        std::string quoted;  // as a Lua string writes it
        // Doubles each backslash, so that Lua reads back the very bytes of the name: .\b.XZV is
        // written as .\\b.XZV.
        for (const char* p = c.name; *p; ++p) quoted += *p == '\\' ? std::string("\\\\") : std::string(1, *p);
        EXPECT_EQ(ctrl.Run("ExecSysMethod('ChangeProject', '" + quoted + "')"), LUA40_OK);
        const std::string said = testing::internal::GetCapturedStderr();
        const bool opens = *c.opens != '\0';
        EXPECT_STREQ(ctrl.Src(), opens ? c.opens : work.c_str());
        EXPECT_EQ(ctrl.QueuedCommands(), opens ? 1 : 0);
        // Holds after a switch and after a refusal alike, also when the new name spells the host
        // in capitals and adds the port.
        EXPECT_EQ(ctrl.GetWorkDownloadSite(), zvnet::SiteOf(work));
        // The message must appear exactly when the switch is refused, so a silent refusal fails as
        // well as a warning about an allowed one.
        EXPECT_EQ(said.find(u8"不能切换到作品") != std::string::npos, !opens) << said;
    }
}

TEST_F(SystemTest, TheRealLauncherUsesNoShell)
{
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    // touch makes one file for each argument it gets, so the names that appear show how the
    // arguments arrived.
    ASSERT_EQ(symlink("/usr/bin/touch", (dir.path + "/mytouch").c_str()), 0);
    // Through a shell these would be two files "a" and "b", and "$(c)" would be run.
    EXPECT_TRUE(LaunchProgram({dir.path + "/mytouch", dir.path + "/a b", dir.path + "/$(c);rm"}));
    struct stat st {};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The launcher does not wait for the program, so the files may appear a little later. The loop
    // ends when both are there, or after ten seconds.
    while ((stat((dir.path + "/a b").c_str(), &st) != 0 || stat((dir.path + "/$(c);rm").c_str(), &st) != 0) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Asked again because the loop may have ended on its time limit.
    EXPECT_EQ(stat((dir.path + "/a b").c_str(), &st), 0);
    EXPECT_EQ(stat((dir.path + "/$(c);rm").c_str(), &st), 0);
    // Means something only once "a b" exists: by then the program has worked through its
    // arguments.
    EXPECT_NE(stat((dir.path + "/a").c_str(), &st), 0);

    // A program that is not there does not start.
    EXPECT_FALSE(LaunchProgram({dir.path + "/missing"}));
    EXPECT_FALSE(LaunchProgram({}));
}

}  // namespace test_player_script_system
