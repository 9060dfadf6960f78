// The drawing board: its data and XML keys, the shapes scripts add through the binding,
// the queue of moves, fills and deletions run at the next frame step, the pixels of
// shapes, fills and background on a small back buffer, strokes drawn with the mouse, bad
// input, pictures from files, and a work whose page holds a board played on a control.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <QImage>

#include "docmodel/ObjTypeRegistry.h"
#include "objects/general/drawboard/ZVDDrawPanel.h"
#include "objects/general/drawboard/ZVDPlayMDrawPanel.h"
#include "platform/picture/plbudget.h"
#include "platform/script/budget.h"
#include "platform/win/clock.h"
#include "player/ZVDPlayMCtrlLink.h"
#include "tests/docmodel/xml_fixture.h"
#include "tests/player/pages_fixture.h"
#include "tests/player/script_fixture.h"

namespace test_objects_general_drawboard {

using Gdiplus::ARGB;

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF, kBlack = 0;

// A control with a script binding and a back buffer of 160 by 120.
class BoardCtrl : public scripttest::ScriptCtrl {
public:
    BoardCtrl()
    {
        m_rcView = RECT{0, 0, 160, 120};
        CreateBackBuffer();
    }
    ~BoardCtrl() override { DeleteBackBuffer(); }
    // Pixel (x, y) of the back buffer, 0xRRGGBB.
    uint32_t Pixel(int x, int y) const { return GetBackBuffer()->GetPixel(x, y) & 0xFFFFFFu; }
    void Paint(uint32_t rgb)
    {
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x) GetBackBuffer()->SetPixel(x, y, 0xFF000000u | rgb);
    }
};

struct BoardTest : ::testing::Test {
    zvclock::ScopedManualClock clock{1000};
    BoardCtrl ctrl;
    DWORD now = 0;

    // A board named "板" at the location, shown on the control's page; the board added
    // before gives up the name.
    CZVDPlayMDrawPanel* Add(RECT location = RECT{10, 10, 150, 110}, BOOL transparent = 1, DWORD bk = 0xFFFFFF)
    {
        if (CZVDPlayMObject* before = ctrl.page->FindObject("板")) before->m_pData->name = "旧";
        auto* data = new CZVDDrawPanel;
        data->name = "板";
        data->Location = location;
        data->Transparent = transparent;
        data->BkColor = bk;
        auto* m = static_cast<CZVDPlayMDrawPanel*>(data->CreatePlayModel());
        ctrl.page->AddObject(m);
        m->Reset();
        m->Tick(0);
        m->Tick(0);
        EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_SHOWN);
        return m;
    }
    // One frame: the step, then the drawing with the step's flags.
    DWORD Frame(CZVDPlayMDrawPanel* m)
    {
        now += 30;
        const DWORD flags = m->Tick(now);
        EXPECT_EQ(m->Draw(now, flags), 2);
        return flags;
    }
    // An action called directly with numbers.
    static BOOL Call(CZVDPlayMObject* m, const char* action, std::vector<double> numbers)
    {
        void* args[10] = {};
        for (size_t i = 0; i < numbers.size() && i < 10; ++i) args[i] = &numbers[i];
        return m->ExecuteMethod(action, args);
    }
    void Run(const std::string& chunk) { ASSERT_EQ(ctrl.Run(chunk), LUA40_OK) << chunk; }
    static int Count(CZVDPlayMDrawPanel* m) { return static_cast<int>(m->m_shapes.GetCount()); }
    static std::vector<LONG> Params(CZVDPlayMDrawPanel* m, int n)
    {
        const LONG* v = m->FindShape(n)->pParams->v;
        return std::vector<LONG>(v, v + 6);
    }
};

std::string Rgb(uint32_t c)
{
    char buf[16];
    std::snprintf(buf, sizeof(buf), "%06X", c);
    return buf;
}

// The colour's family: white, black, red, blue, a mix of red and blue, or its hex value.
std::string Family(uint32_t c)
{
    const int r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
    if (r > 200 && g > 200 && b > 200) return "white";
    if (r < 55 && g < 55 && b < 55) return "black";
    if (g < 100 && r > 150 && b < 100) return "red";
    if (g < 100 && b > 150 && r < 100) return "blue";
    if (g < 100 && r >= 60 && b >= 60) return "mix";
    return Rgb(c);
}

// A 24-bit BMP of w by h pixels at 96 dpi, every pixel that colour (0xRRGGBB).
std::string Bmp(int w, int h, uint32_t rgb)
{
    const int stride = (w * 3 + 3) & ~3;
    std::string s(54 + stride * h, '\0');
    auto put = [&](int at, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) s[at + i] = static_cast<char>(v >> (8 * i) & 0xFF);
    };
    s[0] = 'B';
    s[1] = 'M';
    put(2, static_cast<uint32_t>(s.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, static_cast<uint32_t>(w), 4);
    put(22, static_cast<uint32_t>(h), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(38, 3780, 4);
    put(42, 3780, 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) put(54 + y * stride + x * 3, rgb, 3);
    return s;
}

// ---------------------------------------------------------------------------------------

TEST(DrawBoardData, DefaultsTablesAndRegistration)
{
    CZVDDrawPanel d;
    EXPECT_STREQ(d.name, "画板");
    EXPECT_EQ(d.MouseDraw, 0);
    EXPECT_EQ(d.Transparent, 1);
    EXPECT_EQ(d.BkColor, 0x00FFFFFFu);
    EXPECT_EQ(d.GetSupportedEvents(), CZVDObjData().GetSupportedEvents());

    ZVDActionRow* actions = nullptr;
    int count = 0;
    ASSERT_TRUE(d.GetActionTable(&actions, &count));
    ASSERT_EQ(count, 37);
    for (int i = 0; i < ZVD_COMMON_ACTION_COUNT; ++i) EXPECT_STREQ(actions[i].Name, g_ZVDCommonActions[i].Name);
    const struct {
        const char* name;
        const char* caption;
        std::vector<int> types;
    } own[] = {
        {"MoveMetaTo", "移动图元到目标点", {0, 0, 0}},
        {"OffsetMeta", "移动图元", {0, 0, 0}},
        {"DrawLine", "画直线", {0, 0, 0, 0}},
        {"DrawEllipse", "画椭圆", {0, 0, 0, 0}},
        {"DrawCircle", "画圆", {0, 0, 0}},
        {"DrawRect", "画矩形", {0, 0, 0, 0}},
        {"DrawRoundRect", "画圆角矩形", {0, 0, 0, 0, 0, 0}},
        {"DrawArc", "画圆弧", {0, 0, 0, 0, 0, 0}},
        {"DrawPie", "画饼图", {0, 0, 0, 0, 0, 0}},
        {"DrawPixel", "画点", {0, 0, 2}},
        {"DrawImage", "输出图象", {0, 0, 1}},
        {"SetFillColor", "设置填充颜色", {2, 2}},
        {"SetFillMode", "设置填充模式", {0}},
        {"FillMeta", "填充图元", {0}},
        {"SetPenWidth", "设置线宽", {0}},
        {"SetPenColor", "设置画笔颜色", {2}},
        {"SetPenStyle", "设置画笔模式", {0}},
        {"ClearAll", "删除所有图元", {}},
        {"DeleteMeta", "删除指定图元", {0}},
    };
    for (int i = 0; i < 19; ++i) {
        const ZVDActionRow& row = actions[ZVD_COMMON_ACTION_COUNT + i];
        SCOPED_TRACE(own[i].name);
        EXPECT_STREQ(row.Name, own[i].name);
        EXPECT_STREQ(row.Caption, own[i].caption);
        ASSERT_EQ(row.ArgCount, static_cast<int>(own[i].types.size()));
        for (int a = 0; a < row.ArgCount; ++a) EXPECT_EQ(row.ArgTypes[a], own[i].types[a]);
    }
    std::free(actions);

    ZVDPropertyRow* props = nullptr;
    ASSERT_TRUE(d.GetPropertyTable(&props, &count));
    ASSERT_EQ(count, 7);
    for (int i = 0; i < 7; ++i) EXPECT_STREQ(props[i].Name, g_ZVDCommonProperties[i].Name);
    std::free(props);

    EXPECT_EQ(ZVDRegisterDrawBoardTypes(), 1);
    for (CZVDObjData* made : {CreateObjectByStamp("ZAVENTA.drawpanel"), CreateObjectByCLSID(CLSID_ZVDDrawPanel)}) {
        ASSERT_NE(dynamic_cast<CZVDDrawPanel*>(made), nullptr);
        CZVDPlayMObject* model = made->CreatePlayModel();  // owns the data from here
        ASSERT_NE(dynamic_cast<CZVDPlayMDrawPanel*>(model), nullptr);
        EXPECT_EQ(model->m_pData, made);
        EXPECT_EQ(model->Draw(0, 0), 2);  // without a control nothing to draw on
        delete model;
    }
    ZVDRegisterCreateFunction("Zaventa.DrawPanel", nullptr);
}

TEST(DrawBoardData, XmlRoundTrip)
{
    auto doc = xmltest::Parse("<ZaventaObj/>");
    CZVDDrawPanel saved;
    saved.name = "黑板";
    saved.MouseDraw = 1;
    saved.Transparent = 0;
    saved.BkColor = 0x80336699;
    ASSERT_TRUE(saved.SaveXML(xmltest::Root(doc)));
    const std::string xml = xmltest::Xml(xmltest::Root(doc));
    EXPECT_EQ(xmltest::Attr(xmltest::Root(doc), "Stamp"), "Zaventa.DrawPanel");
    EXPECT_EQ(xmltest::Attr(xmltest::Root(doc), "CLSID"), "{D6270206-A8C7-11D6-85D4-00AA006CBFCC}");
    const size_t mouse = xml.find("<MouseDraw>1</MouseDraw>"), transparent = xml.find("<Transparent>0</Transparent>"),
                 colour = xml.find("<BkColor Red=\"153\" Green=\"102\" Blue=\"51\" Alpha=\"128\"/>");
    ASSERT_NE(colour, std::string::npos) << xml;
    EXPECT_LT(mouse, transparent);
    EXPECT_LT(transparent, colour);

    CZVDDrawPanel loaded;
    ASSERT_TRUE(loaded.LoadXML(xmltest::Root(doc)));
    EXPECT_STREQ(loaded.name, "黑板");
    EXPECT_EQ(loaded.MouseDraw, 1);
    EXPECT_EQ(loaded.Transparent, 0);
    EXPECT_EQ(loaded.BkColor, 0x80336699u);

    // The defaults are written too; keys a file leaves out keep what is there.
    CZVDDrawPanel plain;
    auto fresh = xmltest::Parse("<ZaventaObj/>");
    ASSERT_TRUE(plain.SaveXML(xmltest::Root(fresh)));
    EXPECT_NE(xmltest::Xml(xmltest::Root(fresh)).find("<MouseDraw>0</MouseDraw><Transparent>1</Transparent>"),
              std::string::npos);
    auto sparse = xmltest::Parse("<ZaventaObj><Transparent>1</Transparent></ZaventaObj>");
    ASSERT_TRUE(loaded.LoadXML(xmltest::Root(sparse)));
    EXPECT_EQ(loaded.MouseDraw, 1);
    EXPECT_EQ(loaded.Transparent, 1);
    EXPECT_EQ(loaded.BkColor, 0x80336699u);
    EXPECT_FALSE(CZVDDrawPanel().LoadXML(nullptr));
    EXPECT_FALSE(CZVDDrawPanel().SaveXML(nullptr));
}

TEST_F(BoardTest, ScriptColoursAndPenSettings)
{
    // alpha = 255 - the top byte: colours made by RGB are opaque.
    const struct {
        double in;
        ARGB out;
    } colours[] = {{255, 0xFFFF0000}, {0x00FF00, 0xFF00FF00}, {0x123456, 0xFF563412}, {double(0x80FF0000u), 0x7F0000FF},
                   {double(0xFF000000u), 0x00000000}, {-1, 0x00FFFFFF}, {std::nan(""), 0xFF000000}, {1e300, 0xFF000000},
                   {4294967296.0 + 255, 0xFFFF0000}};
    for (const auto& c : colours) EXPECT_EQ(CZVDPlayMDrawPanel::ScriptColorToARGB(c.in), c.out) << c.in;

    CZVDPlayMDrawPanel* m = Add();
    EXPECT_EQ(m->m_nPenWidth, 1);
    EXPECT_EQ(m->m_argbPen, 0xFF000000u);
    const struct {
        const char* call;
        int width, style;
    } pens[] = {{"SetPenStyle', 3", 1, 3},  {"SetPenWidth', 0", 1, 3},   {"SetPenWidth', 500", 100, 3},
                {"SetPenWidth', 7.9", 7, 3}, {"SetPenStyle', 7", 7, 0},   {"SetPenStyle', 4", 7, 4},
                {"SetPenStyle', -1", 7, 0},  {"SetPenWidth', -1e300", 1, 0}};
    for (const auto& p : pens) {
        Run(std::string("ExecObjMethod('板', '") + p.call + ")");
        EXPECT_EQ(m->m_nPenWidth, p.width) << p.call;
        EXPECT_EQ(m->m_nPenStyle, p.style) << p.call;
    }

    // Pen settings take effect at once, for the shapes added afterwards.
    Run("ExecObjMethod('板', 'DrawLine', 0, 0, 5, 5)"
        "ExecObjMethod('板', 'SetPenColor', RGB(0, 0, 255)); ExecObjMethod('板', 'SetPenWidth', 3)"
        "ExecObjMethod('板', 'SetPenStyle', 2); ExecObjMethod('板', 'DrawLine', 0, 0, 5, 5)");
    Gdiplus::Color c;
    m->FindShape(0)->pPen->GetColor(&c);
    EXPECT_EQ(c.GetValue(), 0xFF000000u);
    EXPECT_EQ(m->FindShape(0)->pPen->GetWidth(), 1.0f);
    m->FindShape(1)->pPen->GetColor(&c);
    EXPECT_EQ(c.GetValue(), 0xFF0000FFu);
    EXPECT_EQ(m->FindShape(1)->pPen->GetWidth(), 3.0f);
    EXPECT_EQ(m->FindShape(1)->pPen->GetDashStyle(), Gdiplus::DashStyleDot);
}

TEST_F(BoardTest, DrawActionsAddShapesAtOnce)
{
    CZVDPlayMDrawPanel* m = Add();
    m->m_dwPendingFlags = 0;
    Run("ExecObjMethod('板', 'DrawLine', 1, 2, 3.9, -4.9)");
    EXPECT_EQ(Call(m, "drawELLIPSE", {5, 6, 7, 8}), 1);  // any case
    Run("ExecObjMethod('板', 'DrawCircle', 50, 40, 10)"
        "ExecObjMethod('板', 'DrawRect', 9, 10, 11, 12)"
        "ExecObjMethod('板', 'DrawRoundRect', 1, 2, 30, 40, 5, 6)"
        "ExecObjMethod('板', 'DrawArc', 1, 2, 3, 4, 12.5, -90.25)"
        "ExecObjMethod('板', 'DrawPie', 5, 6, 7, 8, 45, 90)"
        "ExecObjMethod('板', 'DrawPixel', 7, 8, RGB(1, 2, 3) + 16777216 * 9)");
    EXPECT_EQ(m->m_dwPendingFlags & ZVD_DRAW_DIRTY, ZVD_DRAW_DIRTY);
    ASSERT_EQ(Count(m), 8);
    const struct {
        int kind;
        std::vector<LONG> v;
        bool pen;
    } expected[] = {
        {DRAWPANEL_LINE, {1, 2, 3, -4, 0, 0}, true},       {DRAWPANEL_ELLIPSE, {5, 6, 7, 8, 0, 0}, true},
        {DRAWPANEL_CIRCLE, {40, 30, 20, 20, 0, 0}, true},  {DRAWPANEL_RECTANGLE, {9, 10, 11, 12, 0, 0}, true},
        {DRAWPANEL_ROUNDRECT, {1, 2, 30, 40, 5, 6}, true}, {DRAWPANEL_ARC, {1, 2, 3, 4, 0, 0}, true},
        {DRAWPANEL_PIE, {5, 6, 7, 8, 0, 0}, true},         {DRAWPANEL_PIXEL, {7, 8, 0, 0, 0, 0}, false},
    };
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const _PlayList* s = m->FindShape(i);
        EXPECT_EQ(s->kind, expected[i].kind);
        EXPECT_EQ(Params(m, i), expected[i].v);
        EXPECT_EQ(s->pPen != nullptr, expected[i].pen);
        EXPECT_EQ(s->pFill, nullptr);
        EXPECT_EQ(s->nDrawCount, 0);
    }
    EXPECT_EQ(m->FindShape(5)->pParams->startAngle, 12.5f);
    EXPECT_EQ(m->FindShape(5)->pParams->sweepAngle, -90.25f);
    EXPECT_EQ(m->FindShape(7)->pParams->colour, 0x09030201u);
    EXPECT_TRUE(m->m_cmds.IsEmpty());

    // The common actions come first and keep their own rules; unknown names answer 0.
    EXPECT_EQ(m->ExecuteMethod("Hide", nullptr), 1);
    EXPECT_EQ(m->m_bVisible, 0);
    EXPECT_EQ(m->ExecuteMethod("DrawNothing", nullptr), 0);
    EXPECT_EQ(m->ExecuteMethod("ClearAll", nullptr), 1);
}

TEST_F(BoardTest, QueuedCommandsRunAtTheNextStepWhileShownAndRunning)
{
    CZVDPlayMDrawPanel* m = Add();
    // A line cleared in the same script is drawn for one frame.
    Run("ExecObjMethod('板', 'DrawLine', 0, 0, 50, 50); ExecObjMethod('板', 'ClearAll')");
    EXPECT_EQ(Frame(m) & ZVD_DRAW_MOVED, 0u);
    ASSERT_EQ(Count(m), 1);
    EXPECT_EQ(m->FindShape(0)->nDrawCount, 1);
    EXPECT_EQ(Frame(m) & (ZVD_DRAW_DIRTY | ZVD_DRAW_MOVED), ZVD_DRAW_DIRTY | ZVD_DRAW_MOVED);
    EXPECT_EQ(Count(m), 0);
    EXPECT_TRUE(m->m_cmds.IsEmpty());

    // A clear deletes only the shapes there were when it was called.
    Run("ExecObjMethod('板', 'DrawRect', 0, 0, 5, 5); ExecObjMethod('板', 'DrawRect', 1, 1, 5, 5)");
    Frame(m);
    Run("ExecObjMethod('板', 'ClearAll'); ExecObjMethod('板', 'DrawRect', 2, 2, 5, 5)");
    Frame(m);
    ASSERT_EQ(Count(m), 1);
    EXPECT_EQ(Params(m, 0)[0], 2);

    // A clear on an empty board, or whose shapes were deleted first, is dropped: it never
    // takes shapes made later.
    Run("ExecObjMethod('板', 'DeleteMeta', 0); ExecObjMethod('板', 'ClearAll')");
    Frame(m);
    Run("ExecObjMethod('板', 'ClearAll'); ExecObjMethod('板', 'DrawRect', 3, 3, 5, 5)");
    Run("ExecObjMethod('板', 'DrawRect', 4, 4, 5, 5); ExecObjMethod('板', 'ClearAll')"
        "ExecObjMethod('板', 'DeleteMeta', 1)");
    Frame(m);
    Frame(m);
    EXPECT_EQ(Count(m), 1);
    EXPECT_TRUE(m->m_cmds.IsEmpty());

    // Nothing runs while the board waits, or while its clock is paused.
    Run("ExecObjMethod('板', 'DeleteMeta', 0)");
    m->TogglePause();
    Frame(m);
    EXPECT_EQ(Count(m), 1);
    m->TogglePause();
    m->m_nEffectState = ZVD_EFFECT_WAITING;
    m->m_bVisible = 0;
    Frame(m);
    EXPECT_EQ(Count(m), 1);
    m->EnterOrExit(0);
    Frame(m);
    Frame(m);
    EXPECT_EQ(Count(m), 0);

    // Indexes outside the list do nothing and leave the queue.
    Run("ExecObjMethod('板', 'DrawRect', 0, 0, 5, 5)");
    for (const char* n : {"-1", "1", "1e12", "-1e12"})
        Run(std::string("ExecObjMethod('板', 'DeleteMeta', ") + n + "); ExecObjMethod('板', 'FillMeta', " + n +
            "); ExecObjMethod('板', 'MoveMetaTo', " + n + ", 9, 9)"
            "ExecObjMethod('板', 'OffsetMeta', " + n + ", 9, 9)");
    EXPECT_EQ(Frame(m) & ZVD_DRAW_MOVED, 0u);
    EXPECT_TRUE(m->m_cmds.IsEmpty());
    EXPECT_EQ(Params(m, 0), (std::vector<LONG>{0, 0, 5, 5, 0, 0}));
    EXPECT_EQ(m->FindShape(0)->pFill, nullptr);

    // Fill settings queue in order with the fill: the fill uses the colours set before it.
    Run("ExecObjMethod('板', 'SetFillMode', 1); ExecObjMethod('板', 'SetFillColor', RGB(0, 255, 0), 0)"
        "ExecObjMethod('板', 'FillMeta', 0); ExecObjMethod('板', 'SetFillColor', RGB(255, 0, 0), 0)");
    EXPECT_EQ(m->m_nFillMode, 0);
    Frame(m);
    auto* solid = dynamic_cast<Gdiplus::SolidBrush*>(m->FindShape(0)->pFill);
    ASSERT_NE(solid, nullptr);
    Gdiplus::Color c;
    solid->GetColor(&c);
    EXPECT_EQ(c.GetValue(), 0xFF00FF00u);
    EXPECT_EQ(m->m_argbFill1, 0xFFFF0000u);
    EXPECT_EQ(m->m_argbFill2, 0xFF000000u);
    EXPECT_EQ(m->m_argbFill3, 0xFFFFFFFFu);
}

TEST_F(BoardTest, MoveAndOffsetEveryKind)
{
    CZVDPlayMDrawPanel* m = Add();
    Run("ExecObjMethod('板', 'DrawLine', 30, 40, 10, 20)"
        "ExecObjMethod('板', 'DrawEllipse', 5, 6, 7, 8)"
        "ExecObjMethod('板', 'DrawRect', 5, 6, 7, 8)"
        "ExecObjMethod('板', 'DrawCircle', 50, 40, 11)"
        "ExecObjMethod('板', 'DrawRoundRect', 1, 2, 30, 40, 5, 6)"
        "ExecObjMethod('板', 'DrawArc', 5, 6, 7, 8, 0, 90)"
        "ExecObjMethod('板', 'DrawPie', 5, 6, 7, 8, 0, 90)"
        "ExecObjMethod('板', 'DrawPixel', 5, 6, 0)"
        "ExecObjMethod('板', 'DrawImage', 5, 6, '')"
        "ExecObjMethod('板', 'SetFillMode', 1)");
    m->OnEvent(ZVD_INPUT_BOTHBUTTONS, nullptr);  // no stroke without a point
    m->GetPanelData()->MouseDraw = 1;
    POINT at{60, 70};
    ASSERT_TRUE(m->OnEvent(ZVD_INPUT_BOTHBUTTONS, &at));  // shape 9: a stroke at (50, 60)
    Frame(m);
    for (int n = 0; n < 10; ++n) Run("ExecObjMethod('板', 'FillMeta', " + std::to_string(n) + ")");
    Frame(m);
    for (int n = 0; n < 10; ++n) Run("ExecObjMethod('板', 'OffsetMeta', " + std::to_string(n) + ", 3, -2)");
    EXPECT_EQ(Frame(m) & ZVD_DRAW_MOVED, ZVD_DRAW_MOVED);
    const struct {
        std::vector<LONG> v;
        float moveX, moveY;
    } offset[] = {
        {{33, 38, 13, 18, 0, 0}, 0, 0},  {{8, 4, 7, 8, 0, 0}, 3, -2},    {{8, 4, 7, 8, 0, 0}, 3, -2},
        {{42, 27, 22, 22, 0, 0}, 3, -2}, {{4, 0, 33, 38, 5, 6}, 3, -2},  {{8, 4, 7, 8, 0, 0}, 3, -2},
        {{8, 4, 7, 8, 0, 0}, 3, -2},     {{8, 4, 0, 0, 0, 0}, 0, 0},     {{8, 4, 0, 0, 0, 0}, 0, 0},
        {{0, 0, 0, 0, 0, 0}, 0, 0},
    };
    for (int n = 0; n < 10; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(Params(m, n), offset[n].v);
        EXPECT_EQ(m->FindShape(n)->fMoveX, offset[n].moveX);
        EXPECT_EQ(m->FindShape(n)->fMoveY, offset[n].moveY);
    }
    ASSERT_EQ(m->FindShape(9)->pParams->points.size(), 1u);
    EXPECT_EQ(m->FindShape(9)->pParams->points[0].x, 50);
    EXPECT_EQ(m->FindShape(9)->pParams->points[0].y, 60);

    // Moving to a point puts the top-left there (circles: the centre); the fill follows by
    // the distance from where it was made. Coordinates wrap to 16 bits.
    for (int n = 0; n < 10; ++n) Run("ExecObjMethod('板', 'MoveMetaTo', " + std::to_string(n) + ", 100, 40000)");
    Frame(m);
    const LONG y = 40000 - 65536;
    const struct {
        std::vector<LONG> v;
        float moveX, moveY;
    } moved[] = {
        {{120, y + 20, 100, y, 0, 0}, 0, 0},          {{100, y, 7, 8, 0, 0}, 95, y - 6.0f},
        {{100, y, 7, 8, 0, 0}, 95, y - 6.0f},         {{89, y - 11, 22, 22, 0, 0}, 50, y - 40.0f},
        {{100, y, 129, y + 38, 5, 6}, 99, y - 2.0f},  {{100, y, 7, 8, 0, 0}, 92, y - 10.0f},
        {{100, y, 7, 8, 0, 0}, 92, y - 10.0f},        {{100, y, 0, 0, 0, 0}, 0, 0},
        {{100, y, 0, 0, 0, 0}, 0, 0},                 {{0, 0, 0, 0, 0, 0}, 0, 0},
    };
    for (int n = 0; n < 10; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(Params(m, n), moved[n].v);
        EXPECT_EQ(m->FindShape(n)->fMoveX, moved[n].moveX);
        EXPECT_EQ(m->FindShape(n)->fMoveY, moved[n].moveY);
    }
    // The bounds of the fills, for the movements above: a quarter arc's are its quarter's.
    EXPECT_EQ(m->FindShape(3)->nBoundsX, 39);
    EXPECT_EQ(m->FindShape(3)->nBoundsY, 29);
    EXPECT_EQ(m->FindShape(5)->nBoundsX, 8);
    EXPECT_EQ(m->FindShape(5)->nBoundsY, 10);
}

TEST_F(BoardTest, PixelsOfBackgroundShapesAndPixels)
{
    // An opaque board fills its rectangle with BkColor (its alpha byte unused) and is drawn
    // in the first pass; a transparent one needs what lies beneath.
    CZVDPlayMDrawPanel* opaque = Add(RECT{10, 10, 60, 50}, 0, 0x00112233 | 0x7F000000);
    EXPECT_EQ(opaque->GetDrawFlags(), static_cast<DWORD>(ZVD_DRAW_VISIBLE));
    ctrl.Paint(kWhite);
    Run("ExecObjMethod('板', 'SetPenColor', RGB(255, 0, 0)); ExecObjMethod('板', 'DrawRect', 10, 10, 20, 10)"
        "ExecObjMethod('板', 'DrawPixel', 2, 3, RGB(0, 0, 255) + 16777216 * 255)"
        "ExecObjMethod('板', 'DrawRect', 5, 25, 10, 10); ExecObjMethod('板', 'SetFillMode', 1)"
        "ExecObjMethod('板', 'SetFillColor', RGB(0, 255, 0), 0); ExecObjMethod('板', 'FillMeta', 2)");
    Frame(opaque);
    // Smoothed, the rectangle's edges run through the middle of its edge pixels.
    EXPECT_EQ(Rgb(ctrl.Pixel(9, 30)), Rgb(kWhite));
    EXPECT_EQ(Rgb(ctrl.Pixel(10, 30)), "999088");
    EXPECT_EQ(Rgb(ctrl.Pixel(11, 11)), "332211");
    EXPECT_EQ(Rgb(ctrl.Pixel(58, 48)), "332211");
    EXPECT_EQ(Rgb(ctrl.Pixel(59, 30)), "332211");
    EXPECT_EQ(Rgb(ctrl.Pixel(60, 30)), "999088");
    EXPECT_EQ(Rgb(ctrl.Pixel(61, 30)), Rgb(kWhite));
    // The pixel: its colour's low 24 bits, at the board's position.
    EXPECT_EQ(Rgb(ctrl.Pixel(12, 13)), Rgb(kBlue));
    // The outlined rectangle (20, 20)-(40, 30): its edges in the pen's colour, inside the background.
    for (const POINT p : {POINT{20, 20}, POINT{30, 20}, POINT{40, 25}, POINT{30, 30}, POINT{20, 25}})
        EXPECT_EQ(Family(ctrl.Pixel(p.x, p.y)), "red") << p.x << "," << p.y;
    EXPECT_EQ(Rgb(ctrl.Pixel(30, 25)), "332211");
    // The filled one (15, 35)-(25, 45) is filled, not outlined.
    EXPECT_EQ(Rgb(ctrl.Pixel(20, 40)), Rgb(kGreen));
    EXPECT_EQ(Rgb(ctrl.Pixel(16, 36)), Rgb(kGreen));

    // A transparent board draws only its shapes.
    CZVDPlayMDrawPanel* clear = Add(RECT{70, 10, 150, 110});
    EXPECT_EQ(clear->GetDrawFlags(), static_cast<DWORD>(ZVD_DRAW_VISIBLE | ZVD_DRAW_NEEDS_BENEATH));
    ctrl.Paint(kWhite);
    ASSERT_TRUE(Call(clear, "DrawPixel", {1, 1, 0}));
    Frame(clear);
    EXPECT_EQ(Rgb(ctrl.Pixel(71, 11)), Rgb(kBlack));
    EXPECT_EQ(Rgb(ctrl.Pixel(72, 12)), Rgb(kWhite));
    clear->m_bVisible = 0;
    EXPECT_EQ(clear->GetDrawFlags(), static_cast<DWORD>(ZVD_DRAW_HIDDEN | ZVD_DRAW_NEEDS_BENEATH));
    // The whole rectangle catches the mouse, shown or not.
    EXPECT_TRUE(clear->HitTest(70, 10));
    EXPECT_FALSE(clear->HitTest(150, 110));
}

TEST_F(BoardTest, FillModesGiveTheirColours)
{
    // A 100 by 60 rectangle at (30, 30) of the buffer; colour 1 red, colour 2 blue, 3 white.
    // Sampled left, in the centre, right and near the top.
    const struct {
        int mode;
        const char *left, *centre, *right, *top;
    } modes[] = {
        {1, "red", "red", "red", "red"},      {2, "blue", "", "red", "blue"},    {3, "red", "mix", "blue", "red"},
        {4, "mix", "mix", "mix", "red"},      {5, "red", "mix", "blue", "red"},     {6, "blue", "mix", "red", "mix"},
        {7, "blue", "red", "blue", "blue"},   {8, "red", "white", "red", "red"},    {9, "blue", "red", "blue", "blue"},
        {10, "black", "red", "black", "black"},
        {11, "white", "red", "white", "white"},
        {0, "white", "white", "white", "white"},
        {12, "white", "white", "white", "white"},
    };
    for (const auto& c : modes) {
        SCOPED_TRACE(c.mode);
        CZVDPlayMDrawPanel* m = Add(RECT{0, 0, 160, 120});
        m->m_argbPen = 0xFFFFFFFF;
        ctrl.Paint(kWhite);
        Run("ExecObjMethod('板', 'DrawRect', 30, 30, 100, 60); ExecObjMethod('板', 'SetFillMode', " +
            std::to_string(c.mode) + "); ExecObjMethod('板', 'SetFillColor', RGB(255, 0, 0), RGB(0, 0, 255))" +
            "ExecObjMethod('板', 'FillMeta', 0)");
        Frame(m);
        EXPECT_EQ(Family(ctrl.Pixel(32, 60)), c.left);
        if (*c.centre) {  // the angular fill has no colour of its own there
            EXPECT_EQ(Family(ctrl.Pixel(80, 60)), c.centre);
        }
        EXPECT_EQ(Family(ctrl.Pixel(128, 60)), c.right);
        EXPECT_EQ(Family(ctrl.Pixel(40, 32)), c.top);
        EXPECT_EQ(Rgb(ctrl.Pixel(20, 20)), Rgb(kWhite));
        EXPECT_EQ(m->FindShape(0)->pFill != nullptr, c.mode >= 1 && c.mode <= 11);
    }

    // A gradient fill moves with its shape, by offset and to a point.
    CZVDPlayMDrawPanel* m = static_cast<CZVDPlayMDrawPanel*>(ctrl.page->FindObject("板"));
    Run("ExecObjMethod('板', 'SetFillMode', 3); ExecObjMethod('板', 'FillMeta', 0)");
    Frame(m);
    for (const char* move : {"'OffsetMeta', 0, -25, 10", "'MoveMetaTo', 0, 55, 5"}) {
        SCOPED_TRACE(move);
        Run(std::string("ExecObjMethod('板', ") + move + ")");
        ctrl.Paint(kWhite);
        Frame(m);
        const int x = Params(m, 0)[0], y = Params(m, 0)[1];
        EXPECT_EQ(Family(ctrl.Pixel(x + 2, y + 30)), "red");
        EXPECT_EQ(Family(ctrl.Pixel(x + 98, y + 30)), "blue");
        EXPECT_EQ(Rgb(ctrl.Pixel(x - 3, y + 30)), Rgb(kWhite));
    }
    // So does the board itself.
    Call(m, "OffsetX", {-20});
    ctrl.Paint(kWhite);
    Frame(m);
    EXPECT_EQ(Family(ctrl.Pixel(55 - 20 + 2, 35)), "red");
    EXPECT_EQ(Family(ctrl.Pixel(55 - 20 + 98, 35)), "blue");
}

TEST_F(BoardTest, MouseStrokes)
{
    CZVDPlayMDrawPanel* m = Add(RECT{10, 10, 150, 110});
    POINT p{30, 40};
    // Without MouseDraw the chord is the base's.
    EXPECT_FALSE(m->OnEvent(ZVD_INPUT_BOTHBUTTONS, &p));
    EXPECT_EQ(Count(m), 0);

    m->GetPanelData()->MouseDraw = 1;
    const HCURSOR arrow = m->GetCursor();
    Run("ExecObjMethod('板', 'SetPenColor', RGB(255, 0, 0)); ExecObjMethod('板', 'SetPenWidth', 3)"
        "ExecObjMethod('板', 'SetPenStyle', 1)");
    EXPECT_TRUE(m->OnEvent(ZVD_INPUT_BOTHBUTTONS, &p));
    EXPECT_TRUE(m->m_bStroking);
    EXPECT_EQ(m->GetCursor(), PlayMLoadModuleCursor(211));
    EXPECT_NE(m->GetCursor(), arrow);
    ASSERT_EQ(Count(m), 1);
    const _PlayList& stroke = *m->FindShape(0);
    EXPECT_EQ(stroke.kind, DRAWPANEL_STROKE);
    EXPECT_EQ(stroke.nPointCount, 1);
    EXPECT_EQ(stroke.nPointCapacity, 20);
    EXPECT_EQ(stroke.pPen->GetDashStyle(), Gdiplus::DashStyleSolid);
    EXPECT_EQ(stroke.pPen->GetWidth(), 3.0f);

    // A line of 45 moves (the mouse keys ride in the high bits): capacity in steps of 20.
    m->m_dwPendingFlags = 0;
    for (int i = 1; i <= 45; ++i) {
        POINT q{30 + 2 * i, 40};
        EXPECT_TRUE(m->OnEvent(ZVD_INPUT_MOUSEMOVE | (MK_LBUTTON | MK_RBUTTON) << 16, &q));
    }
    EXPECT_EQ(m->m_dwPendingFlags, static_cast<DWORD>(ZVD_DRAW_DIRTY));
    EXPECT_EQ(stroke.nPointCount, 46);
    EXPECT_EQ(stroke.nPointCapacity, 60);
    EXPECT_EQ(stroke.pParams->points.back().x, 110);
    EXPECT_EQ(stroke.pParams->points.back().y, 30);
    // Drawn at the board's position, relative to its Location.
    ctrl.Paint(kWhite);
    Frame(m);
    EXPECT_EQ(Family(ctrl.Pixel(70, 40)), "red");
    EXPECT_EQ(Rgb(ctrl.Pixel(70, 45)), Rgb(kWhite));

    // The release ends it; moves and releases then go to the base.
    EXPECT_TRUE(m->OnEvent(ZVD_INPUT_LBUTTONUP, &p));
    EXPECT_FALSE(m->m_bStroking);
    EXPECT_EQ(m->GetCursor(), arrow);
    EXPECT_FALSE(m->OnEvent(ZVD_INPUT_MOUSEMOVE, &p));
    EXPECT_FALSE(m->OnEvent(ZVD_INPUT_LBUTTONUP, &p));
    EXPECT_EQ(stroke.nPointCount, 46);

    // A stroke deleted while drawn: moves go to the last stroke left, or nowhere.
    EXPECT_TRUE(m->OnEvent(ZVD_INPUT_BOTHBUTTONS, &p));
    Run("ExecObjMethod('板', 'DrawLine', 0, 0, 1, 1); ExecObjMethod('板', 'DeleteMeta', 1)");
    Frame(m);
    POINT q{31, 41};
    EXPECT_TRUE(m->OnEvent(ZVD_INPUT_MOUSEMOVE, &q));
    EXPECT_EQ(m->FindShape(0)->nPointCount, 47);
    Run("ExecObjMethod('板', 'ClearAll')");
    Frame(m);
    EXPECT_EQ(Count(m), 0);
    EXPECT_TRUE(m->OnEvent(ZVD_INPUT_MOUSEMOVE, &q));
    EXPECT_EQ(Count(m), 0);
}

TEST_F(BoardTest, BadInputNeverCrashes)
{
    CZVDPlayMDrawPanel* m = Add(RECT{0, 0, 160, 120});
    ctrl.Paint(kWhite);
    // Missing arguments count as 0; no string is no picture.
    static const char* const kActions[] = {"MoveMetaTo",  "OffsetMeta",   "DrawLine",     "DrawEllipse", "DrawCircle",
                                           "DrawRect",    "DrawRoundRect", "DrawArc",     "DrawPie",     "DrawPixel",
                                           "DrawImage",   "SetFillColor",  "SetFillMode", "FillMeta",    "SetPenWidth",
                                           "SetPenColor", "SetPenStyle",   "ClearAll",    "DeleteMeta"};
    void* none[10] = {};
    for (const char* a : kActions) {
        EXPECT_EQ(m->ExecuteMethod(a, nullptr), 1) << a;
        EXPECT_EQ(m->ExecuteMethod(a, none), 1) << a;
    }
    Frame(m);
    Frame(m);
    // Numbers beyond the int range, NaN and infinities; shapes beyond every edge; a texture
    // fill of a shape far larger than any board; every fill mode on every kind.
    for (const std::string n : {"1e300", "-1e300", "0/0", "1/0", "2147483647", "-2147483648"}) {
        const std::string all = n + ", " + n + ", " + n + ", " + n + ", " + n + ", " + n;
        for (const char* a :
             {"DrawLine", "DrawEllipse", "DrawRect", "DrawRoundRect", "DrawArc", "DrawPie", "DrawCircle", "DrawPixel"})
            Run(std::string("ExecObjMethod('板', '") + a + "', " + all + ")");
        Run("ExecObjMethod('板', 'DrawImage', " + n + ", " + n + ", '/nonexistent/a.png')"
            "ExecObjMethod('板', 'OffsetMeta', 0, " + n + ", " + n + ")");
    }
    Run("ExecObjMethod('板', 'DrawRect', 0, 0, 30000, 30000); ExecObjMethod('板', 'DrawRect', 5, 5, 0, 0)");
    Frame(m);
    const int shapes = Count(m);
    EXPECT_EQ(shapes, 56);
    for (int mode = 0; mode <= 12; ++mode) {
        Run("ExecObjMethod('板', 'SetFillMode', " + std::to_string(mode) + ")");
        for (int n = 0; n < shapes; ++n) Run("ExecObjMethod('板', 'FillMeta', " + std::to_string(n) + ")");
        Frame(m);
    }
    // A texture for a shape far larger than any board is not made: the fill goes.
    const std::string huge = std::to_string(shapes - 2);
    Run("ExecObjMethod('板', 'SetFillMode', 1); ExecObjMethod('板', 'FillMeta', " + huge + ")");
    Frame(m);
    EXPECT_NE(m->FindShape(shapes - 2)->pFill, nullptr);
    Run("ExecObjMethod('板', 'SetFillMode', 2); ExecObjMethod('板', 'FillMeta', " + huge + ")");
    Frame(m);
    EXPECT_EQ(m->FindShape(shapes - 2)->pFill, nullptr);
    EXPECT_EQ(Count(m), shapes);
    Run("ExecObjMethod('板', 'ClearAll')");
    Frame(m);
    EXPECT_EQ(Count(m), 0);
}

TEST_F(BoardTest, PicturesFromTheWorksFolder)
{
    pagestest::TempFolder dir;
    std::ofstream(dir.Path() + "/Pic.bmp", std::ios::binary) << Bmp(4, 3, kGreen);
    std::ofstream(dir.Path() + "/bad.bmp", std::ios::binary) << "not a picture";
    ctrl.SetWork(dir.Path() + "/w.xzv");
    CZVDPlayMDrawPanel* m = Add(RECT{10, 10, 150, 110});
    ctrl.Paint(kWhite);
    // Through the work's path resolution: relative to the work, names in any case.
    Run("ExecObjMethod('板', 'DrawImage', 5, 6, 'pic.BMP'); ExecObjMethod('板', 'DrawImage', 20, 6, 'bad.bmp')"
        "ExecObjMethod('板', 'DrawImage', 30, 6, './Pic.bmp')");
    ASSERT_EQ(Count(m), 3);
    EXPECT_NE(m->FindShape(0)->pParams->pImage, nullptr);
    Frame(m);
    // At its natural size: 3780 pixels a metre is a hair over 96 dpi.
    EXPECT_EQ(Rgb(ctrl.Pixel(15, 16)), Rgb(kGreen));
    EXPECT_TRUE(pagestest::Near(ctrl.Pixel(18, 18), kGreen, 2)) << Rgb(ctrl.Pixel(18, 18));
    EXPECT_EQ(Rgb(ctrl.Pixel(19, 18)), Rgb(kWhite));
    EXPECT_EQ(Rgb(ctrl.Pixel(18, 19)), Rgb(kWhite));
    EXPECT_EQ(Rgb(ctrl.Pixel(30, 16)), Rgb(kWhite));  // the file that is no picture draws nothing
    EXPECT_EQ(Rgb(ctrl.Pixel(40, 16)), Rgb(kGreen));
    // Pictures move like pixels.
    Run("ExecObjMethod('板', 'MoveMetaTo', 0, 100, 80)");
    ctrl.Paint(kWhite);
    Frame(m);
    EXPECT_EQ(Rgb(ctrl.Pixel(110, 90)), Rgb(kGreen));
    EXPECT_EQ(Rgb(ctrl.Pixel(15, 16)), Rgb(kWhite));

    // A work from the network reaches no file of this machine.
    ctrl.SetWork("http://127.0.0.1:9/w.xzv");
    Run("ExecObjMethod('板', 'DrawImage', 5, 6, '" + dir.Path() + "/Pic.bmp')");
    ASSERT_EQ(Count(m), 4);
    EXPECT_EQ(m->FindShape(3)->pParams->pImage, nullptr);
}

// ---------------------------------------------------------------------------------------
// A work played on a control: the page loads the board, a script draws on it and the
// mouse draws a stroke through the control's input.

class BoardPagesTest : public pagestest::PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        ASSERT_EQ(ZVDRegisterDrawBoardTypes(), 1);
    }
    void TearDown() override
    {
        PagesTest::TearDown();
        ZVDRegisterCreateFunction("Zaventa.DrawPanel", nullptr);
    }
    pagestest::TempFolder dir_;
};

TEST_F(BoardPagesTest, PageLoadsTheBoardAndTheMouseDrawsOnIt)
{
    // A work of 400 by 300 in a 400 by 300 window; the board at (100, 50)-(300, 250).
    const std::string board =
        "<ZaventaObj Stamp=\"Zaventa.DrawPanel\" name=\"画板1\"><Location Left=\"100\" Top=\"50\" Right=\"300\" "
        "Bottom=\"250\"/><MouseDraw>1</MouseDraw><Transparent>0</Transparent>"
        "<BkColor Red=\"0\" Green=\"0\" Blue=\"255\" Alpha=\"255\"/>"
        "<SimpleEvent Seq=\"4\"><Script>ExecObjMethod('画板1', 'SetPenColor', RGB(0, 255, 0));"
        "ExecObjMethod('画板1', 'DrawRect', 10, 10, 20, 20); ExecObjMethod('画板1', 'SetFillMode', 1);"
        "ExecObjMethod('画板1', 'SetFillColor', RGB(255, 255, 0), 0); ExecObjMethod('画板1', 'FillMeta', 0);"
        "ExecObjMethod('画板1', 'SetPenColor', RGB(255, 0, 0)); ExecObjMethod('画板1', 'SetPenWidth', 3)"
        "</Script></SimpleEvent></ZaventaObj>";
    pagestest::PagesCtrl* c = NewControl(RECT{0, 0, 400, 300});
    const std::string path = dir_.WriteWork(
        "w.xzv", pagestest::WorkXml({{"P", pagestest::SolidBackground(255, 255, 255), board}}, "",
                                    " ScreenWidth=\"400\" ScreenHeight=\"300\""));
    Open(c, path);
    Steps(4);
    ASSERT_NE(dynamic_cast<CZVDPlayMDrawPanel*>(c->FindObject("画板1")), nullptr);
    EXPECT_EQ(BackPixel(c, 99, 60), kWhite);
    EXPECT_EQ(BackPixel(c, 101, 51), kBlue);
    EXPECT_EQ(BackPixel(c, 298, 248), kBlue);
    EXPECT_EQ(BackPixel(c, 120, 70), 0xFFFF00u);  // the filled rectangle at (110, 60)-(130, 80)

    // The right button pressed while the left is held starts a stroke; moves draw it; the
    // release ends it.
    HWND hwnd = nullptr;
    ASSERT_EQ(c->GetWindow(&hwnd), S_OK);
    SendMessage(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(150, 150));  // the pointer enters the board
    SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(150, 150));
    SendMessage(hwnd, WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, MAKELPARAM(150, 150));
    for (int x = 152; x <= 250; x += 2) SendMessage(hwnd, WM_MOUSEMOVE, MK_LBUTTON | MK_RBUTTON, MAKELPARAM(x, 150));
    SendMessage(hwnd, WM_LBUTTONUP, MK_RBUTTON, MAKELPARAM(250, 150));
    auto* m = static_cast<CZVDPlayMDrawPanel*>(c->FindObject("画板1"));
    EXPECT_FALSE(m->m_bStroking);
    ASSERT_EQ(m->m_shapes.GetCount(), 2);
    EXPECT_EQ(m->FindShape(1)->nPointCount, 51);
    Steps(2);
    EXPECT_TRUE(pagestest::Near(BackPixel(c, 200, 150), kRed, 40)) << std::hex << BackPixel(c, 200, 150);
    EXPECT_EQ(BackPixel(c, 200, 160), kBlue);
}

// A hostile work: a page draws lines without end, the next draws a picture of 4096 by 4096
// pixels (a small file) forty times. The line script is stopped by its budget with the
// shapes it drew inside the work's memory budget, frames go on from the board's canvas,
// the picture is read once, and the last page's script runs.
TEST_F(BoardPagesTest, ScriptsThatDrawWithoutEndStayInTheWorksBudgets)
{
    QImage big(4096, 4096, QImage::Format_RGB32);
    big.fill(QColor(0x20, 0xA0, 0x40));
    ASSERT_TRUE(big.save(QString::fromStdString(dir_.Path() + u8"/大图.png"), "PNG", 0));
    const std::string board =
        "<ZaventaObj Stamp=\"Zaventa.DrawPanel\" name=\"画板\"><Location Left=\"100\" Top=\"50\" Right=\"700\" "
        "Bottom=\"550\"/><Transparent>0</Transparent><BkColor Red=\"255\" Green=\"255\" Blue=\"255\" "
        "Alpha=\"255\"/></ZaventaObj>";
    const auto enter = [](const std::string& script) {
        return "<SimpleEventMap>64</SimpleEventMap><SimpleEvent Seq=\"6\"><Script>" + script + "</Script></SimpleEvent>";
    };
    const std::vector<pagestest::PageSpec> pages = {
        {"起点", "", ""},
        {"线条", enter("local i = 0 while 1 do i = i + 1 ExecObjMethod('画板', 'DrawLine', 0, 0, mod(i, 600), 100) end"),
         board},
        {"图片", enter("for i = 1, 40 do ExecObjMethod('画板', 'DrawImage', i, i, '大图.png') end"), board},
        {"结束", enter("Entered = '结束'"), ""},
    };
    pagestest::PagesCtrl* c = NewControl();
    unsetenv("ZV_SCRIPT_ALERTS");
    // The work's name on the disk is UTF-8; the system names it in GBK.
    dir_.WriteWork(text::GbkToUtf8("作品.xzv"), pagestest::WorkXml(pages, "起点"));
    Open(c, dir_.Path() + "/作品.xzv");
    Steps(1);
    ASSERT_STREQ(c->CurrentPage(), "起点");
    // A third of a run's bound: the whole one takes most of a second, and on a loaded
    // machine the frame's second of the processor could end it first.
    const long long steps = luacompat::kInstructionLimit / 3;
    luacompat::SetBudget(c->Lua(), steps, luacompat::kMemoryLimit);
    testing::internal::CaptureStderr();
    ASSERT_EQ(lua_dostring(c->Lua(), "ExecSysMethod('AbsSceneSkip', '线条')"), LUA40_OK);
    Steps(2);
    const std::string told = testing::internal::GetCapturedStderr();
    ASSERT_STREQ(c->CurrentPage(), "线条");
    EXPECT_NE(told.find(u8"script stopped after " + std::to_string(steps)), std::string::npos) << told;
    auto* lines = static_cast<CZVDPlayMDrawPanel*>(c->FindObject("画板"));
    ASSERT_NE(lines, nullptr);
    // Each line cost the script the steps of drawing it: a few tens of thousands were drawn,
    // and what they hold is a small part of the work's budget.
    const INT_PTR drawn = lines->m_shapes.GetCount();
    EXPECT_GT(drawn, 3000) << drawn;
    EXPECT_LT(drawn, 200000);
    const long long budget = CZVOCXPlayerCtrl::kPictureBudgetBytes;
    EXPECT_GT(c->GetPictureBudget()->Left(), budget / 2);
    // The lines are on the canvas: later frames show it without drawing them again.
    Steps(2);
    EXPECT_EQ(BackPixel(c, 101, 300), kWhite);
    EXPECT_EQ(BackPixel(c, 200, 100), kBlack);
    const int shown = c->presents.load();
    Steps(3);
    EXPECT_GT(c->presents.load(), shown);

    ASSERT_EQ(lua_dostring(c->Lua(), "ExecSysMethod('AbsSceneSkip', '图片')"), LUA40_OK);
    Steps(2);
    ASSERT_STREQ(c->CurrentPage(), "图片");
    auto* pictures = static_cast<CZVDPlayMDrawPanel*>(c->FindObject("画板"));
    ASSERT_EQ(pictures->m_shapes.GetCount(), 40);
    Steps(2);
    // One reading of the file for the forty: its pixels once, the canvas and the shapes.
    const long long pixels = 4096LL * 4096 * 4;
    EXPECT_LT(budget - c->GetPictureBudget()->Left(), pixels + (8LL << 20));
    EXPECT_GT(budget - c->GetPictureBudget()->Left(), pixels);
    EXPECT_EQ(pictures->FindShape(39)->pParams->pPixels, pictures->FindShape(0)->pParams->pPixels);
    EXPECT_EQ(BackPixel(c, 300, 300), 0x20A040u);

    ASSERT_EQ(lua_dostring(c->Lua(), "ExecSysMethod('AbsSceneSkip', '结束')"), LUA40_OK);
    Steps(2);
    ASSERT_STREQ(c->CurrentPage(), "结束");
    EXPECT_EQ(c->LuaGlobal("Entered"), "结束");
    // The boards' shares went with them.
    EXPECT_EQ(c->GetPictureBudget()->Left(), budget);
}

}  // namespace test_objects_general_drawboard
