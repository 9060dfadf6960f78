// The rubber tube and the wire: keys and the point list, the two own actions, the curve
// following its points as the object moves, the fill of a closed curve, and a page where a
// tube without its list is left out.
#include <string>
#include <vector>

#include "objects/chemistry/ZVDRubberTube.h"
#include "tests/objects/chemistry/chem_fixture.h"

namespace test_objects_chemistry_rubber {

using namespace chemtest;

constexpr uint32_t kRed = 0xFF0000;

bool Reddish(uint32_t p) { return (p >> 16) >= 0xC0 && ((p >> 8) & 0xFF) < 0x80 && (p & 0xFF) < 0x80; }

void SetPoints(CZVDRubberTube& d, const std::vector<POINT>& points)
{
    d.PointList.RemoveAll();
    for (POINT p : points) d.PointList.Add(p);
}

TEST(ChemRubberTube, KeysPointListAndActions)
{
    CZVDRubberTube d;
    EXPECT_STREQ(d.name, "橡皮管");
    EXPECT_EQ(d.LineColor, 0x0000FFu);
    EXPECT_EQ(d.LineWidth, 5);
    EXPECT_EQ(d.LineMode, 0u);
    EXPECT_EQ(d.IsClose, 0);
    EXPECT_EQ(d.PointList.GetSize(), 0);
    EXPECT_EQ(mathtest::RowNames(d), (std::vector<std::string>{"SetFillColor", "SetBkAlpha"}));
    ZVDActionRow* rows = nullptr;
    int n = 0;
    ASSERT_TRUE(d.GetActionTable(&rows, &n));
    ASSERT_EQ(n, 20);
    EXPECT_STREQ(rows[18].Caption, "设置填充颜色");
    EXPECT_EQ(rows[18].ArgTypes[0], static_cast<int>(ZVD_ARG_COLOR));
    EXPECT_STREQ(rows[19].Caption, "设置透明度");
    std::free(rows);

    d.name = "胶管甲";
    d.LineMode = 3;
    d.TransValue = 300;
    SetPoints(d, {{1, 2}, {3, 4}, {-5, 6}});
    const std::string once = SavedRoundTrip(d);
    EXPECT_NE(once.find("Stamp=\"Zaventa.RubberTube2\" CLSID=\"{D6270262-A8C7-11D6-85D4-00AA006CBFCC}\""),
              std::string::npos)
        << once;
    mathtest::ExpectInOrder(once, {"LineWidth>5<", "LineMode>3<", "IsClose>0<", "IsTransparent>0<",
                                   "TransValue>300<", "LineColor Red=\"255\" Green=\"0\" Blue=\"0\"",
                                   "FillColor Red=\"255\"", "PointList", "Point X=\"1\" Y=\"2\"",
                                   "Point X=\"3\" Y=\"4\"", "Point X=\"-5\" Y=\"6\""});

    // Saving into an element that holds other points replaces them; a missing coordinate
    // reads 0.
    auto doc = xmltest::Parse("<ZaventaObj><PointList><Point X=\"9\" Y=\"9\"/><Point X=\"8\"/></PointList>"
                              "</ZaventaObj>");
    CZVDRubberTube loaded;
    ASSERT_TRUE(loaded.LoadXML(xmltest::Root(doc)));
    ASSERT_EQ(loaded.PointList.GetSize(), 2);
    EXPECT_EQ(loaded.PointList[1].x, 8);
    EXPECT_EQ(loaded.PointList[1].y, 0);
    ASSERT_TRUE(d.SaveXML(xmltest::Root(doc)));
    EXPECT_EQ(xmltest::Xml(xmltest::Root(doc)).find("X=\"9\""), std::string::npos);
    ASSERT_TRUE(loaded.LoadXML(xmltest::Root(doc)));
    ASSERT_EQ(loaded.PointList.GetSize(), 3);
    EXPECT_EQ(loaded.PointList[2].x, -5);
    EXPECT_STREQ(loaded.name, "胶管甲");

    auto bare = xmltest::Parse("<ZaventaObj><IsClose>1</IsClose></ZaventaObj>");
    CZVDRubberTube missing;
    EXPECT_ANY_THROW(missing.LoadXML(xmltest::Root(bare)));
}

TEST(ChemRubberTube, WireIsARubberTubeNamedForThePhysicsPalette)
{
    ASSERT_EQ(ZVDRegisterChemTypes(), RegisteredTypeCount());
    std::unique_ptr<CZVDObjData> wire(CreateObjectByStamp("Zaventa.Wire"));
    auto* w = dynamic_cast<CZVDRubberTube*>(wire.get());
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(w->name, "导线");
    std::unique_ptr<CZVDObjData> tube(CreateObjectByStamp("Zaventa.RubberTube2"));
    ASSERT_NE(dynamic_cast<CZVDRubberTube*>(tube.get()), nullptr);
    EXPECT_STREQ(tube->name, "橡皮管");
    const std::string xml = SavedRoundTrip(*w);
    EXPECT_NE(xml.find("Stamp=\"Zaventa.RubberTube2\""), std::string::npos) << xml;
    auto doc = xmltest::Parse(xml.c_str());
    CZVDRubberTube back;
    ASSERT_TRUE(back.LoadXML(xmltest::Root(doc)));
    EXPECT_STREQ(back.name, "导线");
    UnregisterChemTypes();
    EXPECT_EQ(CreateObjectByStamp("Zaventa.Wire"), nullptr);
}

struct RubberTubeTest : ChemTest {
    CZVDPlayMRubberTube* AddTube(const std::vector<POINT>& points, const std::function<void(CZVDRubberTube&)>& setup = {})
    {
        auto* d = new CZVDRubberTube;
        d->name = "胶管";
        SetPoints(*d, points);
        if (setup) setup(*d);
        return Add<CZVDPlayMRubberTube>(d, 0, 0);
    }
};

TEST_F(RubberTubeTest, CurveFollowsItsPointsAsTheObjectMoves)
{
    CZVDPlayMRubberTube* m = AddTube({{10, 10}, {60, 40}, {110, 10}});
    EXPECT_EQ(m->GetDrawFlags() & ZVD_DRAW_NEEDS_BENEATH, ZVD_DRAW_NEEDS_BENEATH);
    Redraw(m);
    // The middle point in full, the ends under the flat caps' edge.
    EXPECT_TRUE(Reddish(ctrl.Pixel(60, 40)));
    EXPECT_NE(ctrl.Pixel(11, 11), kWhite);
    EXPECT_NE(ctrl.Pixel(109, 11), kWhite);
    EXPECT_EQ(ctrl.Pixel(60, 20), kWhite);

    Run("ExecObjMethod('胶管', 'OffsetX', 100)");
    m->Tick(30);
    const std::vector<POINT> moved = m->ScreenPoints();
    ASSERT_EQ(moved.size(), 3u);
    EXPECT_EQ(moved[1].x, 160);
    EXPECT_EQ(moved[1].y, 40);
    Redraw(m);
    EXPECT_TRUE(Reddish(ctrl.Pixel(160, 40)));
    EXPECT_NE(ctrl.Pixel(111, 11), kWhite);
    EXPECT_NE(ctrl.Pixel(209, 11), kWhite);
    EXPECT_EQ(ctrl.Pixel(60, 40), kWhite);

    // "Rotate" leaves the curve as it lies.
    ctrl.Clear();
    m->m_pData->Rotate = 90;
    m->Draw(0, 0);
    EXPECT_TRUE(Reddish(ctrl.Pixel(160, 40)));

    // Too few points: nothing drawn, still visible; hidden: 0.
    SetPoints(*m->GetData(), {{10, 10}});
    Redraw(m);
    EXPECT_EQ(ctrl.Ink(RECT{0, 0, 400, 400}).left, 400);
    EXPECT_EQ(m->Draw(0, 0), 2);
    m->ExecuteMethod("Hide", nullptr);
    EXPECT_EQ(m->Draw(0, 0), 0);
}

TEST_F(RubberTubeTest, ClosedCurveFilledAfterTheActions)
{
    CZVDPlayMRubberTube* m = AddTube({{100, 60}, {180, 60}, {180, 140}, {100, 140}}, [](CZVDRubberTube& d) {
        d.IsClose = 1;
        d.IsTransparent = 1;
        d.LineWidth = 2;
    });
    Redraw(m);
    EXPECT_EQ(ctrl.Pixel(140, 100), kWhite);
    EXPECT_TRUE(Reddish(ctrl.Pixel(100, 60)));

    // The alpha keeps its low 8 bits and the fill comes back on.
    m->m_dwPendingFlags = 0;
    Run("ExecObjMethod('胶管', 'SetBkAlpha', 511)");
    EXPECT_EQ(m->GetData()->TransValue, 255u);
    EXPECT_EQ(m->GetData()->IsTransparent, 0);
    EXPECT_EQ(m->m_dwPendingFlags & ZVD_DRAW_DIRTY, static_cast<DWORD>(ZVD_DRAW_DIRTY));
    Redraw(m);
    EXPECT_EQ(ctrl.Pixel(140, 100), kRed);

    // Pure blue as the colour function gives it; any other name is not the tube's.
    Run("ExecObjMethod('胶管', 'SetFillColor', 16711680)");
    Redraw(m);
    EXPECT_EQ(ctrl.Pixel(140, 100), kBlue);
    EXPECT_EQ(m->ExecuteMethod("SetText", nullptr), 0);

    // An open curve is never filled.
    m->GetData()->IsClose = 0;
    Redraw(m);
    EXPECT_EQ(ctrl.Pixel(140, 100), kWhite);
}

TEST_F(ChemPagesTest, PageLoadsATubeAndAWireAndLeavesOutOneWithoutItsList)
{
    const std::string list = "<PointList><Point X=\"20\" Y=\"20\"/><Point X=\"180\" Y=\"20\"/>"
                             "<Point X=\"100\" Y=\"180\"/></PointList>";
    const std::string objects =
        "<ZaventaObj Stamp=\"Zaventa.RubberTube2\" name=\"管1\"><Location Left=\"0\" Top=\"0\" Right=\"200\" "
        "Bottom=\"200\"/><IsClose>1</IsClose><TransValue>255</TransValue>" + list + "</ZaventaObj>"
        "<ZaventaObj Stamp=\"Zaventa.Wire\" name=\"线1\"><Location Left=\"0\" Top=\"0\" Right=\"10\" "
        "Bottom=\"10\"/>" + list + "</ZaventaObj>"
        "<ZaventaObj Stamp=\"Zaventa.RubberTube2\" name=\"管2\"><Location Left=\"0\" Top=\"0\" Right=\"10\" "
        "Bottom=\"10\"/></ZaventaObj>";
    pagestest::PagesCtrl* c = PlayPage(objects);
    ASSERT_NE(dynamic_cast<CZVDPlayMRubberTube*>(c->FindObject("管1")), nullptr);
    ASSERT_NE(dynamic_cast<CZVDPlayMRubberTube*>(c->FindObject("线1")), nullptr);
    EXPECT_EQ(c->FindObject("管2"), nullptr);
    EXPECT_EQ(BackPixel(c, 100, 70), kRed);
}

}  // namespace test_objects_chemistry_rubber
