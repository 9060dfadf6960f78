/*
 * Holds the bar magnet's stored values and paints the bar from them. DrawPicture builds every face
 * from the two page points and the thickness in the data object, without regard to where the
 * object has moved since; GetWorldTransform gives the matrix for that move and the turn.
 * SetBkAlpha changes the same data object and raises the dirty flag, so the new alpha is picked up
 * by the next DrawPicture.
 */
#include "objects/physics/electric/ZVDTXMagnet.h"

#include <cmath>

#include "docmodel/XMLArchive.h"
#include "docmodel/ZVDTables.h"
#include "objects/physics/electric/ElectricDraw.h"
#include "platform/gdiplus/gdiplus.h"
#include "player/ZVDPlayMObjectInternal.h"

namespace {

// ExecuteMethod compares against the same "SetBkAlpha" string and reads its one argument as a
// double, so name and argument type must change in both places.
const ZVDActionRow kActions[] = {
    ZVD_COMMON_ACTION_ROWS,
    {"SetBkAlpha", "设置透明度", 1, {ZVD_ARG_NUMBER}},
    ZVD_DUMMY_ACTION_ROW,
};

float TXMagF(long long v) { return static_cast<float>(v); }

// A closed figure of four points moved right by dx.
void AddQuad(Gdiplus::GraphicsPath& path, const long long (&p)[8], long long dx)
{
    // Sums are made in 64 bits and narrowed to float only here, so adding the shift to large
    // coordinates cannot overflow an int.
    const Gdiplus::PointF pts[] = {
        {TXMagF(p[0] + dx), TXMagF(p[1])}, {TXMagF(p[2] + dx), TXMagF(p[3])}, {TXMagF(p[4] + dx), TXMagF(p[5])}, {TXMagF(p[6] + dx), TXMagF(p[7])}};
    path.AddLines(pts, 4);
    path.CloseFigure();
}

}  // namespace

const tagPhyTypeInfo CZVDTXMagnet::Type = {"Zaventa.TXMagnet", 0xD6270282, "条形磁铁"};

// LineColor is a COLORREF, whose low byte is red, so 0xFF0000 is blue. TransValue 255 with
// IsTransparent 0 makes a new magnet filled and opaque.
CZVDTXMagnet::CZVDTXMagnet()
    : CZVDPhysicsObj(Type),
      LineColor(0xFF0000),
      LineWidth(1),
      LineMode(0),
      IsTransparent(0),
      TransValue(255),
      FirstPt{0, 0},
      LastPt{0, 0},
      Height(0)
{}

CZVDTXMagnet::~CZVDTXMagnet() = default;

CZVDPlayMObject* CZVDTXMagnet::CreatePlayModel() { return NewPlayModel<CZVDPlayMTXMagnet>(); }

BOOL CZVDTXMagnet::GetActionTable(ZVDActionRow** rows, int* count) { return CopyTableRows(kActions, rows, count); }

const ZVDActionRow* CZVDTXMagnet::GetFixedActionTable(int* count) { return FixedTableRows(kActions, count); }

void CZVDTXMagnet::LoadKeys(CXMLArchive& ar)
{
    ar.ReadInt("LineWidth", LineWidth);
    ar.ReadUInt("LineMode", LineMode);
    ar.ReadInt("IsTransparent", IsTransparent);
    ar.ReadUInt("TransValue", TransValue);
    ExchangeColor(ar, "LineColor", LineColor);
    ExchangePoint(ar, "FirstPt", FirstPt);
    ExchangePoint(ar, "LastPt", LastPt);
    ar.ReadUInt("Height", Height);
}

// Keeps LoadKeys' key order. Colours and points use the same Exchange calls in both methods
// because the archive's node, set for loading or storing, decides the direction.
void CZVDTXMagnet::SaveKeys(CXMLArchive& ar)
{
    ar.WriteInt("LineWidth", LineWidth);
    ar.WriteUInt("LineMode", LineMode);
    ar.WriteInt("IsTransparent", IsTransparent);
    ar.WriteUInt("TransValue", TransValue);
    ExchangeColor(ar, "LineColor", LineColor);
    ExchangePoint(ar, "FirstPt", FirstPt);
    ExchangePoint(ar, "LastPt", LastPt);
    ar.WriteUInt("Height", Height);
}

BOOL CZVDPlayMTXMagnet::ExecuteMethod(CString name, void** args)
{
    if (BOOL done = CZVDPlayMObject::ExecuteMethod(name, args)) return done;
    if (name != "SetBkAlpha") return 0;
    auto& d = static_cast<CZVDTXMagnet&>(*m_pData);
    const double value = args && args[0] ? *static_cast<const double*>(args[0]) : 0;
    // Only the low byte is kept, so values wrap instead of clamping: 256 gives 0 and 300 gives 44.
    // A missing argument counts as 0, which makes the faces invisible.
    d.TransValue = static_cast<UINT>(playm::Trunc(value) & 0xFF);
    // DrawPicture ignores TransValue in outline mode, so filled mode must be switched on for the
    // alpha to show.
    d.IsTransparent = 0;
    m_dwPendingFlags |= ZVD_DRAW_DIRTY;
    return 1;
}

RECT* CZVDPlayMTXMagnet::GetBoundingRect(RECT* out) { return CZVDPlayMObject::GetBoundingRect(out); }

void CZVDPlayMTXMagnet::GetWorldTransform(Gdiplus::Matrix* matrix) const
{
    const RECT& r = m_rcCurrent;
    const RECT& loc = m_pData->Location;
    const long long cx = (static_cast<long long>(r.left) + r.right) / 2;
    const long long cy = (static_cast<long long>(r.top) + r.bottom) / 2;
    matrix->Reset();
    matrix->Translate(TXMagF(-cx), TXMagF(-cy), Gdiplus::MatrixOrderAppend);
    matrix->Rotate(static_cast<float>(m_pData->Rotate), Gdiplus::MatrixOrderAppend);
    matrix->Translate(TXMagF(cx), TXMagF(cy), Gdiplus::MatrixOrderAppend);
    // Prepended, so it acts before the turn: the points first move with the object, then rotate
    // about the current centre. With Location.left 100 and a current left of 160, a point at x 110
    // goes to 170 and is then turned.
    matrix->Translate(TXMagF(static_cast<long long>(r.left) - loc.left), TXMagF(static_cast<long long>(r.top) - loc.top),
                      Gdiplus::MatrixOrderPrepend);
}

void CZVDPlayMTXMagnet::DrawPicture(Gdiplus::Graphics& g)
{
    const auto& d = static_cast<const CZVDTXMagnet&>(*m_pData);
    const long long x1 = d.FirstPt.x, y1 = d.FirstPt.y, x2 = d.LastPt.x, y2 = d.LastPt.y;
    const long long dx = x2 - x1, dy = y2 - y1, h = d.Height;
    // The depth edge slants left by as much as it drops, so the bar's length is dx + dy and X is
    // half of it. FirstPt (100,50) and LastPt (280,70) give dx 180, dy 20, length 200 and X 100;
    // the base runs from x 100 to 300 at the back and 80 to 280 in front.
    const long long X = static_cast<long long>(std::floor((dx + dy) / 2.0));
    if (d.IsTransparent) {
        Gdiplus::Pen pen(Gdiplus::Color(Argb(d.LineColor)), static_cast<float>(d.LineWidth));
        // A larger value leaves the pen solid.
        if (d.LineMode <= Gdiplus::DashStyleDashDotDot) pen.SetDashStyle(static_cast<Gdiplus::DashStyle>(d.LineMode));
        const long long base[8] = {x1, y1, x1 + dx + dy, y1, x2, y2, x1 - dy, y2};
        const long long top[8] = {x1, y1 - h, x1 + dx + dy, y1 - h, x2, y2 - h, x1 - dy, y2 - h};
        const long long end[8] = {x1, y1 - h, x1, y1, x1 - dy, y2, x1 - dy, y2 - h};
        // The end outline is drawn three times: at the left end, at the join of the halves and at
        // 2 * X. For an odd length the last one falls a pixel short, as 201 gives X 100.
        for (const auto& [quad, shift] : {std::pair{&base, 0LL}, {&top, 0LL}, {&end, 0LL}, {&end, X}, {&end, 2 * X}}) {
            Gdiplus::GraphicsPath path;
            AddQuad(path, *quad, shift);
            g.DrawPath(&pen, &path);
        }
    } else {
        const BYTE alpha = static_cast<BYTE>(d.TransValue & 0xFF);
        const long long topFace[8] = {x1, y1 - h, x1 + X, y1 - h, x1 + X - dy, y2 - h, x1 - dy, y2 - h};
        const long long side[8] = {x1 - dy, y2 - h, x1 + X - dy, y2 - h, x1 + X - dy, y2, x1 - dy, y2};
        const long long endFace[8] = {x1 + 2 * X - dy, y2, x1 + 2 * X - dy, y2 - h, x1 + 2 * X, y1 - h, x1 + 2 * X, y1};
        const struct {
            const long long (*quad)[8];
            long long shift;
            DWORD rgb;
        } faces[] = {
            {&topFace, 0, 0x7F0000}, {&topFace, X, 0x00007F}, {&side, 0, 0xFF0000},
            {&side, X, 0x0000FF},    {&endFace, 0, 0x0000AA},
        };
        for (const auto& f : faces) {
            // These face colours are already in ARGB order, red high, unlike the COLORREF in
            // LineColor, so they are joined to the alpha without Argb.
            Gdiplus::SolidBrush brush{Gdiplus::Color(static_cast<DWORD>(alpha) << 24 | f.rgb)};
            Gdiplus::GraphicsPath path;
            AddQuad(path, *f.quad, f.shift);
            g.FillPath(&brush, &path);
        }
    }
    Gdiplus::SolidBrush black{Gdiplus::Color(0xFF000000u)};
    const double y = static_cast<double>(y2) - (static_cast<double>(h) + 12) * 0.5;
    phyelectric::DrawArialText(g, u"N", 18, TXMagF(x2 - 25), static_cast<float>(y), black);
    // The offset reduces to x1 - dy + 5, five pixels inside the front face's left edge: 85 in the
    // example above, with "N" at 255. Both letters stay opaque black whatever TransValue is.
    phyelectric::DrawArialText(g, u"S", 18, TXMagF(x2 - 25 + 30 - dx - dy), static_cast<float>(y), black);
}
