/*
 * Draws a straight segment with an optional dot or arrowhead at each end, and works out the region
 * that covers it. Both Draw and GetClipRegion take their ends from GetEnds and their mark size
 * from MarkSize, so a change to either helper moves the picture and its region together. Named
 * actions edit the stored ends and colour and raise pending flags. GetProperty reports the ends
 * from m_ptPosition instead of the drawn position.
 */
#include "objects/math/shapes/ZVDPlayMLine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "objects/math/shapes/ZVDLine.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/gdiobj.h"
#include "platform/gdi/pen.h"
#include "platform/gdi/region.h"
#include "platform/gdi/shape.h"
#include "player/Geometry.h"
#include "player/ZVDPlayMObjectInternal.h"
#include "player/ZVOCXPlayerCtrl.h"

namespace {

// Mark sizes stay within this bound, so that every sum of an end (held by the frame) and
// a few mark sizes fits an int whatever a work or a script gives.
constexpr int kMarkLimit = 1 << 20;

bool Coincide(POINT p, POINT q) { return p.x == q.x && p.y == q.y; }

// The offset of length d along p -> q, each coordinate rounded with floor(v + 0.5).
POINT Along(POINT p, POINT q, int d)
{
    // The points must differ, or the length is zero and the division fails; callers test Coincide
    // first. From (0, 0) to (30, 40) with d 10 the length is 50 and the offset (6, 8).
    const long long dx = static_cast<long long>(q.x) - p.x, dy = static_cast<long long>(q.y) - p.y;
    const double k = 1.0 / std::sqrt(static_cast<double>(dx * dx + dy * dy));
    return POINT{playm::Saturate(playm::Round(static_cast<double>(dx * d) * k)),
                 playm::Saturate(playm::Round(static_cast<double>(dy * d) * k))};
}

// The offset of length d across p -> q, the one GetPerpendicularPoints puts first.
POINT Across(POINT p, POINT q, int d)
{
    POINT side;
    GetPerpendicularPoints(p, q, &side, nullptr, d);
    return POINT{side.x - p.x, side.y - p.y};
}

POINT Plus(POINT p, POINT o) { return POINT{p.x + o.x, p.y + o.y}; }
POINT Minus(POINT p, POINT o) { return POINT{p.x - o.x, p.y - o.y}; }

void AddRegion(HRGN to, HRGN part)
{
    // Takes over the part: it is merged and then deleted, so the caller must not use it again. A
    // null part leaves the target region unchanged.
    if (!part) return;
    CombineRgn(to, to, part, RGN_OR);
    DeleteObject(part);
}

}  // namespace

CZVDPlayMLine::CZVDPlayMLine() = default;

CZVDPlayMLine::~CZVDPlayMLine() = default;

CZVDLine* CZVDPlayMLine::GetLineData() const { return dynamic_cast<CZVDLine*>(m_pData); }

BOOL CZVDPlayMLine::Init(CZVOCXPlayerCtrl* control)
{
    if (!CZVDPlayMObject::Init(control)) return 0;
    m_nEffectState = ZVD_EFFECT_WAITING;
    // Starting at the Location's corner makes the offset in GetProperty zero until the object
    // moves.
    if (m_pData) m_ptPosition = POINT{m_pData->Location.left, m_pData->Location.top};
    return 1;
}

// A width of 2 gives marks of size 4, while a width of 10 gives 10.
int CZVDPlayMLine::MarkSize(int lineWidth) { return std::clamp(lineWidth, 4, kMarkLimit); }

bool CZVDPlayMLine::ArrowHead(POINT p, POINT q, int s, POINT out[3])
{
    // Without a direction there is no arrowhead to draw.
    if (Coincide(p, q)) return false;
    // With p at (108, 0), q at (8, 0) and s 4, this offset is (-8, 0), so the tip is (116, 0) and
    // the base corners lie 5 either side of (100, 0). On a false return the output array is left
    // unset.
    const POINT along = Along(p, q, 2 * s);
    const POINT base = Plus(p, along);
    const POINT across = Across(p, q, s + 1);
    out[0] = Minus(p, along);
    out[1] = Plus(base, across);
    out[2] = Minus(base, across);
    return true;
}

void CZVDPlayMLine::GetEnds(POINT& a, POINT& b) const
{
    const CZVDLine* data = GetLineData();
    if (!data) {
        a = b = POINT{0, 0};
        return;
    }
    const POINT d = GetDisplacement();
    a = MovedPoint(data->BeginPoint, d);
    b = MovedPoint(data->EndPoint, d);
}

BOOL CZVDPlayMLine::ExecuteOwnMethod(const CString& name, void** args)
{
    CZVDLine* data = GetLineData();
    if (!data) return 0;
    if (name == "SetPoint1" || name == "SetPoint2") {
        POINT& end = name == "SetPoint1" ? data->BeginPoint : data->EndPoint;
        if (HasArg(args, 0) && HasArg(args, 1)) {
            // The point is stored unmoved, and GetEnds adds the displacement later. With the
            // object moved by (10, 0), setting (50, 50) draws that end at (60, 50).
            end = POINT{IntArg(args, 0), IntArg(args, 1)};
            m_dwPendingFlags |= ZVD_DRAW_DIRTY | ZVD_DRAW_MOVED;
        }
        // A known name counts as handled even when arguments are missing; then nothing is changed
        // and no flag is raised.
        return 1;
    }
    if (name == "SetLineColor") {
        if (HasArg(args, 0)) {
            data->LineColor = static_cast<DWORD>(IntArg(args, 0));
            m_dwPendingFlags |= ZVD_DRAW_DIRTY;
        }
        return 1;
    }
    return 0;
}

BOOL CZVDPlayMLine::GetProperty(CString name, double** out)
{
    // The common properties are tried first, so a name found there never reaches the end
    // coordinates.
    if (CZVDPlayMObject::GetProperty(name, out)) return 1;
    const CZVDLine* data = GetLineData();
    if (!data || !out) return 0;
    // The properties follow the moving corner, which leads the drawn rectangle by a frame.
    const double dx = static_cast<double>(m_ptPosition.x) - data->Location.left;
    // With a Location left of 20, a position x of 50 and a first end at x 30, the offset is 30 and
    // X1 is 60.
    const double dy = static_cast<double>(m_ptPosition.y) - data->Location.top;
    double value;
    if (name.CompareNoCase("X1") == 0)
        value = data->BeginPoint.x + dx;
    else if (name.CompareNoCase("Y1") == 0)
        value = data->BeginPoint.y + dy;
    else if (name.CompareNoCase("X2") == 0)
        value = data->EndPoint.x + dx;
    else if (name.CompareNoCase("Y2") == 0)
        value = data->EndPoint.y + dy;
    else
        return 0;
    // The value is handed over in a malloc block, so the receiver has to release it with free.
    double* block = static_cast<double*>(std::malloc(sizeof(double)));
    if (!block) return 0;
    *block = value;
    *out = block;
    return 1;
}

HRGN CZVDPlayMLine::GetClipRegion(int /*unused*/)
{
    // CombineRgn needs an existing target, so an empty region is made first. The early returns
    // hand it back as it is, and the caller owns it in every case.
    HRGN out = CreateRectRgn(0, 0, 0, 0);
    const CZVDLine* data = GetLineData();
    if (!data || !m_pCtrl) return out;
    const POINT d = GetDisplacement();
    RECT location = data->Location;
    playm::Offset(location, d.x, d.y);
    RECT view = m_pCtrl->GetViewRect();
    // The view is shifted to start at (0, 0), the origin that the moved Location is compared
    // against.
    OffsetRect(&view, -view.left, -view.top);
    RECT both;
    if (!IntersectRect(&both, &location, &view)) return out;

    POINT a, b;
    GetEnds(a, b);
    // Bounded on both sides because a stored width may be negative; unlike the marks, the band has
    // no least width.
    const int width = std::clamp(data->LineWidth, -kMarkLimit, kMarkLimit);
    POINT band[4];
    GetPerpendicularPoints(a, b, &band[0], &band[1], width);
    GetPerpendicularPoints(b, a, &band[2], &band[3], width);
    // Only the part in the view is ever hit or redrawn; a far end point would otherwise make
    // a region of millions of rows every frame.
    AddRegion(out, CreatePolygonRgnWithin(band, 4, WINDING, view));

    const int s = MarkSize(data->LineWidth);
    const struct {
        UINT mode;
        POINT p, q;
    } marks[] = {{data->BegineMode, a, b}, {data->EndMode, b, a}};
    for (const auto& m : marks) {
        if (m.mode == ZVD_LINE_END_DOT) {
            AddRegion(out, CreateRectRgn(m.p.x - s, m.p.y - s, m.p.x + s, m.p.y + s));
        } else if (m.mode == ZVD_LINE_END_ARROW && !Coincide(m.p, m.q)) {
            // Wider than the arrowhead, so that it is covered whatever the rounding.
            const POINT along = Along(m.p, m.q, 2 * s);
            const POINT tip = Minus(m.p, along), base = Plus(m.p, along);
            const POINT wide = Across(m.p, m.q, 2 * s + 4), narrow = Across(m.p, m.q, s + 2);
            // The corners go round in order, so the sides do not cross. For s 4 the area reaches 6
            // either side at the base, where the arrowhead has 5, and 12 at the tip.
            const POINT quad[4] = {Plus(tip, wide), Minus(tip, wide), Minus(base, narrow), Plus(base, narrow)};
            AddRegion(out, CreatePolygonRgn(quad, 4, WINDING));
        }
    }
    return out;
}

int CZVDPlayMLine::Draw(DWORD /*objectTime*/, DWORD /*frameFlags*/)
{
    const CZVDLine* data = GetLineData();
    HDC dc = m_pCtrl ? m_pCtrl->GetBackDC() : nullptr;
    if (!data || !dc) return ZVD_DRAW_VISIBLE;
    POINT a, b;
    GetEnds(a, b);

    // Only the low three bytes are kept, since GDI gives a set high byte in a COLORREF a special
    // meaning.
    const COLORREF colour = data->LineColor & 0xFFFFFFu;
    const int s = MarkSize(data->LineWidth);
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HBRUSH brush = CreateSolidBrush(colour);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    const struct {
        UINT mode;
        POINT p, q;
    } marks[] = {{data->BegineMode, a, b}, {data->EndMode, b, a}};
    for (const auto& m : marks) {
        POINT head[3];
        if (m.mode == ZVD_LINE_END_DOT)
            Ellipse(dc, m.p.x - s, m.p.y - s, m.p.x + s, m.p.y + s);
        else if (m.mode == ZVD_LINE_END_ARROW && ArrowHead(m.p, m.q, s, head))
            Polygon(dc, head, 3);
    }
    // The old objects go back first, because GDI cannot properly delete a pen or brush that is
    // still selected.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);

    if (std::unique_ptr<Gdiplus::Graphics> g = BeginGraphics()) {
        std::unique_ptr<Gdiplus::Pen> linePen = MakePen(data->LineColor, data->LineWidth, data->LineMode);
        g->DrawLine(linePen.get(), static_cast<INT>(a.x), static_cast<INT>(a.y), static_cast<INT>(b.x),
                    static_cast<INT>(b.y));
    }
    return ZVD_DRAW_VISIBLE;
}
