// The triangle and the angle: keys, the whole-degree angle arithmetic, the values per kind
// of triangle, the pixels of sides, fill, numbers and the red arc, moves, and a page holding
// both.
#include <string>
#include <vector>

#include "objects/math/shapes/ZVDAngle.h"
#include "objects/math/shapes/ZVDPlayMAngle.h"
#include "tests/docmodel/xml_fixture.h"
#include "tests/objects/math/shapes/shapes_fixture.h"

namespace test_objects_math_shapes_angle {

using namespace shapestest;

// Checks the triangle and angle objects from stored data up to drawn pixels. Plain tests cover the
// saved form of the data classes and the static degree arithmetic. The fixture tests then build a
// data object, hand it to a play model and read back what Draw left on the control. Those tests
// keep one model and edit its data between draws, so each stage inherits the settings of the stage
// before, and ctrl.Clear must come before a redraw whose pixels are checked. The last test takes
// the same classes through page XML.
constexpr uint32_t kBlack = 0x000000;

// The limits leave room for blended edge pixels; white fails because its green and blue are 0xFF.
bool Reddish(uint32_t p) { return (p >> 16) >= 0xC0 && (p & 0xFF) < 0x80 && ((p >> 8) & 0xFF) < 0x80; }
bool Bluish(uint32_t p) { return (p & 0xFF) >= 0xC0 && (p >> 16) < 0x80; }

TEST(AngleData, DefaultsRowsKeysAndRegistry)
{
    CZVDAngle t;
    CZVDAngleAngle a;
    EXPECT_STREQ(t.name, "三角形");
    EXPECT_STREQ(a.name, "角");
    EXPECT_EQ(t.AngleMode, 1u);
    EXPECT_EQ(t.Vertices.FontSize, 20u);
    EXPECT_STREQ(a.Vertices.Label[2], "C");
    // A COLORREF keeps red in the low byte, so 0xFF0000 is blue; the page test relies on this
    // default for the arm colour.
    EXPECT_EQ(a.LineColor, 0xFF0000u);
    EXPECT_EQ(mathtest::RowNames(t), (std::vector<std::string>{"SetFillColor", "SetBkAlpha"}));
    EXPECT_TRUE(mathtest::RowNames(a).empty());

    // Array indexes start at 0 and saved keys at 1, so Vertex[1] must appear as Vertex2 and
    // Label[0] as Label1.
    t.Vertices.Vertex[1] = POINT{5, -6};
    t.Vertices.Label[0] = "甲";
    t.HaveLength = 1;
    const std::string once = SavedRoundTrip(t);
    EXPECT_NE(once.find("Stamp=\"Zaventa.Angle\" CLSID=\"{D6270241-A8C7-11D6-85D4-00AA006CBFCC}\""), std::string::npos);
    mathtest::ExpectInOrder(once, {"LineWidth", "LineMode", "IsTransparent", "TransValue", "LineColor", "FillColor",
                                   "AngleMode>1<", "HaveDegree>0<", "HaveLabel>0<", "HaveLength>1<", "Vertex1",
                                   "Vertex2 X=\"5\" Y=\"-6\"", "Vertex3", "Label1>甲<", "Label2>B<", "Label3>C<",
                                   "FontSize>20<"});
    a.HaveDegree = 1;
    const std::string angle = SavedRoundTrip(a);
    EXPECT_NE(angle.find("Stamp=\"Zaventa.AngleAngle\" CLSID=\"{D6270248-A8C7-11D6-85D4-00AA006CBFCC}\""),
              std::string::npos);
    mathtest::ExpectInOrder(angle, {"LineWidth>1<", "LineMode>0<", "LineColor", "HaveDegree>1<", "HaveLabel>0<",
                                    "Vertex1", "Vertex2", "Vertex3", "Label1>A<", "Label2", "Label3", "FontSize"});
    EXPECT_EQ(angle.find("FillColor"), std::string::npos);

    EXPECT_EQ(ZVDRegisterMathShapeTypes(), RegisteredTypeCount());
    // One type is made by stamp and the other by CLSID. A null result would fail the casts below
    // too, since dynamic_cast of null gives null.
    CZVDObjData* made[] = {CreateObjectByStamp("Zaventa.Angle"), CreateObjectByCLSID(CLSID_ZVDAngleAngle)};
    EXPECT_NE(dynamic_cast<CZVDAngle*>(made[0]), nullptr);
    EXPECT_NE(dynamic_cast<CZVDAngleAngle*>(made[1]), nullptr);
    // The test owns both objects and deletes them through the base pointer.
    for (CZVDObjData* d : made) delete d;
    UnregisterMathShapeTypes();
}

TEST(AngleGeometry, WholeDegrees)
{
    // The vertex is the middle point. The obtuse result equals 180 less the truncated supplement:
    // 180 - 120.33 is 59.67, cut to 59, which gives 121.
    const struct {
        POINT x, v, y;
        double interior;
    } interior[] = {
        {{100, 0}, {0, 0}, {0, 100}, 90},
        {{100, 0}, {0, 0}, {100, 100}, 45},
        {{100, 0}, {0, 0}, {-100, 0}, 180},
        {{100, 0}, {0, 0}, {200, 0}, 0},
        // 59.6 degrees drops its fraction; 120.4 is rounded up.
        {{1000, 0}, {0, 0}, {506, -863}, 59},
        {{1000, 0}, {0, 0}, {-505, -863}, 121},
        {{100, 0}, {0, 0}, {0, 0}, 90},  // no second ray: whatever the steps give, in range
    };
    for (const auto& c : interior)
        EXPECT_EQ(MathInteriorAngle(c.x, c.v, c.y), c.interior) << c.y.x << "," << c.y.y;

    // The angle is counted clockwise on screen, with y growing downward, from the first arm to the
    // second. From straight up to the right is 90; from straight down it passes left and top, so
    // 270.
    const POINT p2 = {100, 100}, right = {150, 100};
    EXPECT_EQ(MathTurningAngle(POINT{100, 50}, p2, right), 90);
    EXPECT_EQ(MathTurningAngle(POINT{100, 150}, p2, right), 270);
    EXPECT_EQ(MathTurningAngle(POINT{50, 100}, p2, right), 180);
    EXPECT_EQ(MathTurningAngle(POINT{150, 50}, p2, right), 45);
    // A second arm of no length gives 0.
    EXPECT_EQ(MathTurningAngle(POINT{100, 50}, p2, p2), 0);
    // Swapping the arms of the first case gives the rest of the circle, 360 - 90 = 270.
    EXPECT_EQ(MathTurningAngle(POINT{150, 100}, p2, POINT{100, 50}), 270);

    // The values per kind of triangle: 3-4-5 with the right angle at the first vertex.
    const POINT tri[3] = {{0, 0}, {400, 0}, {0, 300}};
    // Each row adds up to 180. In mode 1 the angle at (400,0) is 36.87, cut to 36, and the third
    // is the remainder 180 - 90 - 36 = 54, not its own 53.13 cut to 53. Mode 3 repeats 36 and
    // leaves 108 for the first; mode 4 gives 60 whatever these points say.
    const struct {
        UINT mode;
        double a, b, c;
    } kinds[] = {{1, 90, 36, 54}, {2, 90, 90, 0}, {3, 108, 36, 36}, {4, 60, 60, 60}};
    for (const auto& k : kinds) {
        double v[3];
        // ASSERT stops here on failure, as v is uninitialised and must not be compared unless it
        // was filled.
        ASSERT_TRUE(CZVDPlayMAngle::DegreeValues(k.mode, tri, v)) << k.mode;
        EXPECT_EQ(v[0], k.a) << k.mode;
        EXPECT_EQ(v[1], k.b) << k.mode;
        EXPECT_EQ(v[2], k.c) << k.mode;
    }
    double v[3];
    // 0 and 5 lie just outside the accepted modes 1 to 4.
    EXPECT_FALSE(CZVDPlayMAngle::DegreeValues(0, tri, v));
    EXPECT_FALSE(CZVDPlayMAngle::DegreeValues(5, tri, v));
}

struct AngleTest : ShapeTest {
    // Callers must name both types, as neither can be deduced from a lambda. v needs at least
    // three points, since indexing is unchecked. setup runs last, so it can override the values
    // set here.
    template <class Data, class Model>
    Model* AddFigure(std::vector<POINT> v, const std::function<void(Data&)>& setup)
    {
        auto* data = new Data;
        data->Location = RECT{20, 20, 300, 220};
        data->LineColor = RGB(255, 0, 0);
        for (int i = 0; i < 3; ++i) data->Vertices.Vertex[i] = v[static_cast<size_t>(i)];
        setup(*data);
        return Add<Model>(data);
    }
};

TEST_F(AngleTest, TriangleSidesFillAndNumbers)
{
    auto* m = AddFigure<CZVDAngle, CZVDPlayMAngle>({{50, 200}, {250, 200}, {50, 50}}, [](CZVDAngle& d) {
        d.LineWidth = 6;
        d.FillColor = RGB(0, 0, 255);
        d.TransValue = 255;
    });
    EXPECT_EQ(m->Draw(0, 0), 2);
    // The fill comes last: the inner half of each side is covered.
    EXPECT_TRUE(Reddish(ctrl.Pixel(150, 202))) << std::hex << ctrl.Pixel(150, 202);
    EXPECT_TRUE(Bluish(ctrl.Pixel(150, 198))) << std::hex << ctrl.Pixel(150, 198);
    EXPECT_TRUE(Reddish(ctrl.Pixel(48, 120)));
    EXPECT_TRUE(Bluish(ctrl.Pixel(52, 120)));
    // At x = 200 the hypotenuse is at y = 162.5, so y = 100 is outside the triangle.
    EXPECT_EQ(ctrl.Pixel(200, 100), kWhite);  // beyond the hypotenuse
    EXPECT_EQ(ctrl.Count(kBlack, RECT{0, 0, 400, 240}), 0);  // no numbers asked for

    // Lengths at the sides' mid-points: 200 at (150, 200), 150 at (50, 125).
    ctrl.Clear();
    // Without fill and with a thin line, the sides stay out of the boxes measured below, leaving
    // only the digits as ink.
    m->GetAngleData()->IsTransparent = 1;
    m->GetAngleData()->LineWidth = 1;
    m->GetAngleData()->HaveLength = 1;
    m->Draw(0, 0);
    const RECT bottom = ctrl.Ink(RECT{140, 203, 200, 240});
    EXPECT_GE(bottom.left, 149);
    EXPECT_LE(bottom.left, 156);
    // For y of 120 and more the hypotenuse lies at x above 143, clear of this box.
    const RECT side = ctrl.Ink(RECT{52, 120, 120, 150});
    EXPECT_GE(side.left, 51);
    EXPECT_LE(side.top, 135);

    // Degree values at the vertices, moved with the object.
    ctrl.Clear();
    m->GetAngleData()->HaveLength = 0;
    m->GetAngleData()->HaveDegree = 1;
    EXPECT_EQ(Call(m, "OffsetX", {10}), 1);
    m->Tick(30);
    m->Draw(0, 0);
    EXPECT_TRUE(Reddish(ctrl.Pixel(160, 200)));
    EXPECT_EQ(ctrl.Pixel(48, 120), kWhite);
    // These are the original vertices plus the 10 of OffsetX. An ink box with left below right is
    // not empty.
    for (POINT at : {POINT{60, 200}, POINT{260, 200}, POINT{60, 50}}) {
        const RECT ink = ctrl.Ink(RECT{at.x + 2, at.y + 2, at.x + 40, at.y + 30});
        EXPECT_LT(ink.left, ink.right) << at.x << "," << at.y;
    }
    m->GetAngleData()->HaveDegree = 0;
    // AddFigure sets no name, so the script finds the triangle by its constructor's name. The
    // action also clears the IsTransparent set earlier.
    Run("ExecObjMethod('三角形', 'SetBkAlpha', 128)");
    EXPECT_EQ(m->GetAngleData()->IsTransparent, 0);
    EXPECT_EQ(m->GetAngleData()->TransValue, 128u);
    m->ExecuteMethod("Hide", nullptr);
    EXPECT_EQ(m->Draw(0, 0), 0);
}

TEST_F(AngleTest, AngleArmsValueAndRedArc)
{
    auto* m = AddFigure<CZVDAngleAngle, CZVDPlayMAngleAngle>({{100, 50}, {100, 100}, {150, 100}},
                                                              [](CZVDAngleAngle& d) {
                                                                  d.LineColor = RGB(0, 0, 255);
                                                                  d.HaveDegree = 1;
                                                                  d.Vertices.FontSize = 12;
                                                              });
    m->Draw(0, 0);
    // Both arm probes are 30 from the vertex, outside the arc of radius 20.
    EXPECT_TRUE(Bluish(ctrl.Pixel(100, 70)));
    EXPECT_TRUE(Bluish(ctrl.Pixel(130, 100)));
    // A quarter arc of radius 20 from the upward arm clockwise to the right one.
    EXPECT_TRUE(Reddish(ctrl.Pixel(114, 86))) << std::hex << ctrl.Pixel(114, 86);
    // The diagonal probes are 14 off in x and y, because 20 / 1.414 is about 14.
    EXPECT_EQ(ctrl.Pixel(86, 86), kWhite);
    EXPECT_EQ(ctrl.Pixel(86, 114), kWhite);

    // The other way round: 270 degrees through the left and the top.
    ctrl.Clear();
    // The first arm now points down, so only the lower right quarter, probed at (114, 114), stays
    // free of the arc.
    m->GetAngleAngleData()->Vertices.Vertex[0] = POINT{100, 150};
    m->Draw(0, 0);
    EXPECT_TRUE(Reddish(ctrl.Pixel(80, 100)));
    EXPECT_TRUE(Reddish(ctrl.Pixel(86, 86)));
    EXPECT_TRUE(Reddish(ctrl.Pixel(114, 86)));
    EXPECT_FALSE(Reddish(ctrl.Pixel(114, 114)));

    // A short arm makes the arc smaller; no degree, no arc and no number.
    ctrl.Clear();
    // The second arm is now 8 long and the radius follows it: (105, 94) is about 7.8 from the
    // vertex.
    m->GetAngleAngleData()->Vertices.Vertex[2] = POINT{108, 100};
    m->GetAngleAngleData()->Vertices.Vertex[0] = POINT{100, 50};
    m->Draw(0, 0);
    EXPECT_TRUE(Reddish(ctrl.Pixel(105, 94))) << std::hex << ctrl.Pixel(105, 94);
    EXPECT_FALSE(Reddish(ctrl.Pixel(114, 86)));
    ctrl.Clear();
    m->GetAngleAngleData()->HaveDegree = 0;
    m->Draw(0, 0);
    EXPECT_EQ(ctrl.Count(kBlack, RECT{0, 0, 400, 240}), 0);
    // An action the angle does not offer returns 0, where the triangle's OffsetX returned 1.
    EXPECT_EQ(Call(m, "SetFillColor", {1}), 0);
}

TEST_F(ShapePagesTest, PageLoadsTriangleAndAngle)
{
    const std::string objects =
        "<ZaventaObj Stamp=\"Zaventa.Angle\" name=\"三\"><Location Left=\"0\" Top=\"0\" Right=\"200\" "
        "Bottom=\"200\"/><TransValue>255</TransValue><FillColor Red=\"255\" Green=\"0\" Blue=\"0\" Alpha=\"0\"/>"
        "<Vertex1 X=\"10\" Y=\"190\"/><Vertex2 X=\"190\" Y=\"190\"/><Vertex3 X=\"10\" Y=\"10\"/></ZaventaObj>"
        "<ZaventaObj Stamp=\"Zaventa.AngleAngle\" name=\"角\"><Location Left=\"200\" Top=\"0\" Right=\"400\" "
        "Bottom=\"200\"/><LineWidth>4</LineWidth><Vertex1 X=\"300\" Y=\"20\"/><Vertex2 X=\"300\" Y=\"150\"/>"
        "<Vertex3 X=\"380\" Y=\"150\"/></ZaventaObj>";
    pagestest::PagesCtrl* c = PlayPage(objects);
    ASSERT_NE(dynamic_cast<CZVDPlayMAngle*>(c->FindObject("三")), nullptr);
    ASSERT_NE(dynamic_cast<CZVDPlayMAngleAngle*>(c->FindObject("角")), nullptr);
    // The point is below the hypotenuse y = x, so inside. TransValue 255 makes the fill opaque and
    // the exact colour comparable; the Alpha of 0 in FillColor does not hide it.
    EXPECT_EQ(BackPixel(c, 50, 150), kRed);
    EXPECT_EQ(BackPixel(c, 300, 80), kBlue);
    // Between the arms the page stays white, as an angle has no fill.
    EXPECT_EQ(BackPixel(c, 340, 80), kWhite);
}

}  // namespace test_objects_math_shapes_angle
