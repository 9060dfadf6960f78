/*
 * Draws a U-shaped tube for two apparatus, the magnet and the pressure gauge, which differ in
 * their stored keys, fills and lettering. The shared play class asks the derived one for its
 * dimensions, lays out eight corner points in design units, and turns them into one closed outline
 * in page pixels. It splits that outline into a left and a right region, hands both to FillArms,
 * then strokes the outline and calls DrawOver last. The corner points and the current rectangle's
 * size come from ComputeGeometry, which must have run before anything is drawn.
 */
#include "objects/physics/electric/ZVDUTube.h"

#include "docmodel/XMLArchive.h"
#include "objects/physics/electric/ElectricDraw.h"
#include "platform/gdiplus/gdiplus.h"
#include "player/ZVDPlayMObjectInternal.h"
#include "player/ZVOCXPlayerCtrl.h"

namespace {

float TubeF(long long v) { return static_cast<float>(v); }

// Both classes call this last, so the three dimensions follow their other keys in the same order
// on load and save.
void ExchangeSize(CXMLArchive& ar, bool loading, int& height, int& width, int& inside)
{
    if (loading) {
        ar.ReadInt("BottleHeight", height);
        ar.ReadInt("BottleWidth", width);
        ar.ReadInt("InsideWidth", inside);
    } else {
        ar.WriteInt("BottleHeight", height);
        ar.WriteInt("BottleWidth", width);
        ar.WriteInt("InsideWidth", inside);
    }
}

}  // namespace

const tagPhyTypeInfo CZVDUMagBar::Type = {"Zaventa.UMagBar", 0xD627040E, "U型磁铁"};
const tagPhyTypeInfo CZVDPressure::Type = {"Zaventa.Pressure", 0xD627040D, "压强计"};

// The constructors give the dimensions no value; a work without them gets 0.
CZVDUMagBar::CZVDUMagBar() : CZVDPhysicsObj(Type), LineWidth(2), BottleHeight(0), BottleWidth(0), InsideWidth(0) {}

CZVDUMagBar::~CZVDUMagBar() = default;

CZVDPlayMObject* CZVDUMagBar::CreatePlayModel() { return NewPlayModel<CZVDPlayMUMagBar>(); }

void CZVDUMagBar::LoadKeys(CXMLArchive& ar)
{
    ar.ReadInt("LineWidth", LineWidth);
    ExchangeSize(ar, true, BottleHeight, BottleWidth, InsideWidth);
}

void CZVDUMagBar::SaveKeys(CXMLArchive& ar)
{
    ar.WriteInt("LineWidth", LineWidth);
    ExchangeSize(ar, false, BottleHeight, BottleWidth, InsideWidth);
}

// ReagentColor is a COLORREF, so 0xFF0000 is blue; a ReagentTrans of 150 out of 255 lets the
// background show through the liquid.
CZVDPressure::CZVDPressure()
    : CZVDPhysicsObj(Type),
      LineColor(0x000000),
      ReagentColor(0xFF0000),
      LineWidth(2),
      ReagentTrans(150),
      ReagentHeightL(0),
      ReagentHeightR(0),
      BottleHeight(0),
      BottleWidth(0),
      InsideWidth(0)
{}

CZVDPressure::~CZVDPressure() = default;

CZVDPlayMObject* CZVDPressure::CreatePlayModel() { return NewPlayModel<CZVDPlayMPressure>(); }

void CZVDPressure::LoadKeys(CXMLArchive& ar)
{
    ExchangeColor(ar, "LineColor", LineColor);
    ExchangeColor(ar, "ReagentColor", ReagentColor);
    ar.ReadInt("LineWidth", LineWidth);
    ar.ReadInt("ReagentTrans", ReagentTrans);
    ar.ReadInt("ReagentHeightL", ReagentHeightL);
    ar.ReadInt("ReagentHeightR", ReagentHeightR);
    ExchangeSize(ar, true, BottleHeight, BottleWidth, InsideWidth);
}

void CZVDPressure::SaveKeys(CXMLArchive& ar)
{
    ExchangeColor(ar, "LineColor", LineColor);
    ExchangeColor(ar, "ReagentColor", ReagentColor);
    ar.WriteInt("LineWidth", LineWidth);
    ar.WriteInt("ReagentTrans", ReagentTrans);
    ar.WriteInt("ReagentHeightL", ReagentHeightL);
    ar.WriteInt("ReagentHeightR", ReagentHeightR);
    ExchangeSize(ar, false, BottleHeight, BottleWidth, InsideWidth);
}

CZVDPlayMUTube::CZVDPlayMUTube() = default;

CZVDPlayMUTube::~CZVDPlayMUTube() = default;

BOOL CZVDPlayMUTube::Init(CZVOCXPlayerCtrl* control)
{
    if (!CZVDPlayMObject::Init(control)) return 0;
    // The gauge takes its angle from Rotate here; the magnet leaves m_dAngle as the base Init set
    // it. DrawPicture turns both by Rotate itself.
    if (TurnsOnInit()) m_dAngle = m_pData->Rotate;
    ComputeGeometry();
    m_nEffectState = ZVD_EFFECT_WAITING;
    return 1;
}

RECT* CZVDPlayMUTube::GetBoundingRect(RECT* out) { return CZVDPlayMObject::GetBoundingRect(out); }

void CZVDPlayMUTube::ComputeGeometry()
{
    const tagUTubeSize s = GetSize();
    const long long W = s.width, H = s.height, I = s.inside;
    // Centres the gap between the arms: width 100 and inside 40 give c 30 and d 70, so each arm is
    // 30 wide.
    const long long c = playm::Trunc((W - I) * 0.5), d = c + I;
    const long long pts[8][2] = {{c, 0}, {d, 0}, {c, H}, {d, H}, {0, 0}, {W, 0}, {0, H}, {W, H}};
    for (int i = 0; i < 8; ++i) m_pt[i] = POINT{playm::Saturate(pts[i][0]), playm::Saturate(pts[i][1])};
    const RECT& loc = m_pData->Location;
    // Only the size is recomputed; left and top stay where the object has moved to. DrawPicture
    // takes the centre of the turn and the split between the arms from this rectangle.
    m_rcCurrent.right = playm::Saturate(m_rcCurrent.left + playm::Trunc(playm::Width(loc) * m_pData->ScaleX));
    m_rcCurrent.bottom = playm::Saturate(m_rcCurrent.top + playm::Trunc(playm::Height(loc) * m_pData->ScaleY));
}

int CZVDPlayMUTube::Draw(DWORD /*objectTime*/, DWORD frameFlags)
{
    if (!m_bVisible) return 0;
    // A move flag is the one thing that refreshes the points and the rectangle's size after Init.
    if (frameFlags & ZVD_DRAW_MOVED) ComputeGeometry();
    HDC dc = m_pCtrl && m_pData ? m_pCtrl->GetBackDC() : nullptr;
    if (!dc) return 2;
    // A new Graphics has no transform, which is what DrawPicture relies on, as it places the path
    // in page pixels itself.
    Gdiplus::Graphics g(dc);
    DrawPicture(g);
    return 2;
}

// The gauge keeps this empty version; the magnet overrides it for its pole letters.
void CZVDPlayMUTube::DrawOver(Gdiplus::Graphics& /*g*/, const Gdiplus::Matrix& /*world*/) {}

void CZVDPlayMUTube::DrawPicture(Gdiplus::Graphics& g)
{
    const tagUTubeSize s = GetSize();
    const long long W = s.width, H = s.height, I = s.inside;
    const long long c = m_pt[0].x;
    Gdiplus::Pen pen(Gdiplus::Color(GetLineArgb()), static_cast<float>(GetLineWidth()));
    pen.SetLineJoin(Gdiplus::LineJoinRound);

    const auto line = [&](Gdiplus::GraphicsPath& p, int a, int b) {
        p.AddLine(m_pt[a].x, m_pt[a].y, m_pt[b].x, m_pt[b].y);
    };
    // The segments are added in order round the U, so GDI+ joins them into one figure: down the
    // inner left wall, round the inner bend, up and over the right arm, down its outer wall, round
    // the outer bend and back up.
    Gdiplus::GraphicsPath tube;
    line(tube, 4, 0);
    line(tube, 0, 2);
    // The negative sweep runs from the left side through the bottom to the right. With height 200
    // and inside 40 the box spans y 180 to 220, so the bend starts level with the ends of the
    // walls at 200.
    tube.AddArc(TubeF(c), TubeF(playm::Trunc(H - I * 0.5)), TubeF(I), TubeF(I), 180.0f, -180.0f);
    line(tube, 3, 1);
    line(tube, 1, 5);
    line(tube, 5, 7);
    // Runs back from right to left through the bottom. With width 100 the box spans y 150 to 250,
    // so the whole tube is height plus half the width tall, 250.
    tube.AddArc(0.0f, TubeF(playm::Trunc(H - W * 0.5)), TubeF(W), TubeF(W), 0.0f, 180.0f);
    line(tube, 6, 4);
    tube.CloseFigure();

    const RECT& r = m_rcCurrent;
    const long long cx = (static_cast<long long>(r.left) + r.right) / 2, cy = (static_cast<long long>(r.top) + r.bottom) / 2;
    Gdiplus::Matrix turn;  // M2: the current top-left, turned about the centre
    turn.Translate(TubeF(r.left), TubeF(r.top), Gdiplus::MatrixOrderPrepend);
    turn.Translate(TubeF(-cx), TubeF(-cy), Gdiplus::MatrixOrderAppend);
    turn.Rotate(static_cast<float>(m_pData->Rotate), Gdiplus::MatrixOrderAppend);
    turn.Translate(TubeF(cx), TubeF(cy), Gdiplus::MatrixOrderAppend);
    Gdiplus::Matrix world(turn);  // M1: the same after the scale
    // Prepended, so design units are scaled first, then moved to the top-left and turned. turn
    // stays unscaled for shapes already measured in page pixels.
    world.Scale(static_cast<float>(m_pData->ScaleX), static_cast<float>(m_pData->ScaleY), Gdiplus::MatrixOrderPrepend);
    // Transforming the path and not the Graphics keeps the pen width in pixels whatever the scale.
    // It must come before the regions below are cut from the tube.
    tube.Transform(&world);
    g.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);

    const long long w = playm::Width(r), h = playm::Height(r);
    Gdiplus::GraphicsPath leftHalf, rightHalf;
    // Halves are rounded up so that an odd width leaves no gap: 101 gives 0 to 51 and 50 to 101,
    // sharing one pixel. They use turn because w and h already include the scale.
    leftHalf.AddRectangle(Gdiplus::RectF(0, 0, TubeF((w + 1) / 2), TubeF(h)));
    rightHalf.AddRectangle(Gdiplus::RectF(TubeF(w / 2), 0, TubeF((w + 1) / 2), TubeF(h)));
    leftHalf.Transform(&turn);
    rightHalf.Transform(&turn);
    Gdiplus::Region left(&leftHalf), right(&rightHalf);
    left.Intersect(&tube);
    right.Intersect(&tube);

    FillArms(g, left, right);
    g.DrawPath(&pen, &tube);
    DrawOver(g, world);
}

// The order must match tagUTubeSize, width before height, while the keys are stored height first.
tagUTubeSize CZVDPlayMUMagBar::GetSize() const
{
    const auto& d = static_cast<const CZVDUMagBar&>(*m_pData);
    return {d.BottleWidth, d.BottleHeight, d.InsideWidth};
}

int CZVDPlayMUMagBar::GetLineWidth() const { return static_cast<const CZVDUMagBar&>(*m_pData).LineWidth; }

void CZVDPlayMUMagBar::FillArms(Gdiplus::Graphics& g, const Gdiplus::Region& left, const Gdiplus::Region& right)
{
    Gdiplus::SolidBrush red{Gdiplus::Color(0xFFFF0000u)};
    Gdiplus::SolidBrush blue{Gdiplus::Color(0xFF0000FFu)};
    g.FillRegion(&red, &left);
    g.FillRegion(&blue, &right);
}

void CZVDPlayMUMagBar::DrawOver(Gdiplus::Graphics& g, const Gdiplus::Matrix& world)
{
    Gdiplus::SolidBrush red{Gdiplus::Color(0xFFFF0000u)};
    Gdiplus::SolidBrush blue{Gdiplus::Color(0xFF0000FFu)};
    // From here g works in design units, so the letters scale and turn with the magnet. The
    // transform is not reset, which is harmless only while this remains the last drawing step.
    g.SetTransform(&world);
    // Each letter takes the other pole's colour to stand out: blue on the red left arm, red on the
    // blue right one, which begins at m_pt[1].x.
    phyelectric::DrawBoldText(g, u"N", 24, 0, 5, blue);
    phyelectric::DrawBoldText(g, u"S", 24, static_cast<float>(m_pt[1].x), 5, red);
}

tagUTubeSize CZVDPlayMPressure::GetSize() const
{
    const auto& d = static_cast<const CZVDPressure&>(*m_pData);
    return {d.BottleWidth, d.BottleHeight, d.InsideWidth};
}

int CZVDPlayMPressure::GetLineWidth() const { return static_cast<const CZVDPressure&>(*m_pData).LineWidth; }

DWORD CZVDPlayMPressure::GetLineArgb() const { return Argb(static_cast<const CZVDPressure&>(*m_pData).LineColor); }

void CZVDPlayMPressure::FillArms(Gdiplus::Graphics& g, const Gdiplus::Region& left, const Gdiplus::Region& right)
{
    const auto& d = static_cast<const CZVDPressure&>(*m_pData);
    RECT b = {};
    GetBoundingRect(&b);
    // Starting one box width to the left and reaching twice the box's width plus height, the
    // liquid rectangle spans the turned gauge's box from side to side.
    const long long bw = playm::Width(b), size = 2 * (bw + playm::Height(b));
    // The tube's bottom in design units, from which levels are measured upwards: width 100 and
    // height 200 give 250, so a level of 80 puts the surface at y 170.
    const double base = d.BottleWidth * 0.5 + d.BottleHeight;
    Gdiplus::SolidBrush liquid{
        Gdiplus::Color(Argb(d.ReagentColor, static_cast<BYTE>(d.ReagentTrans & 0xFF)))};
    const struct {
        const Gdiplus::Region& arm;
        int level;
    } arms[] = {{left, d.ReagentHeightL}, {right, d.ReagentHeightR}};
    for (const auto& a : arms) {
        // The liquid's surface is a page y, whatever the gauge's place and turn.
        const long long y = playm::Trunc(base - a.level);
        Gdiplus::Region fill;
        // A default Region is infinite, and a union with it would stay infinite, so it is emptied
        // before the rectangle goes in.
        fill.MakeEmpty();
        fill.Union(Gdiplus::RectF(TubeF(b.left - bw), TubeF(y), TubeF(size), TubeF(size)));
        fill.Intersect(&a.arm);
        g.FillRegion(&liquid, &fill);
    }
}
