#include "objects/physics/frame/ZVDPlayMApparatus.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/gdiplus/gdiplus.h"
#include "platform/text/codepage.h"
#include "player/ZVOCXPlayerCtrl.h"

namespace {

// The label font's fixed fields: 宋体 in the GB2312 character set, drawn anti-aliased.
constexpr BYTE kLabelCharSet = 134;
constexpr BYTE kLabelOutPrecision = 3;
constexpr BYTE kLabelClipPrecision = 2;
constexpr BYTE kLabelQuality = 4;
constexpr BYTE kLabelPitchAndFamily = 2;
const char kLabelFace[] = "宋体";

}  // namespace

CZVDPlayMApparatus::CZVDPlayMApparatus() = default;

CZVDPlayMApparatus::~CZVDPlayMApparatus() = default;

BOOL CZVDPlayMApparatus::Init(CZVOCXPlayerCtrl* control) { return InitApparatusModel(this, control); }

BOOL CZVDPlayMApparatus::ExecuteMethod(CString name, void** args)
{
    return CZVDPlayMObject::ExecuteMethod(name, args);
}

DWORD CZVDPlayMApparatus::GetDrawFlags() { return GetBelowDrawFlags(this); }

RECT* CZVDPlayMApparatus::GetBoundingRect(RECT* out) { return GetApparatusBounds(this, out); }

void CZVDPlayMApparatus::GetTurningCentre(float* cx, float* cy) const
{
    const RECT& loc = m_pData->Location;
    *cx = static_cast<float>(m_rcCurrent.left +
                             m_pData->ScaleX * (static_cast<double>(loc.right) - loc.left) * 0.5);
    *cy = static_cast<float>(m_rcCurrent.top +
                             m_pData->ScaleY * (static_cast<double>(loc.bottom) - loc.top) * 0.5);
}

void CZVDPlayMApparatus::GetWorldTransform(Gdiplus::Matrix* matrix) const
{
    float cx = 0, cy = 0;
    GetTurningCentre(&cx, &cy);
    matrix->Reset();
    matrix->Translate(static_cast<float>(m_rcCurrent.left), static_cast<float>(m_rcCurrent.top),
                      Gdiplus::MatrixOrderPrepend);
    matrix->Translate(-cx, -cy, Gdiplus::MatrixOrderAppend);
    matrix->Rotate(static_cast<float>(m_pData->Rotate), Gdiplus::MatrixOrderAppend);
    matrix->Translate(cx, cy, Gdiplus::MatrixOrderAppend);
    matrix->Scale(static_cast<float>(m_pData->ScaleX), static_cast<float>(m_pData->ScaleY),
                  Gdiplus::MatrixOrderPrepend);
}

int CZVDPlayMApparatus::Draw(DWORD /*objectTime*/, DWORD /*frameFlags*/)
{
    if (!m_bVisible) return 0;
    HDC dc = m_pCtrl && m_pData ? m_pCtrl->GetBackDC() : nullptr;
    if (!dc) return 2;
    Gdiplus::Graphics g(dc);
    g.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
    if (UsesPixelPageUnit()) g.SetPageUnit(Gdiplus::UnitPixel);
    Gdiplus::Matrix world;
    GetWorldTransform(&world);
    g.SetTransform(&world);
    DrawPicture(g);
    return 2;
}

DWORD CZVDPlayMApparatus::Argb(DWORD colorref, BYTE alpha)
{
    return Gdiplus::Color::MakeARGB(alpha, GetRValue(colorref), GetGValue(colorref), GetBValue(colorref));
}

void CZVDPlayMApparatus::DrawLabel(Gdiplus::Graphics& g, const char* text, float x, float y, LONG height,
                                   LONG weight, const Gdiplus::Brush& brush) const
{
    HDC dc = m_pCtrl ? m_pCtrl->GetBackDC() : nullptr;
    if (!dc || !text) return;
    LOGFONTA lf = {};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfCharSet = kLabelCharSet;
    lf.lfOutPrecision = kLabelOutPrecision;
    lf.lfClipPrecision = kLabelClipPrecision;
    lf.lfQuality = kLabelQuality;
    lf.lfPitchAndFamily = kLabelPitchAndFamily;
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", kLabelFace);
    Gdiplus::Font font(dc, &lf);
    const std::u16string wide = text::GbkToUtf16(text, std::strlen(text));
    g.DrawString(reinterpret_cast<const WCHAR*>(wide.c_str()), static_cast<INT>(wide.size()), &font,
                 Gdiplus::PointF(x, y), &brush);
}
