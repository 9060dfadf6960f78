// CToolTipCtrl: a tooltip control as an object.
#pragma once

#include <cstring>

#include "platform/ui/CWnd.h"
#include "platform/ui/tooltip.h"

// Registers areas of windows as tools with a tooltip control and changes or reads their texts. The
// tool calls build a TOOLINFO through Info, and the control finds a tool again by the window and
// id in it. Later calls must therefore name the same window and id that AddTool was given.
class CToolTipCtrl : public CWnd {
public:
    CToolTipCtrl() = default;

    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = 0)
    {
        return CWnd::CreateEx(0, TOOLTIPS_CLASS, nullptr, WS_POPUP | dwStyle, 0, 0, 0, 0,
                              pParentWnd ? pParentWnd->m_hWnd : nullptr, nullptr);
    }
    void Activate(BOOL bActivate) { SendMessage(TTM_ACTIVATE, static_cast<WPARAM>(bActivate), 0); }
    int SetMaxTipWidth(int iWidth) { return static_cast<int>(SendMessage(TTM_SETMAXTIPWIDTH, 0, iWidth)); }
    // A part of pWnd (lpRectTool, id nIDTool), or with no rectangle and id 0 the window itself.
    BOOL AddTool(CWnd* pWnd, LPCSTR lpszText, LPCRECT lpRectTool = nullptr, UINT_PTR nIDTool = 0)
    {
        // A tool with a rectangle needs a nonzero id: DelTool, UpdateTipText and GetText pass no
        // rectangle, so id 0 there selects the tool that is the whole window.
        TOOLINFO info = Info(pWnd, lpszText, lpRectTool, nIDTool);
        return static_cast<BOOL>(SendMessage(TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&info)));
    }
    void DelTool(CWnd* pWnd, UINT_PTR nIDTool = 0)
    {
        TOOLINFO info = Info(pWnd, nullptr, nullptr, nIDTool);
        SendMessage(TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&info));
    }
    void UpdateTipText(LPCSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool = 0)
    {
        TOOLINFO info = Info(pWnd, lpszText, nullptr, nIDTool);
        SendMessage(TTM_UPDATETIPTEXT, 0, reinterpret_cast<LPARAM>(&info));
    }
    void GetText(CString& str, CWnd* pWnd, UINT_PTR nIDTool = 0) const
    {
        // Starts empty, so str becomes empty when the control writes nothing.
        char buffer[256] = "";
        TOOLINFO info = Info(pWnd, buffer, nullptr, nIDTool);
        ::SendMessage(m_hWnd, TTM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(&info));
        str = buffer;
    }
    int GetToolCount() const { return static_cast<int>(::SendMessage(m_hWnd, TTM_GETTOOLCOUNT, 0, 0)); }
    void RelayEvent(LPMSG lpMsg) { SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(lpMsg)); }

private:
    static TOOLINFO Info(CWnd* pWnd, LPCSTR text, LPCRECT rect, UINT_PTR id)
    {
        TOOLINFO info;
        std::memset(&info, 0, sizeof info);
        info.cbSize = sizeof info;
        info.hwnd = pWnd ? pWnd->m_hWnd : nullptr;
        // The cast lets one structure serve both directions; the control writes through it just
        // for TTM_GETTEXT, where GetText supplies its own buffer.
        info.lpszText = const_cast<LPSTR>(text);
        if (!rect && id == 0) {
            info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
            // With TTF_IDISHWND the id field holds the window handle itself.
            info.uId = reinterpret_cast<UINT_PTR>(info.hwnd);
        } else {
            info.uFlags = TTF_SUBCLASS;
            info.uId = id;
            if (rect) info.rect = *rect;
        }
        return info;
    }
};
