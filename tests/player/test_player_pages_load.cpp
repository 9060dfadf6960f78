// Page loading: objects made by type name or class id, objects that cannot be made or
// fail on the way left out while the rest of the page loads, groups gathered where their
// first member stood, page elements found by name without regard to case, background
// pictures that arrive after the page has started, a work from a site that reaches
// nothing but its site, and a large work read on its own thread.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/platform/net/http_test_server.h"
#include "tests/player/pages_fixture.h"
#include "tests/player/pages_objects.h"

namespace test_player_pages_load {

using namespace pagestest;

std::string Obj(const std::string& attributes, const std::string& children = "")
{
    return "<ZaventaObj " + attributes + ">" + children + "</ZaventaObj>";
}

const std::string kLabelClsid = "CLSID=\"{D627020B-A8C7-11D6-85D4-00AA006CBFCC}\"";

// A page element parsed from text (GBK, as the literals are).
IXMLDOMElementPtr PageElement(IXMLDOMDocumentPtr& doc, const std::string& xml)
{
    doc = IXMLDOMDocumentPtr(CLSID_DOMDocument);
    EXPECT_EQ(doc->loadXML(_bstr_t(xml.c_str())), VARIANT_TRUE);
    return doc->GetdocumentElement();
}

std::string Order(CZVDPlaySceneDoc& doc)
{
    std::string names;
    for (POSITION pos = doc.GetObjectList().GetHeadPosition(); pos;) {
        names += static_cast<const char*>(*static_cast<CZVDPlayMObject*>(doc.GetObjectList().GetNext(pos))->GetName());
        names += " ";
    }
    return names;
}

class PageLoadTest : public PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        ZVDRegisterCreateFunction("Zaventa.Label", &CTestData::Create);
        Log().clear();
        CTestData::s_live = 0;
    }
    void TearDown() override
    {
        PagesTest::TearDown();
        ZVDRegisterCreateFunction("Zaventa.Label", nullptr);
    }
};

TEST_F(PageLoadTest, ObjectsThatCannotBeMadeAreLeftOutAndTheRestLoads)
{
    IXMLDOMDocumentPtr xml;
    IXMLDOMElementPtr page = PageElement(
        xml, "<ZaventaScene name=\"P\"><SceneInfo><SceneName>P</SceneName></SceneInfo>" +
                 Obj("Stamp=\"Zaventa.Nothing\" " + kLabelClsid + " name=\"by-class-id\"") +
                 Obj("Stamp=\"Zaventa.Nothing\" name=\"unknown\"") + Obj("name=\"untyped\"") +
                 Obj("Stamp=\"Zaventa.Nothing\" CLSID=\"{not a class id}\" name=\"bad-id\"") +
                 Obj("Stamp=\"Zaventa.Label\" name=\"damaged\" Test=\"Broken\"") +
                 Obj("Stamp=\"Zaventa.Label\" name=\"no-model\" Test=\"NoModel\"") +
                 Obj("Stamp=\"Zaventa.Label\" name=\"init-fails\" Test=\"InitFails\"") +
                 Obj("Stamp=\"Zaventa.Label\" name=\"init-throws\" Test=\"InitThrows\"") +
                 Obj("Stamp=\"Zaventa.Picture\" name=\"not-built\"") +
                 Obj("Stamp=\"zaventa.LABEL\" name=\"标签\"") + "<Other/>" +
                 Obj("Stamp=\"Zaventa.Label\" name=\"last\"") + "</ZaventaScene>");
    PagesCtrl* c = NewControl();
    c->PrepareView(800, 600);
    {
        CZVDPlaySceneDoc doc(c);
        ASSERT_EQ(doc.LoadXML(page), 1);
        EXPECT_EQ(Order(doc), std::string("by-class-id ") + "标签" + " last ");
        EXPECT_STREQ(doc.GetSceneName(), "P");
        // Only the objects on the page are alive: what failed was deleted with its data.
        EXPECT_EQ(CTestData::s_live, 3);
        EXPECT_EQ(Calls("Init:"), (std::vector<std::string>{"Init:by-class-id", "Init:init-fails", "Init:init-throws",
                                                            std::string("Init:") + "标签", "Init:last"}));
        for (POSITION pos = doc.GetObjectList().GetHeadPosition(); pos;)
            EXPECT_EQ(static_cast<CZVDPlayMObject*>(doc.GetObjectList().GetNext(pos))->m_pPage, &doc);
        EXPECT_EQ(doc.LoadXML(nullptr), 0);
        EXPECT_TRUE(doc.GetObjectList().IsEmpty());
    }
    EXPECT_EQ(CTestData::s_live, 0);
}

TEST_F(PageLoadTest, GroupsStandWhereTheirFirstMemberWasLoaded)
{
    const std::string objects = Obj("Stamp=\"Zaventa.Label\" name=\"a\"", "<ObjectGroup>3</ObjectGroup>") +
                                Obj("Stamp=\"Zaventa.Label\" name=\"b\"") +
                                Obj("Stamp=\"Zaventa.Label\" name=\"c\"", "<ObjectGroup>3</ObjectGroup>") +
                                Obj("Stamp=\"Zaventa.Label\" name=\"d\"", "<ObjectGroup>5</ObjectGroup>") +
                                Obj("Stamp=\"Zaventa.Label\" name=\"e\"");
    PagesCtrl* c = NewControl();
    c->PrepareView(800, 600);
    {
        GroupLink groups;
        IXMLDOMDocumentPtr xml;
        IXMLDOMElementPtr page = PageElement(xml, "<ZaventaScene name=\"P\"><SceneInfo/>" + objects + "</ZaventaScene>");
        CZVDPlaySceneDoc doc(c);
        ASSERT_TRUE(doc.LoadXML(page));
        EXPECT_EQ(Order(doc), std::string("组对象3 b 组对象5 e "));
        auto* group = static_cast<CTestGroup*>(doc.FindObject("组对象3"));
        ASSERT_NE(group, nullptr);
        ASSERT_EQ(group->members.size(), 2u);
        EXPECT_STREQ(*group->members[0]->GetName(), "a");
        EXPECT_STREQ(*group->members[1]->GetName(), "c");
        EXPECT_EQ(doc.FindObject("c"), group->members[1]);
    }
    EXPECT_EQ(CTestData::s_live, 0);
    {
        // Until the run-time group exists, grouped objects keep their own places.
        IXMLDOMDocumentPtr xml;
        IXMLDOMElementPtr page = PageElement(xml, "<ZaventaScene name=\"P\"><SceneInfo/>" + objects + "</ZaventaScene>");
        CZVDPlaySceneDoc doc(c);
        ASSERT_TRUE(doc.LoadXML(page));
        EXPECT_EQ(Order(doc), "a b c d e ");
    }
}

TEST_F(PageLoadTest, PageNamesMatchWithoutRegardToCaseAndTheFirstElementWins)
{
    TempFolder dir;
    std::string xml = WorkXml({{"Page", SolidBackground(255, 0, 0), ""}, {"PAGE", SolidBackground(0, 0, 255), ""}});
    PagesCtrl* c = NewControl();
    Open(c, dir.WriteWork("w.xzv", xml));
    Step();
    EXPECT_EQ(BackPixel(c, 10, 10), 0xFF0000u);
    c->QueueNavigation(1, "PAGE");
    Step();
    // "PAGE" is listed; its element is the first whose name matches: the red page again,
    // built anew since the list entry of the current page is named "Page".
    EXPECT_EQ(BackPixel(c, 10, 10), 0xFF0000u);
    EXPECT_EQ(c->HistoryIndex(), 1);
    EXPECT_STREQ(c->History()[1], "Page");
}

TEST_F(PageLoadTest, ABackgroundPictureFromAFileArrivesAfterThePageStarted)
{
    TempFolder dir;
    ASSERT_EQ(std::system(("cp '" + std::string(std::getenv("ZV_SOURCE_DIR")) + "/samples/demo/pictures/tile.png' '" +
                           dir.Path() + "/Tile.PNG'")
                              .c_str()),
              0);
    const std::string picture = "<BGImage>.\\tile.png</BGImage><BGStyle>1</BGStyle>";
    const std::string missing = "<BGImage>nothing.png</BGImage>";
    const std::string damaged = "<BGImage>w.xzv</BGImage>";
    PagesCtrl* c = NewControl();
    Open(c, dir.WriteWork("w.xzv", WorkXml({{"P", SolidBackground(0, 128, 0) + picture, ""},
                                             {"M", SolidBackground(0, 0, 128) + missing, ""},
                                             {"D", SolidBackground(128, 0, 0) + damaged, ""},
                                             {"Q", SolidBackground(0, 128, 0) + picture, ""}})));
    Step();
    EXPECT_STREQ(c->CurrentPage(), "P");
    // The colour first; the picture on the frames after its download ended.
    EXPECT_EQ(BackPixel(c, 5, 5), 0x008000u);
    ASSERT_TRUE(PumpUntil([&] { return BackPixel(c, 5, 5) == 0xD9C9A3u || (Step(), false); }));
    EXPECT_EQ(BackPixel(c, 40, 5), 0xF4EFE1u);
    EXPECT_EQ(BackPixel(c, 799, 599), 0xD9C9A3u);

    // A picture that cannot be had leaves the colour.
    for (const char* page : {"M", "D"}) {
        SCOPED_TRACE(page);
        c->QueueNavigation(1, page);
        for (int i = 0; i < 10; ++i) {
            Step();
            zvui::PumpMessages();
        }
        EXPECT_STREQ(c->CurrentPage(), page);
        EXPECT_EQ(BackPixel(c, 5, 5), page[0] == 'M' ? 0x000080u : 0x800000u);
    }

    // A page left before its picture arrived is not reached by it.
    c->QueueNavigation(1, "Q");
    Step();
    c->QueueNavigation(1, "P");
    Step();
    ASSERT_TRUE(PumpUntil([&] { return BackPixel(c, 5, 5) == 0xD9C9A3u || (Step(), false); }));
    EXPECT_STREQ(c->CurrentPage(), "P");
}

TEST_F(PageLoadTest, AWorkFromASiteReachesOnlyItsOwnSite)
{
    TempFolder dir;
    const std::string tilePath = std::string(std::getenv("ZV_SOURCE_DIR")) + "/samples/demo/pictures/tile.png";
    std::ifstream in(tilePath, std::ios::binary);
    const std::string tile((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(tile.empty());
    dir.WriteBytes("tile.png", tile);
    setenv("ZV_DRIVES", ("C=" + dir.Path()).c_str(), 1);

    nettest::HttpTestServer server;
    const std::string port = std::to_string(server.Port());
    // 课件/图片/tile.png, as the wire has it.
    const std::string folder = "/%E8%AF%BE%E4%BB%B6";
    const std::string picture = folder + "/%E5%9B%BE%E7%89%87/tile.png";
    server.Set(picture, {200, tile, "", false});
    struct Refused {
        const char* page;
        std::string path;
    } refused[] = {
        {"A", dir.Path() + "/tile.png"},
        {"F", "file://" + dir.Path() + "/tile.png"},
        {"C", "c:\\tile.png"},
        {"D", "*:\\tile.png"},
        {"O", "http://localhost:" + port + "/课件/图片/tile.png"},
        {"U", "http://127.0.0.1:" + port + "@localhost:" + port + "/课件/图片/tile.png"},
    };
    std::vector<PageSpec> pages = {{"S", SolidBackground(0, 128, 0) + "<BGImage>图片\\tile.png</BGImage><BGStyle>1</BGStyle>", ""}};
    for (const Refused& r : refused)
        pages.push_back({r.page, SolidBackground(0, 0, 128) + "<BGImage>" + r.path + "</BGImage><BGStyle>1</BGStyle>", ""});
    server.Set(folder + "/w.xzv", {200, WorkXml(pages), "", false});

    PagesCtrl* c = NewControl();
    Open(c, server.Url("/课件/w.xzv"));
    Step();
    EXPECT_STREQ(c->CurrentPage(), "S");
    ASSERT_TRUE(PumpUntil([&] { return BackPixel(c, 5, 5) == 0xD9C9A3u || (Step(), false); }));

    for (const Refused& r : refused) {
        SCOPED_TRACE(r.path);
        CString resolved = r.path.c_str();
        c->ResolvePath(resolved);
        EXPECT_STREQ(resolved, "");
        c->QueueNavigation(1, r.page);
        for (int i = 0; i < 10; ++i) {
            Step();
            zvui::PumpMessages();
        }
        EXPECT_STREQ(c->CurrentPage(), r.page);
        EXPECT_EQ(BackPixel(c, 5, 5), 0x000080u);
    }
    // The other names of the same server were never asked.
    const std::vector<std::string> requests = server.Requests();
    EXPECT_EQ(std::count(requests.begin(), requests.end(), picture), 1);
    unsetenv("ZV_DRIVES");
}

// A work of pages "第N页", each with one label "标签N" whose text makes the work larger
// than a frame's reading: read on its own thread.
std::string LargeWork(int pages)
{
    std::vector<PageSpec> specs;
    const std::string text(4000, 'x');
    for (int p = 1; p <= pages; ++p) {
        const std::string n = std::to_string(p);
        const std::string label =
            Obj("Stamp=\"Zaventa.Label\" name=\"标签" + n + "\"", "<Text>page" + n + "-" + text + "</Text>");
        specs.push_back({"第" + n + "页", SolidBackground(0, 0, 128), label});
    }
    return WorkXml(specs, "第2页");
}

TEST_F(PageLoadTest, ALargeWorkIsReadOnItsThreadAndGivesEachPageItsOwnText)
{
    const int kPages = 400;
    const std::string work = LargeWork(kPages);
    ASSERT_GT(work.size(), 1u << 20);
    TempFolder dir;
    std::ofstream(dir.Path() + u8"/大作品.xzv", std::ios::binary) << work;
    const std::string small = WorkXml({{"小页", SolidBackground(0, 128, 0), ""}});
    std::ofstream(dir.Path() + u8"/小作品.xzv", std::ios::binary) << small;
    const std::string large = dir.Path() + "/大作品.xzv";

    // Read on its thread, the work opens once its reading has ended, at its start page.
    PagesCtrl* c = NewControl();
    Open(c, large, 60);
    Step();
    EXPECT_FALSE(c->IsReadingWork());
    EXPECT_STREQ(c->CurrentPage(), "第2页");
    EXPECT_EQ(c->SceneNames().GetCount(), kPages);
    EXPECT_EQ(BackPixel(c, 5, 5), 0x000080u);

    // Every page's text holds its own header and object, and no other's.
    for (long i = 0; i < kPages; ++i) {
        const std::string n = std::to_string(i + 1);
        const std::string* page = c->PageText(i);
        ASSERT_NE(page, nullptr) << i;
        EXPECT_NE(page->find(u8"<SceneName>第" + n + u8"页</SceneName>"), std::string::npos) << i;
        EXPECT_NE(page->find("<Text>page" + n + "-x"), std::string::npos) << i;
        size_t objects = 0;
        for (size_t at = page->find("<ZaventaObj"); at != std::string::npos; at = page->find("<ZaventaObj", at + 1))
            ++objects;
        EXPECT_EQ(objects, 1u) << i;
    }
    EXPECT_EQ(c->PageText(kPages), nullptr);
    c->QueueNavigation(1, ("第" + std::to_string(kPages) + "页").c_str());
    Step();
    EXPECT_STREQ(c->CurrentPage(), ("第" + std::to_string(kPages) + "页").c_str());

    // A work opened while another is still being read (or just after) plays, and a reading
    // that ends after it leaves it alone.
    PagesCtrl* d = NewControl();
    d->SetSRC(large.c_str());
    ASSERT_TRUE(PumpUntil([&] { return d->IsReadingWork() || d->PlayState() != PLAYSTATE_NOTPLAYING; }, 60));
    Open(d, dir.Path() + "/小作品.xzv");
    Step();
    EXPECT_STREQ(d->CurrentPage(), "小页");
    for (int i = 0; i < 5; ++i) Step();
    EXPECT_FALSE(d->IsReadingWork());
    EXPECT_STREQ(d->CurrentPage(), "小页");
    EXPECT_EQ(d->SceneNames().GetCount(), 1);
}

}  // namespace test_player_pages_load
