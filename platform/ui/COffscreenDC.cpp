#include "platform/ui/COffscreenDC.h"

COffscreenDC::COffscreenDC(CDC* pDC) : m_pDC(pDC), m_bMemDC(!pDC->IsPrinting())
{
    if (!m_bMemDC) {
        // A printer draws directly: its own handles, borrowed.
        m_bPrinting = pDC->m_bPrinting;
        m_hDC = pDC->m_hDC;
        m_hAttribDC = pDC->m_hAttribDC;
        return;
    }
    pDC->GetClipBox(&m_rect);
    CreateCompatibleDC(pDC);
    m_bitmap.CreateCompatibleBitmap(pDC, m_rect.Width(), m_rect.Height());
    m_oldBitmap = SelectObject(&m_bitmap);
    // Drawing uses the target's coordinates.
    SetWindowOrg(m_rect.left, m_rect.top);
}

COffscreenDC::~COffscreenDC()
{
    if (m_bMemDC) {
        m_pDC->BitBlt(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), this, m_rect.left, m_rect.top, SRCCOPY);
        SelectObject(m_oldBitmap);
    } else {
        // The borrowed handles stay the target's.
        m_hDC = m_hAttribDC = nullptr;
    }
    m_bitmap.DeleteObject();
    DeleteDC();
}
