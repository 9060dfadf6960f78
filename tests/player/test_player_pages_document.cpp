// The page document: the two passes of a frame, the z-order commands posted by objects,
// the page's events in their order, the entry transition's timing, custom events, and the
// page background (colour fills, painted ahead for the next page, and the background
// picture kept, tiled or stretched).
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/gdiplus/gradientfill.h"
#include "platform/script/budget.h"
#include "platform/script/lua40.h"
#include "platform/storage/memstream.h"
#include "player/PicDecoder.h"
#include "player/ZVDAniPath.h"
#include "tests/player/pages_fixture.h"
#include "tests/player/pages_objects.h"

namespace test_player_pages_document {

using namespace pagestest;

std::string Object(const std::string& name, const std::string& attributes, int left, int top, int right, int bottom,
                   const std::string& children = "")
{
    return "<ZaventaObj Stamp=\"Zaventa.Label\" name=\"" + name + "\" " + attributes + "><Location Top=\"" +
           std::to_string(top) + "\" Left=\"" + std::to_string(left) + "\" Right=\"" + std::to_string(right) +
           "\" Bottom=\"" + std::to_string(bottom) + "\"/>" + children + "</ZaventaObj>";
}

std::string PageEvent(int seq, const std::string& script)
{
    return "<SimpleEvent Seq=\"" + std::to_string(seq) + "\"><Script>" + script + "</Script></SimpleEvent>";
}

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
    for (POSITION pos = doc.GetObjectList().GetHeadPosition(); pos;)
        names += static_cast<const char*>(*static_cast<CZVDPlayMObject*>(doc.GetObjectList().GetNext(pos))->GetName());
    return names;
}

class PageDocTest : public PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        ZVDRegisterCreateFunction("Zaventa.Label", &CTestData::Create);
        Log().clear();
    }
    void TearDown() override
    {
        PagesTest::TearDown();
        ZVDRegisterCreateFunction("Zaventa.Label", nullptr);
    }

    // A control playing one page of that header and objects.
    PagesCtrl* PlayPage(const std::string& sceneInfo, const std::string& objects, RECT window = RECT{0, 0, 800, 600})
    {
        PagesCtrl* c = NewControl(window);
        const std::string path = dir_.WriteWork("w.xzv", WorkXml({{"P", sceneInfo, objects}, {"Q", "", ""}}));
        Open(c, path);
        Step();
        EXPECT_STREQ(c->CurrentPage(), "P");
        return c;
    }

    TempFolder dir_;
};

std::string ReadSourceFile(const std::string& relative)
{
    std::ifstream in(std::string(std::getenv("ZV_SOURCE_DIR")) + "/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

IStream* MemoryStream(const std::string& bytes)
{
    IStream* stream = nullptr;
    CreateStreamOnHGlobal(nullptr, TRUE, &stream);
    ULONG written = 0;
    stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
    LARGE_INTEGER zero{};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    return stream;
}

TEST_F(PageDocTest, FrameUpdatesTopDownThenClipsAndRendersBottomUp)
{
    PagesCtrl* c = PlayPage(SolidBackground(255, 255, 255),
                            Object("a", "Result=\"6\" Color=\"FF0000\"", 0, 0, 50, 50) +
                                Object("b", "Result=\"3\"", 0, 0, 10, 10) +
                                Object("c", "Result=\"8\" Clip=\"0\" Color=\"00FF00\"", 0, 0, 100, 100) +
                                Object("d", "Result=\"7\" Color=\"0000FF\"", 40, 40, 90, 90));
    Log().clear();
    Step();
    EXPECT_EQ(Calls("U:"), (std::vector<std::string>{"U:d", "U:c", "U:b", "U:a"}));
    EXPECT_EQ(Calls("C:"), (std::vector<std::string>{"C:a", "C:c", "C:d"}));
    EXPECT_EQ(Calls("R:"), (std::vector<std::string>{"R:a", "R:d"}));
    EXPECT_EQ(BackPixel(c, 10, 10), 0xFF0000u);
    EXPECT_EQ(BackPixel(c, 45, 45), 0x0000FFu);
    EXPECT_EQ(BackPixel(c, 95, 95), 0xFFFFFFu);

    // The background is copied only where the frame repaints.
    c->Frame().backBuffer->SetPixel(700, 500, 0xFFFF00FFu);
    Step();
    EXPECT_EQ(BackPixel(c, 700, 500), 0xFF00FFu);
    EXPECT_FALSE(PtInRegion(c->Frame().present, 700, 500));
    c->AddPendingRect(RECT{690, 490, 710, 510});
    Step();
    EXPECT_EQ(BackPixel(c, 700, 500), 0xFFFFFFu);
    EXPECT_TRUE(PtInRegion(c->Frame().present, 700, 500));
    EXPECT_FALSE(PtInRegion(c->Frame().present, 600, 500));
}

TEST_F(PageDocTest, ZOrderCommandsMoveObjectsAfterTheFrame)
{
    GroupLink groups;
    // g1 and g2 form group 3, which stands where g1 was loaded.
    const std::string group3 = "<ObjectGroup>3</ObjectGroup>";
    const std::string objects = Object("a", "", 0, 0, 10, 10) + Object("b", "", 10, 0, 20, 10) +
                                Object("g1", "", 20, 0, 30, 10, group3) + Object("c", "", 30, 0, 40, 10) +
                                Object("g2", "", 60, 0, 70, 10, group3) + Object("d", "", 40, 0, 50, 10);

    struct Case {
        int kind;
        const char* object;
        const char* other;
        const char* order;
    };
    const char* group = "组对象3";
    const Case cases[] = {
        {2, "a", "", "ba组对象3cd"},         // ZForward1
        {2, "d", "", "ab组对象3cd"},         // the top object stays
        {3, "a", "", "b组对象3cda"},         // ZTopMost
        {4, "c", "", "abc组对象3d"},         // ZBack1
        {4, "a", "", "ab组对象3cd"},         // the bottom object stays
        {5, "d", "", "dab组对象3c"},         // ZBottom
        {6, "d", "b", "adb组对象3c"},        // AfterObj: directly below b
        {7, "a", "c", "b组对象3cad"},        // BeforeObj: directly above c
        {6, "a", "nobody", "ab组对象3cd"},   // reference not on the page
        {3, "g2", "", "abcd组对象3"},        // a member moves its group
        {3, "nobody", "", "ab组对象3cd"},    //
        {9, "a", "", "ab组对象3cd"},         // not a z-order command
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(std::to_string(tc.kind) + tc.object);
        IXMLDOMDocumentPtr xml;
        IXMLDOMElementPtr page = PageElement(xml, "<ZaventaScene name=\"P\"><SceneInfo/>" + objects + "</ZaventaScene>");
        PagesCtrl* c = controls_.empty() ? NewControl() : controls_[0];
        c->PrepareView(800, 600);
        CZVDPlaySceneDoc doc(c);
        ASSERT_TRUE(doc.LoadXML(page));
        ASSERT_EQ(Order(doc), std::string("ab") + group + "cd");
        tagSceneCMD cmd;
        cmd.kind = tc.kind;
        cmd.objectName = tc.object;
        cmd.otherName = tc.other;
        doc.PostSceneCommand(cmd);
        HRGN pending = CreateRectRgn(0, 0, 0, 0);
        doc.RunSceneCommands(pending);
        EXPECT_EQ(Order(doc), tc.order);
        const bool moved = Order(doc) != std::string("ab") + group + "cd";
        RECT box;
        EXPECT_EQ(GetRgnBox(pending, &box) != NULLREGION, moved);
        if (tc.kind == 3 && std::string(tc.object) == "a") {
            EXPECT_TRUE(PtInRegion(pending, 5, 5));
        }
        if (std::string(tc.object) == "g2") {
            EXPECT_TRUE(PtInRegion(pending, 65, 5));
        }
        DeleteObject(pending);
        // The list is run once.
        doc.RunSceneCommands(nullptr);
        EXPECT_EQ(Order(doc), tc.order);
    }
}

TEST_F(PageDocTest, FindObjectSeesGroupMembersAndPathObjects)
{
    GroupLink groups;
    ZVDRegisterPathTypes();
    IXMLDOMDocumentPtr xml;
    IXMLDOMElementPtr page = PageElement(
        xml, "<ZaventaScene name=\"P\"><SceneInfo/>" + Object("a", "", 0, 0, 1, 1) +
                 "<ZaventaObj Stamp=\"Zaventa.Label\" name=\"m\"><ObjectGroup>2</ObjectGroup></ZaventaObj>"
                 "<ZaventaObj Stamp=\"Zaventa.AniPath\" CLSID=\"{D627021F-A8C7-11D6-85D4-00AA006CBFCC}\" name=\"路径\"/>"
                 "</ZaventaScene>");
    PagesCtrl* c = NewControl();
    c->PrepareView(800, 600);
    CZVDPlaySceneDoc doc(c);
    ASSERT_TRUE(doc.LoadXML(page));
    EXPECT_EQ(Order(doc), "a组对象2");
    CZVDPlayMObject* member = doc.FindObject("m");
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(*member->GetName(), "m");
    EXPECT_EQ(doc.FindObject("组对象2"), doc.GetObjectList().GetTail());
    CZVDPlayMObject* path = doc.FindObject("路径");
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(doc.GetPathObjectList().GetCount(), 1);
    EXPECT_EQ(doc.GetObjectList().Find(path), nullptr);
    EXPECT_EQ(doc.FindObject("M"), nullptr);  // names are case-sensitive
    ZVDRegisterCreateFunction("Zaventa.AniPath", nullptr);
}

TEST_F(PageDocTest, FindObjectFollowsChangesOfTheLists)
{
    // Two objects of one name: the first in the list answers, also after the order changed
    // between two questions, and a name asked again after its object left gives none.
    IXMLDOMDocumentPtr xml;
    IXMLDOMElementPtr page = PageElement(xml, "<ZaventaScene name=\"P\"><SceneInfo/>" + Object("同名", "", 0, 0, 1, 1) +
                                                  Object("同名", "", 5, 5, 1, 1) + Object("b", "", 9, 9, 1, 1) +
                                                  "</ZaventaScene>");
    PagesCtrl* c = NewControl();
    c->PrepareView(800, 600);
    CZVDPlaySceneDoc doc(c);
    ASSERT_TRUE(doc.LoadXML(page));
    CObList& list = doc.GetObjectList();
    ASSERT_EQ(list.GetCount(), 3);
    CObject* first = list.GetHead();
    EXPECT_EQ(doc.FindObject("同名"), first);
    EXPECT_EQ(doc.FindObject("同名"), first);
    doc.GetObjectList().AddTail(doc.GetObjectList().RemoveHead());
    CObject* second = list.GetHead();
    ASSERT_NE(second, first);
    EXPECT_EQ(doc.FindObject("同名"), second);
    POSITION at = list.FindIndex(1);
    CObject* b = list.GetAt(at);
    EXPECT_EQ(doc.FindObject("b"), b);
    doc.GetObjectList().RemoveAt(at);
    delete b;
    EXPECT_EQ(doc.FindObject("b"), nullptr);
    EXPECT_EQ(doc.FindObject("同名"), second);
}

TEST_F(PageDocTest, OfTwoObjectsOfOneNameTheFirstInTheListIsFound)
{
    PagesCtrl* c = PlayPage("", Object("a", "Color=\"FF0000\"", 0, 0, 1, 1) + Object("b", "", 0, 0, 1, 1) +
                                    Object("a", "Color=\"00FF00\"", 0, 0, 1, 1));
    CZVDPlaySceneDoc* doc = c->GetCurrentSceneDoc();
    auto colour = [&] { return static_cast<CTestData*>(doc->FindObject("a")->m_pData)->color; };
    EXPECT_EQ(colour(), 0xFF0000u);
    // The first one goes to the top: now the other comes first.
    tagSceneCMD cmd;
    cmd.kind = ZVD_SCENECMD_TOPMOST;
    cmd.objectName = "a";
    doc->PostSceneCommand(cmd);
    Step();
    EXPECT_EQ(colour(), 0x00FF00u);
    EXPECT_NE(doc->FindObject("b"), nullptr);
    EXPECT_EQ(doc->FindObject("c"), nullptr);
}

TEST_F(PageDocTest, PageEventsRunInTheirOrder)
{
    const std::string events = "<SimpleEventMap>0</SimpleEventMap>" + PageEvent(6, "Order = (Order or '') .. '6'") +
                               PageEvent(7, "Order = (Order or '') .. '7'") +
                               PageEvent(28, "Order = (Order or '') .. '28'");
    PagesCtrl* c = PlayPage(events, Object("a", "", 0, 0, 1, 1));
    // Without an entry effect: objects reset, then event 28, then 6.
    EXPECT_EQ(c->LuaGlobal("Order"), "286");
    EXPECT_EQ(Calls("Reset:"), std::vector<std::string>{"Reset:a"});
    c->QueueNavigation(1, "Q");
    Step();
    EXPECT_EQ(c->LuaGlobal("Order"), "2867");
    EXPECT_EQ(Calls("Stop:"), std::vector<std::string>{"Stop:a"});
}

TEST_F(PageDocTest, EntryTransitionRunsItsStepsBeforeTheObjects)
{
    const std::string effect =
        "<EnterEffect>1</EnterEffect><EnterEffectParam><MainType>0</MainType><SubType>0</SubType>"
        "<Speed>10</Speed></EnterEffectParam>" +
        PageEvent(28, "Ready = 1") + SolidBackground(0, 200, 0);
    PagesCtrl* c = PlayPage(effect, Object("a", "", 0, 0, 1, 1));
    CZVDPlaySceneDoc* doc = c->GetCurrentSceneDoc();
    EXPECT_EQ(doc->GetTransition().dwDuration, 1000u);
    EXPECT_EQ(doc->GetTransition().nSteps, 33);
    EXPECT_EQ(doc->GetState(), ZVD_SCENE_TRANSITION);
    Steps(25);
    EXPECT_EQ(doc->GetState(), ZVD_SCENE_TRANSITION);
    EXPECT_TRUE(Calls("U:").empty());
    EXPECT_TRUE(Calls("Reset:").empty());
    EXPECT_EQ(c->LuaGlobal("Ready"), "");
    Steps(15);
    EXPECT_EQ(doc->GetState(), ZVD_SCENE_RUNNING);
    EXPECT_EQ(Calls("Reset:").size(), 1u);
    EXPECT_FALSE(Calls("U:").empty());
    EXPECT_EQ(c->LuaGlobal("Ready"), "1");
    // The picture has slid in whole.
    EXPECT_EQ(BackPixel(c, 400, 300), 0x00C800u);
}

TEST_F(PageDocTest, AnEffectOfSpeedZeroStartsThePageAtOnce)
{
    for (const char* speed : {"0", "4294967295"}) {
        SCOPED_TRACE(speed);
        Log().clear();
        const std::string effect =
            std::string("<EnterEffect>3</EnterEffect><EnterEffectParam><MainType>2</MainType><SubType>1</SubType>"
                        "<Speed>") +
            speed + "</Speed></EnterEffectParam>" + SolidBackground(0, 0, 200);
        PagesCtrl* c = PlayPage(effect, Object("a", "", 0, 0, 1, 1));
        Steps(2);
        CZVDPlaySceneDoc* doc = c->GetCurrentSceneDoc();
        if (std::string(speed) == "0") {
            EXPECT_EQ(doc->GetState(), ZVD_SCENE_RUNNING);
            EXPECT_FALSE(Calls("U:").empty());
            EXPECT_EQ(BackPixel(c, 400, 300), 0x0000C8u);
        } else {
            // The longest effect is cut to a day; it runs.
            EXPECT_EQ(doc->GetState(), ZVD_SCENE_TRANSITION);
            EXPECT_EQ(doc->GetTransition().dwDuration, 24u * 3600u * 1000u);
        }
    }
}

TEST_F(PageDocTest, CustomEventsFireOnceOrOnEveryFrame)
{
    const std::string custom =
        "<CustomEvent><Enable>1</Enable><DefineEvent>1</DefineEvent><DefineAction>1</DefineAction>"
        "<Action><Express>x</Express><Script>once = (once or 0) + 1</Script></Action></CustomEvent>"
        "<CustomEvent><Enable>65537</Enable><DefineEvent>1</DefineEvent><DefineAction>1</DefineAction>"
        "<Action><Express>x &gt; 0</Express><Script>every = (every or 0) + 1</Script></Action></CustomEvent>"
        "<CustomEvent><Enable>1</Enable><DefineEvent>1</DefineEvent><DefineAction>1</DefineAction>"
        "<Action><Express>x &gt;&gt; 0</Express><Script>broken = 1</Script></Action></CustomEvent>";
    PagesCtrl* c = PlayPage(custom, "");
    Steps(2);
    EXPECT_EQ(c->LuaGlobal("once"), "");
    lua_dostring(c->Lua(), "x = 1");
    Steps(3);
    EXPECT_EQ(c->LuaGlobal("once"), "1");
    EXPECT_EQ(c->LuaGlobal("every"), "3");
    EXPECT_EQ(c->LuaGlobal("broken"), "");
    // Armed again when the page starts again.
    c->QueueNavigation(1, "Q");
    Step();
    c->QueueNavigation(1, "P");
    Steps(2);
    EXPECT_EQ(c->LuaGlobal("once"), "2");
}

// A page's custom event whose condition or script the budget stopped is checked no more,
// so that it does not get a fresh budget each frame; the others go on: the stops are owed
// for by their own events, and the one beside them fires on every frame once its turn came.
TEST_F(PageDocTest, CustomEventsStoppedByTheBudgetAreCheckedNoMore)
{
    const std::string custom =
        "<CustomEvent><Enable>65537</Enable><DefineEvent>1</DefineEvent><DefineAction>1</DefineAction>"
        "<Action><Express>spin()</Express><Script>bad = 1</Script></Action></CustomEvent>"
        "<CustomEvent><Enable>65537</Enable><DefineEvent>1</DefineEvent><DefineAction>1</DefineAction>"
        "<Action><Express>1</Express><Script>loops = (loops or 0) + 1 while 1 do end</Script></Action>"
        "</CustomEvent>"
        "<CustomEvent><Enable>65537</Enable><DefineEvent>1</DefineEvent><DefineAction>1</DefineAction>"
        "<Action><Express>1</Express><Script>every = (every or 0) + 1</Script></Action></CustomEvent>";
    PagesCtrl* c = NewControl();
    ASSERT_TRUE(c->Lua());
    // A run's bound and a frame's share of a million steps: the runaways end at once.
    luacompat::SetBudget(c->Lua(), 1000000, luacompat::kMemoryLimit);
    c->GetFrameShare()->SetWhole(1000000);
    lua_dostring(c->Lua(), "function spin() spins = (spins or 0) + 1 while 1 do end end");
    testing::internal::CaptureStderr();
    Open(c, dir_.WriteWork("w.xzv", WorkXml({{"P", custom, ""}, {"Q", "", ""}})));
    Steps(3);
    const std::string before = c->LuaGlobal("every");
    Steps(4);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(c->LuaGlobal("spins"), "1");
    EXPECT_EQ(c->LuaGlobal("loops"), "1");
    EXPECT_EQ(c->LuaGlobal("bad"), "");
    EXPECT_EQ(std::atoi(c->LuaGlobal("every").c_str()) - std::atoi(before.c_str()), 4);
}

TEST_F(PageDocTest, KeysAndTheAnyKeyEvent)
{
    const std::string keys = "<KeyEvent><VisualKey>32</VisualKey><Defined>1</Defined><Enable>1</Enable>"
                             "<Action><Script>pageKey = (pageKey or 0) + 1</Script></Action></KeyEvent>";
    PagesCtrl* c = PlayPage(keys, Object("a", "Handles=\"40\"", 0, 0, 1, 1) + Object("b", "Handles=\"11\"", 0, 0, 1, 1) +
                                      Object("f", "Handles=\"32\"", 0, 0, 1, 1));
    CZVDPlaySceneDoc* doc = c->GetCurrentSceneDoc();
    Log().clear();
    // Nobody on the page scripts key 11: the objects get it from the bottom up.
    EXPECT_TRUE(doc->FireEvent(11));
    EXPECT_EQ(Calls("Event11"), (std::vector<std::string>{"Event11:a", "Event11:b"}));

    // The focused object takes the key first; the page's key event runs all the same.
    doc->SetFocusObject(doc->FindObject("f"));
    Log().clear();
    EXPECT_EQ(doc->HandleKeyEvent(32), 1);
    EXPECT_EQ(Calls("Key"), std::vector<std::string>{"Key32:f"});
    EXPECT_EQ(c->LuaGlobal("pageKey"), "1");
    Log().clear();
    EXPECT_EQ(doc->HandleKeyEvent(40), 0);
    EXPECT_EQ(Calls("Key"), (std::vector<std::string>{"Key40:f", "Key40:a"}));
}

TEST_F(PageDocTest, ColourFillStyles)
{
    IXMLDOMDocumentPtr xml;
    IXMLDOMElementPtr header = PageElement(
        xml, "<SceneInfo><BkColor1 Red=\"255\" Green=\"0\" Blue=\"0\" Alpha=\"9\"/>"
             "<BkColor2 Red=\"0\" Green=\"0\" Blue=\"255\" Alpha=\"0\"/></SceneInfo>");
    CSceneInfo info;
    ASSERT_TRUE(info.LoadXML(header));
    const uint32_t c1 = 0xFF0000, c2 = 0x0000FF;
    struct Sample {
        int x, y;
        uint32_t color;
    };
    struct Case {
        UINT style;
        std::vector<Sample> samples;
    };
    const Case cases[] = {
        {0, {{0, 50, c1}, {199, 50, c2}}},
        {1, {{100, 0, c1}, {100, 99, c2}}},
        {2, {{0, 0, c1}, {199, 99, c2}}},
        {3, {{199, 0, c1}, {0, 99, c2}}},
        {4, {{100, 50, c1}, {3, 3, c2}, {196, 96, c2}}},
        {5, {{0, 0, c1}, {199, 99, c1}}},
        {6, {{100, 50, 0x123456}}},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.style);
        info.ColorFillStyle = tc.style;
        PLDIBSection bmp;
        bmp.Create(200, 100, 32);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x) bmp.SetPixel(x, y, 0xFF123456u);
        RECT keep{150, 70, 170, 90};
        CZVDPlaySceneDoc::PaintColorBackground(&bmp, info, 200, 100, tc.style == 6 ? nullptr : &keep);
        for (const Sample& s : tc.samples)
            EXPECT_TRUE(Near(bmp.GetPixel(s.x, s.y) & 0xFFFFFF, s.color, 40))
                << s.x << "," << s.y << " " << std::hex << bmp.GetPixel(s.x, s.y);
        // Painted colours are opaque; the excluded rectangle is left alone.
        if (tc.style != 6) {
            EXPECT_EQ(bmp.GetPixel(0, 99) >> 24, 0xFFu);
            EXPECT_EQ(bmp.GetPixel(160, 80), 0xFF123456u);
        }
    }
}

// A radial fill of one colour is that colour on every pixel, the edges and corners too,
// and leaves the excluded rectangle alone.
TEST_F(PageDocTest, ARadialFillOfOneColourIsThatColour)
{
    CSceneInfo info;
    info.ColorFillStyle = 4;
    info.BkColor1 = info.BkColor2 = RGB(214, 232, 255);
    PLDIBSection bmp;
    bmp.Create(200, 100, 32);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) bmp.SetPixel(x, y, 0xFF123456u);
    const RECT keep{150, 70, 170, 90};
    CZVDPlaySceneDoc::PaintColorBackground(&bmp, info, 200, 100, &keep);
    int other = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            const POINT at{x, y};
            other += bmp.GetPixel(x, y) != (PtInRect(&keep, at) ? 0xFF123456u : 0xFFD6E8FFu);
        }
    EXPECT_EQ(other, 0);
}

// Pages whose colour backgrounds look the same (style, the colours it paints, the view's
// size) show one image; another look, or a picture that arrives, gives a page its own, and
// the image the others show stays as it was.
TEST_F(PageDocTest, PagesOfOneLookShareTheirColourBackground)
{
    PagesCtrl* c = NewControl();
    c->PrepareView(200, 100);
    const std::string radial = "<BkColor1 Red=\"250\" Green=\"240\" Blue=\"200\" Alpha=\"0\"/>"
                               "<BkColor2 Red=\"30\" Green=\"60\" Blue=\"120\" Alpha=\"0\"/><ColorFillStyle>4</ColorFillStyle>";
    // Style 5 paints the first colour only: the second does not tell them apart.
    const std::string solid = SolidBackground(10, 200, 30);
    const std::string solidOtherSecond = solid + "<BkColor2 Red=\"1\" Green=\"2\" Blue=\"3\" Alpha=\"0\"/>";
    auto load = [&](const std::string& sceneInfo) {
        IXMLDOMDocumentPtr xml;
        IXMLDOMElementPtr page = PageElement(xml, "<ZaventaScene name=\"P\"><SceneInfo>" + sceneInfo + "</SceneInfo></ZaventaScene>");
        auto doc = std::make_unique<CZVDPlaySceneDoc>(c);
        EXPECT_TRUE(doc->LoadXML(page));
        return doc;
    };
    auto first = load(radial), second = load(radial), third = load(solid), fourth = load(solidOtherSecond);
    ASSERT_NE(first->GetBackgroundImage(), nullptr);
    EXPECT_EQ(first->GetBackgroundImage(), second->GetBackgroundImage());
    EXPECT_NE(first->GetBackgroundImage(), third->GetBackgroundImage());
    EXPECT_EQ(third->GetBackgroundImage(), fourth->GetBackgroundImage());
    EXPECT_EQ(third->GetBackgroundImage()->GetPixel(199, 99), 0xFF0AC81Eu);
    EXPECT_TRUE(Near(first->GetBackgroundImage()->GetPixel(100, 50) & 0xFFFFFF, 0xFAF0C8, 2));

    // The page the picture reached shows it; the other keeps the colours.
    const std::string tile = ReadSourceFile("samples/demo/pictures/tile.png");
    ASSERT_FALSE(tile.empty());
    const uint32_t centre = first->GetBackgroundImage()->GetPixel(100, 50);
    second->OnBackgroundLoaded(TRUE, MemoryStream(tile), 0);
    EXPECT_NE(second->GetBackgroundImage(), first->GetBackgroundImage());
    EXPECT_NE(second->GetBackgroundImage()->GetPixel(100, 50), centre);
    EXPECT_EQ(first->GetBackgroundImage()->GetPixel(100, 50), centre);

    // A page that goes leaves the image to the one that stays.
    first.reset();
    auto fifth = load(radial);
    EXPECT_EQ(fifth->GetBackgroundImage()->GetPixel(100, 50), centre);

    // Once no page holds it and two others were shown since, the look is painted anew.
    second.reset();
    fifth.reset();
    load(SolidBackground(1, 1, 1));
    load(SolidBackground(2, 2, 2));
    auto sixth = load(radial);
    EXPECT_EQ(sixth->GetBackgroundImage()->GetPixel(100, 50), centre);
}

// The colour background of the page after the current one is painted on a thread while
// the current one plays, and that of a page asked for by name from the moment it is asked
// for: entered, such a page paints none itself and shows the same pixels as one painted on
// entry.
TEST_F(PageDocTest, TheNextPagesBackgroundIsPaintedAhead)
{
    auto radial = [](int r, int g, int b) {
        return "<BkColor1 Red=\"" + std::to_string(r) + "\" Green=\"" + std::to_string(g) + "\" Blue=\"" +
               std::to_string(b) + "\" Alpha=\"0\"/><BkColor2 Red=\"7\" Green=\"9\" Blue=\"11\" Alpha=\"0\"/>"
               "<ColorFillStyle>4</ColorFillStyle>";
    };
    PagesCtrl* c = NewControl(RECT{0, 0, 640, 480});
    Open(c, text::Utf8ToGbk(dir_.WriteWork(u8"背景.xzv", WorkXml({{"前页", SolidBackground(1, 2, 3), ""},
                                                                  {"径向页", radial(201, 203, 205), ""},
                                                                  {"后页", radial(211, 213, 215), ""},
                                                                  {"远页", radial(221, 223, 225), ""}}))));
    Step();
    EXPECT_STREQ(c->CurrentPage(), "前页");
    CZVDPlaySceneDoc::WaitForBackgroundsAhead();
    const unsigned before = Gdiplus::detail::CoveredFillsDone();
    c->QueueNavigation(1, "径向页");
    Steps(2);
    EXPECT_STREQ(c->CurrentPage(), "径向页");
    EXPECT_EQ(Gdiplus::detail::CoveredFillsDone(), before) << "the page painted its background on entry";
    PLDIBSection* shown = c->GetCurrentSceneDoc()->GetBackgroundImage();
    ASSERT_NE(shown, nullptr);
    PLDIBSection painted;
    painted.Create(shown->GetWidth(), shown->GetHeight(), 32);
    CZVDPlaySceneDoc::PaintColorBackground(&painted, c->GetCurrentSceneDoc()->GetSceneInfo(), shown->GetWidth(),
                                           shown->GetHeight());
    int differ = 0;
    for (int y = 0; y < shown->GetHeight(); ++y)
        for (int x = 0; x < shown->GetWidth(); ++x) differ += shown->GetPixel(x, y) != painted.GetPixel(x, y) ? 1 : 0;
    EXPECT_EQ(differ, 0);
    EXPECT_TRUE(Near(BackPixel(c, 320, 240), 0xC9CBCD, 2)) << std::hex << BackPixel(c, 320, 240);

    // The next page is 后页; 远页 is painted once asked for.
    const unsigned jumped = Gdiplus::detail::CoveredFillsDone();
    c->QueueNavigation(1, "远页");
    CZVDPlaySceneDoc::WaitForBackgroundsAhead();
    Steps(2);
    EXPECT_STREQ(c->CurrentPage(), "远页");
    EXPECT_EQ(Gdiplus::detail::CoveredFillsDone(), jumped) << "the page painted its background on entry";
    EXPECT_TRUE(Near(BackPixel(c, 320, 240), 0xDDDFE1, 2)) << std::hex << BackPixel(c, 320, 240);
}

TEST_F(PageDocTest, BackgroundPictureKeptTiledStretchedAndCentred)
{
    const std::string tile = ReadSourceFile("samples/demo/pictures/tile.png");
    const std::string cover = ReadSourceFile("samples/demo/pictures/cover.png");
    ASSERT_FALSE(tile.empty());
    PagesCtrl* c = NewControl();
    c->PrepareView(200, 100);
    struct Sample {
        int x, y;
        uint32_t color;
    };
    struct Case {
        const char* what;
        const std::string* picture;
        int style;
        RECT placed;
        std::vector<Sample> samples;
    };
    const uint32_t square = 0xD9C9A3, light = 0xF4EFE1, dot = 0xB55D3C, green = 0x00FF00;
    const Case cases[] = {
        // A smaller picture sits in the middle of the colour.
        {"kept", &tile, 0, {68, 18, 132, 82}, {{70, 20, square}, {110, 20, light}, {10, 10, green}, {199, 99, green}}},
        // Tiles from the top-left corner, cut at the edges.
        {"tiled", &tile, 1, {0, 0, 200, 100}, {{5, 5, square}, {69, 5, square}, {40, 5, light}, {197, 70, square}}},
        {"stretched", &tile, 2, {0, 0, 200, 100}, {{5, 5, square}, {100, 50, dot}, {190, 10, light}}},
        // A larger picture shows its middle: picture (60, 50) at (0, 0).
        {"cropped", &cover, 0, {0, 0, 200, 100}, {}},
        {"damaged", nullptr, 0, {0, 0, 0, 0}, {{100, 50, green}}},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.what);
        IXMLDOMDocumentPtr xml;
        IXMLDOMElementPtr page = PageElement(xml, "<ZaventaScene name=\"P\"><SceneInfo>" + SolidBackground(0, 255, 0) +
                                                      "<BGStyle>" + std::to_string(tc.style) +
                                                      "</BGStyle></SceneInfo></ZaventaScene>");
        CZVDPlaySceneDoc doc(c);
        ASSERT_TRUE(doc.LoadXML(page));
        SetRectRgn(c->PendingRegion(), 0, 0, 0, 0);
        IStream* stream = MemoryStream(tc.picture ? *tc.picture : std::string("\x89PNG broken"));
        doc.OnBackgroundLoaded(TRUE, stream, 0);
        PLDIBSection* image = doc.GetBackgroundImage();
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->GetWidth(), 200);
        EXPECT_EQ(image->GetHeight(), 100);
        // Whatever the style, the background is opaque.
        for (const Sample& s : tc.samples) {
            EXPECT_TRUE(Near(image->GetPixel(s.x, s.y) & 0xFFFFFF, s.color, 24))
                << s.x << "," << s.y << " " << std::hex << image->GetPixel(s.x, s.y);
            EXPECT_EQ(image->GetPixel(s.x, s.y) >> 24, 0xFFu) << s.x << "," << s.y;
        }
        RECT box{0, 0, 0, 0};
        GetRgnBox(c->PendingRegion(), &box);
        EXPECT_TRUE(EqualRect(&box, &tc.placed)) << box.left << "," << box.top << "," << box.right << "," << box.bottom;
        if (std::string(tc.what) == "cropped") {
            PLWinBmp whole;
            IStream* again = MemoryStream(cover);
            GetPicDecoder().MakeBmpFromStream(again, "cover.png", &whole, 32, nullptr);
            again->Release();
            EXPECT_EQ(image->GetPixel(0, 0), whole.GetPixel(60, 50));
            EXPECT_EQ(image->GetPixel(199, 99), whole.GetPixel(259, 149));
        }
    }
}

}  // namespace test_player_pages_document
