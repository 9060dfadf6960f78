// Point helpers: tables of cases worked out from the formulas (rounding floor(v + 0.5),
// clockwise positive angles on the screen).
#include <gtest/gtest.h>

#include <climits>
#include <limits>

#include "player/Geometry.h"
#include "player/ZVDPlayMObjectInternal.h"

namespace test_player_geometry {

// Checks the player's point and number helpers by calling them directly, without a window.
// Ordinary cases come first, for scaling, rotation and positions relative to a segment. Then come
// the conversions from double and 64-bit values, and after them the same point helpers with huge
// or non-finite input, which rely on those conversions to saturate instead of overflowing. The
// last test covers recognising media files by name.
bool Same(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }

TEST(Geometry, ScalePoints)
{
    // Only the distance from the centre is scaled. In the first row x is 10 + 5 * 1.5 = 17.5,
    // rounded to 18, and y is 5 + 2 * 0.5 = 6.
    struct Case {
        POINT in;
        POINT centre;
        double sx, sy;
        POINT out;
    } cases[] = {
        {{15, 7}, {10, 5}, 1.5, 0.5, {18, 6}},
        {{5, 0}, {10, 0}, 0.5, 0.5, {8, 0}},  // -2.5 goes up to -2
        {{10, 10}, {10, 10}, 3.0, 3.0, {10, 10}},
        {{0, 0}, {10, 20}, 0.0, 0.0, {10, 20}},
        {{-3, -3}, {0, 0}, 0.5, 0.5, {-1, -1}},  // -1.5 goes up to -1
    };
    for (const Case& c : cases) {
        POINT p = c.in;
        ScalePoints(&p, 1, c.centre.x, c.centre.y, c.sx, c.sy);
        EXPECT_TRUE(Same(p, c.out)) << p.x << "," << p.y;
    }
    POINT untouched = {1, 1};
    // A count of 0 must leave the array alone, whatever the scale.
    ScalePoints(&untouched, 0, 0, 0, 9, 9);
    EXPECT_TRUE(Same(untouched, POINT{1, 1}));
}

TEST(Geometry, RotatePointsClockwiseOnScreen)
{
    // Screen y grows downwards, so 90 degrees takes an offset of (10, 0) to (0, 10); about the
    // centre (5, 5) that gives (5, 15). At 45 degrees both parts are 7.07 and round to 7.
    struct Case {
        POINT in;
        POINT centre;
        double degrees;
        POINT out;
    } cases[] = {
        {{10, 0}, {0, 0}, 90, {0, 10}},
        {{10, 0}, {0, 0}, 180, {-10, 0}},
        {{10, 0}, {0, 0}, -90, {0, -10}},
        {{15, 5}, {5, 5}, 90, {5, 15}},
        {{10, 0}, {0, 0}, 45, {7, 7}},
        {{5, 5}, {5, 5}, 30, {5, 5}},  // the centre stays
    };
    for (const Case& c : cases) {
        POINT p = c.in;
        EXPECT_EQ(RotatePoints(&p, 1, c.centre.x, c.centre.y, c.degrees), 1);
        EXPECT_TRUE(Same(p, c.out)) << c.degrees << ": " << p.x << "," << p.y;
    }
    POINT pts[3] = {{1, 0}, {2, 0}, {3, 0}};
    EXPECT_EQ(RotatePoints(pts, 3, 0, 0, 90), 3);
    EXPECT_TRUE(Same(pts[2], POINT{0, 3}));
    // The return value is the count as passed in, even a negative one.
    EXPECT_EQ(RotatePoints(pts, -1, 0, 0, 90), -1);
}

TEST(Geometry, PerpendicularPointsAndSegmentFrame)
{
    POINT o1, o2;
    // Both results lie at the given distance from the segment's first point: o1 to the left of its
    // direction as seen on the screen, o2 to the right.
    GetPerpendicularPoints({0, 0}, {10, 0}, &o1, &o2, 3);
    EXPECT_TRUE(Same(o1, POINT{0, -3}));
    EXPECT_TRUE(Same(o2, POINT{0, 3}));
    GetPerpendicularPoints({5, 5}, {5, 15}, &o1, &o2, 2);  // pointing down
    EXPECT_TRUE(Same(o1, POINT{7, 5}));
    EXPECT_TRUE(Same(o2, POINT{3, 5}));
    // A segment of no length has no direction, so both outputs fall on the point itself.
    GetPerpendicularPoints({4, 4}, {4, 4}, &o1, &o2, 3);
    EXPECT_TRUE(Same(o1, POINT{4, 4}));
    EXPECT_TRUE(Same(o2, POINT{4, 4}));

    // The result's x is the distance along the segment and its y the distance to the right of it,
    // negative on the left.
    EXPECT_TRUE(Same(ToSegmentFrame({0, 0}, {10, 0}, {4, 5}), POINT{4, 5}));
    EXPECT_TRUE(Same(ToSegmentFrame({0, 0}, {10, 0}, {4, -5}), POINT{4, -5}));
    EXPECT_TRUE(Same(ToSegmentFrame({0, 0}, {0, 10}, {-2, 3}), POINT{3, 2}));  // right of a downward segment is -x
    // With no direction to measure by, the point comes back unchanged, not even made relative to
    // the start.
    EXPECT_TRUE(Same(ToSegmentFrame({1, 1}, {1, 1}, {7, 8}), POINT{7, 8}));
}

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(Geometry, NumbersFromWorksSaturateAtTheIntRange)
{
    // NaN becomes 0 and values out of range stop at the nearer limit. Near the limit the two ways
    // differ: 2147483646.6 truncates to 2147483646 but rounds up to INT_MAX.
    struct Case {
        double v;
        long long trunc, round;
    } cases[] = {
        {kNaN, 0, 0},
        {kInf, INT_MAX, INT_MAX},
        {-kInf, INT_MIN, INT_MIN},
        {1e300, INT_MAX, INT_MAX},
        {-1e300, INT_MIN, INT_MIN},
        {2147483647.0, INT_MAX, INT_MAX},
        {2147483646.6, 2147483646, INT_MAX},
        {2147483648.0, INT_MAX, INT_MAX},
        {-2147483648.0, INT_MIN, INT_MIN},
        {-2147483648.6, INT_MIN, INT_MIN},
        {-2147483647.5, -2147483647, -2147483647},
        {2.5, 2, 3},
        {-2.5, -2, -2},
        {-0.4, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(playm::Trunc(c.v), c.trunc);
        EXPECT_EQ(playm::Round(c.v), c.round);
        // ToInt has to agree with Trunc, not with Round.
        EXPECT_EQ(playm::ToInt(c.v), c.trunc);
    }
    const struct {
        long long v;
        LONG saturated, clamped;  // clamped to 1 << 28
    } sums[] = {
        {INT_MAX + 1LL, INT_MAX, 1 << 28},
        {INT_MIN - 1LL, INT_MIN, -(1 << 28)},
        {LLONG_MAX, INT_MAX, 1 << 28},
        {LLONG_MIN, INT_MIN, -(1 << 28)},
        {-5, -5, -5},
    };
    for (const auto& c : sums) {
        EXPECT_EQ(playm::Saturate(c.v), c.saturated) << c.v;
        EXPECT_EQ(playm::Clamp(c.v, 1LL << 28), c.clamped) << c.v;
    }
    // It is the sum that saturates, not the offset: INT_MIN + 4294967295 is exactly INT_MAX, and
    // INT_MAX - 3e9 is -852516353, though neither offset fits an int. A NaN offset adds nothing.
    const struct {
        long long base;
        double offset;
        LONG sum;
    } added[] = {
        {INT_MIN, 4294967295.0, INT_MAX},
        {INT_MIN, 5e9, INT_MAX},
        {INT_MAX, -3e9, -852516353},
        {INT_MAX, -1e300, INT_MIN},
        {7, kNaN, 7},
        {7, -kInf, INT_MIN},
        {-3, 2.5, 0},
        {-3, -2.5, -5},
    };
    for (const auto& c : added) EXPECT_EQ(playm::AddRounded(c.base, c.offset), c.sum) << c.base << " + " << c.offset;
}

TEST(Geometry, PointsSaturateWhateverTheScaleOrAngle)
{
    // Differences between far points need more than 32 bits. In the last row x is INT_MIN -
    // INT_MAX = -4294967295 from the centre, and scaling by 1 must still return the same point.
    struct Case {
        POINT in;
        POINT centre;
        double sx, sy;
        POINT out;
    } scales[] = {
        {{10, 10}, {0, 0}, 1e300, -1e300, {INT_MAX, INT_MIN}},
        {{10, 10}, {3, 4}, kNaN, kInf, {3, INT_MAX}},
        {{0, 0}, {INT_MAX, INT_MIN}, 3, 3, {INT_MIN, INT_MAX}},
        {{INT_MIN, INT_MAX}, {INT_MAX, INT_MIN}, 1, 1, {INT_MIN, INT_MAX}},
    };
    for (const Case& c : scales) {
        POINT p = c.in;
        ScalePoints(&p, 1, c.centre.x, c.centre.y, c.sx, c.sy);
        EXPECT_TRUE(Same(p, c.out)) << c.sx << ": " << p.x << "," << p.y;
    }

    POINT far[3] = {{INT_MAX, 0}, {INT_MAX, 0}, {INT_MAX, 0}};
    // The point lies 4294967295 to the right of its centre. Half a turn puts it far past INT_MIN,
    // where it stops; angle 0 brings it back exactly, and a NaN angle collapses it onto the
    // centre.
    RotatePoints(&far[0], 1, INT_MIN, 0, 180);
    RotatePoints(&far[1], 1, INT_MIN, 0, 0);
    RotatePoints(&far[2], 1, INT_MIN, 7, kNaN);
    EXPECT_EQ(far[0].x, INT_MIN);  // y: the angle's rounding, some pixels at this distance
    EXPECT_TRUE(Same(far[1], POINT{INT_MAX, 0}));
    EXPECT_TRUE(Same(far[2], POINT{INT_MIN, 7}));

    POINT o1, o2;
    // On the left y would be -10 - INT_MAX, below the range, and stops at INT_MIN; on the right
    // -10 + INT_MAX still fits.
    GetPerpendicularPoints({INT_MIN, -10}, {INT_MAX, -10}, &o1, &o2, INT_MAX);
    EXPECT_TRUE(Same(o1, POINT{INT_MIN, INT_MIN}));
    EXPECT_TRUE(Same(o2, POINT{INT_MIN, INT_MAX - 10}));
    EXPECT_TRUE(Same(ToSegmentFrame({INT_MIN, 0}, {INT_MAX, 0}, {INT_MAX, INT_MIN}), POINT{INT_MAX, INT_MIN}));
}

TEST(Geometry, WindowsMediaFiles)
{
    EXPECT_EQ(IsWindowsMediaFile("C:\\Movies\\Clip.WMV"), 1);
    // The extension is searched for anywhere in the path, so a folder named x.wmvideo makes an mp3
    // match.
    EXPECT_EQ(IsWindowsMediaFile("/x.wmvideo/a.mp3"), 1);
    EXPECT_EQ(IsWindowsMediaFile("a.ASF"), 1);
    EXPECT_EQ(IsWindowsMediaFile("song.wma"), 1);
    EXPECT_EQ(IsWindowsMediaFile("a.mp3"), 0);
    EXPECT_EQ(IsWindowsMediaFile(nullptr), 0);
    // With the extension this is 260 characters, which is refused; the 259 of the next check are
    // still accepted.
    std::string longPath(256, 'a');
    EXPECT_EQ(IsWindowsMediaFile((longPath + ".wma").c_str()), 0);
    EXPECT_EQ(IsWindowsMediaFile((std::string(255, 'a') + ".wma").c_str()), 1);
    // A double-byte character whose trail byte is 'W' is not lowered into "w".
    EXPECT_EQ(IsWindowsMediaFile("\x81W.\x81Wma"), 0);
}

}  // namespace test_player_geometry
