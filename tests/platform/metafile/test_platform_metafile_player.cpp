// Playing metafile records onto a device context: each family of records drawn into a
// small bitmap, checked at pixels well inside or outside what they draw.
#include <gtest/gtest.h>

#include <cstring>
#include <cmath>
#include <functional>

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include "platform/metafile/metafile.h"
#include "platform/metafile/player.h"
#include "platform/gdi/clip.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/mix.h"
#include "platform/gdi/region.h"
#include "platform/gdi/font.h"
#include "platform/text/codepage.h"
#include "tests/platform/gdi/support.h"
#include "tests/platform/metafile/metafile_writer.h"

namespace test_platform_metafile_player {

using namespace mftest;

// Writes one metafile per case, plays it into a white bitmap and compares single pixels, rows or
// the whole picture with what the records should draw. Canvas does the reading and playing; a case
// table supplies the records and, in the simpler tests, the probes. Bounds mostly equal the
// bitmap's size, so that one unit is one pixel and coordinates in the records can be compared
// directly with the probes. Text tests need the GUI application before any font is used, and most
// are skipped where no fonts are available. One test calls the 8-bit text conversion directly,
// without playing a file.
const uint32_t kWhite = 0xFFFFFF, kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00, kBlack = 0;
// COLORREF values (0x00BBGGRR).
const uint32_t kRedRef = 0x0000FF, kBlueRef = 0xFF0000, kGreenRef = 0x00FF00;

// A pixel and the colour it must have, as 0xRRGGBB without alpha; the COLORREF constants above
// have red and blue the other way round.
struct Probe {
    int x, y;
    uint32_t rgb;
};

// Plays bytes into a white w x h bitmap over dest (the whole bitmap unless given).
class Canvas {
public:
    // White is the ground that the probes take for "nothing drawn here", so it has to be laid
    // before the first Play. A second Play on the same canvas would draw over the first.
    Canvas(int w, int h) : dc(w, h) { dc.Fill(0xFFFFFFFF); }
    // False means either that the reader refused the bytes or that playing failed. Nothing is
    // cleared beforehand, so a clip selected into the context by the test still holds.
    bool Play(const std::string& bytes, QRectF dest = QRectF(), const QTransform& world = QTransform())
    {
        auto mf = metafile::Metafile::FromBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        if (!mf) return false;
        // QRectF counts as null when both its width and height are zero, so a caller can't ask for
        // an empty destination this way; it gets the whole bitmap.
        if (dest.isNull()) dest = QRectF(0, 0, dc.Surface().Width(), dc.Surface().Height());
        return metafile::PlayMetafile(dc, *mf, dest, world);
    }
    uint32_t Rgb(int x, int y) const { return dc.At(x, y) & 0xFFFFFF; }
    void Expect(std::initializer_list<Probe> probes, const char* what) const
    {
        // The probes use EXPECT, so one run reports each pixel that differs, not just the first.
        for (const Probe& p : probes)
            EXPECT_EQ(Rgb(p.x, p.y), p.rgb) << what << " at " << p.x << "," << p.y;
    }
    MemDC dc;
};

TEST(MetafilePlayer, WmfShapesPensAndBrushes)
{
    // WMF shape records list their coordinates backwards: bottom, right, top, left. {30, 40, 10,
    // 10} is thus x 10 to 40 and y 10 to 30, with (39, 29) the last pixel inside. A pie puts its
    // two radial points before these, also y before x.
    const struct {
        const char* what;
        std::function<void(Wmf&)> records;
        // The probes of a list live as long as this table because it is brace-initialised in
        // place. A list copied out of it would not keep them alive.
        std::initializer_list<Probe> probes;
    } cases[] = {
        {"rectangle, right and bottom edges left out",
         [](Wmf& w) { SolidNoPen(w, kRedRef).Rec(META_RECTANGLE, {30, 40, 10, 10}); },
         {{10, 10, kRed}, {39, 29, kRed}, {40, 20, kWhite}, {20, 30, kWhite}, {9, 9, kWhite}}},
        {"ellipse", [](Wmf& w) { SolidNoPen(w, kBlueRef).Rec(META_ELLIPSE, {50, 100, 0, 0}); },
         {{50, 25, kBlue}, {1, 1, kWhite}, {98, 48, kWhite}}},
        {"polygon", [](Wmf& w) { SolidNoPen(w, kGreenRef).Rec(META_POLYGON, {3, 0, 0, 100, 0, 0, 50}); },
         {{10, 10, kGreen}, {90, 40, kWhite}}},
        {"poly-polygon with two parts",
         [](Wmf& w) {
             // Two parts of four points each: squares over x 0 to 20 and 50 to 70. The probe at x
             // 35 would be red if the parts were joined into one outline.
             SolidNoPen(w, kRedRef).Rec(META_POLYPOLYGON, {2, 4, 4, 0, 0, 20, 0, 20, 20, 0, 20, 50, 0, 70, 0, 70, 20, 50, 20});
         },
         {{10, 10, kRed}, {60, 10, kRed}, {35, 10, kWhite}}},
        {"pie: the quarter from 3 o'clock counter-clockwise to 12",
         [](Wmf& w) { SolidNoPen(w, kBlueRef).Rec(META_PIE, {0, 50, 25, 100, 50, 100, 0, 0}); },
         {{70, 15, kBlue}, {30, 15, kWhite}, {70, 35, kWhite}}},
        {"round rectangle keeps its corners",
         [](Wmf& w) { SolidNoPen(w, kRedRef).Rec(META_ROUNDRECT, {40, 40, 50, 100, 0, 0}); },
         {{50, 25, kRed}, {0, 0, kWhite}}},
        {"wide pen along a line",
         [](Wmf& w) {
             // The width is 6 around y 25, so y 23 is still inside the stroke. The second width
             // word is the unused y of a point.
             w.Rec(META_CREATEPENINDIRECT, Words({0, 6, 0}) + Longs({kBlueRef}));
             w.Rec(META_SELECTOBJECT, {0});
             w.Rec(META_MOVETO, {25, 0});
             w.Rec(META_LINETO, {25, 100});
         },
         {{50, 25, kBlue}, {50, 23, kBlue}, {50, 10, kWhite}}},
        {"null brush leaves the inside",
         [](Wmf& w) {
             // Style 1 is the null brush. No pen is selected in this case, so the outline comes
             // from the black pen a context starts with, which the probe at x 10 looks for.
             w.Rec(META_CREATEBRUSHINDIRECT, Words({1}) + Longs({0}) + Words({0}));
             w.Rec(META_SELECTOBJECT, {0});
             w.Rec(META_RECTANGLE, {40, 90, 10, 10});
         },
         {{50, 25, kWhite}, {10, 25, kBlack}}},
        {"pattern fill of the blit",
         [](Wmf& w) {
             // The raster operation copies the pattern, here the selected brush. After it come
             // height, width, y and x, so x and y 5 to 14 are filled.
             SolidNoPen(w, kGreenRef).Rec(META_PATBLT, Longs({0xF00021}) + Words({10, 10, 5, 5}));
         },
         {{10, 10, kGreen}, {20, 20, kWhite}}},
        {"deleted brush stays selected; stock object slot reused",
         [](Wmf& w) {
             SolidNoPen(w, kRedRef);
             // Frees slot 0 while its brush is still selected; the rectangle two records on must
             // come out red all the same.
             w.Rec(META_DELETEOBJECT, {0});
             // WMF objects carry no number: a new one takes the lowest free slot, which is 0
             // again. It has no effect on drawing until it is selected.
             w.Rec(META_CREATEBRUSHINDIRECT, Words({0}) + Longs({kBlueRef}) + Words({0}));
             w.Rec(META_RECTANGLE, {20, 20, 0, 0});
             w.Rec(META_SELECTOBJECT, {0});
             w.Rec(META_RECTANGLE, {20, 40, 0, 20});
         },
         {{10, 10, kRed}, {30, 10, kBlue}}},
    };
    for (const auto& c : cases) {
        // Bounds of the same size as the canvas, so one unit in a record is one pixel.
        Wmf w(0, 0, 100, 50);
        c.records(w);
        Canvas canvas(100, 50);
        ASSERT_TRUE(canvas.Play(w.Bytes())) << c.what;
        canvas.Expect(c.probes, c.what);
    }
}

TEST(MetafilePlayer, BinaryRasterOperationsMixPensAndBrushesWithWhatIsThere)
{
    // Over a ground of one colour, each of the sixteen operations fills a column with a
    // brush of another (a rectangle in the WMF, a filled path in the EMF) and crosses it with
    // a pen line; R2_NOP leaves the ground.
    const uint32_t ground = 0x336699, paint = 0xC0A050, line = 0x2080F0;
    // Swaps red and blue between 0xRRGGBB and COLORREF: 0x336699 becomes 0x996633. The same call
    // works in either direction.
    auto colorref = [](uint32_t rgb) { return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | (rgb >> 16); };
    const uint32_t kWmfSetRop2 = 0x0104, kEmfSetRop2 = 20, kEmfLineTo = 54, kEmfMoveTo = 27;
    // The high bit marks a stock object rather than a handle of the file; 8 added to it is the
    // null pen.
    const uint32_t kEmfSelectStock = 0x80000000;
    Wmf w(0, 0, 160, 20);
    // One unit past the bounds on the right and at the bottom, so that the ground reaches the last
    // column and row.
    SolidNoPen(w, colorref(ground)).Rec(META_RECTANGLE, {21, 161, 0, 0});
    // Deleting slot 0 lets the new brush take it, and slot 1 still holds the null pen. The pen
    // made below therefore lands in slot 2, and changing the order of these records would change
    // the numbers to select.
    w.Rec(META_DELETEOBJECT, {0}).Rec(META_CREATEBRUSHINDIRECT, Words({0}) + Longs({colorref(paint)}) + Words({0}));
    w.Rec(META_SELECTOBJECT, {0});
    w.Rec(META_CREATEPENINDIRECT, Words({0, 0, 0}) + Longs({colorref(line)})).Rec(META_SELECTOBJECT, {2});
    Emf e(160, 20);
    SolidNoPen(e, colorref(ground)).Rec(EMR_RECTANGLE, Longs({0, 0, 161, 21}));
    // EMF records name their handles themselves: 1 is the ground's brush, 2 the paint brush and 3
    // the pen.
    e.Rec(EMR_CREATEBRUSHINDIRECT, Longs({2, 0, colorref(paint), 0})).Rec(EMR_SELECTOBJECT, Longs({2}));
    e.Rec(EMR_CREATEPEN, Longs({3, 0, 0, 0, colorref(line)})).Rec(EMR_SELECTOBJECT, Longs({3}));
    for (int rop2 = R2_BLACK; rop2 <= R2_WHITE; ++rop2) {
        // Each operation gets a column ten pixels wide: operation 1 starts at x 0 and operation 16
        // at x 150.
        const int x = (rop2 - 1) * 10;
        w.Rec(kWmfSetRop2, {rop2}).Rec(META_RECTANGLE, {15, x + 9, 0, x + 1});  // outlined by the pen
        // The line runs at y 17, below the rectangles that end at y 15, so pen and brush are each
        // mixed with the bare ground.
        w.Rec(META_MOVETO, {17, x}).Rec(META_LINETO, {17, x + 10});
        e.Rec(kEmfSetRop2, Longs({rop2})).Rec(EMR_SELECTOBJECT, Longs({kEmfSelectStock + 8}));  // no pen
        e.Rec(EMR_BEGINPATH, "").Rec(EMR_RECTANGLE, Longs({x, 0, x + 9, 15})).Rec(EMR_ENDPATH, "");
        // The path was filled without a pen; the pen comes back only now, for the line that
        // follows.
        e.Rec(EMR_FILLPATH, Longs({0, 0, 0, 0})).Rec(EMR_SELECTOBJECT, Longs({3}));
        e.Rec(kEmfMoveTo, Longs({x, 17})).Rec(kEmfLineTo, Longs({x + 10, 17}));
    }
    // No such operation: the last (R2_WHITE) holds.
    w.Rec(kWmfSetRop2, {99}).Rec(META_RECTANGLE, {21, 160, 19, 0});
    // Covers only row 19, which no column touches, so the leftover operation can be probed apart
    // from the sixteen.
    e.Rec(kEmfSetRop2, Longs({99})).Rec(EMR_RECTANGLE, Longs({0, 19, 160, 21}));
    for (const std::string& bytes : {w.Bytes(), e.Bytes()}) {
        Canvas canvas(160, 20);
        ASSERT_TRUE(canvas.Play(bytes));
        for (int rop2 = R2_BLACK; rop2 <= R2_WHITE; ++rop2) {
            const int x = (rop2 - 1) * 10 + 4;
            // The operations are bitwise, so they give the same answer on 0xRRGGBB as on the
            // swapped record colours. For operation 9, paint AND ground, 0xC0A050 and 0x336699
            // give 0x002010. The full pixel is compared, not Rgb, so the bitmap must also stay
            // opaque.
            EXPECT_EQ(canvas.dc.At(x, 5), (gdi::Rop2(rop2, paint, ground) & 0xFFFFFF) | 0xFF000000u) << "fill " << rop2;
            EXPECT_EQ(canvas.dc.At(x, 17), (gdi::Rop2(rop2, line, ground) & 0xFFFFFF) | 0xFF000000u) << "line " << rop2;
        }
        EXPECT_EQ(canvas.Rgb(50, 19), kWhite);
    }
}

TEST(MetafilePlayer, WmfWindowMapsOntoTheFrameAndTheFrameOntoTheDestination)
{
    // The records draw in a 200 x 100 window that the 100 x 50 bounds receive.
    Wmf w(0, 0, 100, 50);
    // Extents are given height first, so {100, 200} is 200 wide. Two window units then make one
    // pixel, and the 100 x 50 rectangle below ends at x 50 and y 25.
    w.Rec(META_SETWINDOWORG, {0, 0}).Rec(META_SETWINDOWEXT, {100, 200});
    SolidNoPen(w, kRedRef).Rec(META_RECTANGLE, {50, 100, 0, 0});
    Canvas canvas(100, 50);
    ASSERT_TRUE(canvas.Play(w.Bytes()));
    canvas.Expect({{25, 12, kRed}, {49, 24, kRed}, {50, 12, kWhite}, {25, 25, kWhite}}, "window");

    // Drawn into the right half only, stretched: a 100 x 50 frame into 40 x 50.
    Wmf full(0, 0, 100, 50);
    SolidNoPen(full, kBlueRef).Rec(META_RECTANGLE, {50, 100, 0, 0});
    Canvas half(100, 50);
    // The scales differ: 100 units become 40 pixels across, while 50 units stay 50 pixels down. x
    // 59 is just outside the destination and x 60 is its first column.
    ASSERT_TRUE(half.Play(full.Bytes(), QRectF(60, 0, 40, 50)));
    half.Expect({{59, 25, kWhite}, {60, 25, kBlue}, {99, 49, kBlue}}, "destination");
}

TEST(MetafilePlayer, WmfClipsAndSavedStates)
{
    Wmf w(0, 0, 100, 50);
    SolidNoPen(w, kRedRef);
    w.Rec(META_SAVEDC, Words({}));
    // Limits drawing to x below 50, so the rectangle after it, though 100 wide, must leave x 60
    // white.
    w.Rec(META_INTERSECTCLIPRECT, {50, 50, 0, 0});
    w.Rec(META_RECTANGLE, {50, 100, 0, 0});
    // -1 goes back to the latest saved state. If the clip survived it, the blue rectangle at x 75
    // to 100 would not appear.
    w.Rec(META_RESTOREDC, {-1});
    w.Rec(META_CREATEBRUSHINDIRECT, Words({0}) + Longs({kBlueRef}) + Words({0}));
    // Slots 0 and 1 are taken by the first brush and the null pen, so the blue brush is number 2.
    w.Rec(META_SELECTOBJECT, {2});
    w.Rec(META_RECTANGLE, {50, 100, 0, 75});
    Canvas canvas(100, 50);
    ASSERT_TRUE(canvas.Play(w.Bytes()));
    canvas.Expect({{25, 25, kRed}, {60, 25, kWhite}, {90, 25, kBlue}}, "clip");
}

TEST(MetafilePlayer, WmfBitmapsAreStretchedIntoTheirRectangles)
{
    // Pixels are given from the top row down, red and blue over green and white; PackedDib stores
    // the rows bottom first. Four different corners let each mirroring be told from the others.
    const std::string dib = PackedDib(2, 2, {kRed, kBlue, kGreen, kWhite});
    // Destination x, y, width, height; a negative width or height mirrors the bitmap.
    const struct {
        int x, y, w, h;
        uint32_t topLeft, topRight, bottomLeft;
    } stretches[] = {
        {0, 0, 100, 50, kRed, kBlue, kGreen},
        {100, 0, -100, 50, kBlue, kRed, kWhite},
        {0, 50, 100, -50, kGreen, kWhite, kRed},
        {100, 50, -100, -50, kWhite, kGreen, kBlue},
    };
    for (const auto& s : stretches) {
        Wmf w(0, 0, 100, 50);
        // After the raster operation come the colour usage, the source height, width, y and x, and
        // then the destination in the same order. With x 100 and width -100 the picture runs
        // leftwards from the right edge, so blue ends up on the left.
        w.Rec(META_STRETCHDIB, Longs({0xCC0020}) + Words({0, 2, 2, 0, 0, s.h, s.w, s.y, s.x}) + dib);
        Canvas canvas(100, 50);
        ASSERT_TRUE(canvas.Play(w.Bytes()));
        canvas.Expect({{10, 10, s.topLeft}, {90, 10, s.topRight}, {10, 40, s.bottomLeft}}, "stretch");
    }

    // The blit form takes the top row of the source.
    Wmf b(0, 0, 100, 50);
    // This record has no usage word, and its source is 2 x 1 at (0, 0). Both probes lie at y 40,
    // where green or white would show if the bottom row had been taken or both rows used.
    b.Rec(META_DIBSTRETCHBLT, Longs({0xCC0020}) + Words({1, 2, 0, 0, 50, 100, 0, 0}) + dib);
    Canvas top(100, 50);
    ASSERT_TRUE(top.Play(b.Bytes()));
    top.Expect({{10, 40, kRed}, {90, 40, kBlue}}, "blit");
}

TEST(MetafilePlayer, WmfTextIsDrawnInTheTextColour)
{
    EnsureGuiApp();
    Wmf w(0, 0, 100, 50);
    w.Rec(META_CREATEFONTINDIRECT, Words({-40, 0, 0, 0, 700, 0, 0}) + "Arial" + std::string(3, '\0'));
    w.Rec(META_SELECTOBJECT, {0});
    w.Rec(META_SETTEXTCOLOR, Longs({kRedRef}));
    // Mode 1 is a transparent background, so no box is painted behind the letters.
    w.Rec(META_SETBKMODE, {1});
    // The string comes between its length and the reference point, and the point again has y
    // before x.
    w.Rec(META_TEXTOUT, Words({4}) + "HHHH" + Words({5, 5}));
    Canvas canvas(100, 50);
    ASSERT_TRUE(canvas.Play(w.Bytes()));
    // Only fully inked pixels count as red. Blended edge pixels are passed over, except left of x
    // 5 or above y 5, where there should be none.
    int red = 0, other = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x) {
            const uint32_t p = canvas.Rgb(x, y);
            if (p == kRed) ++red;
            else if (p != kWhite && (x < 5 || y < 5)) ++other;
        }
    EXPECT_GT(red, 50);
    EXPECT_EQ(other, 0);  // nothing above or left of the reference point
}

TEST(MetafilePlayer, EmfShapesTransformsPathsClipsAndBitmaps)
{
    const std::string dib = PackedDib(2, 1, {kRed, kBlue});
    const struct {
        const char* what;
        std::function<void(Emf&)> records;
        std::initializer_list<Probe> probes;
    } cases[] = {
        {"rectangle and stock null pen", [](Emf& e) { SolidNoPen(e, kRedRef).Rec(EMR_RECTANGLE, Longs({10, 10, 40, 30})); },
         {{10, 10, kRed}, {39, 29, kRed}, {40, 29, kWhite}}},
        {"16-bit polygon",
         [](Emf& e) { SolidNoPen(e, kGreenRef).Rec(EMR_POLYGON16, Longs({0, 0, 0, 0, 3}) + Words({0, 0, 100, 0, 0, 50})); },
         {{10, 10, kGreen}, {90, 40, kWhite}}},
        {"world transform halves",
         [](Emf& e) {
             SolidNoPen(e, kBlueRef);
             // The six floats are the two rows of the matrix and then the shift. Halving brings
             // the 100 x 50 rectangle down to 50 x 25.
             e.Rec(EMR_SETWORLDTRANSFORM, Float(0.5f) + Float(0) + Float(0) + Float(0.5f) + Float(0) + Float(0));
             e.Rec(EMR_RECTANGLE, Longs({0, 0, 100, 50}));
         },
         {{40, 20, kBlue}, {60, 20, kWhite}, {40, 30, kWhite}}},
        {"world transform modified then reset",
         [](Emf& e) {
             SolidNoPen(e, kBlueRef);
             // The trailing 2 multiplies the given matrix into the current one, moving the first
             // rectangle 50 to the right.
             e.Rec(EMR_MODIFYWORLDTRANSFORM, Float(1) + Float(0) + Float(0) + Float(1) + Float(50) + Float(0) + Longs({2}));
             e.Rec(EMR_RECTANGLE, Longs({0, 0, 10, 10}));
             // Mode 1 resets the world to identity whatever matrix comes with it, so the next
             // rectangle is back at x 0.
             e.Rec(EMR_MODIFYWORLDTRANSFORM, Float(1) + Float(0) + Float(0) + Float(1) + Float(0) + Float(0) + Longs({1}));
             e.Rec(EMR_RECTANGLE, Longs({0, 40, 10, 50}));
         },
         {{55, 5, kBlue}, {5, 5, kWhite}, {5, 45, kBlue}}},
        {"anisotropic window and viewport",
         [](Emf& e) {
             SolidNoPen(e, kRedRef);
             // Mode 8 is the anisotropic mapping, in which both extents count on their own. A 10 x
             // 10 window onto 100 x 50 makes a unit 10 pixels wide and 5 high, so the 5 x 5
             // rectangle covers 50 x 25.
             e.Rec(EMR_SETMAPMODE, Longs({8}));
             e.Rec(EMR_SETWINDOWEXTEX, Longs({10, 10}));
             e.Rec(EMR_SETVIEWPORTEXTEX, Longs({100, 50}));
             e.Rec(EMR_RECTANGLE, Longs({0, 0, 5, 5}));
         },
         {{45, 20, kRed}, {55, 20, kWhite}, {45, 30, kWhite}}},
        {"path filled",
         [](Emf& e) {
             SolidNoPen(e, kGreenRef);
             e.Rec(EMR_BEGINPATH, "");
             // Between the begin and end of a path the rectangle is only collected; nothing
             // reaches the bitmap before the fill record.
             e.Rec(EMR_RECTANGLE, Longs({20, 10, 60, 40}));
             e.Rec(EMR_ENDPATH, "");
             e.Rec(EMR_FILLPATH, Longs({0, 0, 0, 0}));
         },
         {{30, 20, kGreen}, {70, 20, kWhite}}},
        {"clip saved, restored and replaced by a region, then reset",
         [](Emf& e) {
             SolidNoPen(e, kRedRef);
             e.Rec(EMR_SAVEDC, "");
             e.Rec(EMR_INTERSECTCLIPRECT, Longs({0, 0, 20, 50}));
             e.Rec(EMR_RESTOREDC, Longs({-1}));
             // 48 bytes of region data: a 32-byte header and one 16-byte rectangle, x 0 to 30.
             // Mode 5 replaces the clip, so red reaches x 25, past the earlier limit of 20.
             e.Rec(EMR_EXTSELECTCLIPRGN, Longs({48, 5, 32, 1, 1, 16, 0, 0, 30, 50, 0, 0, 30, 50}));
             e.Rec(EMR_RECTANGLE, Longs({0, 0, 100, 25}));
             // Mode 5 with no region data takes the clip away, which lets the lower rectangle run
             // the full width.
             e.Rec(EMR_EXTSELECTCLIPRGN, Longs({0, 5}));
             e.Rec(EMR_RECTANGLE, Longs({0, 25, 100, 50}));
         },
         {{25, 10, kRed}, {50, 10, kWhite}, {90, 40, kRed}}},
        {"stretched bitmap",
         [dib](Emf& e) {
             // Offsets count from the start of the record: 8 bytes of type and size and 18 fields
             // of 4 bytes put the bitmap header at 80 and its pixels 40 bytes later, at 120.
             const uint32_t off = 8 + 72;
             e.Rec(EMR_STRETCHDIBITS, Longs({0, 0, 99, 49, 0, 0, 0, 0, 2, 1, off, 40, off + 40,
                                             static_cast<long long>(dib.size() - 40), 0, 0xCC0020, 100, 50}) + dib);
         },
         {{10, 25, kRed}, {90, 25, kBlue}}},
        {"stretched bitmap drawn from its bottom edge up: turned upside down",
         [](Emf& e) {
             const uint32_t off = 8 + 72;
             const std::string dib2 = PackedDib(1, 2, {kRed, kBlue});
             // The destination starts at y 50 with height -50 and so runs upwards, which turns the
             // bitmap over: the blue bottom row is drawn at the top.
             e.Rec(EMR_STRETCHDIBITS, Longs({0, 0, 99, 49, 0, 50, 0, 0, 1, 2, off, 40, off + 40,
                                             static_cast<long long>(dib2.size() - 40), 0, 0xCC0020, 100, -50}) + dib2);
         },
         {{50, 10, kBlue}, {50, 40, kRed}}},
    };
    for (const auto& c : cases) {
        Emf e(100, 50);
        c.records(e);
        Canvas canvas(100, 50);
        ASSERT_TRUE(canvas.Play(e.Bytes())) << c.what;
        canvas.Expect(c.probes, c.what);
    }
}

TEST(MetafilePlayer, TheWorldTurnsTheWholePictureAndTheContextClipHolds)
{
    // Left half red, right half blue, turned 90 degrees clockwise about the centre of a
    // 60 x 60 destination: red ends on top.
    Emf e(60, 60);
    SolidNoPen(e, kRedRef).Rec(EMR_RECTANGLE, Longs({0, 0, 30, 60}));
    e.Rec(EMR_CREATEBRUSHINDIRECT, Longs({2, 0, kBlueRef, 0})).Rec(EMR_SELECTOBJECT, Longs({2}));
    e.Rec(EMR_RECTANGLE, Longs({30, 0, 60, 60}));
    // In Qt the left factor is applied first: centre to the origin, quarter turn, and back. The
    // middle of the left edge, (0, 30), goes to (-30, 0), then (0, -30), then (30, 0), the middle
    // of the top edge.
    QTransform turn = QTransform::fromTranslate(-30, -30) * QTransform().rotate(90) * QTransform::fromTranslate(30, 30);
    Canvas canvas(60, 60);
    ASSERT_TRUE(canvas.Play(e.Bytes(), QRectF(0, 0, 60, 60), turn));
    canvas.Expect({{30, 10, kRed}, {30, 50, kBlue}}, "turned");

    Canvas clipped(60, 60);
    HRGN rgn = CreateRectRgn(0, 0, 10, 60);
    SelectClipRgn(clipped.dc, rgn);
    // The region is deleted before anything is played, so the context's clip must not depend on
    // its handle.
    DeleteObject(rgn);
    ASSERT_TRUE(clipped.Play(e.Bytes()));
    // Red would reach x 30 without the clip, so white at x 20 shows that the player narrows the
    // context's own clip and doesn't replace it.
    clipped.Expect({{5, 30, kRed}, {20, 30, kWhite}, {50, 30, kWhite}}, "context clip");
}

TEST(MetafilePlayer, PathFiguresContinueThroughLinesAndCurvesFromThePosition)
{
    enum : uint32_t { EMR_MOVETOEX = 27, EMR_LINETO = 54, EMR_CLOSEFIGURE = 61, EMR_POLYBEZIERTO16 = 88, EMR_POLYLINETO16 = 89 };
    // Empty bounds in the record must not limit what is filled.
    const std::string bounds = Longs({0, 0, 0, 0});
    const struct {
        const char* what;
        std::function<void(Emf&)> figure;
    } cases[] = {
        {"three lines",
         [](Emf& e) {
             // Three sides only, from the move to (10, 10); closing the figure adds the fourth.
             // Each line has to start where the one before it ended.
             e.Rec(EMR_LINETO, Longs({90, 10})).Rec(EMR_LINETO, Longs({90, 40})).Rec(EMR_LINETO, Longs({10, 40}));
         }},
        {"one polyline",
         [&](Emf& e) { e.Rec(EMR_POLYLINETO16, bounds + Longs({3}) + Words({90, 10, 90, 40, 10, 40})); }},
        {"a line and curves",
         [&](Emf& e) {
             e.Rec(EMR_LINETO, Longs({90, 10}));
             // Six points are two curves of three, each starting at the last point reached. Their
             // control points lie on the sides of the rectangle, so the curves are straight and
             // the same probes fit all three cases.
             e.Rec(EMR_POLYBEZIERTO16, bounds + Longs({6}) + Words({90, 20, 90, 30, 90, 40, 60, 40, 40, 40, 10, 40}));
         }},
    };
    for (const auto& c : cases) {
        Emf e(100, 50);
        SolidNoPen(e, kGreenRef).Rec(EMR_BEGINPATH, "").Rec(EMR_MOVETOEX, Longs({10, 10}));
        c.figure(e);
        e.Rec(EMR_CLOSEFIGURE, "").Rec(EMR_ENDPATH, "").Rec(EMR_FILLPATH, bounds);
        Canvas canvas(100, 50);
        ASSERT_TRUE(canvas.Play(e.Bytes())) << c.what;
        canvas.Expect({{50, 25, kGreen}, {20, 30, kGreen}, {5, 5, kWhite}, {95, 45, kWhite}}, c.what);
    }

    // A move starts a new figure: two squares, not one shape joining them.
    Emf e(100, 50);
    SolidNoPen(e, kRedRef).Rec(EMR_BEGINPATH, "");
    // Squares over x 10 to 40 and 60 to 90, neither closed by a record. Were the second move taken
    // as a line, the single outline would cover (50, 25), which must stay white.
    for (int x : {10, 60}) {
        e.Rec(EMR_MOVETOEX, Longs({x, 10}));
        e.Rec(EMR_POLYLINETO16, bounds + Longs({3}) + Words({x + 30, 10, x + 30, 40, x, 40}));
    }
    e.Rec(EMR_ENDPATH, "").Rec(EMR_FILLPATH, bounds);
    Canvas canvas(100, 50);
    ASSERT_TRUE(canvas.Play(e.Bytes()));
    canvas.Expect({{25, 25, kRed}, {75, 25, kRed}, {50, 25, kWhite}}, "two figures");
}

TEST(MetafilePlayer, OldBlitsDrawTheirDeviceBitmaps)
{
    const uint32_t kSrcCopy = 0xCC0020;
    enum { META_BITBLT = 0x0922, META_STRETCHBLT = 0x0B23 };
    // Monochrome, 8 x 1, two bytes a line: 1 bits take the background colour, 0 bits the text colour.
    const std::string mono = Words({0, 8, 1, 2}) + std::string("\x01\x01\xF0\x00", 4);
    // 24-bit, 2 x 1 (blue, red in B G R), with the bits pointer some writers keep.
    const std::string rgb = Words({0, 2, 1, 6}) + std::string("\x01\x18", 2) + Longs({0}) +
                            std::string("\xFF\x00\x00\x00\x00\xFF", 6);
    const struct {
        const char* what;
        int func, w, h;
        std::string params;
    } cases[] = {
        {"stretched monochrome", META_STRETCHBLT, 8, 2, Longs({kSrcCopy}) + Words({1, 8, 0, 0, 2, 8, 0, 0}) + mono},
        {"24-bit", META_BITBLT, 2, 1, Longs({kSrcCopy}) + Words({0, 0, 1, 2, 0, 0}) + rgb},
    };
    for (const auto& c : cases) {
        // The bounds are the bitmap's own size and the canvas is 80 x 20, so a pixel of the 8 x 2
        // case grows to 10 x 10 and one of the 2 x 1 case to 40 x 20.
        Wmf w(0, 0, c.w, c.h);
        w.Rec(META_SETTEXTCOLOR, Longs({kRedRef})).Rec(0x0201 /* SETBKCOLOR */, Longs({kBlueRef}));
        w.Rec(c.func, c.params);
        Canvas canvas(80, 20);
        ASSERT_TRUE(canvas.Play(w.Bytes())) << c.what;
        canvas.Expect({{10, 10, kBlue}, {70, 10, kRed}}, c.what);
    }
}

TEST(MetafilePlayer, PlainWmfWithoutAWindowDrawsInTextMapping)
{
    Wmf w(0, 0, 1, 1);
    w.Rec(META_SETWINDOWORG, {5, 10});
    SolidNoPen(w, kRedRef).Rec(META_RECTANGLE, {45, 70, 15, 20});
    // Exactly the size of the frame found from the drawing, x 20 to 70 and y 15 to 45, so the
    // rectangle must fill the canvas from corner to corner.
    Canvas canvas(50, 30);
    ASSERT_TRUE(canvas.Play(w.Plain()));
    canvas.Expect({{1, 1, kRed}, {48, 28, kRed}}, "whole frame");
}

// EMF records for text: a font (handle 2) of that height and width, selected, in red.
Emf& RedFont(Emf& e, long long height, long long width = 0, long long escapement = 0)
{
    enum : uint32_t { EMR_EXTCREATEFONTINDIRECTW = 82, EMR_SETTEXTCOLOR = 24, EMR_SETBKMODE = 18 };
    std::string face;
    for (char c : std::string("DejaVu Sans")) face += Words({c});
    // The face name has a fixed room of 32 UTF-16 units, 64 bytes, filled up with zeros.
    face.resize(64, '\0');
    // Height, width, escapement, orientation and weight follow the handle, then eight one-byte
    // settings, here zero. A negative height gives the letter size without the line's extra space.
    e.Rec(EMR_EXTCREATEFONTINDIRECTW, Longs({2, height, width, escapement, 0, 400}) + std::string(8, '\0') + face);
    return e.Rec(EMR_SELECTOBJECT, Longs({2})).Rec(EMR_SETTEXTCOLOR, Longs({kRedRef})).Rec(EMR_SETBKMODE, Longs({1}));
}

// An EMR_EXTTEXTOUTW of one "T" at (x, y).
Emf& TextT(Emf& e, long long x, long long y)
{
    const uint32_t EMR_EXTTEXTOUTW = 84;
    // The text starts at offset 76: 8 bytes of type and size and 17 fields of 4 bytes. The last
    // field, 0, says that there are no advances. The zero word after the letter keeps the record a
    // multiple of four bytes long.
    return e.Rec(EMR_EXTTEXTOUTW, Longs({0, 0, 0, 0, 1, 0, 0, x, y, 1, 76, 0, 0, 0, 0, 0, 0}) + Words({'T', 0}));
}

std::string WorldScale(float s) { return Float(s) + Float(0) + Float(0) + Float(s) + Float(0) + Float(0); }

// Rows holding red pixels.
int RedRows(const Canvas& c, int w, int h)
{
    // A row counts once, however many red pixels it has; blended pixels are not red, so very thin
    // strokes may not count.
    int rows = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (c.Rgb(x, y) == kRed) {
                ++rows;
                break;
            }
    return rows;
}

TEST(MetafilePlayer, TextTakesItsSizeFromTheMappingWithinWhatTheFontEngineTakes)
{
    EnsureGuiApp();
    if (!gdi::FontsAvailable()) GTEST_SKIP() << "no fonts";
    // A 10-unit font in a world four times larger: a letter about 30 pixels tall.
    Emf e(64, 64);
    e.Rec(EMR_SETWORLDTRANSFORM, WorldScale(4));
    // Ten units at four times the size make a 40-pixel font, whose capital is about three quarters
    // of that, hence the limits of 20 and 40 rows.
    TextT(RedFont(e, -10), 2, 2);
    Canvas canvas(64, 64);
    ASSERT_TRUE(canvas.Play(e.Bytes()));
    EXPECT_GT(RedRows(canvas, 64, 64), 20);
    EXPECT_LT(RedRows(canvas, 64, 64), 40);

    // Sizes no device shows: each is played to its end, letters held to the largest font
    // and pens to the widest pen, text placed beyond any device left out.
    const uint32_t EMR_EXTCREATEPEN = 95, EMR_MOVETOEX = 27, EMR_LINETO = 54;
    // The largest 32-bit signed value. Its negative passes through the writer's cast to unsigned
    // and keeps the same 32 bits, which the player reads as signed again.
    const long long kHuge = 0x7FFFFFFF;
    const struct {
        const char* what;
        std::function<void(Emf&)> records;
    } cases[] = {
        {"world transform of 10^6 on a 2048-unit font",
         [](Emf& e) { TextT(RedFont(e.Rec(EMR_SETWORLDTRANSFORM, WorldScale(1e6f)), -2048), 0, 0); }},
        {"anisotropic window of one unit onto 10^6 pixels",
         [](Emf& e) {
             // The viewport is set before the font and text are recorded, since the innermost call
             // runs first; a 1000-unit font then asks for 10^9 pixels.
             e.Rec(EMR_SETMAPMODE, Longs({8})).Rec(EMR_SETWINDOWEXTEX, Longs({1, 1}));
             TextT(RedFont(e.Rec(EMR_SETVIEWPORTEXTEX, Longs({1000000, 1000000})), 1000), 0, 0);
         }},
        {"2^31 units high, shrunk by the world",
         [](Emf& e) { TextT(RedFont(e.Rec(EMR_SETWORLDTRANSFORM, WorldScale(1e-3f)), -kHuge), 0, 0); }},
        {"2^31 units wide, stretched on x",
         [](Emf& e) {
             // Only x is stretched, so the width overflows by itself while the height stays at 12
             // pixels.
             e.Rec(EMR_SETWORLDTRANSFORM, Float(1e4f) + Float(0) + Float(0) + Float(1) + Float(0) + Float(0));
             TextT(RedFont(e, -12, kHuge), 0, 0);
         }},
        {"turned by 2^31 tenths of a degree",
         [](Emf& e) { TextT(RedFont(e.Rec(EMR_SETWORLDTRANSFORM, WorldScale(1e3f)), -2000, 0, kHuge), 5, 5); }},
        {"placed 2^31 units out under a magnifying world",
         [](Emf& e) { TextT(RedFont(e.Rec(EMR_SETWORLDTRANSFORM, WorldScale(1e6f)), -12), kHuge, kHuge); }},
        {"twips mapping with a window of one unit",
         [](Emf& e) {
             e.Rec(EMR_SETMAPMODE, Longs({6})).Rec(EMR_SETWORLDTRANSFORM, WorldScale(3e7f));
             TextT(RedFont(e, -kHuge), -kHuge, -kHuge);
         }},
        {"world stretching x by 10^4 and squeezing y as much",
         [](Emf& e) {
             e.Rec(EMR_SETWORLDTRANSFORM, Float(1e4f) + Float(0) + Float(0) + Float(1e-4f) + Float(0) + Float(0));
             TextT(RedFont(e, -16), 0, 100000);
         }},
        {"world shearing by 10^4",
         [](Emf& e) {
             e.Rec(EMR_SETWORLDTRANSFORM, Float(1) + Float(0) + Float(1e4f) + Float(1) + Float(0) + Float(0));
             TextT(RedFont(e, -16), 0, 0);
         }},
        {"anisotropic window squeezing y, font turned",
         [](Emf& e) {
             e.Rec(EMR_SETMAPMODE, Longs({8})).Rec(EMR_SETWINDOWEXTEX, Longs({1, 100000}));
             // With the window above, x grows 100000 times and y shrinks as much. The font's 45
             // degrees then mix the two scales in each letter.
             e.Rec(EMR_SETVIEWPORTEXTEX, Longs({100000, 1}));
             TextT(RedFont(e, -30, 0, 450), 0, 0);
         }},
        {"world folding the letters onto a line (columns far from flat, nearly parallel)",
         [](Emf& e) {
             // The determinant is 0.76 x 0.000015 + 0.00002, about 0.00003. That is not zero, so a
             // test for an exactly singular matrix would let it through, though the letters have
             // hardly any area.
             e.Rec(EMR_SETWORLDTRANSFORM, Float(0.76f) + Float(2e-5f) + Float(-1) + Float(1.5e-5f) + Float(20) + Float(20));
             TextT(RedFont(e, -2048), 0, 0);
         }},
        {"pen 2^31 units wide under a magnifying world",
         [=](Emf& e) {
             e.Rec(EMR_SETWORLDTRANSFORM, WorldScale(1e6f));
             e.Rec(EMR_EXTCREATEPEN, Longs({3, 0, 0, 0, 0, 0, kHuge, 0, kRedRef, 0}));
             e.Rec(EMR_SELECTOBJECT, Longs({3})).Rec(EMR_MOVETOEX, Longs({0, 0})).Rec(EMR_LINETO, Longs({10, 10}));
         }},
    };
    for (const auto& c : cases) {
        Emf hostile(64, 64);
        c.records(hostile);
        Canvas out(64, 64);
        // Only reaching the end counts here; no pixel is compared, because the result depends on
        // the limits of the font engine.
        EXPECT_TRUE(out.Play(hostile.Bytes())) << c.what;
    }
}

TEST(MetafilePlayer, EmfSmallTextIsDrawn)
{
    EnsureGuiApp();
    if (!gdi::FontsAvailable()) GTEST_SKIP() << "no fonts";
    const uint32_t EMR_SMALLTEXTOUT = 108, EMR_SETBKCOLOR = 25, EMR_SETBKMODE = 18;
    // kNoRect leaves out the four rectangle fields, so the text follows the two scale fields at
    // once; without it the text starts 16 bytes later. kSmallChars makes each character one byte
    // instead of two.
    const uint32_t kOpaque = 2, kNoRect = 0x100, kSmallChars = 0x200;
    const struct {
        const char* what;
        std::string params;
        bool background;
    } cases[] = {
        {"bytes without a rectangle", Longs({4, 4, 3, kNoRect | kSmallChars, 1, 0, 0}) + "HHH", false},
        {"UTF-16 units without a rectangle", Longs({4, 4, 3, kNoRect, 1, 0, 0}) + Words({'H', 'H', 'H'}) + Words({0}),
         false},
        {"bytes over an opaque rectangle",
         Longs({4, 4, 3, kSmallChars | kOpaque, 1, 0, 0, 0, 0, 40, 40}) + "HHH", true},
    };
    for (const auto& c : cases) {
        Emf e(64, 48);
        RedFont(e, -24).Rec(EMR_SETBKCOLOR, Longs({kBlueRef})).Rec(EMR_SETBKMODE, Longs({1}));
        e.Rec(EMR_SMALLTEXTOUT, c.params);
        Canvas canvas(64, 48);
        ASSERT_TRUE(canvas.Play(e.Bytes())) << c.what;
        // A 24-pixel font gives capitals well over 10 rows high, so a few stray pixels would not
        // pass.
        EXPECT_GT(RedRows(canvas, 64, 48), 10) << c.what;
        // (1, 1) is above and left of the text at (4, 4) but inside the 40 x 40 rectangle, so it
        // is blue only where that rectangle was filled. The next probe, at y 45, is below it.
        EXPECT_EQ(canvas.Rgb(1, 1), c.background ? kBlue : kWhite) << c.what;
        EXPECT_EQ(canvas.Rgb(2, 45), kWhite) << c.what;
    }
}

TEST(MetafilePlayer, PlainWmfWithoutAWindowIsDrawnAtTheExtentOfItsBitmaps)
{
    // Left red, right blue; each blit form alone in a plain metafile with no window, its
    // destination at (10, 20) of 40 x 10: the frame is that destination.
    const std::string dib = PackedDib(2, 1, {kRed, kBlue});
    const uint32_t kSrcCopy = 0xCC0020;
    const int META_DIBBITBLT = 0x0940;
    const struct {
        const char* what;
        int func;
        std::string params;
    } cases[] = {
        {"stretched device-independent bitmap", META_STRETCHDIB, Longs({kSrcCopy}) + Words({0, 1, 2, 0, 0, 10, 40, 20, 10}) + dib},
        {"stretching blit", META_DIBSTRETCHBLT, Longs({kSrcCopy}) + Words({1, 2, 0, 0, 10, 40, 20, 10}) + dib},
        {"plain blit", META_DIBBITBLT,
         Longs({kSrcCopy}) + Words({0, 0, 10, 40, 20, 10}) + PackedDib(40, 10, std::vector<uint32_t>(400, kRed))},
    };
    for (const auto& c : cases) {
        Wmf w(0, 0, 1, 1);
        w.Rec(c.func, c.params);
        // Each Plain() is a temporary that ends with this statement, so the metafile must not go
        // on pointing into it. The two calls give the same bytes, which is why data and size
        // agree.
        auto mf = metafile::Metafile::FromBytes(reinterpret_cast<const uint8_t*>(w.Plain().data()), w.Plain().size());
        ASSERT_TRUE(mf) << c.what;
        EXPECT_EQ(mf->Frame(), QRectF(10, 20, 40, 10)) << c.what;
        Canvas canvas(40, 10);
        ASSERT_TRUE(canvas.Play(w.Plain())) << c.what;
        // The frame starts at (10, 20) but is drawn from the canvas's corner, so pixel (5, 5) is
        // (15, 25) in the metafile.
        canvas.Expect({{5, 5, kRed}, {35, 5, c.func == META_DIBBITBLT ? kRed : kBlue}}, c.what);
    }
}

// Text records go through the text layer: a line is laid out whole, so Arabic joins, right-to-
// left words keep their order and accents stay on their letters. Without advances, and with
// advances that are those of the line itself, the record draws the pixels of Qt drawing the
// whole line; advances place the line only between whole characters.
TEST(MetafilePlayer, TextRecordsDrawAsTheWholeLine)
{
    EnsureGuiApp();
    if (!gdi::FontsAvailable()) GTEST_SKIP() << "no fonts";
    const uint32_t EMR_EXTCREATEFONTINDIRECTW = 82, EMR_EXTTEXTOUTW = 84, EMR_SETTEXTCOLOR = 24, EMR_SETBKMODE = 18;
    const struct {
        const char* what;
        const char* face;
        std::u16string text;
    } cases[] = {
        {"plain Chinese", u8"宋体", u"中国最长的两条河是长江和黄河"},
        {"pointed Hebrew", "Arial", u"בְּרֵאשִׁית בָּרָא אֱלֹהִים"},
        {"Arabic", "Arial", u"السلام عليكم مرحبا بالعالم"},
        {"combining accents", "Arial", u"cafe\u0301 re\u0301sume\u0301 na\u0308i\u0308ve"},
    };
    const int pixels = 32, w = 640, h = 64, x0 = 10, y0 = 8, kUnits = 64;
    for (const auto& c : cases) {
        for (bool spaced : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (spaced ? " with advances" : ""));
            LOGFONT lf{};
            lf.lfHeight = -pixels;
            // The LOGFONT takes the face name as GBK bytes, while the record below takes the same
            // name as UTF-16. Both must name one font, or the two pictures can't match.
            std::strcpy(lf.lfFaceName, text::Utf8ToGbk(c.face).c_str());
            const gdi::Font font(lf);
            const QString line = QString::fromStdU16String(c.text);

            // The line's own advances: each character's (a combining sequence, a letter of a
            // joined word) as the whole line lays it out, in logical units of 1/64 pixel
            // (the font engine's), given to the first UTF-16 unit of the character.
            std::vector<long long> dx;
            if (spaced) {
                QTextLayout layout(line, font.QtFont());
                layout.beginLayout();
                QTextLine l = layout.createLine();
                layout.endLayout();
                QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, line);
                qsizetype at = 0;
                for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary()) {
                    // In right-to-left text the cursor moves left as the position grows, so the
                    // difference is negative there; an advance is its size only.
                    const double advance = std::fabs(l.cursorToX(static_cast<int>(next)) - l.cursorToX(static_cast<int>(at)));
                    // The advances must be whole 64ths of a pixel. Otherwise rounding them would
                    // move letters and the comparison would fail for a reason outside the player.
                    ASSERT_NEAR(advance * kUnits, std::round(advance * kUnits), 1e-6);
                    dx.push_back(std::llround(advance * kUnits));
                    // The record wants one advance per UTF-16 unit. For an e with a combining
                    // accent these are the full advance and then 0, so nothing comes between the
                    // letter and its accent.
                    for (qsizetype k = at + 1; k < next; ++k) dx.push_back(0);
                    at = next;
                }
            }

            Emf e(w, h);
            // One logical unit is 1/64 pixel: the font height of 32 x 64 units comes out as 32
            // pixels, and whole-number advances can hold fractions of a pixel.
            e.Rec(EMR_SETWORLDTRANSFORM, WorldScale(1.0f / kUnits));
            std::string face;
            for (char16_t ch : text::Utf8ToUtf16(c.face)) face += Words({static_cast<int>(ch)});
            face.resize(64, '\0');
            e.Rec(EMR_EXTCREATEFONTINDIRECTW, Longs({2, -pixels * kUnits, 0, 0, 0, 400}) + std::string(8, '\0') + face);
            e.Rec(EMR_SELECTOBJECT, Longs({2})).Rec(EMR_SETTEXTCOLOR, Longs({kRedRef})).Rec(EMR_SETBKMODE, Longs({1}));
            std::string chars;
            for (QChar ch : line) chars += Words({ch.unicode()});
            // Rounds the text up to a multiple of four, 10 bytes to 12, so that the advances after
            // it start aligned. The character count below is taken from the line and leaves the
            // padding out.
            chars.resize((chars.size() + 3) / 4 * 4, '\0');
            const long long n = line.size();
            std::string advances;
            for (long long d : dx) advances += Longs({d});
            // The last field is the offset of the advances, right behind the padded text, or 0
            // when the record has none.
            e.Rec(EMR_EXTTEXTOUTW, Longs({0, 0, 0, 0, 1, 0, 0, x0 * kUnits, y0 * kUnits, n, 76, 0, 0, 0, 0, 0,
                                          spaced ? 76 + static_cast<long long>(chars.size()) : 0}) +
                                       chars + advances);
            Canvas canvas(w, h);
            ASSERT_TRUE(canvas.Play(e.Bytes()));

            QImage whole(w, h, QImage::Format_ARGB32);
            whole.fill(Qt::white);
            {
                QPainter p(&whole);
                p.setFont(font.QtFont());
                p.setPen(QColor(255, 0, 0));
                // The record's point is the top of the line, while Qt draws from the baseline, so
                // the ascent is added.
                p.drawText(QPointF(x0, y0 + QFontMetricsF(font.QtFont()).ascent()), line);
            }
            int differ = 0, inked = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const uint32_t want = whole.pixel(x, y) & 0xFFFFFF;
                    differ += canvas.Rgb(x, y) != want;
                    inked += want != kWhite;
                }
            EXPECT_EQ(differ, 0);
            // Keeps two blank pictures from passing as equal.
            EXPECT_GT(inked, 200);
        }
    }
}

// An underlined, struck-out line placed by advances (EMF and WMF alike) has one underline and
// one strike-out, each a row unbroken from the line's start to its end: not a piece for each
// character with gaps at the spaces, nor dashes as wide as the glyphs on text of a few
// pixels, as metafiles have it.
TEST(MetafilePlayer, APlacedLineHasOneUnderlineAndStrikeOutAlongIt)
{
    EnsureGuiApp();
    if (!gdi::FontsAvailable()) GTEST_SKIP() << "no fonts";
    const uint32_t EMR_EXTCREATEFONTINDIRECTW = 82, EMR_EXTTEXTOUTW = 84, EMR_SETTEXTCOLOR = 24, EMR_SETBKMODE = 18;
    const uint16_t META_EXTTEXTOUT = 0x0A32;
    const std::string text = "Wave a line, of it all";
    const int w = 400, h = 40, x0 = 10, y0 = 8;
    for (int pixels : {24, 3}) {
        // 16 pixels at size 24 and 2 at size 3. With 22 characters the line is 352 or 44 pixels
        // wide and fits the 400-pixel canvas.
        const int advance = std::max(2, pixels * 2 / 3);  // per character, spaces as letters
        const int width = advance * static_cast<int>(text.size());
        for (bool wmf : {false, true}) {
            SCOPED_TRACE(std::string(wmf ? "WMF" : "EMF") + " at " + std::to_string(pixels));
            std::string bytes;
            if (wmf) {
                Wmf m(0, 0, w, h);
                std::string face = "Arial";
                face.resize(32, '\0');
                // The eight setting bytes begin with italic, underline and strike-out, so the two
                // ones switch on the lines under test. The length is given because the string
                // holds zero bytes.
                m.Rec(META_CREATEFONTINDIRECT, Words({-pixels, 0, 0, 0, 400}) + std::string("\0\1\1\0\0\0\0\0", 8) + face);
                m.Rec(META_SELECTOBJECT, {0}).Rec(META_SETTEXTCOLOR, Longs({kRedRef})).Rec(META_SETBKMODE, {1});
                std::string dx;
                for (size_t i = 0; i < text.size(); ++i) dx += Words({advance});
                std::string chars = text;
                // The advances must start on a 16-bit word, so text of odd length gets a byte that
                // the count doesn't include.
                if (chars.size() % 2) chars += '\0';
                // y, x, the count and the options; with options 0 no rectangle stands before the
                // text.
                m.Rec(META_EXTTEXTOUT, Words({y0, x0, static_cast<int>(text.size()), 0}) + chars + dx);
                bytes = m.Bytes();
            } else {
                Emf e(w, h);
                std::string face;
                for (char c : std::string("Arial")) face += Words({c});
                face.resize(64, '\0');
                e.Rec(EMR_EXTCREATEFONTINDIRECTW,
                      Longs({2, -pixels, 0, 0, 0, 400}) + std::string("\0\1\1\0\0\0\0\0", 8) + face);
                e.Rec(EMR_SELECTOBJECT, Longs({2})).Rec(EMR_SETTEXTCOLOR, Longs({kRedRef})).Rec(EMR_SETBKMODE, Longs({1}));
                std::string chars, dx;
                for (char c : text) chars += Words({c});
                chars.resize((chars.size() + 3) / 4 * 4, '\0');
                for (size_t i = 0; i < text.size(); ++i) dx += Longs({advance});
                const long long n = static_cast<long long>(text.size());
                e.Rec(EMR_EXTTEXTOUTW, Longs({0, 0, 0, 0, 1, 0, 0, x0, y0, n, 76, 0, 0, 0, 0, 0,
                                              76 + static_cast<long long>(chars.size())}) +
                                           chars + dx);
                bytes = e.Bytes();
            }
            Canvas canvas(w, h);
            ASSERT_TRUE(canvas.Play(bytes));
            // Rows inked across the whole line, and rows inked along most of it.
            int whole = 0, most = 0;
            for (int y = 0; y < h; ++y) {
                int inked = 0;
                // Leaves out the first and last column, where an end may be blended, so an
                // unbroken row has width - 2 inked pixels.
                for (int x = x0 + 1; x < x0 + width - 1; ++x) inked += canvas.Rgb(x, y) != kWhite;
                whole += inked == width - 2;
                most += inked >= (width - 2) * 3 / 4;
            }
            // At 24 pixels underline and strike-out need a row each. At 3 pixels they may fall on
            // the same one, so a single row is enough.
            EXPECT_GE(whole, pixels >= 10 ? 2 : 1);
            // A row inked for three quarters of its length but not throughout is a line with gaps,
            // so the two counts must agree.
            EXPECT_EQ(most, whole);
            for (int y = 0; y < h; ++y) {
                // Neither line may run past the text: two pixels beyond its end and two before its
                // start must be white in each row.
                EXPECT_EQ(canvas.Rgb(x0 + width + 2, y), kWhite) << y;
                EXPECT_EQ(canvas.Rgb(x0 - 2, y), kWhite) << y;
            }
        }
    }
}

TEST(MetafilePlayer, EightBitTextTakesTheCodePageOfTheFontsCharacterSet)
{
    const struct {
        int charset;
        const char* face;
        std::string bytes;
        std::u16string text;
    } cases[] = {
        {0, "Arial", "caf\xE9 \xA9 \xFC", u"café © ü"},
        {134, "SimSun", "\xD6\xD0\xCE\xC4", u"中文"},
        {1, "Arial", "\xD6\xD0", u"中"},
        {204, "Arial", "\xC8\xEC\xFF", u"Имя"},
        {128, "MS Gothic", "\x93\xfa\x96\x7b", u"日本"},
        {2, "Symbol", "\xB7 p", u"• π"},
        {2, "Wingdings", "\x6C\xA7\xFC", u"●▪✔"},
    };
    for (const auto& c : cases) {
        LOGFONT f{};
        // The character set picks how the bytes are read: the same two bytes that make one Chinese
        // character here would be two letters in a Western set. For set 2 the face matters as
        // well, since Symbol and Wingdings give different signs.
        f.lfCharSet = static_cast<BYTE>(c.charset);
        std::strcpy(f.lfFaceName, c.face);
        QString chars;
        std::vector<double> adv;
        // One advance per byte: a double-byte character takes the sum of its two.
        std::vector<double> dx(c.bytes.size(), 5);
        metafile::detail::AnsiText(f, c.bytes.data(), c.bytes.size(), dx, chars, adv);
        EXPECT_EQ(chars.toStdU16String(), c.text) << c.face;
        // One advance for each UTF-16 unit that comes out, not for each byte that went in.
        ASSERT_EQ(adv.size(), static_cast<size_t>(chars.size())) << c.face;
        double sum = 0;
        for (double a : adv) sum += a;
        // No width may be lost when bytes join: the four bytes of the two Chinese characters bring
        // 20 in, and 20 must come out. Small multiples of 5 are exact in a double, so an equal
        // comparison holds.
        EXPECT_EQ(sum, 5.0 * static_cast<double>(c.bytes.size())) << c.face;
    }
}

}  // namespace test_platform_metafile_player
