// The Flash object: its data and tables, the windowless host's answers, and the play
// model running movies written by the tests' SWF writer on the manual clock: timer calls
// at the movie's rate, the three actions one frame later, loops, drawing into the back
// buffer, a button reacting to forwarded clicks and a video movie written by ffmpeg.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "docmodel/ObjTypeRegistry.h"
#include "objects/general/flash/FlashPlayer.h"
#include "objects/general/flash/ZVDFlash.h"
#include "objects/general/flash/ZVDPlayMFlash.h"
#include "platform/text/codepage.h"
#include "platform/ui/messages.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/shellapi.h"
#include "platform/net/address.h"
#include "platform/net/urlmoniker.h"
#include "tests/docmodel/material_fixture.h"
#include "tests/platform/flash/avmasm.h"
#include "tests/platform/flash/ffmpegswf.h"
#include "tests/platform/flash/swfwriter.h"
#include "tests/platform/gdi/support.h"
#include "tests/platform/net/http_test_server.h"
#include "tests/platform/net/net_test_util.h"
#include "player/ZVOCXPlayerScript.h"
#include "tests/player/playmobject_fixture.h"

namespace test_objects_general_flash {

using pmtest::ScopedLink;
using pmtest::TestCtrl;

constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;

// Three frames of 40 x 30 pixels at 20 frames a second: red, green, blue.
swftest::Movie Colours()
{
    swftest::Movie m;
    m.width = 40 * 20, m.height = 30 * 20, m.rate = 20;
    m.SolidRect(1, 0, 0, 800, 600, kRed);
    m.SolidRect(2, 0, 0, 800, 600, kGreen);
    m.SolidRect(3, 0, 0, 800, 600, kBlue);
    m.Place(1, 1);
    m.ShowFrame();
    m.Remove(1);
    m.Place(1, 2);
    m.ShowFrame();
    m.Remove(1);
    m.Place(1, 3);
    m.ShowFrame();
    return m;
}

// A button over the left half that goes to frame 1 on release; frame 0 stops.
swftest::Movie WithButton()
{
    swftest::Movie m;
    m.width = 40 * 20, m.height = 30 * 20, m.rate = 20;
    m.Background(0xFFFFFFFF);
    m.SolidRect(1, 0, 0, 400, 600, kRed);
    m.SolidRect(2, 0, 0, 800, 600, kGreen);
    m.Button2(10, {{0x0F, 1, 1}}, 0x0008, {swftest::Movie::Goto(1), swftest::Movie::Act(0x07)});
    m.Place(1, 10);
    m.DoAction({swftest::Movie::Act(0x07)});
    m.ShowFrame();
    m.Remove(1);
    m.Place(2, 2);
    m.ShowFrame();
    return m;
}

// A multiline field over the whole stage holding ten lines; once it is scrolled the movie
// goes to its second frame.
swftest::Movie WithField()
{
    swftest::Movie m;
    m.width = 40 * 20, m.height = 30 * 20, m.rate = 20;
    m.Background(0xFFFFFFFF);
    m.DoAction({swftest::ActionAssembler::Assemble(
        "push 30, 40, 0, 0, 1, \"t\", 6, \"_root\"\ngetvariable\npush \"createTextField\"\ncallmethod\npop\n"
        "push \"t\"\ngetvariable\npush \"multiline\", true\nsetmember\n"
        "push \"t\"\ngetvariable\npush \"text\", \"1\\n2\\n3\\n4\\n5\\n6\\n7\\n8\\n9\\n10\"\nsetmember\n"
        "push \"_root\"\ngetvariable\npush \"onEnterFrame\"\nfunction\n"
        "push \"t\"\ngetvariable\npush \"scroll\"\ngetmember\npush 1\ngreater\nnot\nif same\n"
        "push 0, \"_root\"\ngetvariable\npush \"nextFrame\"\ncallmethod\npop\nsame:\nend\nsetmember\nstop",
        false)});
    m.ShowFrame();
    m.ShowFrame();
    return m;
}

// FSCommands: "start" with Chinese arguments in the first frame, which stops; "show" from
// the button over the left half, in actions of the second model. Version 8 texts are
// UTF-8; version 5 ones GBK.
swftest::Movie Commands(int version)
{
    swftest::Movie m;
    m.version = version;
    m.width = 40 * 20, m.height = 30 * 20, m.rate = 20;
    auto text = [&](const std::string& utf8) { return version >= 6 ? utf8 : text::Utf8ToGbk(utf8); };
    m.SolidRect(1, 0, 0, 400, 600, kRed);
    m.Button2(10, {{0x0F, 1, 1}}, 0x0008,
              {swftest::ActionAssembler::Assemble("push \"fscommand:show\", \"" + text(u8"汉字 & more") + "\"\ngeturl2 0",
                                                  false)});
    m.Place(1, 10);
    m.DoAction({swftest::Movie::GetUrl("FSCommand:start", text(u8"第一帧")), swftest::Movie::Act(0x07)});
    m.ShowFrame();
    m.ShowFrame();
    return m;
}

// A container's sink of the control's events.
struct CommandSink : ShockwaveFlashEvents {
    std::vector<std::u16string> got;
    ULONG refs = 0;
    HRESULT QueryInterface(REFIID iid, void** ppv) override
    {
        *ppv = nullptr;
        if (iid != IID_IUnknown && iid != IID_IDispatch && iid != DIID_ShockwaveFlashEvents) return E_NOINTERFACE;
        *ppv = static_cast<ShockwaveFlashEvents*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT FSCommand(BSTR command, BSTR args) override
    {
        got.push_back(std::u16string(command) + u"|" + std::u16string(args));
        return S_OK;
    }
};

struct FlashTest : ::testing::Test {
    zvclock::ScopedManualClock clock{1000};
    TestCtrl ctrl{100, 80};
    ScopedLink link;
    std::vector<std::unique_ptr<CZVDPlayMFlash>> models;
    static std::string& Dir()
    {
        static std::string dir;
        return dir;
    }

    static void SetUpTestSuite()
    {
        char tmpl[] = "/tmp/flashtestXXXXXX";
        Dir() = mkdtemp(tmpl);
        Write("动画.swf", Colours().Bytes('C'));
        Write("button.swf", WithButton().Bytes('Z'));
        Write("bad.swf", {'F', 'W', 'S', 8, 1, 0, 0, 0});
        Write("field.swf", WithField().Bytes());
        swftest::Movie edge;  // black from a quarter into pixel 10 on white
        edge.width = 40 * 20, edge.height = 30 * 20;
        edge.Background(0xFFFFFFFF);
        edge.SolidRect(1, 205, 0, 600, 600, 0xFF000000);
        edge.Place(1, 1);
        edge.ShowFrame();
        Write("边缘.swf", edge.Bytes());
        swftest::Movie links;
        links.DoAction({swftest::Movie::GetUrl(u8"https://example.org/课件", "_blank"),
                        swftest::Movie::GetUrl("file:///etc/passwd", ""), swftest::Movie::GetUrl("next.html", ""),
                        swftest::Movie::GetUrl("MAILTO:a@example.org", "")});
        links.ShowFrame();
        Write("links.swf", links.Bytes());
        Write("commands.swf", Commands(8).Bytes());
        Write("commands5.swf", Commands(5).Bytes());
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(Dir()); }
    static void Write(const char* gbkName, const std::vector<uint8_t>& bytes)
    {
        std::ofstream f(Dir() + "/" + text::GbkToUtf8(gbkName), std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void SetUp() override
    {
        PlayMCtrlLink().ResolvePath = [](CZVOCXPlayerCtrl*, CString& path) -> BOOL {
            path = CString(Dir().c_str()) + "/" + path;
            return 1;
        };
    }
    CZVDPlayMFlash* Make(const char* file, UINT loop = 0, BOOL transparent = 0)
    {
        auto* data = new CZVDFlash;
        if (file) data->MaterialSource.Add(file);
        data->Loop = loop;
        data->Transparent = transparent;
        data->InitActive = 1;
        data->Location = RECT{10, 20, 50, 50};
        auto* m = static_cast<CZVDPlayMFlash*>(data->CreatePlayModel());
        models.emplace_back(m);
        return m;
    }
    // Initialised and entered, as the page's state machine leaves it at its start time.
    CZVDPlayMFlash* Shown(const char* file, UINT loop = 0)
    {
        CZVDPlayMFlash* m = Make(file, loop);
        EXPECT_TRUE(m->Init(&ctrl));
        m->Reset();
        m->ObjEnter();
        return m;
    }
    // One page frame at object time t.
    static DWORD Step(CZVDPlayMFlash* m, DWORD t)
    {
        DWORD flags = m->Tick(t);
        m->m_dwLastObjectTime = t;
        return flags;
    }
    static long Frame(CZVDPlayMFlash* m)
    {
        long f = -2;
        if (m->m_pHost && m->m_pHost->m_pControl) m->m_pHost->m_pControl->CurrentFrame(&f);
        return f;
    }
    uint32_t Back(int x, int y)
    {
        return reinterpret_cast<uint32_t*>(ctrl.GetBackBuffer()->GetLineArray()[ctrl.GetBackBuffer()->GetHeight() - 1 - y])[x];
    }
};

TEST(FlashData, DefaultsTablesAndTypeName)
{
    CZVDFlash f;
    EXPECT_EQ(f.name, CString("Flash动画"));
    EXPECT_EQ(f.Loop, 0u);
    EXPECT_EQ(f.SimpleEventEnableMask, 0u);
    ZVDActionRow* rows = nullptr;
    int count = 0;
    ASSERT_TRUE(f.GetActionTable(&rows, &count));
    ASSERT_EQ(count, 21);
    EXPECT_STREQ(rows[0].Name, "Show");
    EXPECT_STREQ(rows[18].Name, "Pause");
    EXPECT_STREQ(rows[18].Caption, "暂停播放");
    EXPECT_STREQ(rows[19].Caption, "停止播放");
    EXPECT_STREQ(rows[20].Caption, "开始播放");
    std::free(rows);
    ZVDPropertyRow* props = nullptr;
    ASSERT_TRUE(f.GetPropertyTable(&props, &count));
    EXPECT_EQ(count, 7);
    std::free(props);
    ZVDRegisterFlashTypes();
    std::unique_ptr<CZVDObjData> d(CreateObjectByStamp("zaventa.flash"));
    EXPECT_TRUE(dynamic_cast<CZVDFlash*>(d.get()));
}

TEST_F(FlashTest, HostAnswersTheControl)
{
    auto* host = new CFlashPlayer;
    host->SetDownloadGate(nettest::AmpleGate());
    CString path = CString(Dir().c_str()) + "/动画.swf";
    ASSERT_EQ(static_cast<IFlashPlayer*>(host)->LoadMovie(path), 0);
    IShockwaveFlash* first = host->m_pControl;
    ASSERT_TRUE(first);
    EXPECT_EQ(host->m_nTimerInterval, 50);  // advised at the movie's rate
    // The movie's address in capitals still gets the held moniker.
    CString upper = host->m_strMovieURL;
    upper.MakeUpper();
    std::u16string wide = text::GbkToUtf16(upper.GetString(), upper.GetLength());
    IMoniker* mk = nullptr;
    ASSERT_EQ(host->CreateMoniker(wide.data(), nullptr, &mk, 0), S_OK);
    EXPECT_EQ(mk, host->m_pMoniker);
    mk->Release();
    // A movie it loaded from a site that names it gets neither its bytes nor its file.
    host->SetAskingMovie("http://例子.cn/子.swf");
    EXPECT_NE(host->CreateMoniker(wide.data(), nullptr, &mk, 0), S_OK);
    host->SetAskingMovie("");
    EXPECT_EQ(host->CreateMoniker(nullptr, nullptr, &mk, 0), E_INVALIDARG);
    // Capture and invalidation.
    EXPECT_EQ(host->GetCapture(), S_FALSE);
    host->SetCapture(FALSE);
    EXPECT_EQ(host->GetCapture(), S_FALSE);
    host->SetCapture(TRUE);
    EXPECT_EQ(host->GetCapture(), S_OK);
    host->SetCapture(FALSE);
    host->m_bInvalid = FALSE;
    host->InvalidateRect(nullptr, FALSE);
    EXPECT_TRUE(host->m_bInvalid);
    EXPECT_TRUE(IsRectEmpty(&host->m_rcInvalid));
    // A second movie reuses the control.
    ASSERT_EQ(static_cast<IFlashPlayer*>(host)->LoadMovie(path), 0);
    EXPECT_EQ(host->m_pControl, first);
    host->Close();
    host->Release();
    // A movie whose download never started is not looked for on the network.
    auto* lone = new CFlashPlayer;
    lone->m_strMovieURL = "http:///tmp/a.swf";
    std::u16string name = u"HTTP:///tmp/a.swf";
    EXPECT_EQ(lone->CreateMoniker(name.data(), nullptr, &mk, 0), MK_E_SYNTAX);
    EXPECT_EQ(mk, nullptr);
    lone->Release();
}

TEST_F(FlashTest, TheControlsQualityTurnsAntiAliasingOnAndOff)
{
    // The movie's pixel 10 (the back buffer's 20) is three quarters black: 64 anti-aliased.
    CZVDPlayMFlash* m = Shown("边缘.swf");
    IShockwaveFlash* control = m->m_pHost->m_pControl;
    auto quality2 = [&] {
        BSTR q = nullptr;
        EXPECT_EQ(control->get_Quality2(&q), S_OK);
        std::u16string out(reinterpret_cast<const char16_t*>(q));
        SysFreeString(q);
        return out;
    };
    auto edge = [&] {
        m->Draw(0, 0);
        return int(Back(20, 35) & 0xFF);
    };
    EXPECT_EQ(quality2(), u"High");
    EXPECT_NEAR(edge(), 64, 2);
    BSTR low = SysAllocString(u"low");
    EXPECT_EQ(control->put_Quality2(low), S_OK);
    SysFreeString(low);
    long q = -1;
    control->get_Quality(&q);
    EXPECT_EQ(q, 0);
    EXPECT_EQ(quality2(), u"Low");
    EXPECT_EQ(edge(), 0);
    EXPECT_EQ(control->put_Quality(3), S_OK);  // starting high
    EXPECT_EQ(quality2(), u"High");
    EXPECT_NEAR(edge(), 64, 2);
    BSTR unknown = SysAllocString(u"Ultra");
    EXPECT_EQ(control->put_Quality2(unknown), E_INVALIDARG);
    SysFreeString(unknown);
    EXPECT_EQ(control->put_Quality(4), E_INVALIDARG);
    EXPECT_EQ(quality2(), u"High");
}

TEST_F(FlashTest, MissingOrDamagedMovies)
{
    EXPECT_FALSE(Make(nullptr)->Init(&ctrl));  // no material
    zvui::TakeMessageBoxLog();
    CZVDPlayMFlash* bad = Make("bad.swf");
    EXPECT_TRUE(bad->Init(&ctrl));  // the object stays; the control draws nothing
    auto boxes = zvui::TakeMessageBoxLog();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "put_Movie Failed.");
}

TEST_F(FlashTest, PlaysAtTheMovieRateAndDraws)
{
    CZVDPlayMFlash* m = Shown("动画.swf");
    EXPECT_EQ(m->m_nTimerCountdown, 50);
    // Frames every 30 ms; the timer is called where the countdown drops below 15 ms.
    std::vector<DWORD> calledAt;
    long before = Frame(m);
    for (DWORD t = 30; t <= 300; t += 30) {
        int countdown = m->m_nTimerCountdown;
        Step(m, t);
        if (m->m_nTimerCountdown > countdown - 30) calledAt.push_back(t);
    }
    EXPECT_EQ(calledAt, (std::vector<DWORD>{60, 90, 150, 210, 240, 300}));
    EXPECT_NE(Frame(m), before);
    // A countdown lagging more than an interval starts again: one call in the frame.
    m->m_dwLastObjectTime = 300;
    Step(m, 1000);
    EXPECT_EQ(m->m_nTimerCountdown, 50);
    // Drawn at the object's rectangle in the back buffer.
    long f = Frame(m);
    m->Draw(0, 0);
    uint32_t want = f == 0 ? kRed : f == 1 ? kGreen : kBlue;
    EXPECT_EQ(Back(30, 35), want);
    EXPECT_NE(Back(5, 5), want);
    EXPECT_FALSE(IsRectEmpty(&m->m_rcInvalid));
}

TEST_F(FlashTest, ActionsActOneFrameLater)
{
    CZVDPlayMFlash* m = Shown("动画.swf");
    DWORD t = 0;
    auto run = [&](int frames) {
        for (int i = 0; i < frames; ++i) Step(m, t += 30);
    };
    run(4);
    EXPECT_TRUE(m->ExecuteMethod("pAUSE", nullptr));
    EXPECT_EQ(m->m_nClockState, ZVD_CLOCK_RUNNING);
    run(1);
    EXPECT_EQ(m->m_nClockState, ZVD_CLOCK_PAUSED);
    long paused = Frame(m);
    clock.Advance(500);
    run(5);
    EXPECT_EQ(Frame(m), paused);
    EXPECT_TRUE(m->ExecuteMethod("Play", nullptr));
    run(1);
    EXPECT_EQ(m->m_nClockState, ZVD_CLOCK_RUNNING);
    VARIANT_BOOL playing = 0;
    m->m_pHost->m_pControl->IsPlaying(&playing);
    EXPECT_TRUE(playing);
    // "Play" on a running clock changes nothing.
    EXPECT_TRUE(m->ExecuteMethod("play", nullptr));
    run(1);
    EXPECT_EQ(m->m_nClockState, ZVD_CLOCK_RUNNING);
    EXPECT_TRUE(m->ExecuteMethod("STOP", nullptr));
    EXPECT_TRUE(Step(m, t += 30) & ZVD_DRAW_DIRTY);
    EXPECT_EQ(Frame(m), 0);
    EXPECT_EQ(m->m_nClockState, ZVD_CLOCK_PAUSED);
    EXPECT_FALSE(m->ExecuteMethod("Rewind", nullptr));
}

TEST_F(FlashTest, LoopTwoRunsTheMovieTwice)
{
    CZVDPlayMFlash* m = Shown("动画.swf", 2);
    DWORD t = 0;
    int runsSeen = 0;
    long last = Frame(m);
    for (int i = 0; i < 60 && m->m_nClockState == ZVD_CLOCK_RUNNING; ++i) {
        Step(m, t += 30);
        long f = Frame(m);
        if (f == 2 && last != 2) ++runsSeen;
        last = f;
    }
    EXPECT_EQ(runsSeen, 2);
    EXPECT_EQ(m->m_nClockState, ZVD_CLOCK_STOPPED);
    EXPECT_EQ(Frame(m), 2);
}

TEST_F(FlashTest, MovieLinksOpenOnlyWebAndMailAddresses)
{
    // A work from a local file opens them from a frame, through the work's own opening.
    std::vector<std::string> opened;
    const ZVProgramLauncher previous = SetProgramLauncher([&](const std::vector<std::string>& argv) {
        EXPECT_EQ(argv.size(), 2u);
        EXPECT_EQ(argv[0], "xdg-open");
        opened.push_back(argv.back());
        return true;
    });
    ctrl.SetWorkSource((Dir() + "/links.swf").c_str());
    CZVDPlayMFlash* m = Shown("links.swf");
    for (DWORD t = 30; t <= 120; t += 30) Step(m, t);  // the movie arrives; its first frame's actions run
    SetProgramLauncher(previous);
    // The movie's UTF-8 crosses into the system as GBK and leaves for the desktop as UTF-8.
    EXPECT_EQ(opened, (std::vector<std::string>{u8"https://example.org/课件", "MAILTO:a@example.org"}));
}

TEST_F(FlashTest, ForwardedClicksReachTheMoviesButton)
{
    CZVDPlayMFlash* m = Shown("button.swf");
    Step(m, 60);  // the movie arrives
    EXPECT_EQ(Frame(m), 0);
    LPARAM inside = MAKELPARAM(5, 10), outside = MAKELPARAM(35, 10);
    m->OnWindowMessage(WM_LBUTTONDOWN, 0, outside);
    m->OnWindowMessage(WM_LBUTTONUP, 0, outside);
    EXPECT_EQ(Frame(m), 0);
    m->OnWindowMessage(WM_MOUSEMOVE, 0, inside);
    m->OnWindowMessage(WM_LBUTTONDOWN, 0, inside);
    EXPECT_EQ(m->m_pHost->GetCapture(), S_OK);
    m->OnWindowMessage(WM_LBUTTONUP, 0, inside);
    EXPECT_EQ(m->m_pHost->GetCapture(), S_FALSE);
    EXPECT_EQ(Frame(m), 1);
    EXPECT_TRUE(m->m_pHost->m_bInvalid);
    // Without a host the messages go nowhere.
    m->Stop();
    EXPECT_EQ(m->OnWindowMessage(WM_LBUTTONDOWN, 0, inside), 0);
}

TEST_F(FlashTest, ForwardedWheelScrollsTheMoviesField)
{
    EnsureGuiApp();  // device text is measured by the font database
    CZVDPlayMFlash* m = Shown("field.swf");
    DWORD t = 0;
    Step(m, t += 60);  // the movie arrives
    for (int i = 0; i < 3; ++i) Step(m, t += 60);
    EXPECT_EQ(Frame(m), 0);
    // A notch towards the user over the field.
    m->OnWindowMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), MAKELPARAM(20, 15));
    EXPECT_TRUE(m->m_pHost->m_bInvalid);
    for (int i = 0; i < 3; ++i) Step(m, t += 60);
    EXPECT_EQ(Frame(m), 1);
}

// The host gives the control no event sink: a movie's FSCommands reach nothing, open
// nothing and the movie goes on. A container that gives one at quick activation gets them.
TEST_F(FlashTest, FSCommandsReachOnlyASinkTheContainerGave)
{
    std::vector<std::string> opened;
    zvui::SetShellOpenHandler([&](const std::string& target) {
        opened.push_back(target);
        return true;
    });
    LPARAM inside = MAKELPARAM(5, 10);
    auto click = [&](CZVDPlayMFlash* m) {
        m->OnWindowMessage(WM_MOUSEMOVE, 0, inside);
        m->OnWindowMessage(WM_LBUTTONDOWN, 0, inside);
        m->OnWindowMessage(WM_LBUTTONUP, 0, inside);
    };
    CZVDPlayMFlash* plain = Shown("commands.swf");
    Step(plain, 60);
    click(plain);
    EXPECT_EQ(Frame(plain), 0);
    plain->m_pHost->m_pControl->GotoFrame(1);
    EXPECT_EQ(Frame(plain), 1);

    for (const char* file : {"commands.swf", "commands5.swf"}) {
        CommandSink sink;
        CZVDPlayMFlash* m = Shown(file);
        IQuickActivate* quick = nullptr;
        ASSERT_EQ(m->m_pHost->m_pControl->QueryInterface(IID_IQuickActivate, reinterpret_cast<void**>(&quick)), S_OK);
        QACONTAINER container{};
        container.cbSize = 64;
        container.pClientSite = static_cast<IOleClientSite*>(m->m_pHost);
        container.pBindHost = static_cast<IBindHost*>(m->m_pHost);
        container.pUnkEventSink = &sink;
        QACONTROL control{};
        control.cbSize = 24;
        quick->QuickActivate(&container, &control);
        quick->Release();
        Step(m, 60);  // the movie arrives; its first frame's command is raised
        EXPECT_EQ(sink.got, std::vector<std::u16string>{u"start|第一帧"}) << file;
        click(m);
        EXPECT_EQ(sink.got.back(), u"show|汉字 & more") << file;
        EXPECT_EQ(sink.got.size(), 2u);
        m->Stop();  // the host closes the control, which lets the sink go
        EXPECT_EQ(sink.refs, 0u);
    }
    zvui::SetShellOpenHandler(nullptr);
    EXPECT_TRUE(opened.empty());
}

TEST_F(FlashTest, PlaysAVideoMovieFfmpegWrote)
{
    const std::string path = Dir() + "/" + text::GbkToUtf8("视频.swf");
    ASSERT_TRUE(swftest::MakeTestPatternSwf(path, 40, 30, 5, "-c:v flv1", true));
    auto want = swftest::FfmpegFrames(path, Dir() + "/video.rgb", 40, 30);
    ASSERT_EQ(want.size(), 5u);
    CZVDPlayMFlash* m = Shown("视频.swf");
    DWORD t = 0;
    while (Frame(m) < 3 && t < 3000) Step(m, t += 30);
    ASSERT_EQ(Frame(m), 3);
    m->Draw(0, 0);
    // The object stands at (10, 20), the movie's 40 x 30 pixels drawn one to one.
    long diff = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            for (int c = 0; c < 3; ++c)
                diff += std::abs(int((Back(10 + x, 20 + y) >> (16 - 8 * c)) & 0xFF) - int(want[3][(y * 40 + x) * 3 + c]));
    EXPECT_LT(diff / (40.0 * 30 * 3), 1.0);
}

// A movie of seven frames that stops on its first and loads name with a LoadVars: on its
// answer it goes to the frame the answer names ("帧=3"), on a failure to the sixth (the
// seventh, the last, would start it again). It also posts 名=张三 to 收.php, the answer
// going nowhere.
std::vector<uint8_t> LoadingMovie(const std::string& gbkName)
{
    const std::string source =
        "stop\n"
        "push 0, \"LoadVars\"\nnewobject\nstoreregister 1\npop\n"
        "push r:1, \"onLoad\"\nfunction - ok\n"
        "push \"ok\"\ngetvariable\nif found\n"
        "push 6, 1, \"_root\"\ngetvariable\npush \"gotoAndStop\"\ncallmethod\npop\njump done\n"
        "found:\npush \"this\"\ngetvariable\npush \"帧\"\ngetmember\ntonumber\n"
        "push 1, \"_root\"\ngetvariable\npush \"gotoAndStop\"\ncallmethod\npop\n"
        "done:\nend\nsetmember\n"
        "push \"" + gbkName + "\", 1, r:1, \"load\"\ncallmethod\npop\n"
        "push 0, \"LoadVars\"\nnewobject\nstoreregister 2\npop\n"
        "push r:2, \"名\", \"张三\"\nsetmember\n"
        "push \"收.php\", 1, r:2, \"send\"\ncallmethod\npop\n";
    swftest::Movie m;
    m.version = 8;
    m.width = 40 * 20, m.height = 30 * 20, m.rate = 20;
    m.Tag(12, swftest::ActionAssembler::Assemble(text::GbkToUtf8(source)));
    for (int i = 0; i < 7; ++i) m.ShowFrame();
    return m.Bytes();
}

struct FlashLoadTest : FlashTest {
    static std::string& Base()
    {
        static std::string base;
        return base;
    }
    // A work whose folder is base (GBK): its movies are named relative to it, and it
    // reaches what a work from there reaches.
    void WorkAt(const std::string& base)
    {
        Base() = base;
        ctrl.SetWorkSource((base + "/作品.xzv").c_str());
        ctrl.SetWorkDirectoryText(base.c_str());
        PlayMCtrlLink().ResolvePath = [](CZVOCXPlayerCtrl*, CString& path) -> BOOL {
            if (path.Find("://") >= 0) return 0;  // an address stands as it is
            path = CString(Base().c_str()) + "/" + path;
            return 1;
        };
    }
    // Plays a movie until its loads have ended and it has heard of them.
    long PlayLoading(const char* file)
    {
        CZVDPlayMFlash* m = Shown(file);
        DWORD t = 0;
        for (int i = 0; i < 3; ++i) Step(m, t += 30);
        EXPECT_TRUE(nettest::PumpUntil([] { return zvnet::PendingBindings() == 0; }));
        for (int i = 0; i < 3; ++i) Step(m, t += 30);
        return Frame(m);
    }
};

// 数据/帧.txt beside the movie, on the work's site or in its folder; the movie's loads
// reach only the work's own site, and a movie from a site only its site, also when a work
// of this machine shows it.
TEST_F(FlashLoadTest, MovieLoadsReachOnlyTheWorksSite)
{
    nettest::HttpTestServer site, other;
    site.Set("/%E8%AF%BE%E4%BB%B6/%E6%95%B0%E6%8D%AE/%E5%B8%A7.txt", {200, text::GbkToUtf8("帧=3"), "", false});
    site.Set("/%E8%AF%BE%E4%BB%B6/%E6%94%B6.php", {200, "ok", "", false});
    site.Set("/%E8%AF%BE%E4%BB%B6/away.txt", {302, "", "Location: " + other.Url("/f.txt") + "\r\n", false});
    other.Set("/f.txt", {200, text::GbkToUtf8("帧=4"), "", false});
    const std::string siteBase = site.Url("/") + "课件";  // ASCII and GBK: the work's folder
    std::filesystem::create_directories(Dir() + "/" + text::GbkToUtf8("数据"));
    std::ofstream(Dir() + "/" + text::GbkToUtf8("数据/帧.txt")) << text::GbkToUtf8("帧=3");
    const std::string localFile = "file://" + text::Utf8ToGbk(Dir()) + "/数据/帧.txt";
    enum Where { SiteWork, LocalWork, WebMovieInLocalWork };
    const struct {
        const char* name;
        Where where;
        long frame;
    } cases[] = {
        {"数据/帧.txt", SiteWork, 2},
        {"/课件/./数据/../数据/帧.txt", SiteWork, 2},
        {"away.txt", SiteWork, 5},        // a redirect off the site
        {"OTHER", SiteWork, 5},           // another site, named whole
        {"数据/帧.txt", LocalWork, 2},    // a local work: beside the movie's file
        {"OTHER", LocalWork, 3},          // a local work may load from anywhere
        {"LOCAL", LocalWork, 2},
        {"数据/帧.txt", WebMovieInLocalWork, 2},
        {"away.txt", WebMovieInLocalWork, 5},
        {"OTHER", WebMovieInLocalWork, 5},
        {"LOCAL", WebMovieInLocalWork, 5},  // a file of this machine
    };
    int index = 0;
    for (const auto& c : cases) {
        const std::string named = c.name;
        const std::string name = named == "OTHER" ? other.Url("/f.txt") : named == "LOCAL" ? localFile : named;
        SCOPED_TRACE(text::GbkToUtf8(name) + (c.where == SiteWork    ? " (network work)"
                                              : c.where == LocalWork ? " (local work)"
                                                                     : " (network movie of a local work)"));
        std::string file = "动画" + std::to_string(index++) + ".swf";
        std::vector<uint8_t> movie = LoadingMovie(name);
        size_t otherBefore = other.Requests().size();
        if (c.where == LocalWork) {
            Write(file.c_str(), movie);
            WorkAt(Dir());
        } else {
            site.Set("/%E8%AF%BE%E4%BB%B6/%E5%8A%A8%E7%94%BB" + std::to_string(index - 1) + ".swf",
                     {200, std::string(movie.begin(), movie.end()), "", false});
            WorkAt(c.where == SiteWork ? siteBase : Dir());
            if (c.where == WebMovieInLocalWork) file = siteBase + "/" + file;
        }
        EXPECT_EQ(PlayLoading(file.c_str()), c.frame);
        if (c.where != LocalWork && c.frame == 5) {
            EXPECT_EQ(other.Requests().size(), otherBefore);
        }
    }
    // The posts reached the movies' site with their form data; none went elsewhere.
    size_t posts = 0;
    for (const auto& r : site.SeenRequests())
        if (r.method == "POST") {
            ++posts;
            EXPECT_EQ(r.path, "/%E8%AF%BE%E4%BB%B6/%E6%94%B6.php");
            EXPECT_EQ(r.body, "%E5%90%8D=%E5%BC%A0%E4%B8%89");
        }
    EXPECT_EQ(posts, 8u);
    for (const auto& r : other.SeenRequests()) EXPECT_EQ(r.method, "GET");
}

// loadMovieNum of a movie on the work's site plays it in level 1, whose frame sends level 0
// to its third frame; one on another site is not fetched.
TEST_F(FlashLoadTest, LoadedMoviesComeOnlyFromTheWorksSite)
{
    nettest::HttpTestServer site, other;
    swftest::Movie child;
    child.version = 8;
    child.Tag(12, swftest::ActionAssembler::Assemble(
                      "push 3, 1, \"_level0\"\ngetvariable\npush \"gotoAndStop\"\ncallmethod\npop\nstop"));
    child.ShowFrame();
    const std::vector<uint8_t> bytes = child.Bytes();
    const std::string body(bytes.begin(), bytes.end());
    site.Set("/%E8%AF%BE%E4%BB%B6/%E5%AD%90/%E5%B1%82.swf", {200, body, "", false});
    other.Set("/c.swf", {200, body, "", false});
    const struct {
        std::string name;
        long frame;
    } cases[] = {{"子/层.swf", 2}, {other.Url("/c.swf"), 0}};
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(text::GbkToUtf8(c.name));
        swftest::Movie m;
        m.version = 8;
        m.width = 40 * 20, m.height = 30 * 20, m.rate = 20;
        m.Tag(12, swftest::ActionAssembler::Assemble(
                      text::GbkToUtf8("stop\npush \"" + c.name + "\", \"_level1\"\ngeturl2 0\n")));
        for (int i = 0; i < 7; ++i) m.ShowFrame();
        const std::vector<uint8_t> movie = m.Bytes();
        const std::string file = "载" + std::to_string(index) + ".swf";
        site.Set("/%E8%AF%BE%E4%BB%B6/%E8%BD%BD" + std::to_string(index++) + ".swf",
                 {200, std::string(movie.begin(), movie.end()), "", false});
        WorkAt(site.Url("/") + "课件");
        const size_t otherBefore = other.Requests().size();
        EXPECT_EQ(PlayLoading(file.c_str()), c.frame);
        EXPECT_EQ(other.Requests().size(), otherBefore);
    }
}

// A movie on the work's site imports a red square (its library's 方块) from a shared
// library named relative to itself: one on the site comes and draws, one on another site is
// not fetched and the movie plays without it.
TEST_F(FlashLoadTest, SharedLibrariesComeOnlyFromTheWorksSite)
{
    nettest::HttpTestServer site, other;
    swftest::Movie lib;
    lib.SolidRect(3, 0, 0, 800, 600, kRed);
    lib.Export(3, text::GbkToUtf8("方块"));
    lib.ShowFrame();
    const std::vector<uint8_t> libBytes = lib.Bytes();
    const std::string libBody(libBytes.begin(), libBytes.end());
    site.Set("/%E8%AF%BE%E4%BB%B6/%E5%BA%93/%E5%85%B1%E4%BA%AB.swf", {200, libBody, "", false});
    other.Set("/lib.swf", {200, libBody, "", false});
    const struct {
        std::string name;
        uint32_t drawn;
    } cases[] = {{"库/共享.swf", kRed}, {other.Url("/lib.swf"), 0xFFFFFFFF}};
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(text::GbkToUtf8(c.name));
        swftest::Movie m;
        m.version = 8;
        m.width = 40 * 20, m.height = 30 * 20, m.rate = 20;
        m.Background(0xFFFFFFFF);
        swftest::Bits imp;
        imp.Str(text::GbkToUtf8(c.name));
        imp.U8(1), imp.U8(0), imp.U16(1), imp.U16(1), imp.Str(text::GbkToUtf8("方块"));
        m.Tag(71, imp.bytes);
        m.Place(1, 1);
        m.Tag(12, swftest::ActionAssembler::Assemble("stop"));
        m.ShowFrame();
        m.ShowFrame();
        const std::vector<uint8_t> movie = m.Bytes();
        const std::string file = "导入" + std::to_string(index) + ".swf";
        site.Set("/%E8%AF%BE%E4%BB%B6/%E5%AF%BC%E5%85%A5" + std::to_string(index++) + ".swf",
                 {200, std::string(movie.begin(), movie.end()), "", false});
        WorkAt(site.Url("/") + "课件");
        const size_t otherBefore = other.Requests().size();
        CZVDPlayMFlash* shown = Shown(file.c_str());
        DWORD t = 0;
        for (int i = 0; i < 3; ++i) Step(shown, t += 30);
        EXPECT_TRUE(nettest::PumpUntil([] { return zvnet::PendingBindings() == 0; }));
        for (int i = 0; i < 3; ++i) Step(shown, t += 30);
        shown->Draw(0, 0);
        EXPECT_EQ(Back(30, 35), c.drawn);
        EXPECT_EQ(Frame(shown), 0);
        EXPECT_EQ(other.Requests().size(), otherBefore);
    }
}

// A movie kept in a material library loads the items beside it, named in Chinese: a text
// item longer than a text load may bring fails as soon as its length is known, as a
// download of that length does; one within the cap comes.
TEST_F(FlashLoadTest, LibraryItemsKeepToTheLoadsCaps)
{
    std::filesystem::create_directories(Dir() + "/" + text::GbkToUtf8("素材"));
    const std::string library = Dir() + "/素材/课件.ZVB";  // GBK
    std::vector<uint8_t> small = LoadingMovie("小.txt"), big = LoadingMovie("大.txt");
    ASSERT_TRUE(mattest::WriteLibrary(
        library, {{"动画\\小.swf", std::string(small.begin(), small.end())},
                  {"动画\\大.swf", std::string(big.begin(), big.end())},
                  {"动画\\小.txt", text::GbkToUtf8("帧=3")},
                  {"动画\\大.txt", "帧=4&" + std::string(size_t{16} << 20, 'x')}}));
    PlayMCtrlLink().ResolvePath = [](CZVOCXPlayerCtrl*, CString&) -> BOOL { return 1; };
    const struct {
        const char* item;
        long frame;
    } cases[] = {{"动画\\小.swf", 2}, {"动画\\大.swf", 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(text::GbkToUtf8(c.item));
        const std::string address = "OLEBase://" + library + ";" + c.item;
        EXPECT_EQ(PlayLoading(address.c_str()), c.frame);
    }
}

// Keys and characters the control gets as window messages type into a movie's input field:
// a GBK character as two WM_CHAR bytes or one WM_IME_CHAR, Backspace as a key. The field's
// onChanged sends the movie to the frame of its length plus one.
TEST_F(FlashTest, TypingThroughTheControlReachesTheInputField)
{
    const std::string source =
        "stop\n"
        "push 30, 40, 0, 0, 1, \"f\", 6, \"_root\"\ngetvariable\npush \"createTextField\"\ncallmethod\nstoreregister 1\npop\n"
        "push r:1, \"type\", \"input\"\nsetmember\n"
        "push r:1, \"onChanged\"\nfunction -\npush \"this\"\ngetvariable\npush \"length\"\ngetmember\npush 1\nadd2\n"
        "push 1, \"_root\"\ngetvariable\npush \"gotoAndStop\"\ncallmethod\npop\nend\nsetmember\n";
    swftest::Movie movie;
    movie.version = 8;
    movie.width = 40 * 20, movie.height = 30 * 20, movie.rate = 20;
    movie.Tag(12, swftest::ActionAssembler::Assemble(source));
    for (int i = 0; i < 7; ++i) movie.ShowFrame();
    Write("输入.swf", movie.Bytes());
    CZVDPlayMFlash* m = Shown("输入.swf");
    Step(m, 30);
    Step(m, 60);  // the movie arrives
    ASSERT_GE(Frame(m), 0);
    m->OnWindowMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5));
    m->OnWindowMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    const struct {
        UINT message;
        WPARAM w;
        long frame;
    } typed[] = {
        {WM_CHAR, 'a', 1},
        {WM_CHAR, 0xD6, 1},  // the first byte of 中 waits for the second
        {WM_CHAR, 0xD0, 2},
        {WM_IME_CHAR, 0xCEC4, 3},  // 文
        {WM_KEYDOWN, VK_BACK, 2},
        {WM_KEYDOWN, 'Q', 2},  // a key press alone types nothing
    };
    for (const auto& t : typed) {
        m->OnWindowMessage(t.message, t.w, 0);
        EXPECT_EQ(Frame(m), t.frame) << t.message << " " << t.w;
    }
}

// A page that draws slowly: the host's timer comes once for half a second, and a movie
// with stream sound catches up with its sound, one without moves one frame.
TEST_F(FlashTest, AMovieWithStreamSoundKeepsUpWhenThePageIsSlow)
{
    const std::string path = Dir() + "/" + text::GbkToUtf8("有声影片.swf");
    ASSERT_TRUE(swftest::MakeTestPatternSwf(path, 40, 30, 20, "-c:v flv1", true));
    for (const char* file : {"有声影片.swf", "动画.swf"}) {
        SCOPED_TRACE(text::GbkToUtf8(file));
        CZVDPlayMFlash* m = Shown(file, 1);
        DWORD t = 0;
        while (Frame(m) < 0 && t < 3000) clock.Advance(30), Step(m, t += 30);
        ASSERT_EQ(Frame(m), 0);
        clock.Advance(500);
        Step(m, t += 500);
        EXPECT_EQ(Frame(m), std::string(file) == "动画.swf" ? 1 : 5);
    }
}

// A movie's shared objects are kept by where the control read it: the work's site, or the
// movie's file for a local work.
TEST_F(FlashLoadTest, SharedObjectsAreKeptByTheMoviesOrigin)
{
    const char* old = std::getenv("ZV_REGISTRY");
    const std::string saved = old ? old : "";
    setenv("ZV_REGISTRY", (Dir() + "/" + text::GbkToUtf8("设置") + "/registry").c_str(), 1);
    swftest::Movie m;
    m.version = 8;
    m.width = 40 * 20, m.height = 30 * 20, m.rate = 20;
    m.Tag(12, swftest::ActionAssembler::Assemble(text::GbkToUtf8(
                  "push \"记录\", 1, \"SharedObject\"\ngetvariable\npush \"getLocal\"\ncallmethod\nstoreregister 1\n"
                  "push \"data\"\ngetmember\npush \"分\", 9\nsetmember\n"
                  "push 0, r:1, \"flush\"\ncallmethod\npop\nstop")));
    m.ShowFrame();
    const std::vector<uint8_t> movie = m.Bytes();
    nettest::HttpTestServer site;
    site.Set("/%E8%AF%BE%E4%BB%B6/%E5%AD%98.swf", {200, std::string(movie.begin(), movie.end()), "", false});
    WorkAt(site.Url("/") + "课件");
    PlayLoading("存.swf");
    Write("存.swf", movie);
    WorkAt(Dir());
    PlayLoading("存.swf");
    const std::string store = Dir() + "/" + text::GbkToUtf8("设置") + "/flash-shared-objects/";
    std::string port = site.Url("/");
    port = port.substr(port.rfind(':') + 1);
    port.pop_back();
    EXPECT_TRUE(std::filesystem::is_regular_file(store + "http:%2F%2F127.0.0.1:" + port + "/" +
                                                 text::GbkToUtf8("课件/存.swf/记录.sol")));
    EXPECT_TRUE(std::filesystem::is_regular_file(store + "localhost" + Dir() + "/" + text::GbkToUtf8("存.swf/记录.sol")));
    if (old)
        setenv("ZV_REGISTRY", saved.c_str(), 1);
    else
        unsetenv("ZV_REGISTRY");
}

// A movie loaded through a MovieClipLoader while its server holds all but the first bytes:
// the loader hears of those on a frame while the rest is on its way (the movie goes to its
// second frame), and of the whole once it came (its third).
TEST_F(FlashLoadTest, ALoaderHearsTheBytesOfAMovieOnItsWay)
{
    nettest::HttpTestServer site;
    swftest::Movie child;
    child.version = 8;
    child.Tag(12, swftest::ActionAssembler::Assemble("push \"a movie coming in parts\"\npop\nstop"));
    child.ShowFrame();
    const std::vector<uint8_t> bytes = child.Bytes();
    nettest::HttpTestServer::Response held{200, std::string(bytes.begin(), bytes.end()), "", true};
    held.firstPart = 10;
    site.Set("/%E8%AF%BE%E4%BB%B6/%E5%AD%90/%E7%90%83.swf", held);
    swftest::Movie m;
    m.version = 8;
    m.width = 40 * 20, m.height = 30 * 20, m.rate = 20;
    m.Tag(12, swftest::ActionAssembler::Assemble(text::GbkToUtf8(
                  "stop\npush 0, \"MovieClipLoader\"\nnewobject\nstoreregister 1\npop\n"
                  "push r:1, \"onLoadProgress\"\nfunction - t got total\n"
                  "push \"got\"\ngetvariable\npush \"total\"\ngetvariable\nless2\nif partial\n"
                  "push 5, 1, \"_root\"\ngetvariable\npush \"gotoAndStop\"\ncallmethod\npop\njump done\n"
                  "partial:\npush 2, 1, \"_root\"\ngetvariable\npush \"gotoAndStop\"\ncallmethod\npop\n"
                  "done:\nend\nsetmember\n"
                  "push r:1, \"onLoadInit\"\nfunction - t\n"
                  "push 3, 1, \"_root\"\ngetvariable\npush \"gotoAndStop\"\ncallmethod\npop\nend\nsetmember\n"
                  "push 1, \"子/球.swf\", 2, r:1, \"loadClip\"\ncallmethod\npop\n")));
    for (int i = 0; i < 7; ++i) m.ShowFrame();
    const std::vector<uint8_t> movie = m.Bytes();
    site.Set("/%E8%AF%BE%E4%BB%B6/%E8%BF%9B%E5%BA%A6.swf", {200, std::string(movie.begin(), movie.end()), "", false});
    WorkAt(site.Url("/") + "课件");
    CZVDPlayMFlash* shown = Shown("进度.swf");
    DWORD t = 0;
    EXPECT_TRUE(nettest::PumpUntil([&] {
        Step(shown, t += 30);
        return Frame(shown) == 1;
    }));
    EXPECT_EQ(Frame(shown), 1);
    site.Release();
    EXPECT_TRUE(nettest::PumpUntil([] { return zvnet::PendingBindings() == 0; }));
    for (int i = 0; i < 3; ++i) Step(shown, t += 30);
    EXPECT_EQ(Frame(shown), 2);
}

// A movie plays an FLV file through NetStream: beside it in a local work or on the work's
// site it comes and starts; on another site it is not fetched and is not found.
TEST_F(FlashLoadTest, FlvFilesComeOnlyFromTheWorksSite)
{
    const std::string made = Dir() + "/made.flv";
    ASSERT_TRUE(swftest::RunFfmpeg("-f lavfi -i testsrc=size=32x24:rate=10 -frames:v 3 -c:v flv1 " +
                                   swftest::ShellQuoted(made)));
    const std::vector<uint8_t> flv = swftest::ReadFileBytes(made);
    nettest::HttpTestServer site, other;
    site.Set("/%E8%AF%BE%E4%BB%B6/%E8%A7%86%E9%A2%91/%E8%AF%BE.flv", {200, std::string(flv.begin(), flv.end()), "", false});
    other.Set("/f.flv", {200, std::string(flv.begin(), flv.end()), "", false});
    auto movie = [](const std::string& gbkName) {
        const std::string source =
            "stop\npush \"nc\", 0, \"NetConnection\"\nnewobject\nsetvariable\n"
            "push null, 1, \"nc\"\ngetvariable\npush \"connect\"\ncallmethod\npop\n"
            "push \"ns\", \"nc\"\ngetvariable\npush 1, \"NetStream\"\nnewobject\nsetvariable\n"
            "push \"ns\"\ngetvariable\npush \"onStatus\"\nfunction - info\n"
            "push \"info\"\ngetvariable\npush \"code\"\ngetmember\npush \"NetStream.Play.Start\"\nequals2\nnot\n"
            "if other\npush 3, 1, \"_root\"\ngetvariable\npush \"gotoAndStop\"\ncallmethod\npop\njump done\n"
            "other:\npush \"info\"\ngetvariable\npush \"code\"\ngetmember\n"
            "push \"NetStream.Play.StreamNotFound\"\nequals2\nnot\nif done\n"
            "push 6, 1, \"_root\"\ngetvariable\npush \"gotoAndStop\"\ncallmethod\npop\ndone:\nend\nsetmember\n"
            "push \"" + gbkName + "\", 1, \"ns\"\ngetvariable\npush \"play\"\ncallmethod\npop\n";
        swftest::Movie m;
        m.version = 8;
        m.width = 40 * 20, m.height = 30 * 20, m.rate = 20;
        m.Tag(12, swftest::ActionAssembler::Assemble(text::GbkToUtf8(source)));
        for (int i = 0; i < 7; ++i) m.ShowFrame();
        return m.Bytes();
    };
    const struct {
        bool networkWork;
        bool otherSite;
        long frame;
    } cases[] = {{true, false, 2}, {true, true, 5}, {false, false, 2}};
    int index = 0;
    for (const auto& c : cases) {
        const std::string name = c.otherSite ? other.Url("/f.flv") : "视频/课.flv";
        SCOPED_TRACE(text::GbkToUtf8(name) + (c.networkWork ? " (network work)" : " (local work)"));
        const std::string file = "放映" + std::to_string(index++) + ".swf";
        const std::vector<uint8_t> bytes = movie(name);
        if (c.networkWork) {
            site.Set("/%E8%AF%BE%E4%BB%B6/%E6%94%BE%E6%98%A0" + std::to_string(index - 1) + ".swf",
                     {200, std::string(bytes.begin(), bytes.end()), "", false});
            WorkAt(site.Url("/") + "课件");
        } else {
            Write(file.c_str(), bytes);
            std::filesystem::create_directories(Dir() + "/" + text::GbkToUtf8("视频"));
            Write("视频/课.flv", flv);
            WorkAt(Dir());
        }
        EXPECT_EQ(PlayLoading(file.c_str()), c.frame);
    }
    EXPECT_TRUE(other.Requests().empty());
}

}  // namespace test_objects_general_flash
