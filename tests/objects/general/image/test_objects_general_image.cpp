// Picture objects: the data's defaults and keys, pictures from a material library drawn
// at natural size and stretched with their key colour and alpha, enter and exit
// transitions on the object clock, pictures that cannot be had, and a page that loads
// picture objects from files.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "docmodel/MaterialBase.h"
#include "docmodel/ObjTypeRegistry.h"
#include "objects/general/image/ZVDImage.h"
#include "objects/general/image/ZVDPlayMImage.h"
#include "platform/net/urlmoniker.h"
#include "platform/text/codepage.h"
#include "tests/docmodel/material_fixture.h"
#include "tests/docmodel/xml_fixture.h"
#include "tests/player/pages_fixture.h"
#include "tests/player/playmobject_fixture.h"

namespace test_objects_general_image {

// A 32-bit bitmap file of top-down pixels 0xAARRGGBB; without alpha the top byte is not
// read.
std::string Bmp(int w, int h, const std::vector<uint32_t>& pixels, bool alpha = false)
{
    std::string out;
    auto u16 = [&](uint32_t v) {
        out += static_cast<char>(v & 0xFF);
        out += static_cast<char>((v >> 8) & 0xFF);
    };
    auto u32 = [&](uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    const uint32_t offset = 14 + 40 + (alpha ? 16 : 0);
    const uint32_t size = static_cast<uint32_t>(w * h * 4);
    out += "BM";
    u32(offset + size);
    u32(0);
    u32(offset);
    u32(40);
    u32(static_cast<uint32_t>(w));
    u32(static_cast<uint32_t>(-h));
    u16(1);
    u16(32);
    u32(alpha ? 6 : 0);
    u32(size);
    u32(2835);
    u32(2835);
    u32(0);
    u32(0);
    if (alpha) {
        u32(0x00FF0000);
        u32(0x0000FF00);
        u32(0x000000FF);
        u32(0xFF000000);
    }
    for (uint32_t p : pixels) u32(p);
    return out;
}

constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00, kWhite = 0xFFFFFF;
constexpr uint32_t kGround = 0x202020;  // the back buffer before drawing

// Left half red, right half blue.
std::string Halves() { return Bmp(4, 2, {kRed, kRed, kBlue, kBlue, kRed, kRed, kBlue, kBlue}); }
// Top-left white; one pixel within 2 of it, one 3 away.
const uint32_t kNearWhite = 0xFDFEFF, kOffWhite = 0xFCFFFF;
std::string Keyed() { return Bmp(4, 2, {kWhite, kNearWhite, kOffWhite, kGreen, kGreen, kWhite, kRed, kBlue}); }
// Ten columns of different reds.
uint32_t StripColour(int x) { return static_cast<uint32_t>(20 * (x + 1)) << 16 | 0x4080; }
std::string Strip()
{
    std::vector<uint32_t> px;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 10; ++x) px.push_back(StripColour(x));
    return Bmp(10, 2, px);
}
// Transparent red, opaque blue.
std::string AlphaPair() { return Bmp(2, 1, {0x00FF0000, 0xFF0000FF}, true); }

// Fills the bitmap with one opaque colour.
void Fill(PLBmp* bmp, uint32_t rgb)
{
    for (int y = 0; y < bmp->GetHeight(); ++y)
        for (int x = 0; x < bmp->GetWidth(); ++x) bmp->SetPixel(x, y, 0xFF000000u | rgb);
}

uint32_t Rgb(PLBmp* bmp, int x, int y) { return bmp->GetPixel(x, y) & 0xFFFFFFu; }

// Models on a 100 x 80 back buffer whose pictures come from one material library.
class ImageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new pagestest::TempFolder;
        s_library = s_dir->Path() + "/Pictures.zvb";
        ASSERT_TRUE(mattest::WriteLibrary(s_library, {{"Pic\\Halves.bmp", Halves()},
                                                      {"Pic\\Keyed.bmp", Keyed()},
                                                      {"Pic\\Strip.bmp", Strip()},
                                                      {"Pic\\Alpha.bmp", AlphaPair()},
                                                      {"Pic\\Broken.bmp", "not a picture at all"},
                                                      {"图片\\两半.bmp", Halves()},
                                                      {"图片\\条纹.bmp", Strip()}}));
    }
    static void TearDownTestSuite()
    {
        CloseMaterialLibraries(GetMaterialLibraryList());
        delete s_dir;
        s_dir = nullptr;
    }

    ImageTest()
    {
        // Library addresses are absolute already.
        PlayMCtrlLink().ResolvePath = [](CZVOCXPlayerCtrl*, CString&) -> BOOL { return 0; };
        Fill(Back(), kGround);
    }

    static std::string Item(const char* item) { return "OLEBase://" + s_library + ";" + item; }

    PLBmp* Back() { return ctrl.GetBackBuffer(); }

    // A model of the picture at loc, initialised (initResult tells how that went).
    std::unique_ptr<CZVDPlayMImage> Make(const std::string& address, RECT loc,
                                         const std::function<void(CZVDImage&)>& setup = {})
    {
        auto* data = new CZVDImage;
        if (!address.empty()) data->MaterialSource.Add(address.c_str());
        data->Location = loc;
        data->SimpleEventEnableMask = 1u << ZVD_EVENT_OBJ_EXIT;
        data->SimpleEvents[ZVD_EVENT_OBJ_EXIT].Script = "exited = (exited or 0) + 1";
        if (setup) setup(*data);
        std::unique_ptr<CZVDPlayMImage> model(static_cast<CZVDPlayMImage*>(data->CreatePlayModel()));
        initResult = model->Init(&ctrl);
        return model;
    }

    // Reset and the two ticks that take a loaded picture in (waiting, entering).
    static void Enter(CZVDPlayMObject& m, DWORD t = 0)
    {
        m.Reset();
        m.Tick(t);
        m.Tick(t);
    }

    static inline pagestest::TempFolder* s_dir = nullptr;
    static inline std::string s_library;

    pmtest::TestCtrl ctrl;
    pmtest::ScopedLink link;
    BOOL initResult = -1;
};

TEST(ImageData, DefaultsTablesAndRegistration)
{
    CZVDImage d;
    EXPECT_STREQ(d.name, "图象");
    EXPECT_EQ(d.KeyColor, 0xFFFFFFFFu);
    EXPECT_EQ(d.Transparent, 0);
    EXPECT_EQ(d.CutPoint.x, 0);
    EXPECT_EQ(d.CutPoint.y, 0);
    EXPECT_EQ(d.SizeStyle, 1u);
    EXPECT_EQ(d.EnterEffect, 0);
    EXPECT_EQ(d.ExitEffect, 0);
    EXPECT_EQ(d.EnterEffectParam.MainType, 0u);
    EXPECT_EQ(d.EnterEffectParam.Speed, 1u);
    EXPECT_EQ(d.ExitEffectParam.MainType, 1u);
    EXPECT_EQ(d.ExitEffectParam.SubType, 0u);
    EXPECT_EQ(d.ExitEffectParam.Speed, 1u);

    ZVDActionRow* actions = nullptr;
    ZVDPropertyRow* properties = nullptr;
    int na = -1, np = -1;
    ASSERT_TRUE(d.GetActionTable(&actions, &na));
    ASSERT_TRUE(d.GetPropertyTable(&properties, &np));
    EXPECT_EQ(na, ZVD_COMMON_ACTION_COUNT);
    EXPECT_EQ(np, ZVD_COMMON_PROPERTY_COUNT);
    EXPECT_STREQ(actions[na - 1].Name, "BeforeObj");
    EXPECT_STREQ(properties[np - 1].Name, "DragDropResult");
    free(actions);
    free(properties);

    EXPECT_EQ(ZVDRegisterImageTypes(), 1);
    std::unique_ptr<CZVDObjData> byName(CreateObjectByStamp("zaventa.IMAGE"));
    std::unique_ptr<CZVDObjData> byId(CreateObjectByCLSID(CLSID_ZVDImage));
    EXPECT_NE(dynamic_cast<CZVDImage*>(byName.get()), nullptr);
    EXPECT_NE(dynamic_cast<CZVDImage*>(byId.get()), nullptr);
    ASSERT_NE(ZVDFindTypeByStamp("Zaventa.Image"), nullptr);
    EXPECT_EQ(ZVDFindTypeByStamp("Zaventa.Image")->TypeCode, 4);
    ZVDRegisterCreateFunction("Zaventa.Image", nullptr);

    std::unique_ptr<CZVDPlayMObject> model(byName->CreatePlayModel());
    EXPECT_NE(dynamic_cast<CZVDPlayMImage*>(model.get()), nullptr);
    EXPECT_EQ(model->m_pData, byName.get());
    byName.release();  // the model owns it now
}

TEST(ImageData, KeysAreWrittenAfterTheHeaderInOrderAndReadBack)
{
    CZVDImage d;
    d.SizeStyle = 0;
    d.Transparent = 1;
    d.KeyColor = 0xFF0000FF;
    d.CutPoint = POINT{-3, 7};
    d.EnterEffect = 1;
    d.EnterEffectParam.MainType = 16;
    d.EnterEffectParam.SubType = 5;
    d.EnterEffectParam.Speed = 12;
    d.ExitEffect = 1;
    d.ExitEffectParam.MainType = 7;
    d.ExitEffectParam.SubType = 2;
    d.ExitEffectParam.Speed = 0;

    IXMLDOMDocumentPtr doc = xmltest::Parse("<ZaventaObj/>");
    IXMLDOMElementPtr root = xmltest::Root(doc);
    EXPECT_FALSE(d.SaveXML(nullptr));
    ASSERT_TRUE(d.SaveXML(root));
    ASSERT_TRUE(d.SaveXML(root));  // a second save leaves no second copy of any key
    EXPECT_EQ(xmltest::Attr(root, "Stamp"), "Zaventa.Image");
    EXPECT_EQ(xmltest::Attr(root, "CLSID"), "{D627020A-A8C7-11D6-85D4-00AA006CBFCC}");
    const std::string xml = xmltest::Xml(root);
    const std::string tail =
        "<SizeStyle>0</SizeStyle><Transparent>1</Transparent><KeyColor>4278190335</KeyColor>"
        "<CutPoint X=\"-3\" Y=\"7\"/><EnterEffect>1</EnterEffect>"
        "<EnterEffectParam><MainType>16</MainType><SubType>5</SubType><Speed>12</Speed></EnterEffectParam>"
        "<ExitEffect>1</ExitEffect>"
        "<ExitEffectParam><MainType>7</MainType><SubType>2</SubType><Speed>0</Speed></ExitEffectParam>"
        "</ZaventaObj>";
    ASSERT_GE(xml.size(), tail.size());
    EXPECT_EQ(xml.substr(xml.size() - tail.size()), tail) << xml;

    CZVDImage back;
    ASSERT_TRUE(back.LoadXML(root));
    EXPECT_EQ(back.SizeStyle, 0u);
    EXPECT_EQ(back.Transparent, 1);
    EXPECT_EQ(back.KeyColor, 0xFF0000FFu);
    EXPECT_EQ(back.CutPoint.x, -3);
    EXPECT_EQ(back.CutPoint.y, 7);
    EXPECT_EQ(back.EnterEffect, 1);
    EXPECT_EQ(back.EnterEffectParam.MainType, 16u);
    EXPECT_EQ(back.EnterEffectParam.SubType, 5u);
    EXPECT_EQ(back.EnterEffectParam.Speed, 12u);
    EXPECT_EQ(back.ExitEffect, 1);
    EXPECT_EQ(back.ExitEffectParam.MainType, 7u);
    EXPECT_EQ(back.ExitEffectParam.SubType, 2u);
    EXPECT_EQ(back.ExitEffectParam.Speed, 0u);

    // Missing keys keep the defaults; without an element the kept one is used.
    CZVDImage sparse;
    IXMLDOMDocumentPtr doc2 = xmltest::Parse("<ZaventaObj><Transparent>1</Transparent></ZaventaObj>");
    EXPECT_FALSE(sparse.LoadXML(nullptr));
    sparse.XmlNode = xmltest::Root(doc2);
    ASSERT_TRUE(sparse.LoadXML(nullptr));
    EXPECT_EQ(sparse.Transparent, 1);
    EXPECT_EQ(sparse.KeyColor, 0xFFFFFFFFu);
    EXPECT_EQ(sparse.SizeStyle, 1u);
    EXPECT_EQ(sparse.ExitEffectParam.MainType, 1u);
    EXPECT_EQ(sparse.ExitEffectParam.Speed, 1u);
}

TEST_F(ImageTest, NaturalSizeIsCopiedPixelForPixelWithinTheClip)
{
    auto m = Make(Item("pic\\halves.BMP"), RECT{10, 20, 14, 22}, [](CZVDImage& d) { d.SizeStyle = 0; });
    ASSERT_EQ(initResult, 1);
    ASSERT_NE(m->m_pImage, nullptr);  // a library item arrives inside Init
    EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_WAITING);
    EXPECT_EQ(m->GetImageData()->SizeStyle, 0u);
    EXPECT_EQ(m->m_pStretched, nullptr);
    Enter(*m);
    ASSERT_EQ(m->m_nEffectState, ZVD_EFFECT_SHOWN);
    EXPECT_EQ(m->GetDrawFlags(), static_cast<DWORD>(ZVD_DRAW_VISIBLE));

    // Only what the device context's clip lets through: the left three columns.
    HRGN clip = CreateRectRgn(0, 0, 13, 80);
    SelectClipRgn(ctrl.GetBackDC(), clip);
    DeleteObject(clip);
    EXPECT_EQ(m->Draw(0, 0), 2);
    SelectClipRgn(ctrl.GetBackDC(), nullptr);
    const uint32_t row[] = {kGround, kRed, kRed, kBlue, kGround, kGround};
    for (int x = 9; x <= 14; ++x)
        for (int y = 20; y <= 21; ++y) EXPECT_EQ(Rgb(Back(), x, y), row[x - 9]) << x << "," << y;
    EXPECT_EQ(Rgb(Back(), 10, 19), kGround);
    EXPECT_EQ(Rgb(Back(), 10, 22), kGround);

    m->Draw(0, 0);  // no clip at all: the whole picture
    EXPECT_EQ(Rgb(Back(), 13, 21), kBlue);
}

TEST_F(ImageTest, AnyOtherSizeIsStretchedWhateverSizeStyleSaid)
{
    // 4 x 2 onto 8 x 4: a destination pixel advances 0.375 source pixels, so columns 0-2
    // take only red, 6-7 only blue, 3-5 a blend.
    auto m = Make(Item("Pic\\Halves.bmp"), RECT{10, 20, 18, 24}, [](CZVDImage& d) { d.SizeStyle = 0; });
    ASSERT_EQ(initResult, 1);
    EXPECT_EQ(m->GetImageData()->SizeStyle, 1u);
    EXPECT_EQ(m->m_pStretched, nullptr);  // made only for transitions
    Enter(*m);
    EXPECT_EQ(m->Draw(0, 0), 2);
    for (int y = 20; y < 24; ++y) {
        for (int x = 10; x <= 12; ++x) EXPECT_EQ(Rgb(Back(), x, y), kRed) << x << "," << y;
        for (int x = 13; x <= 15; ++x) {
            const uint32_t p = Rgb(Back(), x, y);
            EXPECT_TRUE(p != kRed && p != kBlue && (p & 0x00FF00) == 0) << std::hex << p;
        }
        for (int x = 16; x <= 17; ++x) EXPECT_EQ(Rgb(Back(), x, y), kBlue) << x << "," << y;
        EXPECT_EQ(Rgb(Back(), 18, y), kGround);
    }
    EXPECT_EQ(Rgb(Back(), 10, 24), kGround);

    // With a transition the stretched copy is made once, at the Location's size.
    auto t = Make(Item("Pic\\Halves.bmp"), RECT{0, 0, 8, 4}, [](CZVDImage& d) { d.ExitEffect = 1; });
    ASSERT_NE(t->m_pStretched, nullptr);
    EXPECT_EQ(t->m_pStretched->GetWidth(), 8);
    EXPECT_EQ(t->m_pStretched->GetHeight(), 4);
    EXPECT_EQ(Rgb(t->m_pStretched, 0, 0), kRed);
    EXPECT_EQ(Rgb(t->m_pStretched, 7, 3), kBlue);
}

TEST_F(ImageTest, KeyColourPixelsAreLeftOutAndDoNotHit)
{
    struct Case {
        DWORD key;
        uint32_t expected[8];  // the picture's pixels as drawn, row by row
    } cases[] = {
        // The top-left white and the pixel within 2 of it stay the ground.
        {0xFFFFFFFF, {kGround, kGround, kOffWhite, kGreen, kGreen, kGround, kRed, kBlue}},
        {0x00FF00, {kWhite, kNearWhite, kOffWhite, kGround, kGround, kWhite, kRed, kBlue}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Fill(Back(), kGround);
        auto m = Make(Item("Pic\\Keyed.bmp"), RECT{30, 40, 34, 42}, [&](CZVDImage& d) {
            d.SizeStyle = 0;
            d.Transparent = 1;
            d.KeyColor = c.key;
        });
        Enter(*m);
        EXPECT_EQ(m->GetDrawFlags(), static_cast<DWORD>(ZVD_DRAW_VISIBLE | ZVD_DRAW_NEEDS_BENEATH));
        m->Draw(0, 0);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(Rgb(Back(), 30 + i % 4, 40 + i / 4), c.expected[i]) << i;
        // A click hits where the picture differs from its top-left pixel, whatever the key.
        EXPECT_FALSE(m->HitTest(30, 40));
        EXPECT_TRUE(m->HitTest(31, 40));
        EXPECT_FALSE(m->HitTest(31, 41));
        EXPECT_TRUE(m->HitTest(33, 41));
        EXPECT_FALSE(m->HitTest(34, 41));
    }

    // Stretched twice as large: the click is scaled back into the picture.
    auto big = Make(Item("Pic\\Keyed.bmp"), RECT{0, 0, 8, 4}, [](CZVDImage& d) { d.Transparent = 1; });
    Enter(*big);
    EXPECT_FALSE(big->HitTest(1, 1));
    EXPECT_TRUE(big->HitTest(7, 3));
    EXPECT_FALSE(big->HitTest(3, 3));
    big->m_bVisible = 0;
    EXPECT_FALSE(big->HitTest(7, 3));
}

TEST_F(ImageTest, AlphaPicturesBlendOverWhatLiesBeneath)
{
    auto m = Make(Item("Pic\\Alpha.bmp"), RECT{5, 5, 7, 6}, [](CZVDImage& d) { d.SizeStyle = 0; });
    ASSERT_TRUE(m->m_pImage && m->m_pImage->HasAlpha());
    Enter(*m);
    EXPECT_EQ(m->GetDrawFlags(), static_cast<DWORD>(ZVD_DRAW_VISIBLE | ZVD_DRAW_NEEDS_BENEATH));
    m->Draw(0, 0);
    EXPECT_EQ(Rgb(Back(), 5, 5), kGround);    // alpha 0
    EXPECT_EQ(Rgb(Back(), 6, 5), 0x0000FEu);  // alpha 255 stops one step short
}

TEST_F(ImageTest, EnterTransitionStepsWithTheClockAndFollowsTheObject)
{
    // Slide in to the right over 300 ms: 10 steps; the key is the top-left pixel.
    auto m = Make(Item("Pic\\Strip.bmp"), RECT{20, 30, 30, 32}, [](CZVDImage& d) {
        d.EnterEffect = 1;
        d.EnterEffectParam = tagEffectParam{};
        d.EnterEffectParam.MainType = 0;
        d.EnterEffectParam.SubType = 1;
        d.EnterEffectParam.Speed = 3;
        d.KeyColor = 0x00FF00;
    });
    Enter(*m);
    ASSERT_EQ(m->m_nEffectState, ZVD_EFFECT_ENTER_TRANSITION);
    EXPECT_EQ(m->m_dwEnterDuration, 300u);
    EXPECT_EQ(m->m_transition.nSteps, 10);
    EXPECT_EQ(m->m_transition.dwKey, 0xFFFFFFFFu);
    EXPECT_EQ(m->m_transition.pSrc, m->m_pStretched);

    const DWORD flags = m->Tick(150);
    EXPECT_EQ(m->m_transition.nStep, 5);
    EXPECT_EQ(flags & (ZVD_DRAW_DIRTY | ZVD_DRAW_MOVED), static_cast<DWORD>(ZVD_DRAW_DIRTY | ZVD_DRAW_MOVED));
    HRGN rgn = m->GetClipRegion(0);
    EXPECT_TRUE(pmtest::Same(pmtest::Box(rgn), RECT{20, 30, 25, 32})) << pmtest::Str(pmtest::Box(rgn));
    DeleteObject(rgn);
    EXPECT_EQ(m->Draw(150, flags), 2);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Rgb(Back(), 20 + i, 31), StripColour(5 + i)) << i;
    EXPECT_EQ(Rgb(Back(), 25, 31), kGround);
    EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_ENTER_TRANSITION);

    // Moved meanwhile (a path, OffsetX): the transition goes along.
    m->m_ptPosition = POINT{40, 50};
    m->Tick(180);
    rgn = m->GetClipRegion(0);
    EXPECT_TRUE(pmtest::Same(pmtest::Box(rgn), RECT{40, 50, 46, 52})) << pmtest::Str(pmtest::Box(rgn));
    DeleteObject(rgn);

    m->Tick(300);
    EXPECT_EQ(m->m_transition.nStep, 10);
    DeleteObject(m->GetClipRegion(0));
    m->Draw(300, 0);
    EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_SHOWN);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(Rgb(Back(), 40 + i, 50), StripColour(i)) << i;
    EXPECT_EQ(m->Tick(330) & ZVD_DRAW_DIRTY, static_cast<DWORD>(ZVD_DRAW_DIRTY));
}

TEST_F(ImageTest, TransitionLengthsAndKeys)
{
    struct Case {
        UINT speed;
        DWORD ms;
        int steps;
    } cases[] = {{0, 100, 3}, {10, 1000, 33}, {0x40000000, 24u * 3600u * 1000u, 24 * 3600 * 1000 / 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        auto m = Make(Item("Pic\\Strip.bmp"), RECT{0, 0, 10, 2}, [&](CZVDImage& d) {
            d.EnterEffect = d.ExitEffect = 1;
            d.EnterEffectParam.Speed = d.ExitEffectParam.Speed = c.speed;
            d.KeyColor = 0x123456;
        });
        EXPECT_EQ(m->m_dwEnterDuration, c.ms);
        EXPECT_EQ(m->m_dwExitDuration, c.ms);
        Enter(*m);
        EXPECT_EQ(m->m_transition.nSteps, c.steps);
        m->Tick(c.ms / 2);
        EXPECT_EQ(m->m_transition.nStep, c.steps / 2);
        m->EnterOrExit(1);
        m->Tick(c.ms);
        ASSERT_EQ(m->m_nEffectState, ZVD_EFFECT_EXIT_TRANSITION);
        EXPECT_EQ(m->m_transition.dwKey, 0x123456u);
        EXPECT_EQ(m->m_transition.nKind, 1);  // the default exit kind
    }
}

TEST_F(ImageTest, ExitTransitionRaisesObjectExitOnce)
{
    for (bool drawn : {true, false}) {
        SCOPED_TRACE(drawn ? "drawn" : "never drawn");
        ctrl.Run("exited = 0");
        auto m = Make(Item("Pic\\Strip.bmp"), RECT{0, 0, 10, 2}, [](CZVDImage& d) {
            d.ExitEffect = 1;
            d.ExitEffectParam.Speed = 0;  // 100 ms, 3 steps
        });
        Enter(*m);
        m->EnterOrExit(1);
        m->Tick(1000);
        ASSERT_EQ(m->m_nEffectState, ZVD_EFFECT_EXIT_TRANSITION);
        EXPECT_EQ(m->m_dwExitTime, 1000u);
        m->Tick(1050);
        EXPECT_EQ(m->m_transition.nStep, 1);
        if (drawn) {
            // The last step, drawn, ends it.
            EXPECT_EQ(m->Tick(1100) & ZVD_DRAW_HIDDEN, 0u);
            EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_EXIT_TRANSITION);
            DeleteObject(m->GetClipRegion(0));
            m->Draw(1100, 0);
        } else {
            // Past the last step without a drawing, the tick ends it.
            EXPECT_NE(m->Tick(1200) & ZVD_DRAW_HIDDEN, 0u);
            EXPECT_EQ(m->m_transition.nStep, 3);
        }
        EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_GONE);
        EXPECT_FALSE(m->m_bVisible);
        // Dirty once more, so that the page repaints where it was.
        EXPECT_EQ(m->Tick(1300) & (ZVD_DRAW_HIDDEN | ZVD_DRAW_DIRTY), static_cast<DWORD>(ZVD_DRAW_HIDDEN | ZVD_DRAW_DIRTY));
        EXPECT_EQ(m->Tick(1330) & ZVD_DRAW_DIRTY, 0u);
        m->Tick(1400);
        EXPECT_EQ(ctrl.Number("exited"), 1);
    }
}

TEST_F(ImageTest, AnEnterWhoseLastStepIsNeverDrawnStillEnds)
{
    // Slide out used to enter has nothing left to draw at its last step; an unknown kind
    // never draws. Both end a tick after the last step instead of never.
    for (UINT kind : {1u, 18u}) {
        SCOPED_TRACE(kind);
        auto m = Make(Item("Pic\\Strip.bmp"), RECT{0, 0, 10, 2}, [&](CZVDImage& d) {
            d.EnterEffect = 1;
            d.EnterEffectParam.MainType = kind;
            d.EnterEffectParam.Speed = 0;
        });
        Enter(*m);
        m->Tick(100);
        EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_ENTER_TRANSITION);
        HRGN rgn = m->GetClipRegion(0);
        RECT box;
        EXPECT_EQ(GetRgnBox(rgn, &box), NULLREGION);
        DeleteObject(rgn);
        m->Draw(100, 0);  // nothing of it shows
        EXPECT_EQ(Rgb(Back(), 0, 0), kGround);
        EXPECT_NE(m->Tick(130) & ZVD_DRAW_DIRTY, 0u);
        EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_SHOWN);
    }
}

TEST_F(ImageTest, AMaterialIsDecodedOnceForAllTheObjectsThatShowIt)
{
    const std::string shared = Item("图片\\两半.bmp");
    std::vector<std::unique_ptr<CZVDPlayMImage>> six;
    for (int i = 0; i < 6; ++i) {
        six.push_back(Make(shared, RECT{10 * i, 0, 10 * i + 4, 2}, [](CZVDImage& d) { d.SizeStyle = 0; }));
        ASSERT_EQ(initResult, 1);
        ASSERT_NE(six.back()->m_pImage, nullptr);
        EXPECT_EQ(six.back()->m_pImage, six.front()->m_pImage) << i;
    }
    auto other = Make(Item("图片\\条纹.bmp"), RECT{0, 10, 10, 12});
    ASSERT_NE(other->m_pImage, nullptr);
    EXPECT_NE(other->m_pImage, six.front()->m_pImage);
    for (auto& m : six) {
        Enter(*m);
        m->Draw(0, 0);
    }
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(Rgb(Back(), 10 * i, 0), kRed) << i;
        EXPECT_EQ(Rgb(Back(), 10 * i + 3, 1), kBlue) << i;
    }

    // Once no object shows it, the material is decoded again for the next one.
    six.clear();
    auto again = Make(shared, RECT{0, 0, 4, 2});
    ASSERT_NE(again->m_pImage, nullptr);
    EXPECT_EQ(again->m_pImage.use_count(), 1);
}

TEST_F(ImageTest, PicturesBeyondTheWorksBudgetFailAndTheOthersShow)
{
    // Room for the 4 x 2 and the 10 x 2 picture, not the 2 x 1 after them; a picture shown
    // twice takes its room once.
    ctrl.SetPictureBudget((4 * 2 + 10 * 2) * 4);
    auto a1 = Make(Item("Pic\\Halves.bmp"), RECT{0, 0, 4, 2});
    auto a2 = Make(Item("Pic\\Halves.bmp"), RECT{10, 0, 14, 2});
    auto b = Make(Item("Pic\\Strip.bmp"), RECT{20, 0, 30, 2});
    auto c = Make(Item("Pic\\Alpha.bmp"), RECT{40, 0, 44, 2});
    EXPECT_EQ(initResult, 1);  // the download went well; the picture failed
    ASSERT_NE(a1->m_pImage, nullptr);
    EXPECT_EQ(a2->m_pImage, a1->m_pImage);
    ASSERT_NE(b->m_pImage, nullptr);
    EXPECT_EQ(c->m_pImage, nullptr);
    EXPECT_EQ(c->m_nEffectState, ZVD_EFFECT_LOADING);
    EXPECT_EQ(ctrl.GetPictureBudget()->Left(), 0);
    Enter(*c);
    EXPECT_EQ(c->Tick(30), static_cast<DWORD>(ZVD_DRAW_HIDDEN));

    // A picture let go gives its room back: the refused one fits when shown again.
    b.reset();
    EXPECT_EQ(ctrl.GetPictureBudget()->Left(), 10 * 2 * 4);
    auto c2 = Make(Item("Pic\\Alpha.bmp"), RECT{40, 0, 44, 2});
    EXPECT_NE(c2->m_pImage, nullptr);
}

// The copies an image keeps for its transitions (the picture at its size, what lies under
// it) take their room from the work's budget too; without it the transition shows the
// picture itself over the page, and letting the image go gives the room back.
TEST_F(ImageTest, TransitionCopiesTakeTheirRoomFromTheWorksBudget)
{
    constexpr long long kPicture = 4 * 2 * 4, kCopy = 20 * 10 * 4;
    const struct {
        long long budget;
        bool stretched, background;
    } cases[] = {{kPicture + kCopy - 1, false, false}, {kPicture + kCopy, true, false}, {kPicture + 2 * kCopy, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.budget);
        ctrl.SetPictureBudget(c.budget);
        auto m = Make(Item("图片\\两半.bmp"), RECT{0, 0, 20, 10}, [](CZVDImage& d) {
            d.EnterEffect = 1;
            d.EnterEffectParam = tagEffectParam{};
            d.EnterEffectParam.Speed = 3;
        });
        ASSERT_NE(m->m_pImage, nullptr);
        EXPECT_EQ(m->m_pStretched != nullptr, c.stretched);
        Enter(*m);
        ASSERT_EQ(m->m_nEffectState, ZVD_EFFECT_ENTER_TRANSITION);
        const DWORD flags = m->Tick(150);
        DeleteObject(m->GetClipRegion(0));
        m->Draw(150, flags);
        EXPECT_EQ(!m->m_background.IsEmpty(), c.background);
        EXPECT_GE(ctrl.GetPictureBudget()->Left(), 0);
        m->Tick(300);
        DeleteObject(m->GetClipRegion(0));
        m->Draw(300, 0);
        EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_SHOWN);
        // Shown, the picture is stretched onto the object whatever its transition had.
        const DWORD shown = m->Tick(330);
        DeleteObject(m->GetClipRegion(0));
        m->Draw(330, shown);
        EXPECT_EQ(Rgb(Back(), 0, 0), kRed);
        EXPECT_EQ(Rgb(Back(), 19, 9), kBlue);
        m.reset();
        EXPECT_EQ(ctrl.GetPictureBudget()->Left(), c.budget);
    }
}

TEST_F(ImageTest, PicturesThatCannotBeHad)
{
    // No material, an item the library lacks, a library that does not exist: Init fails and
    // the page deletes the object.
    for (const std::string& address :
         {std::string(), Item("Pic\\Nothing.bmp"), "OLEBase://" + s_dir->Path() + "/none.zvb;Pic\\Strip.bmp"}) {
        SCOPED_TRACE(address);
        auto m = Make(address, RECT{0, 0, 10, 2});
        EXPECT_EQ(initResult, 0);
        EXPECT_EQ(m->m_pImage, nullptr);
    }

    // Data that is no picture: the object stays waiting and invisible, whatever it is asked.
    auto m = Make(Item("Pic\\Broken.bmp"), RECT{0, 0, 10, 2}, [](CZVDImage& d) { d.EnterEffect = 1; });
    EXPECT_EQ(initResult, 1);
    EXPECT_EQ(m->m_pImage, nullptr);
    EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_LOADING);
    Enter(*m);
    EXPECT_EQ(m->Tick(30), static_cast<DWORD>(ZVD_DRAW_HIDDEN));
    EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_LOADING);
    m->EnterOrExit(0);  // a script's ObjEnter
    EXPECT_EQ(m->Tick(60), static_cast<DWORD>(ZVD_DRAW_HIDDEN));
    DeleteObject(m->GetClipRegion(0));
    EXPECT_EQ(m->Draw(60, 0), 8);
    EXPECT_FALSE(m->HitTest(1, 1));
    EXPECT_EQ(Rgb(Back(), 0, 0), kGround);
}

// Picture objects of a work, their pictures files beside it.
class ImagePageTest : public pagestest::PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        ZVDRegisterImageTypes();
    }
    void TearDown() override
    {
        PagesTest::TearDown();
        ZVDRegisterCreateFunction("Zaventa.Image", nullptr);
    }
};

std::string ImageObj(const std::string& name, RECT loc, const std::string& material, const std::string& keys)
{
    return "<ZaventaObj Stamp=\"Zaventa.Image\" name=\"" + name + "\"><Location Left=\"" + std::to_string(loc.left) +
           "\" Top=\"" + std::to_string(loc.top) + "\" Right=\"" + std::to_string(loc.right) + "\" Bottom=\"" +
           std::to_string(loc.bottom) + "\"/><MaterialSource><ELEMENT0>" + material +
           "</ELEMENT0></MaterialSource>" + keys + "</ZaventaObj>";
}

TEST_F(ImagePageTest, APageDrawsItsPictureObjectsOnceTheirFilesArrive)
{
    pagestest::TempFolder dir;
    dir.WriteBytes("Halves.BMP", Halves());
    dir.WriteBytes("keyed.bmp", Keyed());
    const std::string objects =
        ImageObj("opaque", RECT{10, 10, 14, 12}, ".\\halves.bmp", "<SizeStyle>0</SizeStyle>") +
        ImageObj("keyed", RECT{100, 100, 104, 102}, ".\\keyed.bmp",
                 "<SizeStyle>0</SizeStyle><Transparent>1</Transparent>") +
        ImageObj("missing", RECT{200, 200, 210, 210}, ".\\missing.bmp", "") +
        ImageObj("broken", RECT{300, 300, 310, 310}, ".\\w.xzv", "");
    pagestest::PagesCtrl* c = NewControl();
    Open(c, dir.WriteWork("w.xzv", pagestest::WorkXml({{"P", pagestest::SolidBackground(0, 0, 128), objects}})));
    Step();
    ASSERT_STREQ(c->CurrentPage(), "P");
    CZVDPlaySceneDoc* page = c->GetCurrentSceneDoc();
    ASSERT_NE(page, nullptr);
    for (const char* name : {"opaque", "keyed", "missing", "broken"})
        EXPECT_NE(dynamic_cast<CZVDPlayMImage*>(page->FindObject(name)), nullptr) << name;
    EXPECT_EQ(BackPixel(c, 10, 10), 0x000080u);  // the files arrive through the message loop

    ASSERT_TRUE(pagestest::PumpUntil([&] { return BackPixel(c, 103, 100) == kGreen || (Step(), false); }));
    Step();
    EXPECT_EQ(BackPixel(c, 10, 10), kRed);
    EXPECT_EQ(BackPixel(c, 13, 11), kBlue);
    EXPECT_EQ(BackPixel(c, 14, 11), 0x000080u);
    // Drawn over the page in the second pass, its key pixels showing the page.
    EXPECT_EQ(BackPixel(c, 100, 100), 0x000080u);
    EXPECT_EQ(BackPixel(c, 101, 100), 0x000080u);
    EXPECT_EQ(BackPixel(c, 102, 100), kOffWhite);
    EXPECT_EQ(BackPixel(c, 102, 101), kRed);
    for (int i = 0; i < 5; ++i) Step();
    EXPECT_EQ(BackPixel(c, 205, 205), 0x000080u);
    EXPECT_EQ(BackPixel(c, 305, 305), 0x000080u);
    EXPECT_EQ(static_cast<CZVDPlayMImage*>(page->FindObject("broken"))->m_nEffectState, ZVD_EFFECT_LOADING);
}

// A picture file's bytes are taken from the work's budget as they arrive and given back
// once the picture is made: a file the budget cannot hold fails as a download, however
// little its picture would take; files that fit show, and leave only their pictures'
// room taken.
TEST_F(ImagePageTest, AFileTheWorksBudgetCannotHoldFailsAndTheOthersShow)
{
    constexpr long long kBudget = 1 << 20;
    pagestest::TempFolder dir;
    dir.WriteBytes(text::GbkToUtf8("小图.bmp"), Halves());
    // The same picture with 2 MB after it that no decoder reads.
    dir.WriteBytes(text::GbkToUtf8("大图.bmp"), Halves() + std::string(2 << 20, '\0'));
    const std::string objects = ImageObj("small", RECT{10, 10, 14, 12}, ".\\小图.bmp", "<SizeStyle>0</SizeStyle>") +
                                ImageObj("padded", RECT{100, 100, 104, 102}, ".\\大图.bmp", "<SizeStyle>0</SizeStyle>");
    pagestest::PagesCtrl* c = NewControl(RECT{0, 0, 160, 120});
    c->SetPictureBudget(kBudget);
    Open(c, dir.WriteWork("w.xzv", pagestest::WorkXml({{"P", pagestest::SolidBackground(0, 0, 128), objects}})));
    Step();
    ASSERT_STREQ(c->CurrentPage(), "P");
    ASSERT_TRUE(pagestest::PumpUntil([&] { return BackPixel(c, 10, 10) == kRed || (Step(), false); }));
    ASSERT_TRUE(pagestest::PumpUntil([] { return zvnet::PendingBindings() == 0; }));
    for (int i = 0; i < 3; ++i) Step();
    EXPECT_EQ(BackPixel(c, 13, 11), kBlue);
    EXPECT_EQ(BackPixel(c, 100, 100), 0x000080u);
    auto* padded = dynamic_cast<CZVDPlayMImage*>(c->GetCurrentSceneDoc()->FindObject("padded"));
    ASSERT_NE(padded, nullptr);
    EXPECT_EQ(padded->m_pImage, nullptr);
    auto* small = dynamic_cast<CZVDPlayMImage*>(c->GetCurrentSceneDoc()->FindObject("small"));
    ASSERT_NE(small, nullptr);
    ASSERT_NE(small->m_pImage, nullptr);
    // What the page's pictures keep; the files' bytes all went back.
    const long long pictures = kBudget - c->GetPictureBudget()->Left();
    EXPECT_LT(pictures, 64 * 1024);
}

}  // namespace test_objects_general_image
