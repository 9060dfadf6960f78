// The rectangle family: defaults per mode, keys and stamps, the inset figure at chosen
// pixels in its four shapes, turned and filled, the unturned hit test, the shared actions
// from a script, and a page holding all four.
#include <string>
#include <vector>

#include "objects/math/shapes/ZVDPlayMRect.h"
#include "objects/math/shapes/ZVDRect.h"
#include "player/ZVDPlayMObjectInternal.h"
#include "tests/docmodel/xml_fixture.h"
#include "tests/objects/math/shapes/shapes_fixture.h"

namespace test_objects_math_shapes_rect {

using namespace shapestest;

// Checks the rectangle family from its data object up to pixels on a page. The data tests need no
// control: they build objects, save them to XML and load them back. The drawing tests hand a
// filled-in data object to the fixture, get its player back, draw it and read single pixels or the
// box of ink. Players read their data object at each draw, so a test may change a field between
// two draws. The canvas keeps its ink until it is cleared, so Clear comes before a draw whose ink
// box is measured afresh.
constexpr uint32_t kBlack = 0x000000;

// Mostly red: an anti-aliased edge over a blue or white inside.
bool Reddish(uint32_t p) { return (p >> 16) >= 0xC0 && (p & 0xFF) < 0x80; }

TEST(RectData, ModesNamesRowsAndRegistry)
{
    // Indexed by shape number, so the order must follow the shape constants from 0 up.
    const char* names[] = {"方形", "圆角方形", "椭圆", "圆形"};
    for (UINT shape = 0; shape < ZVD_RECT_SHAPE_COUNT; ++shape) {
        CZVDRect d(shape);
        EXPECT_STREQ(d.name, names[shape]);
        EXPECT_EQ(d.Shape, shape);
        EXPECT_EQ(d.FillColor, 0xFFFFFFu);
        EXPECT_EQ(d.LineWidth, 1);
        EXPECT_EQ(d.TransValue, 128u);
        EXPECT_EQ(d.Roundness.x, 16);
        EXPECT_EQ(d.Roundness.y, 16);
        EXPECT_EQ(d.LogFont.lfHeight, -27);
        EXPECT_EQ(mathtest::RowNames(d),
                  (std::vector<std::string>{"SetText", "SetTextColor", "SetFillColor", "SetBkAlpha"}));
    }
    // The default constructor has to agree with shape 0.
    EXPECT_STREQ(CZVDRect().name, "方形");

    EXPECT_EQ(ZVDRegisterMathShapeTypes(), RegisteredTypeCount());
    for (UINT shape = 0; shape < ZVD_RECT_SHAPE_COUNT; ++shape) {
        // Both ways of creation must lead to the same shape. The list makes both objects before
        // the first is checked, and the loop body owns and deletes each.
        for (CZVDObjData* made : {CreateObjectByStamp(g_szZVDRectTypes[shape]), CreateObjectByCLSID(CLSID_ZVDRect[shape])}) {
            auto* d = dynamic_cast<CZVDRect*>(made);
            ASSERT_NE(d, nullptr) << shape;
            EXPECT_EQ(d->Shape, shape);
            EXPECT_STREQ(d->name, names[shape]);
            delete d;
        }
    }
    // The registry outlives this test, so its rows are taken out again for the tests that follow.
    UnregisterMathShapeTypes();
}

// Sets fields away from their defaults, saves, loads into a fresh object and saves again.
// Comparing the two texts catches a key that is written but not read back, even where no single
// check names it.
TEST(RectData, KeysInOrderRoundTripAndStamps)
{
    CZVDRect saved(ZVD_RECT_SHAPE_ELLIPSE);
    // The low byte is red, so 0x11223344 is saved as red 0x44 = 68, green 0x33 = 51, blue 0x22 =
    // 34 and alpha 0x11 = 17. The top byte has to survive too.
    saved.FillColor = 0x11223344;
    saved.LineWidth = -3;
    saved.LineMode = 4;
    saved.LineColor = RGB(1, 2, 3);
    saved.Transparent = 1;
    // More than a byte can hold, and the width above is negative: saving and loading must keep
    // such values as they are, without clamping.
    saved.TransValue = 300;
    saved.Text = "椭圆甲";
    saved.TextColor = RGB(9, 8, 7);
    saved.Roundness = POINT{40, -20};
    auto doc = xmltest::Parse("<ZaventaObj/>");
    ASSERT_TRUE(saved.SaveXML(xmltest::Root(doc)));
    // The spelling is part of the file format: the page test below loads an ellipse by this same
    // stamp, so it must not be changed.
    EXPECT_EQ(xmltest::Attr(xmltest::Root(doc), "Stamp"), "Zaventa.Ellispe");
    EXPECT_EQ(xmltest::Attr(xmltest::Root(doc), "CLSID"), "{D627021B-A8C7-11D6-85D4-00AA006CBFCC}");
    const std::string once = xmltest::Xml(xmltest::Root(doc));
    mathtest::ExpectInOrder(once, {"FillColor Red=\"68\" Green=\"51\" Blue=\"34\" Alpha=\"17\"", "LineWidth>-3<",
                                   "LineMode>4<", "LineColor", "Shape>2<", "Transparent>1<", "TransValue>300<",
                                   "Roundness X=\"40\" Y=\"-20\""});
    // The label keys the header wrote are reused in place.
    EXPECT_NE(once.find("<Text>椭圆甲</Text>"), std::string::npos) << once;
    EXPECT_NE(once.find("<TextColor Red=\"9\""), std::string::npos) << once;
    EXPECT_NE(once.find("<LogFont>"), std::string::npos) << once;

    // Starts as shape 0 with default values, so what is checked below must have come from the XML.
    CZVDRect loaded;
    ASSERT_TRUE(loaded.LoadXML(xmltest::Root(doc)));
    EXPECT_EQ(loaded.Shape, 2u);
    EXPECT_EQ(loaded.FillColor, 0x11223344u);
    EXPECT_EQ(loaded.TransValue, 300u);
    EXPECT_EQ(loaded.Roundness.y, -20);
    EXPECT_STREQ(loaded.Text, "椭圆甲");
    EXPECT_EQ(loaded.TextColor, RGB(9, 8, 7));
    auto doc2 = xmltest::Parse("<ZaventaObj/>");
    ASSERT_TRUE(loaded.SaveXML(xmltest::Root(doc2)));
    EXPECT_EQ(xmltest::Xml(xmltest::Root(doc2)), once);

    // An empty label is written all the same, after the header left it out.
    CZVDRect plain;
    auto doc3 = xmltest::Parse("<ZaventaObj/>");
    ASSERT_TRUE(plain.SaveXML(xmltest::Root(doc3)));
    const std::string bare = xmltest::Xml(xmltest::Root(doc3));
    // With no label in the header, Text and TextColor land between TransValue and Roundness.
    mathtest::ExpectInOrder(bare, {"TransValue>128<", "Text", "TextColor", "Roundness X=\"16\" Y=\"16\""});
    EXPECT_NE(bare.find("<lfHeight>-27</lfHeight>"), std::string::npos) << bare;
    EXPECT_EQ(xmltest::Attr(xmltest::Root(doc3), "Stamp"), "Zaventa.Rect");

    // A shape no name serves writes no stamp and the rectangle's class id.
    CZVDRect odd(7);
    // The name falls back to that of shape 0, while the Shape field keeps the odd number.
    EXPECT_STREQ(odd.name, "方形");
    auto doc4 = xmltest::Parse("<ZaventaObj/>");
    ASSERT_TRUE(odd.SaveXML(xmltest::Root(doc4)));
    EXPECT_EQ(xmltest::Attr(xmltest::Root(doc4), "Stamp"), "<none>");
    EXPECT_EQ(xmltest::Attr(xmltest::Root(doc4), "CLSID"), "{D6270218-A8C7-11D6-85D4-00AA006CBFCC}");
}

struct RectTest : ShapeTest {
    // Makes a figure with a red outline and an opaque blue fill, so that inside pixels can be
    // compared exactly. The setup callback runs after these values and before the player is made,
    // so it can override them all and the player starts from the final data. The data object is
    // handed over to the fixture; tests don't delete it.
    CZVDPlayMRect* AddRect(UINT shape, RECT loc, const std::function<void(CZVDRect&)>& setup = {})
    {
        auto* data = new CZVDRect(shape);
        data->Location = loc;
        data->LineColor = RGB(255, 0, 0);
        data->FillColor = RGB(0, 0, 255);
        data->TransValue = 255;
        // Calling an empty std::function would throw, and the default argument is empty.
        if (setup) setup(*data);
        return Add<CZVDPlayMRect>(data);
    }
};

// Checks the figure rectangle first, then that the drawn ink agrees with it. Line width 1 insets
// by 3, so (0, 0, 100, 60) gives (3, 3, 97, 57). Width 4 insets by 6: the reversed second
// rectangle is first put in order as (100, 100, 200, 200), then becomes (106, 106, 194, 194).
TEST_F(RectTest, FigureIsInsetByTheLineWidthPlusTwo)
{
    const struct {
        UINT shape;
        int lineWidth;
        RECT loc, figure;
    } cases[] = {
        {ZVD_RECT_SHAPE_RECT, 1, {0, 0, 100, 60}, {3, 3, 97, 57}},
        {ZVD_RECT_SHAPE_RECT, 4, {200, 100, 100, 200}, {106, 106, 194, 194}},  // normalised first
        {ZVD_RECT_SHAPE_ELLIPSE, 1, {50, 50, 250, 150}, {53, 53, 247, 147}},
        {ZVD_RECT_SHAPE_CIRCLE, 2, {10, 10, 110, 70}, {14, 14, 106, 66}},      // drawn as an ellipse
        {ZVD_RECT_SHAPE_ROUNDRECT, 1, {20, 20, 220, 120}, {23, 23, 217, 117}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(pmtest::Str(c.loc));
        ctrl.Clear();
        CZVDPlayMRect* m = AddRect(c.shape, c.loc, [&](CZVDRect& d) { d.LineWidth = c.lineWidth; });
        EXPECT_TRUE(pmtest::Same(m->GetFigureRect(), c.figure)) << pmtest::Str(m->GetFigureRect());
        EXPECT_EQ(m->Draw(0, 0), 2);
        // The outline straddles the figure's edge; its inside is filled.
        const RECT ink = ctrl.Ink(RECT{0, 0, 400, 240});
        // Half the line lies outside the figure: width 4 at left edge 106 starts the ink near 104.
        // The tolerance of 1 leaves room for anti-aliasing and for odd widths, whose half is
        // rounded down.
        EXPECT_NEAR(ink.left, c.figure.left - c.lineWidth / 2, 1);
        EXPECT_NEAR(ink.top, c.figure.top - c.lineWidth / 2, 1);
        EXPECT_NEAR(ink.right, c.figure.right + c.lineWidth / 2, 1);
        EXPECT_NEAR(ink.bottom, c.figure.bottom + c.lineWidth / 2, 1);
        const POINT mid = playm::Centre(c.figure);
        EXPECT_EQ(ctrl.Pixel(mid.x, mid.y), kBlue);
        EXPECT_TRUE(Reddish(ctrl.Pixel(mid.x, c.figure.top))) << std::hex << ctrl.Pixel(mid.x, c.figure.top);
        EXPECT_TRUE(Reddish(ctrl.Pixel(c.figure.left, mid.y))) << std::hex << ctrl.Pixel(c.figure.left, mid.y);
        const bool square = c.shape == ZVD_RECT_SHAPE_RECT;
        // The figure's corner: outline for the rectangle, nothing for the round shapes.
        const int in = c.lineWidth / 2 + 1;
        // The sample lies just past the inner half of the outline: for width 4 it is 3 in from the
        // corner, at (109, 109). A rectangle shows its fill there, while the curved shapes have
        // not reached that far into the corner.
        EXPECT_EQ(ctrl.Pixel(c.figure.left + in, c.figure.top + in), square ? kBlue : kWhite);
        m->ExecuteMethod("Hide", nullptr);
    }
}

TEST_F(RectTest, RoundedCornersTurnAndFillModes)
{
    // Corner ellipses 40 by 20: the corners of the figure stay white, the straight sides
    // are drawn from 20 in from each corner.
    CZVDPlayMRect* m = AddRect(ZVD_RECT_SHAPE_ROUNDRECT, RECT{100, 60, 200, 120},
                               [](CZVDRect& d) { d.Roundness = POINT{40, 20}; });
    m->Draw(0, 0);
    // The figure is (103, 63, 197, 117) and its top left corner ellipse has centre (123, 73) and
    // radii 20 and 10. For (105, 65) the sum is 0.81 + 0.64, above 1 and so outside; for (110,
    // 70), checked below, it is about 0.51, inside.
    EXPECT_EQ(ctrl.Pixel(105, 65), kWhite);
    EXPECT_EQ(ctrl.Pixel(194, 114), kWhite);
    EXPECT_TRUE(Reddish(ctrl.Pixel(123, 63)));
    EXPECT_TRUE(Reddish(ctrl.Pixel(103, 90)));
    EXPECT_EQ(ctrl.Pixel(110, 70), kBlue);

    // A quarter turn clockwise about the figure's centre (150, 90): 94 by 54 becomes 54 by 94.
    ctrl.Clear();
    m->GetRectData()->Shape = ZVD_RECT_SHAPE_RECT;
    m->m_dAngle = 90;
    m->Draw(0, 0);
    // Turned about (150, 90), the half sizes 47 and 27 swap: x runs from 123 to 177 and y from 43
    // to 137. The two pixels below lie in just one of the upright and turned figures.
    ExpectNearBox(ctrl.Ink(RECT{0, 0, 400, 240}), RECT{123, 43, 177, 137});
    EXPECT_EQ(ctrl.Pixel(150, 50), kBlue);
    EXPECT_EQ(ctrl.Pixel(110, 90), kWhite);

    // Translucent and transparent fills.
    ctrl.Clear();
    m->m_dAngle = 0;
    m->GetRectData()->TransValue = 128;
    m->Draw(0, 0);
    // At alpha 128, blue over white keeps about 127 of the red channel, and the blue channel stays
    // full.
    const uint32_t half = ctrl.Pixel(150, 90);
    EXPECT_NEAR(static_cast<int>(half >> 16), 127, 2);
    EXPECT_EQ(half & 0xFF, 0xFFu);
    ctrl.Clear();
    m->GetRectData()->Transparent = 1;
    m->Draw(0, 0);
    // The flag wins over TransValue, still 128 here: no fill at all, but the outline is drawn.
    EXPECT_EQ(ctrl.Pixel(150, 90), kWhite);
    EXPECT_EQ(ctrl.Pixel(150, 63), kRed);

    // A shape outside 0 to 3 draws only its label; hidden draws nothing.
    ctrl.Clear();
    m->GetRectData()->Shape = 9;
    // Filling is switched back on, so that the missing ink is due to the shape number alone.
    m->GetRectData()->Transparent = 0;
    m->Draw(0, 0);
    // An ink box without ink comes back with its left edge at the right edge of the searched area,
    // here 400.
    EXPECT_EQ(ctrl.Ink(RECT{0, 0, 400, 240}).left, 400);
    m->GetRectData()->Shape = 0;
    m->ExecuteMethod("Hide", nullptr);
    EXPECT_EQ(m->Draw(0, 0), 0);
    EXPECT_EQ(ctrl.Ink(RECT{0, 0, 400, 240}).left, 400);
}

// White outline on white and no fill leave the label as the sole visible ink, so the ink box
// measures the text. Its middle must stay at the centre of the location, (200, 120), although the
// object is turned by 30 degrees.
TEST_F(RectTest, LabelStaysUprightInTheInsetRectangle)
{
    CZVDPlayMRect* m = AddRect(ZVD_RECT_SHAPE_RECT, RECT{100, 40, 300, 200}, [](CZVDRect& d) {
        d.Transparent = 1;
        d.LineColor = RGB(255, 255, 255);
        d.Text = "标签";
        d.TextColor = RGB(0, 0, 0);
    });
    m->m_dAngle = 30;
    m->Draw(0, 0);
    const RECT ink = ctrl.Ink(RECT{0, 0, 400, 240});
    // The averages below mean something only if there is ink.
    ASSERT_LT(ink.left, ink.right);
    EXPECT_NEAR((ink.left + ink.right) / 2.0, 200, 3);
    EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 120, 6);
    EXPECT_GT(ctrl.Count(kBlack, ink), 0);
}

// The hit area is the whole location, not the inset figure: (0, 0) hits a rectangle drawn from
// further in. Right and bottom edges are outside, so x = 99 hits and x = 100 misses. With corner
// radii 20 and 10, (10, 5) gives 0.25 + 0.25 and hits, while (2, 1) gives 0.81 + 0.81 and misses.
TEST_F(RectTest, HitTestFollowsTheUnturnedShape)
{
    const struct {
        UINT shape;
        RECT loc;
        int x, y;
        BOOL hit;
    } cases[] = {
        {ZVD_RECT_SHAPE_RECT, {0, 0, 100, 60}, 0, 0, 1},
        {ZVD_RECT_SHAPE_RECT, {0, 0, 100, 60}, 99, 59, 1},
        {ZVD_RECT_SHAPE_RECT, {0, 0, 100, 60}, 100, 30, 0},
        {ZVD_RECT_SHAPE_RECT, {0, 0, 100, 60}, 50, 60, 0},
        {ZVD_RECT_SHAPE_ROUNDRECT, {0, 0, 100, 60}, 0, 0, 0},
        {ZVD_RECT_SHAPE_ROUNDRECT, {0, 0, 100, 60}, 99, 59, 0},
        {ZVD_RECT_SHAPE_ROUNDRECT, {0, 0, 100, 60}, 50, 30, 1},
        {ZVD_RECT_SHAPE_ROUNDRECT, {0, 0, 100, 60}, 20, 0, 1},  // past the corner box
        {ZVD_RECT_SHAPE_ROUNDRECT, {0, 0, 100, 60}, 10, 5, 1},  // inside the corner ellipse
        {ZVD_RECT_SHAPE_ROUNDRECT, {0, 0, 100, 60}, 2, 1, 0},
        {ZVD_RECT_SHAPE_CIRCLE, {0, 0, 100, 60}, 50, 1, 1},     // elliptical, not round
        {ZVD_RECT_SHAPE_CIRCLE, {0, 0, 100, 60}, 5, 5, 0},
        {ZVD_RECT_SHAPE_ELLIPSE, {0, 0, 100, 60}, 99, 30, 1},
        {ZVD_RECT_SHAPE_ELLIPSE, {0, 0, 100, 60}, 95, 50, 0},
        {ZVD_RECT_SHAPE_ELLIPSE, {0, 0, 0, 60}, 0, 30, 0},      // flat: never hit
        {ZVD_RECT_SHAPE_ELLIPSE, {0, 0, 100, 1}, 50, 0, 0},
        {6, {0, 0, 100, 60}, 50, 30, 0},
    };
    for (const auto& c : cases) {
        CZVDPlayMRect* m = AddRect(c.shape, c.loc, [](CZVDRect& d) { d.Roundness = POINT{40, 20}; });
        m->m_dAngle = 45;  // the turn plays no part
        EXPECT_EQ(m->HitTest(c.x, c.y), c.hit) << c.shape << " " << c.x << "," << c.y;
        m->ExecuteMethod("Hide", nullptr);
        // The same point again, hidden: even one that hit before must now miss.
        EXPECT_EQ(m->HitTest(c.x, c.y), 0);
    }
}

TEST_F(RectTest, SharedActionsFromAScript)
{
    CZVDPlayMRect* m = AddRect(ZVD_RECT_SHAPE_CIRCLE, RECT{100, 60, 200, 160}, [](CZVDRect& d) {
        d.name = "圆一";
        d.Transparent = 1;
    });
    // Cleared so that the flags checked at the end come from the script's calls.
    m->m_dwPendingFlags = 0;
    Run("ExecObjMethod('圆一', 'SetText', '圆心'); ExecObjMethod('圆一', 'SetTextColor', RGB(0, 255, 0));"
        "ExecObjMethod('圆一', 'SetFillColor', RGB(255, 0, 0)); ExecObjMethod('圆一', 'SetBkAlpha', 511)");
    CZVDRect* d = m->GetRectData();
    EXPECT_STREQ(d->Text, "圆心");
    EXPECT_EQ(d->TextColor, RGB(0, 255, 0));
    EXPECT_EQ(d->FillColor, RGB(255, 0, 0));
    // 511 arrives as 255, unlike a loaded value, which is kept even above 255.
    EXPECT_EQ(d->TransValue, 255u);
    // It was set to 1 above; the script's calls clear it, without which the fill would not show.
    EXPECT_EQ(d->Transparent, 0);
    EXPECT_EQ(m->m_dwPendingFlags, static_cast<DWORD>(ZVD_DRAW_DIRTY));  // text does not report a move
    m->Draw(0, 0);
    // Left of the centre at x = 150, where the label is drawn, and still well inside the circle.
    EXPECT_EQ(ctrl.Pixel(120, 110), kRed);
    // Not actions of the family; names are exact.
    EXPECT_EQ(Call(m, "SetLineColor", {1}), 0);
    EXPECT_EQ(Call(m, "settext", {}), 0);
}

// Loads the four shapes through the page instead of the fixture's Add. One element carries a class
// id as well; the others are recognised by stamp alone. The opaque ones with their own fill colour
// are then checked by pixel.
TEST_F(ShapePagesTest, PageLoadsEveryShapeOfTheRectFamily)
{
    const std::string objects =
        "<ZaventaObj Stamp=\"Zaventa.Rect\" name=\"方1\"><Location Left=\"10\" Top=\"10\" Right=\"110\" "
        "Bottom=\"70\"/><FillColor Red=\"255\" Green=\"0\" Blue=\"0\" Alpha=\"0\"/><TransValue>255</TransValue>"
        "<Shape>0</Shape></ZaventaObj>"
        "<ZaventaObj Stamp=\"Zaventa.RoundRect\" name=\"方2\"><Location Left=\"130\" Top=\"10\" Right=\"230\" "
        "Bottom=\"70\"/><Shape>1</Shape></ZaventaObj>"
        "<ZaventaObj Stamp=\"Zaventa.Ellispe\" CLSID=\"{D627021B-A8C7-11D6-85D4-00AA006CBFCC}\" name=\"椭1\">"
        "<Location Left=\"10\" Top=\"100\" Right=\"110\" Bottom=\"160\"/><FillColor Red=\"0\" Green=\"0\" "
        "Blue=\"255\" Alpha=\"0\"/><TransValue>255</TransValue><Shape>2</Shape></ZaventaObj>"
        "<ZaventaObj Stamp=\"Zaventa.Circle\" name=\"圆1\"><Location Left=\"130\" Top=\"100\" Right=\"230\" "
        "Bottom=\"200\"/><Shape>3</Shape></ZaventaObj>";
    pagestest::PagesCtrl* c = PlayPage(objects);
    // In shape order, since the loop compares each index with the Shape of the object found.
    const char* names[] = {"方1", "方2", "椭1", "圆1"};
    for (UINT shape = 0; shape < 4; ++shape) {
        auto* m = dynamic_cast<CZVDPlayMRect*>(c->FindObject(names[shape]));
        ASSERT_NE(m, nullptr) << names[shape];
        EXPECT_EQ(m->GetRectData()->Shape, shape);
    }
    EXPECT_EQ(BackPixel(c, 60, 40), kRed);
    EXPECT_EQ(BackPixel(c, 60, 130), kBlue);
    // Close to the corner of the ellipse's inset rectangle: a rectangle drawn in its place would
    // cover this pixel.
    EXPECT_EQ(BackPixel(c, 14, 104), kWhite);
}

}  // namespace test_objects_math_shapes_rect
