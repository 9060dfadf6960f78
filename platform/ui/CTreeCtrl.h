// CTreeCtrl: a tree view as an object (items with text, the selection, expansion,
// hit testing and colours).
#pragma once

#include "platform/mfc/CString.h"
#include "platform/ui/CWnd.h"
#include "platform/ui/treeview.h"

// Turns calls on tree items into TVM_ messages to the control, which holds the items; the object
// keeps no copy of them. Items are named by HTREEITEM handles, which InsertItem, the GetNextItem
// family and HitTest return. A handle is of no use once its item, or a parent above it, is
// deleted.
class CTreeCtrl : public CWnd {
public:
    CTreeCtrl() = default;

    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
    {
        // The window class has to exist before CreateEx asks for a window of it.
        zvui::EnsureTreeViewClass();
        return CWnd::Create(WC_TREEVIEW, nullptr, dwStyle, rect, pParentWnd, nID);
    }

    HTREEITEM InsertItem(LPCSTR lpszItem, HTREEITEM hParent = TVI_ROOT, HTREEITEM hInsertAfter = TVI_LAST)
    {
        TVINSERTSTRUCT ins{};
        ins.hParent = hParent;
        ins.hInsertAfter = hInsertAfter;
        ins.item.mask = TVIF_TEXT;
        // Inserting just reads the text, so the const can be cast away for the shared structure.
        ins.item.pszText = const_cast<LPSTR>(lpszItem);
        return reinterpret_cast<HTREEITEM>(Send(TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&ins)));
    }
    BOOL DeleteItem(HTREEITEM hItem) { return static_cast<BOOL>(Send(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(hItem))); }
    BOOL DeleteAllItems() { return DeleteItem(TVI_ROOT); }
    UINT GetCount() const { return static_cast<UINT>(Send(TVM_GETCOUNT, 0, 0)); }

    // nCode chooses the relation to follow. The root and the selection don't depend on a starting
    // item, so their callers pass nullptr.
    HTREEITEM GetNextItem(HTREEITEM hItem, UINT nCode) const
    {
        return reinterpret_cast<HTREEITEM>(Send(TVM_GETNEXTITEM, nCode, reinterpret_cast<LPARAM>(hItem)));
    }
    HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
    HTREEITEM GetChildItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_CHILD); }
    HTREEITEM GetNextSiblingItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_NEXT); }
    HTREEITEM GetParentItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_PARENT); }
    HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
    BOOL SelectItem(HTREEITEM hItem)
    {
        return static_cast<BOOL>(Send(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(hItem)));
    }
    BOOL Expand(HTREEITEM hItem, UINT nCode)
    {
        return static_cast<BOOL>(Send(TVM_EXPAND, nCode, reinterpret_cast<LPARAM>(hItem)));
    }
    CString GetItemText(HTREEITEM hItem) const
    {
        // Zeroed so that a failed request gives an empty string. The buffer also limits the
        // result: 1024 bytes with the terminator, so at most 1023 bytes of text.
        char buffer[1024] = {0};
        TVITEM item{};
        item.mask = TVIF_TEXT;
        item.hItem = hItem;
        item.pszText = buffer;
        item.cchTextMax = static_cast<int>(sizeof(buffer));
        Send(TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item));
        return CString(buffer);
    }
    // The message takes the item handle in the first bytes of the rectangle it fills. The caller's
    // old contents are overwritten even when the call fails, so use the rectangle only after TRUE.
    BOOL GetItemRect(HTREEITEM hItem, LPRECT lpRect, BOOL bTextOnly) const
    {
        if (!lpRect) return FALSE;
        *reinterpret_cast<HTREEITEM*>(lpRect) = hItem;
        return static_cast<BOOL>(Send(TVM_GETITEMRECT, bTextOnly, reinterpret_cast<LPARAM>(lpRect)));
    }
    HTREEITEM HitTest(POINT pt, UINT* pFlags = nullptr) const
    {
        TVHITTESTINFO hit{pt, 0, nullptr};
        // Null when no item is at pt, which is in client coordinates; the flags, written by the
        // control into hit, still tell which area was met.
        HTREEITEM item = reinterpret_cast<HTREEITEM>(Send(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
        if (pFlags) *pFlags = hit.flags;
        return item;
    }
    COLORREF SetBkColor(COLORREF clr) { return static_cast<COLORREF>(Send(TVM_SETBKCOLOR, 0, static_cast<LPARAM>(clr))); }
    COLORREF GetBkColor() const { return static_cast<COLORREF>(Send(TVM_GETBKCOLOR, 0, 0)); }

private:
    // Calls the global function on the handle, so the const getters can share it with the setters.
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) const { return ::SendMessage(m_hWnd, message, wParam, lParam); }
};
