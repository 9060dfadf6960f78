// Scroll bars: the data's defaults, rows and keys; the layout of arrows and thumb and the
// parts under the pointer; presses, drags and releases on an unlinked bar; the link to a
// scrollable object made at Init and the state it hands back; the drawing pixel for pixel;
// scripts through the rows; a page that loads a bar and takes the mouse on it.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "docmodel/ObjTypeRegistry.h"
#include "objects/general/group/ZVDPlayMGroup.h"
#include "objects/general/scrollbar/ZVDPlayMScrollBar.h"
#include "objects/general/scrollbar/ZVDScrollBar.h"
#include "tests/docmodel/xml_fixture.h"
#include "tests/player/pages_fixture.h"
#include "tests/player/playmobject_fixture.h"
#include "tests/player/script_fixture.h"

namespace test_objects_general_scrollbar {

constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF, kShadow = 0x808080, kGround = 0x204060;
constexpr int kLButtonMove = ZVD_INPUT_MOUSEMOVE | (MK_LBUTTON << 16);

// A scrollable object: it records what the bar tells it and hands the bar its state
// whenever it is asked to refresh the bar.
class Target : public CZVDPlayMObject {
public:
    explicit Target(const char* name, const char* scrollName = "")
    {
        m_pData = new CZVDObjData;
        m_pData->name = name;
        m_pData->ScrollName = scrollName;
    }
    BOOL OnScroll(int code, int pos) override
    {
        scrolls.emplace_back(code, pos);
        return 1;
    }
    void UpdateScrollBar() override
    {
        ++updates;
        if (auto* bar = dynamic_cast<CZVDPlayMScrollBar*>(m_pScrollBar)) bar->SetScrollState(&state, 3, 1);
    }
    std::vector<std::pair<int, int>> scrolls;
    tagScrollBlock state{7, 0, 400, 50, 1, 40, 1};
    int updates = 0;
};

CZVDPlayMScrollBar* NewBar(RECT loc, const char* name = "滚动条", const char* scrollName = "")
{
    auto* data = new CZVDScrollBar;
    data->Location = loc;
    data->name = name;
    data->ScrollName = scrollName;
    return static_cast<CZVDPlayMScrollBar*>(data->CreatePlayModel());
}

BOOL Press(CZVDPlayMObject* m, int kind, LONG x, LONG y)
{
    POINT p{x, y};
    return m->OnEvent(kind, &p);
}

std::string Str(const RECT& r) { return pmtest::Str(r); }

TEST(ScrollBarData, DefaultsRowsAndRegistration)
{
    CZVDScrollBar d;
    EXPECT_STREQ(d.name, "滚动条");
    EXPECT_EQ(d.Style, 0);
    EXPECT_EQ(d.Delta, 1);
    EXPECT_EQ(d.Type, 0);
    EXPECT_EQ(d.ScrollBlock.Min, 0);
    EXPECT_EQ(d.ScrollBlock.Max, 100);
    EXPECT_EQ(d.ScrollBlock.Page, 10);
    EXPECT_EQ(d.ScrollBlock.AutoInit, 1);
    EXPECT_EQ(d.GetSupportedEvents(), 0u);

    ZVDActionRow* actions = nullptr;
    int count = 0;
    ASSERT_TRUE(d.GetActionTable(&actions, &count));
    ASSERT_EQ(count, 6);
    const char* names[] = {"Show", "Hide", "ReverseShow", "OffsetX", "OffsetY", "MoveTo"};
    const int args[] = {0, 0, 0, 1, 1, 2};
    for (int i = 0; i < 6; ++i) {
        EXPECT_STREQ(actions[i].Name, names[i]);
        EXPECT_EQ(actions[i].ArgCount, args[i]);
    }
    EXPECT_STREQ(actions[3].Caption, "水平移动");
    std::free(actions);
    ZVDPropertyRow* props = nullptr;
    ASSERT_TRUE(d.GetPropertyTable(&props, &count));
    EXPECT_EQ(count, 7);
    EXPECT_STREQ(props[6].Name, "DragDropResult");
    std::free(props);

    EXPECT_EQ(ZVDRegisterScrollBarTypes(), 1);
    for (CZVDObjData* made : {CreateObjectByStamp("zaventa.scrollbar"), CreateObjectByCLSID(CLSID_ZVDScrollBar)}) {
        EXPECT_NE(dynamic_cast<CZVDScrollBar*>(made), nullptr);
        std::unique_ptr<CZVDPlayMObject> model(made ? made->CreatePlayModel() : nullptr);
        EXPECT_NE(dynamic_cast<CZVDPlayMScrollBar*>(model.get()), nullptr);
        if (!model) delete made;
    }
    ZVDRegisterCreateFunction("Zaventa.ScrollBar", nullptr);
}

TEST(ScrollBarData, KeysAreAlwaysWrittenAndReadBack)
{
    CZVDScrollBar d;
    IXMLDOMDocumentPtr doc = xmltest::Parse("<ZaventaObj/>");
    IXMLDOMElementPtr root = xmltest::Root(doc);
    EXPECT_FALSE(d.SaveXML(nullptr));
    ASSERT_TRUE(d.SaveXML(root));
    EXPECT_EQ(xmltest::Attr(root, "Stamp"), "Zaventa.ScrollBar");
    EXPECT_EQ(xmltest::Attr(root, "CLSID"), "{D6270213-A8C7-11D6-85D4-00AA006CBFCC}");
    const std::string xml = xmltest::Xml(root);
    for (const char* key : {"<Style>0</Style>", "<Delta>1</Delta>", "<Type>0</Type>"})
        EXPECT_NE(xml.find(key), std::string::npos) << key << " in " << xml;

    d.Style = 2;
    d.Delta = -7;
    d.Type = 9;
    d.ScrollName = "文本";
    ASSERT_TRUE(d.SaveXML(root));
    CZVDScrollBar back;
    ASSERT_TRUE(back.LoadXML(root));
    EXPECT_EQ(back.Style, 2);
    EXPECT_EQ(back.Delta, -7);
    EXPECT_EQ(back.Type, 9);
    EXPECT_STREQ(back.ScrollName.GetString(), "文本");

    // Missing or unreadable keys keep their values; without any element nothing is read.
    CZVDScrollBar sparse;
    EXPECT_FALSE(sparse.LoadXML(nullptr));
    IXMLDOMDocumentPtr doc2 = xmltest::Parse("<ZaventaObj><Delta>4</Delta><Type>x</Type></ZaventaObj>");
    sparse.XmlNode = xmltest::Root(doc2);
    ASSERT_TRUE(sparse.LoadXML(nullptr));
    EXPECT_EQ(sparse.Delta, 4);
    EXPECT_EQ(sparse.Style, 0);
    EXPECT_EQ(sparse.Type, 0);
}

// Layout of a bar 20 wide at (10, 10) of the given height, range and position.
struct LayoutCase {
    int height, min, max, page, pos;
    RECT up, down, thumb;
};

TEST(ScrollBarLayout, ArrowsAndThumbFromSizeAndState)
{
    const LayoutCase cases[] = {
        {150, 0, 100, 10, 0, {0, 0, 20, 20}, {0, 130, 20, 150}, {0, 21, 20, 31}},
        {150, 0, 100, 10, 100, {0, 0, 20, 20}, {0, 130, 20, 150}, {0, 121, 20, 131}},
        {150, 0, 100, 10, 50, {0, 0, 20, 20}, {0, 130, 20, 150}, {0, 71, 20, 81}},
        {45, 0, 100, 10, 0, {0, 0, 20, 15}, {0, 30, 20, 45}, {0, 16, 20, 21}},  // at least 5 high
        {40, 0, 100, 10, 0, {0, 0, 20, 13}, {0, 27, 20, 40}, {0, 14, 20, 19}},
        {30, 0, 100, 10, 0, {0, 0, 20, 10}, {0, 20, 20, 30}, {0, 11, 20, 16}},
        {15, 0, 100, 10, 0, {0, 0, 20, 5}, {0, 10, 20, 15}, {0, 0, 0, 0}},  // no room for a thumb
        {150, 0, 10, 100, 0, {0, 0, 20, 20}, {0, 130, 20, 150}, {0, 21, 20, 121}},  // at most the track
        // Settings that would divide by zero: an empty range keeps the thumb at the top, a
        // range that fits in no page gives the whole track.
        {150, 5, 5, 10, 5, {0, 0, 20, 20}, {0, 130, 20, 150}, {0, 21, 20, 131}},
        {150, 0, 100, -100, 50, {0, 0, 20, 20}, {0, 130, 20, 150}, {0, 21, 20, 131}},
    };
    for (const LayoutCase& c : cases) {
        std::unique_ptr<CZVDPlayMScrollBar> bar(NewBar(RECT{10, 10, 30, 10 + c.height}));
        bar->m_scroll = tagScrollBlock{0, c.min, c.max, c.page, 1, c.pos, 1};
        bar->Layout();
        SCOPED_TRACE("height " + std::to_string(c.height) + " pos " + std::to_string(c.pos));
        EXPECT_EQ(Str(bar->m_rcUpArrow), Str(c.up));
        EXPECT_EQ(Str(bar->m_rcDownArrow), Str(c.down));
        EXPECT_EQ(Str(bar->m_rcThumb), Str(c.thumb));
    }

    // A Location given the wrong way round is laid out as its normal form.
    std::unique_ptr<CZVDPlayMScrollBar> turned(NewBar(RECT{30, 160, 10, 10}));
    turned->m_scroll = tagScrollBlock{0, 0, 100, 10, 1, 0, 1};
    turned->Layout();
    EXPECT_EQ(Str(turned->m_rcThumb), "(0,21,20,31)");
}

TEST(ScrollBarLayout, PartsUnderThePointer)
{
    std::unique_ptr<CZVDPlayMScrollBar> bar(NewBar(RECT{10, 10, 30, 160}));
    bar->m_scroll = tagScrollBlock{0, 0, 100, 10, 1, 50, 1};
    bar->Layout();  // thumb (0, 71, 20, 81)
    const struct {
        LONG x, y;
        int part;
    } points[] = {{0, 0, 1},    {19, 19, 1},  {5, 20, 3},   {5, 70, 3},  {5, 71, 5},  {19, 80, 5}, {5, 81, 4},
                  {5, 129, 4},  {5, 130, 2},  {19, 149, 2}, {-1, 5, -1}, {20, 5, -1}, {5, -1, -1}, {5, 150, -1}};
    for (const auto& p : points)
        EXPECT_EQ(bar->HitTestPart(POINT{p.x, p.y}), p.part) << p.x << "," << p.y;

    // Without a thumb the whole track pages down.
    std::unique_ptr<CZVDPlayMScrollBar> shortBar(NewBar(RECT{0, 0, 20, 15}));
    shortBar->Layout();
    EXPECT_EQ(shortBar->HitTestPart(POINT{5, 7}), 4);
}

// Bars on a page of a 60 x 200 back buffer with the link table of the play-model tests.
class ScrollBarTest : public ::testing::Test {
protected:
    ScrollBarTest() : ctrl(60, 200), page(&ctrl)
    {
        for (int y = 0; y < Back()->GetHeight(); ++y)
            for (int x = 0; x < Back()->GetWidth(); ++x) Back()->SetPixel(x, y, 0xFF000000u | kGround);
    }
    PLBmp* Back() { return ctrl.GetBackBuffer(); }
    uint32_t Pixel(int x, int y) { return Back()->GetPixel(x, y) & 0xFFFFFFu; }

    // A bar added to the page (which initialises it) and entered.
    CZVDPlayMScrollBar* AddBar(RECT loc, const std::function<void(CZVDScrollBar&)>& setup = {})
    {
        CZVDPlayMScrollBar* bar = NewBar(loc);
        if (setup) setup(*static_cast<CZVDScrollBar*>(bar->m_pData));
        page.AddObject(bar);
        bar->ObjEnter();
        return bar;
    }

    pmtest::TestCtrl ctrl;
    pmtest::ScopedLink link;
    CZVDPlaySceneDoc page;
};

TEST_F(ScrollBarTest, AnUnlinkedBarStepsPagesAndClamps)
{
    CZVDPlayMScrollBar* bar = AddBar(RECT{10, 10, 30, 160}, [](CZVDScrollBar& d) {
        d.Delta = 1;
        d.ScrollBlock.Pos = 3;
    });
    EXPECT_EQ(bar->m_nEffectState, ZVD_EFFECT_SHOWN);
    EXPECT_EQ(bar->m_scroll.Pos, 3);  // taken from the data at entering
    EXPECT_EQ(bar->m_nScrollStep, 1);

    // The down arrow: the step plus an acceleration of 5 on the first press.
    EXPECT_EQ(Press(bar, ZVD_INPUT_LBUTTONDOWN, 15, 150), 1);
    EXPECT_EQ(bar->m_scroll.Pos, 9);
    EXPECT_EQ(CZVDPlayMObject::GetCapturedScrollBar(), bar);
    // A second press before any release is faster still.
    Press(bar, ZVD_INPUT_LBUTTONDOWN, 15, 150);
    EXPECT_EQ(bar->m_scroll.Pos, 20);
    EXPECT_EQ(Press(bar, ZVD_INPUT_LBUTTONUP, 500, 500), 1);  // released anywhere
    EXPECT_EQ(bar->m_nAcceleration, 0);
    EXPECT_EQ(CZVDPlayMObject::GetCapturedScrollBar(), nullptr);

    Press(bar, ZVD_INPUT_LBUTTONDOWN, 15, 12);  // up arrow
    EXPECT_EQ(bar->m_scroll.Pos, 14);
    Press(bar, ZVD_INPUT_LBUTTONUP, 15, 12);
    Press(bar, ZVD_INPUT_LBUTTONDOWN, 15, 100);  // below the thumb, which has not moved
    EXPECT_EQ(bar->m_scroll.Pos, 24);
    Press(bar, ZVD_INPUT_LBUTTONUP, 15, 100);
    for (int i = 0; i < 12; ++i) Press(bar, ZVD_INPUT_LBUTTONDOWN, 15, 100);
    EXPECT_EQ(bar->m_scroll.Pos, 100);
    Press(bar, ZVD_INPUT_LBUTTONUP, 0, 0);
    bar->Layout();
    for (int i = 0; i < 12; ++i) Press(bar, ZVD_INPUT_LBUTTONDOWN, 15, 40);  // above the thumb
    EXPECT_EQ(bar->m_scroll.Pos, 0);
    Press(bar, ZVD_INPUT_LBUTTONUP, 0, 0);
    Press(bar, ZVD_INPUT_LBUTTONDOWN, 15, 12);
    EXPECT_EQ(bar->m_scroll.Pos, 0);
    Press(bar, ZVD_INPUT_LBUTTONUP, 0, 0);

    // A press beside the bar answers 0 but still takes the capture until the release.
    EXPECT_EQ(Press(bar, ZVD_INPUT_LBUTTONDOWN, 5, 50), 0);
    EXPECT_EQ(CZVDPlayMObject::GetCapturedScrollBar(), bar);
    Press(bar, ZVD_INPUT_LBUTTONUP, 5, 50);
    EXPECT_EQ(CZVDPlayMObject::GetCapturedScrollBar(), nullptr);

    // Entering again reloads the data's state; the position on the page stays.
    bar->m_ptPosition = POINT{40, 40};
    bar->ObjEnter();
    EXPECT_EQ(bar->m_scroll.Pos, 3);
    EXPECT_EQ(bar->m_ptPosition.x, 40);
    bar->ObjExit();
    EXPECT_EQ(bar->m_nEffectState, ZVD_EFFECT_GONE);
    EXPECT_EQ(bar->m_dwPendingFlags, static_cast<DWORD>(ZVD_DRAW_DIRTY));
}

TEST_F(ScrollBarTest, DraggingTheThumbSetsThePositionAndTellsTheTarget)
{
    auto* target = new Target("text");
    page.AddObject(target);
    CZVDPlayMScrollBar* bar = AddBar(RECT{10, 10, 30, 160}, [](CZVDScrollBar& d) { d.ScrollName = "text"; });
    ASSERT_EQ(bar->m_pTarget, target);
    // The target hands over 0..100, page 10, at 0.
    target->state = tagScrollBlock{7, 0, 100, 10, 1, 0, 1};
    target->UpdateScrollBar();
    target->scrolls.clear();
    ASSERT_EQ(Str(bar->m_rcThumb), "(0,21,20,31)");

    // A point made relative to the bar is not handed back changed.
    POINT down{15, 35};
    EXPECT_EQ(bar->OnEvent(ZVD_INPUT_LBUTTONDOWN, &down), 1);
    EXPECT_EQ(down.x, 15);
    EXPECT_EQ(down.y, 35);
    EXPECT_EQ(bar->m_bDragging, 1);
    EXPECT_EQ(bar->m_nDragStartTop, 21);
    Press(bar, kLButtonMove, 15, 85);  // thumb top 71
    EXPECT_EQ(bar->m_scroll.Pos, 50);
    Press(bar, kLButtonMove, 17, 135);  // the bottom of the travel
    EXPECT_EQ(bar->m_scroll.Pos, 100);
    EXPECT_EQ(Str(bar->m_rcThumb), "(2,121,22,131)");
    Press(bar, kLButtonMove, 17, 400);  // beyond it
    EXPECT_EQ(bar->m_scroll.Pos, 100);
    EXPECT_EQ(Press(bar, ZVD_INPUT_LBUTTONUP, 17, 10), 1);  // let go far above
    EXPECT_EQ(bar->m_scroll.Pos, 0);
    EXPECT_EQ(bar->m_bDragging, 0);
    const std::vector<std::pair<int, int>> expected{
        {0x10005, 0}, {0x10005, 50}, {0x10005, 100}, {0x10005, 100}, {0x10006, 0}};
    EXPECT_EQ(target->scrolls, expected);

    // Moves without the button or without a drag change nothing but still answer.
    target->scrolls.clear();
    EXPECT_EQ(Press(bar, kLButtonMove, 15, 100), 1);
    Press(bar, ZVD_INPUT_MOUSEMOVE, 15, 100);
    EXPECT_TRUE(target->scrolls.empty());

    // Arrow and page presses pass their part with the new position.
    Press(bar, ZVD_INPUT_LBUTTONDOWN, 15, 150);
    Press(bar, ZVD_INPUT_LBUTTONUP, 15, 150);
    EXPECT_EQ(target->scrolls, (std::vector<std::pair<int, int>>{{0x10002, 8}}));
}

TEST_F(ScrollBarTest, TheLinkIsMadeAtInitByEitherName)
{
    // The bar names its target: the target remembers the bar and hands it its state.
    auto* text = new Target("text");
    page.AddObject(text);
    CZVDPlayMScrollBar* named = AddBar(RECT{0, 0, 20, 100}, [](CZVDScrollBar& d) {
        d.name = "a";
        d.ScrollName = "text";
        d.ScrollBlock.Pos = 77;
    });
    EXPECT_EQ(named->m_pTarget, text);
    EXPECT_EQ(text->m_pScrollBar, named);
    EXPECT_EQ(text->updates, 1);
    // Entering keeps the linked state instead of the data's.
    EXPECT_EQ(named->m_scroll.Max, 400);
    EXPECT_EQ(named->m_scroll.Pos, 40);
    EXPECT_EQ(named->m_nScrollStep, 3);

    // Objects that name the bar: the first of the page's own objects wins...
    auto* first = new Target("p", "b");
    auto* second = new Target("q", "b");
    page.AddObject(first);
    page.AddObject(second);
    CZVDPlayMScrollBar* byOthers = AddBar(RECT{0, 0, 20, 100}, [](CZVDScrollBar& d) { d.name = "b"; });
    EXPECT_EQ(byOthers->m_pTarget, first);
    EXPECT_EQ(first->m_pScrollBar, byOthers);
    EXPECT_EQ(second->m_pScrollBar, nullptr);

    // ...while inside a group a later match replaces an earlier one (each is told).
    auto* group = new CZVDPlayMGroup;
    group->SetGroupName("组对象1");
    page.AddObject(group);
    Target m1("m1", "c"), m2("m2", "c");
    group->AddChild(&m1);
    group->AddChild(&m2);
    CZVDPlayMScrollBar* inGroup = AddBar(RECT{0, 0, 20, 100}, [](CZVDScrollBar& d) { d.name = "c"; });
    EXPECT_EQ(inGroup->m_pTarget, &m2);
    EXPECT_EQ(m1.m_pScrollBar, inGroup);
    EXPECT_EQ(m2.m_pScrollBar, inGroup);

    // A name found nowhere leaves the bar unlinked, running on its own state.
    CZVDPlayMScrollBar* alone = AddBar(RECT{0, 0, 20, 100}, [](CZVDScrollBar& d) {
        d.name = "d";
        d.ScrollName = "nobody";
    });
    EXPECT_EQ(alone->m_pTarget, nullptr);
    EXPECT_EQ(alone->m_scroll.Max, 100);
    page.GetObjectList().RemoveAt(page.GetObjectList().Find(group));
    delete group;  // the members are the test's
}

TEST_F(ScrollBarTest, TheStateHandedOverFollowsItsMask)
{
    CZVDPlayMScrollBar* bar = AddBar(RECT{10, 10, 30, 160});
    const std::string before = Str(bar->m_rcThumb);
    bar->m_dwPendingFlags = 0;
    tagScrollBlock s{ZVD_SCROLL_MASK_RANGE, 10, 20, 99, 9, 15, 0};
    EXPECT_EQ(bar->SetScrollState(&s, -1, 0), 0);
    EXPECT_EQ(bar->m_scroll.Min, 10);
    EXPECT_EQ(bar->m_scroll.Max, 20);
    EXPECT_EQ(bar->m_scroll.Page, 10);
    EXPECT_EQ(bar->m_scroll.Pos, 0);
    EXPECT_EQ(bar->m_nScrollStep, 1);
    EXPECT_EQ(Str(bar->m_rcThumb), before);  // no redraw: no layout
    EXPECT_EQ(bar->m_dwPendingFlags, 0u);

    s.Mask = ZVD_SCROLL_MASK_PAGE | ZVD_SCROLL_MASK_POS;
    bar->SetScrollState(&s, 4, 1);
    EXPECT_EQ(bar->m_scroll.Page, 99);
    EXPECT_EQ(bar->m_scroll.Pos, 15);
    EXPECT_EQ(bar->m_nScrollStep, 4);
    EXPECT_EQ(bar->m_dwPendingFlags, static_cast<DWORD>(ZVD_DRAW_DIRTY));
    EXPECT_NE(Str(bar->m_rcThumb), before);
    EXPECT_EQ(bar->SetScrollState(nullptr, -1, 1), 0);
}

TEST_F(ScrollBarTest, FrameArrowsAndThumbPixelForPixel)
{
    CZVDPlayMScrollBar* bar = AddBar(RECT{10, 10, 30, 160});
    EXPECT_EQ(bar->GetDrawFlags() & ZVD_DRAW_NEEDS_BENEATH, static_cast<DWORD>(ZVD_DRAW_NEEDS_BENEATH));
    EXPECT_EQ(bar->Draw(0, 0), 2);
    const struct {
        int x, y;
        uint32_t rgb;
    } expected[] = {
        // The black frame; the track inside it is not filled.
        {10, 10, kBlack}, {29, 10, kBlack}, {10, 159, kBlack}, {29, 159, kBlack}, {10, 80, kBlack},
        {11, 80, kGround}, {20, 80, kGround}, {9, 80, kGround}, {30, 80, kGround},
        // Up arrow (11, 11)-(29, 30): light top and left, shadow right and bottom, triangle.
        {11, 11, kWhite}, {27, 11, kWhite}, {28, 11, kShadow}, {11, 28, kWhite}, {11, 29, kShadow},
        {28, 29, kShadow}, {20, 15, kBlack}, {20, 22, kBlack}, {15, 25, kBlack}, {24, 25, kBlack},
        {13, 20, kGround}, {20, 13, kGround},
        // Down arrow (11, 140)-(29, 159), triangle pointing down.
        {11, 140, kWhite}, {28, 140, kShadow}, {11, 158, kShadow}, {20, 155, kBlack}, {20, 148, kBlack},
        {16, 145, kBlack}, {25, 145, kBlack}, {20, 157, kGround},
        // Thumb (11, 31)-(29, 41): white and black, then shadow and white inside, not filled.
        {11, 31, kWhite}, {27, 31, kWhite}, {28, 31, kBlack}, {11, 40, kBlack}, {12, 32, kShadow},
        {26, 32, kShadow}, {27, 32, kWhite}, {12, 39, kWhite}, {20, 35, kGround},
    };
    for (const auto& e : expected) EXPECT_EQ(Pixel(e.x, e.y), e.rgb) << e.x << "," << e.y;
}

TEST_F(ScrollBarTest, AfterAMoveTheBarDrawsAtItsLocationButIsHitWhereItWent)
{
    CZVDPlayMScrollBar* bar = AddBar(RECT{10, 10, 30, 160});
    bar->m_bVisible = 1;
    double dx = 25;
    void* args[10] = {&dx};
    EXPECT_EQ(bar->ExecuteMethod("OffsetX", args), 1);
    bar->Tick(0);
    EXPECT_TRUE(bar->HitTest(50, 20));
    EXPECT_FALSE(bar->HitTest(15, 20));
    bar->Draw(0, 0);
    EXPECT_EQ(Pixel(10, 10), kBlack);
    EXPECT_EQ(Pixel(35, 10), kGround);
    // The pointer is read against the Location too.
    Press(bar, ZVD_INPUT_LBUTTONDOWN, 15, 150);
    EXPECT_EQ(bar->m_scroll.Pos, 6);
    Press(bar, ZVD_INPUT_LBUTTONUP, 15, 150);

    EXPECT_EQ(bar->ExecuteMethod("SetText", nullptr), 1);
    EXPECT_EQ(bar->ExecuteMethod("Bogus", nullptr), 0);
    double* out = reinterpret_cast<double*>(0x1);
    EXPECT_EQ(bar->GetProperty("Text", &out), 1);
    EXPECT_EQ(out, reinterpret_cast<double*>(0x1));  // no value handed out
    EXPECT_EQ(bar->GetProperty("Left", &out), 1);
    EXPECT_EQ(*out, 35.0);
    std::free(out);
    EXPECT_EQ(bar->GetProperty("Bogus", &out), 0);
}

TEST_F(ScrollBarTest, DamagedSettingsNeverBreakTheBar)
{
    const RECT locations[] = {{0, 0, 0, 0},
                              {5, 5, 5, 400},
                              {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
                              {INT_MAX, INT_MAX, INT_MIN, INT_MIN},
                              {-50, -50, -10, 400}};
    const tagScrollBlock states[] = {{0, INT_MIN, INT_MAX, INT_MAX, INT_MAX, INT_MAX, 1},
                                     {0, INT_MAX, INT_MIN, INT_MIN, INT_MIN, INT_MIN, 1},
                                     {0, 100, 0, 0, 0, 50, 1},
                                     {0, 0, 0, 0, 0, 0, 1}};
    for (const RECT& loc : locations)
        for (const tagScrollBlock& s : states) {
            CZVDPlayMScrollBar* bar = AddBar(loc, [&](CZVDScrollBar& d) {
                d.ScrollBlock = s;
                d.Delta = INT_MAX;
            });
            for (POINT p : {POINT{5, 30}, POINT{5, 3}, POINT{5, 398}, POINT{INT_MAX, INT_MIN}, POINT{0, 0}}) {
                bar->OnEvent(ZVD_INPUT_LBUTTONDOWN, &p);
                bar->OnEvent(ZVD_INPUT_LBUTTONDOWN, &p);
                POINT far{INT_MIN, INT_MAX};
                bar->OnEvent(kLButtonMove, &far);
                bar->OnEvent(ZVD_INPUT_LBUTTONUP, &p);
                // The position stays within the range whenever the range is a range.
                if (s.Min <= s.Max) {
                    EXPECT_GE(bar->m_scroll.Pos, s.Min);
                    EXPECT_LE(bar->m_scroll.Pos, s.Max);
                }
            }
            bar->OnEvent(ZVD_INPUT_LBUTTONDOWN, nullptr);
            bar->OnEvent(kLButtonMove, nullptr);
            bar->OnEvent(ZVD_INPUT_LBUTTONUP, nullptr);
            bar->Layout();
            bar->Draw(0, 0);
        }
    EXPECT_EQ(CZVDPlayMObject::GetCapturedScrollBar(), nullptr);
}

TEST(ScrollBarScripts, TheRowsDecideWhatScriptsMayCall)
{
    scripttest::ScriptCtrl ctrl;
    CZVDPlayMScrollBar* bar = ctrl.Add(NewBar(RECT{10, 20, 30, 120}, "sb"));
    EXPECT_EQ(ctrl.Run("ExecObjMethod('sb', 'OffsetY', 7); ExecObjMethod('sb', 'SetText', 'x')"), LUA40_OK);
    EXPECT_EQ(bar->m_ptPosition.y, 27);
    EXPECT_EQ(ctrl.Run("ExecObjMethod('sb', 'ObjExit')"), LUA40_OK);  // not a row of the bar
    EXPECT_EQ(bar->m_nEffectState, ZVD_EFFECT_WAITING);
    EXPECT_EQ(ctrl.Run("h = GetObjProp('sb', 'Height')"), LUA40_OK);
    EXPECT_EQ(ctrl.Global("h"), "100");
}

// A bar of a work played by a real control.
class ScrollBarPageTest : public pagestest::PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        ZVDRegisterScrollBarTypes();
    }
    void TearDown() override
    {
        PagesTest::TearDown();
        ZVDRegisterCreateFunction("Zaventa.ScrollBar", nullptr);
    }
};

TEST_F(ScrollBarPageTest, APageShowsItsBarAndTheControlSendsItTheRelease)
{
    const std::string bar =
        "<ZaventaObj Stamp=\"Zaventa.ScrollBar\" name=\"sb\"><Location Left=\"100\" Top=\"100\" Right=\"120\" "
        "Bottom=\"250\"/><ScrollInfo><Pos>50</Pos></ScrollInfo><Delta>2</Delta></ZaventaObj>";
    pagestest::PagesCtrl* c = NewControl();
    pagestest::TempFolder dir;
    Open(c, dir.WriteWork("w.xzv", pagestest::WorkXml({{"P", pagestest::SolidBackground(0, 0, 128), bar}})));
    Step();
    ASSERT_STREQ(c->CurrentPage(), "P");
    auto* sb = dynamic_cast<CZVDPlayMScrollBar*>(c->GetCurrentSceneDoc()->FindObject("sb"));
    ASSERT_NE(sb, nullptr);
    ASSERT_TRUE(pagestest::PumpUntil([&] { return BackPixel(c, 100, 100) == kBlack || (Step(), false); }));
    EXPECT_EQ(BackPixel(c, 110, 150), 0x000080u);  // the page through the track
    EXPECT_EQ(BackPixel(c, 101, 171), kWhite);       // the thumb at 50 of 100
    EXPECT_EQ(sb->m_scroll.Pos, 50);

    HWND hwnd = nullptr;
    ASSERT_EQ(c->GetWindow(&hwnd), S_OK);
    SendMessage(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(110, 245));
    SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(110, 245));
    EXPECT_EQ(sb->m_scroll.Pos, 57);
    EXPECT_EQ(CZVDPlayMObject::GetCapturedScrollBar(), sb);
    Steps(3);  // the press's timer fires into the frame loop and steps nothing
    EXPECT_EQ(sb->m_scroll.Pos, 57);
    SendMessage(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(400, 400));  // released off the bar
    EXPECT_EQ(CZVDPlayMObject::GetCapturedScrollBar(), nullptr);
    EXPECT_EQ(sb->m_nAcceleration, 0);
    Steps(2);
    EXPECT_EQ(BackPixel(c, 100, 100), kBlack);
}

}  // namespace test_objects_general_scrollbar
