// Opening works and moving between their pages: the sample work from its start page
// through its pages with history, the page history's rules, the command queue's drain,
// works without pages or without a project, and the work directory with material paths.
#include <sys/stat.h>
#include <unistd.h>

#include <iterator>
#include <string>

#include "platform/text/codepage.h"
#include "platform/ui/CCmdUI.h"
#include "platform/ui/menu.h"
#include "player/ZVOCXPlayer.h"
#include "tests/player/pages_fixture.h"
#include "tests/player/pages_objects.h"

namespace test_player_pages_navigation {

using namespace pagestest;

std::string SamplePath() { return pagestest::SampleWork(); }

// Records what an update handler decides.
class EnableProbe : public CCmdUI {
public:
    int enabled = -1;
    void Enable(BOOL bOn) override { enabled = bOn ? 1 : 0; }
};

int NextEnabled(PagesCtrl* c)
{
    EnableProbe probe;
    c->OnUpdateNextPage(&probe);
    return probe.enabled;
}

int PrevEnabled(PagesCtrl* c)
{
    EnableProbe probe;
    c->OnUpdatePrevPage(&probe);
    return probe.enabled;
}

const uint32_t kRed = 0xFF0000;
const uint32_t kGreen = 0x00FF00;
const uint32_t kBlue = 0x0000FF;

// Three pages of plain colours.
std::vector<PageSpec> ThreePages()
{
    return {{"A", SolidBackground(255, 0, 0), ""},
            {"B", SolidBackground(0, 255, 0), ""},
            {"C", SolidBackground(0, 0, 255), ""}};
}

TEST_F(PagesTest, SampleOpensAtItsStartPageWithItsPictureAndMovesThroughItsPagesWithHistory)
{
    // Frames until the page asked for is current and its entry transition has ended.
    auto Settle = [this](PagesCtrl* c) {
        Steps(2);
        for (int i = 0; i < 60 && c->GetCurrentSceneDoc()->GetState() != ZVD_SCENE_RUNNING; ++i) Step();
        ASSERT_EQ(c->GetCurrentSceneDoc()->GetState(), ZVD_SCENE_RUNNING);
    };
    PagesCtrl* c = NewControl();
    Open(c, SamplePath());
    ASSERT_EQ(c->PlayState(), PLAYSTATE_PLAYING);
    const char* names[] = {"封面", "第一页", "第二页", "第三页", "函数图像", "几何图形", "声音", "立体文字", "力与场", "电路", "化学仪器", "课文", "测验", "Flash动画", "视频", "化学装置", "结束"};
    ASSERT_EQ(c->SceneNames().GetCount(), static_cast<INT_PTR>(std::size(names)));
    POSITION pos = c->SceneNames().GetHeadPosition();
    for (const char* name : names) EXPECT_STREQ(c->SceneNames().GetNext(pos), name);

    // The start page comes from the queue on the first tick; its enter event runs.
    Steps(2);
    EXPECT_STREQ(c->CurrentPage(), "封面");
    EXPECT_EQ(c->LuaGlobal("EnteredPage"), std::string("封面"));
    // The title label stands on the page: its text darkens part of its box, whose rows
    // otherwise have the gradient's colour of their left edge.
    ASSERT_NE(c->GetCurrentSceneDoc()->FindObject("标题"), nullptr);
    Steps(5);
    int ink = 0;
    for (int y = 40; y < 100; ++y)
        for (int x = 200; x < 600; ++x)
            if (!Near(BackPixel(c, x, y), BackPixel(c, 20, y), 40)) ++ink;
    EXPECT_GT(ink, 200);
    // The cover picture is kept at its size in the middle of a vertical gradient: its sun
    // at (250, 50) of the picture, the gradient's first colour at the top of the page.
    EXPECT_TRUE(Near(BackPixel(c, 240 + 250, 200 + 50), 0xFFF3B0)) << std::hex << BackPixel(c, 490, 250);
    EXPECT_TRUE(Near(BackPixel(c, 20, 0), 0xFFF4D6, 8)) << std::hex << BackPixel(c, 20, 0);
    EXPECT_TRUE(Near(BackPixel(c, 20, 599), 0xF0AA5A, 8)) << std::hex << BackPixel(c, 20, 599);

    // By name to the first page, which slides in from the left over the cover within a
    // second: at about half its steps the left half shows the new page, the right half
    // the cover; then the new page fills the view.
    c->QueueNavigation(1, "第一页");
    Steps(18);
    EXPECT_STREQ(c->CurrentPage(), "第一页");
    EXPECT_EQ(c->GetCurrentSceneDoc()->GetState(), ZVD_SCENE_TRANSITION);
    EXPECT_EQ(BackPixel(c, 5, 300), 0xD6E8FFu);
    EXPECT_EQ(BackPixel(c, 370, 300), 0xD6E8FFu);
    EXPECT_NE(BackPixel(c, 430, 300), 0xD6E8FFu);
    EXPECT_NE(BackPixel(c, 795, 300), 0xD6E8FFu);
    Settle(c);
    EXPECT_EQ(BackPixel(c, 795, 300), 0xD6E8FFu);
    // Then its picture object expands into place: the cover picture's sun.
    Steps(30);
    EXPECT_TRUE(Near(BackPixel(c, 60 + 250, 60 + 50), 0xFFF3B0)) << std::hex << BackPixel(c, 310, 110);

    // By name to the tiled page (it pushes the old one out): the tile's two squares from
    // the top-left corner.
    c->QueueNavigation(1, "第二页");
    Settle(c);
    EXPECT_STREQ(c->CurrentPage(), "第二页");
    EXPECT_EQ(c->LuaGlobal("LeftPage"), std::string("第一页"));
    EXPECT_EQ(BackPixel(c, 5, 5), 0xD9C9A3u);
    EXPECT_EQ(BackPixel(c, 40, 5), 0xF4EFE1u);
    EXPECT_EQ(BackPixel(c, 64 * 5 + 5, 64 * 3 + 5), 0xD9C9A3u);

    // Back and forward through the history.
    c->QueueNavigation(2, "-1");
    Steps(2);
    EXPECT_STREQ(c->CurrentPage(), "第一页");
    EXPECT_EQ(NextEnabled(c), 1);
    EXPECT_EQ(PrevEnabled(c), 1);
    c->QueueNavigation(2, "1");
    Settle(c);
    EXPECT_STREQ(c->CurrentPage(), "第二页");
    EXPECT_EQ(NextEnabled(c), 0);

    // The following page of the list, faded in: the stretched picture, its dividing lines
    // through the middle of the page.
    c->PlayNextPage();
    Settle(c);
    EXPECT_STREQ(c->CurrentPage(), "第三页");
    EXPECT_TRUE(Near(BackPixel(c, 400, 150), 0x7A2E12, 40)) << std::hex << BackPixel(c, 400, 150);
    EXPECT_TRUE(Near(BackPixel(c, 200, 300), 0x7A2E12, 40)) << std::hex << BackPixel(c, 200, 300);
    EXPECT_FALSE(Near(BackPixel(c, 200, 150), 0x7A2E12, 40));
    // The fade keeps the blank page image's alpha bytes in the back buffer (the window
    // shows them opaque).
    EXPECT_EQ(c->Frame().backBuffer->GetPixel(200, 150) >> 24, 0u);
    ASSERT_EQ(c->History().GetSize(), 4);
    EXPECT_STREQ(c->History()[3], "第三页");
    EXPECT_EQ(c->HistoryIndex(), 3);
    EXPECT_EQ(c->HistoryLimit(), 4);

    // Last page, then round to the first.
    c->QueueNavigation(1, "结束");
    Settle(c);
    c->PlayNextPage();
    Steps(2);
    EXPECT_STREQ(c->CurrentPage(), "封面");
    EXPECT_EQ(c->LuaGlobal("PagesEntered"), std::string("8"));

    // Every page's button goes on to the following page.
    HWND hwnd = nullptr;
    ASSERT_EQ(c->GetWindow(&hwnd), S_OK);
    SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(730, 557));
    SendMessage(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(730, 557));
    Steps(2);
    EXPECT_STREQ(c->CurrentPage(), "第一页");
}

TEST_F(PagesTest, HistoryRules)
{
    TempFolder dir;
    PagesCtrl* c = NewControl();
    Open(c, dir.WriteWork("abc.xzv", WorkXml(ThreePages())));
    // "页面1" is not a page of this work: the first page starts.
    Step();
    EXPECT_STREQ(c->CurrentPage(), "A");

    struct Move {
        int type;
        const char* text;
        const char* page;  // current page afterwards
        int index;
        int limit;
    };
    const Move moves[] = {
        {1, "B", "B", 1, 2},      // by name
        {2, "-1", "A", 0, 2},     // back
        {2, "1", "B", 1, 2},      // forward again: the entry stayed
        {2, "1", "B", 1, 2},      // nothing newer
        {2, "-1", "A", 0, 2},     //
        {1, "C", "C", 1, 2},      // a name after going back drops the forward entry
        {2, "5", "C", 1, 2},      // outside the history
        {2, "-2", "C", 1, 2},     //
        {1, "A", "A", 2, 3},      //
        {2, "-2", "A", 2, 3},     // an entry of the current page: nothing changes
        {1, "A", "A", 2, 3},      // by name to the current page: not restarted
        {3, "A", "A", 2, 3},      // an unknown navigation type
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(std::string(m.text) + " -> " + m.page);
        c->QueueNavigation(m.type, m.text);
        Step();
        EXPECT_STREQ(c->CurrentPage(), m.page);
        EXPECT_EQ(c->HistoryIndex(), m.index);
        EXPECT_EQ(c->HistoryLimit(), m.limit);
    }
    EXPECT_EQ(BackPixel(c, 10, 10), kRed);

    // The menu items follow the history.
    c->QueueNavigation(2, "-1");
    Step();
    EXPECT_EQ(NextEnabled(c), 1);
    EXPECT_EQ(PrevEnabled(c), 1);
    c->OnPrevPage();
    Step();
    EXPECT_EQ(c->HistoryIndex(), 0);
    EXPECT_EQ(PrevEnabled(c), 0);
    c->OnNextPage();
    Step();
    EXPECT_EQ(c->HistoryIndex(), 1);
    EXPECT_STREQ(c->CurrentPage(), "C");
    EXPECT_EQ(BackPixel(c, 10, 10), kBlue);
}

// What a page's objects are: name, rectangle and text, in drawing order.
std::string ObjectsOf(CZVDPlaySceneDoc* doc)
{
    std::string s;
    for (const char* name : {"标签一", "标签二", "第三个"}) {
        CZVDPlayMObject* model = doc ? doc->FindObject(name) : nullptr;
        if (!model || !model->m_pData) return s + name + " missing";
        const CZVDObjData* d = model->m_pData;
        s += std::string(d->name) + " " + std::to_string(d->Location.left) + "," + std::to_string(d->Location.top) +
             "," + std::to_string(d->Location.right) + "," + std::to_string(d->Location.bottom) + " " +
             std::string(d->Text) + "\n";
    }
    return s;
}

TEST_F(PagesTest, APageLoadedAgainHasTheObjectsItHadTheFirstTime)
{
    auto label = [](const std::string& name, int left, const std::string& text) {
        return "<ZaventaObj Stamp=\"Zaventa.Label\" name=\"" + name + "\"><Location Left=\"" +
               std::to_string(left) + "\" Top=\"5\" Right=\"" + std::to_string(left + 80) +
               "\" Bottom=\"30\"/><Text>" + text + "</Text></ZaventaObj>";
    };
    // Texts with markup characters, a character reference and a character outside GBK.
    const std::string objects = label("标签一", 10, "甲 &lt;乙&gt; &amp; \"丙\"") + label("标签二", 100, "&#x4E01;&#x20000;") +
                                label("第三个", 200, "  空格  ");
    TempFolder dir;
    PagesCtrl* c = NewControl();
    Open(c, dir.WriteWork("revisit.xzv", WorkXml({{"甲页", SolidBackground(255, 0, 0), objects},
                                                {"乙页", SolidBackground(0, 255, 0), ""}})));
    Step();
    ASSERT_STREQ(c->CurrentPage(), "甲页");
    const std::string first = ObjectsOf(c->GetCurrentSceneDoc());
    EXPECT_EQ(first.find("missing"), std::string::npos) << first;
    EXPECT_NE(first.find("甲 <乙> & \"丙\""), std::string::npos) << first;
    // The work's tree has given the page's objects up.
    EXPECT_EQ(c->FindSceneElement("甲页")->selectNodes(_bstr_t("ZaventaObj"))->Getlength(), 0);

    for (int visit = 0; visit < 2; ++visit) {
        SCOPED_TRACE(visit);
        c->QueueNavigation(1, "乙页");
        Step();
        ASSERT_STREQ(c->CurrentPage(), "乙页");
        c->QueueNavigation(2, "-1");
        Step();
        ASSERT_STREQ(c->CurrentPage(), "甲页");
        EXPECT_EQ(ObjectsOf(c->GetCurrentSceneDoc()), first);
        EXPECT_EQ(BackPixel(c, 300, 300), kRed);
    }
}

// Pages are read from the work's text one element at a time: the first header counts
// wherever it stands, other elements are passed over, and an empty page keeps the places
// of the pages after it.
TEST_F(PagesTest, PagesAreReadFromTheirElementsWhereverTheHeaderStands)
{
    auto label = [](const std::string& name, int left, const std::string& text) {
        return "<ZaventaObj Stamp=\"Zaventa.Label\" name=\"" + name + "\"><Location Left=\"" +
               std::to_string(left) + "\" Top=\"5\" Right=\"" + std::to_string(left + 80) +
               "\" Bottom=\"30\"/><Text>" + text + "</Text></ZaventaObj>";
    };
    const std::string objects = label("标签一", 10, "一") + "<!-- 注释 --><其他 名=\"值\"/>" + label("标签二", 100, "二") +
                                "说明文字" + label("第三个", 200, "三");
    const std::string header = [](const std::string& page, const std::string& colour) {
        return "<SceneInfo><SceneName>" + page + "</SceneName>" + colour + "</SceneInfo>";
    }("甲页", SolidBackground(255, 0, 0));
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<ZaventaProject><ProjectInfo><SceneTreeNodeList>"
        "<SceneTreeNode Level=\"0\" SceneName=\"甲页\"/><SceneTreeNode Level=\"0\" SceneName=\"乙页\"/>"
        "<SceneTreeNode Level=\"0\" SceneName=\"丙页\"/></SceneTreeNodeList></ProjectInfo>"
        "<ZaventaScene name=\"甲页\">" + objects + header +
        "<SceneInfo><SceneName>甲页</SceneName>" + SolidBackground(0, 0, 255) + "</SceneInfo></ZaventaScene>"
        "<ZaventaScene name=\"乙页\"/>"
        "<ZaventaScene name=\"丙页\"><SceneInfo><SceneName>丙页</SceneName>" + SolidBackground(0, 255, 0) +
        "</SceneInfo>" + label("标签一", 20, "丙一") + label("标签二", 120, "丙二") + label("第三个", 220, "丙三") +
        "</ZaventaScene></ZaventaProject>\n";
    TempFolder dir;
    PagesCtrl* c = NewControl();
    // The work's name: UTF-8 on the disk, GBK for the control.
    Open(c, text::Utf8ToGbk(dir.WriteWork(u8"顺序.xzv", xml)));
    Step();
    ASSERT_STREQ(c->CurrentPage(), "甲页");
    EXPECT_EQ(ObjectsOf(c->GetCurrentSceneDoc()), "标签一 10,5,90,30 一\n标签二 100,5,180,30 二\n第三个 200,5,280,30 三\n");
    EXPECT_EQ(BackPixel(c, 300, 300), kRed);

    // A page without a header has no name of its own to show.
    c->QueueNavigation(1, "乙页");
    Step();
    ASSERT_STREQ(c->CurrentPage(), "");
    ASSERT_TRUE(c->GetCurrentSceneDoc());
    EXPECT_EQ(c->GetCurrentSceneDoc()->FindObject("标签一"), nullptr);

    c->QueueNavigation(1, "丙页");
    Step();
    ASSERT_STREQ(c->CurrentPage(), "丙页");
    EXPECT_EQ(ObjectsOf(c->GetCurrentSceneDoc()),
              "标签一 20,5,100,30 丙一\n标签二 120,5,200,30 丙二\n第三个 220,5,300,30 丙三\n");
    EXPECT_EQ(BackPixel(c, 300, 300), kGreen);
}

TEST_F(PagesTest, ThePageListOffersThePagesWithTheCurrentOneChecked)
{
    TempFolder dir;
    PagesCtrl* c = NewControl();
    Open(c, dir.WriteWork("abc.xzv", WorkXml(ThreePages(), "B")));
    Step();
    std::vector<std::string> items;
    UINT checked = 0;
    zvui::SetMenuTracker([&](HMENU menu, UINT flags, POINT, HWND) -> UINT {
        EXPECT_EQ(flags & TPM_RETURNCMD, static_cast<UINT>(TPM_RETURNCMD));
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            char text[64] = {};
            GetMenuString(menu, i, text, sizeof(text), MF_BYPOSITION);
            items.push_back(text);
            if (GetMenuState(menu, i, MF_BYPOSITION) & MF_CHECKED) checked = GetMenuItemID(menu, i);
        }
        return GetMenuItemID(menu, 2);
    });
    c->OnPageList();
    zvui::SetMenuTracker(nullptr);
    EXPECT_EQ(items, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(checked, 11u);
    Step();
    EXPECT_STREQ(c->CurrentPage(), "C");
}

TEST_F(PagesTest, AnUnknownPageKeepsTheCurrentOneAndTheFollowingPageStartsOver)
{
    TempFolder dir;
    std::vector<PageSpec> pages = ThreePages();
    // "D" is listed but has no page element.
    std::string xml = WorkXml(pages, "B");
    const std::string listed = "<SceneTreeNode Level=\"0\" SceneName=\"C\"/>";
    xml.insert(xml.find(listed) + listed.size(), "<SceneTreeNode Level=\"0\" SceneName=\"D\"/>");
    PagesCtrl* c = NewControl();
    Open(c, dir.WriteWork("w.xzv", xml));
    Step();
    EXPECT_STREQ(c->CurrentPage(), "B");

    c->QueueNavigation(1, "nowhere");
    Step();
    EXPECT_STREQ(c->CurrentPage(), "B");
    EXPECT_STREQ(c->CurSceneName(), "nowhere");
    c->PlayNextPage();
    Step();
    EXPECT_STREQ(c->CurrentPage(), "A");

    // A listed page without its element fails to load; the current page is built again
    // when it is asked for next.
    c->QueueNavigation(1, "D");
    Step();
    EXPECT_STREQ(c->CurrentPage(), "A");
    EXPECT_EQ(c->DocumentsListed(), 0);
    Log().clear();
    CZVDPlaySceneDoc* before = c->GetCurrentSceneDoc();
    c->QueueNavigation(1, "A");
    Step();
    EXPECT_STREQ(c->CurrentPage(), "A");
    EXPECT_NE(c->GetCurrentSceneDoc(), before);
    EXPECT_EQ(c->HistoryIndex(), 2);
}

TEST_F(PagesTest, CommandsQueuedWhileTheQueueDrainsWaitForTheNextTick)
{
    // A page whose object asks for another page while the page starts (as a page-enter
    // script would): the request survives the drain that started the page.
    const ZVDTypeEntry* timer = ZVDFindTypeByStamp("Zaventa.Timer");
    const ZVDCreateFn timerCreate = timer ? timer->pfnCreate : nullptr;
    ZVDRegisterCreateFunction("Zaventa.Timer", &CTestData::Create);
    TempFolder dir;
    std::vector<PageSpec> pages = ThreePages();
    pages[1].objects =
        "<ZaventaObj Stamp=\"Zaventa.Timer\" name=\"jump\" QueueOnReset=\"C\"><Location Top=\"0\" Left=\"0\" "
        "Right=\"1\" Bottom=\"1\"/></ZaventaObj>";
    PagesCtrl* c = NewControl();
    Open(c, dir.WriteWork("w.xzv", WorkXml(pages)));
    Step();
    c->QueueNavigation(1, "B");
    Step();
    EXPECT_STREQ(c->CurrentPage(), "B");
    EXPECT_EQ(c->QueuedCommands(), 1);
    Step();
    EXPECT_STREQ(c->CurrentPage(), "C");
    EXPECT_EQ(c->QueuedCommands(), 0);
    // The timer type gets its own factory back for the tests after this one.
    ZVDRegisterCreateFunction("Zaventa.Timer", timerCreate);
}

TEST_F(PagesTest, OpeningAWorkGoesFirstAndDropsTheNavigationsBehindIt)
{
    TempFolder dir;
    const std::string first = dir.WriteWork("first.xzv", WorkXml(ThreePages()));
    const std::string second = dir.WriteWork("second.xzv", WorkXml({{"X", SolidBackground(1, 2, 3), ""}}));
    PagesCtrl* c = NewControl();
    Open(c, first);
    Step();

    c->QueueNavigation(1, "B");
    c->QueueNavigation(1, "C");
    c->SetSrcQuietly(second.c_str());
    _tagCMD open{};
    open.kind = 1;
    c->QueueCommand(&open);
    ASSERT_EQ(c->QueuedCommands(), 3);
    EXPECT_EQ(c->QueuedCommand(0).kind, 1);
    Step();
    ASSERT_TRUE(PumpUntil([&] { return c->PlayState() == PLAYSTATE_PLAYING; }));
    Step();
    EXPECT_STREQ(c->CurrentPage(), "X");
    EXPECT_EQ(c->QueuedCommands(), 0);
    EXPECT_EQ(c->HistoryIndex(), 0);
}

TEST_F(PagesTest, NavigationTextsKeep255Characters)
{
    PagesCtrl* c = NewControl();
    const std::string exact(255, 'x');
    c->QueueNavigation(1, exact.c_str());
    c->QueueNavigation(0x10002, std::string(300, 'y').c_str());
    c->QueueNavigation(1, nullptr);
    ASSERT_EQ(c->QueuedCommands(), 3);
    EXPECT_EQ(std::string(c->QueuedCommand(0).text), exact);
    EXPECT_EQ(c->QueuedCommand(0).kind, 2);
    EXPECT_EQ(std::string(c->QueuedCommand(1).text), std::string(255, 'y'));
    EXPECT_EQ(c->QueuedCommand(1).kind, 3);
    EXPECT_EQ(c->QueuedCommand(1).navType, 2);
    EXPECT_STREQ(c->QueuedCommand(2).text, "");
}

TEST_F(PagesTest, AWorkWithoutPagesShowsItsMessage)
{
    TempFolder dir;
    PagesCtrl* c = NewControl(RECT{0, 0, 300, 120});
    Open(c, dir.WriteWork("empty.xzv", WorkXml({})));
    EXPECT_EQ(c->PlayState(), PLAYSTATE_NOPAGES);
    EXPECT_STREQ(c->Message(), "该作品没有任何页面...");
    Steps(3);
    // The message at the top centre of a white window.
    auto surface = zvui::GetWindowSurface(c->GetSafeHwnd());
    ASSERT_TRUE(surface);
    int dark = 0;
    for (int y = 0; y < 25; ++y)
        for (int x = 60; x < 240; ++x)
            if ((surface->Line(y)[x] & 0xFF) < 0x80) ++dark;
    EXPECT_GT(dark, 20);
    EXPECT_EQ(surface->Line(100)[150] & 0xFFFFFFu, 0xFFFFFFu);
}

TEST_F(PagesTest, AFileWithoutAProjectEndsTheDownloadStateWithAMessage)
{
    TempFolder dir;
    PagesCtrl* c = NewControl();
    for (const char* content : {"<?xml version=\"1.0\"?><Other/>", "not xml at all", ""}) {
        SCOPED_TRACE(content);
        c->SetSRC(dir.WriteBytes("bad.xzv", content).c_str());
        // The download ends; the window says the work cannot be read, without a box.
        Steps(3);
        for (int i = 0; i < 20; ++i) {
            zvui::PumpMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_EQ(c->PlayState(), PLAYSTATE_LOADFAILED);
        EXPECT_STREQ(c->Message(), "该作品无法读取，它不是有效的作品文件...");
    }
    EXPECT_TRUE(zvui::TakeMessageBoxLog().empty());
}

// A work on this machine that is a folder, or larger than a download may be, says which
// (with the limit), not that it cannot be downloaded; names are Chinese.
TEST_F(PagesTest, AWorkThatIsAFolderOrTooLargeSaysSo)
{
    TempFolder dir;
    const std::string folder = dir.Path() + u8"/课件文件夹.xzv";
    ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
    const std::string large = dir.WriteBytes(u8"大作品.xzv", "");
    ASSERT_EQ(0, truncate(large.c_str(), (256LL << 20) + 1));  // sparse: nothing is written
    const struct {
        std::string path;
        const char* message;
    } cases[] = {
        {folder, "该作品无法打开，它是一个文件夹，不是作品文件..."},
        {large, "该作品无法打开，它超过了256MB的大小限制..."},
        {dir.Path() + u8"/没有这个作品.xzv", "该作品无法下载..."},
    };
    PagesCtrl* c = NewControl();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.path);
        Open(c, text::Utf8ToGbk(k.path));
        EXPECT_EQ(c->PlayState(), PLAYSTATE_LOADFAILED);
        EXPECT_STREQ(c->Message(), k.message);
    }
    EXPECT_TRUE(zvui::TakeMessageBoxLog().empty());
}

TEST_F(PagesTest, WorkDirectoryAndMaterialPaths)
{
    PagesCtrl* c = NewControl();
    struct Case {
        const char* src;
        const char* dir;
    };
    const Case dirs[] = {
        {"http://Host.Example/Works/Chem%20A/Demo.XZV", "http://host.example/works/chem%20a"},
        {"file:///C:/My%20Works/Demo.xzv", "c:\\my works"},
        {"D:\\Works\\Demo.XZV", "d:\\works"},
        {"\\\\server\\share\\w.xzv", "\\\\server\\share"},
        {"/srv/Works/demo.xzv", "/srv/works"},
        {"file:///srv/My%20Works/demo.xzv", "\\srv\\my works"},
        {"demo.xzv", ""},
        // From the network, the folder of the address as a URL has it.
        {"http://host:8080\\b.xzv", "http://host:8080"},
        {"http://host/sub\\b.xzv", "http://host/sub"},
        {"http://host/a.xzv?f=/x/y", "http://host"},
        {"http://host", "http://host"},
    };
    for (const Case& d : dirs) {
        SCOPED_TRACE(d.src);
        c->SetSrcQuietly(d.src);
        EXPECT_EQ(c->SetWorkDirectory(), 1);
        EXPECT_STREQ(c->WorkDir(), d.dir);
    }
    c->SetSrcQuietly("");
    EXPECT_EQ(c->SetWorkDirectory(), 0);

    struct PathCase {
        const char* src;
        const char* path;
        const char* resolved;
        int result;
    };
    g_szCDROMDrives[0] = 'F';
    g_szCDROMDrives[1] = '\0';
    const PathCase paths[] = {
        {"c:\\works\\\\w.xzv", ".\\a.png", "c:\\works\\a.png", 1},
        {"c:\\works\\w.xzv", "E:\\x.png", "E:\\x.png", 0},
        {"c:\\works\\w.xzv", "\\\\srv\\x.png", "\\\\srv\\x.png", 0},
        {"/srv/works/w.xzv", "/srv/x.png", "/srv/x.png", 0},
        {"c:\\works\\w.xzv", "*:\\media\\x.png", "F:\\media\\x.png", 1},
        {"c:\\works\\w.xzv", "*\\x.png", "c:\\works\\*\\x.png", 1},
        // A library named relative to the work lies beside it.
        {"c:\\works\\w.xzv", "OLEBase://lib.zvb;Image\\a.png", "OLEBase://c:\\works\\lib.zvb;Image\\a.png", 1},
        {"c:\\课件\\w.xzv", "OLEBase://.\\素材\\库.zvb;图\\a.png", "OLEBase://c:\\课件\\素材\\库.zvb;图\\a.png", 1},
        {"demo.xzv", "a.png", "a.png", 0},
        {"c:\\works\\w.xzv", "", "", 0},
        // A work from a site takes names as URLs against its address, and reaches its
        // site and the libraries on it, nothing else.
        {"http://host/works/w.xzv", "pic\\a.png", "http://host/works/pic/a.png", 1},
        {"http://host/works/w.xzv", ".\\图片\\a.png", "http://host/works/图片/a.png", 1},
        {"http://host/works/w.xzv", "..\\..\\..\\x.png", "http://host/x.png", 1},
        {"http://host/works/w.xzv", "a/../../b/./x.png", "http://host/b/x.png", 1},
        {"http://host/works/w.xzv", "HTTP://HOST:80/x.png", "HTTP://HOST:80/x.png", 0},
        {"http://host/works/w.xzv", "OLEBase://c:\\lib.zvb;Image\\a.png", "", 1},
        {"http://host/works/w.xzv", "OLEBase:///srv/lib.zvb;a.png", "", 1},
        {"http://host/works/w.xzv", "OLEBase://lib.zvb;a.png", "OLEBase://http://host/works/lib.zvb;a.png", 1},
        {"http://host/课件/w.xzv", "OLEBase://.\\素材.zvb;a.png", "OLEBase://http://host/课件/素材.zvb;a.png", 1},
        {"http://host/works/w.xzv", "OLEBase://http://other/lib.zvb;a.png", "", 1},
        {"http://host/works/w.xzv", "OLEBase://http://host/素材/库.zvb;a.png", "OLEBase://http://host/素材/库.zvb;a.png", 0},
        {"http://host/works/w.xzv", "OLEBase://*:\\lib.zvb;a.png", "", 1},
        {"http://host/works/w.xzv", "c:\\x.png", "", 1},
        {"http://host/works/w.xzv", "/etc/passwd", "", 1},
        {"http://host/works/w.xzv", "\\\\srv\\x.png", "", 1},
        {"http://host/works/w.xzv", "file:///etc/passwd", "", 1},
        {"http://host/works/w.xzv", "*:\\media\\x.png", "", 1},
        {"http://host/works/w.xzv", "*\\x.png", "", 1},
        {"http://host/works/w.xzv", "ftp://host/x.png", "", 1},
        {"http://host/works/w.xzv", "http://other/x.png", "", 1},
        {"http://host/works/w.xzv", "http://host@other/x.png", "", 1},
        {"http://host/works/w.xzv", "http://host:8080/x.png", "", 1},
        {"https://host/works/w.xzv", "http://host/x.png", "", 1},
        {"http://host/w.xzv", ".@other/x.png", "http://host/.@other/x.png", 1},
        {"http://host/w.xzv", "a.png", "http://host/a.png", 1},
        {"http://host:8080\\w.xzv", "a.png", "http://host:8080/a.png", 1},
        // A site that cannot be told reaches nothing.
        {"http://:80/w.xzv", "a.png", "", 1},
    };
    for (const PathCase& p : paths) {
        SCOPED_TRACE(std::string(p.src) + " " + p.path);
        c->SetSrcQuietly(p.src);
        c->SetWorkDirectory();
        CString path = p.path;
        EXPECT_EQ(c->ResolvePath(path), p.result);
        EXPECT_STREQ(path, p.resolved);
    }
    // "*" names the work's own library: "_" + the work file's title + ".zvb" beside it.
    const struct {
        const char* src;
        const char* dir;
        const char* path;
        const char* resolved;
    } own[] = {
        {"c:\\课件\\演示.XZV", "c:\\课件", "OLEBase://*;图片\\a.png", "OLEBase://c:\\课件\\_演示.zvb;图片\\a.png"},
        {"/srv/课件/第一课.v2.xzv", "/srv/课件", "olebase://*;a.png", "olebase:///srv/课件\\_第一课.v2.zvb;a.png"},
        {"/srv/.xzv", "/srv", "OLEBase://*;a.png", "OLEBase:///srv\\_.xzv.zvb;a.png"},
        {"file:///c:/my%20works/a.xzv", "c:\\my works", "OLEBase://*;a.png", "OLEBase://c:\\my works\\_a.zvb;a.png"},
        {"http://host/课件/演示.xzv?v=2#p", "http://host/课件", "OLEBase://*;a.png",
         "OLEBase://http://host/课件/_演示.zvb;a.png"},
        {"", "", "OLEBase://*;a.png", ""},
        {"c:\\w\\a.xzv", "c:\\w", "OLEBase://*", "OLEBase://*"},
    };
    for (const auto& o : own) {
        SCOPED_TRACE(o.src);
        c->SetSrcQuietly(o.src);
        c->SetWorkDirectoryText(o.dir);
        CString path = o.path;
        const int changed = CString(o.resolved) == o.path ? 0 : 1;
        EXPECT_EQ(c->ResolvePath(path), changed);
        EXPECT_STREQ(path, o.resolved);
    }
    c->SetSrcQuietly("");

    // Without a CD-ROM drive the path stays as it is.
    g_szCDROMDrives[0] = '\0';
    c->SetSrcQuietly("c:\\works\\w.xzv");
    c->SetWorkDirectory();
    CString cd = "*:\\x.png";
    EXPECT_EQ(c->ResolvePath(cd), 0);
    EXPECT_STREQ(cd, "*:\\x.png");
}

TEST_F(PagesTest, ChangeProjectOpensTheNewWorkBesideItsOwnMaterials)
{
    TempFolder dir;
    ASSERT_EQ(std::system(("mkdir -p '" + dir.Path() + "/Sub' && cp '" + std::string(std::getenv("ZV_SOURCE_DIR")) +
                           "/samples/demo/pictures/tile.png' '" + dir.Path() + "/Sub/pic.png'")
                              .c_str()),
              0);
    const std::string first = dir.WriteWork("first.xzv", WorkXml(ThreePages()));
    dir.WriteWork("Sub/second.xzv",
                  WorkXml({{"P1", SolidBackground(0, 0, 0), ""},
                           {"P2", SolidBackground(0, 0, 0) + "<BGImage>pic.png</BGImage><BGStyle>1</BGStyle>", ""}}));
    PagesCtrl* c = NewControl();
    Open(c, first);
    Step();

    // Relative to the running work, as a script names it.
    c->ChangeProject("Sub/second.xzv", "P2");
    ASSERT_EQ(c->QueuedCommands(), 1);
    EXPECT_EQ(c->QueuedCommand(0).kind, 1);
    EXPECT_STREQ(c->StartPageRequest(), "P2");
    Step();
    ASSERT_TRUE(PumpUntil([&] { return c->PlayState() == PLAYSTATE_PLAYING && c->QueuedCommands() == 1; }));
    Step();
    EXPECT_STREQ(c->CurrentPage(), "P2");
    // The picture beside the new work arrives (a file ends through the message loop).
    ASSERT_TRUE(PumpUntil([&] {
        Step();
        return BackPixel(c, 5, 5) == 0xD9C9A3u;
    }));
    EXPECT_EQ(BackPixel(c, 40, 5), 0xF4EFE1u);
}

// The sample old work as the converter made it at build time: its page holds a play model
// of every object the player has a type for (not the music CD), the OLE object included:
// its item lies in the work's own new library ("OLEBase://*;"), found beside the work.
TEST_F(PagesTest, ConvertedSampleOldWorkKeepsEveryObject)
{
    const char* bin = std::getenv("ZV_BINARY_DIR");
    PagesCtrl* c = NewControl();
    Open(c, text::Utf8ToGbk(std::string(bin ? bin : ".") + u8"/samples/旧作品/转换示例.XZV"));
    Steps(3);
    ASSERT_NE(c->GetCurrentSceneDoc(), nullptr);
    const char* const names[] = {"标签甲",   "立体字", "按钮",     "复选",      "单选",   "编辑框",   "课文",
                                 "滚动条",   "时钟",   "图片",     "矢量图",    "帧动画", "FLIC动画", "GIF动画",
                                 "提示音",   "乐曲",   "视频",     "Flash动画", "直线",   "圆角矩形", "三角形",
                                 "多边形热区", "矩形热区", "画板", "函数图", "OLE对象"};
    for (const char* name : names)
        EXPECT_NE(c->GetCurrentSceneDoc()->FindObject(name), nullptr) << text::GbkToUtf8(name);
    EXPECT_EQ(c->GetCurrentSceneDoc()->FindObject("音乐CD"), nullptr);
}

}  // namespace test_player_pages_navigation
