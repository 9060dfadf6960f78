/*
 * Runs the drawing path the older physics pictures share. Draw opens a graphics on the player's
 * back DC, sets a turn about the centre of m_rcCurrent and calls the derived DrawPicture with the
 * rectangle from GetWorkRect. Pictures therefore draw in unturned page coordinates and use the
 * static helpers for colours, text and arrow caps. VisibleSpan relies on GetReach to cut long rows
 * of marks down to those that can show.
 */
#include "objects/physics/older/PMPhyFrame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/gdiplus/gdiplus.h"
#include "player/ZVDPlayMObjectInternal.h"
#include "player/ZVOCXPlayerCtrl.h"

namespace {

const char16_t kNumberFace[] = u"Fixedsys";
constexpr float kNumberPoints = 12;
const char16_t kDegreeFace[] = u"Arial";
constexpr float kDegreePoints = 7;
const char16_t kDegreeMark[] = u"o";
// The degree mark sits this far left of the number's measured end.
constexpr float kDegreeBack = 5;

}  // namespace

CPMPhyObj::CPMPhyObj() = default;

CPMPhyObj::~CPMPhyObj() = default;

BOOL CPMPhyObj::Init(CZVOCXPlayerCtrl* control) { return InitStaticModel(this, control); }

DWORD CPMPhyObj::GetDrawFlags() { return GetBelowDrawFlags(this); }

RECT CPMPhyObj::GetWorkRect() const
{
    RECT r = m_rcCurrent;
    if (IsInset()) {
        // A LineWidth of 3 insets by 5, so 0..100 becomes 5..95. The sums are made in 64 bits
        // before Saturate narrows them. A rectangle smaller than twice the inset comes out with
        // its left past its right.
        const long long d = static_cast<long long>(GetLineWidth()) + 2;
        r = RECT{playm::Saturate(r.left + d), playm::Saturate(r.top + d), playm::Saturate(r.right - d),
                 playm::Saturate(r.bottom - d)};
    }
    return r;
}

void CPMPhyObj::GetCentre(double* cx, double* cy) const
{
    const RECT& r = m_rcCurrent;
    *cx = r.left + (static_cast<double>(r.right) - r.left) / 2;
    *cy = r.top + (static_cast<double>(r.bottom) - r.top) / 2;
}

POINT CPMPhyObj::GetOffset() const
{
    // The difference of two 32-bit coordinates may not fit in 32 bits, so it is taken in 64.
    return POINT{playm::Saturate(static_cast<long long>(m_rcCurrent.left) - m_pData->Location.left),
                 playm::Saturate(static_cast<long long>(m_rcCurrent.top) - m_pData->Location.top)};
}

int CPMPhyObj::Draw(DWORD /*objectTime*/, DWORD /*frameFlags*/)
{
    // Control and data are both tested first, since the rest reads Rotate from the data and the
    // pictures read their own fields from it. Without a DC the result is still 2.
    HDC dc = m_pCtrl && m_pData ? m_pCtrl->GetBackDC() : nullptr;
    if (!dc) return 2;
    double x = 0, y = 0;
    GetCentre(&x, &y);
    const float cx = static_cast<float>(x), cy = static_cast<float>(y);
    Gdiplus::Graphics g(dc);
    g.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
    Gdiplus::Matrix turn;
    // Appended steps apply in the order written: centre to the origin, turn, then back. With the
    // centre at (50, 40) and a Rotate of 90, the point (60, 40) goes to (10, 0), then (0, 10),
    // then (50, 50).
    turn.Translate(-cx, -cy, Gdiplus::MatrixOrderAppend);
    turn.Rotate(static_cast<float>(m_pData->Rotate), Gdiplus::MatrixOrderAppend);
    turn.Translate(cx, cy, Gdiplus::MatrixOrderAppend);
    g.SetTransform(&turn);
    return DrawPicture(g, GetWorkRect());
}

DWORD CPMPhyObj::Opaque(DWORD colorref)
{
    // COLORREF keeps red in the low byte and ARGB keeps it above green and blue, so 0x0000FF
    // becomes 0xFFFF0000.
    return Gdiplus::Color::MakeARGB(0xFF, GetRValue(colorref), GetGValue(colorref), GetBValue(colorref));
}

std::unique_ptr<Gdiplus::Font> CPMPhyObj::MakeFont(const char16_t* family, float points)
{
    Gdiplus::FontFamily named(reinterpret_cast<const WCHAR*>(family));
    // The generic family is a shared object owned by GDI+, so it is not freed here.
    const Gdiplus::FontFamily* use = named.IsAvailable() ? &named : Gdiplus::FontFamily::GenericSansSerif();
    return std::make_unique<Gdiplus::Font>(use, points, Gdiplus::FontStyleRegular, Gdiplus::UnitPoint);
}

float CPMPhyObj::MeasureWidth(const Gdiplus::Graphics& g, const std::u16string& text, const Gdiplus::Font& font)
{
    Gdiplus::RectF box;
    // The empty layout rectangle sets no limit, so the text is not wrapped. The width includes the
    // padding GDI+ adds around the text.
    g.MeasureString(reinterpret_cast<const WCHAR*>(text.c_str()), static_cast<INT>(text.size()), &font,
                    Gdiplus::RectF(0, 0, 0, 0), &box);
    return box.Width;
}

void CPMPhyObj::DrawText(Gdiplus::Graphics& g, const std::u16string& text, const Gdiplus::Font& font, float x,
                         float y, const Gdiplus::Brush& brush)
{
    g.DrawString(reinterpret_cast<const WCHAR*>(text.c_str()), static_cast<INT>(text.size()), &font,
                 Gdiplus::PointF(x, y), &brush);
}

void CPMPhyObj::DrawDegrees(Gdiplus::Graphics& g, double degrees, float x, float y, const Gdiplus::Brush& brush,
                            bool rightAligned)
{
    char number[64];
    // Rounds to one decimal, so 45 prints as 45.0. Text too long for the buffer is cut but still
    // terminated.
    std::snprintf(number, sizeof number, "%1.1f", degrees);
    const std::u16string text(number, number + std::strlen(number));
    const std::unique_ptr<Gdiplus::Font> font = MakeFont(kNumberFace, kNumberPoints);
    const float tw = MeasureWidth(g, text, *font);
    // With right alignment x is the number's right edge: for x = 100 and a width of 40 the number
    // starts at 60 and the degree mark at 95, so the mark can reach past x.
    if (rightAligned) x -= tw;
    DrawText(g, text, *font, x, y, brush);
    const std::unique_ptr<Gdiplus::Font> small = MakeFont(kDegreeFace, kDegreePoints);
    DrawText(g, kDegreeMark, *small, x + tw - kDegreeBack, y, brush);
}

std::unique_ptr<Gdiplus::CustomLineCap> CPMPhyObj::ArrowCap(float w)
{
    Gdiplus::GraphicsPath stroke;
    // Cap coordinates have the line's end at (0, 0) and are scaled by the pen width. For w = 2 the
    // points at (-2, -4) and (2, -4) land 4 pixels to either side and 8 back. The null fill path
    // leaves the head as open strokes.
    const Gdiplus::PointF head[] = {{-w, -2 * w}, {0, 0}, {w, -2 * w}};
    stroke.AddLines(head, 3);
    return std::make_unique<Gdiplus::CustomLineCap>(nullptr, &stroke, Gdiplus::LineCapFlat, 0.0f);
}

double CPMPhyObj::GetReach() const
{
    // The turn keeps distances to the centre: the back buffer's far corner bounds them.
    const RECT view = m_pCtrl ? m_pCtrl->GetViewRect() : RECT{0, 0, 0, 0};
    const double w = static_cast<double>(view.right) - view.left, h = static_cast<double>(view.bottom) - view.top;
    double cx = 0, cy = 0;
    GetCentre(&cx, &cy);
    // Takes the farther edge on each axis. A view of 800 by 600 with the centre at (200, 100)
    // gives 600 and 500, a reach of about 781.
    const double dx = std::max(std::fabs(cx), std::fabs(cx - w)), dy = std::max(std::fabs(cy), std::fabs(cy - h));
    return std::sqrt(dx * dx + dy * dy);
}

tagPhySpan CPMPhyObj::VisibleSpan(double first, double step, long long count, double centre, double size,
                                  long long maxMarks) const
{
    const tagPhySpan none = {0, 0, 1};
    if (count <= 0 || !std::isfinite(first) || !std::isfinite(step)) return none;
    // The mark's own size and one spare pixel widen the reach, so a mark that is partly in view is
    // kept.
    const double reach = GetReach() + std::fabs(size) + 1;
    // Marks in one place are drawn once.
    if (step == 0) return std::fabs(first - centre) <= reach ? tagPhySpan{0, 1, 1} : none;
    // Solves for the indices at both ends of the reach. With first 10, step 10, centre 50 and a
    // widened reach of 100 this gives -6 and 14, which the clamping below turns into 0 up to, but
    // not including, 15. A negative step swaps the ends.
    double lo = (centre - reach - first) / step, hi = (centre + reach - first) / step;
    if (lo > hi) std::swap(lo, hi);
    const double begin = std::max(0.0, std::floor(lo));
    // Clamping happens in double, before the casts, so a far-off bound cannot overflow the
    // integer.
    const double end = std::min(static_cast<double>(count), std::floor(hi) + 1);
    if (!(end > begin)) return none;
    tagPhySpan span = {static_cast<long long>(begin), static_cast<long long>(end), 1};
    const long long n = span.end - span.begin;
    // Rounds the division up so that the limit holds: 10000 marks with a limit of 4096 give a
    // stride of 3 and 3334 marks.
    if (maxMarks > 0 && n > maxMarks) span.stride = (n + maxMarks - 1) / maxMarks;
    return span;
}
