#include "player/Geometry.h"

#include <cmath>
#include <cstring>
#include <string>

#include "platform/text/codepage.h"

namespace {

constexpr double kDegToRadRotate = 0.017453292500000002;
constexpr double kRadToDeg = 57.29577957855229;

LONG Round(double v) { return static_cast<LONG>(std::floor(v + 0.5)); }

// Squares are summed in 64 bits, so long segments do not overflow.
double Length(long long dx, long long dy) { return std::sqrt(static_cast<double>(dx * dx + dy * dy)); }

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
    LONG ox = Round(static_cast<double>(dy * d) * k);
    LONG oy = Round(static_cast<double>(dx * d) * k);
    if (out1) *out1 = POINT{a.x + ox, a.y - oy};
    if (out2) *out2 = POINT{a.x - ox, a.y + oy};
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
    LONG u = static_cast<LONG>(std::floor(px * ex + 0.5 - py * ey));
    LONG v = static_cast<LONG>(std::floor(px * ey + py * ex + 0.5));
    return POINT{u, v};
}

int IsWindowsMediaFile(const char* path)
{
    if (!path) return 0;
    std::string buffer(path, strnlen(path, 259));
    text::MakeLower(buffer);
    for (const char* ext : {".asf", ".wma", ".wmv"})
        if (buffer.find(ext) != std::string::npos) return 1;
    return 0;
}

int RotatePoints(POINT* points, int n, int cx, int cy, double degrees)
{
    for (int i = 0; i < n; ++i) {
        long long dx = static_cast<long long>(points[i].x) - cx;
        long long dy = static_cast<long long>(points[i].y) - cy;
        if (dx == 0 && dy == 0) continue;
        double r = Length(dx, dy);
        double theta = (std::atan2(static_cast<double>(dy), static_cast<double>(dx)) * kRadToDeg + degrees) * kDegToRadRotate;
        points[i].y = Round(std::sin(theta) * r) + cy;
        points[i].x = Round(std::cos(theta) * r) + cx;
    }
    return n;
}

void ScalePoints(POINT* points, int n, int cx, int cy, double sx, double sy)
{
    for (int i = 0; i < n; ++i) {
        points[i].x = cx + Round(sx * static_cast<double>(static_cast<long long>(points[i].x) - cx));
        points[i].y = cy + Round(sy * static_cast<double>(static_cast<long long>(points[i].y) - cy));
    }
}
