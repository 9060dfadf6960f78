/*
 * Keeps, saves and draws a curve through a list of points, and lets actions change its fill during
 * play. ScreenPoints shifts the stored points by the distance the current rectangle has moved from
 * Location, and Draw hands the result to GDI+ as an open or closed curve. ExecuteMethod writes
 * into the data object and marks the model dirty, so the change shows at the next Draw.
 */
#include "objects/chemistry/ZVDRubberTube.h"

#include <algorithm>

#include "docmodel/ObjTypeRegistry.h"
#include "objects/math/shapes/ZVDMathFrame.h"
#include "player/ZVDPlayMObjectInternal.h"
#include "player/ZVOCXPlayerCtrl.h"

namespace {

const char kListKey[] = "PointList";
const char kItemKey[] = "Point";

// The fill colour and alpha rows belong to the two names that ExecuteMethod handles itself; a
// further row of this kind needs a branch there too.
const ZVDActionRow kTubeActions[] = {
    ZVD_COMMON_ACTION_ROWS,
    ZVD_MATH_SETFILLCOLOR_ROW,
    ZVD_MATH_SETBKALPHA_ROW,
    ZVD_DUMMY_ACTION_ROW,
};

}  // namespace

CZVDRubberTube::CZVDRubberTube() : CZVDChemObj(ZVD_CHEM_RUBBER_TUBE)
{
    // Colours are in COLORREF order, so 0x0000FF is red.
    LineColor = 0x0000FF;
    LineWidth = 5;
}

CZVDRubberTube::~CZVDRubberTube() { PointList.RemoveAll(); }

CZVDPlayMObject* CZVDRubberTube::CreatePlayModel() { return NewPlayModel<CZVDPlayMRubberTube>(); }

BOOL CZVDRubberTube::GetActionTable(ZVDActionRow** rows, int* count)
{
    return CopyTableRows(kTubeActions, rows, count);
}

const ZVDActionRow* CZVDRubberTube::GetFixedActionTable(int* count) { return FixedTableRows(kTubeActions, count); }

// Only the name differs from an ordinary tube. A failed Create passes on to the caller as null.
CZVDObjData* CZVDRubberTube::CreateWire()
{
    CZVDObjData* wire = Create<CZVDRubberTube>();
    if (wire) wire->name = "导线";
    return wire;
}

// The single values go through keys, but the points form a nested list and go through the archive
// directly. When storing, no points are written if the list cannot be entered.
void CZVDRubberTube::ExchangeKeys(CZVDChemKeys& keys)
{
    keys.Int("LineWidth", LineWidth)
        .UInt("LineMode", LineMode)
        .Int("IsClose", IsClose)
        .Int("IsTransparent", IsTransparent)
        .UInt("TransValue", TransValue)
        .Color("LineColor", LineColor)
        .Color("FillColor", FillColor);
    CXMLArchive& ar = keys.Archive();
    if (keys.Storing()) {
        if (CZVDMathObj::EnterListForStoring(ar, kListKey)) CZVDMathObj::WritePoints(ar, kItemKey, PointList);
    } else {
        CZVDMathObj::EnterListForLoading(ar, kListKey);
        CZVDMathObj::ReadPoints(ar, kItemKey, PointList);
    }
}

// ---------------------------------------------------------------------------------------
// Play model.

BOOL CZVDPlayMRubberTube::Init(CZVOCXPlayerCtrl* control) { return InitStaticModel(this, control); }

// The base class goes first, so a name it handles never reaches the branches below. An unknown
// name returns 0 without marking the model dirty.
BOOL CZVDPlayMRubberTube::ExecuteMethod(CString name, void** args)
{
    if (const BOOL r = CZVDPlayMObject::ExecuteMethod(name, args)) return r;
    CZVDRubberTube* d = GetData();
    if (!d) return 0;
    if (name == "SetFillColor") {
        d->FillColor = static_cast<DWORD>(CZVDPlayMMathObj::IntArg(args, 0));
    } else if (name == "SetBkAlpha") {
        // Only the low byte is kept: 300 becomes 44 and -1 becomes 255. Clearing IsTransparent is
        // needed because Draw skips the fill while it is set; SetFillColor leaves that flag alone.
        d->TransValue = static_cast<UINT>(CZVDPlayMMathObj::IntArg(args, 0)) & 0xFFu;
        d->IsTransparent = 0;
    } else {
        return 0;
    }
    m_dwPendingFlags |= ZVD_DRAW_DIRTY;
    return 1;
}

DWORD CZVDPlayMRubberTube::GetDrawFlags() { return GetBelowDrawFlags(this); }

std::vector<POINT> CZVDPlayMRubberTube::ScreenPoints() const
{
    std::vector<POINT> out;
    const CZVDRubberTube* d = GetData();
    if (!d) return out;
    const RECT& r = m_rcCurrent;
    // The rectangle's sides may be swapped, hence std::min, and the difference is taken in 64 bits
    // before it is narrowed. With Location.left at 100 and the rectangle now at 160, the points
    // shift by 60; a change of size does not stretch the curve.
    const POINT shift = {
        playm::Saturate(static_cast<long long>(std::min(r.left, r.right)) - d->Location.left),
        playm::Saturate(static_cast<long long>(std::min(r.top, r.bottom)) - d->Location.top)};
    out.reserve(static_cast<size_t>(d->PointList.GetSize()));
    for (INT_PTR i = 0; i < d->PointList.GetSize(); ++i) out.push_back(CZVDPlayMMathObj::MovedPoint(d->PointList[i], shift));
    return out;
}

int CZVDPlayMRubberTube::Draw(DWORD /*objectTime*/, DWORD /*frameFlags*/)
{
    if (!m_bVisible) return 0;
    const CZVDRubberTube* d = GetData();
    HDC dc = m_pCtrl ? m_pCtrl->GetBackDC() : nullptr;
    if (!d || !dc) return ZVD_DRAW_VISIBLE;
    std::vector<Gdiplus::Point> at;
    for (const POINT& p : ScreenPoints()) at.emplace_back(p.x, p.y);
    const INT n = static_cast<INT>(at.size());

    Gdiplus::Graphics g(dc);
    g.SetPageUnit(Gdiplus::UnitPixel);
    g.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
    std::unique_ptr<Gdiplus::Pen> pen = CZVDPlayMMathObj::MakePen(d->LineColor, d->LineWidth, d->LineMode);
    if (d->IsClose) {
        // A closed curve needs three points and an open one two; with fewer, nothing is drawn but
        // the object still counts as visible.
        if (n < 3) return ZVD_DRAW_VISIBLE;
        if (!d->IsTransparent) {
            Gdiplus::GraphicsPath path(Gdiplus::FillModeAlternate);
            path.AddClosedCurve(at.data(), n);
            Gdiplus::SolidBrush brush{Gdiplus::Color(CZVDPlayMMathObj::FillArgb(d->TransValue, d->FillColor))};
            g.FillPath(&brush, &path);
        }
        g.DrawClosedCurve(pen.get(), at.data(), n);
    } else if (n >= 2) {
        g.DrawCurve(pen.get(), at.data(), n);
    }
    return ZVD_DRAW_VISIBLE;
}
