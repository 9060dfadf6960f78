// Labels: the data's defaults, rows and keys, the recorded text drawn on opaque and
// transparent backgrounds, the relief and picture-fill modes along the text's outline,
// the zoom and slide effects step by step on the object clock, the script actions and
// property, a fill picture that never arrives, and pages that load labels.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "docmodel/MaterialBase.h"
#include "docmodel/ObjTypeRegistry.h"
#include "objects/general/label/TextPicture.h"
#include "objects/general/label/ZVDLabel.h"
#include "objects/general/label/ZVDPlayMLabel.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/clip.h"
#include "platform/gdi/surface.h"
#include "platform/gdi/text.h"
#include "platform/picture/plbudget.h"
#include "platform/text/codepage.h"
#include "tests/docmodel/material_fixture.h"
#include "tests/docmodel/xml_fixture.h"
#include "tests/player/pages_fixture.h"
#include "tests/player/playmobject_fixture.h"
#include "tests/player/script_fixture.h"

namespace test_objects_general_label {

constexpr uint32_t kGround = 0x202020;  // the back buffer before drawing, 0xRRGGBB

uint32_t Rgb(PLBmp* bmp, int x, int y) { return bmp->GetPixel(x, y) & 0xFFFFFFu; }

// A 24-bit bottom-up bitmap file; pixels given top-down as 0xRRGGBB.
std::string Bmp24(int w, int h, const std::vector<uint32_t>& topDown)
{
    const int stride = (w * 3 + 3) & ~3;
    std::string px;
    for (int y = h - 1; y >= 0; --y) {
        std::string row;
        for (int x = 0; x < w; ++x) {
            const uint32_t c = topDown[static_cast<size_t>(y * w + x)];
            row += {static_cast<char>(c & 0xFF), static_cast<char>((c >> 8) & 0xFF), static_cast<char>(c >> 16)};
        }
        row.resize(static_cast<size_t>(stride), '\0');
        px += row;
    }
    std::string out = "BM";
    auto le = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    le(static_cast<uint32_t>(54 + px.size()), 4);
    le(0, 4);
    le(54, 4);
    for (uint32_t v : {40u, static_cast<uint32_t>(w), static_cast<uint32_t>(h)}) le(v, 4);
    le(1, 2);
    le(24, 2);
    for (int i = 0; i < 6; ++i) le(0, 4);
    return out + px;
}

// The tile: four colours in a 2 x 2 square.
const std::vector<uint32_t> kTile = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};

// Labels on a 200 x 60 back buffer; fill pictures come from one material library.
class LabelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new pagestest::TempFolder;
        s_library = s_dir->Path() + "/Fills.zvb";
        ASSERT_TRUE(mattest::WriteLibrary(
            s_library, {{"Fill\\Tile.bmp", Bmp24(2, 2, kTile)}, {"Fill\\Broken.bmp", "no picture here"}}));
    }
    static void TearDownTestSuite()
    {
        CloseMaterialLibraries(GetMaterialLibraryList());
        delete s_dir;
        s_dir = nullptr;
    }

    LabelTest()
    {
        pagestest::App();
        PlayMCtrlLink().ResolvePath = [](CZVOCXPlayerCtrl*, CString&) -> BOOL { return 0; };
        Clear();
    }

    void Clear()
    {
        PLBmp* back = ctrl.GetBackBuffer();
        for (int y = 0; y < back->GetHeight(); ++y)
            for (int x = 0; x < back->GetWidth(); ++x) back->SetPixel(x, y, 0xFF000000u | kGround);
    }

    static std::string Item(const char* item) { return "OLEBase://" + s_library + ";" + item; }

    // An initialised label at loc.
    std::unique_ptr<CZVDPlayMLabel> Make(RECT loc, const std::function<void(CZVDLabel&)>& setup = {})
    {
        auto* data = new CZVDLabel;
        data->Location = loc;
        data->SimpleEventEnableMask = 1u << ZVD_EVENT_OBJ_EXIT;
        data->SimpleEvents[ZVD_EVENT_OBJ_EXIT].Script = "exited = (exited or 0) + 1";
        if (setup) setup(*data);
        std::unique_ptr<CZVDPlayMLabel> model(static_cast<CZVDPlayMLabel*>(data->CreatePlayModel()));
        initResult = model->Init(&ctrl);
        return model;
    }

    // Draws the label as the first pass would: its region as the back buffer's clip.
    void DrawNow(CZVDPlayMLabel& m)
    {
        HDC dc = ctrl.GetBackDC();
        HRGN rgn = m.GetClipRegion(0);
        SelectClipRgn(dc, rgn);
        m.Draw(0, 0);
        SelectClipRgn(dc, nullptr);
        DeleteObject(rgn);
    }

    // The pixels that are no longer the ground colour, as their bounding box.
    RECT Painted()
    {
        PLBmp* back = ctrl.GetBackBuffer();
        RECT box = {1000, 1000, -1, -1};
        for (int y = 0; y < back->GetHeight(); ++y)
            for (int x = 0; x < back->GetWidth(); ++x)
                if (Rgb(back, x, y) != kGround) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
        return box;
    }

    static inline pagestest::TempFolder* s_dir = nullptr;
    static inline std::string s_library;

    zvclock::ScopedManualClock clock{1000};
    pmtest::TestCtrl ctrl{200, 60};
    pmtest::ScopedLink link;
    BOOL initResult = -1;
};

TEST(LabelData, DefaultsTablesAndRegistration)
{
    CZVDLabel d;
    EXPECT_STREQ(d.name, "标签");
    EXPECT_STREQ(d.Text, "标签");
    EXPECT_EQ(d.TextColor, 0u);
    EXPECT_EQ(d.TextBkColor, 0xFFFFFFu);
    LOGFONT font = CZVDObjData::DefaultLogFont();
    font.lfHeight = -29;
    EXPECT_EQ(std::memcmp(&d.LogFont, &font, sizeof(LOGFONT)), 0);
    EXPECT_EQ(d.DrawMode, 0u);
    EXPECT_EQ(d.BackMode, 1);
    EXPECT_EQ(d.Align, 0u);
    EXPECT_EQ(d.Format, 32u);
    EXPECT_EQ(d.HighLightColor, 0xFFFFFFu);
    EXPECT_EQ(d.EnterEffect, 0);
    EXPECT_EQ(d.ExitEffect, 0);
    for (const tagEffectParam* p : {&d.EnterEffectParam, &d.ExitEffectParam}) {
        EXPECT_EQ(p->MainType, 0u);
        EXPECT_EQ(p->SubType, 0u);
        EXPECT_EQ(p->Speed, 1u);
    }
    EXPECT_EQ(d.GetSupportedEvents(), CZVDObjData().GetSupportedEvents());

    ZVDActionRow* actions = nullptr;
    ZVDPropertyRow* properties = nullptr;
    int na = -1, np = -1;
    ASSERT_TRUE(d.GetActionTable(&actions, &na));
    ASSERT_TRUE(d.GetPropertyTable(&properties, &np));
    ASSERT_EQ(na, 20);
    ASSERT_EQ(np, 8);
    EXPECT_STREQ(actions[17].Name, "BeforeObj");
    EXPECT_STREQ(actions[18].Name, "SetText");
    EXPECT_STREQ(actions[18].Caption, "改变标签内容");
    EXPECT_EQ(actions[18].ArgCount, 1);
    EXPECT_EQ(actions[18].ArgTypes[0], ZVD_ARG_STRING);
    EXPECT_STREQ(actions[19].Name, "SetTextColor");
    EXPECT_STREQ(actions[19].Caption, "改变标签文字颜色");
    EXPECT_EQ(actions[19].ArgCount, 1);
    EXPECT_EQ(actions[19].ArgTypes[0], ZVD_ARG_COLOR);
    EXPECT_STREQ(properties[6].Name, "DragDropResult");
    EXPECT_STREQ(properties[7].Name, "Text");
    EXPECT_STREQ(properties[7].Caption, "标签内容");
    EXPECT_EQ(properties[7].Type, ZVD_PROP_STRING);
    std::free(actions);
    std::free(properties);

    EXPECT_EQ(ZVDRegisterLabelTypes(), 1);
    std::unique_ptr<CZVDObjData> byName(CreateObjectByStamp("ZAVENTA.label"));
    std::unique_ptr<CZVDObjData> byId(CreateObjectByCLSID(CLSID_ZVDLabel));
    EXPECT_NE(dynamic_cast<CZVDLabel*>(byName.get()), nullptr);
    EXPECT_NE(dynamic_cast<CZVDLabel*>(byId.get()), nullptr);
    ZVDRegisterCreateFunction("Zaventa.Label", nullptr);
    std::unique_ptr<CZVDPlayMObject> model(byName->CreatePlayModel());
    EXPECT_NE(dynamic_cast<CZVDPlayMLabel*>(model.get()), nullptr);
    EXPECT_EQ(model->m_pData, byName.release());  // the model owns it now
}

TEST(LabelData, EveryOwnKeyIsWrittenInOrderAndReadBack)
{
    // Defaults are written too, after the Stamp and CLSID attributes.
    IXMLDOMDocumentPtr doc = xmltest::Parse("<ZaventaObj/>");
    IXMLDOMElementPtr root = xmltest::Root(doc);
    CZVDLabel plain;
    EXPECT_FALSE(plain.SaveXML(nullptr));
    ASSERT_TRUE(plain.SaveXML(root));
    EXPECT_EQ(xmltest::Attr(root, "Stamp"), "Zaventa.Label");
    EXPECT_EQ(xmltest::Attr(root, "CLSID"), "{D627020B-A8C7-11D6-85D4-00AA006CBFCC}");
    const std::string xml = xmltest::Xml(root);
    const char* const keys[] = {"TextColor", "TextBkColor", "Align", "BackMode", "Format", "DrawMode",
                                "HighLightColor", "EnterEffect>", "EnterEffectParam", "ExitEffect>",
                                "ExitEffectParam"};
    size_t last = 0;
    for (const char* key : keys) {
        const std::string open = std::string("<") + key;
        const size_t at = xml.find(open);
        ASSERT_NE(at, std::string::npos) << key << " in " << xml;
        EXPECT_EQ(xml.find(open, at + 1), std::string::npos) << key;
        EXPECT_GT(at, last) << key;
        last = at;
    }
    for (const char* key : {"<Text>", "<LogFont>"}) EXPECT_NE(xml.find(key), std::string::npos) << key;
    // Saving again adds no second copy of any key.
    ASSERT_TRUE(plain.SaveXML(root));
    const std::string again = xmltest::Xml(root);
    for (const char* key : keys) {
        const std::string open = std::string("<") + key;
        EXPECT_EQ(again.find(open, again.find(open) + 1), std::string::npos) << key;
    }
    EXPECT_NE(xml.find("<Format>32</Format><DrawMode>0</DrawMode>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<ExitEffectParam><MainType>0</MainType><SubType>0</SubType><Speed>1</Speed>"),
              std::string::npos);

    CZVDLabel d;
    d.Text = "图文";
    d.TextColor = 0xFF102030;
    d.TextBkColor = 0x00405060;
    d.LogFont.lfHeight = -16;
    std::strcpy(d.LogFont.lfFaceName, "黑体");
    d.Align = 7;
    d.BackMode = 2;
    d.Format = 0x25;
    d.DrawMode = 1;
    d.HighLightColor = 0x00ABCDEF;
    d.EnterEffect = 1;
    d.EnterEffectParam = tagEffectParam{{}, 1, 6, 20};
    d.ExitEffect = -3;
    d.ExitEffectParam = tagEffectParam{{}, 0, 4, 0};
    ASSERT_TRUE(d.SaveXML(root));
    CZVDLabel back;
    ASSERT_TRUE(back.LoadXML(root));
    EXPECT_STREQ(back.Text, "图文");
    EXPECT_EQ(back.TextColor, 0xFF102030u);
    EXPECT_EQ(back.TextBkColor, 0x00405060u);
    EXPECT_EQ(back.LogFont.lfHeight, -16);
    EXPECT_STREQ(back.LogFont.lfFaceName, "黑体");
    EXPECT_EQ(back.Align, 7u);
    EXPECT_EQ(back.BackMode, 2);
    EXPECT_EQ(back.Format, 0x25u);
    EXPECT_EQ(back.DrawMode, 1u);
    EXPECT_EQ(back.HighLightColor, 0x00ABCDEFu);
    EXPECT_EQ(back.EnterEffect, 1);
    EXPECT_EQ(back.EnterEffectParam.MainType, 1u);
    EXPECT_EQ(back.EnterEffectParam.SubType, 6u);
    EXPECT_EQ(back.EnterEffectParam.Speed, 20u);
    EXPECT_EQ(back.ExitEffect, -3);
    EXPECT_EQ(back.ExitEffectParam.SubType, 4u);
    EXPECT_EQ(back.ExitEffectParam.Speed, 0u);

    // Keys a file leaves out keep the defaults; without an element the kept one serves.
    CZVDLabel sparse;
    IXMLDOMDocumentPtr doc2 = xmltest::Parse("<ZaventaObj><BackMode>2</BackMode><Text></Text></ZaventaObj>");
    EXPECT_FALSE(sparse.LoadXML(nullptr));
    sparse.XmlNode = xmltest::Root(doc2);
    ASSERT_TRUE(sparse.LoadXML(nullptr));
    EXPECT_EQ(sparse.BackMode, 2);
    EXPECT_STREQ(sparse.Text, "");
    EXPECT_EQ(sparse.Format, 32u);
    EXPECT_EQ(sparse.LogFont.lfHeight, -29);
    EXPECT_EQ(sparse.EnterEffectParam.Speed, 1u);
}

TEST_F(LabelTest, RecordedTextDrawsAtItsMeasuredSizeOrFillsTheBox)
{
    // Opaque: the whole Location in the background colour, the text inside it.
    auto opaque = Make(RECT{10, 10, 150, 50}, [](CZVDLabel& d) {
        d.BackMode = 2;
        d.TextBkColor = RGB(0, 0, 255);
        d.Text = "Ab";
    });
    ASSERT_EQ(initResult, 1);
    pmtest::Show(*opaque, &ctrl);
    EXPECT_EQ(opaque->m_nEffectState, ZVD_EFFECT_SHOWN);
    EXPECT_EQ(opaque->GetDrawFlags(), static_cast<DWORD>(ZVD_DRAW_VISIBLE));
    DrawNow(*opaque);
    EXPECT_TRUE(pmtest::Same(Painted(), RECT{10, 10, 150, 50})) << pmtest::Str(Painted());
    PLBmp* back = ctrl.GetBackBuffer();
    EXPECT_EQ(Rgb(back, 10, 49), 0x0000FFu);
    EXPECT_EQ(Rgb(back, 149, 10), 0x0000FFu);
    const RECT text = opaque->m_rcText;
    ASSERT_GT(text.right, 10);
    ASSERT_GT(text.bottom, 10);
    ASSERT_LT(text.right, 140);
    int dark = 0;
    for (int y = 10; y < 10 + text.bottom; ++y)
        for (int x = 10; x < 10 + text.right; ++x) dark += Rgb(back, x, y) < 0x40 ? 1 : 0;
    EXPECT_GT(dark, 20) << "black glyphs, blended at their edges";

    // Transparent: only the glyphs, within the measured text box.
    Clear();
    auto clear = Make(RECT{20, 5, 180, 55}, [](CZVDLabel& d) {
        d.TextColor = RGB(255, 0, 0);
        d.Text = "Ab";
    });
    pmtest::Show(*clear, &ctrl);
    EXPECT_EQ(clear->GetDrawFlags(), static_cast<DWORD>(ZVD_DRAW_VISIBLE | ZVD_DRAW_NEEDS_BENEATH));
    DrawNow(*clear);
    const RECT painted = Painted();
    const RECT box = {20, 5, 20 + clear->m_rcText.right, 5 + clear->m_rcText.bottom};
    RECT inside;
    IntersectRect(&inside, &painted, &box);
    EXPECT_TRUE(pmtest::Same(inside, painted)) << pmtest::Str(painted) << " outside " << pmtest::Str(box);
    int red = 0;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x) red += Rgb(back, x, y) >= 0xC00000u ? 1 : 0;
    EXPECT_GT(red, 20);
}

TEST_F(LabelTest, ReliefPaintsTheRimsAndLeavesTheLettersOpen)
{
    auto m = Make(RECT{10, 5, 190, 55}, [](CZVDLabel& d) {
        d.DrawMode = 1;
        d.Text = "HI";
        d.LogFont.lfHeight = -40;
        d.HighLightColor = RGB(0, 255, 0);
    });
    pmtest::Show(*m, &ctrl);
    EXPECT_EQ(m->GetDrawFlags(), static_cast<DWORD>(ZVD_DRAW_VISIBLE | ZVD_DRAW_NEEDS_BENEATH));
    HRGN rgn = m->GetClipRegion(0);
    ASSERT_NE(m->m_hOutlineRgn, nullptr);
    HRGN outline = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(outline, m->m_hOutlineRgn, nullptr, RGN_COPY);
    RECT box = pmtest::Box(outline);
    EXPECT_GT(box.right - box.left, 10);
    EXPECT_TRUE(RectInRegion(rgn, &box));
    SelectClipRgn(ctrl.GetBackDC(), rgn);
    EXPECT_EQ(m->Draw(0, 0), 2);
    SelectClipRgn(ctrl.GetBackDC(), nullptr);
    EXPECT_EQ(m->m_hOutlineRgn, nullptr) << "the outline goes with the frame";

    PLBmp* back = ctrl.GetBackBuffer();
    int light = 0, shade = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x) {
            const bool in = PtInRegion(outline, x, y);
            const bool below = !in && PtInRegion(outline, x - 1, y - 1);
            const bool above = !in && PtInRegion(outline, x + 1, y + 1);
            const uint32_t want = below ? 0x808080u : above ? 0x00FF00u : kGround;
            ASSERT_EQ(Rgb(back, x, y), want) << x << "," << y;
            light += want == 0x00FF00u;
            shade += want == 0x808080u;
        }
    EXPECT_GT(light, 10);
    EXPECT_GT(shade, 10);
    DeleteObject(outline);
    DeleteObject(rgn);

    // Regions of frames that are never drawn do not pile up: each call replaces the last.
    for (int i = 0; i < 3; ++i) DeleteObject(m->GetClipRegion(0));
    m->Draw(0, 0);
    EXPECT_EQ(m->m_hOutlineRgn, nullptr);
}

TEST_F(LabelTest, PictureFillTilesInsideTheOutlineOnly)
{
    auto m = Make(RECT{11, 4, 191, 56}, [](CZVDLabel& d) {
        d.DrawMode = 2;
        d.Text = "HI";
        d.LogFont.lfHeight = -44;
        d.MaterialSource.Add(Item("Fill\\Tile.bmp").c_str());
    });
    // A library item arrives inside Init.
    ASSERT_EQ(initResult, 1);
    EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_WAITING);
    EXPECT_EQ(m->GetLabelData()->DrawMode, 2u);
    ASSERT_NE(m->m_pFillPicture, nullptr);
    EXPECT_EQ(m->m_pFillPicture->GetWidth(), 2);
    pmtest::Show(*m, &ctrl);
    EXPECT_EQ(m->GetDrawFlags(), static_cast<DWORD>(ZVD_DRAW_VISIBLE));

    HRGN rgn = m->GetClipRegion(0);
    HRGN outline = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(outline, m->m_hOutlineRgn, nullptr, RGN_COPY);
    SelectClipRgn(ctrl.GetBackDC(), rgn);
    m->Draw(0, 0);
    SelectClipRgn(ctrl.GetBackDC(), nullptr);

    PLBmp* back = ctrl.GetBackBuffer();
    int tiled = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x) {
            uint32_t want = kGround;
            if (PtInRegion(outline, x, y))
                want = kTile[static_cast<size_t>(((y - 4) % 2) * 2 + (x - 11) % 2)];
            else if (PtInRegion(outline, x - 1, y - 1))
                want = 0x808080u;
            else if (PtInRegion(outline, x + 1, y + 1))
                want = 0xFFFFFFu;
            ASSERT_EQ(Rgb(back, x, y), want) << x << "," << y;
            tiled += PtInRegion(outline, x, y) ? 1 : 0;
        }
    EXPECT_GT(tiled, 50);
    DeleteObject(outline);
    DeleteObject(rgn);

    // A picture without pixels is not tiled, and nothing hangs.
    m->m_pFillPicture->Empty();
    Clear();
    DrawNow(*m);
    EXPECT_NE(Painted().right, -1) << "the rims are still drawn";
}

TEST_F(LabelTest, AFillPictureThatNeverArrivesKeepsTheLabelOffThePage)
{
    // Not a picture: the label waits for good.
    auto broken = Make(RECT{10, 10, 100, 50}, [](CZVDLabel& d) {
        d.DrawMode = 2;
        d.MaterialSource.Add(Item("Fill\\Broken.bmp").c_str());
    });
    ASSERT_EQ(initResult, 1);
    EXPECT_EQ(broken->m_nEffectState, ZVD_EFFECT_LOADING);
    broken->Reset();
    for (DWORD t = 0; t < 3000; t += 30) {
        broken->Tick(t);
        EXPECT_EQ(broken->m_nEffectState, ZVD_EFFECT_LOADING);
    }
    EXPECT_EQ(broken->GetLabelData()->DrawMode, 0u);

    // No such library: the download cannot start and Init fails.
    auto missing = Make(RECT{10, 10, 100, 50}, [](CZVDLabel& d) {
        d.DrawMode = 2;
        d.MaterialSource.Add("OLEBase:///nowhere/none.zvb;Fill\\Tile.bmp");
    });
    EXPECT_EQ(initResult, 0);

    // Without a material the label simply shows its text.
    auto none = Make(RECT{10, 10, 100, 50}, [](CZVDLabel& d) { d.DrawMode = 2; });
    EXPECT_EQ(initResult, 1);
    EXPECT_EQ(none->m_nEffectState, ZVD_EFFECT_WAITING);
    EXPECT_EQ(none->GetLabelData()->DrawMode, 0u);
}

TEST_F(LabelTest, DrawFlagsAndHitTest)
{
    const struct {
        UINT mode;
        int back;
        DWORD flags;
    } rows[] = {{0, 1, ZVD_DRAW_NEEDS_BENEATH}, {0, 2, ZVD_DRAW_VISIBLE}, {1, 1, ZVD_DRAW_NEEDS_BENEATH},
                {1, 2, ZVD_DRAW_NEEDS_BENEATH}, {2, 1, ZVD_DRAW_VISIBLE},      {2, 2, ZVD_DRAW_VISIBLE},
                {0, 0, ZVD_DRAW_NEEDS_BENEATH}};
    auto m = Make(RECT{10, 10, 60, 30});
    for (const auto& row : rows) {
        m->GetLabelData()->DrawMode = row.mode;
        m->GetLabelData()->BackMode = row.back;
        m->m_bVisible = 1;
        EXPECT_EQ(m->GetDrawFlags(), ZVD_DRAW_VISIBLE | row.flags) << row.mode << " " << row.back;
        m->m_bVisible = 0;
        EXPECT_EQ(m->GetDrawFlags(), ZVD_DRAW_HIDDEN | row.flags) << row.mode << " " << row.back;
    }

    pmtest::Show(*m, &ctrl);
    EXPECT_TRUE(m->HitTest(10, 10));
    EXPECT_TRUE(m->HitTest(59, 29));
    EXPECT_FALSE(m->HitTest(60, 20));
    EXPECT_FALSE(m->HitTest(9, 20));
    double dx = 100;
    void* args[10] = {&dx};
    m->ExecuteMethod("OffsetX", args);
    m->Tick(0);
    EXPECT_TRUE(m->HitTest(159, 20));
    EXPECT_FALSE(m->HitTest(20, 20));
    m->m_bVisible = 0;
    EXPECT_FALSE(m->HitTest(120, 20));
}

// One zoom step's drawing offset: the step box put with its anchor on the text box's.
RECT ZoomOffset(const RECT& text, const RECT& step, UINT sub)
{
    const LONG w = step.right, h = step.bottom;
    LONG dx = text.right / 2 - w / 2, dy = text.bottom / 2 - h / 2;
    if (sub == 1) dy = text.bottom - h;
    if (sub == 2) dy = 0;
    if (sub == 3) dx = text.right - w;
    if (sub == 4) dx = 0;
    return RECT{dx, dy, dx + w, dy + h};
}

TEST_F(LabelTest, ZoomScalesTheFontAndKeepsTheAnchor)
{
    for (int entering = 1; entering >= 0; --entering)
        for (UINT sub = 0; sub <= 5; ++sub) {
            auto m = Make(RECT{20, 10, 180, 50}, [&](CZVDLabel& d) {
                d.EnterEffect = d.ExitEffect = 1;
                d.EnterEffectParam = d.ExitEffectParam = tagEffectParam{{}, 0, sub, 10};  // 300 ms
            });
            const RECT before = {3, 4, 5, 6};
            for (DWORD elapsed : {0u, 150u, 300u}) {
                SCOPED_TRACE(std::to_string(entering) + " sub " + std::to_string(sub) + " at " + std::to_string(elapsed));
                m->m_rcOffset = before;
                m->m_nEffectState = entering ? ZVD_EFFECT_ENTER_TRANSITION : ZVD_EFFECT_EXIT_TRANSITION;
                m->m_bVisible = 1;
                m->DrawTransition(elapsed, entering);
                const float p = entering ? elapsed / 300.0f : 1.0f - elapsed / 300.0f;
                const LONG height = static_cast<LONG>(-29 * p);
                EXPECT_EQ(m->m_workFont.lfHeight, height ? height : -1);
                EXPECT_EQ(m->m_workFont.lfWidth, 0);
                EXPECT_TRUE(pmtest::Same(m->m_rcSource, m->m_rcStep));
                if (p == 1.0f) {
                    EXPECT_TRUE(pmtest::Same(m->m_rcStep, m->m_rcText));
                }
                if (p == 0.5f) {
                    EXPECT_LT(m->m_rcStep.right, m->m_rcText.right);
                }
                const RECT want = !entering && sub == 5 ? before : ZoomOffset(m->m_rcText, m->m_rcStep, sub);
                EXPECT_TRUE(pmtest::Same(m->m_rcOffset, want)) << pmtest::Str(m->m_rcOffset) << " " << pmtest::Str(want);
            }
            // The last step ends the effect.
            EXPECT_EQ(m->m_nEffectState, entering ? ZVD_EFFECT_SHOWN : ZVD_EFFECT_GONE);
            EXPECT_EQ(m->m_bVisible, entering);
        }
}

TEST_F(LabelTest, SlidesFollowTheTable)
{
    // W 160, H 40; w and h the measured text.
    auto m = Make(RECT{20, 10, 180, 50}, [](CZVDLabel& d) {
        d.EnterEffect = 1;
        d.EnterEffectParam = tagEffectParam{{}, 1, 0, 10};
    });
    const LONG w = m->m_rcText.right, h = m->m_rcText.bottom;
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);
    struct Row {
        UINT sub;
        LONG dx, dy, vw, vh;  // at p = 0.5
    };
    const LONG hw = static_cast<LONG>(w * 0.5f - w), hh = static_cast<LONG>(0.5f * h - h);
    const Row rows[] = {{0, 0, 20, 160, 20},   {1, 0, -20, 160, 40}, {2, 80, 0, 80, 40},  {3, hw, 0, w, h},
                        {4, 80, 20, 80, 20},   {5, 80, hh, 160, h},  {6, hw, 20, w, 40},  {7, hw, hh, w, h},
                        {9, 0, 20, 160, 20}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.sub);
        m->m_nEnterSubType = r.sub;
        m->DrawTransition(150, 1);
        EXPECT_TRUE(pmtest::Same(m->m_rcOffset, RECT{r.dx, r.dy, r.dx + r.vw, r.dy + r.vh})) << pmtest::Str(m->m_rcOffset);
        EXPECT_TRUE(pmtest::Same(m->m_rcStep, m->m_rcText)) << "a slide keeps the font";
        // At the start the text lies outside; at the end it is in place.
        m->DrawTransition(0, 1);
        const RECT start = m->m_rcOffset;
        EXPECT_TRUE(start.left <= -w || start.top <= -h || start.left >= 160 || start.top >= 40 ||
                    start.right <= start.left || start.bottom <= start.top)
            << pmtest::Str(start);
        m->DrawTransition(300, 1);
        EXPECT_EQ(m->m_rcOffset.left, 0);
        EXPECT_EQ(m->m_rcOffset.top, 0);
    }

    // The region follows the offset: entering from the top, the part below the text's
    // lower edge is off; from the bottom, the part above its upper edge.
    m->m_rcCurrent = RECT{20, 10, 180, 50};
    m->GetLabelData()->BackMode = 2;
    m->m_nEnterSubType = 1;
    m->DrawTransition(150, 1);
    HRGN rgn = m->GetClipRegion(0);
    EXPECT_TRUE(pmtest::Same(pmtest::Box(rgn), RECT{20, 10, 180, 30})) << pmtest::Str(pmtest::Box(rgn));
    DeleteObject(rgn);
    m->m_nEnterSubType = 0;
    m->DrawTransition(150, 1);
    rgn = m->GetClipRegion(0);
    EXPECT_TRUE(pmtest::Same(pmtest::Box(rgn), RECT{20, 30, 180, 50})) << pmtest::Str(pmtest::Box(rgn));
    DeleteObject(rgn);
    m->GetLabelData()->BackMode = 1;
    rgn = m->GetClipRegion(0);
    EXPECT_TRUE(pmtest::Same(pmtest::Box(rgn), RECT{20, 30, 180, 50})) << pmtest::Str(pmtest::Box(rgn));
    DeleteObject(rgn);
}

TEST_F(LabelTest, EffectsRunOnTheObjectClock)
{
    auto m = Make(RECT{20, 10, 180, 50}, [](CZVDLabel& d) {
        d.EnterEffect = 1;
        d.EnterEffectParam = tagEffectParam{{}, 0, 0, 10};  // zoom, 300 ms
        d.ExitEffect = 1;
        d.ExitEffectParam = tagEffectParam{{}, 1, 2, 5};  // slide towards the right, 150 ms
    });
    EXPECT_EQ(m->m_dwEnterDuration, 300u);
    EXPECT_EQ(m->m_dwExitDuration, 150u);
    m->Reset();
    m->Tick(1000);
    EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_ENTERING);
    const DWORD first = m->Tick(1030);  // enters: the first step at p = 0
    EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_ENTER_TRANSITION);
    EXPECT_EQ(first & 0x101u, 0x101u);
    EXPECT_EQ(m->m_workFont.lfHeight, -1);
    m->Tick(1180);
    EXPECT_EQ(m->m_workFont.lfHeight, -14);
    EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_ENTER_TRANSITION);
    m->Tick(1330);
    EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_SHOWN);
    EXPECT_TRUE(pmtest::Same(m->m_rcStep, m->m_rcText));

    // Paused, no step is taken.
    EXPECT_EQ(m->ExecuteMethod("ObjExit", nullptr), 1);
    m->Tick(1360);
    EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_EXIT_TRANSITION);
    EXPECT_EQ(m->m_rcOffset.left, 0);
    m->TogglePause();
    m->Tick(1435);
    EXPECT_EQ(m->m_rcOffset.left, 0);
    m->TogglePause();
    m->Tick(1435);
    EXPECT_EQ(m->m_rcOffset.left, 80);  // half way out to the right
    EXPECT_EQ(m->m_rcOffset.right, 160);
    m->Tick(1510);
    EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_GONE);
    EXPECT_EQ(m->m_bVisible, 0);
    EXPECT_EQ(ctrl.Number("exited"), 1);

    // Entering again without an effect shows the text at its full size at once.
    m->GetLabelData()->EnterEffect = 0;
    m->EnterOrExit(0);
    m->Tick(1600);
    EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_SHOWN);
    EXPECT_EQ(m->m_dwEnterDuration, 0u);
    EXPECT_TRUE(pmtest::Same(m->m_rcOffset, RECT{0, 0, 160, 40}));
}

TEST_F(LabelTest, OddEffectsEndOnTime)
{
    // A main type without a motion leaves the text where it is for the whole duration.
    auto still = Make(RECT{20, 10, 180, 50}, [](CZVDLabel& d) {
        d.EnterEffect = 1;
        d.EnterEffectParam = tagEffectParam{{}, 2, 0, 4};  // 120 ms
    });
    still->Reset();
    still->Tick(0);
    still->Tick(0);
    for (DWORD t = 0; t < 120; t += 30) {
        still->Tick(t);
        EXPECT_EQ(still->m_nEffectState, ZVD_EFFECT_ENTER_TRANSITION) << t;
        EXPECT_TRUE(pmtest::Same(still->m_rcOffset, RECT{0, 0, 160, 40}));
        EXPECT_TRUE(pmtest::Same(still->m_rcStep, still->m_rcText));
    }
    still->Tick(120);
    EXPECT_EQ(still->m_nEffectState, ZVD_EFFECT_SHOWN);

    // Speed 0: over at the first step, in both directions, with finite offsets.
    for (UINT main : {0u, 1u}) {
        auto quick = Make(RECT{20, 10, 180, 50}, [&](CZVDLabel& d) {
            d.EnterEffect = d.ExitEffect = 1;
            d.EnterEffectParam = d.ExitEffectParam = tagEffectParam{{}, main, 4, 0};
        });
        quick->Reset();
        quick->Tick(0);
        quick->Tick(0);
        EXPECT_EQ(quick->m_nEffectState, ZVD_EFFECT_SHOWN) << main;
        EXPECT_EQ(quick->m_rcOffset.left, 0);
        quick->EnterOrExit(1);
        quick->Tick(30);
        EXPECT_EQ(quick->m_nEffectState, ZVD_EFFECT_GONE) << main;
    }

    // A huge speed neither wraps nor overflows.
    auto slow = Make(RECT{20, 10, 180, 50}, [](CZVDLabel& d) {
        d.EnterEffect = 1;
        d.EnterEffectParam = tagEffectParam{{}, 1, 4, 0xFFFFFFFFu};
    });
    EXPECT_EQ(slow->m_dwEnterDuration, 0x7FFFFFFFu);
}

TEST_F(LabelTest, ScriptsSetTheTextAndItsColour)
{
    scripttest::ScriptCtrl sc;
    auto* data = new CZVDLabel;
    data->name = "题目";
    data->Location = RECT{0, 0, 300, 40};
    data->Text = "短";
    auto* m = static_cast<CZVDPlayMLabel*>(data->CreatePlayModel());
    sc.page->AddObject(m);
    const RECT measured = m->m_rcText;
    ASSERT_GT(measured.right, 0);

    m->m_dwPendingFlags = 0;
    EXPECT_EQ(sc.Run("ExecObjMethod('题目', 'SetTextColor', 255.9)"), LUA40_OK);
    EXPECT_EQ(data->TextColor, 255u);
    EXPECT_EQ(m->m_dwPendingFlags, 0x101u);
    EXPECT_EQ(sc.Run("ExecObjMethod('题目', 'SetTextColor', RGB(1, 2, 3))"), LUA40_OK);
    EXPECT_EQ(data->TextColor, static_cast<DWORD>(RGB(1, 2, 3)));

    m->m_dwPendingFlags = 0;
    EXPECT_EQ(sc.Run("ExecObjMethod('题目', 'SetText', '长得多的新标题文字')"), LUA40_OK);
    EXPECT_STREQ(data->Text, "长得多的新标题文字");
    EXPECT_EQ(m->m_dwPendingFlags, 0x101u);
    // The text box stays as measured at the start: the picture records the longer text at
    // its own size, and drawing squeezes it into the text box.
    EXPECT_TRUE(pmtest::Same(m->m_rcText, measured));
    ASSERT_NE(m->m_pTextPicture, nullptr);
    const RECT frame = m->m_pTextPicture->GetFrame();
    EXPECT_EQ(frame.left, 0);
    EXPECT_EQ(frame.top, 0);
    EXPECT_GT(frame.right, measured.right * 3);
    EXPECT_EQ(frame.bottom, measured.bottom);

    EXPECT_EQ(sc.Run("t = GetObjProp('题目', 'Text'); w = GetObjProp('题目', 'Width')"), LUA40_OK);
    EXPECT_EQ(sc.Global("t"), "长得多的新标题文字");
    EXPECT_EQ(sc.Global("w"), "300");

    // Names match in case; unknown ones are left to the caller.
    double* out = nullptr;
    EXPECT_EQ(m->GetProperty("text", &out), 0);
    EXPECT_EQ(out, nullptr);
    const char* arg = "x";
    void* args[10] = {const_cast<char*>(arg)};
    EXPECT_EQ(m->ExecuteMethod("settext", args), 0);
    EXPECT_EQ(m->ExecuteMethod("Nothing", args), 0);
    EXPECT_EQ(m->ExecuteMethod("SetText", nullptr), 1);
    EXPECT_STREQ(data->Text, "长得多的新标题文字");
    double nan = std::nan("");
    void* colour[10] = {&nan};
    EXPECT_EQ(m->ExecuteMethod("SetTextColor", colour), 1);
    EXPECT_EQ(data->TextColor, 0u);
}

TEST_F(LabelTest, BadSizesAndTextsDoNotBreakTheLabel)
{
    // Empty text, an empty box, a box far too large to hold pixels for, a huge font.
    const std::function<void(CZVDLabel&)> setups[] = {
        [](CZVDLabel& d) { d.Text = ""; },
        [](CZVDLabel& d) { d.Location = RECT{5, 5, 5, 5}; },
        [](CZVDLabel& d) {
            d.Location = RECT{0, 0, 2000000000, 2000000000};
            d.BackMode = 2;
        },
        [](CZVDLabel& d) { d.LogFont.lfHeight = -5000; },
        [](CZVDLabel& d) {
            d.DrawMode = 1;
            d.Text = "";
        },
    };
    for (const auto& setup : setups) {
        auto m = Make(RECT{10, 10, 100, 40}, setup);
        ASSERT_EQ(initResult, 1);
        pmtest::Show(*m, &ctrl);
        DrawNow(*m);
        m->DrawTransition(10, 1);
        DrawNow(*m);
    }
}

// A recorded line far wider than where it is drawn: drawn at its own size through a
// narrow surface, it renders only the columns that show, and they are the pixels of the
// same line drawn whole. Windows start at the line's start, inside glyphs and at its end.
TEST(TextPicture, ALongLineRendersTheColumnsThatShowAsTheWholeLineDraws)
{
    pagestest::App();
    std::string chinese, latin;
    for (int i = 0; i < 150; ++i) chinese += "汉字";
    for (int i = 0; i < 40; ++i) latin += "AVA Wave, To fly; ";
    const struct {
        const char* what;
        std::string text;
        const char* face;
        UINT format;
    } cases[] = {
        {"Chinese", chinese, "宋体", DT_SINGLELINE | DT_NOPREFIX},
        {"Latin with kerning, centred", latin, "Arial", DT_SINGLELINE | DT_CENTER | DT_NOPREFIX},
    };
    const int window = 400;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LOGFONT lf{};
        lf.lfHeight = -48;
        lf.lfQuality = 4;
        std::strcpy(lf.lfFaceName, text::Utf8ToGbk(c.face).c_str());
        const CString text(text::Utf8ToGbk(c.text).c_str());
        RECT box = {0, 0, 0, 0};
        {
            HDC measure = CreateCompatibleDC(nullptr);
            HFONT font = CreateFontIndirect(&lf);
            HGDIOBJ old = SelectObject(measure, font);
            ::DrawText(measure, text.GetString(), text.GetLength(), &box, c.format | DT_CALCRECT);
            SelectObject(measure, old);
            DeleteObject(font);
            DeleteDC(measure);
        }
        const int width = box.right, height = box.bottom + 40;
        ASSERT_GT(width, 20 * window);
        // The picture drawn into a surface of the given width.
        auto drawn = [&](CTextPicture& picture, int surfaceWidth, int x) {
            auto surface = gdi::Surface::Create(surfaceWidth, height, false);
            for (int y = 0; y < height; ++y) std::fill_n(surface->Line(y), surfaceWidth, 0xFF102030u);
            HDC dc = CreateCompatibleDC(nullptr);
            HBITMAP bitmap = gdi::CreateBitmapOnSurface(surface);
            HGDIOBJ old = SelectObject(dc, bitmap);
            picture.Draw(dc, x, 20, width, box.bottom);
            SelectObject(dc, old);
            DeleteObject(bitmap);
            DeleteDC(dc);
            return surface;
        };
        CTextPicture whole;
        whole.DrawText(text, box, c.format, lf, RGB(250, 240, 10));
        const auto all = drawn(whole, width, 0);
        for (int from : {0, 1001, width / 2 + 7, width - window}) {
            SCOPED_TRACE(from);
            const long long budget = 1LL << 30;
            const auto share = std::make_shared<PLPictureBudget>(budget);
            const auto before = PLPictureBudget::Current();
            PLPictureBudget::SetCurrent(share);
            CTextPicture picture;
            picture.DrawText(text, box, c.format, lf, RGB(250, 240, 10));
            PLPictureBudget::SetCurrent(before);
            const auto part = drawn(picture, window, -from);
            EXPECT_GT(budget - share->Left(), 0);
            EXPECT_LE(budget - share->Left(), 4LL * window * height);
            int differ = 0, inked = 0;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < window; ++x) {
                    differ += part->Line(y)[x] != all->Line(y)[from + x];
                    inked += part->Line(y)[x] != 0xFF102030u;
                }
            EXPECT_EQ(differ, 0);
            EXPECT_GT(inked, 100);
        }
    }
}

// Pages that load labels by type name and class id, drawn by a real control.
class LabelPageTest : public pagestest::PagesTest {};

TEST_F(LabelPageTest, APageShowsItsLabels)
{
    ASSERT_EQ(ZVDRegisterLabelTypes(), 1);
    pagestest::TempFolder dir;
    const std::string objects =
        "<ZaventaObj Stamp=\"Zaventa.Label\" name=\"L1\"><Location Left=\"100\" Top=\"100\" Right=\"300\" "
        "Bottom=\"160\"/><Text>你好</Text><BackMode>2</BackMode>"
        "<TextBkColor Red=\"0\" Green=\"0\" Blue=\"255\" Alpha=\"0\"/></ZaventaObj>"
        "<ZaventaObj CLSID=\"{D627020B-A8C7-11D6-85D4-00AA006CBFCC}\" name=\"L2\"><Location Left=\"400\" "
        "Top=\"300\" Right=\"700\" Bottom=\"400\"/><Text>IIII</Text>"
        "<TextColor Red=\"255\" Green=\"0\" Blue=\"0\" Alpha=\"0\"/>"
        "<LogFont><lfFaceName>Arial</lfFaceName><lfHeight>-60</lfHeight></LogFont></ZaventaObj>";
    pagestest::PagesCtrl* c = NewControl();
    Open(c, dir.WriteWork("w.xzv", pagestest::WorkXml({{"P", pagestest::SolidBackground(0, 128, 0), objects}})));
    Steps(4);
    EXPECT_EQ(BackPixel(c, 299, 159), 0x0000FFu);
    EXPECT_EQ(BackPixel(c, 300, 160), 0x008000u);
    EXPECT_EQ(BackPixel(c, 99, 100), 0x008000u);
    int red = 0;
    for (int y = 300; y < 400; ++y)
        for (int x = 400; x < 700; ++x) red += BackPixel(c, x, y) == 0xFF0000u ? 1 : 0;
    EXPECT_GT(red, 100);
    ZVDRegisterCreateFunction("Zaventa.Label", nullptr);
}

// A hostile work sets a text of 4 MiB on forty labels: each keeps the first 64 KiB (the
// text ends at a character's end), the script finishes within its budget, and the page
// shows the labels and goes on. (A text of 32 MiB, made and handed on in one frame, came
// near the frame's second of the processor on a loaded machine.)
TEST_F(LabelPageTest, AHugeTextSetOnFortyLabelsIsKeptToWhatALabelCanShow)
{
    ASSERT_EQ(ZVDRegisterLabelTypes(), 1);
    pagestest::TempFolder dir;
    std::string objects;
    for (int i = 1; i <= 40; ++i) {
        const int x = 10 + (i % 8) * 95, y = 10 + (i / 8) * 100;
        objects += "<ZaventaObj Stamp=\"Zaventa.Label\" name=\"标签" + std::to_string(i) + "\"><Location Left=\"" +
                   std::to_string(x) + "\" Top=\"" + std::to_string(y) + "\" Right=\"" + std::to_string(x + 90) +
                   "\" Bottom=\"" + std::to_string(y + 90) + "\"/><Text>字</Text></ZaventaObj>";
    }
    const std::string script =
        "local s = 'a' .. strrep('汉字', 1024 * 1024) for i = 1, 40 do ExecObjMethod('标签' .. i, 'SetText', s) end "
        "Kept = strlen(GetObjProp('标签40', 'Text')) Last = strsub(GetObjProp('标签40', 'Text'), -2)";
    const std::string page = pagestest::SolidBackground(0, 128, 0) +
                             "<SimpleEventMap>64</SimpleEventMap><SimpleEvent Seq=\"6\"><Script>" + script +
                             "</Script></SimpleEvent>";
    pagestest::PagesCtrl* c = NewControl();
    unsetenv("ZV_SCRIPT_ALERTS");
    testing::internal::CaptureStderr();
    // The work's name on the disk is UTF-8; the system names it in GBK.
    dir.WriteWork(text::GbkToUtf8("标签.xzv"), pagestest::WorkXml({{"页", page, objects}, {"下一页", "", ""}}));
    Open(c, dir.Path() + "/标签.xzv");
    Steps(3);
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_EQ(told.find("script stopped"), std::string::npos) << told;
    // "a" and then whole characters: 65535 bytes.
    EXPECT_EQ(c->LuaGlobal("Kept"), "65535");
    EXPECT_EQ(c->LuaGlobal("Last"), "汉");
    ASSERT_EQ(lua_dostring(c->Lua(), "ExecSysMethod('AbsSceneSkip', '下一页')"), LUA40_OK);
    Steps(2);
    EXPECT_STREQ(c->CurrentPage(), "下一页");
    ZVDRegisterCreateFunction("Zaventa.Label", nullptr);
}

// A text wider than its box keeps to the box: a transparent label draws a longer text a
// script gives it into the text box measured at the start (narrower than the label's box
// here), an opaque label squeezes its text picture into its Location, whether the text came
// with the label or from a script, in a large font too (more glyph pixels than a label
// keeps). The texts are a bar at each end with spaces between: both bars show, at the box's
// two ends, and nothing beyond it. The opaque label's fill covers its whole Location, the
// text squeezed into it.
TEST_F(LabelPageTest, ALongerTextIsDrawnIntoTheOldTextBoxOrTheOpaqueBox)
{
    ASSERT_EQ(ZVDRegisterLabelTypes(), 1);
    auto bars = [](int spaces) { return "I" + std::string(static_cast<size_t>(spaces), ' ') + "I"; };
    const struct {
        const char* what;
        std::string loaded;
        std::string scripted;  // none: the loaded text stays
        int fontHeight;
        bool opaque;
        int right;  // of the Location
    } cases[] = {
        {"transparent, a script's longer text", bars(6), bars(60), -29, false, 610},
        {"transparent, a large font", bars(2), bars(300), -120, false, 610},
        {"opaque, the loaded text", bars(46), "", -29, true, 210},
        {"opaque, a script's longer text", "字", bars(300), -29, true, 210},
        {"opaque, a large font", "字", bars(300), -120, true, 610},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int h = c.fontHeight == -29 ? 60 : 160, top = 100, left = 10;
        const std::string label = "<ZaventaObj Stamp=\"Zaventa.Label\" name=\"长\"><Location Left=\"10\" Top=\"" +
                                  std::to_string(top) + "\" Right=\"" + std::to_string(c.right) + "\" Bottom=\"" +
                                  std::to_string(top + h) + "\"/><Text>" + c.loaded + "</Text><LogFont><lfHeight>" +
                                  std::to_string(c.fontHeight) + "</lfHeight></LogFont>" +
                                  (c.opaque ? "<BackMode>2</BackMode><TextBkColor Red=\"255\" Green=\"255\" Blue=\"0\" "
                                              "Alpha=\"0\"/>"
                                            : "") +
                                  "</ZaventaObj>";
        const std::string script = c.scripted.empty() ? "" : "ExecObjMethod('长', 'SetText', '" + c.scripted + "')";
        const std::string page = pagestest::SolidBackground(0, 128, 0) +
                                 "<SimpleEventMap>64</SimpleEventMap><SimpleEvent Seq=\"6\"><Script>" + script +
                                 "</Script></SimpleEvent>";
        pagestest::TempFolder dir;
        pagestest::PagesCtrl* ctl = NewControl();
        Open(ctl, dir.WriteWork("w.xzv", pagestest::WorkXml({{"页", page, label}})));
        Steps(3);
        auto* m = dynamic_cast<CZVDPlayMLabel*>(ctl->FindObject("长"));
        ASSERT_NE(m, nullptr);

        // The box the text is drawn into: the text box measured at the start, or the Location.
        const int boxRight = left + (c.opaque ? c.right - left : m->m_rcText.right);
        ASSERT_LT(boxRight, 790);
        if (!c.opaque) {
            ASSERT_LT(boxRight, c.right - 20) << "the old text box is narrower than the label";
        }
        const int width = boxRight - left, end = std::max(4, width / 8);
        int atLeft = 0, atRight = 0, beyond = 0;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) {
                const uint32_t p = BackPixel(ctl, x, y);
                const bool inBox = x >= left && x < boxRight && y >= top && y < top + h;
                if (!inBox) {
                    beyond += p != 0x008000u && !(c.opaque && x < c.right && x >= left && y >= top && y < top + h);
                    continue;
                }
                if (p == 0x008000u || (c.opaque && p == 0xFFFF00u)) continue;
                atLeft += x < left + end;
                atRight += x >= boxRight - end;
            }
        EXPECT_GT(atLeft, 2);
        EXPECT_GT(atRight, 2);
        EXPECT_EQ(beyond, 0);
        if (c.opaque) {
            int page = 0;
            for (int y = top; y < top + h; ++y)
                for (int x = left; x < c.right; ++x) page += BackPixel(ctl, x, y) == 0x008000u;
            EXPECT_EQ(page, 0);
            EXPECT_EQ(BackPixel(ctl, left, top), 0xFFFF00u);
            EXPECT_EQ(BackPixel(ctl, c.right - 1, top + h - 1), 0xFFFF00u);
        }
    }
    ZVDRegisterCreateFunction("Zaventa.Label", nullptr);
}

// A word-wrap label is measured as one line and drawn into that box, so it shows as the same
// label without word wrap does: left, centred or right, transparent or opaque, with the text
// it came with and with a longer one a script gives it. Each pair stands side by side on one
// page; the longer text's last word shows at the end of the box.
TEST_F(LabelPageTest, AWordWrapLabelShowsItsTextOnOneLine)
{
    ASSERT_EQ(ZVDRegisterLabelTypes(), 1);
    constexpr int kRow = 48, kWidth = 380, kHeight = 40;
    std::string objects, script;
    int row = 0;
    for (bool opaque : {false, true})
        for (UINT align : {0u, DT_CENTER, DT_RIGHT})
            for (bool scripted : {false, true}) {
                for (bool wrap : {true, false}) {
                    const int x = wrap ? 10 : 410, y = 10 + row * kRow;
                    const std::string name = "标签" + std::to_string(row) + (wrap ? "折" : "直");
                    objects += "<ZaventaObj Stamp=\"Zaventa.Label\" name=\"" + name + "\"><Location Left=\"" +
                               std::to_string(x) + "\" Top=\"" + std::to_string(y) + "\" Right=\"" +
                               std::to_string(x + kWidth) + "\" Bottom=\"" + std::to_string(y + kHeight) +
                               "\"/><Text>Word wrap</Text><Format>" + std::to_string(align | (wrap ? DT_WORDBREAK : 0)) +
                               "</Format>" +
                               (opaque ? "<BackMode>2</BackMode><TextBkColor Red=\"255\" Green=\"255\" Blue=\"0\" "
                                         "Alpha=\"0\"/>"
                                       : "") +
                               "</ZaventaObj>";
                    if (scripted)
                        script += "ExecObjMethod('" + name + "', 'SetText', 'Word wrap text longer than before, and more') ";
                }
                ++row;
            }
    const std::string page = pagestest::SolidBackground(0, 128, 0) +
                             "<SimpleEventMap>64</SimpleEventMap><SimpleEvent Seq=\"6\"><Script>" + script +
                             "</Script></SimpleEvent>";
    pagestest::TempFolder dir;
    pagestest::PagesCtrl* c = NewControl();
    Open(c, dir.WriteWork("w.xzv", pagestest::WorkXml({{"页", page, objects}})));
    Steps(3);
    for (int r = 0; r < row; ++r) {
        SCOPED_TRACE(r);
        const int y = 10 + r * kRow;
        int differ = 0, inked = 0;
        for (int dy = 0; dy < kHeight; ++dy)
            for (int dx = 0; dx < kWidth; ++dx) {
                const uint32_t p = BackPixel(c, 10 + dx, y + dy);
                differ += p != BackPixel(c, 410 + dx, y + dy);
                inked += p != 0x008000u && p != 0xFFFF00u;
            }
        EXPECT_EQ(differ, 0);
        if (r % 2 == 1) {
            auto* m = dynamic_cast<CZVDPlayMLabel*>(c->FindObject(("标签" + std::to_string(r) + "折").c_str()));
            ASSERT_NE(m, nullptr);
            // The text box of the start, or the Location when opaque: the last word at its end.
            const int end = r >= row / 2 ? kWidth : m->m_rcText.right;
            int last = 0;
            for (int dy = 0; dy < kHeight; ++dy)
                for (int dx = end - end / 10; dx < end; ++dx) {
                    const uint32_t p = BackPixel(c, 10 + dx, y + dy);
                    last += p != 0x008000u && p != 0xFFFF00u;
                }
            EXPECT_GT(last, 10);
        }
        EXPECT_GT(inked, 50);
    }
    ZVDRegisterCreateFunction("Zaventa.Label", nullptr);
}

// Fill-in blanks in the Song face at the usual 11 and 12 pixels, whose ink lies a row below
// the font's cell and so below the label's text box, show.
TEST_F(LabelPageTest, FillInBlanksShowAtTheUsualSize)
{
    ASSERT_EQ(ZVDRegisterLabelTypes(), 1);
    for (int pixels : {11, 12}) {
        for (const char* blank : {"＿＿", "__"}) {
            SCOPED_TRACE(std::string(blank) + " at " + std::to_string(pixels));
            const std::string label = "<ZaventaObj Stamp=\"Zaventa.Label\" name=\"填空\"><Location Left=\"10\" "
                                      "Top=\"10\" Right=\"300\" Bottom=\"40\"/><Text>" +
                                      std::string(blank) + "</Text><LogFont><lfHeight>-" + std::to_string(pixels) +
                                      "</lfHeight><lfFaceName>宋体</lfFaceName></LogFont></ZaventaObj>";
            pagestest::TempFolder dir;
            pagestest::PagesCtrl* ctl = NewControl();
            Open(ctl, dir.WriteWork("w.xzv", pagestest::WorkXml({{"页", pagestest::SolidBackground(0, 128, 0), label}})));
            Steps(3);
            int inked = 0;
            for (int y = 10; y < 40; ++y)
                for (int x = 10; x < 300; ++x) inked += BackPixel(ctl, x, y) != 0x008000u;
            EXPECT_GE(inked, pixels);
        }
    }
    ZVDRegisterCreateFunction("Zaventa.Label", nullptr);
}

// A page's script gives a label as wide as the view a line of 400 characters in a 64-pixel
// font, 25,600 pixels long: the glyphs held, and charged to the work, are those of the
// view's columns, not of the whole line, and the line shows from the view's left edge to
// its right one.
TEST_F(LabelPageTest, ALineWiderThanTheViewHoldsTheGlyphsThatShow)
{
    ASSERT_EQ(ZVDRegisterLabelTypes(), 1);
    std::string line;
    for (int i = 0; i < 200; ++i) line += "汉字";
    const std::string label = "<ZaventaObj Stamp=\"Zaventa.Label\" name=\"长行\"><Location Left=\"0\" Top=\"100\" "
                              "Right=\"800\" Bottom=\"180\"/><Text>" + line +
                              "</Text><LogFont><lfHeight>-64</lfHeight><lfFaceName>宋体</lfFaceName></LogFont>"
                              "</ZaventaObj>";
    const std::string page = pagestest::SolidBackground(0, 128, 0) +
                             "<SimpleEventMap>64</SimpleEventMap><SimpleEvent Seq=\"6\"><Script>"
                             "ExecObjMethod('长行', 'SetText', strrep('文字', 200))</Script></SimpleEvent>";
    const long long budget = 256LL << 20;
    pagestest::TempFolder dir;
    pagestest::PagesCtrl* c = NewControl();
    c->SetPictureBudget(budget);
    // The work's name on the disk is UTF-8; the system names it in GBK.
    dir.WriteWork(text::GbkToUtf8("长行.xzv"), pagestest::WorkXml({{"页", page, label}}));
    Open(c, dir.Path() + "/长行.xzv");
    Steps(3);
    auto* m = dynamic_cast<CZVDPlayMLabel*>(c->FindObject("长行"));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(std::string(m->GetLabelData()->Text.GetString(), 4), "文字");
    ASSERT_GT(m->m_rcText.right, 25000);
    const std::shared_ptr<PLPictureBudget> held = c->GetPictureBudget();
    ASSERT_TRUE(held);
    // The view's 800 columns by the glyphs' rows: the cell and a margin above and below.
    EXPECT_GT(budget - held->Left(), 0);
    EXPECT_LE(budget - held->Left(), 4LL * 800 * 2 * 80);
    int atLeft = 0, atRight = 0;
    for (int y = 90; y < 200; ++y)
        for (int x = 0; x < 800; ++x) {
            const bool ink = BackPixel(c, x, y) != 0x008000u;
            atLeft += ink && x < 64;
            atRight += ink && x >= 736;
        }
    EXPECT_GT(atLeft, 100);
    EXPECT_GT(atRight, 100);
    ZVDRegisterCreateFunction("Zaventa.Label", nullptr);
}

// Twelve labels whose glyphs the work's budget can hold only a few of: those that got their
// share show their text, the others show none, the budget is never overdrawn, a script that
// sets new texts on all of them runs, and leaving the page gives every share back.
TEST_F(LabelPageTest, GlyphsTakeTheirMemoryFromTheWorksBudget)
{
    ASSERT_EQ(ZVDRegisterLabelTypes(), 1);
    pagestest::TempFolder dir;
    std::string objects;
    for (int i = 0; i < 12; ++i) {
        const int x = 5 + (i % 2) * 395, y = 5 + (i / 2) * 98;
        objects += "<ZaventaObj Stamp=\"Zaventa.Label\" name=\"标签" + std::to_string(i) + "\"><Location Left=\"" +
                   std::to_string(x) + "\" Top=\"" + std::to_string(y) + "\" Right=\"" + std::to_string(x + 390) +
                   "\" Bottom=\"" + std::to_string(y + 90) + "\"/><Text>第" + std::to_string(i) +
                   "个标签的文字</Text><TextColor Red=\"255\" Green=\"0\" Blue=\"0\" Alpha=\"0\"/>"
                   "<LogFont><lfFaceName>Arial</lfFaceName><lfHeight>-50</lfHeight></LogFont></ZaventaObj>";
    }
    const long long budget = 400 * 1000;
    pagestest::PagesCtrl* c = NewControl();
    c->SetPictureBudget(budget);
    // The work's name on the disk is UTF-8; the system names it in GBK.
    dir.WriteWork(text::GbkToUtf8("文字.xzv"),
                  pagestest::WorkXml({{"页", pagestest::SolidBackground(0, 128, 0), objects}, {"下一页", "", ""}}));
    Open(c, dir.Path() + "/文字.xzv");
    Steps(4);
    const std::shared_ptr<PLPictureBudget> held = c->GetPictureBudget();
    ASSERT_TRUE(held);
    EXPECT_LT(held->Left(), budget);
    EXPECT_GE(held->Left(), 0);
    auto showing = [&] {
        int labels = 0;
        for (int i = 0; i < 12; ++i) {
            const int x = 5 + (i % 2) * 395, y = 5 + (i / 2) * 98;
            bool red = false;
            for (int py = y; py < y + 90 && !red; ++py)
                for (int px = x; px < x + 390 && !red; ++px) red = BackPixel(c, px, py) == 0xFF0000u;
            labels += red ? 1 : 0;
        }
        return labels;
    };
    const int shown = showing();
    EXPECT_GE(shown, 1);
    EXPECT_LT(shown, 12);

    ASSERT_EQ(lua_dostring(c->Lua(), "for i = 0, 11 do ExecObjMethod('标签' .. i, 'SetText', '新的文字' .. i) end"),
              LUA40_OK);
    Steps(2);
    EXPECT_GE(held->Left(), 0);
    EXPECT_LT(showing(), 12);
    ASSERT_EQ(lua_dostring(c->Lua(), "ExecSysMethod('AbsSceneSkip', '下一页')"), LUA40_OK);
    Steps(2);
    EXPECT_STREQ(c->CurrentPage(), "下一页");
    EXPECT_EQ(held->Left(), budget);
    ZVDRegisterCreateFunction("Zaventa.Label", nullptr);
}

// An opaque label on a green page, its Location (40, 40, 300, 90), yellow behind blue (or
// red) text.
std::string OpaqueLabel(const std::string& text, const std::string& more = "", bool red = false)
{
    return "<ZaventaObj Stamp=\"Zaventa.Label\" name=\"签\"><Location Left=\"40\" Top=\"40\" Right=\"300\" "
           "Bottom=\"90\"/><Text>" +
           text + "</Text><TextColor Red=\"" + (red ? "255" : "0") + "\" Green=\"0\" Blue=\"" + (red ? "0" : "255") +
           "\" Alpha=\"0\"/><BackMode>2</BackMode><TextBkColor Red=\"255\" Green=\"255\" Blue=\"0\" Alpha=\"0\"/>" +
           more + "</ZaventaObj>";
}

std::string Effect(const char* which, int mainType, int subType)
{
    const std::string name = which;
    return "<" + name + "Effect>1</" + name + "Effect><" + name + "EffectParam><MainType>" + std::to_string(mainType) +
           "</MainType><SubType>" + std::to_string(subType) + "</SubType><Speed>10</Speed></" + name + "EffectParam>";
}

// An opaque label shows on every frame what it is then, never what it was: after a text
// set wider or narrower than its box, a new colour, hiding and showing, and its own enter
// effects, the page shows what a label that started that way shows; while an effect runs,
// what the Location holds beyond the box the step draws is the page; after an exit effect
// only the page is left.
TEST_F(LabelPageTest, AnOpaqueLabelShowsWhatItIsNowNeverWhatItWas)
{
    ASSERT_EQ(ZVDRegisterLabelTypes(), 1);
    const std::string wide = "比标签宽得多的一行长长的标签文字", other = "又一行不同的也比标签宽得多的文字";
    auto set = [](const std::string& text) { return "ExecObjMethod('签', 'SetText', '" + text + "')"; };
    const struct {
        const char* what;
        std::string label;                 // as the page starts
        std::vector<std::string> scripts;  // each followed by four frames
        std::string now;                   // the label that started as it ends; "" none
    } cases[] = {
        {"a wider text", OpaqueLabel("标题"), {set(wide)}, OpaqueLabel(wide)},
        {"another wide text", OpaqueLabel(wide), {set(other)}, OpaqueLabel(other)},
        {"wide, then narrow", OpaqueLabel("标题"), {set(wide), set("短")}, OpaqueLabel("短")},
        {"a new colour", OpaqueLabel(wide), {"ExecObjMethod('签', 'SetTextColor', 255)"}, OpaqueLabel(wide, "", true)},
        {"hidden and shown", OpaqueLabel("标题"), {set(wide), "ExecObjMethod('签', 'ObjExit')", "ExecObjMethod('签', 'ObjEnter')"}, OpaqueLabel(wide)},
        {"zoom in", OpaqueLabel(wide, Effect("Enter", 0, 0)), {}, OpaqueLabel(wide)},
        {"zoom in from the bottom", OpaqueLabel("标题", Effect("Enter", 0, 1)), {}, OpaqueLabel("标题")},
        {"slide in from the bottom", OpaqueLabel(wide, Effect("Enter", 1, 0)), {}, OpaqueLabel(wide)},
        {"slide in from the right", OpaqueLabel("标题", Effect("Enter", 1, 2)), {}, OpaqueLabel("标题")},
        {"slide in from the left", OpaqueLabel(wide, Effect("Enter", 1, 3)), {}, OpaqueLabel(wide)},
        {"zoom out", OpaqueLabel("标题", Effect("Exit", 0, 0)), {"ExecObjMethod('签', 'ObjExit')"}, ""},
        {"slide out to the right", OpaqueLabel(wide, Effect("Exit", 1, 2)), {"ExecObjMethod('签', 'ObjExit')"}, ""},
    };
    // The pixels round the label, (0, 0) to (340, 130), of the last frame.
    auto around = [](pagestest::PagesCtrl* c) {
        std::vector<uint32_t> pixels;
        for (int y = 0; y < 130; ++y)
            for (int x = 0; x < 340; ++x) pixels.push_back(BackPixel(c, x, y));
        return pixels;
    };
    const int frames = 16;  // an effect's ten steps and more
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pagestest::TempFolder dir;
        pagestest::PagesCtrl* played = NewControl();
        Open(played, dir.WriteWork("w.xzv", pagestest::WorkXml({{"页", pagestest::SolidBackground(0, 128, 0), c.label}})));
        Step();
        auto* m = dynamic_cast<CZVDPlayMLabel*>(played->FindObject("签"));
        ASSERT_NE(m, nullptr);
        int left = frames - 1;
        auto step = [&](int n) {
            for (int i = 0; i < n && left > 0; ++i, --left) {
                Step();
                if (m->m_nEffectState != ZVD_EFFECT_ENTER_TRANSITION && m->m_nEffectState != ZVD_EFFECT_EXIT_TRANSITION)
                    continue;
                const RECT drawn = {40 + m->m_rcOffset.left, 40 + m->m_rcOffset.top,
                                    40 + m->m_rcOffset.left + m->m_rcStep.right, 40 + m->m_rcOffset.top + m->m_rcStep.bottom};
                int stale = 0;
                for (int y = 40; y < 90; ++y)
                    for (int x = 40; x < 300; ++x) {
                        const POINT at = {x, y};
                        stale += !PtInRect(&drawn, at) && BackPixel(played, x, y) != 0x008000u;
                    }
                EXPECT_EQ(stale, 0) << "frame " << frames - left + 1;
            }
        };
        step(1);
        for (const std::string& script : c.scripts) {
            ASSERT_EQ(lua_dostring(played->Lua(), script.c_str()), LUA40_OK) << script;
            step(4);
        }
        step(left);

        pagestest::PagesCtrl* fresh = NewControl();
        Open(fresh, dir.WriteWork("now.xzv", pagestest::WorkXml({{"页", pagestest::SolidBackground(0, 128, 0), c.now}})));
        Steps(4);
        const std::vector<uint32_t> shown = around(played), now = around(fresh);
        int differ = 0;
        for (size_t i = 0; i < shown.size(); ++i) differ += shown[i] != now[i];
        EXPECT_EQ(differ, 0);
    }
    ZVDRegisterCreateFunction("Zaventa.Label", nullptr);
}

}  // namespace test_objects_general_label
