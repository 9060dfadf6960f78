/*
 * Draws four kinds of line figures for formulas and carries their named keys. The atom, the
 * benzene ring and the bond take their size from m_rcCurrent, so their Layout returns that
 * rectangle's own right and bottom; the bridge works out its extent from its width and height.
 * PaintWith collects separate strokes in one path and hands it to Stroke, with nothing filled. For
 * the ring, the bond and the bridge, State chooses which strokes are added. The atom depends on
 * Layout and PaintWith using the same Unit and Shells, or its circles would lose their common
 * centre.
 */
#include "objects/chemistry/ZVDFormulaMarks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "objects/chemistry/ZVDChemPainter.h"
#include "player/ZVDPlayMObjectInternal.h"

namespace {

// This is 180 divided by 3.14159265.
constexpr double kMarkDegreesPerRadian = 57.29577957855229;
constexpr double kMarkThird = 0.3333333333333333, kMarkTwoThirds = 0.6666666666666666;

// The digits' outlines in "Times New Roman", the layout box's corner at (x, y) and empty.
void AddNumber(CZVDChemPath& path, const char* format, int value, double em, double x, double y)
{
    char text[32];
    std::snprintf(text, sizeof(text), format, value);
    // Widening char by char is enough, since the formats used here yield only digits and signs.
    // The casts to WCHAR need it to be 16 bits wide, as it is on Windows.
    const std::u16string wide(text, text + std::char_traits<char>::length(text));
    Gdiplus::FontFamily family(reinterpret_cast<const WCHAR*>(u"Times New Roman"));
    Gdiplus::StringFormat layout;
    path.AddString(reinterpret_cast<const WCHAR*>(wide.c_str()), static_cast<INT>(wide.size()), &family,
                   Gdiplus::FontStyleRegular, static_cast<Gdiplus::REAL>(em),
                   Gdiplus::RectF(static_cast<Gdiplus::REAL>(x), static_cast<Gdiplus::REAL>(y), 0, 0), &layout);
}

// Opens a new figure first, so that no line joins this stroke to the one before.
void Segment(CZVDChemPath& path, POINT a, POINT b) { path.Figure().Lines({a, b}); }

bool In(int s, std::initializer_list<int> states) { return std::find(states.begin(), states.end(), s) != states.end(); }

}  // namespace

// ---------------------------------------------------------------------------------------
// Data.

CZVDPlayMObject* CZVDAtom::CreatePlayModel() { return NewPlayModel<CZVDPlayMAtom>(); }

void CZVDAtom::ExchangeKeys(CZVDChemKeys& keys)
{
    keys.Color("LineColor", LineColor).Int("LineWidth", LineWidth).Int("CircleCount", CircleCount);
    char key[8];
    // All seven numbers are exchanged whatever CircleCount is, so the electrons of shells not
    // drawn are kept too.
    for (int i = 0; i <= kMaxShells; ++i) {
        std::snprintf(key, sizeof(key), "Num%d", i);
        keys.Int(key, Num[i]);
    }
}

void CZVDChemTurned::ExchangeKeys(CZVDChemKeys& keys)
{
    keys.Color("LineColor", LineColor).Int("LineWidth", LineWidth).Int("State", State).Double("Rotate", OwnRotate);
}

CZVDPlayMObject* CZVDBenzene::CreatePlayModel() { return NewPlayModel<CZVDPlayMBenzene>(); }

CZVDPlayMObject* CZVDKey::CreatePlayModel() { return NewPlayModel<CZVDPlayMKey>(); }

CZVDPlayMObject* CZVDBridge::CreatePlayModel() { return NewPlayModel<CZVDPlayMBridge>(); }

void CZVDBridge::ExchangeKeys(CZVDChemKeys& keys)
{
    keys.Color("LineColor", LineColor)
        .Int("LineWidth", LineWidth)
        .Int("State", State)
        .Int("BridgeWidth", BridgeWidth)
        .Int("BridgeHeight", BridgeHeight);
}

// ---------------------------------------------------------------------------------------
// Atom.

double CZVDPlayMAtom::Span(int shells)
{
    // The 2 is the nucleus' diameter, and each shell adds a gap 1.1 times the last. Three shells
    // give 2 + 1 + 1.1 + 1.21 = 5.31.
    double s = 2.0, g = 1.0;
    for (int i = 0; i < shells; ++i) {
        s += g;
        g *= 1.1;
    }
    return s;
}

// The loops index P and Num by this count, so the clamp is what keeps them inside both arrays.
int CZVDPlayMAtom::Shells(const CZVDAtom& d) { return std::clamp(d.CircleCount, 0, CZVDAtom::kMaxShells); }

LONG CZVDPlayMAtom::Unit(const CZVDAtom& d, long long width)
{
    // Takes the line width and a margin of 2 off both sides first. A width of 539 with LineWidth 2
    // and three shells leaves 531, and 531 / 5.31 gives a radius of 100.
    return Tr((static_cast<double>(width) - 2.0 * d.LineWidth - 4) / Span(Shells(d)));
}

POINT CZVDPlayMAtom::Layout(const CZVDAtom& d, double L, double T)
{
    const RECT& r = m_rcCurrent;
    const double u = Unit(d, playm::Width(r)), H = static_cast<double>(r.bottom) - r.top;
    P[0] = Pt(L + d.LineWidth + 2, T + 0.5 * H + d.LineWidth + 2 - u);
    double m = 1.0;
    for (int i = 1; i <= Shells(d); ++i) {
        // Each box corner moves out by the amount its circle's radius grows in PaintWith, which
        // keeps the circles concentric.
        P[i] = Pt(P[i - 1].x - u * m, P[i - 1].y - u * m);
        m *= 1.1;
    }
    return POINT{r.right, r.bottom};
}

void CZVDPlayMAtom::PaintWith(CZVDChemPainter& painter, const CZVDAtom& d)
{
    const RECT& r = m_rcCurrent;
    const double W = static_cast<double>(r.right) - r.left, H = static_cast<double>(r.bottom) - r.top;
    const LONG u = Unit(d, playm::Width(r));
    // The shells are drawn only this far above and below the horizontal on the right, so a square
    // rectangle gives arcs of 45 degrees either way.
    const double theta = std::atan2(H, W) * kMarkDegreesPerRadian;
    // The nucleus' box is 2u high and its text u high, so starting u/2 down centres the number.
    const double textY = static_cast<double>(P[0].y) + u / 2;
    CZVDChemPath path;
    path.Figure().Arc(P[0].x, P[0].y, 2 * u, 2 * u, 0, 360);
    AddNumber(path, "+%d", d.Num[0], u, P[0].x, textY);
    LONG radius = u;
    double m = 1.0;
    for (int i = 1; i <= Shells(d); ++i) {
        const double e = u * m;
        // With u = 100 the radii run 200, 310, 431. The same gap e is the size of the shell's
        // number, which therefore grows with it.
        radius = Tr(radius + e);
        path.Figure().Arc(P[i].x, P[i].y, 2 * radius, 2 * radius, 360 - theta, theta);
        path.Figure().Arc(P[i].x, P[i].y, 2 * radius, 2 * radius, 0, theta);
        path.Figure();
        // This x falls in the gap inside the shell: for the first one it is the nucleus' right
        // edge.
        AddNumber(path, "%d", d.Num[i], e, static_cast<double>(P[0].x) + radius, textY);
        m *= 1.1;
    }
    painter.Stroke(path);
}

// ---------------------------------------------------------------------------------------
// Benzene ring.

POINT CZVDPlayMBenzene::Layout(const CZVDBenzene& d, double L, double T)
{
    const RECT& r = m_rcCurrent;
    const double W = static_cast<double>(r.right) - r.left, H = static_cast<double>(r.bottom) - r.top;
    const double w = d.LineWidth;
    const LONG cx = Tr(0.5 * W + L);
    const double xl = L + w + 2, xr = r.right - w - 2, yt = T + w + 2, yb = r.bottom - w - 2;
    const LONG y1 = Tr(yt + H / 3), y2 = Tr(y1 + H / 3);
    P[0] = Pt(cx, yt);
    P[1] = Pt(xl, y1);
    P[2] = Pt(xr, y1);
    P[3] = Pt(xl, y2);
    P[4] = Pt(xr, y2);
    P[5] = Pt(cx, yb);
    // The inner points are the outer ones moved inwards, by 0.1 of the height at the top and
    // bottom and by 0.125 of the width at the sides.
    P[6] = Pt(cx, yt + 0.1 * H);
    P[7] = Pt(xl + 0.125 * W, y1);
    P[8] = Pt(xr - 0.125 * W, y1);
    P[9] = Pt(xl + 0.125 * W, y2);
    P[10] = Pt(xr - 0.125 * W, y2);
    P[11] = Pt(cx, yb - 0.1 * H);
    return POINT{r.right, r.bottom};
}

// Five outer sides are drawn in any state; the left one and the inner strokes depend on State.
// State 0 has the inner strokes on alternate sides, state 7 on the other three, and state 12 is
// the bare hexagon. States 2 to 5 and 9 to 11 leave the left side open, as does a value outside 0
// to 12.
void CZVDPlayMBenzene::PaintWith(CZVDChemPainter& painter, const CZVDBenzene& d)
{
    const int s = d.State;
    const POINT* Q = P + 6;
    CZVDChemPath path;
    Segment(path, P[0], P[1]);
    if (In(s, {0, 1, 6, 7, 8, 12})) Segment(path, P[1], P[3]);
    Segment(path, P[3], P[5]);
    Segment(path, P[5], P[4]);
    Segment(path, P[4], P[2]);
    Segment(path, P[2], P[0]);
    if (In(s, {0, 2, 5, 6})) Segment(path, Q[0], Q[1]);
    if (s == 7) Segment(path, Q[1], Q[3]);
    if (In(s, {0, 2, 3, 4, 5, 6})) Segment(path, Q[3], Q[5]);
    if (In(s, {7, 8, 9, 10})) Segment(path, Q[5], Q[4]);
    if (In(s, {0, 2, 3})) Segment(path, Q[4], Q[2]);
    if (In(s, {7, 8, 9})) Segment(path, Q[2], Q[0]);
    // An ellipse centred in the rectangle, three quarters of its width and 0.6 of its height,
    // stands in for the inner strokes.
    if (s == 1) {
        const RECT& r = m_rcCurrent;
        const double W = static_cast<double>(r.right) - r.left, H = static_cast<double>(r.bottom) - r.top;
        path.Figure().Arc(Tr(0.125 * W + r.left), Tr(0.2 * H + r.top), Tr(0.75 * W), Tr(0.6000000000000001 * H), 0,
                          360);
    }
    painter.Stroke(path);
}

// ---------------------------------------------------------------------------------------
// Chemical bond.

POINT CZVDPlayMKey::Layout(const CZVDKey&, double, double) { return POINT{m_rcCurrent.right, m_rcCurrent.bottom}; }

// States run in groups of four, by direction: horizontal, vertical, rising to the right, falling
// to the right. 0 to 3 draw one line, 4 to 7 two, and 8 to 11 both sets together, so 10 is 2 plus
// 6. Any other value draws nothing.
void CZVDPlayMKey::PaintWith(CZVDChemPainter& painter, const CZVDKey& d)
{
    const RECT& r = m_rcCurrent;
    const double L = r.left, T = r.top, R = r.right, B = r.bottom, W = R - L, H = B - T;
    const LONG x1 = Tr(W * kMarkThird + L), x2 = Tr(W * kMarkTwoThirds + L);
    const LONG y1 = Tr(H * kMarkThird + T), y2 = Tr(H * kMarkTwoThirds + T);
    const int s = d.State;
    CZVDChemPath path;
    if (s == 0 || s == 8) {
        const LONG ym = Tr(0.5 * H + T);
        Segment(path, POINT{r.left, ym}, POINT{r.right, ym});
    }
    if (s == 1 || s == 9) {
        const LONG xm = Tr(0.5 * W + L);
        Segment(path, POINT{xm, r.top}, POINT{xm, r.bottom});
    }
    // A single slanting line stops a fifth short of the rectangle's corners.
    if (s == 2 || s == 10) Segment(path, Pt(R - 0.2 * W, T + 0.2 * H), Pt(L + 0.2 * W, B - 0.2 * H));
    if (s == 3 || s == 11) Segment(path, Pt(L + 0.2 * W, T + 0.2 * H), Pt(R - 0.2 * W, B - 0.2 * H));
    if (s == 4 || s == 8) {
        Segment(path, POINT{r.left, y1}, POINT{r.right, y1});
        Segment(path, POINT{r.left, y2}, POINT{r.right, y2});
    }
    if (s == 5 || s == 9) {
        Segment(path, POINT{x1, r.top}, POINT{x1, r.bottom});
        Segment(path, POINT{x2, r.top}, POINT{x2, r.bottom});
    }
    if (s == 6 || s == 10) {
        // Two parallels on either side of the diagonal, joining points at a third of the edges.
        Segment(path, POINT{r.left, y2}, POINT{x2, r.top});
        Segment(path, POINT{x1, r.bottom}, POINT{r.right, y1});
    }
    if (s == 7 || s == 11) {
        Segment(path, POINT{x1, r.top}, POINT{r.right, y2});
        Segment(path, POINT{r.left, y1}, POINT{x2, r.bottom});
    }
    painter.Stroke(path);
}

// ---------------------------------------------------------------------------------------
// Bridge.

POINT CZVDPlayMBridge::Layout(const CZVDBridge& d, double L, double T)
{
    const double a = L + d.LineWidth + 2, b = T + d.LineWidth + 2;
    P[0] = Pt(a, b);
    P[1] = Pt(a + d.BridgeWidth, b);
    P[2] = Pt(a, b + d.BridgeHeight);
    P[3] = Pt(a + d.BridgeWidth, b + d.BridgeHeight);
    return Pt(static_cast<double>(P[1].x) + d.LineWidth + 2, static_cast<double>(P[2].y) + d.LineWidth + 2);
}

void CZVDPlayMBridge::PaintWith(CZVDChemPainter& painter, const CZVDBridge& d)
{
    CZVDChemPath path;
    Segment(path, P[0], P[2]);
    Segment(path, P[1], P[3]);
    // The bar's ends and the arrow's tip, the strokes going back against the leg.
    struct Variant {
        int from, to, tip, back;
    };
    // States 0 and 1 put the bar on top with the arrow pointing down at the right or left leg; 2
    // and 3 put it at the bottom with the arrow pointing up at the left or right.
    static const Variant kVariants[] = {{0, 1, 3, -5}, {0, 1, 2, -5}, {2, 3, 0, 5}, {2, 3, 1, 5}};
    // The check guards the table lookup; with another State only the two legs appear.
    if (d.State >= 0 && d.State < 4) {
        const Variant& v = kVariants[d.State];
        const POINT tip = P[v.tip];
        Segment(path, P[v.from], P[v.to]);
        path.Figure().Lines({POINT{tip.x - 5, tip.y + v.back}, tip, POINT{tip.x + 5, tip.y + v.back}});
    }
    painter.Stroke(path);
}
