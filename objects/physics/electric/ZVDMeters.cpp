/*
 * Holds the data of three dial meters and draws them with one routine. Each data class creates its
 * own play model, whose constructor passes on a DialKind; that kind picks the offset, tick labels,
 * unit letter and terminals inside the shared drawing. PointerAngle is the only reading stored,
 * and NeedleTip turns it into a point near the scale. The picture is built from back to front, so
 * the needle lies over the scale and unit letter.
 */
#include "objects/physics/electric/ZVDMeters.h"

#include <cmath>
#include <cstdio>

#include "docmodel/XMLArchive.h"
#include "platform/gdiplus/gdiplus.h"

namespace {

constexpr double kRadiansPerDegree = 0.017453292222222222;
constexpr double kThirtieth = 0.03333333333333333;
// The scale's arcs: radius 260, the outer one starting at 250 degrees and 40 long.
constexpr double kScaleStart = 250, kNeedleLength = 250;

// Moves the ammeter's case, scale and needle tip 5 units right and down.
int Offset(DialKind kind) { return kind == DialKind::Ammeter ? 5 : 0; }

float F(double v) { return static_cast<float>(v); }

// An x of 0 marks an unused slot that DrawPicture skips, so a real terminal cannot be placed at 0.
struct tagTerminal {
    float x;            // the circle's left; it is 20 across at y 180
    const char* label;  // the range, or null
    float lx, ly;
};

}  // namespace

const tagPhyTypeInfo CZVDAmMeter::Type = {"Zaventa.AmMeter", 0xD627040A, "安培表"};
const tagPhyTypeInfo CZVDVMeter::Type = {"Zaventa.VMeter", 0xD627040B, "伏特表"};
const tagPhyTypeInfo CZVDGMeter::Type = {"Zaventa.GMeter", 0xD627040C, "灵敏电流表"};

CZVDDialMeter::CZVDDialMeter(const tagPhyTypeInfo& type) : CZVDPhysicsObj(type), PointerAngle(0.0), LineWidth(1) {}

CZVDDialMeter::~CZVDDialMeter() = default;

void CZVDDialMeter::LoadKeys(CXMLArchive& ar)
{
    ar.ReadDouble("PointerAngle", PointerAngle);
    ar.ReadInt("LineWidth", LineWidth);
}

void CZVDDialMeter::SaveKeys(CXMLArchive& ar)
{
    ar.WriteDouble("PointerAngle", PointerAngle);
    ar.WriteInt("LineWidth", LineWidth);
}

CZVDAmMeter::CZVDAmMeter() : CZVDDialMeter(Type) {}
CZVDPlayMObject* CZVDAmMeter::CreatePlayModel() { return NewPlayModel<CZVDPlayMAmMeter>(); }
CZVDVMeter::CZVDVMeter() : CZVDDialMeter(Type) {}
CZVDPlayMObject* CZVDVMeter::CreatePlayModel() { return NewPlayModel<CZVDPlayMVMeter>(); }
CZVDGMeter::CZVDGMeter() : CZVDDialMeter(Type) {}
CZVDPlayMObject* CZVDGMeter::CreatePlayModel() { return NewPlayModel<CZVDPlayMGMeter>(); }

CZVDPlayMDialMeter::CZVDPlayMDialMeter(DialKind kind) : m_kind(kind) {}

CZVDPlayMDialMeter::~CZVDPlayMDialMeter() = default;

CZVDPlayMAmMeter::CZVDPlayMAmMeter() : CZVDPlayMDialMeter(DialKind::Ammeter) {}
CZVDPlayMVMeter::CZVDPlayMVMeter() : CZVDPlayMDialMeter(DialKind::Voltmeter) {}
CZVDPlayMGMeter::CZVDPlayMGMeter() : CZVDPlayMDialMeter(DialKind::Galvanometer) {}

// The offset is scaled but the rectangle's corner is not: with left 50 and ScaleX 2 the centre's x
// is 50 + 220 = 270.
void CZVDPlayMAmMeter::GetTurningCentre(float* cx, float* cy) const
{
    *cx = static_cast<float>(m_rcCurrent.left + 110 * m_pData->ScaleX);
    *cy = static_cast<float>(m_rcCurrent.top + 110 * m_pData->ScaleY);
}

// The turning point (110, 280) lies below the 220-high case, so the long radius puts the tip near
// the top. Angle 20 gives 270 degrees, which is straight up because y grows downwards: with no
// offset the tip is (110, 30). The angle is not clamped, so values outside 0 to 40 carry the
// needle past the scale's ends.
void CZVDPlayMDialMeter::NeedleTip(DialKind kind, double angle, double* x, double* y)
{
    const int d = Offset(kind);
    const double a = (kScaleStart + angle) * kRadiansPerDegree;
    *x = 110 + d + kNeedleLength * std::cos(a);
    *y = 280 + d + kNeedleLength * std::sin(a);
}

// Called for each tick with its outer end (ox, oy) and inner end (ix, iy); ticks that carry no
// label return without drawing.
void CZVDPlayMDialMeter::DrawTickLabels(Gdiplus::Graphics& g, int i, double ox, double oy, double ix, double iy,
                                        const Gdiplus::Brush& red) const
{
    char outer[16] = {}, inner[16] = {};
    switch (m_kind) {
    case DialKind::Ammeter:
        // Both scales are labelled at every tenth tick: i 30 prints 3 outside and 0.6 inside, the
        // two ranges shown at the ammeter's terminals.
        if (i % 10) return;
        std::snprintf(outer, sizeof outer, "%d", i / 10);
        std::snprintf(inner, sizeof inner, "%0.1f", i * 0.02);
        DrawLabel(g, outer, F(ox - 5), F(oy - 10), -12, 400, red);
        DrawLabel(g, inner, F(ix - 8), F(iy + 2), -12, 400, red);
        return;
    case DialKind::Voltmeter:
        // Here i 30 prints 15 outside and 3 inside, again matching the terminals.
        if (i % 10) return;
        std::snprintf(outer, sizeof outer, "%d", i / 2);
        std::snprintf(inner, sizeof inner, "%d", i / 10);
        DrawLabel(g, outer, F(ox - 5), F(oy - 10), -12, 400, red);
        DrawLabel(g, inner, F(ix - 4), F(iy + 2), -12, 400, red);
        return;
    case DialKind::Galvanometer:
        // Zero sits in the middle with a sign at each end. The fixed (105, 10) equals ox - 5 and
        // oy - 10 for tick 15, whose outer end is (110, 20).
        if (i == 0) DrawLabel(g, "-", F(ox - 5), F(oy - 10), -12, 400, red);
        if (i == 15) DrawLabel(g, "0", 105, 10, -12, 400, red);
        if (i == 30) DrawLabel(g, "+", F(ox - 5), F(oy - 10), -12, 400, red);
        return;
    }
}

void CZVDPlayMDialMeter::DrawPicture(Gdiplus::Graphics& g)
{
    const auto& data = static_cast<const CZVDDialMeter&>(*m_pData);
    const float d = static_cast<float>(Offset(m_kind));
    const double cx = 110 + d, cy = 280 + d;
    Gdiplus::SolidBrush red{Gdiplus::Color(0xFFFF0000u)};
    Gdiplus::Pen pen(Gdiplus::Color(0xFF000000u), static_cast<float>(data.LineWidth));

    // The case: a 220 square with corners rounded to 15.
    Gdiplus::GraphicsPath body;
    // The pieces must be added in this clockwise order, because the path joins the end of each to
    // the start of the next with a straight line.
    body.AddLine(15 + d, d, 205 + d, d);
    body.AddArc(190 + d, d, 30.0f, 30.0f, 270.0f, 90.0f);
    body.AddLine(220 + d, 15 + d, 220 + d, 205 + d);
    body.AddArc(190 + d, 190 + d, 30.0f, 30.0f, 0.0f, 90.0f);
    body.AddLine(205 + d, 220 + d, 15 + d, 220 + d);
    body.AddArc(d, 190 + d, 30.0f, 30.0f, 90.0f, 90.0f);
    body.AddLine(d, 205 + d, d, 15 + d);
    body.AddArc(d, d, 30.0f, 30.0f, 180.0f, 90.0f);
    body.CloseFigure();
    g.DrawPath(&pen, &body);

    // The divider above the terminals.
    g.DrawArc(&pen, d, 160 + d, 10.0f, 10.0f, 180.0f, 90.0f);
    g.DrawLine(&pen, 5 + d, 160 + d, 215 + d, 160 + d);
    g.DrawArc(&pen, 210 + d, 160 + d, 10.0f, 10.0f, 270.0f, 90.0f);

    // The scale: two arcs of radius 260, the inner one 20 lower, and 31 ticks between.
    g.DrawArc(&pen, -150 + d, 20 + d, 520.0f, 520.0f, 250.0f, 40.0f);
    g.DrawArc(&pen, -150 + d, 40 + d, 520.0f, 520.0f, 252.0f, 36.0f);
    for (int i = 0; i <= 30; ++i) {
        // Thirty steps share 40 degrees, so i 15 gives 250 + 20 = 270 degrees, the top of the arc.
        const double a = (kScaleStart + i * 40 * kThirtieth) * kRadiansPerDegree;
        // Every fifth tick reaches the outer arc; the others stop 10 short of it.
        const double r = i % 5 == 0 ? 260 : 250;
        const double ox = cx + r * std::cos(a), oy = cy + r * std::sin(a);
        const double b = (252 + i * 36 * kThirtieth) * kRadiansPerDegree;
        // Finds the point on the inner arc from its bounding box: half of 520 is the radius, and
        // the last term is the box's left or top. At i 15, b is 270 degrees and the result is (110
        // + d, 40 + d).
        const double ix = (std::cos(b) + 1) * 520 * 0.5 + (-150 + d);
        const double iy = (std::sin(b) + 1) * 520 * 0.5 + (40 + d);
        g.DrawLine(&pen, F(ox), F(oy), F(ix), F(iy));
        DrawTickLabels(g, i, ox, oy, ix, iy, red);
    }

    Gdiplus::SolidBrush black{Gdiplus::Color(0xFF000000u)};
    // Indexed by DialKind's numeric value, as kTerminals is below, so a new or reordered kind
    // needs both arrays changed to match.
    static const char* const kUnits[] = {"A", "V", "G"};
    DrawLabel(g, kUnits[static_cast<int>(m_kind)], 80, 100, -72, 800, black);

    // The needle, from its tip to a base 2 wide at (110, 160).
    double tx = 0, ty = 0;
    NeedleTip(m_kind, data.PointerAngle, &tx, &ty);
    Gdiplus::GraphicsPath needle;
    const Gdiplus::PointF tip[] = {{F(tx), F(ty)}, {109.0f, 160.0f}, {111.0f, 160.0f}};
    needle.AddLines(tip, 3);
    needle.CloseFigure();
    g.FillPath(&red, &needle);

    // The terminals: black "-", then the red ranges, then "+".
    g.FillEllipse(&black, 30.0f, 180.0f, 20.0f, 20.0f);
    DrawLabel(g, "-", 51, 175, -18, 700, black);
    static const tagTerminal kTerminals[3][2] = {
        {{130, "0.6", 120, 160}, {170, "3", 174, 160}},
        {{130, "3", 126, 160}, {170, "15", 170, 160}},
        {{170, nullptr, 0, 0}, {0, nullptr, 0, 0}},
    };
    for (const tagTerminal& t : kTerminals[static_cast<int>(m_kind)]) {
        if (t.x == 0) continue;
        g.FillEllipse(&red, t.x, 180.0f, 20.0f, 20.0f);
        if (t.label) DrawLabel(g, t.label, t.lx, t.ly, -18, 700, red);
    }
    DrawLabel(g, "+", 191, 175, -18, 700, red);
}
