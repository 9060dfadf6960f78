// Metafile objects: the data's defaults, rows and keys, metafiles from a material library
// stretched to the object's rectangle and turned by "Rotate", metafiles that cannot be
// had, and a page that loads a metafile object from a file.
#include <cstdint>
#include <memory>
#include <string>

#include "docmodel/MaterialBase.h"
#include "docmodel/ObjTypeRegistry.h"
#include "objects/general/metafile/ZVDMetaFile.h"
#include "objects/general/metafile/ZVDPlayMWMF.h"
#include "tests/docmodel/material_fixture.h"
#include "tests/docmodel/xml_fixture.h"
#include "tests/platform/metafile/metafile_writer.h"
#include "tests/player/pages_fixture.h"
#include "tests/player/playmobject_fixture.h"

namespace test_objects_general_metafile {

using namespace mftest;

constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kGround = 0x202020;

// Left half red, right half blue, on a w x h frame.
std::string Halves(int w, int h)
{
    Emf e(w, h);
    SolidNoPen(e, 0x0000FF).Rec(EMR_RECTANGLE, Longs({0, 0, w / 2, h}));
    e.Rec(EMR_CREATEBRUSHINDIRECT, Longs({2, 0, 0xFF0000, 0})).Rec(EMR_SELECTOBJECT, Longs({2}));
    return e.Rec(EMR_RECTANGLE, Longs({w / 2, 0, w, h})).Bytes();
}

// A red square in the middle of a w x w frame, the rest of it left unpainted.
std::string Spot(int w)
{
    Emf e(w, w);
    return SolidNoPen(e, 0x0000FF).Rec(EMR_RECTANGLE, Longs({w / 4, w / 4, 3 * w / 4, 3 * w / 4})).Bytes();
}

class MetafileTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new pagestest::TempFolder;
        s_library = s_dir->Path() + "/Pictures.zvb";
        ASSERT_TRUE(mattest::WriteLibrary(s_library, {{"Pic\\Square.emf", Halves(40, 40)},
                                                      {"Pic\\Wide.emf", Halves(100, 20)},
                                                      {"Pic\\Broken.wmf", "not a metafile at all"}}));
    }
    static void TearDownTestSuite()
    {
        CloseMaterialLibraries(GetMaterialLibraryList());
        delete s_dir;
        s_dir = nullptr;
    }

    MetafileTest()
    {
        PlayMCtrlLink().ResolvePath = [](CZVOCXPlayerCtrl*, CString&) -> BOOL { return 0; };
        PLBmp* back = ctrl.GetBackBuffer();
        for (int y = 0; y < back->GetHeight(); ++y)
            for (int x = 0; x < back->GetWidth(); ++x) back->SetPixel(x, y, 0xFF000000u | kGround);
    }

    std::unique_ptr<CZVDPlayMWMF> Make(const std::string& item, RECT loc, double rotate = 0)
    {
        auto* data = new CZVDMetaFile;
        if (!item.empty()) data->MaterialSource.Add(("OLEBase://" + s_library + ";" + item).c_str());
        data->Location = loc;
        data->Rotate = rotate;
        std::unique_ptr<CZVDPlayMWMF> model(static_cast<CZVDPlayMWMF*>(data->CreatePlayModel()));
        initResult = model->Init(&ctrl);
        return model;
    }
    static void Enter(CZVDPlayMObject& m)
    {
        m.Reset();
        m.Tick(0);
        m.Tick(0);
    }
    uint32_t Rgb(int x, int y) { return ctrl.GetBackBuffer()->GetPixel(x, y) & 0xFFFFFFu; }

    static inline pagestest::TempFolder* s_dir = nullptr;
    static inline std::string s_library;

    pmtest::TestCtrl ctrl;
    pmtest::ScopedLink link;
    BOOL initResult = -1;
};

TEST(MetafileData, DefaultsTablesKeysAndRegistration)
{
    CZVDMetaFile d;
    EXPECT_STREQ(d.name, "WMF图象");
    EXPECT_EQ(d.Rotate, 0.0);
    EXPECT_EQ(d.SimpleEventEnableMask, 0u);
    EXPECT_EQ(d.SimpleEventDefinedMask, 0u);

    ZVDActionRow* actions = nullptr;
    ZVDPropertyRow* properties = nullptr;
    int na = -1, np = -1;
    ASSERT_TRUE(d.GetActionTable(&actions, &na));
    ASSERT_TRUE(d.GetPropertyTable(&properties, &np));
    ASSERT_EQ(na, ZVD_COMMON_ACTION_COUNT + 1);
    EXPECT_EQ(np, ZVD_COMMON_PROPERTY_COUNT);
    EXPECT_STREQ(actions[na - 1].Name, "Rotate");
    EXPECT_STREQ(actions[na - 1].Caption, "设置旋转角度");
    EXPECT_EQ(actions[na - 1].ArgCount, 1);
    EXPECT_EQ(actions[na - 1].ArgTypes[0], ZVD_ARG_NUMBER);
    free(actions);
    free(properties);

    // The header only, stamped; Rotate travels in it.
    d.Rotate = 30.5;
    IXMLDOMDocumentPtr doc = xmltest::Parse("<ZaventaObj/>");
    IXMLDOMElementPtr root = xmltest::Root(doc);
    EXPECT_FALSE(d.SaveXML(nullptr));
    ASSERT_TRUE(d.SaveXML(root));
    EXPECT_EQ(xmltest::Attr(root, "Stamp"), "Zaventa.MetaFile");
    EXPECT_EQ(xmltest::Attr(root, "CLSID"), "{D627020C-A8C7-11D6-85D4-00AA006CBFCC}");
    CZVDMetaFile back;
    EXPECT_FALSE(back.LoadXML(nullptr));
    ASSERT_TRUE(back.LoadXML(root));
    EXPECT_EQ(back.Rotate, 30.5);

    EXPECT_EQ(ZVDRegisterMetafileTypes(), 1);
    std::unique_ptr<CZVDObjData> byName(CreateObjectByStamp("ZAVENTA.metafile"));
    std::unique_ptr<CZVDObjData> byId(CreateObjectByCLSID(CLSID_ZVDMetaFile));
    EXPECT_NE(dynamic_cast<CZVDMetaFile*>(byName.get()), nullptr);
    EXPECT_NE(dynamic_cast<CZVDMetaFile*>(byId.get()), nullptr);
    ASSERT_NE(ZVDFindTypeByStamp("Zaventa.MetaFile"), nullptr);
    EXPECT_EQ(ZVDFindTypeByStamp("Zaventa.MetaFile")->TypeCode, 5);
    ZVDRegisterCreateFunction("Zaventa.MetaFile", nullptr);
}

TEST_F(MetafileTest, DrawsStretchedAtItsPlaceAndTurnsOnRotate)
{
    // A 100 x 20 frame stretched onto 40 x 40 at (20, 20).
    auto m = Make("Pic\\Wide.emf", RECT{20, 20, 60, 60});
    ASSERT_TRUE(initResult);
    ASSERT_TRUE(m->m_pMetafile);
    EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_WAITING);
    Enter(*m);
    EXPECT_EQ(m->Draw(0, 0), 2);
    EXPECT_EQ(Rgb(25, 25), kRed);
    EXPECT_EQ(Rgb(39, 55), kRed);
    EXPECT_EQ(Rgb(41, 55), kBlue);
    EXPECT_EQ(Rgb(59, 59), kBlue);
    EXPECT_EQ(Rgb(19, 40), kGround);
    EXPECT_EQ(Rgb(60, 40), kGround);

    // Only the exact name turns it: a quarter turn clockwise puts red on top.
    void* none[] = {nullptr};
    EXPECT_FALSE(m->ExecuteMethod("rotate", none));
    double angle = 90;
    void* args[] = {&angle};
    m->m_dwPendingFlags = 0;
    EXPECT_TRUE(m->ExecuteMethod("Rotate", args));
    EXPECT_EQ(m->m_dAngle, 90.0);
    EXPECT_EQ(m->m_dwPendingFlags & 0x21u, 0x21u);
    m->Draw(0, 0);
    EXPECT_EQ(Rgb(40, 25), kRed);
    EXPECT_EQ(Rgb(40, 55), kBlue);
}

TEST_F(MetafileTest, TheBoundingBoxGrowsWithTheAngle)
{
    auto m = Make("Pic\\Wide.emf", RECT{0, 40, 60, 60}, 90);
    ASSERT_TRUE(initResult);
    EXPECT_EQ(m->m_dAngle, 90.0);
    Enter(*m);
    RECT box{};
    m->GetBoundingRect(&box);
    // The turned rectangle with the base's margin.
    EXPECT_GE(box.bottom - box.top, 60);
    EXPECT_LT(box.right - box.left, 30);
    EXPECT_LE(box.top, 20);
    EXPECT_GE(box.bottom, 80);
    m->Draw(0, 0);
    EXPECT_EQ(Rgb(30, 25), kRed);  // the left half, turned, is above the centre
    EXPECT_EQ(Rgb(30, 75), kBlue);
    EXPECT_EQ(Rgb(5, 50), kGround);
}

TEST_F(MetafileTest, MetafilesThatCannotBeHad)
{
    // No material: Init fails; so it does without a data object.
    auto none = Make("", RECT{0, 0, 10, 10});
    EXPECT_FALSE(initResult);
    CZVDPlayMWMF bare;
    EXPECT_FALSE(bare.Init(&ctrl));

    // A stream that is no metafile: the object enters and draws nothing.
    auto broken = Make("Pic\\Broken.wmf", RECT{0, 0, 10, 10});
    EXPECT_TRUE(initResult);
    EXPECT_EQ(broken->m_nEffectState, ZVD_EFFECT_WAITING);
    EXPECT_FALSE(broken->m_pMetafile);
    Enter(*broken);
    EXPECT_EQ(broken->Draw(0, 0), 2);
    EXPECT_EQ(Rgb(5, 5), kGround);

    // A failed binding: it waits for ever and never draws.
    auto missing = Make("Pic\\Missing.emf", RECT{0, 0, 10, 10});
    EXPECT_EQ(missing->m_nEffectState, ZVD_EFFECT_LOADING);
    missing->Tick(0);
    missing->Tick(0);
    EXPECT_EQ(missing->m_nEffectState, ZVD_EFFECT_LOADING);
    EXPECT_EQ(missing->Draw(0, 0), 2);
    EXPECT_EQ(Rgb(5, 5), kGround);

    // A Location of no size draws nothing and divides by nothing.
    auto flat = Make("Pic\\Square.emf", RECT{5, 5, 5, 30});
    Enter(*flat);
    flat->Draw(0, 0);
    EXPECT_EQ(Rgb(5, 10), kGround);
}

class MetafilePageTest : public pagestest::PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        ZVDRegisterMetafileTypes();
    }
    void TearDown() override
    {
        PagesTest::TearDown();
        ZVDRegisterCreateFunction("Zaventa.MetaFile", nullptr);
    }
};

TEST_F(MetafilePageTest, APageDrawsItsMetafileObjectOnceTheFileArrives)
{
    pagestest::TempFolder dir;
    dir.WriteBytes("Halves.EMF", Halves(40, 40));
    const std::string object =
        "<ZaventaObj Stamp=\"Zaventa.MetaFile\" name=\"m\"><Location Left=\"10\" Top=\"10\" Right=\"50\" "
        "Bottom=\"50\"/><MaterialSource><ELEMENT0>.\\halves.emf</ELEMENT0></MaterialSource></ZaventaObj>";
    pagestest::PagesCtrl* c = NewControl();
    Open(c, dir.WriteWork("w.xzv", pagestest::WorkXml({{"P", pagestest::SolidBackground(0, 0, 128), object}})));
    Step();
    ASSERT_STREQ(c->CurrentPage(), "P");
    CZVDPlaySceneDoc* page = c->GetCurrentSceneDoc();
    ASSERT_NE(page, nullptr);
    EXPECT_NE(dynamic_cast<CZVDPlayMWMF*>(page->FindObject("m")), nullptr);
    ASSERT_TRUE(pagestest::PumpUntil([&] { return BackPixel(c, 15, 30) == kRed || (Step(), false); }));
    EXPECT_EQ(BackPixel(c, 45, 30), kBlue);
    EXPECT_EQ(BackPixel(c, 55, 30), 0x000080u);
}

TEST_F(MetafilePageTest, WhatAMetafileLeavesUnpaintedShowsThePage)
{
    // On a page without an enter transition: a metafile that paints only its middle, one
    // that is missing and one that is no metafile. Beside the red middle, each shows the
    // page; none paints a box of its own.
    pagestest::TempFolder dir;
    dir.WriteBytes(u8"斑点.emf", Spot(40));
    dir.WriteBytes(u8"损坏.wmf", "not a metafile at all");
    const struct {
        const char* name;
        const char* file;
        int left;
    } objects[] = {{"图甲", "斑点.emf", 10}, {"图乙", "缺少.emf", 60}, {"图丙", "损坏.wmf", 110}};
    std::string elements;
    for (const auto& o : objects)
        elements += std::string("<ZaventaObj Stamp=\"Zaventa.MetaFile\" name=\"") + o.name + "\"><Location Left=\"" +
                    std::to_string(o.left) + "\" Top=\"10\" Right=\"" + std::to_string(o.left + 40) +
                    "\" Bottom=\"50\"/><MaterialSource><ELEMENT0>.\\" + o.file +
                    "</ELEMENT0></MaterialSource></ZaventaObj>";
    pagestest::PagesCtrl* c = NewControl();
    Open(c, dir.WriteWork("w.xzv", pagestest::WorkXml({{"页", pagestest::SolidBackground(0, 0, 128), elements}})));
    ASSERT_TRUE(pagestest::PumpUntil([&] { return BackPixel(c, 30, 30) == kRed || (Step(), false); }));
    Steps(3);
    constexpr uint32_t kPage = 0x000080;
    for (const auto& o : objects) {
        SCOPED_TRACE(o.name);
        EXPECT_NE(c->GetCurrentSceneDoc()->FindObject(o.name), nullptr);
        for (int y : {12, 30, 47}) EXPECT_EQ(BackPixel(c, o.left + 3, y), kPage) << y;
        EXPECT_EQ(BackPixel(c, o.left + 37, 12), kPage);
    }
    EXPECT_EQ(BackPixel(c, 30, 30), kRed);
}

}  // namespace test_objects_general_metafile
