/*
 * Draws a triangle or a single open angle from three stored vertices and, where the data asks for
 * it, writes angle sizes or side lengths beside them. Draw settles visibility, the back buffer and
 * the data type, shifts the vertices by the object's displacement and hands them to the DrawFigure
 * of the concrete model. The angle helpers measure from the vertex with y turned upwards and give
 * whole degrees. The triangle uses the interior angle, the open angle the turning angle, which is
 * derived from the same steps.
 */
#include "objects/math/shapes/ZVDPlayMAngle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "objects/math/shapes/ZVDAngle.h"
#include "platform/text/codepage.h"
#include "player/ZVDPlayMObjectInternal.h"

namespace {

constexpr double kTiny = 1e-8;
constexpr double kAngleSteep = 1e21;  // the slope of a vertical line
// Slightly above 180 / pi, so asin(1) comes to about 90.0000015 and truncation leaves 90 rather
// than 89.
constexpr double kDegreesPerRadian = 57.295780490442965;
constexpr double kArcRadius = 20.0;
const char16_t kNumberFace[] = u"Arial";
constexpr Gdiplus::ARGB kArcColor = 0xFFFF0000u;

// The steps of the interior angle, kept for the turning angle.
struct Interior {
    double a, b, c, d, m1, value;
};

// Drops a perpendicular from x onto the line through v and y; (a, b) and (c, d) are x and y seen
// from v, and t is the horizontal offset of the foot. The angle is asin(h / l), with h the
// perpendicular's length and l the distance from v to x. For v (0, 0), x (-10, 0), y (10, 10): m1
// = -1, m2 = 1, k = 10, t = -5, h = 7.07, l = 10, which gives 45 and then 180 - 45 = 135.
Interior InteriorSteps(POINT x, POINT v, POINT y)
{
    Interior s;
    s.a = static_cast<double>(x.x) - v.x;
    s.b = static_cast<double>(v.y) - x.y;
    s.c = static_cast<double>(y.x) - v.x;
    s.d = static_cast<double>(v.y) - y.y;
    s.m1 = (-kTiny < s.c && s.c < kTiny) ? kAngleSteep : s.d / s.c;
    const double m2 = (-kTiny < s.m1 && s.m1 < kTiny) ? kAngleSteep : -1 / s.m1;
    double k = s.b - m2 * s.a;
    // k is 0 when the foot falls on the vertex, as with a right angle; it is nudged off zero with
    // its sign kept.
    if (0 <= k && k < kTiny)
        k = kTiny;
    else if (-kTiny <= k && k <= 0)
        k = -kTiny;
    const double t = -k / (m2 - s.m1);
    const double h = std::hypot(s.a - t, s.b - (k + m2 * t));
    double l = std::hypot(s.a, s.b);
    // With x on the vertex l is 0, and the division below needs a divisor.
    if (0 <= l && l < kTiny) l = kTiny;
    // Rounding can carry h / L past 1; the angle is then a right one.
    const double whole = std::trunc(std::asin(std::min(1.0, h / l)) * kDegreesPerRadian);
    // A foot on the other side of the vertex from y gives t and c opposite signs: the angle is
    // obtuse.
    s.value = t * s.c < 0 ? 180 - whole : whole;
    return s;
}

CString Degrees(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.0f", value);
    return CString(text);
}

// Sides are within an int: the vertices are held.
CString Length(long long dx, long long dy)
{
    char text[32];
    // The fraction is dropped, so a side of 10 by 10 shows 14. The squares are summed in 64 bits,
    // since they would overflow an int for large figures.
    std::snprintf(text, sizeof text, "%d", static_cast<int>(std::sqrt(static_cast<double>(dx * dx + dy * dy))));
    return CString(text);
}

}  // namespace

double MathInteriorAngle(POINT x, POINT v, POINT y) { return InteriorSteps(x, v, y).value; }

// The interior angle cannot tell the two turning directions apart, so the side of the line p2-p3
// on which p1 lies decides between v and 360 - v. For p2 (0, 0), p3 (10, 0) and p1 (0, 10), which
// is below on the screen, m1 * a = 0 exceeds b = -10, and 90 becomes 270. A vertical ray has no
// usable slope side, so there the sign of a decides.
double MathTurningAngle(POINT p1, POINT p2, POINT p3)
{
    const Interior s = InteriorSteps(p1, p2, p3);
    const double v = s.value;
    if ((s.c > 0 && s.m1 * s.a > s.b) || (s.c < 0 && s.m1 * s.a < s.b)) return 360 - v;
    if (s.c != 0) return v;
    if (s.d > 0) return s.a > 0 ? 360 - v : v;
    if (s.d < 0) return s.a < 0 ? 360 - v : v;
    return 0;
}

// ---------------------------------------------------------------------------------------
// Shared.

void CZVDPlayMThreeVertices::GetVertices(POINT out[3]) const
{
    const tagMathVertices* keys = GetVertexKeys();
    const POINT d = GetDisplacement();
    for (int i = 0; i < 3; ++i) out[i] = keys ? MovedPoint(keys->Vertex[i], d) : POINT{0, 0};
}

// The text is GBK while GDI+ takes UTF-16, hence the conversion; the length passed is that of the
// converted text.
void CZVDPlayMThreeVertices::DrawNumber(Gdiplus::Graphics& g, const CString& text, POINT at, UINT size)
{
    const std::u16string wide = text::GbkToUtf16(text.GetString(), text.GetLength());
    Gdiplus::Font font(reinterpret_cast<const WCHAR*>(kNumberFace), static_cast<Gdiplus::REAL>(size),
                       Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
    Gdiplus::SolidBrush black{Gdiplus::Color(0xFF000000u)};
    g.DrawString(wide.c_str(), static_cast<INT>(wide.size()), &font,
                 Gdiplus::PointF(static_cast<Gdiplus::REAL>(at.x), static_cast<Gdiplus::REAL>(at.y)), &black);
}

// Only a hidden object returns 0; without a back buffer or matching data nothing is drawn, yet the
// object still reports itself visible.
int CZVDPlayMThreeVertices::Draw(DWORD /*objectTime*/, DWORD /*frameFlags*/)
{
    if (!m_bVisible) return 0;
    std::unique_ptr<Gdiplus::Graphics> g = BeginGraphics();
    if (!g || !GetVertexKeys()) return ZVD_DRAW_VISIBLE;
    POINT p[3];
    GetVertices(p);
    DrawFigure(*g, p);
    return ZVD_DRAW_VISIBLE;
}

// ---------------------------------------------------------------------------------------
// Triangle.

CZVDPlayMAngle::CZVDPlayMAngle() = default;

CZVDPlayMAngle::~CZVDPlayMAngle() = default;

CZVDAngle* CZVDPlayMAngle::GetAngleData() const { return dynamic_cast<CZVDAngle*>(m_pData); }

const tagMathVertices* CZVDPlayMAngle::GetVertexKeys() const
{
    const CZVDAngle* data = GetAngleData();
    return data ? &data->Vertices : nullptr;
}

BOOL CZVDPlayMAngle::ExecuteOwnMethod(const CString& name, void** args)
{
    CZVDAngle* data = GetAngleData();
    return data ? ExecuteSharedAction(name, args, FillActionKeys(*data)) : 0;
}

// The mode decides which angles are measured and which are derived, so the vertices must already
// have that shape: the right angle at p[1], or the isosceles apex at p[0]. Taking the last angle
// as the remainder keeps the sum at 180: a general triangle with 90 and 53.13 shows 90, 53 and 37,
// where truncating each would show 36.
bool CZVDPlayMAngle::DegreeValues(UINT angleMode, const POINT p[3], double out[3])
{
    switch (angleMode) {
    case ZVD_ANGLE_MODE_GENERAL:
        out[0] = MathInteriorAngle(p[1], p[0], p[2]);
        out[1] = MathInteriorAngle(p[0], p[1], p[2]);
        out[2] = 180 - out[0] - out[1];
        return true;
    case ZVD_ANGLE_MODE_RIGHT:
        out[0] = MathInteriorAngle(p[1], p[0], p[2]);
        out[1] = 90;
        out[2] = 90 - out[0];
        return true;
    case ZVD_ANGLE_MODE_ISOSCELES:
        out[1] = MathInteriorAngle(p[0], p[1], p[2]);
        out[0] = 180 - 2 * out[1];
        out[2] = out[1];
        return true;
    case ZVD_ANGLE_MODE_EQUILATERAL:
        out[0] = out[1] = out[2] = 60;
        return true;
    default:
        return false;
    }
}

void CZVDPlayMAngle::DrawFigure(Gdiplus::Graphics& g, const POINT p[3])
{
    const CZVDAngle* data = GetAngleData();
    if (!data) return;
    const tagMathFigureStyle style = FigureStyle(*data);
    std::unique_ptr<Gdiplus::Pen> pen = MakePen(style.lineColor, style.lineWidth, style.lineMode);
    const int sides[3][2] = {{0, 1}, {1, 2}, {0, 2}};
    for (const auto& s : sides) g.DrawLine(pen.get(), p[s[0]].x, p[s[0]].y, p[s[1]].x, p[s[1]].y);
    if (style.filled) {
        const Gdiplus::Point corners[3] = {{p[0].x, p[0].y}, {p[1].x, p[1].y}, {p[2].x, p[2].y}};
        Gdiplus::GraphicsPath path;
        path.AddPolygon(corners, 3);
        Gdiplus::SolidBrush brush{Gdiplus::Color(FillArgb(style.alpha, style.fillColor))};
        g.FillPath(&brush, &path);
    }
    double degrees[3];
    // A mode without values leaves the array unset, so the loop must depend on the result.
    if (data->HaveDegree && DegreeValues(data->AngleMode, p, degrees))
        for (int i = 0; i < 3; ++i) DrawNumber(g, Degrees(degrees[i]), p[i], data->Vertices.FontSize);
    if (data->HaveLength) {
        const int order[3][2] = {{0, 1}, {0, 2}, {1, 2}};
        for (const auto& s : order) {
            const long long dx = static_cast<long long>(p[s[1]].x) - p[s[0]].x;
            const long long dy = static_cast<long long>(p[s[1]].y) - p[s[0]].y;
            // The sum is formed in 64 bits and halved before narrowing; an odd sum loses its half
            // pixel towards zero.
            const POINT mid = {static_cast<LONG>((static_cast<long long>(p[s[0]].x) + p[s[1]].x) / 2),
                               static_cast<LONG>((static_cast<long long>(p[s[0]].y) + p[s[1]].y) / 2)};
            DrawNumber(g, Length(dx, dy), mid, data->Vertices.FontSize);
        }
    }
}

// ---------------------------------------------------------------------------------------
// Angle.

CZVDPlayMAngleAngle::CZVDPlayMAngleAngle() = default;

CZVDPlayMAngleAngle::~CZVDPlayMAngleAngle() = default;

CZVDAngleAngle* CZVDPlayMAngleAngle::GetAngleAngleData() const { return dynamic_cast<CZVDAngleAngle*>(m_pData); }

const tagMathVertices* CZVDPlayMAngleAngle::GetVertexKeys() const
{
    const CZVDAngleAngle* data = GetAngleAngleData();
    return data ? &data->Vertices : nullptr;
}

void CZVDPlayMAngleAngle::DrawFigure(Gdiplus::Graphics& g, const POINT p[3])
{
    const CZVDAngleAngle* data = GetAngleAngleData();
    if (!data) return;
    std::unique_ptr<Gdiplus::Pen> pen = MakePen(data->LineColor, data->LineWidth, data->LineMode);
    g.DrawLine(pen.get(), p[0].x, p[0].y, p[1].x, p[1].y);
    g.DrawLine(pen.get(), p[1].x, p[1].y, p[2].x, p[2].y);
    if (!data->HaveDegree) return;
    // Counter-clockwise from the second arm to the first is the same turn as clockwise from the
    // first to the second, which is how GDI+ counts a positive sweep.
    const double sweep = MathTurningAngle(p[0], p[1], p[2]);
    DrawNumber(g, Degrees(sweep), p[1], data->Vertices.FontSize);
    const double arm1 = std::hypot(static_cast<double>(p[0].x) - p[1].x, static_cast<double>(p[0].y) - p[1].y);
    const double arm3 = std::hypot(static_cast<double>(p[2].x) - p[1].x, static_cast<double>(p[2].y) - p[1].y);
    const double r = std::min({arm1, arm3, kArcRadius});
    const POINT right = {p[1].x + static_cast<LONG>(kArcRadius), p[1].y};
    // GDI+ measures the start clockwise from the x axis, so the counter-clockwise angle from a
    // point to the right is taken from 360. A first arm pointing straight up measures 90 and
    // starts at 270.
    const double start = 360 - MathTurningAngle(p[0], p[1], right);
    pen->SetColor(Gdiplus::Color(kArcColor));
    g.DrawArc(pen.get(), static_cast<INT>(p[1].x - r), static_cast<INT>(p[1].y - r), static_cast<INT>(2 * r),
              static_cast<INT>(2 * r), static_cast<Gdiplus::REAL>(start), static_cast<Gdiplus::REAL>(sweep));
}
