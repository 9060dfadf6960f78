// The parallelogram and the regular polygon: defaults, keys, the vertices made at Init,
// their pixels when filled, translucent and moved, the shared actions, and a page holding
// both.
#include <cmath>
#include <string>
#include <vector>

#include "objects/math/shapes/ZVDParall.h"
#include "objects/math/shapes/ZVDPlayMParall.h"
#include "objects/math/shapes/ZVDPlayMZPolygon.h"
#include "objects/math/shapes/ZVDZPolygon.h"
#include "tests/docmodel/xml_fixture.h"
#include "tests/objects/math/shapes/shapes_fixture.h"

namespace test_objects_math_shapes_parall {

using namespace shapestest;

// Covers two figures whose corners are computed when the model is made: the parallelogram from its
// centre and two corners, the regular polygon from its centre, first corner and side count. The
// data tests check shared defaults, saved keys and creation through the registry; the geometry
// test calls MakeVertices without a model. The drawing tests then compare stored corners and
// pixels, and move a figure with an action followed by Tick and Draw. Corners follow the object's
// position, but not a later change of its angle or size.
bool Reddish(uint32_t p) { return (p >> 16) >= 0xC0 && (p & 0xFF) < 0x80; }

TEST(ParallData, DefaultsRowsKeysAndRegistry)
{
    CZVDParall p;
    CZVDZPolygon z;
    EXPECT_STREQ(p.name, "平行四边形");
    EXPECT_STREQ(z.name, "正多边形");
    // Both figures are reached through their common base, so one loop holds them to the same
    // defaults.
    for (CZVDMathFigure* f : std::vector<CZVDMathFigure*>{&p, &z}) {
        EXPECT_EQ(f->LineColor, 0xFF0000u);  // blue
        EXPECT_EQ(f->FillColor, 0xFFFFFFu);
        EXPECT_EQ(f->TransValue, 128u);
        EXPECT_EQ(f->LineWidth, 1);
        EXPECT_EQ(f->IsTransparent, 0);
        EXPECT_EQ(mathtest::RowNames(*f), (std::vector<std::string>{"SetFillColor", "SetBkAlpha"}));
    }
    EXPECT_EQ(z.SideNum, 5u);

    p.IsLingxing = 1;
    p.CenterPt = POINT{100, 100};
    p.TopRight = POINT{150, -80};
    p.BottomRight = POINT{130, 140};
    // The bytes from high to low are alpha, blue, green and red, so this must be saved as Alpha
    // 127, Blue 1, Green 2 and Red 3. The top byte is kept, not dropped.
    p.LineColor = 0x7F010203;
    const std::string once = SavedRoundTrip(p);
    EXPECT_NE(once.find("Stamp=\"Zaventa.Parall\" CLSID=\"{D6270280-A8C7-11D6-85D4-00AA006CBFCC}\""), std::string::npos);
    mathtest::ExpectInOrder(once, {"LineWidth>1<", "LineMode>0<", "IsTransparent>0<", "TransValue>128<",
                                   "LineColor Red=\"3\" Green=\"2\" Blue=\"1\" Alpha=\"127\"", "FillColor",
                                   "IsLingxing>1<", "CenterPt X=\"100\" Y=\"100\"", "TopRight X=\"150\" Y=\"-80\"",
                                   "BottomRight"});

    z.SideNum = 7;
    z.FirstPt = POINT{3, 4};
    z.IsTransparent = 1;
    const std::string zonce = SavedRoundTrip(z);
    EXPECT_NE(zonce.find("Stamp=\"Zaventa.ZPolygon\" CLSID=\"{D6270281-A8C7-11D6-85D4-00AA006CBFCC}\""), std::string::npos);
    mathtest::ExpectInOrder(zonce, {"IsTransparent>1<", "FillColor", "SideNum>7<", "FirstPt X=\"3\" Y=\"4\""});

    EXPECT_EQ(ZVDRegisterMathShapeTypes(), RegisteredTypeCount());
    // One object is made by stamp and the other by class id, which exercises both lookups. Both
    // need the registration above, and the caller deletes the results.
    CZVDObjData* made[] = {CreateObjectByStamp("Zaventa.Parall"), CreateObjectByCLSID(CLSID_ZVDZPolygon)};
    EXPECT_NE(dynamic_cast<CZVDParall*>(made[0]), nullptr);
    EXPECT_NE(dynamic_cast<CZVDZPolygon*>(made[1]), nullptr);
    for (CZVDObjData* d : made) delete d;
    UnregisterMathShapeTypes();
}

TEST(ZPolygonGeometry, VerticesTurnClockwiseFromTheFirst)
{
    using V = std::vector<POINT>;
    auto same = [](const V& got, const V& want) {
        // A failed ASSERT leaves just this lambda, which is enough to keep the loop from indexing
        // past the shorter list.
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].x, want[i].x) << i;
            EXPECT_EQ(got[i].y, want[i].y) << i;
        }
    };
    // The radius is 100 and the first corner lies to the right of the centre. A quarter turn leads
    // to (100, 200), which is below it because y grows downwards, hence clockwise on screen.
    same(CZVDPlayMZPolygon::MakeVertices(4, POINT{200, 100}, POINT{100, 100}),
         V{{200, 100}, {100, 200}, {0, 100}, {100, 0}});
    same(CZVDPlayMZPolygon::MakeVertices(1, POINT{7, 9}, POINT{0, 0}), V{{7, 9}});
    // Two sides give the first point and its mirror image through the centre: 2 x 100 - 150 = 50.
    same(CZVDPlayMZPolygon::MakeVertices(2, POINT{150, 100}, POINT{100, 100}), V{{150, 100}, {50, 100}});
    EXPECT_TRUE(CZVDPlayMZPolygon::MakeVertices(0, POINT{1, 1}, POINT{0, 0}).empty());
    // One more than kMaxSides is the smallest count refused for being too large; like zero, it
    // yields an empty list rather than an error.
    EXPECT_TRUE(CZVDPlayMZPolygon::MakeVertices(CZVDPlayMZPolygon::kMaxSides + 1, POINT{1, 1}, POINT{0, 0}).empty());
    // Every vertex within a rounding or two of the exact one, for odd and even counts.
    for (UINT n : {3u, 5u, 6u, 7u, 12u, 37u}) {
        const V v = CZVDPlayMZPolygon::MakeVertices(n, POINT{300, 120}, POINT{100, 120});
        ASSERT_EQ(v.size(), n);
        for (UINT i = 0; i < n; ++i) {
            const double a = 2 * M_PI * i / n;
            // For n = 3 and i = 1 the exact corner is (0, 293.2), so either neighbouring integer
            // is accepted.
            EXPECT_NEAR(v[i].x, 100 + 200 * std::cos(a), 2) << n << " " << i;
            EXPECT_NEAR(v[i].y, 120 + 200 * std::sin(a), 2) << n << " " << i;
        }
    }
    // A far vertex from a damaged file stays in range.
    const V far = CZVDPlayMZPolygon::MakeVertices(3, POINT{2147483647, -2147483647 - 1}, POINT{0, 0});
    ASSERT_EQ(far.size(), 3u);
}

struct ParallTest : ShapeTest {
    // Makes the data, sets opaque blue with a red line, lets the setup place the shape and then
    // builds the model, whose corners are computed at that moment. Shape values therefore have to
    // be set in the setup.
    template <class Data, class Model>
    Model* AddFigure(RECT loc, const std::function<void(Data&)>& setup)
    {
        auto* data = new Data;
        data->Location = loc;
        data->LineColor = RGB(255, 0, 0);
        data->FillColor = RGB(0, 0, 255);
        data->TransValue = 255;
        // Called without a test for emptiness, so a setup must be given.
        setup(*data);
        return Add<Model>(data);
    }
};

TEST_F(ParallTest, ParallelogramVerticesAndPixels)
{
    auto* m = AddFigure<CZVDParall, CZVDPlayMParall>(RECT{50, 50, 200, 200}, [](CZVDParall& d) {
        d.CenterPt = POINT{100, 100};
        d.TopRight = POINT{150, 80};
        d.BottomRight = POINT{130, 140};
    });
    // Corners are stored relative to the rectangle's top-left (50, 50): (150, 80) becomes (100,
    // 30). The other two are mirrored through the centre, so (150, 80) gives (50, 120), stored as
    // (0, 70).
    const POINT want[] = {{100, 30}, {80, 90}, {0, 70}, {20, 10}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(m->m_ptVertex[i].x, want[i].x) << i;
        EXPECT_EQ(m->m_ptVertex[i].y, want[i].y) << i;
    }
    EXPECT_EQ(m->Draw(0, 0), 2);
    EXPECT_EQ(ctrl.Pixel(100, 100), kBlue);  // the centre
    EXPECT_TRUE(Reddish(ctrl.Pixel(140, 110)));  // the side from (150, 80) to (130, 140)
    ExpectNearBox(ctrl.Ink(RECT{0, 0, 400, 240}), RECT{50, 60, 150, 140});

    // Moved with the object; neither the angle nor a new size changes it.
    ctrl.Clear();
    EXPECT_EQ(Call(m, "OffsetX", {20}), 1);
    // The offset reaches the drawing with this frame, so the box below is 20 further right.
    m->Tick(30);
    m->m_dAngle = 60;
    m->m_rcCurrent.right += 100;
    m->Draw(0, 0);
    ExpectNearBox(ctrl.Ink(RECT{0, 0, 400, 240}), RECT{70, 60, 170, 140});

    // Translucent from the next frame after "SetBkAlpha" on a figure without fill.
    ctrl.Clear();
    m->GetParallData()->IsTransparent = 1;
    m->Draw(0, 0);
    EXPECT_EQ(ctrl.Pixel(120, 100), kWhite);
    // AddFigure sets no name, so the script uses the figure's default one.
    Run("ExecObjMethod('平行四边形', 'SetBkAlpha', 64)");
    // The action itself clears the flag, before any further frame is drawn.
    EXPECT_EQ(m->GetParallData()->IsTransparent, 0);
    ctrl.Clear();
    m->Draw(0, 0);
    const uint32_t p = ctrl.Pixel(120, 100);
    // Alpha 64 leaves 255 - 64 = 191 of the white background's red, while blue stays at 255.
    EXPECT_NEAR(static_cast<int>(p >> 16), 191, 2);
    EXPECT_EQ(p & 0xFF, 0xFFu);
    m->ExecuteMethod("Hide", nullptr);
    EXPECT_EQ(m->Draw(0, 0), 0);
}

TEST_F(ParallTest, RegularPolygonPixelsAndMoves)
{
    auto* m = AddFigure<CZVDZPolygon, CZVDPlayMZPolygon>(RECT{50, 50, 150, 150}, [](CZVDZPolygon& d) {
        d.SideNum = 4;
        d.FirstPt = POINT{180, 100};
        d.LineWidth = 3;
    });
    ASSERT_EQ(m->m_vertices.size(), 4u);
    m->Draw(0, 0);
    // A diamond about (100, 100) reaching 80 out, and the mitred corners of its 3-pixel
    // outline 1.5 x sqrt(2) beyond.
    ExpectNearBox(ctrl.Ink(RECT{0, 0, 400, 240}), RECT{18, 18, 182, 182});
    EXPECT_EQ(ctrl.Pixel(100, 100), kBlue);
    // The midpoint of the side from (180, 100) to (100, 20). The next probe is 50 across and 50 up
    // from the centre, a sum of 100 where the diamond ends at 80.
    EXPECT_TRUE(Reddish(ctrl.Pixel(140, 60)));
    EXPECT_EQ(ctrl.Pixel(150, 50), kWhite);

    ctrl.Clear();
    // The centre moves from (100, 100) to (200, 100), so the diamond now starts at x = 120 and
    // leaves its old centre white.
    Run("ExecObjMethod('正多边形', 'SetFillColor', RGB(0, 255, 0)); ExecObjMethod('正多边形', 'MoveTo', 200, 100)");
    m->Tick(30);
    m->Draw(0, 0);
    EXPECT_EQ(ctrl.Pixel(200, 100), 0x00FF00u);
    EXPECT_EQ(ctrl.Pixel(100, 100), kWhite);

    // One side, or none, draws nothing visible and breaks nothing.
    for (UINT n : {0u, 1u}) {
        ctrl.Clear();
        auto* one = AddFigure<CZVDZPolygon, CZVDPlayMZPolygon>(RECT{50, 50, 150, 150}, [&](CZVDZPolygon& d) {
            d.SideNum = n;
            d.FirstPt = POINT{180, 100};
            d.LineWidth = 0;
            d.IsTransparent = 1;
        });
        m->ExecuteMethod("Hide", nullptr);
        // Having nothing to paint does not change the result: the figure still counts as visible.
        EXPECT_EQ(one->Draw(0, 0), 2);
        EXPECT_EQ(ctrl.Count(kBlue, RECT{0, 0, 400, 240}), 0);
    }
}

TEST_F(ShapePagesTest, PageLoadsParallelogramAndRegularPolygon)
{
    // The hexagon's centre is not saved but comes from the middle of its rectangle, (250, 150).
    // With the first corner at (300, 150) the radius is 50.
    const std::string objects =
        "<ZaventaObj Stamp=\"Zaventa.Parall\" name=\"平行\"><Location Left=\"0\" Top=\"0\" Right=\"100\" "
        "Bottom=\"100\"/><IsTransparent>0</IsTransparent><TransValue>255</TransValue>"
        "<FillColor Red=\"255\" Green=\"0\" Blue=\"0\" Alpha=\"0\"/><CenterPt X=\"60\" Y=\"60\"/>"
        "<TopRight X=\"100\" Y=\"30\"/><BottomRight X=\"90\" Y=\"100\"/></ZaventaObj>"
        "<ZaventaObj Stamp=\"Zaventa.ZPolygon\" name=\"正\"><Location Left=\"200\" Top=\"100\" Right=\"300\" "
        "Bottom=\"200\"/><TransValue>255</TransValue><FillColor Red=\"0\" Green=\"0\" Blue=\"255\" Alpha=\"0\"/>"
        "<SideNum>6</SideNum><FirstPt X=\"300\" Y=\"150\"/></ZaventaObj>";
    pagestest::PagesCtrl* c = PlayPage(objects);
    ASSERT_NE(dynamic_cast<CZVDPlayMParall*>(c->FindObject("平行")), nullptr);
    ASSERT_NE(dynamic_cast<CZVDPlayMZPolygon*>(c->FindObject("正")), nullptr);
    EXPECT_EQ(BackPixel(c, 60, 60), kRed);
    EXPECT_EQ(BackPixel(c, 250, 150), kBlue);
    // Inside the rectangle but about 57 from its centre, beyond the radius of 50, so the figure
    // and not its rectangle is filled.
    EXPECT_EQ(BackPixel(c, 210, 110), kWhite);
}

}  // namespace test_objects_math_shapes_parall
