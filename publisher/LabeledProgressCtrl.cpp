/*
 * Paints a progress bar from its own position, range, text and colours, without passing position
 * or range on to the base control. SetPos compares the new filled width with the last one and
 * redraws when they differ; OnPaint works the picture out afresh from the stored values. Setting
 * the range or resizing the window discards the remembered width, so that the next SetPos
 * repaints.
 */
#include "publisher/LabeledProgressCtrl.h"

#include <algorithm>
#include <cstring>

#include "platform/gdi/syscolor.h"
#include "platform/ui/CDC.h"
#include "platform/ui/COffscreenDC.h"

// WM_SETTEXT and WM_GETTEXT are handled here, so the window text and the label drawn in the bar
// are the same string.
BEGIN_MESSAGE_MAP(CLabeledProgressCtrl, CProgressCtrl)
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
    ON_WM_SIZE()
    ON_MESSAGE(WM_SETTEXT, &CLabeledProgressCtrl::OnSetText)
    ON_MESSAGE(WM_GETTEXT, &CLabeledProgressCtrl::OnGetText)
END_MESSAGE_MAP()

CLabeledProgressCtrl::CLabeledProgressCtrl()
    : m_nPos(0),
      m_nStepSize(1),
      m_nMax(100),
      m_nMin(0),
      m_bShowText(1),
      m_nBarWidth(-1),
      m_colBar(GetSysColor(COLOR_HIGHLIGHT)),
      m_colBk(GetSysColor(COLOR_WINDOW)),
      m_colTextOverBk(GetSysColor(COLOR_HIGHLIGHT)),
      m_colTextOverBar(GetSysColor(COLOR_WINDOW))
{
}

int CLabeledProgressCtrl::SetPos(int nPos)
{
    if (!::IsWindow(m_hWnd)) return -1;
    int old = m_nPos;
    m_nPos = nPos;
    CRect client;
    GetClientRect(&client);
    int width = 0;
    // An empty or reversed range counts as width 0, which also avoids the division by zero. With a
    // range of 0 to 1000 on 200 pixels, positions 500 and 502 both give 100, so that move does not
    // repaint.
    if (m_nMin < m_nMax)
        width = static_cast<int>(client.Width() * (static_cast<double>(m_nPos - m_nMin) / (m_nMax - m_nMin)));
    if (width != m_nBarWidth) {
        m_nBarWidth = width;
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    }
    return old;
}

int CLabeledProgressCtrl::SetStep(int nStep)
{
    int old = m_nStepSize;
    m_nStepSize = nStep;
    return old;
}

void CLabeledProgressCtrl::SetRange(int nLower, int nUpper)
{
    m_nMin = nLower;
    m_nMax = nUpper;
    // No longer matches a width SetPos works out for a position within the range.
    m_nBarWidth = -1;
    if (::IsWindow(m_hWnd)) Invalidate();
}

void CLabeledProgressCtrl::SetShowText(BOOL bShow)
{
    // Compared as truth values, so going from 1 to another nonzero value does not repaint.
    BOOL changed = (m_bShowText != 0) != (bShow != 0);
    m_bShowText = bShow;
    if (::IsWindow(m_hWnd) && changed) Invalidate();
}

// Claims the background as erased; erasing it before OnPaint copies its finished picture would
// flicker.
BOOL CLabeledProgressCtrl::OnEraseBkgnd(CDC*) { return TRUE; }

void CLabeledProgressCtrl::OnPaint()
{
    // 1. An empty range draws nothing; the paint request still ends.
    if (m_nMin >= m_nMax) {
        CPaintDC done(this);
        return;
    }
    // 2.
    double fraction = static_cast<double>(m_nPos - m_nMin) / (m_nMax - m_nMin);
    // 3.
    CPaintDC paintDC(this);
    // Declared after paintDC and so destroyed before it, while the target of the copy still
    // exists.
    COffscreenDC dc(&paintDC);
    CRect client;
    GetClientRect(&client);
    int w = static_cast<int>(client.Width() * fraction);
    CRect filled(client.left, client.top, client.left + w, client.bottom);
    CRect empty(client.left + w, client.top, client.right, client.bottom);
    // 4.
    dc.FillSolidRect(&filled, m_colBar);
    dc.FillSolidRect(&empty, m_colBk);
    // 5. The text twice, each time clipped to one part (clip regions are in device units).
    if (m_bShowText) {
        CString text = m_strText;
        // The percentage is cut, not rounded: position 2 of 0 to 3 shows 66%.
        if (text.IsEmpty()) text.Format("%d%%", static_cast<int>(fraction * 100.0));
        dc.SetBkMode(TRANSPARENT);
        CPoint origin = dc.GetViewportOrg();
        // Both parts meet at client.left + w, so a character across that line gets one colour on
        // each side. The region is moved by the viewport origin, while DrawText keeps the logical
        // client rectangle.
        CRgn clip;
        CRect filledDevice = filled + origin;
        clip.CreateRectRgnIndirect(&filledDevice);
        dc.SelectClipRgn(&clip);
        dc.SetTextColor(m_colTextOverBar);
        dc.DrawText(text, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        ::SetRectRgn(clip, empty.left + origin.x, empty.top + origin.y, empty.right + origin.x, empty.bottom + origin.y);
        // Selecting a region copies it, so the changed one must be selected again.
        dc.SelectClipRgn(&clip);
        dc.SetTextColor(m_colTextOverBk);
        dc.DrawText(text, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        dc.SelectClipRgn(nullptr);
    }
    // 6. The off-screen context copies the picture when it ends.
}

void CLabeledProgressCtrl::OnSize(UINT nType, int cx, int cy)
{
    CProgressCtrl::OnSize(nType, cx, cy);
    m_nBarWidth = -1;
}

LRESULT CLabeledProgressCtrl::OnSetText(WPARAM, LPARAM lParam)
{
    // The base handling runs first, and its result is what the sender gets.
    LRESULT result = Default();
    const char* text = reinterpret_cast<const char*>(lParam);
    // A null text clears the label. An unchanged text does not repaint.
    if ((!text && !m_strText.IsEmpty()) || (text && m_strText != text)) {
        m_strText = text ? text : "";
        Invalidate();
    }
    return result;
}

LRESULT CLabeledProgressCtrl::OnGetText(WPARAM wParam, LPARAM lParam)
{
    char* buffer = reinterpret_cast<char*>(lParam);
    if (!buffer || wParam == 0) return 0;
    // wParam counts the closing zero: a buffer of 5 for "12345678" receives "1234" and the zero,
    // and the answer is 4.
    size_t n = std::min(static_cast<size_t>(m_strText.GetLength()), static_cast<size_t>(wParam - 1));
    std::memcpy(buffer, m_strText.GetString(), n);
    buffer[n] = 0;
    return static_cast<LRESULT>(n);
}
