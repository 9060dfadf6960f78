/*
 * Draws a point object for the player: a filled dot and, if the data asks for one, a text label in
 * a band along the bottom edge. Draw works both out from m_rcCurrent at each call and keeps
 * nothing between frames, with GetDotBox supplying the dot's place. ExecuteOwnMethod hands the
 * shared action code pointers into the data object, so a text or colour changed through them shows
 * at the next Draw.
 */
#include "objects/math/shapes/ZVDPlayMPoint.h"

#include "objects/math/shapes/ZVDPoint.h"
#include "platform/text/codepage.h"
#include "player/ZVDPlayMObjectInternal.h"

namespace {

constexpr int kDotMargin = 40;     // the dot is this much narrower than the object
constexpr int kDotLift = 10;       // and its centre this far above the object's centre
constexpr int kLabelHeight = 22;   // the label's band at the bottom of the object
constexpr float kLabelSize = 20;   // pixels
const char16_t kLabelFace[] = u"宋体";

}  // namespace

CZVDPlayMPoint::CZVDPlayMPoint() = default;

CZVDPlayMPoint::~CZVDPlayMPoint() = default;

CZVDPoint* CZVDPlayMPoint::GetPointData() const { return dynamic_cast<CZVDPoint*>(m_pData); }

BOOL CZVDPlayMPoint::ExecuteOwnMethod(const CString& name, void** args)
{
    CZVDPoint* data = GetPointData();
    if (!data) return 0;
    tagMathActionKeys keys;
    keys.text = &data->Text;
    keys.textFlags = ZVD_DRAW_DIRTY | ZVD_DRAW_MOVED;
    keys.fillColor = &data->Color;
    return ExecuteSharedAction(name, args, keys);
}

bool CZVDPlayMPoint::GetDotBox(int& x, int& y, int& diameter) const
{
    const RECT& r = m_rcCurrent;
    // Only the width counts: 100 pixels give a dot of 60, and 40 or fewer give none.
    const long long m = playm::Width(r) - kDotMargin;
    if (m <= 0) return false;
    x = playm::Saturate((static_cast<long long>(r.left) + r.right) / 2 - m / 2);
    // For a rectangle from (10, 0) to (110, 100), x = 60 - 30 = 30 and y = 50 - 30 - 10 = 10. The
    // sums are 64-bit, so extreme coordinates cannot overflow before Saturate.
    y = playm::Saturate((static_cast<long long>(r.top) + r.bottom) / 2 - m / 2 - kDotLift);
    diameter = playm::Saturate(m);
    return true;
}

int CZVDPlayMPoint::Draw(DWORD /*objectTime*/, DWORD /*frameFlags*/)
{
    if (!m_bVisible) return 0;
    const CZVDPoint* data = GetPointData();
    std::unique_ptr<Gdiplus::Graphics> g = BeginGraphics();
    if (!data || !g) return ZVD_DRAW_VISIBLE;

    int x, y, m;
    if (GetDotBox(x, y, m)) {
        Gdiplus::SolidBrush dot{Gdiplus::Color(PenArgb(data->Color))};
        g->FillEllipse(&dot, x, y, m, m);
    }
    // The label does not depend on the dot: a rectangle too narrow for the dot still gets its
    // text.
    if (data->HaveLabel) {
        const RECT& r = m_rcCurrent;
        const std::u16string text = text::GbkToUtf16(data->Text.GetString(), data->Text.GetLength());
        Gdiplus::FontFamily family(reinterpret_cast<const WCHAR*>(kLabelFace));
        Gdiplus::Font font(&family, kLabelSize, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
        Gdiplus::StringFormat format;
        format.SetAlignment(Gdiplus::StringAlignmentCenter);
        Gdiplus::SolidBrush black{Gdiplus::Color(0xFF000000u)};
        const Gdiplus::RectF layout(static_cast<Gdiplus::REAL>(r.left), static_cast<Gdiplus::REAL>(r.bottom - kLabelHeight),
                                    static_cast<Gdiplus::REAL>(playm::Width(r)), static_cast<Gdiplus::REAL>(kLabelHeight));
        g->DrawString(reinterpret_cast<const WCHAR*>(text.c_str()), static_cast<INT>(text.size()), &font, layout, &format,
                      &black);
    }
    return ZVD_DRAW_VISIBLE;
}
