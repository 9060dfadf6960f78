// CListCtrl: a list view as an object (report view: columns, rows with item data and an
// image, selection and sorting).
#pragma once

#include "platform/mfc/CPoint.h"
#include "platform/mfc/position.h"
#include "platform/ui/CImageList.h"
#include "platform/ui/CWnd.h"
#include "platform/ui/listview.h"

// The rows live in the control, not here, so calls need an existing window. The one field of its
// own is the holder for a replaced image list.
class CListCtrl : public CWnd {
public:
    CListCtrl() = default;
    // The list SetImageList handed back belongs to someone else.
    ~CListCtrl() override { m_tempImageList.Detach(); }

    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
    {
        return CWnd::Create(WC_LISTVIEW, nullptr, dwStyle, rect, pParentWnd, nID);
    }

    // Returns the new column's index, or -1 on failure. Columns are needed before subitem text can
    // be seen in report view.
    int InsertColumn(int nCol, LPCSTR lpszColumnHeading, int nFormat = LVCFMT_LEFT, int nWidth = -1,
                     int nSubItem = -1);
    BOOL DeleteColumn(int nCol) { return static_cast<BOOL>(Send(LVM_DELETECOLUMN, static_cast<WPARAM>(nCol), 0)); }
    // The width travels in the low 16 bits of lParam.
    BOOL SetColumnWidth(int nCol, int cx)
    {
        return static_cast<BOOL>(Send(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(nCol), MAKELPARAM(cx, 0)));
    }
    int GetColumnWidth(int nCol) const { return static_cast<int>(Send(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(nCol), 0)); }

    // The index returned is the one to use afterwards: it may differ from the one asked for, for
    // example in a sorted list or when the request lies past the end.
    int InsertItem(const LVITEM* pItem) { return static_cast<int>(Send(LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(pItem))); }
    int InsertItem(int nItem, LPCSTR lpszItem);
    int InsertItem(int nItem, LPCSTR lpszItem, int nImage);
    int InsertItem(UINT nMask, int nItem, LPCSTR lpszItem, UINT nState, UINT nStateMask, int nImage, LPARAM lParam);
    // Changes only what the structure's mask names; iItem and iSubItem choose the cell.
    BOOL SetItem(const LVITEM* pItem) { return static_cast<BOOL>(Send(LVM_SETITEM, 0, reinterpret_cast<LPARAM>(pItem))); }
    // The mask must be set before the call, and for text also a buffer and its size, as the
    // control writes into the caller's structure.
    BOOL GetItem(LVITEM* pItem) const { return static_cast<BOOL>(Send(LVM_GETITEM, 0, reinterpret_cast<LPARAM>(pItem))); }
    BOOL SetItemText(int nItem, int nSubItem, LPCSTR lpszText);
    CString GetItemText(int nItem, int nSubItem) const;
    BOOL SetItemData(int nItem, DWORD_PTR dwData);
    DWORD_PTR GetItemData(int nItem) const;
    BOOL SetItemState(int nItem, UINT nState, UINT nMask);
    // The answer holds only bits that are also in nMask, so asking for LVIS_SELECTED gives zero or
    // that bit.
    UINT GetItemState(int nItem, UINT nMask) const
    {
        return static_cast<UINT>(Send(LVM_GETITEMSTATE, static_cast<WPARAM>(nItem), static_cast<LPARAM>(nMask)));
    }
    // Rows below move up by one, so a loop that deletes several rows should run from the highest
    // index down.
    BOOL DeleteItem(int nItem) { return static_cast<BOOL>(Send(LVM_DELETEITEM, static_cast<WPARAM>(nItem), 0)); }
    BOOL DeleteAllItems() { return static_cast<BOOL>(Send(LVM_DELETEALLITEMS, 0, 0)); }
    int GetItemCount() const { return static_cast<int>(Send(LVM_GETITEMCOUNT, 0, 0)); }
    // The search starts after nItem, which is itself left out; -1 therefore begins with row 0. The
    // result is -1 when no row matches.
    int GetNextItem(int nItem, int nFlags) const
    {
        return static_cast<int>(Send(LVM_GETNEXTITEM, static_cast<WPARAM>(nItem), static_cast<LPARAM>(nFlags)));
    }
    UINT GetSelectedCount() const { return static_cast<UINT>(Send(LVM_GETSELECTEDCOUNT, 0, 0)); }
    // The row where a multiple selection starts, or -1; it need not be the only selected row, or
    // selected at all.
    int GetSelectionMark() const { return static_cast<int>(Send(LVM_GETSELECTIONMARK, 0, 0)); }
    // Iteration over the selected rows: the position is the row's index + 1.
    POSITION GetFirstSelectedItemPosition() const;
    // Fetch the next position before changing the selection or deleting rows: pos already names
    // the following row, and its index would be out of date.
    int GetNextSelectedItem(POSITION& pos) const;
    // The compare function receives the two rows' item data, not their indexes, and dwData as its
    // third argument. Set each row's data with SetItemData or on insertion before sorting.
    BOOL SortItems(PFNLVCOMPARE pfnCompare, DWORD_PTR dwData)
    {
        return static_cast<BOOL>(Send(LVM_SORTITEMS, static_cast<WPARAM>(dwData), reinterpret_cast<LPARAM>(pfnCompare)));
    }
    // The list it replaces, as a temporary object (or null).
    CImageList* SetImageList(CImageList* pImageList, int nImageListType);
    // The bare handle as the control holds it; ownership does not pass to the caller.
    HIMAGELIST GetImageList(int nImageList) const
    {
        return reinterpret_cast<HIMAGELIST>(Send(LVM_GETIMAGELIST, static_cast<WPARAM>(nImageList), 0));
    }
    // The zero mask replaces the whole set of extended styles, so to add one, combine it with
    // GetExtendedStyle first. Returns the former set.
    DWORD SetExtendedStyle(DWORD dwNewStyle)
    {
        return static_cast<DWORD>(Send(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(dwNewStyle)));
    }
    DWORD GetExtendedStyle() const { return static_cast<DWORD>(Send(LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0)); }
    BOOL GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const;
    int HitTest(POINT pt, UINT* pFlags = nullptr) const;
    // With bPartialOK nonzero, a row that is partly in view counts as visible and the list does
    // not scroll.
    BOOL EnsureVisible(int nItem, BOOL bPartialOK)
    {
        return static_cast<BOOL>(Send(LVM_ENSUREVISIBLE, static_cast<WPARAM>(nItem), bPartialOK));
    }

private:
    // Const because a message changes the control, not this object; that lets the getters share
    // it.
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) const { return ::SendMessage(m_hWnd, message, wParam, lParam); }
    // Never the owner: the destructor and the next SetImageList detach the handle, so the list is
    // not destroyed through it.
    CImageList m_tempImageList;  // what SetImageList hands back
};
