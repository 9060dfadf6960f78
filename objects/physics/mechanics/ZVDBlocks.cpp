#include "objects/physics/mechanics/ZVDBlocks.h"

#include <utility>

#include "docmodel/XMLArchive.h"
#include "platform/gdiplus/gdiplus.h"
#include "player/Geometry.h"
#include "player/ZVDPlayMObjectInternal.h"

using mech::F;

const tagPhyTypeInfo CZVDBlock::Type = {"Zaventa.Block", 0xD6270257, "木块"};
const tagPhyTypeInfo CZVDWoodenBar::Type = {"Zaventa.WoodenBar", 0xD6270411, "木棒"};
const tagPhyTypeInfo CZVDLever::Type = {"Zaventa.Lever", 0xD6270410, "杠杆"};
const tagPhyTypeInfo CZVDHookWeight::Type = {"Zaventa.HookWeight", 0xD6270418, "钩码"};
const tagPhyTypeInfo CZVDSmallBall::Type = {"Zaventa.SmallBall", 0xD6270412, "物理小球"};

namespace {

// The size a block gets when its work names none.
constexpr int kDefaultBlockWidth = 80;
constexpr int kDefaultBlockHeight = 40;
// The fill of a block: its colour at this alpha.
constexpr BYTE kBlockFillAlpha = 150;

Gdiplus::PointF Pt(POINT p) { return Gdiplus::PointF(F(p.x), F(p.y)); }

// A strip 4 units wide from a to b: the points 2 to either side of each end, the second
// pair exchanged where the first order would cross.
void DrawBar(Gdiplus::Graphics& g, const Gdiplus::Pen& pen, POINT a1, POINT a2, POINT b1, POINT b2, POINT offset)
{
    const long long lhs = (static_cast<long long>(b1.y) - a1.y) * (static_cast<long long>(b2.x) - a2.x);
    const long long rhs = (static_cast<long long>(b2.y) - a2.y) * (static_cast<long long>(b1.x) - a1.x);
    if (a1.x == b1.x || lhs == rhs) std::swap(b1, b2);
    Gdiplus::PointF bar[] = {Pt(a1), Pt(a2), Pt(b1), Pt(b2)};
    for (Gdiplus::PointF& p : bar) {
        p.X += F(offset.x);
        p.Y += F(offset.y);
    }
    Gdiplus::GraphicsPath path;
    path.AddPolygon(bar, 4);
    mech::FillAndOutline(g, path, pen);
}

POINT Minus(POINT a, POINT b)
{
    return POINT{playm::Saturate(static_cast<long long>(a.x) - b.x), playm::Saturate(static_cast<long long>(a.y) - b.y)};
}

}  // namespace

CZVDBlock::CZVDBlock()
    : CZVDPhysicsObj(Type),
      LineColor(0),
      LineWidth(2),
      BlockHeight(kDefaultBlockHeight),
      BlockWidth(kDefaultBlockWidth)
{}

CZVDPlayMObject* CZVDBlock::CreatePlayModel() { return NewPlayModel<CZVDPlayMBlock>(); }

void CZVDBlock::LoadKeys(CXMLArchive& ar)
{
    ExchangeColor(ar, "LineColor", LineColor);
    ar.ReadInt("LineWidth", LineWidth);
    ar.ReadInt("BlockWidth", BlockWidth);
    ar.ReadInt("BlockHeight", BlockHeight);
}

void CZVDBlock::SaveKeys(CXMLArchive& ar)
{
    ExchangeColor(ar, "LineColor", LineColor);
    ar.WriteInt("LineWidth", LineWidth);
    ar.WriteInt("BlockWidth", BlockWidth);
    ar.WriteInt("BlockHeight", BlockHeight);
}

CZVDWoodenBar::CZVDWoodenBar() : CZVDPhysicsObj(Type), EndPos1{0, 5}, EndPos2{150, 5}, LineWidth(1) {}

CZVDPlayMObject* CZVDWoodenBar::CreatePlayModel() { return NewPlayModel<CZVDPlayMWoodenBar>(); }

void CZVDWoodenBar::LoadKeys(CXMLArchive& ar)
{
    ExchangePoint(ar, "EndPos1", EndPos1);
    ExchangePoint(ar, "EndPos2", EndPos2);
    ar.ReadInt("LineWidth", LineWidth);
}

void CZVDWoodenBar::SaveKeys(CXMLArchive& ar)
{
    ExchangePoint(ar, "EndPos1", EndPos1);
    ExchangePoint(ar, "EndPos2", EndPos2);
    ar.WriteInt("LineWidth", LineWidth);
}

CZVDLever::CZVDLever() : CZVDPhysicsObj(Type), EndPos1{-100, 0}, EndPos2{100, 0}, Pivot{105, 40}, LineWidth(1) {}

CZVDPlayMObject* CZVDLever::CreatePlayModel() { return NewPlayModel<CZVDPlayMLever>(); }

void CZVDLever::LoadKeys(CXMLArchive& ar)
{
    ExchangePoint(ar, "EndPos1", EndPos1);
    ExchangePoint(ar, "EndPos2", EndPos2);
    ExchangePoint(ar, "Pivot", Pivot);
    ar.ReadInt("LineWidth", LineWidth);
}

void CZVDLever::SaveKeys(CXMLArchive& ar)
{
    ExchangePoint(ar, "EndPos1", EndPos1);
    ExchangePoint(ar, "EndPos2", EndPos2);
    ExchangePoint(ar, "Pivot", Pivot);
    ar.WriteInt("LineWidth", LineWidth);
}

CZVDHookWeight::CZVDHookWeight() : CZVDPhysicsObj(Type), Height(60), Width(80), LineWidth(1) {}

CZVDPlayMObject* CZVDHookWeight::CreatePlayModel() { return NewPlayModel<CZVDPlayMHookWeight>(); }

void CZVDHookWeight::LoadKeys(CXMLArchive& ar)
{
    ar.ReadInt("Width", Width);
    ar.ReadInt("Height", Height);
    ar.ReadInt("LineWidth", LineWidth);
}

void CZVDHookWeight::SaveKeys(CXMLArchive& ar)
{
    ar.WriteInt("Width", Width);
    ar.WriteInt("Height", Height);
    ar.WriteInt("LineWidth", LineWidth);
}

CZVDSmallBall::CZVDSmallBall() : CZVDPhysicsObj(Type), Radius(50), FillColor(0x80808080u), LineWidth(1) {}

CZVDPlayMObject* CZVDSmallBall::CreatePlayModel() { return NewPlayModel<CZVDPlayMSmallBall>(); }

void CZVDSmallBall::LoadKeys(CXMLArchive& ar)
{
    ar.ReadInt("Radius", Radius);
    UINT fill = FillColor;
    ar.ReadUInt("FillColor", fill);
    FillColor = fill;
    ar.ReadInt("LineWidth", LineWidth);
}

void CZVDSmallBall::SaveKeys(CXMLArchive& ar)
{
    ar.WriteInt("Radius", Radius);
    ar.WriteUInt("FillColor", FillColor);
    ar.WriteInt("LineWidth", LineWidth);
}

BOOL CZVDPlayMBlock::Init(CZVOCXPlayerCtrl* control)
{
    if (!InitApparatusModel(this, control)) return FALSE;
    ComputeGeometry();
    return TRUE;
}

int CZVDPlayMBlock::Reset()
{
    const int result = CZVDPlayMMechanics<CZVDBlock>::Reset();
    // The object rectangle always has the block's size.
    if (m_pData) ComputeGeometry();
    return result;
}

RECT* CZVDPlayMBlock::GetBoundingRect(RECT* out) { return CZVDPlayMObject::GetBoundingRect(out); }

int CZVDPlayMBlock::Draw(DWORD objectTime, DWORD frameFlags)
{
    if (m_bVisible && (frameFlags & ZVD_DRAW_MOVED)) ComputeGeometry();
    return CZVDPlayMApparatus::Draw(objectTime, frameFlags);
}

void CZVDPlayMBlock::ComputeGeometry()
{
    const CZVDBlock& d = *GetData();
    const LONG L = m_rcCurrent.left, T = m_rcCurrent.top;
    const LONG R = playm::AddRounded(L, d.BlockWidth), B = playm::AddRounded(T, d.BlockHeight);
    m_rcCurrent.right = R;
    m_rcCurrent.bottom = B;
    const double third = 0.3333333333333333;
    const LONG y1 = playm::ToInt(T + d.BlockHeight * third), y2 = playm::ToInt(y1 + d.BlockHeight * third);
    const LONG x1 = playm::ToInt(L + d.BlockWidth * third), x2 = playm::ToInt(x1 + d.BlockWidth * third);
    TL = {L, T};
    TR = {R, T};
    BL = {L, B};
    BR = {R, B};
    L1 = {L, y1};
    L2 = {L, y2};
    T1 = {x1, T};
    T2 = {x2, T};
    B1 = {x1, B};
    B2 = {x2, B};
    R1 = {R, y1};
    R2 = {R, y2};
}

void CZVDPlayMBlock::GetWorldTransform(Gdiplus::Matrix* matrix) const
{
    const float cx = F((static_cast<double>(m_rcCurrent.left) + m_rcCurrent.right) / 2);
    const float cy = F((static_cast<double>(m_rcCurrent.top) + m_rcCurrent.bottom) / 2);
    matrix->Reset();
    matrix->Translate(-cx, -cy, Gdiplus::MatrixOrderAppend);
    matrix->Rotate(F(m_pData->Rotate), Gdiplus::MatrixOrderAppend);
    matrix->Translate(cx, cy, Gdiplus::MatrixOrderAppend);
}

void CZVDPlayMBlock::DrawPicture(Gdiplus::Graphics& g)
{
    const CZVDBlock& d = *GetData();
    Gdiplus::Pen pen(Gdiplus::Color(Argb(d.LineColor)), F(d.LineWidth));
    pen.SetLineJoin(Gdiplus::LineJoinRound);
    Gdiplus::GraphicsPath outline;
    outline.AddLine(Pt(TL), Pt(TR));
    outline.AddLine(Pt(TR), Pt(BR));
    outline.AddLine(Pt(BR), Pt(BL));
    outline.AddLine(Pt(BL), Pt(TL));
    Gdiplus::GraphicsPath grain;
    const POINT lines[][2] = {{L1, T1}, {L2, T2}, {BL, TR}, {B1, R1}, {B2, R2}};
    for (const auto& l : lines) {
        grain.StartFigure();
        grain.AddLine(Pt(l[0]), Pt(l[1]));
    }
    mech::FillAndOutline(g, outline, pen, Argb(d.LineColor, kBlockFillAlpha));
    g.DrawPath(&pen, &grain);
}

void CZVDPlayMWoodenBar::DrawPicture(Gdiplus::Graphics& g)
{
    const CZVDWoodenBar& d = *GetData();
    const POINT origin = {m_pData->Location.left, m_pData->Location.top};
    const POINT A = Minus(d.EndPos1, origin), B = Minus(d.EndPos2, origin);
    POINT a1{}, a2{}, b1{}, b2{};
    GetPerpendicularPoints(A, B, &a1, &a2, 2);
    GetPerpendicularPoints(B, A, &b1, &b2, 2);
    Gdiplus::Pen pen(Gdiplus::Color(mech::kBlack), F(d.LineWidth));
    DrawBar(g, pen, a1, a2, b1, b2, POINT{0, 0});
}

void CZVDPlayMLever::DrawPicture(Gdiplus::Graphics& g)
{
    const CZVDLever& d = *GetData();
    const POINT P = d.Pivot, O = {0, 0};
    POINT a1{}, a2{}, b1{}, b2{};
    GetPerpendicularPoints(d.EndPos1, O, &a1, &a2, 2);
    GetPerpendicularPoints(d.EndPos2, O, &b1, &b2, 2);
    Gdiplus::Pen pen(Gdiplus::Color(mech::kBlack), F(d.LineWidth));
    Gdiplus::Pen hatch(Gdiplus::Color(mech::kBlack), F(d.LineWidth + 1.0));
    const double px = P.x, py = P.y;
    const Gdiplus::PointF fulcrum[] = {{F(px), F(py)}, {F(px + 20), F(py + 10)}, {F(px - 20), F(py + 10)},
                                       {F(px), F(py)}};
    Gdiplus::GraphicsPath support;
    support.AddLines(fulcrum, 4);
    g.DrawPath(&pen, &support);
    for (int i = 0; i < 8; ++i) {
        const double x = px - 15 + 5 * i;
        g.DrawLine(&hatch, F(x), F(py + 15), F(x - 5), F(py + 10));
    }
    DrawBar(g, pen, a1, a2, b1, b2, P);
}

void CZVDPlayMHookWeight::DrawPicture(Gdiplus::Graphics& g)
{
    const CZVDHookWeight& d = *GetData();
    Gdiplus::Pen pen(Gdiplus::Color(mech::kBlack), F(d.LineWidth));
    Gdiplus::Pen hook(Gdiplus::Color(mech::kBlack), F(d.LineWidth + 1.0));
    g.DrawArc(&hook, F(d.Width / 2 - 5), 5.0f, 20.0f, 20.0f, 180.0f, 270.0f);
    Gdiplus::GraphicsPath body;
    body.AddRectangle(Gdiplus::RectF(5, 25, F(d.Width), F(d.Height)));
    mech::FillAndOutline(g, body, pen);
}

void CZVDPlayMSmallBall::DrawPicture(Gdiplus::Graphics& g)
{
    const CZVDSmallBall& d = *GetData();
    const double R = d.Radius;
    const double w = static_cast<double>(m_rcCurrent.right) - m_rcCurrent.left;
    const double h = static_cast<double>(m_rcCurrent.bottom) - m_rcCurrent.top;
    const double x = w * 0.5 - R, y = h * 0.5 - R;
    Gdiplus::Pen pen(Gdiplus::Color(mech::kBlack), F(d.LineWidth));
    Gdiplus::GraphicsPath ball;
    ball.AddEllipse(F(x), F(y), F(2 * R), F(2 * R));
    mech::FillAndOutline(g, ball, pen, d.FillColor);
    Gdiplus::SolidBrush white{Gdiplus::Color(0xFFFFFFFFu)};
    const double third = 0.3333333333333333;
    g.FillEllipse(&white, F((x + 2 * R) * 2 * third), F((y + 2 * R) * 2 * third), F(R * 0.25), F(R * 0.25));
}
