// CStatic: a static control as an object.
#pragma once

#include "platform/ui/CWnd.h"
#include "platform/ui/static.h"

// The calls are passed on as messages to the window in m_hWnd, so they need a window that was
// created or attached first.
class CStatic : public CWnd {
public:
    CStatic() = default;

    BOOL Create(LPCSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID = 0xFFFF)
    {
        return CWnd::Create(WC_STATIC, lpszText, dwStyle, rect, pParentWnd, nID);
    }
    // Returns the icon the control showed before, which the caller can then release.
    HICON SetIcon(HICON hIcon) { return reinterpret_cast<HICON>(::SendMessage(m_hWnd, STM_SETICON, reinterpret_cast<WPARAM>(hIcon), 0)); }
    HICON GetIcon() const { return reinterpret_cast<HICON>(::SendMessage(m_hWnd, STM_GETICON, 0, 0)); }
};
