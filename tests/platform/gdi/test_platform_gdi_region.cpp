// Regions hold the platform's behaviour: CombineRgn's result codes, normalised and
// exclusive rectangles, the banded RGNDATA list and its round trip through ExtCreateRegion.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gdi/region.h"

namespace test_platform_gdi_region {

// Checks regions without a DC: tests build them from rectangles, polygons or raw data, combine
// them, then judge the outcome by result code, bounding box, point tests, EqualRgn or the exact
// rectangle list. Rgn owns one handle and deletes it at scope end, and converts to HRGN so that it
// can be passed straight to the calls. Rects and Same serve the checks on exact rectangles.
struct Rgn {
    HRGN h;
    // Takes over a handle made elsewhere, which the caller must not delete; it may be null, and
    // tests that expect a region check h first.
    explicit Rgn(HRGN handle) : h(handle) {}
    Rgn(int l, int t, int r, int b) : h(CreateRectRgn(l, t, r, b)) {}
    ~Rgn() { DeleteObject(h); }
    operator HRGN() const { return h; }
};

// Asks for the size with no buffer, fetches the data into a buffer of that size, then copies out
// as many rectangles as the header counts. An empty region gives an empty vector.
std::vector<RECT> Rects(HRGN rgn)
{
    const DWORD size = GetRegionData(rgn, 0, nullptr);
    std::vector<char> buffer(size);
    RGNDATA* data = reinterpret_cast<RGNDATA*>(buffer.data());
    EXPECT_EQ(size, GetRegionData(rgn, size, data));
    std::vector<RECT> out(data->rdh.nCount);
    std::memcpy(out.data(), data->Buffer, out.size() * sizeof(RECT));
    return out;
}

bool Same(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(Region, CombineRgnResultCodes)
{
    // Right and bottom edges are exclusive, which decides the touching cases: {0,0,10,10} ends at
    // x = 9 and {10,0,20,10} starts at 10, so AND is empty while OR is the single rectangle 0..20.
    // COMPLEXREGION means that more than one rectangle is needed.
    struct Case {
        const char* what;
        RECT a, b;
        int mode;
        int expected;
    } cases[] = {
        {"and of overlapping", {0, 0, 10, 10}, {5, 5, 15, 15}, RGN_AND, SIMPLEREGION},
        {"and of disjoint", {0, 0, 10, 10}, {20, 20, 30, 30}, RGN_AND, NULLREGION},
        {"and of touching edges", {0, 0, 10, 10}, {10, 0, 20, 10}, RGN_AND, NULLREGION},
        {"or of side by side merges", {0, 0, 10, 10}, {10, 0, 20, 10}, RGN_OR, SIMPLEREGION},
        {"or of stacked merges", {0, 0, 10, 10}, {0, 10, 10, 20}, RGN_OR, SIMPLEREGION},
        {"or of overlapping", {0, 0, 10, 10}, {5, 5, 15, 15}, RGN_OR, COMPLEXREGION},
        {"or of two empties", {0, 0, 0, 0}, {5, 5, 5, 9}, RGN_OR, NULLREGION},
        {"xor of equal", {0, 0, 10, 10}, {0, 0, 10, 10}, RGN_XOR, NULLREGION},
        {"xor of overlapping", {0, 0, 10, 10}, {5, 5, 15, 15}, RGN_XOR, COMPLEXREGION},
        {"diff leaving a strip", {0, 0, 10, 10}, {5, 0, 15, 10}, RGN_DIFF, SIMPLEREGION},
        {"diff of a hole", {0, 0, 10, 10}, {3, 3, 6, 6}, RGN_DIFF, COMPLEXREGION},
        {"diff of a cover", {2, 2, 8, 8}, {0, 0, 10, 10}, RGN_DIFF, NULLREGION},
        {"copy", {1, 2, 3, 4}, {0, 0, 0, 0}, RGN_COPY, SIMPLEREGION},
        {"copy of empty", {0, 0, 0, 0}, {0, 0, 10, 10}, RGN_COPY, NULLREGION},
    };
    for (const Case& c : cases) {
        // The destination must already be a region, since CombineRgn replaces its contents and
        // does not create a handle; d starts empty for that.
        Rgn a(c.a.left, c.a.top, c.a.right, c.a.bottom), b(c.b.left, c.b.top, c.b.right, c.b.bottom), d(0, 0, 0, 0);
        EXPECT_EQ(c.expected, CombineRgn(d, a, b, c.mode)) << c.what;
    }
}

TEST(Region, CombineRgnFailures)
{
    Rgn a(0, 0, 10, 10), d(0, 0, 0, 0);
    // The modes run from RGN_AND, 1, to RGN_COPY, 5, so 0 and 6 are the nearest values outside.
    EXPECT_EQ(ERROR, CombineRgn(d, a, a, 0));
    EXPECT_EQ(ERROR, CombineRgn(d, a, a, 6));
    EXPECT_EQ(ERROR, CombineRgn(d, a, nullptr, RGN_OR));
    EXPECT_EQ(ERROR, CombineRgn(nullptr, a, a, RGN_OR));
    // RGN_COPY never looks at the second source.
    EXPECT_EQ(SIMPLEREGION, CombineRgn(d, a, nullptr, RGN_COPY));
    // A deleted handle has to be recognised as such: as a source, as the region to move and on a
    // second delete.
    HRGN gone = CreateRectRgn(0, 0, 1, 1);
    ASSERT_TRUE(DeleteObject(gone));
    EXPECT_EQ(ERROR, CombineRgn(d, a, gone, RGN_OR));
    EXPECT_EQ(ERROR, OffsetRgn(gone, 1, 1));
    EXPECT_FALSE(DeleteObject(gone));
}

TEST(Region, DestinationMayBeASource)
{
    Rgn a(0, 0, 10, 10), b(5, 0, 20, 10);
    // The sources must be read in full before the destination changes; 0..10 joined with 5..20
    // gives 0..20.
    EXPECT_EQ(SIMPLEREGION, CombineRgn(a, a, b, RGN_OR));
    RECT box;
    EXPECT_EQ(SIMPLEREGION, GetRgnBox(a, &box));
    EXPECT_TRUE(Same(RECT{0, 0, 20, 10}, box));
    // All three arguments are one region, and subtracting it from itself leaves nothing.
    EXPECT_EQ(NULLREGION, CombineRgn(b, b, b, RGN_DIFF));
}

TEST(Region, RectanglesAreNormalisedAndExclusive)
{
    Rgn r(10, 20, 0, 5);  // reversed corners
    RECT box;
    EXPECT_EQ(SIMPLEREGION, GetRgnBox(r, &box));
    EXPECT_TRUE(Same(RECT{0, 5, 10, 20}, box));
    EXPECT_TRUE(PtInRegion(r, 0, 5));
    EXPECT_TRUE(PtInRegion(r, 9, 19));
    EXPECT_FALSE(PtInRegion(r, 10, 19));
    EXPECT_FALSE(PtInRegion(r, 9, 20));

    EXPECT_TRUE(SetRectRgn(r, 7, 7, 7, 30));  // zero width
    // An empty region keeps no trace of where it was: the box is all zeros, not {7, 7, 7, 30}.
    EXPECT_EQ(NULLREGION, GetRgnBox(r, &box));
    EXPECT_TRUE(Same(RECT{0, 0, 0, 0}, box));

    RECT src{3, 4, 1, 2};
    Rgn ind(CreateRectRgnIndirect(&src));
    EXPECT_EQ(SIMPLEREGION, GetRgnBox(ind, &box));
    EXPECT_TRUE(Same(RECT{1, 2, 3, 4}, box));
}

TEST(Region, OffsetTestsAndEquality)
{
    Rgn a(0, 0, 10, 10), hole(3, 3, 6, 6);
    ASSERT_EQ(COMPLEXREGION, CombineRgn(a, a, hole, RGN_DIFF));
    // OffsetRgn returns the kind of region, not a plain success flag. The hole moves from 3..5 to
    // x 103..105 and y -47..-45, so (104,-46) lies inside it.
    EXPECT_EQ(COMPLEXREGION, OffsetRgn(a, 100, -50));
    EXPECT_TRUE(PtInRegion(a, 100, -50));
    EXPECT_FALSE(PtInRegion(a, 104, -46));

    // inHole is the single pixel (104,-46). across reaches x = 107, past the hole's last column
    // 105, and reversed is the same rectangle with its corners swapped.
    RECT inHole{104, -46, 105, -45}, across{104, -46, 108, -45}, reversed{108, -45, 104, -46};
    EXPECT_FALSE(RectInRegion(a, &inHole));
    EXPECT_TRUE(RectInRegion(a, &across));
    EXPECT_TRUE(RectInRegion(a, &reversed));

    // Builds the same shape directly at its moved place, so equality depends on the area covered
    // and not on how it was made.
    Rgn b(100, -50, 110, -40), hole2(103, -47, 106, -44);
    CombineRgn(b, b, hole2, RGN_DIFF);
    EXPECT_TRUE(EqualRgn(a, b));
    OffsetRgn(b, 1, 0);
    EXPECT_FALSE(EqualRgn(a, b));
    // Empty regions are equal wherever their rectangles were given.
    Rgn e1(0, 0, 0, 0), e2(5, 5, 5, 5);
    EXPECT_TRUE(EqualRgn(e1, e2));
}

TEST(Region, RegionDataIsBandedRectangles)
{
    // A plus sign: three bands, the middle one wide.
    Rgn plus(4, 0, 6, 10), bar(0, 4, 10, 6);
    ASSERT_EQ(COMPLEXREGION, CombineRgn(plus, plus, bar, RGN_OR));

    const DWORD needed = GetRegionData(plus, 0, nullptr);
    EXPECT_EQ(sizeof(RGNDATAHEADER) + 3 * sizeof(RECT), needed);
    // A buffer that is too small gets nothing written and the size comes back.
    std::vector<char> small(needed - 1, 0x5A);
    EXPECT_EQ(needed, GetRegionData(plus, needed - 1, reinterpret_cast<RGNDATA*>(small.data())));
    // The size field opens the header, so even a partly written header would disturb this byte.
    EXPECT_EQ(0x5A, small[0]);

    std::vector<char> buffer(needed);
    RGNDATA* data = reinterpret_cast<RGNDATA*>(buffer.data());
    ASSERT_EQ(needed, GetRegionData(plus, needed, data));
    EXPECT_EQ(sizeof(RGNDATAHEADER), data->rdh.dwSize);
    EXPECT_EQ(static_cast<DWORD>(RDH_RECTANGLES), data->rdh.iType);
    EXPECT_EQ(3u, data->rdh.nCount);
    // nRgnSize counts the rectangles alone, without the header.
    EXPECT_EQ(3 * sizeof(RECT), data->rdh.nRgnSize);
    EXPECT_TRUE(Same(RECT{0, 0, 10, 10}, data->rdh.rcBound));
    const std::vector<RECT> rects = Rects(plus);
    ASSERT_EQ(3u, rects.size());
    // Bands come from top to bottom and split where the row's extent changes, here at y = 4 and y
    // = 6.
    EXPECT_TRUE(Same(RECT{4, 0, 6, 4}, rects[0]));
    EXPECT_TRUE(Same(RECT{0, 4, 10, 6}, rects[1]));
    EXPECT_TRUE(Same(RECT{4, 6, 6, 10}, rects[2]));

    Rgn empty(0, 0, 0, 0);
    // An empty region still has a header with no rectangles, which tells it apart from the 0
    // returned for a bad handle.
    EXPECT_EQ(sizeof(RGNDATAHEADER), GetRegionData(empty, 0, nullptr));
    EXPECT_EQ(0u, GetRegionData(nullptr, 0, nullptr));
}

TEST(Region, ExtCreateRegionRoundTrip)
{
    // A ring with a second, separate piece: several bands with several rectangles.
    Rgn ring(0, 0, 30, 30), inner(10, 10, 20, 20), extra(40, 5, 50, 25);
    // The bands start at y 0, 5, 10, 20 and 25 and hold 1, 2, 3, 2 and 1 rectangles, 9 in all; the
    // middle one has both sides of the ring and the extra piece.
    CombineRgn(ring, ring, inner, RGN_DIFF);
    CombineRgn(ring, ring, extra, RGN_OR);

    const DWORD size = GetRegionData(ring, 0, nullptr);
    std::vector<char> buffer(size);
    GetRegionData(ring, size, reinterpret_cast<RGNDATA*>(buffer.data()));
    Rgn copy(ExtCreateRegion(nullptr, size, reinterpret_cast<RGNDATA*>(buffer.data())));
    ASSERT_NE(nullptr, copy.h);
    EXPECT_TRUE(EqualRgn(ring, copy));
    const std::vector<RECT> a = Rects(ring), b = Rects(copy);
    ASSERT_EQ(a.size(), b.size());
    // Beyond equal area, the list itself must come back in the same order and with the same
    // splits.
    for (size_t i = 0; i < a.size(); ++i) EXPECT_TRUE(Same(a[i], b[i])) << i;

    // A translating transform moves every rectangle.
    XFORM shift{1, 0, 0, 1, 5, 7};
    Rgn moved(ExtCreateRegion(&shift, size, reinterpret_cast<RGNDATA*>(buffer.data())));
    // Moves the copy only now, after the comparisons that needed it in place.
    OffsetRgn(copy, 5, 7);
    EXPECT_TRUE(EqualRgn(copy, moved));
}

TEST(Region, ExtCreateRegionAcceptsUnbandedAndRefusesMalformedData)
{
    // Lays the rectangles directly behind the header, as RGNDATA does with its Buffer.
    struct {
        RGNDATAHEADER rdh;
        RECT rects[3];
    } data{};
    // The bounding box is left at zeros, yet the region comes out whole, so its extent has to come
    // from the rectangles.
    data.rdh = RGNDATAHEADER{sizeof(RGNDATAHEADER), RDH_RECTANGLES, 3, 3 * sizeof(RECT), RECT{0, 0, 0, 0}};
    data.rects[0] = RECT{5, 5, 15, 15};  // overlapping, out of order, one empty
    data.rects[1] = RECT{0, 0, 10, 10};
    // Left is beyond right: here that counts as empty and is dropped, whereas CreateRectRgn would
    // swap the corners.
    data.rects[2] = RECT{50, 50, 40, 60};
    const RGNDATA* rd = reinterpret_cast<const RGNDATA*>(&data);
    Rgn made(ExtCreateRegion(nullptr, sizeof data, rd));
    ASSERT_NE(nullptr, made.h);
    Rgn expected(0, 0, 10, 10), second(5, 5, 15, 15);
    CombineRgn(expected, expected, second, RGN_OR);
    EXPECT_TRUE(EqualRgn(expected, made));

    // Counts beyond the buffer, a wrong header size or type, or no data give no region.
    EXPECT_EQ(nullptr, ExtCreateRegion(nullptr, sizeof data - 1, rd));
    EXPECT_EQ(nullptr, ExtCreateRegion(nullptr, sizeof(RGNDATAHEADER) - 1, rd));
    EXPECT_EQ(nullptr, ExtCreateRegion(nullptr, sizeof data, nullptr));
    // The byte size of this many rectangles does not fit in 32 bits, and must not wrap round to
    // one that seems to fit.
    data.rdh.nCount = 0xFFFFFFFFu;
    EXPECT_EQ(nullptr, ExtCreateRegion(nullptr, sizeof data, rd));
    // Each field is put right again before the next is spoiled, so every refusal has a single
    // cause.
    data.rdh.nCount = 3;
    data.rdh.iType = 2;
    EXPECT_EQ(nullptr, ExtCreateRegion(nullptr, sizeof data, rd));
    data.rdh.iType = RDH_RECTANGLES;
    data.rdh.dwSize = 40;
    EXPECT_EQ(nullptr, ExtCreateRegion(nullptr, sizeof data, rd));
}

TEST(Region, PolygonEllipseAndRoundRegions)
{
    const POINT tri[] = {{0, 0}, {20, 0}, {0, 20}};
    Rgn t(CreatePolygonRgn(tri, 3, ALTERNATE));
    EXPECT_TRUE(PtInRegion(t, 0, 0));
    EXPECT_TRUE(PtInRegion(t, 5, 5));
    // The slanted side is x + y = 20: (5,5) lies inside it and (15,15) beyond.
    EXPECT_FALSE(PtInRegion(t, 15, 15));
    EXPECT_FALSE(PtInRegion(t, 20, 0));  // right edge out
    const POINT square[] = {{2, 3}, {12, 3}, {12, 9}, {2, 9}};
    Rgn s(CreatePolygonRgn(square, 4, WINDING));
    Rgn r(2, 3, 12, 9);
    // A polygon leaves out its right and bottom edges just as a rectangle does, so the same
    // corners give equal regions.
    EXPECT_TRUE(EqualRgn(s, r));
    EXPECT_EQ(nullptr, CreatePolygonRgn(square, 4, 7));

    Rgn e(CreateEllipticRgn(0, 0, 40, 20));
    RECT box;
    EXPECT_EQ(COMPLEXREGION, GetRgnBox(e, &box));
    EXPECT_TRUE(Same(RECT{0, 0, 40, 20}, box));
    EXPECT_TRUE(PtInRegion(e, 20, 10));
    EXPECT_FALSE(PtInRegion(e, 1, 1));
    // The box covers x 0..39 and y 0..19, so a half turn takes (x, y) to (39 - x, 19 - y) and must
    // not change the answer.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) EXPECT_EQ(PtInRegion(e, x, y), PtInRegion(e, 39 - x, 19 - y)) << x << "," << y;

    Rgn rr(CreateRoundRectRgn(0, 0, 30, 30, 10, 10));
    // The corner ellipse is 10 by 10 with its centre at (5,5); (0,0) is about 7 from it, beyond
    // the radius of 5.
    EXPECT_FALSE(PtInRegion(rr, 0, 0));
    EXPECT_TRUE(PtInRegion(rr, 15, 0));
    EXPECT_TRUE(PtInRegion(rr, 5, 5));
}

// A polygon cut to a rectangle is the whole polygon's region intersected with it.
TEST(Region, PolygonWithinARectangleIsTheIntersection)
{
    // A thin strip from about (100,100) to about (20000,-20000), of which only the rows from 0 to
    // about 103 can fall in the view.
    const POINT band[] = {{95, 103}, {105, 97}, {20005, -19997}, {19995, -20003}};
    const RECT view{0, 0, 400, 300};
    Rgn whole(CreatePolygonRgn(band, 4, WINDING));
    Rgn cut(CreatePolygonRgnWithin(band, 4, WINDING, view));
    Rgn expected(0, 0, 400, 300);
    CombineRgn(expected, expected, whole, RGN_AND);
    EXPECT_TRUE(EqualRgn(cut, expected));
    RECT box;
    GetRgnBox(cut, &box);
    EXPECT_GE(box.top, 0);
    EXPECT_LE(box.right, 400);
    // This rectangle lies left of and below the whole strip; the result is an empty region, not a
    // failure.
    Rgn outside(CreatePolygonRgnWithin(band, 4, WINDING, RECT{-50, 200, -10, 300}));
    EXPECT_EQ(NULLREGION, GetRgnBox(outside, &box));
}

}  // namespace test_platform_gdi_region
