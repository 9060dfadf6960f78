/*
 * Paints a solid made of two ellipses joined by a side, and lets named actions change its alpha,
 * fill switch and two fill colours. Draw reads the data afresh on each call, moves both centres by
 * the object's displacement, sets the rotation, then paints outlines, end faces and side in that
 * order. Only the side's path outlives a call. Actions get pointers into the same data, so a value
 * they write shows at the next Draw.
 */
#include "objects/math/shapes/ZVDPlayMColumn.h"

#include <algorithm>
#include <utility>

#include "objects/math/shapes/ZVDColumn.h"
#include "player/ZVDPlayMObjectInternal.h"

namespace {

bool SamePath(const Gdiplus::GraphicsPath& a, const Gdiplus::GraphicsPath& b)
{
    // The four-iterator std::equal also compares lengths, so paths with different point counts
    // come out unequal instead of being read past the end.
    return a.GetFillMode() == b.GetFillMode() && a.Types() == b.Types() &&
           std::equal(a.Points().begin(), a.Points().end(), b.Points().begin(), b.Points().end(),
                      [](const Gdiplus::PointF& p, const Gdiplus::PointF& q) { return p.Equals(q); });
}

}  // namespace

CZVDPlayMColumn::CZVDPlayMColumn() = default;

CZVDPlayMColumn::~CZVDPlayMColumn() = default;

CZVDColumn* CZVDPlayMColumn::GetColumnData() const { return dynamic_cast<CZVDColumn*>(m_pData); }

BOOL CZVDPlayMColumn::Init(CZVOCXPlayerCtrl* control) { return InitApparatusModel(this, control); }

BOOL CZVDPlayMColumn::ExecuteOwnMethod(const CString& name, void** args)
{
    CZVDColumn* data = GetColumnData();
    if (!data) return 0;
    tagMathActionKeys keys;
    keys.alpha = &data->TransValue;
    keys.noFill = &data->IsTransparent;
    if (ExecuteSharedAction(name, args, keys)) return 1;
    // Two fill colours, each with its own action.
    if (name == "SetFillColor1" || name == "SetFillColor2") {
        // Cleared keys offer just the chosen colour, so the shared action cannot reach the alpha
        // or the fill switch here.
        keys = tagMathActionKeys();
        keys.fillColor = name == "SetFillColor1" ? &data->FillColor1 : &data->FillColor2;
        return ExecuteSharedAction("SetFillColor", args, keys);
    }
    return 0;
}

int CZVDPlayMColumn::Draw(DWORD /*objectTime*/, DWORD /*frameFlags*/)
{
    if (!m_bVisible) return 0;
    const CZVDColumn* data = GetColumnData();
    std::unique_ptr<Gdiplus::Graphics> gr = BeginGraphics();
    if (!data || !gr) return ZVD_DRAW_VISIBLE;
    Gdiplus::Graphics& g = *gr;
    RotateAbout(g, GetDrawRect(), data->Rotate);

    const POINT d = GetDisplacement();
    const POINT t = MovedPoint(data->TopDot, d), b = MovedPoint(data->DownDot, d);
    // Widened to long long so that doubling and subtracting cannot overflow before HoldCoord
    // narrows the result. A centre x of 100 with radius 40 gives a box starting at 60 and 80 wide.
    const long long tx = HoldCoord(data->TopRadiiX), ty = HoldCoord(data->TopRadiiY);
    const long long dx = HoldCoord(data->DownRadiiX), dy = HoldCoord(data->DownRadiiY);
    const Gdiplus::Rect et(HoldCoord(t.x - tx), HoldCoord(t.y - ty), HoldCoord(2 * tx), HoldCoord(2 * ty));
    const Gdiplus::Rect eb(HoldCoord(b.x - dx), HoldCoord(b.y - dy), HoldCoord(2 * dx), HoldCoord(2 * dy));
    const Gdiplus::Point topLeft(HoldCoord(t.x - tx), t.y), topRight(HoldCoord(t.x + tx), t.y);
    const Gdiplus::Point downLeft(HoldCoord(b.x - dx), b.y), downRight(HoldCoord(b.x + dx), b.y);
    const Gdiplus::Point apex(t.x, t.y);

    std::unique_ptr<Gdiplus::Pen> pen = MakePen(data->LineColor, data->LineWidth, data->LineMode);
    Gdiplus::SolidBrush brush{Gdiplus::Color(FillArgb(data->TransValue, data->FillColor2))};
    const bool filled = data->IsTransparent == 0;

    g.DrawArc(pen.get(), et, 0, 360);
    // GDI+ angles run clockwise from the right, so 0 to 180 is the lower, front half and 180 to
    // 360 the back.
    g.DrawArc(pen.get(), eb, 0, 180);
    pen->SetDashStyle(Gdiplus::DashStyleDash);
    g.DrawArc(pen.get(), eb, 180, 180);
    pen->SetDashStyle(static_cast<Gdiplus::DashStyle>(data->LineMode));
    if (filled) {
        if (data->ColumnMode != ZVD_COLUMN_MODE_CONE) {
            Gdiplus::GraphicsPath top(Gdiplus::FillModeAlternate);
            top.AddArc(et, 0, 360);
            g.FillPath(&brush, &top);
        }
        Gdiplus::GraphicsPath bottom(Gdiplus::FillModeAlternate);
        bottom.AddArc(eb, 0, 360);
        g.FillPath(&brush, &bottom);
        brush.SetColor(Gdiplus::Color(FillArgb(data->TransValue, data->FillColor1)));
    }

    Gdiplus::GraphicsPath side(Gdiplus::FillModeAlternate);
    if (data->ColumnMode == ZVD_COLUMN_MODE_CYLINDER || data->ColumnMode == ZVD_COLUMN_MODE_FRUSTUM) {
        g.DrawLine(pen.get(), topLeft, downLeft);
        g.DrawLine(pen.get(), topRight, downRight);
        // Pieces are joined by straight lines, so the bottom's chord is run twice. Under alternate
        // filling the two runs cancel, leaving one area down to the bottom's front arc.
        side.AddArc(et, 0, 180);
        side.AddLine(topLeft, downLeft);
        side.AddArc(eb, 0, 180);
        side.AddLine(downRight, topRight);
        side.CloseFigure();
    } else if (data->ColumnMode == ZVD_COLUMN_MODE_CONE) {
        g.DrawLine(pen.get(), apex, downLeft);
        g.DrawLine(pen.get(), apex, downRight);
        side.AddLine(apex, downRight);
        side.AddArc(eb, 0, 180);
        side.AddLine(apex, downLeft);
    } else {
        return ZVD_DRAW_VISIBLE;
    }
    if (filled) {
        // The path holds points from before the rotation, so turning alone does not rebuild it.
        if (!side_ || !SamePath(side_->Path(), side)) side_ = std::make_unique<Gdiplus::PreparedPath>(std::move(side));
        g.FillPath(&brush, *side_);
    }
    return ZVD_DRAW_VISIBLE;
}
