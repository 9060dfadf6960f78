// Point helpers: tables of cases worked out from the formulas (rounding floor(v + 0.5),
// clockwise positive angles on the screen).
#include <gtest/gtest.h>

#include "player/Geometry.h"

namespace {

bool Same(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }

TEST(Geometry, ScalePoints)
{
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
    ScalePoints(&untouched, 0, 0, 0, 9, 9);
    EXPECT_TRUE(Same(untouched, POINT{1, 1}));
}

TEST(Geometry, RotatePointsClockwiseOnScreen)
{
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
    EXPECT_EQ(RotatePoints(pts, -1, 0, 0, 90), -1);
}

TEST(Geometry, PerpendicularPointsAndSegmentFrame)
{
    POINT o1, o2;
    GetPerpendicularPoints({0, 0}, {10, 0}, &o1, &o2, 3);
    EXPECT_TRUE(Same(o1, POINT{0, -3}));
    EXPECT_TRUE(Same(o2, POINT{0, 3}));
    GetPerpendicularPoints({5, 5}, {5, 15}, &o1, &o2, 2);  // pointing down
    EXPECT_TRUE(Same(o1, POINT{7, 5}));
    EXPECT_TRUE(Same(o2, POINT{3, 5}));
    GetPerpendicularPoints({4, 4}, {4, 4}, &o1, &o2, 3);
    EXPECT_TRUE(Same(o1, POINT{4, 4}));
    EXPECT_TRUE(Same(o2, POINT{4, 4}));

    EXPECT_TRUE(Same(ToSegmentFrame({0, 0}, {10, 0}, {4, 5}), POINT{4, 5}));
    EXPECT_TRUE(Same(ToSegmentFrame({0, 0}, {10, 0}, {4, -5}), POINT{4, -5}));
    EXPECT_TRUE(Same(ToSegmentFrame({0, 0}, {0, 10}, {-2, 3}), POINT{3, 2}));  // right of a downward segment is -x
    EXPECT_TRUE(Same(ToSegmentFrame({1, 1}, {1, 1}, {7, 8}), POINT{7, 8}));
}

TEST(Geometry, WindowsMediaFiles)
{
    EXPECT_EQ(IsWindowsMediaFile("C:\\Movies\\Clip.WMV"), 1);
    EXPECT_EQ(IsWindowsMediaFile("/x.wmvideo/a.mp3"), 1);
    EXPECT_EQ(IsWindowsMediaFile("a.ASF"), 1);
    EXPECT_EQ(IsWindowsMediaFile("song.wma"), 1);
    EXPECT_EQ(IsWindowsMediaFile("a.mp3"), 0);
    EXPECT_EQ(IsWindowsMediaFile(nullptr), 0);
    std::string longPath(256, 'a');
    EXPECT_EQ(IsWindowsMediaFile((longPath + ".wma").c_str()), 0);
    EXPECT_EQ(IsWindowsMediaFile((std::string(255, 'a') + ".wma").c_str()), 1);
    // A double-byte character whose trail byte is 'W' is not lowered into "w".
    EXPECT_EQ(IsWindowsMediaFile("\x81W.\x81Wma"), 0);
}

}  // namespace
