// The cuboid, pyramid and frustum: modes, keys and stamps, the base corners from the first
// point, the hidden corner, the faces' fill without overlap, the turn by Rotate, and a page
// holding one of each.
#include <cmath>
#include <string>
#include <vector>

#include "objects/math/shapes/ZVDCube.h"
#include "objects/math/shapes/ZVDPlayMCube.h"
#include "tests/docmodel/xml_fixture.h"
#include "tests/objects/math/shapes/shapes_fixture.h"

namespace test_objects_math_shapes_cube {

using namespace shapestest;

bool HalfBlue(uint32_t p) { return (p & 0xFF) == 0xFF && std::abs(static_cast<int>(p >> 16) - 127) <= 2; }

// L 100, W 60 about (200, 150), corner 0 at 30 degrees below the right on the base's circle.
void SampleCube(CZVDCube& d)
{
    d.CubeLength = 100;
    d.CubeWidth = 60;
    d.CubeHeigth = 60;
    d.CengterPoint = POINT{200, 150};
    const double r = std::sqrt(100.0 * 100 + 60 * 60) / 2;
    d.FirstPointX = r * std::cos(M_PI / 6);
    d.FirstPointY = 0.55 * r * std::sin(M_PI / 6);
}

TEST(CubeData, ModesKeysAndStamps)
{
    const char* names[] = {"立方体", "立方锥", "立方台"};
    for (UINT mode = 0; mode < ZVD_CUBE_MODE_COUNT; ++mode) {
        CZVDCube d(mode);
        EXPECT_STREQ(d.name, names[mode]);
        EXPECT_EQ(d.RakeScale, 0.55);
        EXPECT_EQ(d.FillColor, 0xFF0000u);
        EXPECT_EQ(d.LineColor, 0u);
        EXPECT_EQ(mathtest::RowNames(d), (std::vector<std::string>{"SetFillColor", "SetBkAlpha"}));
        SampleCube(d);
        const std::string xml = SavedRoundTrip(d);
        EXPECT_NE(xml.find(std::string("Stamp=\"") + g_szZVDCubeTypes[mode] + "\""), std::string::npos) << xml;
    }
    CZVDCube d(ZVD_CUBE_MODE_FRUSTUM);
    d.TaiLength = 7.5;
    const std::string once = SavedRoundTrip(d);
    EXPECT_NE(once.find("CLSID=\"{D6270247-A8C7-11D6-85D4-00AA006CBFCC}\""), std::string::npos);
    mathtest::ExpectInOrder(once, {"LineWidth", "LineMode", "IsTransparent", "TransValue", "LineColor", "FillColor",
                                   "CubeMode>2<", "CubeLength>0.<", "CubeWidth", "CubeHeigth", "TaiLength>7.5<",
                                   "TaiWidth", "CengterPoint", "FirstPointX", "FirstPointY", "RakeScale>0.55<"});
    CZVDCube odd(7);
    const std::string oddXml = SavedRoundTrip(odd);
    EXPECT_EQ(oddXml.find("Stamp="), std::string::npos) << oddXml;
    EXPECT_NE(oddXml.find("CLSID=\"\""), std::string::npos) << oddXml;
    auto bare = xmltest::Parse("<ZaventaObj/>");
    CZVDCube loaded;
    ASSERT_TRUE(loaded.LoadXML(xmltest::Root(bare)));
    EXPECT_EQ(loaded.RakeScale, 0.0);
}

TEST(CubeGeometry, BaseCornersFromTheFirstPoint)
{
    CZVDCube d;
    SampleCube(d);
    POINT c[4];
    d.GetBaseCorners(c);
    EXPECT_TRUE(c[0].x == 250 && c[0].y == 166) << c[0].x << "," << c[0].y;
    EXPECT_TRUE(c[2].x == 150 && c[2].y == 134);
    EXPECT_EQ(c[1].x + c[3].x, 400);
    EXPECT_EQ(c[1].y + c[3].y, 300);
    // Unshortened, the sides are L and W long.
    auto side = [&](int a, int b) {
        return std::hypot(c[a].x - c[b].x, (c[a].y - c[b].y) / 0.55);
    };
    EXPECT_NEAR(side(0, 1), 100, 3);
    EXPECT_NEAR(side(1, 2), 60, 3);

    // Corner 0 on the inner ellipse's side: a level side.
    d.FirstPointX = 30;
    d.FirstPointY = -0.55 * 50;
    d.GetBaseCorners(c);
    EXPECT_EQ(c[1].y, c[0].y);
    EXPECT_EQ(c[1].x, 171);  // -29.99... truncated toward zero

    int order[4];
    const POINT level[4] = {{0, 10}, {5, 10}, {0, 0}, {0, 20}};
    CZVDPlayMCube::HeightOrder(level, order);
    EXPECT_EQ(order[0], 2);
    EXPECT_EQ(order[1], 1);  // of two at the same height the larger index counts higher
    EXPECT_EQ(order[2], 0);
    EXPECT_EQ(order[3], 3);
}

struct CubeTest : ShapeTest {
    CZVDPlayMCube* AddCube(UINT mode, const std::function<void(CZVDCube&)>& setup = {})
    {
        auto* data = new CZVDCube(mode);
        data->name = "方体";
        data->Location = RECT{100, 40, 300, 200};
        SampleCube(*data);
        data->LineColor = RGB(255, 0, 0);
        if (setup) setup(*data);
        return Add<CZVDPlayMCube>(data);
    }
};

TEST_F(CubeTest, CuboidHidesItsHighestCornerAndFillsThreeFaces)
{
    CZVDPlayMCube* m = AddCube(ZVD_CUBE_MODE_CUBOID);
    int u[4];
    CZVDPlayMCube::HeightOrder(m->m_ptCorner, u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m->m_bVisible4[i], i == u[0] ? 0 : 1) << i;
    EXPECT_EQ(m->Draw(0, 0), 2);
    // One layer of alpha 128 wherever the faces are: on the top and on the front sides.
    EXPECT_TRUE(HalfBlue(ctrl.Pixel(200, 90))) << std::hex << ctrl.Pixel(200, 90);
    EXPECT_TRUE(HalfBlue(ctrl.Pixel(230, 170))) << std::hex << ctrl.Pixel(230, 170);
    EXPECT_TRUE(HalfBlue(ctrl.Pixel(170, 150))) << std::hex << ctrl.Pixel(170, 150);
    const RECT ink = ctrl.Ink(RECT{0, 0, 400, 240});
    EXPECT_NEAR(ink.top, 134 - 60 - 16, 18);
    EXPECT_NEAR(ink.bottom, 166 + 16, 18);

    // Without fill only the edges; "SetBkAlpha" then fills the faces opaquely.
    ctrl.Clear();
    m->GetCubeData()->IsTransparent = 1;
    m->Draw(0, 0);
    EXPECT_EQ(ctrl.Pixel(200, 90), kWhite);
    Run("ExecObjMethod('方体', 'SetBkAlpha', 255)");
    ctrl.Clear();
    m->Draw(0, 0);
    EXPECT_EQ(ctrl.Pixel(200, 90), kBlue);
    EXPECT_EQ(ctrl.Pixel(230, 170), kBlue);

    // Moved with the object and turned by Rotate about the rectangle's centre (200, 120).
    ctrl.Clear();
    EXPECT_EQ(Call(m, "OffsetX", {50}), 1);
    m->Tick(30);
    m->Draw(0, 0);
    EXPECT_EQ(ctrl.Pixel(250, 90), kBlue);
    EXPECT_EQ(ctrl.Pixel(170, 150), kWhite);
    ctrl.Clear();
    m->GetCubeData()->Rotate = 180;
    m->Draw(0, 0);
    EXPECT_EQ(ctrl.Pixel(250, 150), kBlue);  // the top face, now below the centre
    m->ExecuteMethod("Hide", nullptr);
    EXPECT_EQ(m->Draw(0, 0), 0);
}

TEST_F(CubeTest, PyramidAndFrustum)
{
    CZVDPlayMCube* pyramid = AddCube(ZVD_CUBE_MODE_PYRAMID, [](CZVDCube& d) { d.TransValue = 255; });
    pyramid->Draw(0, 0);
    EXPECT_EQ(ctrl.Pixel(200, 140), kBlue);  // the front faces under the apex (200, 90)
    EXPECT_EQ(ctrl.Pixel(200, 80), kWhite);  // nothing above the apex
    EXPECT_EQ(ctrl.Pixel(150, 95), kWhite);  // no top face
    ctrl.Clear();
    pyramid->ExecuteMethod("Hide", nullptr);
    CZVDPlayMCube* frustum = AddCube(ZVD_CUBE_MODE_FRUSTUM, [](CZVDCube& d) { d.TransValue = 255; });
    frustum->Draw(0, 0);
    EXPECT_EQ(ctrl.Pixel(200, 90), kBlue);   // the half-size top face
    EXPECT_EQ(ctrl.Pixel(155, 80), kWhite);  // outside it
    EXPECT_EQ(ctrl.Pixel(200, 140), kBlue);
}

TEST_F(ShapePagesTest, PageLoadsEverySolidOverARectangle)
{
    std::string objects;
    const char* types[] = {"Zaventa.Cube", "Zaventa.CubeTaper", "Zaventa.CubeTai"};
    for (int i = 0; i < 3; ++i) {
        const std::string x = std::to_string(70 + 130 * i);
        objects += std::string("<ZaventaObj Stamp=\"") + types[i] + "\" name=\"方" + std::to_string(i) +
                   "\"><Location Left=\"" + std::to_string(130 * i) + "\" Top=\"0\" Right=\"" +
                   std::to_string(130 * i + 130) + "\" Bottom=\"200\"/><TransValue>255</TransValue>"
                   "<CubeMode>" + std::to_string(i) + "</CubeMode><CubeLength>80</CubeLength><CubeWidth>50</CubeWidth>"
                   "<CubeHeigth>60</CubeHeigth><CengterPoint X=\"" + x + "\" Y=\"150\"/><FirstPointX>40</FirstPointX>"
                   "<FirstPointY>8</FirstPointY><RakeScale>0.55</RakeScale></ZaventaObj>";
    }
    pagestest::PagesCtrl* c = PlayPage(objects);
    for (int i = 0; i < 3; ++i) {
        auto* m = dynamic_cast<CZVDPlayMCube*>(c->FindObject(("方" + std::to_string(i)).c_str()));
        ASSERT_NE(m, nullptr) << i;
        EXPECT_EQ(BackPixel(c, 70 + 130 * i, 140), kBlue) << i;
    }
}

}  // namespace test_objects_math_shapes_cube
