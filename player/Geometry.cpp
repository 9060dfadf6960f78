/*
 * Does integer point geometry on segments and on point arrays changed in place, and tests file
 * names for Windows Media extensions. Coordinate differences are taken in 64 bits, so points at
 * opposite ends of the int range do not overflow; the maths then runs in double and returns to int
 * through the playm helpers. The functions share no changing state.
 */
#include "player/Geometry.h"

#include <cmath>
#include <cstring>
#include <string>

#include "platform/text/codepage.h"
#include "player/ZVDPlayMObjectInternal.h"

namespace {

constexpr double kDegToRadRotate = 0.017453292500000002;
// Reciprocal of the factor above to within rounding, so a turn by 0 degrees gives back the same
// angle; change the two together.
constexpr double kRadToDeg = 57.29577957855229;

// Squares are summed in 64 bits while they fit (sides below 2^31), so lengths stay exact;
// a segment across the whole int range is measured in double.
double Length(long long dx, long long dy)
{
    // The bounds are strict because two sides of 2^31 would sum to 2^63, one more than a signed
    // 64-bit value holds.
    const long long limit = 1LL << 31;
    if (dx > -limit && dx < limit && dy > -limit && dy < limit) return std::sqrt(static_cast<double>(dx * dx + dy * dy));
    return std::hypot(static_cast<double>(dx), static_cast<double>(dy));
}

}  // namespace

void GetPerpendicularPoints(POINT a, POINT b, POINT* out1, POINT* out2, int d)
{
    long long dx = static_cast<long long>(b.x) - a.x;
    long long dy = static_cast<long long>(b.y) - a.y;
    double len = Length(dx, dy);
    if (len <= 1e-10) {
        if (out1) *out1 = a;
        if (out2) *out2 = a;
        return;
    }
    double k = 1.0 / len;
    // The offset is the segment's direction turned a quarter and scaled to d: a (0,0), b (10,0), d
    // 5 give (0,-5) and (0,5). A negative d swaps the two.
    const long long ox = playm::Round(static_cast<double>(dy) * d * k);
    const long long oy = playm::Round(static_cast<double>(dx) * d * k);
    if (out1) *out1 = POINT{playm::Saturate(a.x + ox), playm::Saturate(a.y - oy)};
    if (out2) *out2 = POINT{playm::Saturate(a.x - ox), playm::Saturate(a.y + oy)};
}

POINT ToSegmentFrame(POINT a, POINT b, POINT p)
{
    long long dx = static_cast<long long>(b.x) - a.x;
    long long dy = static_cast<long long>(b.y) - a.y;
    double len = Length(dx, dy);
    if (len <= 1e-9) return p;
    double ex = static_cast<double>(dx) * (1.0 / len);
    double ey = static_cast<double>(static_cast<long long>(a.y) - b.y) * (1.0 / len);
    double px = static_cast<double>(static_cast<long long>(p.x) - a.x);
    double py = static_cast<double>(static_cast<long long>(p.y) - a.y);
    // The result is the distance along a to b, then the distance across it: a (10,10), b (10,20),
    // p (7,15) give (5,3).
    return POINT{playm::ToInt(std::floor(px * ex + 0.5 - py * ey)), playm::ToInt(std::floor(px * ey + py * ex + 0.5))};
}

int IsWindowsMediaFile(const char* path)
{
    if (!path) return 0;
    std::string buffer(path, strnlen(path, 259));
    text::MakeLower(buffer);
    // A match anywhere in the lowered copy counts, not just at its end.
    for (const char* ext : {".asf", ".wma", ".wmv"})
        if (buffer.find(ext) != std::string::npos) return 1;
    return 0;
}

int RotatePoints(POINT* points, int n, int cx, int cy, double degrees)
{
    for (int i = 0; i < n; ++i) {
        // Both differences are taken before either coordinate is overwritten.
        long long dx = static_cast<long long>(points[i].x) - cx;
        long long dy = static_cast<long long>(points[i].y) - cy;
        if (dx == 0 && dy == 0) continue;
        double r = Length(dx, dy);
        double theta = (std::atan2(static_cast<double>(dy), static_cast<double>(dx)) * kRadToDeg + degrees) * kDegToRadRotate;
        points[i].y = playm::AddRounded(cy, std::sin(theta) * r);
        points[i].x = playm::AddRounded(cx, std::cos(theta) * r);
    }
    return n;
}

void ScalePoints(POINT* points, int n, int cx, int cy, double sx, double sy)
{
    for (int i = 0; i < n; ++i) {
        // The centre stays put: x 30 about 10 with factor 1.5 becomes 40.
        points[i].x = playm::AddRounded(cx, sx * static_cast<double>(static_cast<long long>(points[i].x) - cx));
        points[i].y = playm::AddRounded(cy, sy * static_cast<double>(static_cast<long long>(points[i].y) - cy));
    }
}
