// Flash objects held to their work's rules: the addresses a movie's GetURL actions open
// go through the work's opening (one per click or key for a work from a site), and the
// movies of all the work's objects share its memory budget, their loads included.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "docmodel/ObjTypeRegistry.h"
#include "objects/general/flash/FlashPlayer.h"
#include "objects/general/flash/ZVDFlash.h"
#include "objects/general/flash/ZVDPlayMFlash.h"
#include "platform/net/urlmoniker.h"
#include "platform/picture/plbudget.h"
#include "platform/text/codepage.h"
#include "player/ZVOCXPlayerScript.h"
#include "tests/platform/flash/avmasm.h"
#include "tests/platform/flash/swfwriter.h"
#include "tests/platform/net/http_test_server.h"
#include "tests/platform/net/net_test_util.h"
#include "tests/player/pages_fixture.h"
#include "tests/player/playmobject_fixture.h"

namespace test_objects_general_flash_work {

using swftest::ActionAssembler;

// Assembled actions of a version 8 movie, written in GBK.
std::vector<uint8_t> Actions(const std::string& gbk, bool close = true)
{
    return ActionAssembler::Assemble(text::GbkToUtf8(gbk), close);
}

// A mail address, then 2000 web addresses made of the prefix and a count, for GetURL.
std::string Opens(const std::string& prefix)
{
    return "push \"mailto:老师@例子.cn\", \"_blank\"\ngeturl2 0\n"
           "push 0\nstoreregister 2\npop\nmore:\npush r:2, 2000\nless2\nnot\nif done\n"
           "push \"" + prefix + "\", r:2, 1\nadd2\nadd2\npush \"_blank\"\ngeturl2 0\n"
           "push r:2\nincrement\nstoreregister 2\npop\njump more\ndone:\n";
}

// 40 x 30 pixels: a button over the whole stage whose release opens addresses, and two
// frames that open addresses each time they play.
std::vector<uint8_t> LinkMovie()
{
    swftest::Movie m;
    m.version = 8;
    m.width = 40 * 20, m.height = 30 * 20, m.rate = 20;
    m.SolidRect(1, 0, 0, 800, 600, 0xFF00FF00);
    m.Button2(2, {{0x0F, 1, 1}}, 0x0008, {Actions(Opens("http://例子.cn/按/"), false)});
    m.Place(1, 2);
    m.Tag(12, Actions(Opens("http://例子.cn/帧/")));
    m.ShowFrame();
    m.Tag(12, Actions(Opens("https://例子.cn/帧/")));
    m.ShowFrame();
    return m.Bytes();
}

std::string FlashObj(const std::string& name, RECT loc, const std::string& material)
{
    return "<ZaventaObj Stamp=\"Zaventa.Flash\" name=\"" + name + "\"><Location Left=\"" + std::to_string(loc.left) +
           "\" Top=\"" + std::to_string(loc.top) + "\" Right=\"" + std::to_string(loc.right) + "\" Bottom=\"" +
           std::to_string(loc.bottom) + "\"/><MaterialSource><ELEMENT0>" + material +
           "</ELEMENT0></MaterialSource></ZaventaObj>";
}

class FlashWorkTest : public pagestest::PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        ZVDRegisterFlashTypes();
        previous_ = SetProgramLauncher([this](const std::vector<std::string>& argv) {
            opened.push_back(argv.back());
            return true;
        });
    }
    void TearDown() override
    {
        SetProgramLauncher(previous_);
        PagesTest::TearDown();
        ZVDRegisterCreateFunction("Zaventa.Flash", nullptr);
    }

    std::vector<std::string> opened;
    pagestest::TempFolder dir;

private:
    ZVProgramLauncher previous_;
};

// A movie of a work from a site opens nothing from its frames and one address for each
// click on its button, however many its actions ask for; the movie plays on.
TEST_F(FlashWorkTest, AMovieOfAWorkFromASiteOpensOneAddressPerClick)
{
    const std::vector<uint8_t> movie = LinkMovie();
    dir.WriteBytes(u8"链接.swf", std::string(movie.begin(), movie.end()));
    pagestest::PagesCtrl* c = NewControl(RECT{0, 0, 800, 600});
    Open(c, dir.WriteWork("w.xzv", pagestest::WorkXml({{"P", "", FlashObj("影片", RECT{100, 100, 140, 130},
                                                                           ".\\链接.swf")}})));
    Step();
    ASSERT_STREQ(c->CurrentPage(), "P");
    c->SetSrcQuietly("http://例子.cn/课件/w.xzv");
    HWND hwnd = nullptr;
    ASSERT_EQ(c->GetWindow(&hwnd), S_OK);
    auto* model = dynamic_cast<CZVDPlayMFlash*>(c->GetCurrentSceneDoc() ? c->GetCurrentSceneDoc()->FindObject("影片")
                                                                      : nullptr);
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(pagestest::PumpUntil([&] {
        Step();
        long frame = -1;
        return model->m_pHost && model->m_pHost->m_pControl &&
               SUCCEEDED(model->m_pHost->m_pControl->CurrentFrame(&frame)) && frame == 1;
    }));
    Steps(4);  // both frames have played, some more than once
    EXPECT_TRUE(opened.empty());

    const POINT at = {c->View().left + 120, c->View().top + 115};
    SendMessage(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
    SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    SendMessage(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    EXPECT_EQ(opened, std::vector<std::string>{u8"http://例子.cn/按/1"});
    SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    SendMessage(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    EXPECT_EQ(opened, (std::vector<std::string>{u8"http://例子.cn/按/1", u8"http://例子.cn/按/1"}));
    Steps(4);
    EXPECT_EQ(opened.size(), 2u);
}

// A movie from a site shown by a work of this machine opens, as a movie of a work from a
// site, nothing from its frames and one web address for each click on it; the same movie
// as a file beside the work opens what its frames ask.
TEST_F(FlashWorkTest, AMovieFromASiteOpensPagesOnlyOnItsClickInALocalWork)
{
    const std::vector<uint8_t> movie = LinkMovie();
    nettest::HttpTestServer site;
    site.Set("/%E9%93%BE%E6%8E%A5.swf", {200, std::string(movie.begin(), movie.end()), "", false});
    dir.WriteBytes(u8"链接.swf", std::string(movie.begin(), movie.end()));
    for (const bool fromSite : {true, false}) {
        SCOPED_TRACE(fromSite ? "from a site" : "beside the work");
        opened.clear();
        pagestest::PagesCtrl* c = NewControl(RECT{0, 0, 800, 600});
        const std::string material = fromSite ? site.Url("/") + "链接.swf" : ".\\链接.swf";
        Open(c, dir.WriteWork("w.xzv", pagestest::WorkXml({{"P", "", FlashObj("影片", RECT{100, 100, 140, 130},
                                                                               material)}})));
        HWND hwnd = nullptr;
        ASSERT_EQ(c->GetWindow(&hwnd), S_OK);
        CZVDPlayMFlash* model = nullptr;
        ASSERT_TRUE(pagestest::PumpUntil([&] {
            Step();
            model = dynamic_cast<CZVDPlayMFlash*>(c->GetCurrentSceneDoc() ? c->GetCurrentSceneDoc()->FindObject("影片")
                                                                          : nullptr);
            long frame = -1;
            return model && model->m_pHost && model->m_pHost->m_pControl &&
                   SUCCEEDED(model->m_pHost->m_pControl->CurrentFrame(&frame)) && frame == 1;
        }));
        Steps(4);
        if (!fromSite) {
            EXPECT_FALSE(opened.empty());
            continue;
        }
        EXPECT_TRUE(opened.empty());
        const POINT at = {c->View().left + 120, c->View().top + 115};
        SendMessage(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
        SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        SendMessage(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
        EXPECT_EQ(opened, std::vector<std::string>{u8"http://例子.cn/按/1"});
        Steps(4);
        EXPECT_EQ(opened.size(), 1u);
    }
}

// A movie of four 4096 x 4096 bitmaps (256 MiB decoded).
std::vector<uint8_t> BitmapBomb()
{
    swftest::Movie m;
    m.version = 8;
    m.width = 40 * 20, m.height = 30 * 20;
    swftest::DefineBitmapBombs(m);
    m.ShowFrame();
    return m.Bytes('C');
}

// Twelve Flash objects of the bomb on one page hold no more than the work's budget
// together, and the page plays on.
TEST_F(FlashWorkTest, TheMoviesOfAPageShareTheWorksBudget)
{
    const std::vector<uint8_t> bomb = BitmapBomb();
    dir.WriteBytes(u8"炸弹.swf", std::string(bomb.begin(), bomb.end()));
    std::string objects;
    for (int i = 0; i < 12; ++i)
        objects += FlashObj("影片" + std::to_string(i), RECT{40 * i, 0, 40 * i + 40, 30}, ".\\炸弹.swf");
    pagestest::PagesCtrl* c = NewControl(RECT{0, 0, 800, 600});
    Open(c, dir.WriteWork("w.xzv", pagestest::WorkXml({{"P", pagestest::SolidBackground(0, 0, 128), objects},
                                                       {"Q", pagestest::SolidBackground(0, 128, 0), ""}})));
    Steps(5);
    ASSERT_STREQ(c->CurrentPage(), "P");
    const long long left = c->GetPictureBudget()->Left();
    EXPECT_GE(left, 0);
    EXPECT_LT(left, 64LL << 20);  // the first movie holds three of its bitmaps
    for (int i = 0; i < 12; ++i) {
        auto* model = dynamic_cast<CZVDPlayMFlash*>(c->GetCurrentSceneDoc()->FindObject(("影片" + std::to_string(i)).c_str()));
        ASSERT_NE(model, nullptr);
        EXPECT_NE(model->m_pHost, nullptr) << i;
    }
    EXPECT_EQ(BackPixel(c, 100, 500), 0x000080u);
    c->QueueNavigation(ZVNAV_BYNAME, "Q");
    Steps(3);
    EXPECT_STREQ(c->CurrentPage(), "Q");
    EXPECT_EQ(BackPixel(c, 100, 500), 0x008000u);
}

// A Flash object of the control playing the movie as "课件/加载.swf" of the site, entered,
// the movie's own download done (its bytes, and their charge, handed on).
std::unique_ptr<CZVDPlayMFlash> EnterFromSite(pmtest::TestCtrl& ctrl, nettest::HttpTestServer& site, swftest::Movie& m)
{
    const std::vector<uint8_t> movie = m.Bytes();
    site.Set("/%E8%AF%BE%E4%BB%B6/%E5%8A%A0%E8%BD%BD.swf", {200, std::string(movie.begin(), movie.end()), "", false});
    static std::string base;
    base = site.Url("/") + "课件";
    ctrl.SetWorkDirectoryText(base.c_str());
    PlayMCtrlLink().ResolvePath = [](CZVOCXPlayerCtrl*, CString& path) -> BOOL {
        path = CString(base.c_str()) + "/" + path;
        return 1;
    };
    auto* data = new CZVDFlash;
    data->MaterialSource.Add("加载.swf");
    data->InitActive = 1;
    data->Location = RECT{10, 20, 50, 50};
    std::unique_ptr<CZVDPlayMFlash> model(static_cast<CZVDPlayMFlash*>(data->CreatePlayModel()));
    if (!model->Init(&ctrl)) return nullptr;
    model->Reset();
    model->ObjEnter();
    if (!nettest::PumpUntil([] { return zvnet::PendingBindings() == 0; })) return nullptr;
    return model;
}

// Eight LoadVars loads of a 260 MB body from the work's own site: each fails as soon as
// the body is known to be longer than a string may be, before it is read, and the movie
// hears of all eight (its onData undefined each time), then goes to its frame 5.
TEST(FlashWorkLoads, BodiesLongerThanAStringFailBeforeTheyAreRead)
{
    zvclock::ScopedManualClock clock{1000};
    pmtest::TestCtrl ctrl{100, 80};
    pmtest::ScopedLink link;
    nettest::HttpTestServer site;
    nettest::HttpTestServer::Response big{200, "", "", false};
    big.padding = 260000000;
    site.Set("/%E8%AF%BE%E4%BB%B6/%E5%A4%A7.txt", big);
    const std::string one =
        "push 0, \"LoadVars\"\nnewobject\nstoreregister 1\npop\n"
        "push r:1, \"onData\"\nfunction - d\npush \"d\"\ngetvariable\ntypeof\npush \"undefined\"\nequals2\nnot\n"
        "if kept\npush \"_root\"\ngetvariable\npush \"失败\", \"_root\"\ngetvariable\npush \"失败\"\ngetmember\n"
        "increment\nsetmember\nkept:\npush \"_root\"\ngetvariable\npush \"失败\"\ngetmember\npush 8\nequals2\nnot\n"
        "if wait\npush 4, 1, \"_root\"\ngetvariable\npush \"gotoAndStop\"\ncallmethod\npop\nwait:\nend\nsetmember\n"
        "push \"大.txt\", 1, r:1, \"load\"\ncallmethod\npop\n";
    std::string script = "stop\npush \"失败\", 0\nsetvariable\n";
    for (int i = 0; i < 8; ++i) script += one;
    swftest::Movie m;
    m.version = 8;
    m.width = 40 * 20, m.height = 30 * 20, m.rate = 20;
    m.Tag(12, Actions(script));
    for (int i = 0; i < 5; ++i) m.ShowFrame();
    std::unique_ptr<CZVDPlayMFlash> model = EnterFromSite(ctrl, site, m);
    ASSERT_TRUE(model);
    const long long budget = ctrl.GetPictureBudget()->Left();
    DWORD t = 0;
    auto step = [&] {
        model->Tick(t += 30);
        model->m_dwLastObjectTime = t;
    };
    for (int i = 0; i < 3; ++i) step();
    ASSERT_TRUE(nettest::PumpUntil([] { return zvnet::PendingBindings() == 0; }));
    for (int i = 0; i < 3; ++i) step();
    long frame = -1;
    ASSERT_TRUE(model->m_pHost && model->m_pHost->m_pControl);
    model->m_pHost->m_pControl->CurrentFrame(&frame);
    EXPECT_EQ(frame, 3);
    size_t asked = 0;
    for (const std::string& path : site.Requests()) asked += path == "/%E8%AF%BE%E4%BB%B6/%E5%A4%A7.txt";
    EXPECT_EQ(asked, 8u);
    EXPECT_EQ(ctrl.GetPictureBudget()->Left(), budget);
}

// A movie's loads pass its work's download gate: twelve loads at once, eight of them
// running and each charged to the work's budget for its length as soon as its first
// bytes come; the rest wait their turn. All twelve end, and their room comes back.
TEST(FlashWorkLoads, LoadsRunAFewAtATimeChargedAsTheirBytesCome)
{
    constexpr int kLoads = 12;
    constexpr size_t kBody = 1 << 20;
    zvclock::ScopedManualClock clock{1000};
    pmtest::TestCtrl ctrl{100, 80};
    ctrl.SetPictureBudget(32 << 20);
    pmtest::ScopedLink link;
    nettest::HttpTestServer site;
    std::string script = "stop\n";
    for (int i = 0; i < kLoads; ++i) {
        nettest::HttpTestServer::Response slow{200, std::string(1000, 'v'), "", true};
        slow.padding = kBody - 1000;
        slow.firstPart = 1000;
        // "课件/变量<i>.txt" as it goes on the wire.
        site.Set("/%E8%AF%BE%E4%BB%B6/%E5%8F%98%E9%87%8F" + std::to_string(i) + ".txt", slow);
        script += "push 0, \"LoadVars\"\nnewobject\nstoreregister 1\npop\n"
                  "push \"变量" + std::to_string(i) + ".txt\", 1, r:1, \"load\"\ncallmethod\npop\n";
    }
    swftest::Movie m;
    m.version = 8;
    m.width = 40 * 20, m.height = 30 * 20, m.rate = 20;
    m.Tag(12, Actions(script));
    m.ShowFrame();
    std::unique_ptr<CZVDPlayMFlash> model = EnterFromSite(ctrl, site, m);
    ASSERT_TRUE(model);
    const long long budget = ctrl.GetPictureBudget()->Left();
    DWORD t = 0;
    auto step = [&] {
        model->Tick(t += 30);
        model->m_dwLastObjectTime = t;
    };
    for (int i = 0; i < 3; ++i) step();

    auto loadsAsked = [&] {
        size_t n = 0;
        for (const std::string& path : site.Requests()) n += path.find("%E5%8F%98%E9%87%8F") != std::string::npos;
        return n;
    };
    const size_t running = zvnet::DownloadGate::kMaxLoadsInFlight;
    const auto charged = static_cast<long long>(running * kBody);
    ASSERT_TRUE(nettest::PumpUntil([&] { return budget - ctrl.GetPictureBudget()->Left() >= charged; }));
    EXPECT_EQ(budget - ctrl.GetPictureBudget()->Left(), charged);
    EXPECT_EQ(loadsAsked(), running);

    site.Release();
    ASSERT_TRUE(nettest::PumpUntil([] { return zvnet::PendingBindings() == 0; }));
    EXPECT_EQ(loadsAsked(), static_cast<size_t>(kLoads));
    for (int i = 0; i < 3; ++i) step();
    // The loads' bytes went back; the movie's heap holds what it parsed of them until it
    // is next collected.
    EXPECT_GE(ctrl.GetPictureBudget()->Left(), budget - (2 << 20));
    EXPECT_LE(ctrl.GetPictureBudget()->Left(), budget);
}

}  // namespace test_objects_general_flash_work
