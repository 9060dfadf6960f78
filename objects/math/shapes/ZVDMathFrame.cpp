/*
 * Gives the math shapes their common loading, saving, action handling and GDI+ painting. LoadXML
 * and SaveXML pick the element, set up an archive and call the type's LoadKeys, or SaveStamp and
 * SaveKeys. On the playing side, ExecuteMethod offers a call to the base class first and then to
 * the type, whose changes to the data are marked in m_dwPendingFlags. Drawing starts with
 * BeginGraphics on the control's back DC, and the paint helpers take their colours and widths from
 * a style copied out of the data.
 */
#include "objects/math/shapes/ZVDMathFrame.h"

#include <algorithm>
#include <vector>

#include "docmodel/XMLArchiveCore.h"
#include "docmodel/XMLSerializers.h"
#include "objects/math/expr/ExprNumbers.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"
#include "platform/gdi/gdiobj.h"
#include "platform/gdi/text.h"
#include "player/ZVDPlayMObjectInternal.h"
#include "player/ZVOCXPlayerCtrl.h"

namespace {

// Coordinates are held within this bound (see HoldCoord).
constexpr long long kCoordLimit = 1LL << 28;

// The label's measuring and drawing flags: centre, word break, expand tabs (and calculate).
constexpr UINT kLabelDrawFlags = DT_CENTER | DT_WORDBREAK | DT_EXPANDTABS;

}  // namespace

// ---------------------------------------------------------------------------------------
// Data.

CZVDMathObj::CZVDMathObj() = default;

CZVDMathObj::~CZVDMathObj() = default;

void CZVDMathObj::SetLabelDefaults()
{
    // The common face and weight, with the label's own height, character set and quality.
    LOGFONT lf = DefaultLogFont();
    // A negative height asks GDI for a character height of 27 units, not a cell height.
    lf.lfHeight = -27;
    lf.lfCharSet = 1;
    lf.lfQuality = 1;
    lf.lfPitchAndFamily = 1;
    LogFont = lf;
    Text.Empty();
    TextColor = 0;
}

void CZVDMathObj::ExchangeColor(CXMLArchive& ar, const char* key, DWORD& color)
{
    // The same call serves loading and saving; the archive's state decides the direction.
    ar.SerializeElement(key, &color, SerializeColor);
}

void CZVDMathObj::ReadPoints(CXMLArchive& ar, const char* tag, CArray<POINT, POINT&>& points)
{
    // Cleared first so that loading again replaces the points instead of adding to them.
    points.RemoveAll();
    const int count = ar.SelectElements(tag);
    for (int i = 0; i < count; ++i) {
        POINT p = {0, 0};
        // Stops at the first point that fails to read and keeps those before it.
        if (!ar.ReadNextElement(&p, SerializePoint)) break;
        points.Add(p);
    }
}

void CZVDMathObj::WritePoints(CXMLArchive& ar, const char* tag, CArray<POINT, POINT&>& points)
{
    // The old items go first, so saving twice does not leave the points in the list twice.
    ar.RemoveElements(tag);
    for (INT_PTR i = 0; i < points.GetSize(); ++i) ar.SerializeElement(tag, &points[i], SerializePoint);
}

void CZVDMathObj::EnterListForLoading(CXMLArchive& ar, const char* key)
{
    // A missing list gives a null node, which is still passed on; a curve relies on this to make
    // its load throw.
    IXMLDOMElementPtr list = ar.GetNode() ? FindChildElement(ar.GetNode(), key) : nullptr;
    ar.SetLoadingNode(list);
}

bool CZVDMathObj::EnterListForStoring(CXMLArchive& ar, const char* key)
{
    // Written with empty text just to obtain the element that will hold the items.
    IXMLDOMElementPtr list = ar.WriteString(key, CString());
    if (!list) return false;
    ar.SetStoringNode(list);
    // The items share one tag, so they have to be added side by side.
    ar.SetAppendMode(TRUE);
    return true;
}

BOOL CZVDMathObj::LoadXML(IXMLDOMElement* node)
{
    // A null argument falls back on the object's own XmlNode. The base class is called even if
    // that is null too; the type's keys are then skipped and FALSE is returned.
    IXMLDOMElementPtr element = node ? IXMLDOMElementPtr(node) : XmlNode;
    CZVDObjData::LoadXML(element);
    if (!element) return FALSE;
    CXMLArchive ar;
    ar.SetLoadingNode(element);
    LoadKeys(ar);
    return TRUE;
}

BOOL CZVDMathObj::SaveXML(IXMLDOMElement* node)
{
    IXMLDOMElementPtr element = node ? IXMLDOMElementPtr(node) : XmlNode;
    CZVDObjData::SaveXML(element);
    if (!element) return FALSE;
    CXMLArchive ar;
    ar.SetStoringNode(element);
    SaveStamp(ar);
    SaveKeys(ar);
    return TRUE;
}

// A white fill at alpha 128, about half opaque; derived types set their own fill colour in their
// constructors where they need one.
CZVDMathFigure::CZVDMathFigure(DWORD lineColor)
    : LineWidth(1), LineMode(0), IsTransparent(0), TransValue(128), LineColor(lineColor), FillColor(0xFFFFFF)
{
}

CZVDMathFigure::~CZVDMathFigure() = default;

namespace {

using MathFillActionRows = ZVDActionRow[ZVD_COMMON_ACTION_COUNT + 3];

// The common rows, "SetFillColor" and "SetBkAlpha", closed by "Dummy".
const MathFillActionRows& MathFillActions()
{
    // The array size is fixed as the common count plus three, so another row needs a larger count
    // in the alias above.
    static const MathFillActionRows rows = {
        ZVD_COMMON_ACTION_ROWS,
        ZVD_MATH_SETFILLCOLOR_ROW,
        ZVD_MATH_SETBKALPHA_ROW,
        ZVD_DUMMY_ACTION_ROW,
    };
    return rows;
}

}  // namespace

BOOL CZVDMathFigure::GetActionTable(ZVDActionRow** rows, int* count)
{
    return CopyTableRows(MathFillActions(), rows, count);
}

const ZVDActionRow* CZVDMathFigure::GetFixedActionTable(int* count) { return FixedTableRows(MathFillActions(), count); }

BOOL CZVDMathFigure::GetPropertyTable(ZVDPropertyRow** rows, int* count)
{
    return CopyTableRows(g_ZVDCommonProperties, rows, count);
}

void CZVDMathFigure::LoadFigureKeys(CXMLArchive& ar)
{
    ar.ReadInt("LineWidth", LineWidth);
    ar.ReadUInt("LineMode", LineMode);
    ar.ReadInt("IsTransparent", IsTransparent);
    ar.ReadUInt("TransValue", TransValue);
    ExchangeColor(ar, "LineColor", LineColor);
    ExchangeColor(ar, "FillColor", FillColor);
}

void CZVDMathFigure::SaveFigureKeys(CXMLArchive& ar)
{
    ar.WriteInt("LineWidth", LineWidth);
    ar.WriteUInt("LineMode", LineMode);
    ar.WriteInt("IsTransparent", IsTransparent);
    ar.WriteUInt("TransValue", TransValue);
    ExchangeColor(ar, "LineColor", LineColor);
    ExchangeColor(ar, "FillColor", FillColor);
}

// ---------------------------------------------------------------------------------------
// Play model.

CZVDPlayMMathObj::CZVDPlayMMathObj() = default;

CZVDPlayMMathObj::~CZVDPlayMMathObj() = default;

BOOL CZVDPlayMMathObj::Init(CZVOCXPlayerCtrl* control) { return InitStaticModel(this, control); }

DWORD CZVDPlayMMathObj::GetDrawFlags() { return GetBelowDrawFlags(this); }

BOOL CZVDPlayMMathObj::ExecuteMethod(CString name, void** args)
{
    // A non-zero result from the base class ends the search, so a type cannot override a name
    // handled there.
    if (BOOL done = CZVDPlayMObject::ExecuteMethod(name, args)) return done;
    return ExecuteOwnMethod(name, args);
}

BOOL CZVDPlayMMathObj::ExecuteOwnMethod(const CString& /*name*/, void** /*args*/) { return 0; }

int CZVDPlayMMathObj::IntArg(void** args, int i)
{
    // Numbers arrive as pointers to double; a missing one counts as 0.
    return HasArg(args, i) ? expr::FtoL32(*static_cast<const double*>(args[i])) : 0;
}

const char* CZVDPlayMMathObj::TextArg(void** args, int i)
{
    // The pointer leads into the caller's argument, so it must be copied if it is to outlast the
    // call.
    return HasArg(args, i) ? static_cast<const char*>(args[i]) : nullptr;
}

// A null key means the type does not offer that action. The name then falls through to the return
// of 0, with no flag set, and the caller can try its own names.
BOOL CZVDPlayMMathObj::ExecuteSharedAction(const CString& name, void** args, const tagMathActionKeys& keys)
{
    if (keys.text && name == "SetText") {
        // A missing text changes nothing; the call is still the type's.
        if (const char* text = TextArg(args, 0)) {
            *keys.text = text;
            m_dwPendingFlags |= keys.textFlags;
        }
        return 1;
    }
    if (keys.textColor && name == "SetTextColor") {
        *keys.textColor = static_cast<DWORD>(IntArg(args, 0));
    } else if (keys.fillColor && name == "SetFillColor") {
        *keys.fillColor = static_cast<DWORD>(IntArg(args, 0));
    } else if (keys.alpha && name == "SetBkAlpha") {
        *keys.alpha = static_cast<UINT>(IntArg(args, 0)) & 0xFFu;
        // Setting an alpha also turns the fill on, as the new value would otherwise not show.
        if (keys.noFill) *keys.noFill = 0;
    } else {
        return 0;
    }
    m_dwPendingFlags |= ZVD_DRAW_DIRTY;
    return 1;
}

Gdiplus::ARGB CZVDPlayMMathObj::PenArgb(DWORD colorref) { return FillArgb(0xFF, colorref); }

Gdiplus::ARGB CZVDPlayMMathObj::FillArgb(UINT alpha, DWORD colorref)
{
    // COLORREF holds red in the low byte and ARGB holds blue there, so the channels are taken
    // apart: alpha 128 with RGB(255, 255, 0) gives 0x80FFFF00.
    return Gdiplus::Color::MakeARGB(static_cast<BYTE>(alpha), GetRValue(colorref), GetGValue(colorref),
                                    GetBValue(colorref));
}

std::unique_ptr<Gdiplus::Pen> CZVDPlayMMathObj::MakePen(DWORD colorref, int width, UINT dashStyle)
{
    auto pen = std::make_unique<Gdiplus::Pen>(Gdiplus::Color(PenArgb(colorref)), static_cast<Gdiplus::REAL>(width));
    pen->SetDashStyle(static_cast<Gdiplus::DashStyle>(dashStyle));
    return pen;
}

void CZVDPlayMMathObj::PaintFigure(Gdiplus::Graphics& g, const Gdiplus::GraphicsPath& path,
                                   const tagMathFigureStyle& style)
{
    // The fill comes before the outline, since the inner half of the pen's width overlaps it and
    // must stay on top.
    if (style.filled) {
        Gdiplus::SolidBrush brush{Gdiplus::Color(FillArgb(style.alpha, style.fillColor))};
        g.FillPath(&brush, &path);
    }
    std::unique_ptr<Gdiplus::Pen> pen = MakePen(style.lineColor, style.lineWidth, style.lineMode);
    g.DrawPath(pen.get(), &path);
}

tagMathFigureStyle CZVDPlayMMathObj::FigureStyle(const CZVDMathFigure& data)
{
    tagMathFigureStyle style;
    style.lineColor = data.LineColor;
    style.lineWidth = data.LineWidth;
    style.lineMode = data.LineMode;
    style.filled = data.IsTransparent == 0;
    style.alpha = data.TransValue;
    style.fillColor = data.FillColor;
    return style;
}

// The keys point into data itself, so actions change it directly and data must outlive them. The
// text keys are not set here.
tagMathActionKeys CZVDPlayMMathObj::FillActionKeys(CZVDMathFigure& data)
{
    tagMathActionKeys keys;
    keys.fillColor = &data.FillColor;
    keys.alpha = &data.TransValue;
    keys.noFill = &data.IsTransparent;
    return keys;
}

LONG CZVDPlayMMathObj::HoldCoord(long long v) { return playm::Clamp(v, kCoordLimit); }

POINT CZVDPlayMMathObj::MovedPoint(POINT p, POINT d)
{
    // Widened before adding, so the sum of two LONGs cannot overflow before it is held to the
    // limit.
    return POINT{HoldCoord(static_cast<long long>(p.x) + d.x), HoldCoord(static_cast<long long>(p.y) + d.y)};
}

void CZVDPlayMMathObj::PaintClosedPolygon(Gdiplus::Graphics& g, const POINT* points, int count, POINT offset,
                                          const tagMathFigureStyle& style) const
{
    // An empty list paints nothing; it also keeps at.data() valid for AddLines.
    if (!points || count < 1) return;
    std::vector<Gdiplus::Point> at(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const POINT p = MovedPoint(points[i], offset);
        at[static_cast<size_t>(i)] = Gdiplus::Point(p.x, p.y);
    }
    Gdiplus::GraphicsPath path;
    path.AddLines(at.data(), count);
    path.CloseFigure();
    PaintFigure(g, path, style);
}

void CZVDPlayMMathObj::RotateAbout(Gdiplus::Graphics& g, const RECT& r, double degrees)
{
    const POINT c = playm::Centre(r);
    Gdiplus::Matrix m;
    // Appended in order: centre to origin, turn, and back. With centre (100, 50) and 90 degrees,
    // (110, 50) goes to (10, 0), (0, 10) and then (100, 60).
    m.Translate(static_cast<Gdiplus::REAL>(-c.x), static_cast<Gdiplus::REAL>(-c.y), Gdiplus::MatrixOrderAppend);
    m.Rotate(static_cast<Gdiplus::REAL>(degrees), Gdiplus::MatrixOrderAppend);
    m.Translate(static_cast<Gdiplus::REAL>(c.x), static_cast<Gdiplus::REAL>(c.y), Gdiplus::MatrixOrderAppend);
    g.MultiplyTransform(&m, Gdiplus::MatrixOrderAppend);
}

RECT CZVDPlayMMathObj::GetDrawRect() const
{
    // Works on a copy, so a mirrored m_rcCurrent stays as it is: left 80, right 20 is returned as
    // 20 to 80.
    RECT r = m_rcCurrent;
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    return r;
}

POINT CZVDPlayMMathObj::GetDisplacement() const
{
    if (!m_pData) return POINT{0, 0};
    // How far the object has moved from its stored place: left now 120 and stored 100 gives 20.
    return POINT{playm::Saturate(static_cast<long long>(m_rcCurrent.left) - m_pData->Location.left),
                 playm::Saturate(static_cast<long long>(m_rcCurrent.top) - m_pData->Location.top)};
}

std::unique_ptr<Gdiplus::Graphics> CZVDPlayMMathObj::BeginGraphics() const
{
    HDC dc = m_pCtrl ? m_pCtrl->GetBackDC() : nullptr;
    // Callers must expect null when there is no control or no back DC.
    if (!dc) return nullptr;
    auto g = std::make_unique<Gdiplus::Graphics>(dc);
    g->SetPageUnit(Gdiplus::UnitPixel);
    g->SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
    return g;
}

void CZVDPlayMMathObj::DrawLabelText(Gdiplus::Graphics& g, const RECT& label) const
{
    if (!m_pData || m_pData->Text.IsEmpty()) return;
    // The Graphics is locked from here until ReleaseHDC, so the text goes through GDI alone.
    HDC dc = g.GetHDC();
    if (!dc) return;
    HFONT font = CreateFontIndirect(&m_pData->LogFont);
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColor = SetTextColor(dc, m_pData->TextColor & 0xFFFFFFu);

    RECT measured = label;
    // Measures without drawing. A label 100 high with text 40 high leaves 60 spare, so the text
    // moves down 30; text taller than the label starts at its top.
    DrawText(dc, m_pData->Text.GetString(), -1, &measured, kLabelDrawFlags | DT_CALCRECT);
    const long long spare = playm::Height(label) - playm::Height(measured);
    const long long down = spare > 0 ? spare / 2 : 0;
    // Takes left and right from the label because measuring can narrow the rectangle, and the text
    // is to be centred over the full width.
    RECT out = {label.left, playm::Saturate(measured.top + down), label.right, playm::Saturate(measured.bottom + down)};
    DrawText(dc, m_pData->Text.GetString(), -1, &out, kLabelDrawFlags);

    SetTextColor(dc, oldColor);
    SetBkMode(dc, oldMode);
    // The old font goes back before the delete, as a font still selected into a DC must not be
    // deleted.
    if (oldFont) SelectObject(dc, oldFont);
    if (font) DeleteObject(font);
    g.ReleaseHDC(dc);
}
