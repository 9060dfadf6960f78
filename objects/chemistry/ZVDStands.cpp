/*
 * Draws three stands whose thicknesses and insets are fractions of one width, the foot's or the
 * rod's, while heights and clamp positions are set separately. Layout places the corners in P, and
 * PaintWith unpacks them into named edges and joins those into outlines. The burette clamp is
 * different: it is a fixed design that PaintWith mirrors, scales and moves in each call, and
 * ClampPoint applies the same mapping to a single design point. Translucent fills are painted
 * before the strokes around them.
 */
#include "objects/chemistry/ZVDStands.h"

#include <iterator>

#include "objects/chemistry/ZVDChemPainter.h"

namespace {

// The double nearest 1/30, the foot's thickness per unit of width.
constexpr double kThirtieth = 0.03333333333333333;

// The burette clamp's design: a wing screw, a ring with its arm and the jaw, each drawn in
// four copies mirrored about (300, 281).
const Gdiplus::PointF kScrew[] = {{116, 207}, {34, 224},  {11, 178},  {38, 207},  {107, 180}, {119, 175}, {128, 179},
                                  {131, 190}, {129, 202}, {116, 207}, {108, 201}, {106, 191}, {107, 180}};
// The first nine points close the ring at (187, 148); the last three draw the arm from there and
// end on the ring again at (206, 124).
const Gdiplus::PointF kRing[] = {{187, 148}, {185, 134}, {188, 124}, {198, 119}, {206, 124}, {210, 135},
                                 {206, 145}, {196, 151}, {187, 148}, {212, 237}, {269, 252}, {206, 124}};
// Both ends lie on y = 281, the mirror line, so the jaw meets its upside-down copy. The corner
// (269, 252) is shared with kRing and (116, 207) with kScrew, so moving either means changing both
// tables.
const Gdiplus::PointF kJaw[] = {{285, 281}, {269, 252}, {116, 207}, {130, 226},
                                {152, 242}, {163, 253}, {175, 272}, {175, 281}};

// Adds the polyline as an open figure, each point mirrored in x and/or y as asked.
template <size_t N>
void AddMirrored(Gdiplus::GraphicsPath& path, const Gdiplus::PointF (&points)[N], bool inX, bool inY)
{
    // Mirroring about 300 and 281 is subtraction from twice those values: (116, 207) becomes (484,
    // 355).
    Gdiplus::PointF at[N];
    for (size_t i = 0; i < N; ++i)
        at[i] = Gdiplus::PointF(inX ? 600 - points[i].X : points[i].X, inY ? 562 - points[i].Y : points[i].Y);
    // Without a new figure, GDI+ would join this copy to the end of the previous one with a line.
    path.StartFigure();
    path.AddLines(at, static_cast<INT>(N));
}

// Adds three of the four copies; the unmirrored one is added by the caller.
template <size_t N>
void AddCopies(Gdiplus::GraphicsPath& path, const Gdiplus::PointF (&points)[N])
{
    AddMirrored(path, points, true, false);
    AddMirrored(path, points, true, true);
    AddMirrored(path, points, false, true);
}

// Turns the path by degrees about (cx, cy).
void Tilt(Gdiplus::GraphicsPath& path, double degrees, double cx, double cy)
{
    // Append order makes the steps act as written: centre to the origin, turn, and back. The
    // default order would apply them in reverse. Positive degrees turn clockwise on screen.
    Gdiplus::Matrix m;
    m.Translate(static_cast<Gdiplus::REAL>(-cx), static_cast<Gdiplus::REAL>(-cy), Gdiplus::MatrixOrderAppend);
    m.Rotate(static_cast<Gdiplus::REAL>(degrees), Gdiplus::MatrixOrderAppend);
    m.Translate(static_cast<Gdiplus::REAL>(cx), static_cast<Gdiplus::REAL>(cy), Gdiplus::MatrixOrderAppend);
    path.Transform(&m);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Burette stand.

CZVDPlayMObject* CZVDBuretteStand::CreatePlayModel() { return NewPlayModel<CZVDPlayMBuretteStand>(); }

void CZVDBuretteStand::ExchangeKeys(CZVDChemKeys& keys)
{
    keys.Color("LineColor", LineColor)
        .Int("LineWidth", LineWidth)
        .Int("StandHeight", StandHeight)
        .Int("StandWidth", StandWidth)
        .Int("Height", Height);
}

POINT CZVDPlayMBuretteStand::Layout(const CZVDBuretteStand& d, double L, double T)
{
    // For a StandWidth of 300 the rod is 12 wide and the foot has two layers of about 10 each. The
    // gap under the foot runs from 30 to 270, which leaves a leg of 30 at each end.
    const double SW = d.StandWidth, m = d.LineWidth + 2.0;
    P[0] = Pt(L + m + 0.4 * SW, T + m);
    P[1] = Pt(P[0].x + 0.04 * SW, static_cast<double>(P[0].y) + d.StandHeight);
    P[2] = Pt(L + 0.1 * SW, P[1].y + kThirtieth * SW);
    P[3] = Pt(P[2].x + 0.8 * SW, P[2].y + kThirtieth * SW);
    P[4] = Pt(L + SW, P[1].y);
    return Pt(P[4].x + m, P[3].y + m);
}

// Gives the page position of a point of the clamp's design, unrounded. It must agree with the
// matrix in PaintWith: design y 280 lands StandHeight - Height below Org.y, so 500 and 200 put it
// 300 down. Without data it falls back to scale 1 and no drop.
void CZVDPlayMBuretteStand::ClampPoint(double x, double y, double& px, double& py) const
{
    const CZVDBuretteStand* d = GetData();
    const double sx = d ? d->ScaleX : 1.0, sy = d ? d->ScaleY : 1.0;
    const double h = d ? static_cast<double>(d->StandHeight) - d->Height : 0.0;
    px = Org.x + sx * x;
    py = Org.y + h + sy * (y - 280);
}

void CZVDPlayMBuretteStand::PaintWith(CZVDChemPainter& painter, const CZVDBuretteStand& d)
{
    const LONG L = Org.x, x1 = P[0].x, y0 = P[0].y, x2 = P[1].x, y1 = P[1].y;
    const LONG xa = P[2].x, y2 = P[2].y, xb = P[3].x, y3 = P[3].y, xr = P[4].x;
    CZVDChemPath stand;
    // The rod is left open at the bottom, where the foot's top edge closes it. The foot is a slab
    // with two legs, and the last line separates the layers.
    stand.Lines({{x1, y1}, {x1, y0}, {x2, y0}, {x2, y1}})
        .Figure()
        .Lines({{xa, y2}, {xa, y3}, {L, y3}, {L, y1}, {xr, y1}, {xr, y3}, {xb, y3}, {xb, y2}})
        .Figure()
        .Lines({{L, y2}, {xr, y2}});

    Gdiplus::GraphicsPath clamp(Gdiplus::FillModeAlternate);
    AddMirrored(clamp, kScrew, false, false);
    AddMirrored(clamp, kRing, false, false);
    AddMirrored(clamp, kJaw, false, false);
    AddCopies(clamp, kScrew);
    AddCopies(clamp, kRing);
    AddCopies(clamp, kJaw);
    // Scaling comes first, so the 280 in the shift has to be multiplied by ScaleY. Transforming
    // the path instead of the Graphics keeps the pen's thickness independent of the scale.
    Gdiplus::Matrix place;
    place.Scale(static_cast<Gdiplus::REAL>(d.ScaleX), static_cast<Gdiplus::REAL>(d.ScaleY), Gdiplus::MatrixOrderAppend);
    place.Translate(static_cast<Gdiplus::REAL>(L),
                    static_cast<Gdiplus::REAL>(static_cast<double>(Org.y) + d.StandHeight - d.Height - 280 * d.ScaleY),
                    Gdiplus::MatrixOrderAppend);
    clamp.Transform(&place);

    painter.Stroke(stand);
    painter.Stroke(clamp);
}

// ---------------------------------------------------------------------------------------
// Iron stand.

CZVDPlayMObject* CZVDHobEstrade::CreatePlayModel() { return NewPlayModel<CZVDPlayMHobEstrade>(); }

void CZVDHobEstrade::ExchangeKeys(CZVDChemKeys& keys)
{
    keys.Color("LineColor", LineColor)
        .Int("LineWidth", LineWidth)
        .Int("PoleWidth", PoleWidth)
        .Int("PoleHeight", PoleHeight)
        .Int("BottomWidth", BottomWidth)
        .Int("UpHeight", UpHeight)
        .Int("UpWidth", UpWidth)
        .Int("DownHeight", DownHeight)
        .Int("DownWidth", DownWidth);
}

// PoleWidth is the unit for thicknesses and insets. The rod starts 5p in because the base reaches
// 5p to its left, which brings the base's left end to L + m.
POINT CZVDPlayMHobEstrade::Layout(const CZVDHobEstrade& d, double L, double T)
{
    const double p = d.PoleWidth, m = d.LineWidth + 2.0;
    // The rod and the collar at its foot.
    P[0] = Pt(L + 5 * p + m, T + m);
    P[1] = Pt(P[0].x + p, static_cast<double>(P[0].y) + d.PoleHeight);
    const double x0 = P[0].x, x1 = P[1].x;
    // The collar is 2p wide, half a rod's width beyond each side of the rod. y2, y3 and y4 go down
    // in steps of half a rod's width, through the collar's lower end and the two layers of the
    // base.
    const LONG ce = Tr(x0 - 0.5 * p), y2 = Tr(P[1].y + 0.5 * p), y3 = Tr(y2 + 0.5 * p);
    P[2] = POINT{ce, y2};
    P[3] = Pt(ce + 2 * p, y3);
    // The base.
    const LONG bl = Tr(x0 - 5 * p), br = Tr(x0 + d.BottomWidth), y4 = Tr(y3 + 0.5 * p);
    // BottomWidth counts from the rod's left side, not from the base's end: with p = 10 and
    // BottomWidth 200 the base runs from x0 - 50 to x0 + 200, 250 in all.
    P[4] = POINT{bl, y4};
    P[5] = POINT{br, y4};
    P[6] = Pt(bl + 3 * p, y3);
    P[7] = Pt(br - 3 * p, y3);
    // The upper clamp; its height adds half the base's width.
    const LONG ux = Tr(x0 - 6 * p + d.UpWidth), uy = Tr(static_cast<double>(y2) - d.UpHeight + 0.5 * d.BottomWidth);
    // The arm is 7p long and its head a further 5p. With UpWidth 0 the arm ends at the rod's right
    // side, and a larger value slides it to the right. For the height, UpHeight 300 and
    // BottomWidth 200 put the arm 200 above y2.
    const LONG ux2 = Tr(ux + 7 * p), uy2 = Tr(uy + 0.5 * p), ux3 = Tr(ux2 + 5 * p);
    P[8] = Pt(x0 - 0.5 * p, uy - 0.25 * p);
    P[9] = Pt(x1 + 0.5 * p, uy2 + 0.25 * p);
    P[10] = POINT{ux, uy};
    P[11] = POINT{ux2, uy2};
    P[12] = Pt(ux3, uy - 0.5 * p);
    P[13] = Pt(ux3, uy2 + 0.5 * p);
    // The lower clamp and its boss.
    const LONG dx = Tr(x0 - 6 * p + d.DownWidth), dy = Tr(static_cast<double>(y2) - d.DownHeight - 0.5 * p);
    // This clamp has the same lengths as the upper one, but its height is DownHeight plus half a
    // rod's width above y2, with no share of the base's width.
    const LONG dx2 = Tr(dx + 7 * p);
    P[14] = Pt(x0 - 0.25 * p, dy - 0.25 * p);
    P[15] = Pt(x1 + 0.25 * p, static_cast<double>(P[14].y) + d.PoleWidth);
    P[16] = POINT{dx, dy};
    P[17] = Pt(dx2, dy - 0.5 * p);
    P[18] = Pt(dx2 + 5 * p, dy + 0.5 * p);
    // The corner is taken from the base alone; the clamps do not enter into it.
    return Pt(br + m, y4 + m);
}

void CZVDPlayMHobEstrade::PaintWith(CZVDChemPainter& painter, const CZVDHobEstrade& d)
{
    const LONG x0 = P[0].x, y0 = P[0].y, x1 = P[1].x, y1 = P[1].y, ce = P[2].x, y2 = P[2].y, cf = P[3].x, y3 = P[3].y;
    const LONG bl = P[4].x, y4 = P[4].y, br = P[5].x, bi = P[6].x, bj = P[7].x;
    const LONG kx1 = P[8].x, ky1 = P[8].y, kx2 = P[9].x, ky2 = P[9].y;
    const LONG ux = P[10].x, uy = P[10].y, ux2 = P[11].x, uy2 = P[11].y, ux3 = P[12].x, uyt = P[12].y, uyb = P[13].y;
    const LONG mx1 = P[14].x, my1 = P[14].y, mx2 = P[15].x, my2 = P[15].y;
    const LONG dx = P[16].x, dy = P[16].y, dx2 = P[17].x, dyt = P[17].y, dx3 = P[18].x, dyb = P[18].y;
    CZVDChemPath outline;
    // Open figures end where another part closes them: the rod and collar on the base, the upper
    // arm on its head.
    outline.Lines({{bi, y3}, {bi, y4}, {bl, y4}, {bl, y2}, {br, y2}, {br, y4}, {bj, y4}, {bj, y3}})
        .Figure()
        .Lines({{bl, y3}, {br, y3}})
        .Figure()
        .Lines({{x0, y1}, {x0, y0}, {x1, y0}, {x1, y1}})
        .Figure()
        .Lines({{ce, y2}, {ce, y1}, {cf, y1}, {cf, y2}})
        .Figure()
        .Lines({{kx1, ky1}, {kx2, ky1}, {kx2, ky2}, {kx1, ky2}, {kx1, ky1}})
        .Figure()
        .Lines({{ux2, uy}, {ux, uy}, {ux, uy2}, {ux2, uy2}})
        .Figure()
        .Lines({{ux2, uyt}, {ux2, uyb}, {ux3, uyb}, {ux3, uyt}, {ux2, uyt}})
        .Figure()
        .Lines({{mx1, my1}, {mx2, my1}, {mx2, my2}, {mx1, my2}, {mx1, my1}});
    CZVDChemPath lower;
    // Arm and head form one closed shape, so the translucent fill covers them evenly with no
    // darker overlap. The outline is stroked afterwards, so the rod's lines show across the clamp.
    lower.Lines({{dx, dy}, {dx2, dy}, {dx2, dyt}, {dx3, dyt}, {dx3, dyb}, {dx, dyb}, {dx, dy}});
    painter.Fill(lower, CZVDChemPainter::Argb(150, d.LineColor));
    painter.Stroke(lower);
    painter.Stroke(outline);
}

// ---------------------------------------------------------------------------------------
// Test-tube rack.

CZVDPlayMObject* CZVDTestTubeRack::CreatePlayModel() { return NewPlayModel<CZVDPlayMTestTubeRack>(); }

void CZVDTestTubeRack::ExchangeKeys(CZVDChemKeys& keys)
{
    keys.Color("LineColor", LineColor)
        .Int("LineWidth", LineWidth)
        .Int("StandHeight", StandHeight)
        .Int("StandWidth", StandWidth)
        .Double("TestTubeRotate", TestTubeRotate)
        .Int("TestTubeTop", TestTubeTop)
        .Int("TestTubeBottom", TestTubeBottom);
}

// The stand comes first, then the lower jaw, and the upper jaw is derived from the lower one, so a
// change to the jaw's shape reaches both.
POINT CZVDPlayMTestTubeRack::Layout(const CZVDTestTubeRack& d, double L, double T)
{
    const double W = d.StandWidth;
    P[0] = Pt(L + (0.4 * W + d.LineWidth) + 2, T + d.LineWidth + 2);
    P[1] = Pt(P[0].x + 0.04 * W, static_cast<double>(P[0].y) + d.StandHeight);
    const double x1 = P[0].x, x2 = P[1].x, y1 = P[1].y;
    P[2] = Pt(x1 - 0.02 * W, y1 + 0.02 * W);
    P[3] = Pt(x2 + 0.02 * W, P[2].y + kThirtieth * W);
    P[4] = Pt(L + 0.1 * W, P[3].y + kThirtieth * W);
    P[5] = Pt(P[4].x + 0.8 * W, P[4].y);
    P[6] = Pt(L + W, P[4].y);

    POINT* J = &P[kLowerJaw];
    // The jaw's lower edge sits exactly TestTubeTop above y1, because its two rows of 0.04 W make
    // up the 0.08 W taken off here. With W = 500 and TestTubeTop 100 the rows lie 140, 120 and 100
    // above y1.
    const LONG j0 = Tr(x1 - 0.04 * W), jy0 = Tr(y1 - d.TestTubeTop - 0.08 * W), ja = Tr(x2 + 0.02 * W);
    J[0] = POINT{j0, jy0};
    J[1] = Pt(j0 + 0.02 * W, jy0);
    J[2] = POINT{ja, jy0};
    J[3] = Pt(ja + 0.02 * W, jy0);
    const LONG j4 = Tr(j0 - 0.02 * W), jy1 = Tr(jy0 + 0.04 * W), jb = Tr(j4 + 0.04 * W), jd = Tr(ja + 0.04 * W);
    J[4] = POINT{j4, jy1};
    J[5] = POINT{jb, jy1};
    // J[6] and J[7] are level with the rod's two sides and form the jaw's inner edge, below the
    // prongs that start at J[0] to J[3].
    J[6] = Pt(jb + 0.02 * W, jy1);
    J[7] = POINT{P[1].x, jy1};
    J[8] = POINT{ja, jy1};
    J[9] = POINT{jd, jy1};
    const LONG jy2 = Tr(jy1 + 0.04 * W);
    J[10] = POINT{j4, jy2};
    J[11] = POINT{jd, jy2};

    // The upper jaw: the lower one turned half round.
    const double F = 2.0 * Tr((x1 + x2) * 0.5);
    // F and G are twice the centre of the half turn. Rounding before doubling keeps them whole, so
    // the copy has exactly the lower jaw's size. With TestTubeTop 100 and TestTubeBottom 300 the
    // centre is 200 above y1, and the upper jaw's outer edge lands 300 above it.
    const double G = 2.0 * Tr(y1 - (static_cast<double>(d.TestTubeBottom) + d.TestTubeTop) * 0.5);
    POINT* K = &P[kUpperJaw];
    for (int n = 0; n < 12; ++n) K[n] = Pt(F - J[n].x, G - J[n].y);
    const double m = d.LineWidth + 2.0;
    return Pt(P[6].x + m, P[6].y + m);
}

// The tilt is applied to the paths here, so P keeps the untilted jaws.
void CZVDPlayMTestTubeRack::PaintWith(CZVDChemPainter& painter, const CZVDTestTubeRack& d)
{
    const LONG L = Org.x, x1 = P[0].x, y0 = P[0].y, x2 = P[1].x, y1 = P[1].y, c1 = P[2].x, yc = P[2].y;
    const LONG c2 = P[3].x, y2 = P[3].y, xa = P[4].x, y3 = P[4].y, xb = P[5].x, xr = P[6].x;
    CZVDChemPath stand;
    stand.Lines({{x1, y1}, {x1, y0}, {x2, y0}, {x2, y1}})
        .Figure()
        .Lines({{c1, yc}, {c1, y1}, {c2, y1}, {c2, yc}})
        .Figure()
        .Lines({{xa, y2}, {xa, y3}, {L, y3}, {L, yc}, {xr, yc}, {xr, y3}, {xb, y3}, {xb, y2}})
        .Figure()
        .Lines({{L, y2}, {xr, y2}});

    CZVDChemPath jaws[2];
    for (int k = 0; k < 2; ++k) {
        const POINT* J = &P[k ? kUpperJaw : kLowerJaw];
        // The indices follow the jaw's edge, not the order in which Layout stored the points row
        // by row: over the left prong, along the inner edge, over the right prong, and back along
        // the outer edge.
        jaws[k].Lines({J[0], J[1], J[6], J[7], J[2], J[3], J[8], J[9], J[11], J[10], J[4], J[5], J[0]});
        // Each jaw tilts about the middle of its inner edge.
        Tilt(jaws[k], d.TestTubeRotate, (static_cast<double>(J[6].x) + J[7].x) * 0.5, J[6].y);
    }
    const Gdiplus::Color brush = CZVDChemPainter::Argb(100, d.LineColor);
    painter.Fill(jaws[0], brush);
    painter.Fill(jaws[1], brush);
    // The stand is stroked between the jaws' fills and their outlines, so the rod shows through
    // the jaws while their own edges stay on top.
    painter.Stroke(stand);
    painter.Stroke(jaws[0]);
    painter.Stroke(jaws[1]);
}
