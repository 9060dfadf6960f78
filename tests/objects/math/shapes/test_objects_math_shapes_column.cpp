// The cylinder, cone and frustum: modes, keys and stamps, outlines with the dashed back,
// face and side fills, the cone's open top, the turn by Rotate, the fill actions, a solid
// changed between frames drawn as a new one, and a page holding one of each.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "objects/math/shapes/ZVDColumn.h"
#include "objects/math/shapes/ZVDPlayMColumn.h"
#include "tests/docmodel/xml_fixture.h"
#include "tests/objects/math/shapes/shapes_fixture.h"

namespace test_objects_math_shapes_column {

using namespace shapestest;

// Puts a column's data through saving, creation by class id, drawing and page loading, and judges
// the results by XML text and by pixels read back. Drawing tests build a CZVDColumn, hand it to
// Add for a player model, and then repeat clear, draw and probe; the clear keeps an earlier
// picture out of the next check. Property changes show at the next Draw, while moves are followed
// by a Tick first. Colours in the data are COLORREF, with red in the low byte, but pixels read as
// 0xRRGGBB, so the default FillColor2 0x00FFFF appears as kYellow.
constexpr uint32_t kYellow = 0xFFFF00;

// Accepts red softened at a line's edge: a quarter of white gives (255, 64, 64) and passes, an
// even mix gives (255, 128, 128) and fails. The green limit keeps the yellow faces from counting
// as red.
bool Reddish(uint32_t p) { return (p >> 16) >= 0xC0 && (p & 0xFF) < 0x80 && ((p >> 8) & 0xFF) < 0x80; }

TEST(ColumnData, ModesKeysAndStamps)
{
    // Indexed by mode, as are g_szZVDColumnTypes and CLSID_ZVDColumn, so the three tables must
    // keep the same order.
    const char* names[] = {"圆柱", "圆锥", "圆台"};
    for (UINT mode = 0; mode < ZVD_COLUMN_MODE_COUNT; ++mode) {
        CZVDColumn d(mode);
        EXPECT_STREQ(d.name, names[mode]);
        EXPECT_EQ(d.ColumnMode, mode);
        // As a COLORREF this is blue, which the drawing tests meet as kBlue.
        EXPECT_EQ(d.FillColor1, 0xFF0000u);
        EXPECT_EQ(d.FillColor2, 0x00FFFFu);
        EXPECT_EQ(d.LineColor, 0u);
        EXPECT_EQ(mathtest::RowNames(d), (std::vector<std::string>{"SetFillColor1", "SetFillColor2", "SetBkAlpha"}));
        const std::string xml = SavedRoundTrip(d);
        EXPECT_NE(xml.find(std::string("Stamp=\"") + g_szZVDColumnTypes[mode] + "\""), std::string::npos) << xml;
    }
    CZVDColumn cone(ZVD_COLUMN_MODE_CONE);
    cone.TopDot = POINT{1, 2};
    cone.DownRadiiY = 9;
    const std::string once = SavedRoundTrip(cone);
    EXPECT_NE(once.find("CLSID=\"{D6270243-A8C7-11D6-85D4-00AA006CBFCC}\""), std::string::npos);
    // Fragments with a value, such as "ColumnMode>1<", tie the value to its key as well as to its
    // place in the order.
    mathtest::ExpectInOrder(once, {"LineWidth", "LineMode", "IsTransparent", "TransValue", "LineColor", "FillColor1",
                                   "FillColor2", "ColumnMode>1<", "TopDot X=\"1\" Y=\"2\"", "DownDot", "TopRadiiX",
                                   "TopRadiiY", "DownRadiiX", "DownRadiiY>9<"});
    // A mode past the table falls back to the cylinder's name and stamp, but its class id is saved
    // empty.
    CZVDColumn odd(5);
    EXPECT_STREQ(odd.name, "圆柱");
    const std::string oddXml = SavedRoundTrip(odd);
    EXPECT_NE(oddXml.find("Stamp=\"Zaventa.Column\" CLSID=\"\""), std::string::npos) << oddXml;

    // The types must be registered before CreateObjectByCLSID can find them; the call at the end
    // of the test undoes it.
    EXPECT_EQ(ZVDRegisterMathShapeTypes(), RegisteredTypeCount());
    for (UINT mode = 0; mode < ZVD_COLUMN_MODE_COUNT; ++mode) {
        // Nothing but the class id is passed in, so the mode of the new object has to follow from
        // it. The caller owns the object and deletes it.
        auto* d = dynamic_cast<CZVDColumn*>(CreateObjectByCLSID(CLSID_ZVDColumn[mode]));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->ColumnMode, mode);
        delete d;
    }
    UnregisterMathShapeTypes();
}

struct ColumnTest : ShapeTest {
    // Places an upright solid on the axis x = 200. The top ellipse covers y 40 to 80, the bottom
    // one y 160 to 200, and the sides stand at x = 140 and x = 260; the pixel probes rest on these
    // numbers. The setup runs after the defaults and before the model exists, so it can override
    // any of them.
    CZVDPlayMColumn* AddColumn(UINT mode, const std::function<void(CZVDColumn&)>& setup = {})
    {
        auto* data = new CZVDColumn(mode);
        // Scripts passed to Run address the object by this name.
        data->name = "柱";
        data->Location = RECT{100, 20, 300, 220};
        data->TopDot = POINT{200, 60};
        data->DownDot = POINT{200, 180};
        data->TopRadiiX = data->DownRadiiX = 60;
        data->TopRadiiY = data->DownRadiiY = 20;
        data->LineColor = RGB(255, 0, 0);
        data->LineWidth = 3;
        // Fully opaque, so a filled pixel equals its colour and can be compared exactly.
        data->TransValue = 255;
        // An empty std::function must not be called, since it would throw std::bad_function_call.
        if (setup) setup(*data);
        return Add<CZVDPlayMColumn>(data);
    }
};

TEST_F(ColumnTest, CylinderOutlinesFillsAndTurn)
{
    CZVDPlayMColumn* m = AddColumn(ZVD_COLUMN_MODE_CYLINDER, [](CZVDColumn& d) { d.IsTransparent = 1; });
    // Draw returns 2 for a visible figure, even with its fill off, and 0 once it is hidden.
    EXPECT_EQ(m->Draw(0, 0), 2);
    EXPECT_TRUE(Reddish(ctrl.Pixel(200, 40)));   // the top ellipse, all round
    EXPECT_TRUE(Reddish(ctrl.Pixel(200, 80)));
    EXPECT_TRUE(Reddish(ctrl.Pixel(140, 120)));  // the side lines
    EXPECT_TRUE(Reddish(ctrl.Pixel(260, 120)));
    EXPECT_EQ(ctrl.Pixel(200, 120), kWhite);
    // The ellipse rises by less than a third of a pixel within 10 of its lowest point, so a solid
    // line covers this whole run.
    for (int x = 190; x <= 210; ++x) EXPECT_TRUE(Reddish(ctrl.Pixel(x, 200))) << x;  // the bottom's front
    int line = 0, gap = 0;
    // Counting both kinds of pixel proves a dashed line without depending on where the dashes
    // begin. The conditional picks the counter that is incremented.
    for (int x = 180; x <= 220; ++x) (Reddish(ctrl.Pixel(x, 160)) ? line : gap) += 1;  // its dashed back
    EXPECT_GT(line, 0);
    EXPECT_GT(gap, 0);

    // Filled: the faces yellow, the side blue over the bottom face and the top's front.
    ctrl.Clear();
    // This also ends the unfilled state set at creation, so no separate change to IsTransparent is
    // needed.
    Run("ExecObjMethod('柱', 'SetBkAlpha', 255)");
    m->Draw(0, 0);
    EXPECT_EQ(ctrl.Pixel(200, 120), kBlue);
    EXPECT_EQ(ctrl.Pixel(200, 50), kYellow);
    EXPECT_EQ(ctrl.Pixel(200, 70), kYellow);  // the top's front half, above the side
    EXPECT_EQ(ctrl.Pixel(200, 90), kBlue);
    // y = 190 lies inside the bottom ellipse's front half, where the side has to cover the yellow
    // face.
    EXPECT_EQ(ctrl.Pixel(200, 190), kBlue);
    // FillColor2 belongs to the faces and FillColor1 to the side; two different new colours show
    // that they are not exchanged.
    Run("ExecObjMethod('柱', 'SetFillColor2', RGB(0, 255, 0)); ExecObjMethod('柱', 'SetFillColor1', RGB(0, 0, 0))");
    ctrl.Clear();
    m->Draw(0, 0);
    EXPECT_EQ(ctrl.Pixel(200, 50), 0x00FF00u);
    EXPECT_EQ(ctrl.Pixel(200, 120), 0x000000u);

    // Rotate turns the whole drawing a quarter turn about the rectangle's centre (200, 120):
    // the left side line lies along y = 60.
    ctrl.Clear();
    m->GetColumnData()->IsTransparent = 1;
    m->GetColumnData()->Rotate = 90;
    m->Draw(0, 0);
    EXPECT_TRUE(Reddish(ctrl.Pixel(200, 60)));
    // This was on the left side line before the turn. Now it is the centre of an end ellipse,
    // blank because the fill is off.
    EXPECT_EQ(ctrl.Pixel(140, 120), kWhite);
    m->ExecuteMethod("Hide", nullptr);
    EXPECT_EQ(m->Draw(0, 0), 0);
}

TEST_F(ColumnTest, ConeAndFrustum)
{
    CZVDPlayMColumn* cone = AddColumn(ZVD_COLUMN_MODE_CONE, [](CZVDColumn& d) {
        d.TopDot = POINT{200, 40};
        d.TopRadiiX = d.TopRadiiY = 0;
        d.IsTransparent = 1;
    });
    cone->Draw(0, 0);
    // Halfway down from the apex at y = 40 to the base centre at y = 180, the half width is about
    // half of 60, which gives x = 170.
    EXPECT_TRUE(Reddish(ctrl.Pixel(170, 110)));  // the left slant line
    // At y = 80 the slant line is near x = 183, so this point is well outside the cone.
    EXPECT_EQ(ctrl.Pixel(150, 80), kWhite);
    EXPECT_EQ(ctrl.Pixel(200, 35), kWhite);
    ctrl.Clear();
    cone->GetColumnData()->IsTransparent = 0;
    cone->Draw(0, 0);
    EXPECT_EQ(ctrl.Pixel(200, 150), kBlue);
    EXPECT_EQ(ctrl.Pixel(200, 190), kBlue);  // the base's front half is part of the side
    EXPECT_EQ(ctrl.Pixel(200, 35), kWhite);

    ctrl.Clear();
    cone->ExecuteMethod("Hide", nullptr);
    CZVDPlayMColumn* frustum = AddColumn(ZVD_COLUMN_MODE_FRUSTUM, [](CZVDColumn& d) {
        d.TopRadiiX = 30;
        d.TopRadiiY = 10;
    });
    frustum->Draw(0, 0);
    EXPECT_EQ(ctrl.Pixel(200, 55), kYellow);  // the small top face's back half
    EXPECT_EQ(ctrl.Pixel(200, 120), kBlue);
    // The left side runs from x = 170 at y = 60 to x = 140 at y = 180, so at y = 70 it is at about
    // 167. A cylinder's side would have covered this point.
    EXPECT_EQ(ctrl.Pixel(160, 70), kWhite);   // outside the narrower top
}

// A solid drawn, changed and drawn again draws what a solid made with the change draws:
// the side surface a model keeps from frame to frame follows its outline.
TEST_F(ColumnTest, ChangedSolidsDrawAsNewOnes)
{
    struct Solid {
        const char* what;
        UINT mode;
        std::function<void(CZVDColumn&)> setup;
    };
    const Solid solids[] = {
        {"cone", ZVD_COLUMN_MODE_CONE,
         [](CZVDColumn& d) {
             d.TopDot = POINT{200, 40};
             d.TopRadiiX = d.TopRadiiY = 0;
         }},
        {"cylinder", ZVD_COLUMN_MODE_CYLINDER, {}},
        {"frustum", ZVD_COLUMN_MODE_FRUSTUM,
         [](CZVDColumn& d) {
             d.TopRadiiX = 30;
             d.TopRadiiY = 10;
         }},
    };
    // The change receives the model rather than its data, so it can set properties or call a
    // method such as OffsetY.
    struct Change {
        const char* what;
        std::function<void(CZVDPlayMColumn&)> apply;
    };
    const Change changes[] = {
        {"apex or top moved", [](CZVDPlayMColumn& m) { m.GetColumnData()->TopDot.x += 25; }},
        {"wider base", [](CZVDPlayMColumn& m) { m.GetColumnData()->DownRadiiX = 80; }},
        {"flatter base", [](CZVDPlayMColumn& m) { m.GetColumnData()->DownRadiiY = 8; }},
        {"turned", [](CZVDPlayMColumn& m) { m.GetColumnData()->Rotate = 30; }},
        {"other colours", [](CZVDPlayMColumn& m) { m.GetColumnData()->FillColor1 = RGB(0, 160, 0); }},
        {"moved down",
         [](CZVDPlayMColumn& m) {
             double by = 17;
             // Arguments are passed as an array of pointers to the values, so the double must live
             // until the call returns.
             void* args[] = {&by};
             m.ExecuteMethod("OffsetY", args);
         }},
    };
    // Runs one whole frame and returns its 400 x 240 pixels row by row, so two results compare
    // position by position. Tick comes first because a move such as OffsetY needs it, and its
    // flags are passed on to Draw.
    auto drawn = [this](CZVDPlayMColumn* m) {
        const DWORD flags = m->Tick(30);
        ctrl.Clear();
        m->Draw(0, flags);
        std::vector<uint32_t> pixels;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 400; ++x) pixels.push_back(ctrl.Pixel(x, y));
        return pixels;
    };
    for (const Solid& solid : solids)
        for (const Change& change : changes) {
            SCOPED_TRACE(std::string(solid.what) + ", " + change.what);
            CZVDPlayMColumn* kept = AddColumn(solid.mode, solid.setup);
            // This first frame makes the model build its side surface from the old outline.
            // Without it there would be nothing kept that could be out of date.
            const std::vector<uint32_t> before = drawn(kept);
            change.apply(*kept);
            const std::vector<uint32_t> again = drawn(kept);
            kept->ExecuteMethod("Hide", nullptr);
            CZVDPlayMColumn* fresh = AddColumn(solid.mode, solid.setup);
            // Here the change comes before the first frame, so this model has never drawn the old
            // outline.
            change.apply(*fresh);
            EXPECT_EQ(again, drawn(fresh));
            // Rules out a change without visible effect, which would let the comparison above pass
            // for nothing.
            EXPECT_NE(again, before);
            fresh->ExecuteMethod("Hide", nullptr);
        }
}

TEST_F(ShapePagesTest, PageLoadsEverySolidOfRevolution)
{
    std::string objects;
    const char* types[] = {"Zaventa.Column", "Zaventa.Taper", "Zaventa.Tai"};
    for (int i = 0; i < 3; ++i) {
        // The solids stand in slots 130 wide, at x = 70, 200 and 330. With a base radius of 50
        // they do not touch.
        const std::string x = std::to_string(70 + 130 * i);
        objects += std::string("<ZaventaObj Stamp=\"") + types[i] + "\" name=\"体" + std::to_string(i) +
                   "\"><Location Left=\"" + std::to_string(130 * i) + "\" Top=\"0\" Right=\"" +
                   std::to_string(130 * i + 130) + "\" Bottom=\"200\"/><TransValue>255</TransValue>"
                   "<ColumnMode>" + std::to_string(i) + "</ColumnMode><TopDot X=\"" + x + "\" Y=\"40\"/>"
                   "<DownDot X=\"" + x + "\" Y=\"160\"/><TopRadiiX>40</TopRadiiX><TopRadiiY>10</TopRadiiY>"
                   "<DownRadiiX>50</DownRadiiX><DownRadiiY>15</DownRadiiY></ZaventaObj>";
    }
    pagestest::PagesCtrl* c = PlayPage(objects);
    for (int i = 0; i < 3; ++i) {
        auto* m = dynamic_cast<CZVDPlayMColumn*>(c->FindObject(("体" + std::to_string(i)).c_str()));
        ASSERT_NE(m, nullptr) << i;
        EXPECT_EQ(m->GetColumnData()->ColumnMode, static_cast<UINT>(i));
        // y = 120 is between the top ellipse, ending at 50, and the bottom one, starting at 145,
        // so the probe reads the side.
        EXPECT_EQ(BackPixel(c, 70 + 130 * i, 120), kBlue) << i;
    }
}

TEST_F(ShapePagesTest, TheSideCoversTheBaseAlongItsDiameter)
{
    // The side's figure runs the bottom diameter twice; that adds nothing to the fill, at
    // any size or angle: along the diameter the side lies over the bottom face exactly as
    // on either side of it.
    const struct {
        int scale;
        double rotate;
        int mode;
    } cases[] = {{1, 0, 0}, {2, 0, 0}, {1, 90, 0}, {2, 37, 0}, {1, 0, 2}, {2, 200, 2}};
    for (const auto& k : cases) {
        const int s = k.scale, cx = 200, cy = 150;
        SCOPED_TRACE("scale " + std::to_string(s) + ", rotate " + std::to_string(k.rotate) + ", mode " +
                     std::to_string(k.mode));
        // The stamp stays "Zaventa.Column" for the frustum too; ColumnMode selects the solid. No
        // colour or TransValue is written, so the checks compare with a pixel of the same picture
        // instead of a fixed colour.
        const std::string objects =
            "<ZaventaObj Stamp=\"Zaventa.Column\" name=\"圆柱\"><Location Left=\"" + std::to_string(cx - 70 * s) +
            "\" Top=\"" + std::to_string(cy - 75 * s) + "\" Right=\"" + std::to_string(cx + 70 * s) + "\" Bottom=\"" +
            std::to_string(cy + 75 * s) + "\"/><Rotate>" + std::to_string(k.rotate) + "</Rotate><ColumnMode>" +
            std::to_string(k.mode) + "</ColumnMode><TopDot X=\"200\" Y=\"" + std::to_string(cy - 60 * s) +
            "\"/><DownDot X=\"200\" Y=\"" + std::to_string(cy + 60 * s) + "\"/><TopRadiiX>" +
            std::to_string((k.mode ? 30 : 50) * s) + "</TopRadiiX><TopRadiiY>" + std::to_string(10 * s) +
            "</TopRadiiY><DownRadiiX>" + std::to_string(50 * s) + "</DownRadiiX><DownRadiiY>" +
            std::to_string(15 * s) + "</DownRadiiY></ZaventaObj>";
        pagestest::PagesCtrl* c = PlayPage(objects);
        const double a = k.rotate * M_PI / 180;
        // A point of the unturned figure, turned about the rectangle's centre.
        auto at = [&](double x, double y) {
            const double dx = x - cx, dy = y - cy;
            return BackPixel(c, static_cast<int>(std::lround(cx + dx * std::cos(a) - dy * std::sin(a))),
                             static_cast<int>(std::lround(cy + dx * std::sin(a) + dy * std::cos(a))));
        };
        const double base = cy + 60 * s;
        const uint32_t side = at(cx, base - 4);
        // A blank picture would make all the samples equal, so the reference must differ from the
        // background.
        EXPECT_NE(side, mathtest::kWhitePixel);
        EXPECT_EQ(at(cx, base + 4), side);
        // Stops at 40 of the radius 50, times the scale, to stay clear of the outline.
        for (double x = cx - 40 * s; x <= cx + 40 * s; x += 2.5) EXPECT_EQ(at(x, base), side) << x;
    }
}

}  // namespace test_objects_math_shapes_column
