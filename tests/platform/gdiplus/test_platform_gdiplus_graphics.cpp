// Graphics on a device context: the context's clip region and viewport origin bound and
// place the drawing, the graphics' own clip, page units, compositing, GDI drawing between
// GetHDC and ReleaseHDC, and the call journal of a recording context.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/gdi/clip.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/fill.h"
#include "platform/gdi/region.h"
#include "tests/platform/gdiplus/support.h"

namespace test_platform_gdiplus_graphics {

using namespace Gdiplus;

// Draws through GDI+ Graphics objects and checks the outcome as pixels, returned statuses or
// recorded call data. Most tests prepare a canvas, set viewport, clip or transform state in a
// deliberate order, draw, and then read the pixels back through the canvas. Two tests draw on a
// recording context instead, whose log keeps operations, points, transforms and brush or pen
// values for comparison. The equivalence tests run the same setup on two fresh canvases by two
// routes, such as a path and its prepared form, and count differing pixels. Order matters
// throughout: a clip is placed by the world transform in force when it is set, and later transform
// changes leave it where it is.
class Graphic : public ::testing::Test {
protected:
    void SetUp() override { EnsureGuiApp(); }
};

TEST_F(Graphic, HonoursTheContextsClipRegion)
{
    Canvas c(100, 100);
    // The fill asks for the whole 100 by 100 surface, so the ink box can shrink to 20..60 only
    // through the context's region. The graphics is made after the region is selected and must
    // pick it up without any clip call of its own.
    HRGN clip = CreateRectRgn(20, 20, 60, 60);
    SelectClipRgn(c.dc, clip);
    // The region handle is gone before anything is drawn, yet the clip must still hold: the
    // context may not depend on the caller's handle staying alive.
    DeleteObject(clip);
    Graphics g(c.dc);
    SolidBrush black(Color(255, 0, 0, 0));
    g.FillRectangle(&black, 0, 0, 100, 100);
    const RECT box = c.InkBox();
    EXPECT_EQ(20, box.left);
    EXPECT_EQ(20, box.top);
    EXPECT_EQ(60, box.right);
    EXPECT_EQ(60, box.bottom);
}

TEST_F(Graphic, GdiRegionsClipInDevicePixels)
{
    Canvas c(100, 100);
    // The shifted origin is what tells the two readings of the region apart. Taken in device
    // pixels the box is 20..30; had the region been moved with the viewport, it would be 30..40.
    SetViewportOrgEx(c.dc, 10, 10, nullptr);
    Graphics g(c.dc);
    HRGN rgn = CreateRectRgn(20, 20, 30, 30);  // device pixels
    g.SetClip(rgn);
    DeleteObject(rgn);
    SolidBrush black(Color(255, 0, 0, 0));
    g.FillRectangle(&black, 0, 0, 100, 100);
    const RECT box = c.InkBox();
    EXPECT_EQ(20, box.left);
    EXPECT_EQ(20, box.top);
    EXPECT_EQ(30, box.right);
    EXPECT_EQ(30, box.bottom);
}

TEST_F(Graphic, FollowsTheViewportOriginAndBottomUpSurfaces)
{
    Canvas c(100, 100, true);
    // World (0, 0) lands on device (30, 40), so the 10 by 10 square covers columns 30..39 and rows
    // 40..49. On a surface stored bottom up, mistaking the row order would put it in rows 50..59,
    // since row 40 counted from the other end is 99 - 40 = 59.
    SetViewportOrgEx(c.dc, 30, 40, nullptr);
    Graphics g(c.dc);
    SolidBrush black(Color(255, 0, 0, 0));
    g.FillRectangle(&black, 0, 0, 10, 10);
    const RECT box = c.InkBox();
    EXPECT_EQ(30, box.left);
    EXPECT_EQ(40, box.top);
    EXPECT_EQ(40, box.right);
    EXPECT_EQ(50, box.bottom);
}

TEST_F(Graphic, OwnClipFollowsTheWorldTransformOfTheMoment)
{
    Canvas c(100, 100);
    Graphics g(c.dc);
    g.TranslateTransform(10, 10);
    g.SetClip(Rect(0, 0, 20, 20));  // device 10..30
    // Dropping the translation must not move the clip already set. The fill now covers the whole
    // surface in device pixels, and the ink still spans 10..30; a clip kept in world units would
    // have slid back to 0..20.
    g.ResetTransform();
    SolidBrush black(Color(255, 0, 0, 0));
    g.FillRectangle(&black, 0, 0, 100, 100);
    RECT box = c.InkBox();
    EXPECT_EQ(10, box.left);
    EXPECT_EQ(30, box.right);

    Region clip;
    // The world transform is identity again, so the region handed back reads in device pixels: 15
    // lies within 10..30 and 35 does not.
    g.GetClip(&clip);
    EXPECT_TRUE(clip.IsVisible(15, 15));
    EXPECT_FALSE(clip.IsVisible(35, 15));
    // Takes columns 10..14 out of the 10..30 clip, so (12, 20) drops out while (20, 20) stays
    // visible.
    g.ExcludeClip(Rect(10, 10, 5, 20));
    EXPECT_FALSE(g.IsVisible(12, 20));
    EXPECT_TRUE(g.IsVisible(20, 20));
    // After a reset the clip is unlimited, which is the opposite of empty: (90, 90), outside the
    // former clip, becomes visible.
    g.ResetClip();
    EXPECT_FALSE(g.IsClipEmpty());
    EXPECT_TRUE(g.IsVisible(90, 90));
}

TEST_F(Graphic, PageUnitsScaleTheWorld)
{
    Canvas c(100, 100);
    Graphics g(c.dc);
    EXPECT_EQ(Ok, g.SetPageUnit(UnitPixel));
    // UnitWorld is not a page unit and must be refused with a status.
    EXPECT_EQ(InvalidParameter, g.SetPageUnit(UnitWorld));
    g.SetPageUnit(UnitPoint);  // 96/72 pixels a point
    SolidBrush black(Color(255, 0, 0, 0));
    // 30 points times 96/72 is 40 pixels, so the right edge of the ink is 40.
    g.FillRectangle(&black, 0, 0, 30, 30);
    EXPECT_EQ(40, c.InkBox().right);
    PointF p(30, 30);
    // World to device includes the page scale as well as the world transform, so the point (30,
    // 30) becomes (40, 40), in agreement with the fill above.
    g.TransformPoints(CoordinateSpaceDevice, CoordinateSpaceWorld, &p, 1);
    EXPECT_NEAR(40, p.X, 1e-4);
    // A count of zero is an error here, not a successful call that does nothing.
    EXPECT_EQ(InvalidParameter, g.TransformPoints(CoordinateSpaceDevice, CoordinateSpaceWorld, &p, 0));
}

TEST_F(Graphic, CompositingCopyReplacesAlpha)
{
    Canvas c(20, 20);
    Graphics g(c.dc);
    SolidBrush half(Color(128, 255, 0, 0));
    // Blending alpha 128 red over opaque white leaves red at 255 and takes green and blue to 255 *
    // 127 / 255 = 127, or 0x7F, while the surface stays opaque. The tolerance of 2 allows for
    // rounding.
    g.FillRectangle(&half, 0, 0, 10, 10);
    EXPECT_EQ(0xFFu, c.At(5, 5) >> 24);
    EXPECT_TRUE(Near(0xFFFF7F7Fu, c.At(5, 5), 2));
    // Source copy stores the brush's own colour, alpha included, so the opaque white at (15, 15)
    // turns into 0x80FF0000 instead of a pink blend.
    g.SetCompositingMode(CompositingModeSourceCopy);
    g.FillRectangle(&half, 10, 10, 10, 10);
    EXPECT_TRUE(Near(0x80FF0000u, c.At(15, 15), 1));
    // The corner (0, 19) was touched by neither fill, so its colour shows that Clear reaches the
    // surface's edge.
    g.Clear(Color(255, 0, 0, 255));
    EXPECT_EQ(0xFF0000FFu, c.At(0, 19));
}

TEST_F(Graphic, TranslucentDrawingOnTransparentPixelsKeepsStraightAlpha)
{
    // Opaque areas are painted through a premultiplied view (the same bytes there); over
    // pixels that are not opaque the result must still be straight alpha.
    MemDC c(20, 10);
    c.Fill(0);
    // One opaque pixel in a transparent surface makes the second fill cover both kinds of pixel in
    // a single call.
    c.Set(15, 5, kWhite);
    Graphics g(c.dc);
    SolidBrush half(Color(128, 255, 0, 0));
    g.FillRectangle(&half, 0, 0, 10, 10);
    // Straight alpha keeps red at 0xFF beside alpha 0x80. A premultiplied result left unconverted
    // would read 0x80800000.
    EXPECT_EQ(0x80FF0000u, c.At(5, 5));
    // Covers columns 14..16 and rows 4..6. At (15, 5) the red blends with white to an opaque
    // 0xFFFF7F7F, while its neighbour (14, 4) has nothing beneath it and keeps the brush's alpha.
    g.FillRectangle(&half, 14, 4, 3, 3);  // partly over the white pixel
    EXPECT_EQ(0xFFFF7F7Fu, c.At(15, 5));
    EXPECT_EQ(0x80FF0000u, c.At(14, 4));

    // An opaque area with anti-aliased edges stays opaque.
    Canvas o(20, 20);
    Graphics go(o.dc);
    go.SetSmoothingMode(SmoothingModeAntiAlias);
    go.FillEllipse(&half, 2, 2, 15, 15);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) ASSERT_EQ(0xFFu, o.At(x, y) >> 24);
}

TEST_F(Graphic, GdiDrawingBetweenGetHdcAndReleaseHdc)
{
    Canvas c(40, 40);
    Graphics g(c.dc);
    SolidBrush black(Color(255, 0, 0, 0));
    // Until the context is released the graphics is locked: the fill in between returns
    // ObjectBusy, and the same fill succeeds after ReleaseHDC. For a graphics made on a context,
    // the handle given out is that very context.
    HDC dc = g.GetHDC();
    ASSERT_EQ(c.dc, dc);
    EXPECT_EQ(ObjectBusy, g.FillRectangle(&black, 0, 0, 10, 10));
    RECT r{20, 20, 30, 30};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &r, red);
    DeleteObject(red);
    g.ReleaseHDC(dc);
    EXPECT_EQ(Ok, g.FillRectangle(&black, 0, 0, 10, 10));
    EXPECT_EQ(0xFFFF0000u, c.At(25, 25));
    EXPECT_EQ(kBlack, c.At(5, 5));

    // On an image, GetHDC gives a context over the same pixels.
    Bitmap bmp(20, 20);
    Graphics gi(&bmp);
    HDC idc = gi.GetHDC();
    ASSERT_NE(nullptr, idc);
    RECT all{0, 0, 20, 20};
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    FillRect(idc, &all, blue);
    DeleteObject(blue);
    // The context is released before the bitmap is read, so the GDI drawing has to be in the
    // bitmap's own pixels by then.
    gi.ReleaseHDC(idc);
    Color px;
    bmp.GetPixel(3, 3, &px);
    // A GDI colour carries no alpha, and a new bitmap starts fully transparent, so alpha 0xFF here
    // shows that GDI fills leave opaque pixels on an image.
    EXPECT_EQ(0xFF0000FFu, px.GetValue());
}

TEST_F(Graphic, RecordingContextKeepsEachCallAsData)
{
    CallLog log;
    HDC dc = gdi::CreateRecordingDC(&log);
    {
        // The inner block ends the graphics before the log is read and before the recording
        // context is deleted.
        Graphics g(dc);
        g.SetSmoothingMode(SmoothingModeHighQuality);
        Matrix m;
        // Appending applies the steps in the order written: move the centre (50, 50) to the
        // origin, turn by 90 degrees, move back. With the default prepend order the turn would not
        // be about (50, 50).
        m.Translate(-50, -50, MatrixOrderAppend);
        m.Rotate(90, MatrixOrderAppend);
        m.Translate(50, 50, MatrixOrderAppend);
        g.SetTransform(&m);
        Pen pen(Color(255, 10, 20, 30), 2.5f);
        pen.SetDashStyle(DashStyleDash);
        pen.SetLineJoin(LineJoinRound);
        SolidBrush fill(Color(128, 1, 2, 3));
        GraphicsPath p;
        // The arc starts at 45 degrees and sweeps back to -45. A quarter turn fits in one Bezier
        // curve, hence the four recorded points.
        p.AddArc(0, 0, 100, 100, 45.0f, -90.0f);
        g.FillPath(&fill, &p);
        g.DrawPath(&pen, &p);
        HatchBrush hatch(HatchStyleSphere, Color(255, 9, 9, 9), Color(100, 0, 0, 0));
        g.FillRectangle(&hatch, 0, 0, 5, 5);
    }
    // Three drawing calls give three entries; smoothing and transform changes add none of their
    // own and show up as values carried by the drawing calls.
    ASSERT_EQ(3u, log.calls.size());
    const gdi::DrawCall& fill = log.calls[0];
    const gdi::DrawCall& draw = log.calls[1];
    EXPECT_EQ("FillPath", fill.op);
    EXPECT_EQ("DrawPath", draw.op);
    // Alpha 128 is 0x80 and the components 1, 2, 3 follow, giving 0x80010203. The pen's 255, 10,
    // 20, 30 becomes 0xFF0A141E in the same way.
    EXPECT_EQ(0x80010203u, static_cast<uint32_t>(fill.Value("brush.argb")));
    EXPECT_EQ(0xFF0A141Eu, static_cast<uint32_t>(draw.Value("pen.argb")));
    EXPECT_DOUBLE_EQ(2.5, draw.Value("pen.width"));
    EXPECT_EQ(DashStyleDash, draw.Value("pen.dash"));
    EXPECT_EQ(LineJoinRound, draw.Value("pen.join"));
    EXPECT_EQ(SmoothingModeHighQuality, draw.Value("smoothing"));
    // The arc's own points and the transform that turns them.
    ASSERT_EQ(4u, draw.points.size());
    // The recorded points are still in world units: the start at 45 degrees is 50 + 35.36 = 85.36.
    EXPECT_NEAR(50 + 50 * 0.7071, draw.points[0].x(), 1e-3);
    const std::vector<QPointF> device = draw.DevicePoints();
    // Relative to the centre the start is (35.36, 35.36). Turning by 90 degrees maps (x, y) to
    // (-y, x), giving (-35.36, 35.36), or (14.64, 85.36) on the device.
    EXPECT_NEAR(50 - 50 * 0.7071, device[0].x(), 1e-2);  // 45 degrees turned by 90
    EXPECT_NEAR(50 + 50 * 0.7071, device[0].y(), 1e-2);
    EXPECT_EQ(HatchStyleSphere, log.calls[2].Value("brush.hatch"));
    EXPECT_EQ(0x64000000u, static_cast<uint32_t>(log.calls[2].Value("brush.back")));
    DeleteDC(dc);
}

TEST_F(Graphic, RegionsFillAndClipWholePixelsAndDrawImageUsesTheResolution)
{
    // Even with anti-aliasing on, a region fills exactly the pixels GetHRGN gives, and clips
    // to them; a turned world and a shifted viewport change nothing of that.
    Canvas c(100, 100);
    SetViewportOrgEx(c.dc, 3, 2, nullptr);
    Graphics g(c.dc);
    g.SetSmoothingMode(SmoothingModeAntiAlias);
    g.RotateTransform(10);
    GraphicsPath circle;
    circle.AddEllipse(10, 5, 80, 80);
    Region r(&circle);
    // Xor removes the part where circle and rectangle overlap and keeps what lies in just one of
    // them, so the shape has inner edges as well as outer ones, none of them aligned with pixels.
    r.Xor(RectF(20.3f, 45.6f, 60, 30));
    SolidBrush black(Color(255, 0, 0, 0));
    g.FillRegion(&black, &r);
    // The region handle takes in the graphics' world rotation but not the context's viewport
    // origin, so it has to be shifted by the same (3, 2) before it can be compared with device
    // pixels.
    HRGN h = r.GetHRGN(&g);
    OffsetRgn(h, 3, 2);
    int wrong = 0, inked = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const bool in = PtInRegion(h, x, y) != FALSE;
            inked += in;
            // A pixel inside must be inked with its blue byte at 0, and one outside must be pure
            // white. A grey, partly covered edge pixel therefore counts as wrong on either side.
            wrong += in ? !c.IsInked(x, y) || (c.At(x, y) & 0xFF) != 0 : !c.IsWhite(x, y);
        }
    // Guards against an empty region, with which the comparison would pass without testing
    // anything.
    EXPECT_GT(inked, 2000);
    EXPECT_EQ(0, wrong);

    Canvas clipped(100, 100);
    SetViewportOrgEx(clipped.dc, 3, 2, nullptr);
    Graphics gc(clipped.dc);
    gc.RotateTransform(10);
    // The clip is set while the world is turned and the turn is then undone, so the fill is
    // upright while the clip stays rotated.
    gc.SetClip(&r);
    gc.ResetTransform();
    // With the viewport shift this covers device -7..113 by -8..112, more than the whole canvas,
    // so the clip alone decides what is inked.
    gc.FillRectangle(&black, -10, -10, 120, 120);
    wrong = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) wrong += (PtInRegion(h, x, y) != FALSE) != clipped.IsInked(x, y);
    EXPECT_EQ(0, wrong);
    DeleteObject(h);

    Bitmap img(10, 10);
    img.SetResolution(192, 192);  // twice the display's: half the size
    Canvas d(40, 40);
    Graphics gd(d.dc);
    gd.DrawImage(&img, 5, 5);  // transparent pixels: nothing shows
    Graphics gi(&img);
    gi.Clear(Color(255, 0, 0, 0));
    // Without a size, the picture is drawn at its physical size: 10 pixels at 192 per inch take 5
    // pixels on a 96 per inch display, from 5 to 10.
    gd.DrawImage(&img, 5, 5);
    const RECT box = d.InkBox();
    EXPECT_EQ(5, box.left);
    EXPECT_EQ(10, box.right);
    // An explicit rectangle overrides the resolution. It covers columns 20..39 and rows 20..29, so
    // (39, 29) is its last pixel and (39, 31) lies below it.
    gd.DrawImage(&img, Rect(20, 20, 20, 10));
    EXPECT_TRUE(d.IsInked(39, 29));
    EXPECT_TRUE(d.IsWhite(39, 31));
}

TEST_F(Graphic, AnEdgeRunTwiceLeavesNoGapInAnAntiAliasedFill)
{
    // One figure: a box above y = 20 and a box below it, joined by the edge (10, 20) to
    // (40, 20) run twice in the same direction. The two boxes wind in opposite senses;
    // under either fill rule both are filled, and so is the row along the shared edge.
    const PointF points[] = {PointF(40, 10), PointF(10, 10), PointF(10, 20), PointF(40, 20), PointF(40, 30),
                             PointF(10, 30), PointF(10, 20), PointF(40, 20)};
    for (FillMode mode : {FillModeAlternate, FillModeWinding}) {
        SCOPED_TRACE(mode);
        Canvas c(50, 40);
        Graphics g(c.dc);
        g.SetSmoothingMode(SmoothingModeAntiAlias);
        GraphicsPath p(mode);
        p.AddLines(points, 8);
        // Closing adds the side from (40, 20) back up to (40, 10), which completes the upper box.
        p.CloseFigure();
        SolidBrush black(Color(255, 0, 0, 0));
        ASSERT_EQ(g.FillPath(&black, &p), Ok);
        // Rows 19 and 20 lie on either side of the shared edge, where a seam would show. Columns
        // 12..38 keep clear of the outer sides at 10 and 40, and the exact comparison with black
        // catches even a slightly lighter pixel.
        for (int y : {15, 19, 20, 21, 25})
            for (int x = 12; x < 39; ++x) EXPECT_EQ(c.At(x, y), kBlack) << x << "," << y;
        EXPECT_TRUE(c.IsWhite(25, 35));
    }
}

// Paths for the prepared fills: curves, an edge run twice (simplified before it is
// filled), and Chinese glyph outlines.
std::vector<GraphicsPath> PathsToPrepare()
{
    std::vector<GraphicsPath> paths(3);
    paths[0].AddEllipse(8.3f, 6.1f, 52.4f, 30.7f);
    paths[0].AddBezier(PointF(20, 50), PointF(90, -10), PointF(5, 10), PointF(70, 48));
    const PointF retraced[] = {PointF(60, 10), PointF(15, 10), PointF(15, 25), PointF(60, 25), PointF(60, 40),
                               PointF(15, 40), PointF(15, 25), PointF(60, 25)};
    paths[1].AddLines(retraced, 8);
    paths[1].CloseFigure();
    FontFamily family(reinterpret_cast<const WCHAR*>(u"黑体"));
    paths[2].AddString(reinterpret_cast<const WCHAR*>(u"汉字填充"), -1, &family, FontStyleBold, 26.0f, PointF(2, 4),
                       nullptr);
    return paths;
}

TEST_F(Graphic, APreparedPathFillsTheSamePixelsAsItsPath)
{
    // Under a transform that keeps the axes (scaled, mirrored and moved), one that turns, and
    // one that shears, with and without anti-aliasing, through a clip, with a solid, a
    // linear gradient, a path gradient (which limits the fill to its own path) and a hatch.
    std::vector<GraphicsPath> paths = PathsToPrepare();
    // Makes sure that the font gave real glyph outlines; an empty text path would make its
    // comparisons meaningless.
    ASSERT_GT(paths[2].GetPointCount(), 40);
    const struct {
        const char* name;
        // The six numbers are used as x' = m0*x + m2*y + m4 and y' = m1*x + m3*y + m5. In the
        // mirrored case (10, 10) becomes (-11 + 130.4, 16 - 2.75) = (119.4, 13.25).
        REAL m[6];
    } transforms[] = {
        {"axes", {1.7f, 0, 0, 1.3f, 3.25f, 5.5f}},
        {"mirrored", {-1.1f, 0, 0, 1.6f, 130.4f, -2.75f}},
        {"turned", {1.2f, 0.55f, -0.55f, 1.2f, 30.5f, -8.25f}},
        {"sheared", {1, 0, 0.4f, 1, -6, 3}},
    };
    GraphicsPath disc;
    disc.AddEllipse(10, 0, 60, 50);
    PathGradientBrush pathGradient(&disc);
    pathGradient.SetCenterColor(Color(255, 250, 200, 20));
    Color rim(255, 20, 40, 200);
    // The count is passed by pointer; a single colour serves the whole rim.
    INT one = 1;
    pathGradient.SetSurroundColors(&rim, &one);
    LinearGradientBrush linear(PointF(0, 0), PointF(70, 30), Color(255, 200, 0, 0), Color(160, 0, 90, 255));
    SolidBrush solid(Color(200, 10, 120, 40));
    HatchBrush hatch(HatchStyleDiagonalCross, Color(255, 0, 0, 0), Color(90, 255, 255, 0));
    const Brush* brushes[] = {&solid, &linear, &pathGradient, &hatch};
    for (size_t k = 0; k < paths.size(); ++k) {
        // Prepared from a copy, so the original stays available for the plain fills. One prepared
        // path then serves all 4 * 4 * 2 = 32 combinations, so a fill that altered it would spoil
        // the later ones.
        const PreparedPath prepared{GraphicsPath(paths[k])};
        for (const auto& t : transforms)
            for (const Brush* brush : brushes)
                for (SmoothingMode smoothing : {SmoothingModeAntiAlias, SmoothingModeNone}) {
                    SCOPED_TRACE(::testing::Message() << "path " << k << ", " << t.name << ", brush "
                                                      << brush->GetType() << ", smoothing " << smoothing);
                    auto fill = [&](Canvas& c, bool prepare) {
                        // Transparent along the right and bottom: where a fill's box reaches
                        // decides how it is blended.
                        for (int y = 0; y < 90; ++y)
                            for (int x = 0; x < 140; ++x)
                                if (x >= 128 || y >= 80) c.Set(x, y, 0x00FFFFFF);
                        Graphics g(c.dc);
                        g.SetSmoothingMode(smoothing);
                        // Set before the world transform, so the clip stays at device 12.5..112.5
                        // by 3..63.25 in each case. Its fractional edges cut through pixels.
                        g.SetClip(RectF(12.5f, 3, 100, 60.25f));
                        Matrix m(t.m[0], t.m[1], t.m[2], t.m[3], t.m[4], t.m[5]);
                        g.SetTransform(&m);
                        return prepare ? g.FillPath(brush, prepared) : g.FillPath(brush, &paths[k]);
                    };
                    Canvas plain(140, 90), ready(140, 90);
                    ASSERT_EQ(Ok, fill(plain, false));
                    ASSERT_EQ(Ok, fill(ready, true));
                    int differ = 0, inked = 0;
                    for (int y = 0; y < 90; ++y)
                        for (int x = 0; x < 140; ++x) {
                            differ += plain.At(x, y) != ready.At(x, y);
                            // Both background colours are left out, so this counts pixels the fill
                            // really changed; the minimum below keeps two blank canvases from
                            // passing as equal.
                            inked += plain.At(x, y) != kWhite && plain.At(x, y) != 0x00FFFFFFu;
                        }
                    EXPECT_EQ(0, differ);
                    EXPECT_GT(inked, 150);
                }
    }
}

// A rectangle filled with a colour gives the pixels of the same rectangle filled as a path:
// opaque or not, on whole pixels or between them, moved or turned, through the context's
// clip region, a clip of the graphics' own (a rectangle or an ellipse), on surfaces top
// down and bottom up, over transparent and opaque pixels, blended or copied.
TEST_F(Graphic, ARectangleFillsThePixelsOfItsPath)
{
    // The rectangles are chosen so that some can be filled on whole pixels and others cannot: 10.5
    // and 6.25 fall between pixels, and the turned one has slanted sides. The empty one has no
    // width, and the backwards one names the corners of the first from the opposite end: 100 - 90
    // = 10 and 56 - 50 = 6.
    const struct {
        const char* name;
        REAL m[6];
        RectF rect;
    } cases[] = {
        {"whole pixels", {1, 0, 0, 1, 0, 0}, RectF(10, 6, 90, 50)},
        {"moved", {1, 0, 0, 1, 7, -3}, RectF(10, 6, 90, 50)},
        {"mirrored", {-1, 0, 0, 1, 130, 0}, RectF(10, 6, 90, 50)},
        {"between pixels", {1, 0, 0, 1, 0, 0}, RectF(10.5f, 6.25f, 90, 50)},
        {"scaled", {1.5f, 0, 0, 1, 0, 0}, RectF(10, 6, 60, 50)},
        {"turned", {0.8f, 0.6f, -0.6f, 0.8f, 40, 0}, RectF(10, 6, 60, 40)},
        {"empty", {1, 0, 0, 1, 0, 0}, RectF(10, 6, 0, 50)},
        {"backwards", {1, 0, 0, 1, 0, 0}, RectF(100, 56, -90, -50)},
    };
    GraphicsPath oval;
    oval.AddEllipse(20, 10, 80, 45);
    const Color colours[] = {Color(255, 30, 140, 220), Color(128, 30, 140, 220)};
    for (const auto& t : cases)
        for (const Color& colour : colours)
            for (int clip = 0; clip < 3; ++clip)
                for (bool bottomUp : {false, true})
                    for (CompositingMode mode : {CompositingModeSourceOver, CompositingModeSourceCopy}) {
                        SCOPED_TRACE(::testing::Message() << t.name << ", alpha " << int(colour.GetAlpha()) << ", clip "
                                                          << clip << ", bottom up " << bottomUp << ", mode " << mode);
                        // Both routes share this whole setup and part only at the final call, so
                        // any difference between the canvases comes from filling a rectangle as
                        // such or as a path.
                        auto fill = [&](Canvas& c, bool asPath) {
                            for (int y = 0; y < 90; ++y)
                                for (int x = 0; x < 140; ++x)
                                    if (x >= 100 || y >= 60) c.Set(x, y, 0x00FFFFFF);
                            // The shift moves the whole-pixel rectangle to device 13..103 by
                            // 8..58, so it runs over the opaque area and into the transparent
                            // strip that starts at column 100.
                            SetViewportOrgEx(c.dc, 3, 2, nullptr);
                            HRGN context = CreateRectRgn(5, 0, 120, 70);
                            SelectClipRgn(c.dc, context);
                            DeleteObject(context);
                            Graphics g(c.dc);
                            g.SetSmoothingMode(SmoothingModeAntiAlias);
                            // With the half-pixel offset, whole coordinates fall on the borders
                            // between pixels, so a rectangle with whole coordinates has no partly
                            // covered edge pixels even with anti-aliasing on.
                            g.SetPixelOffsetMode(PixelOffsetModeHalf);
                            g.SetCompositingMode(mode);
                            // Clip 0 leaves just the context's region, while 1 and 2 intersect it
                            // with a rectangle or an ellipse. Both are set before the transform,
                            // so they stay put while the filled rectangle moves or turns.
                            if (clip == 1) g.SetClip(RectF(0, 4, 95, 40));
                            if (clip == 2) g.SetClip(&oval);
                            Matrix m(t.m[0], t.m[1], t.m[2], t.m[3], t.m[4], t.m[5]);
                            g.SetTransform(&m);
                            SolidBrush brush(colour);
                            if (!asPath) return g.FillRectangle(&brush, t.rect);
                            GraphicsPath p;
                            p.AddRectangle(t.rect);
                            return g.FillPath(&brush, &p);
                        };
                        Canvas rect(140, 90, bottomUp), path(140, 90, bottomUp);
                        ASSERT_EQ(Ok, fill(rect, false));
                        ASSERT_EQ(Ok, fill(path, true));
                        int differ = 0;
                        for (int y = 0; y < 90; ++y)
                            for (int x = 0; x < 140; ++x) differ += rect.At(x, y) != path.At(x, y);
                        EXPECT_EQ(0, differ);
                    }
}

TEST_F(Graphic, APreparedPathIsRecordedAsItsPath)
{
    std::vector<GraphicsPath> paths = PathsToPrepare();
    CallLog log;
    HDC dc = gdi::CreateRecordingDC(&log);
    {
        Graphics g(dc);
        g.SetSmoothingMode(SmoothingModeAntiAlias);
        g.RotateTransform(20);
        g.TranslateTransform(4, -3);
        LinearGradientBrush brush(PointF(0, 0), PointF(50, 20), Color(255, 200, 0, 0), Color(255, 0, 0, 200));
        for (const GraphicsPath& path : paths) {
            // Each path is drawn plain and then prepared, so its two entries sit at 2k and 2k + 1
            // in the log.
            g.FillPath(&brush, &path);
            g.FillPath(&brush, PreparedPath(GraphicsPath(path)));
        }
        // A null brush is refused with a status and must leave no entry, or the count of 2 * 3 = 6
        // below would fail.
        EXPECT_EQ(InvalidParameter, g.FillPath(nullptr, PreparedPath(GraphicsPath(paths[0]))));
    }
    ASSERT_EQ(2 * paths.size(), log.calls.size());
    for (size_t k = 0; k < paths.size(); ++k) {
        const gdi::DrawCall& plain = log.calls[2 * k];
        const gdi::DrawCall& ready = log.calls[2 * k + 1];
        EXPECT_EQ("FillPath", ready.op);
        EXPECT_EQ(plain.op, ready.op);
        EXPECT_EQ(plain.points, ready.points);
        EXPECT_EQ(plain.types, ready.types);
        EXPECT_EQ(plain.transform, ready.transform);
        EXPECT_EQ(plain.values, ready.values);
        EXPECT_EQ(plain.args, ready.args);
        EXPECT_EQ(plain.text, ready.text);
        // The record holds the path's original points. For the path with an edge run twice, points
        // taken after simplification could differ in number from those of the path itself.
        EXPECT_EQ(paths[k].Points().size(), ready.points.size());
    }
    DeleteDC(dc);
}

TEST_F(Graphic, OutlandishNumbersNeitherCrashNorHang)
{
    // Scripts and works hand over whatever numbers they hold.
    Canvas c(50, 50);
    Graphics g(c.dc);
    g.SetSmoothingMode(SmoothingModeAntiAlias);
    const REAL nan = std::nanf("");
    // Fits in a float, but its square of 1e60 does not, so length or area sums done in single
    // precision overflow to infinity.
    const REAL huge = 1e30f;
    Pen pen(Color(255, 0, 0, 0), 3);
    Pen wide(Color(255, 0, 0, 0), 1e9f);
    SolidBrush brush(Color(255, 0, 0, 0));
    g.DrawLine(&pen, nan, 0.0f, 10.0f, 10.0f);
    g.DrawLine(&pen, -huge, 5.0f, huge, 5.0f);
    g.DrawArc(&pen, 0.0f, 0.0f, huge, huge, 0.0f, 90.0f);
    g.DrawArc(&pen, 0.0f, 0.0f, 10.0f, 10.0f, nan, huge);
    g.FillEllipse(&brush, -huge, -huge, 2 * huge, 2 * huge);
    g.DrawLine(&wide, 0, 0, 10, 10);
    g.FillRectangle(&brush, 0.0f, 0.0f, nan, 10.0f);
    const PointF many[3] = {PointF(nan, 1), PointF(huge, -huge), PointF(3, 3)};
    g.DrawCurve(&pen, many, 3);
    g.FillClosedCurve(&brush, many, 3);
    GraphicsPath p;
    p.AddLines(many, 3);
    Region r(&p);
    // Brings a region built from such points back to a 40 by 40 box before it is filled and turned
    // into a region handle.
    r.Intersect(RectF(0, 0, 40, 40));
    g.FillRegion(&brush, &r);
    HRGN h = r.GetHRGN(&g);
    DeleteObject(h);
    // The path still holds the NaN and huge points, and it is widened by a pen 1e9 units wide.
    p.Widen(&wide);
    Matrix m(nan, 0, 0, huge, 0, 0);
    g.SetTransform(&m);
    g.FillRectangle(&brush, 0, 0, 10, 10);
    // Clears the NaN transform so that the text calls below are tried with extreme font sizes
    // alone.
    g.ResetTransform();
    Font font(reinterpret_cast<const WCHAR*>(u"Arial"), 1e9f, FontStyleRegular, UnitPixel);
    g.DrawString(u"x", -1, &font, PointF(0, 0), &brush);
    Font tiny(reinterpret_cast<const WCHAR*>(u"Arial"), 1e-9f, FontStyleRegular, UnitPixel);
    g.DrawString(u"x", -1, &tiny, PointF(0, 0), &brush);
    // Statuses and pixels are deliberately not checked: the test passes by getting here.
    SUCCEED();
}

}  // namespace test_platform_gdiplus_graphics
