/*
 * Holds the data of cuboids, pyramids and pyramid frustums, and works out where the four base
 * corners fall on the screen. CubeMode selects the type stamp and default name, as one class
 * serves the three solids. GetBaseCorners derives the corners from the stored sizes, first point
 * and depth scale on each call and changes no field.
 */
#include "objects/math/shapes/ZVDCube.h"

#include <algorithm>
#include <cmath>

#include "docmodel/ObjTypeRegistry.h"
#include "objects/math/shapes/ZVDPlayMCube.h"
#include "player/ZVDPlayMObjectInternal.h"

const CLSID CLSID_ZVDCube[ZVD_CUBE_MODE_COUNT] = {ZVDClassId(0xD6270245), ZVDClassId(0xD6270246),
                                                  ZVDClassId(0xD6270247)};
const char* const g_szZVDCubeTypes[ZVD_CUBE_MODE_COUNT] = {"Zaventa.Cube", "Zaventa.CubeTaper", "Zaventa.CubeTai"};

namespace {

const char* const kCubeDefaultNames[ZVD_CUBE_MODE_COUNT] = {"立方体", "立方锥", "立方台"};
constexpr double kSteep = 1e21;  // the slope of a vertical side

// The two roots of a m^2 + b m + c = 0, smaller first; a negative discriminant counts as 0.
void Roots(double a, double b, double c, double& lo, double& hi)
{
    const double s = std::sqrt(std::max(0.0, b * b - 4 * a * c));
    const double r1 = (-b - s) / (2 * a), r2 = (-b + s) / (2 * a);
    // The sign of a decides which root is smaller: a = -1, b = 0, c = 4 gives r1 = 2 and r2 = -2,
    // hence the sorting.
    lo = std::min(r1, r2);
    hi = std::max(r1, r2);
}

}  // namespace

CZVDCube::CZVDCube() : CZVDCube(ZVD_CUBE_MODE_CUBOID) {}

CZVDCube::CZVDCube(UINT mode)
    : CZVDMathFigure(0),
      CubeMode(mode),
      CubeLength(0),
      CubeWidth(0),
      CubeHeigth(0),
      TaiLength(0),
      TaiWidth(0),
      CengterPoint{0, 0},
      FirstPointX(0),
      FirstPointY(0),
      RakeScale(0.55)
{
    name = kCubeDefaultNames[mode < ZVD_CUBE_MODE_COUNT ? mode : 0u];
    FillColor = RGB(0, 0, 255);
}

CZVDCube::~CZVDCube() = default;

CZVDPlayMObject* CZVDCube::CreatePlayModel() { return NewPlayModel<CZVDPlayMCube>(); }

// Draws a tangent from corner 0 to the inner ellipse (half-width W/2) and follows it to the outer
// ellipse (half-width half the base diagonal) to find corner 1. Example: L 80, W 60, scale 0.5,
// first point (40, -15), centre at the origin give corners (40, -15), (-40, -15), (-40, 15), (40,
// 15).
void CZVDCube::GetBaseCorners(POINT out[4]) const
{
    // Y is turned to point up for the geometry and turned back when the corners are written.
    const double x1 = FirstPointX, y1 = -FirstPointY;
    const double w = CubeWidth, k = RakeScale;
    const double hw = w / 2, hk = k * w / 2;
    const double d = std::sqrt(CubeLength * CubeLength + w * w);
    const double p = (d / 2) * (d / 2), q = (k * d / 2) * (k * d / 2);

    double m;
    // At x1 = W/2 or -W/2 the quadratic's leading coefficient is 0 and Roots would divide by it,
    // so the slope is set directly.
    if (x1 == hw) {
        m = y1 >= 0 ? 0 : kSteep;
    } else if (x1 == -hw) {
        m = y1 >= 0 ? kSteep : 0;
    } else {
        double lo, hi;
        // Tangent condition for the slope. In the example the coefficients are 700, -1200 and 0,
        // with roots 0 and about 1.71; x1 = 40 lies outside -30..30, so the smaller, 0, is taken.
        Roots(x1 * x1 - hw * hw, -2 * x1 * y1, y1 * y1 - hk * hk, lo, hi);
        m = (-hw < x1 && x1 < hw) ? hi : lo;
    }
    double lo, hi;
    // Intersects that line with the outer ellipse. In the example x is -40 or 40; corner 0 is at
    // 40, so lo gives the far end.
    Roots(1 / p + m * m / q, (2 * m * y1 - 2 * m * m * x1) / q, ((y1 - m * x1) * (y1 - m * x1) - q) / q, lo, hi);
    const double u = (x1 >= hw || (-hw < x1 && x1 < hw && y1 > 0)) ? lo : hi;
    const double yu = y1 + m * (u - x1);

    // Each offset truncated, then added to the centre; undefined ones (NaN) give 0.
    using H = CZVDPlayMMathObj;
    const POINT c = H::HoldPoint(CengterPoint);
    const long long ox = H::HoldCoord(playm::Trunc(x1)), oy = H::HoldCoord(playm::Trunc(y1));
    const long long ux = H::HoldCoord(playm::Trunc(u)), uy = H::HoldCoord(playm::Trunc(yu));
    out[0] = POINT{static_cast<LONG>(c.x + ox), static_cast<LONG>(c.y - oy)};
    out[1] = POINT{static_cast<LONG>(c.x + ux), static_cast<LONG>(c.y - uy)};
    // Corners 2 and 3 reuse the truncated offsets with opposite signs, so opposite corners stay
    // exactly symmetric about the centre.
    out[2] = POINT{static_cast<LONG>(c.x - ox), static_cast<LONG>(c.y + oy)};
    out[3] = POINT{static_cast<LONG>(c.x - ux), static_cast<LONG>(c.y + uy)};
}

void CZVDCube::SaveStamp(CXMLArchive& ar)
{
    if (CubeMode < ZVD_CUBE_MODE_COUNT)
        WriteTypeStamp(ar, g_szZVDCubeTypes[CubeMode], CLSID_ZVDCube[CubeMode]);
    else
        ar.WriteString("CLSID", CString(), TRUE);
}

void CZVDCube::LoadKeys(CXMLArchive& ar)
{
    LoadFigureKeys(ar);
    ar.ReadUInt("CubeMode", CubeMode);
    ar.ReadDouble("CubeLength", CubeLength);
    ar.ReadDouble("CubeWidth", CubeWidth);
    ar.ReadDouble("CubeHeigth", CubeHeigth);
    ar.ReadDouble("TaiLength", TaiLength);
    ar.ReadDouble("TaiWidth", TaiWidth);
    ar.ReadPoint("CengterPoint", CengterPoint);
    ar.ReadDouble("FirstPointX", FirstPointX);
    ar.ReadDouble("FirstPointY", FirstPointY);
    ar.ReadDouble("RakeScale", RakeScale);
}

void CZVDCube::SaveKeys(CXMLArchive& ar)
{
    SaveFigureKeys(ar);
    ar.WriteUInt("CubeMode", CubeMode);
    ar.WriteDouble("CubeLength", CubeLength);
    ar.WriteDouble("CubeWidth", CubeWidth);
    ar.WriteDouble("CubeHeigth", CubeHeigth);
    ar.WriteDouble("TaiLength", TaiLength);
    ar.WriteDouble("TaiWidth", TaiWidth);
    ar.WritePoint("CengterPoint", CengterPoint);
    ar.WriteDouble("FirstPointX", FirstPointX);
    ar.WriteDouble("FirstPointY", FirstPointY);
    ar.WriteDouble("RakeScale", RakeScale);
}
