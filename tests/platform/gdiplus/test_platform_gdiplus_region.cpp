// Regions: a new region is infinite and MakeEmpty empties it; regions from paths combine as
// pixel sets (intersect, union, xor, exclude, complement), exactly as GDI regions of the same
// operands combine, with the expected bounds and point tests; GetHRGN gives the pixels whose
// centres the region holds; a region filled again after a change to it, to the graphics or to
// the context's clip fills what a new region of the same making fills.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/gdi/clip.h"
#include "platform/gdi/raster.h"
#include "platform/gdi/regionobj.h"
#include "platform/gdiplus/conventions.h"
#include "tests/platform/gdiplus/support.h"

namespace test_platform_gdiplus_region {

using namespace Gdiplus;

TEST(Regions, NewRegionIsInfiniteUntilMadeEmpty)
{
    Region r;
    EXPECT_TRUE(r.IsInfinite(nullptr));
    EXPECT_TRUE(r.IsVisible(-100000, 7));
    RectF b;
    r.GetBounds(&b, nullptr);
    EXPECT_FLOAT_EQ(-4194304.0f, b.X);
    EXPECT_EQ(nullptr, r.GetHRGN(nullptr));

    // A union onto an infinite region stays infinite: it must be made empty first.
    r.Union(RectF(0, 0, 10, 10));
    EXPECT_TRUE(r.IsInfinite(nullptr));
    r.MakeEmpty();
    EXPECT_TRUE(r.IsEmpty(nullptr));
    r.Union(RectF(0, 0, 10, 10));
    EXPECT_FALSE(r.IsInfinite(nullptr));
    EXPECT_TRUE(r.IsVisible(5, 5));
    EXPECT_FALSE(r.IsVisible(15, 5));
}

TEST(Regions, PathRegionIntersectedWithARectangle)
{
    GraphicsPath circle;
    circle.AddEllipse(0, 0, 100, 100);
    Region r(&circle);
    r.Intersect(Rect(50, 0, 100, 100));
    RectF b;
    r.GetBounds(&b, nullptr);
    EXPECT_NEAR(50, b.X, 0.01);
    // The circle only touches row 0 with its top point, which covers no pixel.
    EXPECT_NEAR(1, b.Y, 0.01);
    EXPECT_NEAR(50, b.Width, 0.01);
    EXPECT_NEAR(99, b.Height, 0.01);
    EXPECT_TRUE(r.IsVisible(75, 50));
    EXPECT_TRUE(r.IsVisible(51, 50));
    EXPECT_FALSE(r.IsVisible(25, 50));   // outside the rectangle
    EXPECT_FALSE(r.IsVisible(95, 95));   // outside the circle
    EXPECT_FALSE(r.IsVisible(120, 50));

    HRGN h = r.GetHRGN(nullptr);
    ASSERT_NE(nullptr, h);
    RECT box;
    GetRgnBox(h, &box);
    EXPECT_EQ(50, box.left);
    EXPECT_EQ(1, box.top);
    EXPECT_EQ(100, box.right);
    EXPECT_EQ(100, box.bottom);
    EXPECT_TRUE(PtInRegion(h, 75, 50));
    EXPECT_FALSE(PtInRegion(h, 49, 50));
    EXPECT_FALSE(PtInRegion(h, 97, 97));
    DeleteObject(h);
}

TEST(Regions, CombineModes)
{
    const RectF a(0, 0, 20, 10), b(10, 0, 20, 10);
    struct Case {
        const char* name;
        bool in5, in15, in25;
    } expected[] = {
        {"intersect", false, true, false}, {"union", true, true, true}, {"xor", true, false, true},
        {"exclude", true, false, false},   {"complement", false, false, true},
    };
    for (int i = 0; i < 5; ++i) {
        Region r(a);
        Region other(b);
        switch (i) {
        case 0: r.Intersect(&other); break;
        case 1: r.Union(&other); break;
        case 2: r.Xor(&other); break;
        case 3: r.Exclude(&other); break;
        case 4: r.Complement(&other); break;
        }
        EXPECT_EQ(expected[i].in5, r.IsVisible(5, 5) != FALSE) << expected[i].name;
        EXPECT_EQ(expected[i].in15, r.IsVisible(15, 5) != FALSE) << expected[i].name;
        EXPECT_EQ(expected[i].in25, r.IsVisible(25, 5) != FALSE) << expected[i].name;
    }
    // With an infinite region: its xor is the complement of the other.
    Region inf;
    Region small(RectF(0, 0, 10, 10));
    inf.Xor(&small);
    EXPECT_FALSE(inf.IsVisible(5, 5));
    EXPECT_TRUE(inf.IsVisible(50, 5));
    Region empty;
    empty.Exclude(&small);
    EXPECT_TRUE(empty.IsVisible(50, 5));
    EXPECT_FALSE(empty.IsVisible(5, 5));
}

TEST(Regions, XorOfTwoLayersThenIntersect)
{
    // Upper band xor lower band leaves the strip between the two surfaces.
    Region upper(RectF(0, 40, 100, 60));
    Region lower(RectF(0, 70, 100, 30));
    upper.Xor(&lower);
    GraphicsPath vessel;
    vessel.AddRectangle(Rect(20, 0, 60, 100));
    upper.Intersect(&vessel);
    EXPECT_TRUE(upper.IsVisible(50, 50));
    EXPECT_FALSE(upper.IsVisible(50, 80));
    EXPECT_FALSE(upper.IsVisible(10, 50));
    RectF b;
    upper.GetBounds(&b, nullptr);
    EXPECT_NEAR(20, b.X, 0.01);
    EXPECT_NEAR(40, b.Y, 0.01);
    EXPECT_NEAR(60, b.Width, 0.01);
    EXPECT_NEAR(30, b.Height, 0.01);
}

TEST(Regions, TransformAndGraphicsTransformInGetHRGN)
{
    Region r(RectF(0, 0, 10, 10));
    Matrix m;
    m.Translate(5, 7);
    r.Transform(&m);
    EXPECT_TRUE(r.IsVisible(14, 16));
    EXPECT_FALSE(r.IsVisible(3, 3));

    EnsureGuiApp();
    Canvas c(100, 100);
    Graphics g(c.dc);
    g.ScaleTransform(2, 2);
    HRGN h = r.GetHRGN(&g);
    RECT box;
    GetRgnBox(h, &box);
    EXPECT_EQ(10, box.left);
    EXPECT_EQ(14, box.top);
    EXPECT_EQ(30, box.right);
    EXPECT_EQ(34, box.bottom);
    DeleteObject(h);

    // From a GDI region and back.
    HRGN from = CreateRectRgn(3, 4, 8, 9);
    Region back(from);
    EXPECT_TRUE(back.IsVisible(3, 4));
    EXPECT_FALSE(back.IsVisible(8.5f, 5.0f));
    HRGN again = back.GetHRGN(nullptr);
    EXPECT_TRUE(EqualRgn(from, again));
    DeleteObject(from);
    DeleteObject(again);
}

TEST(Regions, HitTestsAreDecidedPerPixel)
{
    // The rectangle (10, 20, 30, 40) covers the pixels whose centres (integer points) it
    // holds, left and top edges in: columns 10..39, rows 20..59. A point is in when the
    // pixel it falls in (nearest centre, halves right and down) is.
    const Region r(RectF(10, 20, 30, 40));
    struct Case {
        float x, y;
        bool inside;
    } points[] = {
        {9.5f, 19.5f, true},  {9.4f, 19.5f, false}, {9.5f, 19.4f, false}, {25, 40, true},
        {39.49f, 59.49f, true}, {39.5f, 30, false},  {30, 59.5f, false},  {40, 40, false},
    };
    for (const Case& k : points) EXPECT_EQ(k.inside, r.IsVisible(k.x, k.y) != FALSE) << k.x << ", " << k.y;

    // A rectangle is visible when it covers a pixel the region covers.
    struct Box {
        RectF rect;
        bool visible;
    } boxes[] = {
        {RectF(40, 60, 10, 10), false},    // touches the bottom-right corner
        {RectF(0, 0, 10, 20), false},      // touches the top-left corner
        {RectF(39, 59, 5, 5), true},       // holds pixel (39, 59)
        {RectF(39.6f, 30, 5, 5), false},   // overlaps by 0.4, but its pixels start at 40
        {RectF(38.6f, 30, 5, 5), true},    // its pixels start at 39
        {RectF(20, 30, 0, 5), false},      // no area
    };
    for (const Box& k : boxes)
        EXPECT_EQ(k.visible, r.IsVisible(k.rect) != FALSE) << k.rect.X << ", " << k.rect.Y;

    // Through a graphics, region and point are taken to the device first: (9.7, 20) falls in
    // pixel (10, 20) of the world, but at scale 2 in device pixel (19, 40), outside.
    EnsureGuiApp();
    Canvas c(100, 100);
    Graphics g(c.dc);
    g.ScaleTransform(2, 2);
    EXPECT_TRUE(r.IsVisible(9.7f, 20.0f));
    EXPECT_FALSE(r.IsVisible(9.7f, 20.0f, &g));
    EXPECT_TRUE(r.IsVisible(9.8f, 20.0f, &g));
}

TEST(Regions, EqualityComparesPixels)
{
    const Region r(RectF(10, 20, 30, 40));
    struct Case {
        const char* name;
        Region other;
        bool equal;
    };
    Region halves(RectF(10, 20, 15, 40));
    Region right(RectF(25, 20, 15, 40));
    halves.Union(&right);
    GraphicsPath path;
    path.AddRectangle(RectF(9.8f, 19.8f, 30, 40));
    Case cases[] = {
        {"the same", Region(RectF(10, 20, 30, 40)), true},
        {"moved by 0.2 up and left: the same pixels", Region(RectF(9.8f, 19.8f, 30, 40)), true},
        {"moved by 0.2 down and right: a column and a row further", Region(RectF(10.2f, 20.2f, 30, 40)), false},
        {"two halves", halves, true},
        {"from a path", Region(&path), true},
        {"infinite", Region(), false},
    };
    for (const Case& k : cases) EXPECT_EQ(k.equal, r.Equals(&k.other, nullptr) != FALSE) << k.name;
    Region inf;
    Region inf2;
    EXPECT_TRUE(inf.Equals(&inf2, nullptr));
}

// A pear-shaped vessel with a stem, its unit w: quarter circles on the shoulders, straight
// sides converging on the stem.
GraphicsPath Vessel(REAL w)
{
    const REAL top = 40, left = 200 - w, right = 200 + w, r = 3.5f * w;
    GraphicsPath p;
    p.AddLine(left, top, right, top);
    p.AddArc(right - r, top, 2 * r, 2 * r, -90, 90);
    p.AddLine(right + r, top + r, 200 + w / 2, top + 17 * w);
    p.AddLine(200 + w / 2, top + 20 * w, 200 - w / 2, top + 20 * w);
    p.AddLine(200 - w / 2, top + 17 * w, left - r, top + r);
    p.AddArc(left - r, top, 2 * r, 2 * r, 180, 90);
    p.CloseFigure();
    return p;
}

// Everything below the level through (x, y), turned by degrees about that point, its corners
// on whole numbers as the liquids' bands have them.
GraphicsPath Below(REAL x, REAL y, REAL degrees)
{
    const double a = degrees * 3.14159265358979323846 / 180, c = std::cos(a), s = std::sin(a);
    const double corners[4][2] = {{-600, 0}, {600, 0}, {600, 900}, {-600, 900}};
    Point pts[4];
    for (int i = 0; i < 4; ++i)
        pts[i] = Point(static_cast<INT>(std::lround(x + corners[i][0] * c - corners[i][1] * s)),
                       static_cast<INT>(std::lround(y + corners[i][0] * s + corners[i][1] * c)));
    GraphicsPath p;
    p.AddPolygon(pts, 4);
    return p;
}

// The GDI region of a path's pixels through m: those whose centres (integer points) it holds.
HRGN PixelsOf(const GraphicsPath& path, const Matrix& m)
{
    const QPainterPath flat = m.ToQt().map(conv::Flattened(path.ToQt())).translated(0.5, 0.5);
    return gdi::CreateRegion(gdi::PolygonRegion(gdi::PathPolygons(flat), flat.fillRule(), gdi::ScanLimit()));
}

HRGN Combined(HRGN a, HRGN b, int mode)
{
    HRGN out = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(out, a, b, mode);
    return out;
}

TEST(Regions, LayersThatShareAnOutlineCombineAsPixels)
{
    // Two liquids in one tilted vessel, each the vessel cut by the level of its surface; the
    // upper layer is their xor. Against GDI regions of the same operands combined pixel by
    // pixel, over stems of 8 to 14 and turns of -60 to 60 degrees.
    int layouts = 0, wrong = 0;
    for (int w = 8; w <= 14; ++w) {
        for (int turn = -60; turn <= 60; turn += 3) {
            ++layouts;
            const GraphicsPath vessel = Vessel(static_cast<REAL>(w));
            const REAL ref = 40 + 17.0f * w;
            const GraphicsPath upperBand = Below(200.0f + w / 2.0f, ref - 9.0f * w, static_cast<REAL>(-turn));
            const GraphicsPath lowerBand = Below(200.0f - w / 2.0f, ref - 4.0f * w, static_cast<REAL>(-turn));
            Matrix m;
            m.RotateAt(static_cast<REAL>(turn), PointF(200, 200));

            Region upper(&vessel), lower(&vessel);
            upper.Intersect(&upperBand);
            lower.Intersect(&lowerBand);
            Region layer(upper);
            layer.Xor(&lower);
            Region joined(upper), cut(upper), under(upper);
            joined.Union(&lower);
            cut.Exclude(&lower);
            under.Complement(&lower);

            HRGN v = PixelsOf(vessel, m), u = PixelsOf(upperBand, m), l = PixelsOf(lowerBand, m);
            HRGN up = Combined(v, u, RGN_AND), low = Combined(v, l, RGN_AND);
            struct Case {
                const char* name;
                Region* region;
                int mode;
                bool swapped;
            } cases[] = {{"xor", &layer, RGN_XOR, false},
                         {"union", &joined, RGN_OR, false},
                         {"exclude", &cut, RGN_DIFF, false},
                         {"complement", &under, RGN_DIFF, true}};
            for (const Case& k : cases) {
                HRGN want = k.swapped ? Combined(low, up, k.mode) : Combined(up, low, k.mode);
                k.region->Transform(&m);
                HRGN got = k.region->GetHRGN(nullptr);
                // The same pixels: nothing left of their xor (unions may keep different bands).
                HRGN differ = Combined(want, got, RGN_XOR);
                RECT box;
                const bool same = GetRgnBox(differ, &box) == NULLREGION;
                DeleteObject(differ);
                EXPECT_TRUE(same) << k.name << " at w " << w << ", turn " << turn;
                wrong += same ? 0 : 1;
                DeleteObject(want);
                DeleteObject(got);
            }
            // The upper layer is there: a band of the vessel between the two surfaces.
            HRGN layerPixels = layer.GetHRGN(nullptr);
            RECT box;
            EXPECT_NE(NULLREGION, GetRgnBox(layerPixels, &box)) << w << ", " << turn;
            DeleteObject(layerPixels);
            for (HRGN h : {v, u, l, up, low}) DeleteObject(h);
        }
    }
    EXPECT_EQ(0, wrong) << "of " << layouts << " layouts";
}

TEST(Regions, ShapesAndCombinedRegionsGiveTheirBounds)
{
    // A lone rectangle or path keeps its exact outline's bounds; a combination gives the box
    // of its pixels, pixel x spanning x to x + 1.
    const Region rect(RectF(10.25f, 20.5f, 30, 40));
    RectF b;
    rect.GetBounds(&b, nullptr);
    EXPECT_TRUE(RectIs(b, 10.25f, 20.5f, 30, 40));

    Region both(RectF(10.25f, 20.5f, 30, 40));
    both.Union(RectF(60, 20, 10, 10));
    both.GetBounds(&b, nullptr);
    EXPECT_TRUE(RectIs(b, 11, 20, 59, 41));  // columns 11..69, rows 20..60

    Region none(RectF(0, 0, 10, 10));
    none.Xor(RectF(0, 0, 10, 10));
    EXPECT_TRUE(none.IsEmpty(nullptr));
    none.GetBounds(&b, nullptr);
    EXPECT_TRUE(RectIs(b, 0, 0, 0, 0));

    // Through a graphics: the pixels of the device, brought back to the world.
    EnsureGuiApp();
    Canvas c(100, 100);
    Graphics g(c.dc);
    g.ScaleTransform(2, 2);
    both.GetBounds(&b, &g);
    EXPECT_TRUE(RectIs(b, 10.5f, 20, 59.5f, 40.5f));  // device columns 21..139, rows 40..120
}

// The region filled into a new canvas of 90 x 90 white pixels, with the context clipped to
// clip (a null clip leaves it whole) and the graphics set up by setup.
std::vector<uint32_t> FilledPixels(const Region& r, HRGN clip, const std::function<void(Graphics&)>& setup)
{
    Canvas c(90, 90);
    if (clip) SelectClipRgn(c.dc, clip);
    {
        Graphics g(c.dc);
        setup(g);
        SolidBrush ink(Color(255, 0, 0, 0));
        g.FillRegion(&ink, &r);
    }
    std::vector<uint32_t> pixels;
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 90; ++x) pixels.push_back(c.At(x, y));
    return pixels;
}

TEST(Regions, FilledAgainAfterAChangeFillsWhatANewRegionFills)
{
    EnsureGuiApp();
    // A ring cut by a triangle: outlines that are not whole pixels.
    GraphicsPath shape(FillModeAlternate);
    shape.AddEllipse(10.3f, 12.6f, 60.0f, 55.0f);
    shape.AddEllipse(30.0f, 30.0f, 20.5f, 18.0f);
    shape.AddPolygon(std::vector<PointF>{{5, 80}, {45.5f, 3}, {85, 70}}.data(), 3);
    auto plain = [](Graphics&) {};
    struct Case {
        const char* what;
        std::function<void(Region&)> change;      // to the region
        std::function<void(Graphics&)> setup;     // of the second fill's graphics
        bool clipped;                             // the second fill's context clipped
    };
    const Case cases[] = {
        {"moved", [](Region& r) { r.Translate(7.5f, -3.0f); }, plain, false},
        {"turned",
         [](Region& r) {
             Matrix m;
             m.RotateAt(30, PointF(45, 45));
             r.Transform(&m);
         },
         plain, false},
        {"intersected", [](Region& r) { r.Intersect(RectF(20, 20, 40, 50)); }, plain, false},
        {"united", [](Region& r) { r.Union(RectF(60, 60, 25, 25)); }, plain, false},
        {"xored", [](Region& r) { r.Xor(RectF(0, 40, 90, 10)); }, plain, false},
        {"excluded", [](Region& r) { r.Exclude(RectF(40, 0, 10, 90)); }, plain, false},
        {"complemented", [](Region& r) { r.Complement(RectF(0, 0, 60, 60)); }, plain, false},
        {"emptied", [](Region& r) { r.MakeEmpty(); }, plain, false},
        {"made infinite", [](Region& r) { r.MakeInfinite(); }, plain, false},
        {"graphics moved by half a pixel", [](Region&) {}, [](Graphics& g) { g.TranslateTransform(0.5f, 0.5f); },
         false},
        {"graphics turned", [](Region&) {}, [](Graphics& g) { g.RotateTransform(10); }, false},
        {"graphics scaled", [](Region&) {}, [](Graphics& g) { g.ScaleTransform(0.75f, 1.25f); }, false},
        {"pixel offset by half", [](Region&) {}, [](Graphics& g) { g.SetPixelOffsetMode(PixelOffsetModeHalf); },
         false},
        {"context clipped", [](Region&) {}, plain, true},
    };
    HRGN clip = CreateRectRgn(15, 20, 70, 60);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Region kept(&shape);
        const std::vector<uint32_t> before = FilledPixels(kept, nullptr, plain);
        k.change(kept);
        Region fresh(&shape);
        k.change(fresh);
        const std::vector<uint32_t> want = FilledPixels(fresh, k.clipped ? clip : nullptr, k.setup);
        EXPECT_NE(want, before);  // the case changes what is filled
        EXPECT_EQ(FilledPixels(kept, k.clipped ? clip : nullptr, k.setup), want);
    }

    // A copy changed after both were filled leaves the first region's pixels as they were.
    Region first(&shape);
    const std::vector<uint32_t> own = FilledPixels(first, nullptr, plain);
    Region copy(first);
    copy.Intersect(RectF(0, 0, 45, 90));
    Region half(&shape);
    half.Intersect(RectF(0, 0, 45, 90));
    EXPECT_EQ(FilledPixels(copy, nullptr, plain), FilledPixels(half, nullptr, plain));
    EXPECT_EQ(FilledPixels(first, nullptr, plain), own);
    EXPECT_NE(FilledPixels(half, nullptr, plain), own);
    DeleteObject(clip);

    // Point tests asked one after another of the same region each look at their own pixel.
    Region asked(&shape);
    int in = 0, out = 0;
    for (int y = 2; y < 90; y += 11)
        for (int x = 3; x < 90; x += 7) {
            const BOOL want = Region(&shape).IsVisible(x, y);
            EXPECT_EQ(asked.IsVisible(x, y), want) << x << ", " << y;
            (want ? in : out) += 1;
        }
    EXPECT_GT(in, 10);
    EXPECT_GT(out, 10);
}

// Regions made again as they were share their pixels; regions that differ only in an
// operation, a fill rule, a point, the transform or the limit each get their own.
TEST(Regions, OnlyTheSameRegionSharesItsPixels)
{
    const auto star = [](FillMode mode, float tip) {
        GraphicsPath p(mode);
        const PointF pts[] = {{20, 2}, {32, tip}, {2, 14}, {38, 14}, {8, 38}};
        p.AddPolygon(pts, 5);
        return p;
    };
    const auto combined = [&](CombineMode mode) {
        GraphicsPath p = star(FillModeAlternate, 38);
        Region r(Rect(10, 0, 30, 25));
        if (mode == CombineModeIntersect) r.Intersect(&p);
        if (mode == CombineModeExclude) r.Exclude(&p);
        if (mode == CombineModeUnion) r.Union(&p);
        return r;
    };
    const QTransform turned = QTransform().rotate(30).translate(10, -5);
    struct Case {
        const char* name;
        std::function<Region()> make;
        QTransform t;
    } cases[] = {
        {"alternate", [&] { GraphicsPath p = star(FillModeAlternate, 38); return Region(&p); }, QTransform()},
        {"winding", [&] { GraphicsPath p = star(FillModeWinding, 38); return Region(&p); }, QTransform()},
        {"a point moved", [&] { GraphicsPath p = star(FillModeWinding, 36); return Region(&p); }, QTransform()},
        {"turned", [&] { GraphicsPath p = star(FillModeWinding, 38); return Region(&p); }, turned},
        {"intersect", [&] { return combined(CombineModeIntersect); }, QTransform()},
        {"exclude", [&] { return combined(CombineModeExclude); }, QTransform()},
        {"union", [&] { return combined(CombineModeUnion); }, QTransform()},
    };
    const QRect limit(-100, -100, 300, 300);
    std::vector<QRegion> alone;
    for (size_t i = 0; i < std::size(cases); ++i) {
        // A limit of each case's own, that cuts nothing: none of them can be shared yet.
        alone.push_back(cases[i].make().Pixels(cases[i].t, limit.adjusted(0, 0, static_cast<int>(i) + 1, 0)));
        ASSERT_FALSE(alone.back().isEmpty()) << cases[i].name;
    }
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < std::size(cases); ++i)
            EXPECT_EQ(cases[i].make().Pixels(cases[i].t, limit), alone[i]) << cases[i].name << ", pass " << pass;
    // A limit that cuts the pixels is a region of its own too.
    const QRect cut(0, 0, 20, 20);
    EXPECT_EQ(cases[1].make().Pixels(QTransform(), cut), alone[1].intersected(cut));
}

}  // namespace test_platform_gdiplus_region
