// The physics apparatus pattern on a type made for the test: the data side's stamp, class
// id, tables and round trip; the shared slots; the apparatus world transform (scale, the
// current top-left, the turn about the scaled object's centre) at chosen pixels; labels.
#include <cstdlib>
#include <memory>
#include <string>

#include "docmodel/XMLArchive.h"
#include "objects/physics/frame/ZVDPhysicsFrame.h"
#include "objects/physics/frame/ZVDPlayMApparatus.h"
#include "platform/gdiplus/gdiplus.h"
#include "tests/objects/physics/physics_fixture.h"

namespace test_objects_physics_frame {

using namespace phytest;

constexpr uint32_t kBlue = 0x0000FF;
// Also the measure for an empty picture: when Ink finds nothing its left comes back as the area's
// right edge, 400 here.
constexpr RECT kAll = {0, 0, 400, 240};

// The least a type must supply: a type row, its own keys, and a play model. The name, stamp, class
// id and shared properties come through the base.
class CZVDTestApparatus : public CZVDPhysicsObj {
public:
    CZVDTestApparatus() : CZVDPhysicsObj(Type), Size(20), Color(RGB(0, 0, 255)) {}
    CZVDPlayMObject* CreatePlayModel() override;

    static const tagPhyTypeInfo Type;
    int Size;
    DWORD Color;

protected:
    // Reads the same two keys that SaveKeys writes; a key added to one must be added to the other
    // or the round trip test fails.
    void LoadKeys(CXMLArchive& ar) override
    {
        ExchangeColor(ar, "Color", Color);
        ar.ReadInt("Size", Size);
    }
    void SaveKeys(CXMLArchive& ar) override
    {
        ExchangeColor(ar, "Color", Color);
        ar.WriteInt("Size", Size);
    }
};

// The number becomes the first group of the saved class id, {D62704FE-...}; the text is the name a
// new object starts with.
const tagPhyTypeInfo CZVDTestApparatus::Type = {"Zaventa.TestGauge", 0xD62704FE, "测试仪器"};

// A block Size by Size / 2 at (10, 10) in design units, and a label at (60, 0).
class CZVDPlayMTestApparatus : public CZVDPlayMApparatus {
public:
    // Null draws no label, so the block tests find only the block's ink.
    const char* label = nullptr;

protected:
    void DrawPicture(Gdiplus::Graphics& g) override
    {
        auto& d = static_cast<CZVDTestApparatus&>(*m_pData);
        Gdiplus::SolidBrush fill{Gdiplus::Color(Argb(d.Color))};
        // The height is an integer division: Size 20 gives 10, and so would 21. Position and size
        // stay in design units because the world transform does the scaling, moving and turning.
        g.FillRectangle(&fill, 10.0f, 10.0f, static_cast<float>(d.Size), static_cast<float>(d.Size / 2));
        if (label) {
            Gdiplus::SolidBrush black{Gdiplus::Color(0xFF000000u)};
            DrawLabel(g, label, 60, 0, -12, 400, black);
        }
    }
};

// Defined down here because the model class must be complete before it can be created.
CZVDPlayMObject* CZVDTestApparatus::CreatePlayModel() { return NewPlayModel<CZVDPlayMTestApparatus>(); }

TEST(ApparatusData, StampTablesAndRoundTrip)
{
    CZVDTestApparatus d;
    EXPECT_STREQ(d.name, "测试仪器");
    EXPECT_EQ(d.Rotate, 0.0);
    d.Size = -3;
    // The lowest byte is red: 0x33 is 51, 0x22 green is 34, 0x11 blue is 17, and the top byte 0x80
    // is alpha 128. The negative Size checks that the sign survives.
    d.Color = 0x80112233;
    auto doc = xmltest::Parse("<ZaventaObj/>");
    ASSERT_TRUE(d.SaveXML(xmltest::Root(doc)));
    EXPECT_EQ(xmltest::Attr(xmltest::Root(doc), "Stamp"), "Zaventa.TestGauge");
    EXPECT_EQ(xmltest::Attr(xmltest::Root(doc), "CLSID"), "{D62704FE-A8C7-11D6-85D4-00AA006CBFCC}");
    const std::string once = xmltest::Xml(xmltest::Root(doc));
    mathtest::ExpectInOrder(once, {"Color Red=\"51\" Green=\"34\" Blue=\"17\" Alpha=\"128\"", "Size>-3<"});
    CZVDTestApparatus loaded;
    ASSERT_TRUE(loaded.LoadXML(xmltest::Root(doc)));
    EXPECT_EQ(loaded.Size, -3);
    EXPECT_EQ(Saved(loaded), once);
    // The kept element serves when none is given.
    loaded.XmlNode = xmltest::Root(doc);
    // A value different from the saved -3, so that finding 5 proves the kept element was
    // rewritten.
    loaded.Size = 5;
    EXPECT_TRUE(loaded.SaveXML(nullptr));
    EXPECT_NE(xmltest::Xml(xmltest::Root(doc)).find("<Size>5</Size>"), std::string::npos);
    CZVDTestApparatus bare;
    EXPECT_FALSE(bare.LoadXML(nullptr));
    EXPECT_EQ(mathtest::RowNames(bare), std::vector<std::string>{});
    ZVDPropertyRow* props = nullptr;
    int n = 0;
    ASSERT_TRUE(bare.GetPropertyTable(&props, &n));
    // All seven rows are shared ones, as this type adds no properties of its own.
    EXPECT_EQ(n, 7);
    // The table was allocated for the caller, who has to release it with free.
    std::free(props);
}

struct ApparatusTest : shapestest::ShapeTest {
    CZVDPlayMTestApparatus* Show(RECT loc, double rotate = 0, double sx = 1, double sy = 1)
    {
        auto* d = new CZVDTestApparatus;
        // The keys are set before Add because the model picks them up there: SharedSlots finds
        // m_dAngle at 30 before any draw.
        d->Location = loc;
        d->Rotate = rotate;
        d->ScaleX = sx;
        d->ScaleY = sy;
        return Add<CZVDPlayMTestApparatus>(d);
    }
};

TEST_F(ApparatusTest, SharedSlots)
{
    CZVDPlayMTestApparatus* m = Show(RECT{100, 50, 300, 150}, 30, 2, 1);
    EXPECT_EQ(m->m_dAngle, 30.0);
    EXPECT_EQ(m->GetDrawFlags(), 6u);
    // Scaled about the top-left to 400 by 100, then turned by 30 degrees about (300, 100).
    RECT b;
    m->GetBoundingRect(&b);
    RECT want;
    m->GetRotatedBoundingRect(&want);
    EXPECT_TRUE(pmtest::Same(b, want));
    // Half the width is 200 cos 30 + 50 sin 30, or 173 + 25, on either side of the centre at x
    // 300.
    EXPECT_NEAR(b.left, 300 - 173 - 25, 1);
    EXPECT_NEAR(b.right, 300 + 173 + 25, 1);
    // The turning centre stays put at any angle, so it must hit.
    EXPECT_TRUE(m->HitTest(300, 100));
    EXPECT_EQ(ShapeTest::Call(m, "OffsetX", {10}), 1);
    EXPECT_EQ(ShapeTest::Call(m, "Nothing", {}), 0);
    m->ExecuteMethod("Hide", nullptr);
    EXPECT_EQ(m->GetDrawFlags(), 12u);
    // A hidden apparatus returns 0 and leaves no ink, where a shown one returns 2.
    EXPECT_EQ(m->Draw(0, 0), 0);
    EXPECT_EQ(ctrl.Ink(kAll).left, 400);
}

// Scaling works from the object's top-left, before the turn. With a vertical scale of 3 the
// block's rows 10 to 20 become 50 + 30 = 80 to 50 + 60 = 110. In the first quarter turn, 110 to
// 130 by 60 to 70 becomes x 300 - 70 = 230 to 240 and y 10 to 30.
TEST_F(ApparatusTest, WorldTransformPlacesDesignUnits)
{
    const struct {
        RECT loc;
        double rotate, sx, sy;
        RECT block;  // where the 20 by 10 block at (10, 10) lands
    } cases[] = {
        {{100, 50, 300, 150}, 0, 1, 1, {110, 60, 130, 70}},
        {{100, 50, 300, 150}, 0, 2, 1, {120, 60, 160, 70}},
        {{100, 50, 300, 150}, 0, 1, 3, {110, 80, 130, 110}},
        // A quarter turn about (200, 100): (x, y) goes to (300 - y, x - 100).
        {{100, 50, 300, 150}, 90, 1, 1, {230, 10, 240, 30}},
        // Scaled by 2 the turning centre is (300, 100): (x, y) goes to (400 - y, x - 200).
        {{100, 50, 300, 150}, 90, 2, 1, {330, -80, 340, -40}},
        {{20, 20, 60, 60}, 180, 1, 1, {30, 40, 50, 50}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(pmtest::Str(c.block));
        ctrl.Clear();
        CZVDPlayMTestApparatus* m = Show(c.loc, c.rotate, c.sx, c.sy);
        EXPECT_EQ(m->Draw(0, 0), 2);
        // Ink can only be found on the surface, so the expected box is cut at its top and left
        // edges. The block at y -80 to -40 lies wholly above it, and the test then expects an
        // empty picture.
        const RECT seen = {std::max<LONG>(c.block.left, 0), std::max<LONG>(c.block.top, 0), c.block.right,
                           c.block.bottom};
        if (seen.bottom > 0) {
            shapestest::ExpectNearBox(ctrl.Ink(kAll), seen);
            EXPECT_EQ(ctrl.Pixel((seen.left + seen.right) / 2, (seen.top + seen.bottom) / 2), kBlue);
        } else {
            EXPECT_EQ(ctrl.Ink(kAll).left, 400);
        }
        m->ExecuteMethod("Hide", nullptr);
    }
}

TEST_F(ApparatusTest, TurningCentreFollowsTheObjectButKeepsTheSavedSize)
{
    // Moved to (0, 100) and stretched: the centre is the current top-left plus half the
    // saved size, (100, 150).
    CZVDPlayMTestApparatus* m = Show(RECT{100, 50, 300, 150}, 90);
    // The new box is 50 by 20, unlike the saved 200 by 100, so a centre taken from the current
    // size would give (25, 110) instead.
    m->m_rcCurrent = RECT{0, 100, 50, 120};
    float cx = 0, cy = 0;
    m->GetTurningCentre(&cx, &cy);
    EXPECT_FLOAT_EQ(cx, 100);
    EXPECT_FLOAT_EQ(cy, 150);
    // This quarter turn takes (x, y) to (250 - y, x + 50). The block keeps its 20 by 10 size, as
    // the stretched box does not scale the picture.
    m->Draw(0, 0);
    // (10, 110)..(30, 120) turned about (100, 150) lands on (130, 60)..(140, 80).
    shapestest::ExpectNearBox(ctrl.Ink(kAll), RECT{130, 60, 140, 80});
}

TEST_F(ApparatusTest, LabelsScaleWithThePicture)
{
    CZVDPlayMTestApparatus* m = Show(RECT{0, 0, 200, 100});
    m->label = "电流";
    m->Draw(0, 0);
    // The area starts at x 50 to leave out the block, which ends at 30. At double width the block
    // ends at 60 and the label starts near 120, so the second area starts at 100.
    const RECT one = ctrl.Ink(RECT{50, 0, 400, 40});
    EXPECT_GE(one.left, 59);
    EXPECT_LE(one.bottom, 16);
    EXPECT_GT(one.right - one.left, 16);
    ctrl.Clear();
    // Only the horizontal scale changes, and the next draw takes it from the data: the label's
    // left and width double while its bottom row stays.
    m->m_pData->ScaleX = 2;
    m->Draw(0, 0);
    const RECT two = ctrl.Ink(RECT{100, 0, 400, 40});
    EXPECT_NEAR(two.left, 2 * one.left, 2);
    EXPECT_NEAR(two.right - two.left, 2 * (one.right - one.left), 3);
    EXPECT_NEAR(two.bottom, one.bottom, 1);
}

}  // namespace test_objects_physics_frame
