/*
 * Paints a progress bar from its own copy of the position. SetPos stores the position, and OnPaint
 * turns it into a fill width and lets DrawGradient lay the colour bands, or fills plainly when
 * both colours are equal. Erasing is switched off, so OnPaint has to cover the whole client area.
 */
#include "converter/GradientProgressCtrl.h"

#include <algorithm>
#include <cstdlib>

#include "platform/gdi/syscolor.h"
#include "platform/ui/CDC.h"
#include "platform/ui/COffscreenDC.h"

BEGIN_MESSAGE_MAP(CGradientProgressCtrl, CProgressCtrl)
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
END_MESSAGE_MAP()

CGradientProgressCtrl::CGradientProgressCtrl()
    : m_nLower(0),
      m_nUpper(100),
      m_nStep(10),
      m_nPos(0),
      m_clrStart(RGB(255, 0, 0)),
      m_clrEnd(RGB(0, 0, 255)),
      m_clrBk(GetSysColor(COLOR_BTNFACE)),
      m_clrText(RGB(255, 255, 255)),
      m_bShowText(FALSE)
{
}

int CGradientProgressCtrl::SetPos(int nPos)
{
    // Stored before the base call, as a repaint set off by that call reads m_nPos.
    m_nPos = nPos;
    return CProgressCtrl::SetPos(nPos);
}

BOOL CGradientProgressCtrl::OnEraseBkgnd(CDC*) { return TRUE; }

void CGradientProgressCtrl::OnPaint()
{
    CPaintDC paintDC(this);
    CRect client;
    GetClientRect(&client);
    // At either end of the range, 0 or 100 as constructed, the bar is painted empty. Past this
    // test m_nUpper is above 0 when m_nLower is 0, so the divisions below hold.
    if (!(m_nLower < m_nPos && m_nPos < m_nUpper)) {
        paintDC.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
        return;
    }
    // Single precision, as the bar has always measured its fill.
    const int fill = static_cast<int>(static_cast<float>(m_nPos) / static_cast<float>(m_nUpper) *
                                      static_cast<float>(client.Width()));
    // Declared after paintDC, so it is destroyed first, while its target still exists.
    COffscreenDC dc(&paintDC);
    if (m_clrStart == m_clrEnd) {
        // No ramp to paint: one colour up to the fill, the background after it.
        dc.FillSolidRect(client.left, client.top, fill, client.Height(), m_clrStart);
        dc.FillSolidRect(client.left + fill, client.top, client.Width() - fill, client.Height(), m_clrBk);
    } else {
        DrawGradient(&dc, client.Width(), client.Height(), fill);
    }
    if (m_bShowText) {
        CString text;
        text.Format("%d%%", static_cast<int>(m_nPos * 100.0 / m_nUpper));
        dc.SetTextColor(m_clrText);
        dc.SetBkMode(TRANSPARENT);
        dc.DrawText(text, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}

void CGradientProgressCtrl::DrawGradient(CDC* pDC, int width, int height, int fill) const
{
    const int r0 = GetRValue(m_clrStart), g0 = GetGValue(m_clrStart), b0 = GetBValue(m_clrStart);
    const int r1 = GetRValue(m_clrEnd), g1 = GetGValue(m_clrEnd), b1 = GetBValue(m_clrEnd);
    // One band for each step of the channel that changes most: red to blue gives 255 bands, with
    // dr = -1 and db = 1.
    const int steps = std::max({std::abs(r1 - r0), std::abs(g1 - g0), std::abs(b1 - b0)});
    if (steps == 0) return;
    const double band = static_cast<double>(width) / steps;
    const double dr = static_cast<double>(r1 - r0) / steps, dg = static_cast<double>(g1 - g0) / steps,
                 db = static_cast<double>(b1 - b0) / steps;
    for (int i = 0; i < steps; ++i) {
        // Neighbouring bands compute their shared edge alike, so no gap opens between them. On a
        // narrow bar some bands are empty.
        const CRect rc(static_cast<int>(i * band), 0, static_cast<int>((i + 1) * band), height + 1);
        pDC->FillSolidRect(&rc, RGB(static_cast<int>(r0 + i * dr), static_cast<int>(g0 + i * dg),
                                    static_cast<int>(b0 + i * db)));
        // The test is strict: with bands 2 wide, a fill of 50 goes on to the edge at 52.
        if (fill < rc.right) {
            pDC->FillSolidRect(rc.right, 0, width - rc.right, height, m_clrBk);
            break;
        }
    }
}
