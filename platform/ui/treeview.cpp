// Tree views: the items live with the window and are painted by the control itself, one
// row per visible item, so that the parent's custom drawing decides the colours.
#include "platform/ui/treeview.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gdi/brush.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/fill.h"
#include "platform/gdi/gdiobj.h"
#include "platform/gdi/syscolor.h"
#include "platform/gdi/text.h"
#include "platform/ui/button.h"
#include "platform/ui/control.h"
#include "platform/ui/paint.h"
#include "platform/ui/progress.h"
#include "platform/ui/queue.h"
#include "platform/ui/window.h"

using namespace zvui::detail;

namespace {

// Rows start at the top of the client area with no scroll offset, so row i covers y from 16 * i to
// 16 * i + 15. Painting, ItemRect and HitTest must all keep to this rule.
const int kItemHeight = 16;
// Width of one level and of the button column left of a label. With TVS_LINESATROOT a root's label
// begins at x = 19 and its child's at 38; without it they begin at 0 and 19.
const int kIndent = 19;

// parent (null for a root) and children are plain pointers; TreeState::nodes owns the object. A
// node must therefore leave its sibling list before it is erased from the map.
struct Node {
    std::string text;
    LPARAM param = 0;
    // Holds TVIS_EXPANDED and TVIS_SELECTED. Select alone sets the selected bit, in step with
    // TreeState::selected.
    UINT state = 0;
    Node* parent = nullptr;
    std::vector<Node*> children;
};

struct TreeState {
    std::map<uintptr_t, std::unique_ptr<Node>> nodes;  // by handle
    std::vector<Node*> roots;
    Node* selected = nullptr;
    // CLR_DEFAULT stands for the system colour, which is looked up during each paint.
    // TVM_GETBKCOLOR returns the marker itself, not the resolved colour.
    COLORREF back = CLR_DEFAULT;
    COLORREF text = CLR_DEFAULT;
    // Counts up and is not reset when the tree is emptied, so an old handle finds nothing rather
    // than a different item. It starts at 1 because 0 is the null handle.
    uintptr_t nextHandle = 1;
};

// Touched on the window's thread only; the lock keeps the map itself whole.
std::mutex g_treeviewLock;
// The map is never deleted, so no destructor runs at exit while a window may still use it. Callers
// hold g_treeviewLock.
std::map<HWND, TreeState>& TreeviewStates()
{
    static auto* states = new std::map<HWND, TreeState>;
    return *states;
}

// Creates an empty state on first use. The reference may be used after the lock is released
// because std::map does not move its elements on insertion; it ends when WM_NCDESTROY erases the
// entry.
TreeState& TreeviewStateOf(HWND hwnd)
{
    std::lock_guard<std::mutex> guard(g_treeviewLock);
    return TreeviewStates()[hwnd];
}

// Reverse lookup by scanning the map, so the cost grows with the number of items. Callers that do
// this for each row pay for it each time.
HTREEITEM Handle(const TreeState& s, const Node* node)
{
    if (!node) return nullptr;
    for (const auto& entry : s.nodes)
        if (entry.second.get() == node) return reinterpret_cast<HTREEITEM>(entry.first);
    return nullptr;
}

// Treats the handle as a number and never dereferences it, so null, a deleted item's handle and
// markers such as TVI_ROOT simply give null.
Node* NodeOf(TreeState& s, HTREEITEM item)
{
    auto it = s.nodes.find(reinterpret_cast<uintptr_t>(item));
    return it == s.nodes.end() ? nullptr : it->second.get();
}

std::vector<Node*>& SiblingsOf(TreeState& s, Node* node) { return node->parent ? node->parent->children : s.roots; }

// The rows shown: items whose ancestors are all expanded, in depth-first order.
void CollectRows(const std::vector<Node*>& level, int depth, std::vector<std::pair<Node*, int>>& rows)
{
    for (Node* node : level) {
        rows.emplace_back(node, depth);
        // A folded node keeps its own row but its subtree is skipped. With A expanded over B, B
        // folded over C, and D after A, the rows are (A, 0), (B, 1), (D, 0).
        if (node->state & TVIS_EXPANDED) CollectRows(node->children, depth + 1, rows);
    }
}

// Built afresh on each call, so it must be taken again after an item is inserted, deleted,
// expanded or folded. The index in the result is the row number.
std::vector<std::pair<Node*, int>> Rows(TreeState& s)
{
    std::vector<std::pair<Node*, int>> rows;
    CollectRows(s.roots, 0, rows);
    return rows;
}

DWORD TreeStyle(HWND hwnd) { return static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE)); }

// Where a row's button and label begin.
int RowIndentOf(HWND hwnd, int depth) { return (depth + ((TreeStyle(hwnd) & TVS_LINESATROOT) ? 1 : 0)) * kIndent; }

// mask and pszText stay as they were, so a notification carries no text; the parent can fetch it
// with TVM_GETITEM and hItem. cChildren is a yes/no flag, not a count.
void FillItem(TreeState& s, Node* node, TVITEM& item)
{
    item.hItem = Handle(s, node);
    item.state = node->state;
    item.stateMask = TVIS_SELECTED | TVIS_EXPANDED;
    item.lParam = node->param;
    item.cChildren = node->children.empty() ? 0 : 1;
}

// A null node leaves its half zeroed: itemOld.hItem is null when nothing was selected before,
// itemNew.hItem when the selection is cleared. Both nodes must still be in the map, as their
// handles are looked up here.
void Notify(HWND hwnd, UINT code, TreeState& s, Node* oldNode, Node* newNode)
{
    NMTREEVIEW nm{};
    if (oldNode) FillItem(s, oldNode, nm.itemOld);
    if (newNode) FillItem(s, newNode, nm.itemNew);
    NotifyParent(hwnd, code, &nm.hdr);
}

// A null node clears the selection. The bits and s.selected change before the parent is told, so a
// parent that asks for TVGN_CARET in its handler already gets the new item.
BOOL Select(HWND hwnd, Node* node)
{
    TreeState& s = TreeviewStateOf(hwnd);
    // A selected item is made visible.
    for (Node* up = node ? node->parent : nullptr; up; up = up->parent) up->state |= TVIS_EXPANDED;
    Node* old = s.selected;
    if (old == node) return TRUE;
    if (old) old->state &= ~TVIS_SELECTED;
    if (node) node->state |= TVIS_SELECTED;
    s.selected = node;
    InvalidateRect(hwnd, nullptr, TRUE);
    // Comes last because the parent's handler may send messages back to this tree and change it;
    // old and node are not touched afterwards.
    Notify(hwnd, TVN_SELCHANGED, TreeviewStateOf(hwnd), old, node);
    return TRUE;
}

// Frees a subtree from the leaves up. It leaves the list that holds node alone, so the caller
// unlinks the top node first, as Delete does.
void Erase(TreeState& s, Node* node)
{
    for (Node* child : std::vector<Node*>(node->children)) Erase(s, child);
    // Runs at each level, so a selected descendant of the deleted item does not leave a dangling
    // pointer either.
    if (s.selected == node) s.selected = nullptr;
    // The handle has to be found while the node is still in the map; the erase then destroys the
    // node.
    s.nodes.erase(reinterpret_cast<uintptr_t>(Handle(s, node)));
}

HTREEITEM TreeInsert(HWND hwnd, const TVINSERTSTRUCT* ins)
{
    if (!ins) return nullptr;
    TreeState& s = TreeviewStateOf(hwnd);
    Node* parent = nullptr;
    if (ins->hParent && ins->hParent != TVI_ROOT) {
        parent = NodeOf(s, ins->hParent);
        if (!parent) return nullptr;
    }
    auto node = std::make_unique<Node>();
    node->parent = parent;
    if (ins->item.mask & TVIF_TEXT) node->text = ins->item.pszText ? ins->item.pszText : "";
    if (ins->item.mask & TVIF_PARAM) node->param = ins->item.lParam;
    // Only the expanded bit is accepted. An item inserted as selected would carry the bit without
    // being s.selected.
    if (ins->item.mask & TVIF_STATE) node->state = ins->item.state & ins->item.stateMask & TVIS_EXPANDED;
    std::vector<Node*>& siblings = parent ? parent->children : s.roots;
    // The end is the default, so TVI_LAST appends, and so does an hInsertAfter that is unknown or
    // belongs to another parent. With siblings A, B and hInsertAfter = A the result is A, new, B.
    auto at = siblings.end();
    if (ins->hInsertAfter == TVI_FIRST) {
        at = siblings.begin();
    } else if (ins->hInsertAfter != TVI_LAST) {
        Node* after = NodeOf(s, ins->hInsertAfter);
        auto it = std::find(siblings.begin(), siblings.end(), after);
        if (it != siblings.end()) at = it + 1;
    }
    // The raw pointer is linked first because node is empty once the map has taken ownership
    // below.
    siblings.insert(at, node.get());
    const uintptr_t handle = s.nextHandle++;
    s.nodes[handle] = std::move(node);
    InvalidateRect(hwnd, nullptr, TRUE);
    return reinterpret_cast<HTREEITEM>(handle);
}

// Null or TVI_ROOT empties the tree; another handle removes that item with its subtree. An unknown
// handle returns FALSE and changes nothing.
BOOL Delete(HWND hwnd, HTREEITEM item)
{
    TreeState& s = TreeviewStateOf(hwnd);
    if (!item || item == TVI_ROOT) {
        s.nodes.clear();
        s.roots.clear();
        s.selected = nullptr;
    } else {
        Node* node = NodeOf(s, item);
        if (!node) return FALSE;
        std::vector<Node*>& siblings = SiblingsOf(s, node);
        // Must precede Erase, which frees node; otherwise the sibling list would keep a dead
        // pointer for the next Rows call.
        siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
        Erase(s, node);
    }
    InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

// TVGN_ROOT and TVGN_CARET ignore item, and the child of null or TVI_ROOT is the first root. The
// other relations need a known item and give null without one.
HTREEITEM Next(HWND hwnd, UINT relation, HTREEITEM item)
{
    TreeState& s = TreeviewStateOf(hwnd);
    if (relation == TVGN_ROOT) return s.roots.empty() ? nullptr : Handle(s, s.roots.front());
    if (relation == TVGN_CARET) return Handle(s, s.selected);
    if (relation == TVGN_CHILD && (!item || item == TVI_ROOT)) return Next(hwnd, TVGN_ROOT, nullptr);
    Node* node = NodeOf(s, item);
    if (!node) return nullptr;
    switch (relation) {
    case TVGN_PARENT: return Handle(s, node->parent);
    case TVGN_CHILD: return node->children.empty() ? nullptr : Handle(s, node->children.front());
    case TVGN_NEXT:
    case TVGN_PREVIOUS: {
        std::vector<Node*>& siblings = SiblingsOf(s, node);
        // Inserting and deleting keep each node in its sibling list, so the search succeeds and
        // the checks for the two ends are enough to keep it + 1 and it - 1 in range.
        auto it = std::find(siblings.begin(), siblings.end(), node);
        if (relation == TVGN_NEXT) return it + 1 == siblings.end() ? nullptr : Handle(s, *(it + 1));
        return it == siblings.begin() ? nullptr : Handle(s, *(it - 1));
    }
    default: return nullptr;
    }
}

// TRUE means the item exists, not that its state changed. An item without children can be marked
// expanded too, and children added later then show at once.
BOOL Expand(HWND hwnd, UINT action, HTREEITEM item)
{
    TreeState& s = TreeviewStateOf(hwnd);
    Node* node = NodeOf(s, item);
    if (!node) return FALSE;
    const UINT old = node->state;
    if (action == TVE_EXPAND) node->state |= TVIS_EXPANDED;
    if (action == TVE_COLLAPSE) node->state &= ~TVIS_EXPANDED;
    if (action == TVE_TOGGLE) node->state ^= TVIS_EXPANDED;
    if (old != node->state) InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

HTREEITEM HitTest(HWND hwnd, TVHITTESTINFO* info)
{
    if (!info) return nullptr;
    TreeState& s = TreeviewStateOf(hwnd);
    info->flags = TVHT_NOWHERE;
    info->hItem = nullptr;
    const auto rows = Rows(s);
    // Tested before the division, which truncates toward zero: y = -5 would otherwise count as row
    // 0.
    if (info->pt.y < 0 || info->pt.x < 0) return nullptr;
    const size_t row = static_cast<size_t>(info->pt.y / kItemHeight);
    if (row >= rows.size()) return nullptr;
    const int indent = RowIndentOf(hwnd, rows[row].second);
    info->hItem = Handle(s, rows[row].first);
    // The label zone runs on to the right without limit, and the button zone is reported even for
    // an item without children. With TVS_LINESATROOT, y = 40 is row 2; at depth 1 its indent is
    // 38, so x = 40 is the label, 25 the button and 10 the indent.
    if (info->pt.x >= indent)
        info->flags = TVHT_ONITEMLABEL;
    else if (info->pt.x >= indent - kIndent)
        info->flags = TVHT_ONITEMBUTTON;
    else
        info->flags = TVHT_ONITEMINDENT;
    return info->hItem;
}

BOOL ItemRect(HWND hwnd, BOOL textOnly, RECT* rc)
{
    if (!rc) return FALSE;
    TreeState& s = TreeviewStateOf(hwnd);
    // rc is both input and output: the caller stores the item's handle in its first bytes, so it
    // has to be read before the rectangle overwrites it. An item hidden under a folded parent
    // gives FALSE and leaves rc as it was.
    HTREEITEM item = *reinterpret_cast<HTREEITEM*>(rc);
    const auto rows = Rows(s);
    RECT client;
    GetClientRect(hwnd, &client);
    for (size_t i = 0; i < rows.size(); ++i) {
        if (Handle(s, rows[i].first) != item) continue;
        // Row 3 gives top 48 and bottom 64. textOnly moves just the left edge; the right edge is
        // the client area's in both cases.
        const int top = static_cast<int>(i) * kItemHeight;
        *rc = RECT{textOnly ? RowIndentOf(hwnd, rows[i].second) : 0, top, client.right, top + kItemHeight};
        return TRUE;
    }
    return FALSE;
}

void FillSolid(HDC dc, const RECT& rc, COLORREF color)
{
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &rc, brush);
    DeleteObject(brush);
}

void TreePaint(HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc) return;
    TreeState& s = TreeviewStateOf(hwnd);
    RECT client;
    GetClientRect(hwnd, &client);
    const COLORREF back = s.back == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : s.back;
    // Covers the whole client area because WM_ERASEBKGND draws nothing; pixels below the last row
    // get their colour here.
    FillSolid(dc, client, back);
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, OPAQUE);

    NMTVCUSTOMDRAW cd{};
    cd.nmcd.dwDrawStage = CDDS_PREPAINT;
    cd.nmcd.hdc = dc;
    cd.nmcd.rc = client;
    // The answer decides once per paint whether the parent is also asked before each row.
    const LRESULT prepaint = NotifyParent(hwnd, NM_CUSTOMDRAW, &cd.nmcd.hdr);
    const bool perItem = (prepaint & CDRF_NOTIFYITEMDRAW) != 0;
    const DWORD style = TreeStyle(hwnd);
    const bool showSelection = GetFocus() == hwnd || (style & TVS_SHOWSELALWAYS);

    const auto rows = Rows(s);
    for (size_t i = 0; i < rows.size(); ++i) {
        Node* node = rows[i].first;
        const int top = static_cast<int>(i) * kItemHeight;
        if (top >= client.bottom) break;
        const int indent = RowIndentOf(hwnd, rows[i].second);
        const bool selected = node == s.selected && showSelection;
        COLORREF textColor = selected ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                      : (s.text == CLR_DEFAULT ? GetSysColor(COLOR_WINDOWTEXT) : s.text);
        COLORREF textBack = selected ? GetSysColor(COLOR_HIGHLIGHT) : back;
        if (perItem) {
            cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
            cd.nmcd.rc = RECT{0, top, client.right, top + kItemHeight};
            cd.nmcd.dwItemSpec = reinterpret_cast<DWORD_PTR>(Handle(s, node));
            cd.nmcd.uItemState = selected ? CDIS_SELECTED : 0;
            cd.nmcd.lItemlParam = node->param;
            // cd is shared by the rows, so the colours are set to this row's defaults before the
            // parent is asked. Otherwise one row's change would carry over to the next.
            cd.clrText = textColor;
            cd.clrTextBk = textBack;
            cd.iLevel = rows[i].second;
            // Skips both button and label, leaving the background and whatever the parent drew
            // itself.
            if (NotifyParent(hwnd, NM_CUSTOMDRAW, &cd.nmcd.hdr) & CDRF_SKIPDEFAULT) continue;
            textColor = cd.clrText;
            textBack = cd.clrTextBk;
        }
        // Roots without TVS_LINESATROOT have indent 0 and so no column to hold a button.
        if ((style & TVS_HASBUTTONS) && !node->children.empty() && indent >= kIndent) {
            // A box with a minus while expanded, a plus while folded.
            const int cx = indent - kIndent / 2 - 1;
            const int cy = top + kItemHeight / 2;
            // For indent 19 in row 0, cx = 19 - 9 - 1 = 9 and cy = 8. The box covers x 5 to 13 and
            // y 4 to 12, as right and bottom are exclusive; the next fill leaves a one-pixel
            // frame, and the bar covers x 7 to 11.
            FillSolid(dc, RECT{cx - 4, cy - 4, cx + 5, cy + 5}, GetSysColor(COLOR_BTNSHADOW));
            FillSolid(dc, RECT{cx - 3, cy - 3, cx + 4, cy + 4}, back);
            FillSolid(dc, RECT{cx - 2, cy, cx + 3, cy + 1}, GetSysColor(COLOR_WINDOWTEXT));
            if (!(node->state & TVIS_EXPANDED)) FillSolid(dc, RECT{cx, cy - 2, cx + 1, cy + 3}, GetSysColor(COLOR_WINDOWTEXT));
        }
        SIZE size{0, 0};
        GetTextExtentPoint32(dc, node->text.c_str(), static_cast<int>(node->text.size()), &size);
        // The extra 4 pixels are a margin of 2 on each side of the text, which is drawn at indent
        // + 2.
        RECT label{indent, top, indent + size.cx + 4, top + kItemHeight};
        FillSolid(dc, label, textBack);
        SetTextColor(dc, textColor);
        SetBkColor(dc, textBack);
        TextOut(dc, indent + 2, top + (kItemHeight - size.cy) / 2, node->text.c_str(), static_cast<int>(node->text.size()));
    }
    SelectObject(dc, oldFont);
    EndPaint(hwnd, &ps);
}

// Copies at most max - 1 bytes and then a terminator: "folder" with max 4 becomes "fol". A null
// buffer or a max of 0 or less writes nothing.
void TreeCopyText(const std::string& text, LPSTR buffer, int max)
{
    if (!buffer || max <= 0) return;
    const size_t n = std::min(text.size(), static_cast<size_t>(max - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
}

// Cases that return are handled completely here; those that break, such as the focus messages and
// WM_NCDESTROY, also go through DefWindowProc.
LRESULT TreeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case TVM_INSERTITEM: return reinterpret_cast<LRESULT>(TreeInsert(hwnd, reinterpret_cast<const TVINSERTSTRUCT*>(lParam)));
    case TVM_DELETEITEM: return Delete(hwnd, reinterpret_cast<HTREEITEM>(lParam));
    case TVM_EXPAND: return Expand(hwnd, static_cast<UINT>(wParam), reinterpret_cast<HTREEITEM>(lParam));
    case TVM_GETITEMRECT: return ItemRect(hwnd, static_cast<BOOL>(wParam), reinterpret_cast<RECT*>(lParam));
    case TVM_GETCOUNT: return static_cast<LRESULT>(TreeviewStateOf(hwnd).nodes.size());
    case TVM_GETNEXTITEM:
        return reinterpret_cast<LRESULT>(Next(hwnd, static_cast<UINT>(wParam), reinterpret_cast<HTREEITEM>(lParam)));
    case TVM_SELECTITEM: {
        if (wParam != TVGN_CARET) return FALSE;
        TreeState& s = TreeviewStateOf(hwnd);
        Node* node = NodeOf(s, reinterpret_cast<HTREEITEM>(lParam));
        // A null lParam goes on to clear the selection, while a handle that is not found is
        // refused so that a stale one does not clear it.
        if (lParam && !node) return FALSE;
        return Select(hwnd, node);
    }
    case TVM_GETITEM:
    case TVM_SETITEM: {
        auto* item = reinterpret_cast<TVITEM*>(lParam);
        if (!item) return FALSE;
        TreeState& s = TreeviewStateOf(hwnd);
        Node* node = NodeOf(s, item->hItem);
        if (!node) return FALSE;
        if (msg == TVM_GETITEM) {
            if (item->mask & TVIF_TEXT) TreeCopyText(node->text, item->pszText, item->cchTextMax);
            if (item->mask & TVIF_PARAM) item->lParam = node->param;
            if (item->mask & TVIF_STATE) item->state = node->state & item->stateMask;
            if (item->mask & TVIF_CHILDREN) item->cChildren = node->children.empty() ? 0 : 1;
        } else {
            if (item->mask & TVIF_TEXT) node->text = item->pszText ? item->pszText : "";
            if (item->mask & TVIF_PARAM) node->param = item->lParam;
            // Replaces only the expanded bit, and only when stateMask names it. State and mask
            // 0x22 on a node with state 0 give 0x20: the selected bit is dropped because the
            // selection changes through Select alone.
            if (item->mask & TVIF_STATE)
                node->state = (node->state & ~(item->stateMask & TVIS_EXPANDED)) |
                              (item->state & item->stateMask & TVIS_EXPANDED);
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return TRUE;
    }
    case TVM_HITTEST: return reinterpret_cast<LRESULT>(HitTest(hwnd, reinterpret_cast<TVHITTESTINFO*>(lParam)));
    case TVM_GETITEMHEIGHT: return kItemHeight;
    case TVM_SETBKCOLOR:
    case TVM_SETTEXTCOLOR: {
        TreeState& s = TreeviewStateOf(hwnd);
        COLORREF& slot = msg == TVM_SETBKCOLOR ? s.back : s.text;
        // The previous value is returned, and that may be CLR_DEFAULT.
        const COLORREF old = slot;
        slot = static_cast<COLORREF>(lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return static_cast<LRESULT>(old);
    }
    case TVM_GETBKCOLOR: return static_cast<LRESULT>(TreeviewStateOf(hwnd).back);
    case TVM_GETTEXTCOLOR: return static_cast<LRESULT>(TreeviewStateOf(hwnd).text);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        SetFocus(hwnd);
        TVHITTESTINFO hit{POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, 0, nullptr};
        HitTest(hwnd, &hit);
        if (hit.hItem && (hit.flags & TVHT_ONITEMBUTTON))
            Expand(hwnd, TVE_TOGGLE, hit.hItem);
        else if (hit.hItem && (hit.flags & TVHT_ONITEMLABEL))
            Select(hwnd, NodeOf(TreeviewStateOf(hwnd), hit.hItem));
        // The click is reported after the toggle or selection, and also when no item was hit.
        NMHDR hdr{};
        NotifyParent(hwnd, msg == WM_LBUTTONDOWN ? NM_CLICK : NM_DBLCLK, &hdr);
        return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS: InvalidateRect(hwnd, nullptr, TRUE); break;
    case WM_PAINT: TreePaint(hwnd); return 0;
    case WM_ERASEBKGND: return 1;  // the paint fills everything
    case WM_NCDESTROY: {
        std::lock_guard<std::mutex> guard(g_treeviewLock);
        // WM_NCDESTROY is the last message a window receives, so the items are freed here and
        // references from TreeviewStateOf end with them.
        TreeviewStates().erase(hwnd);
        break;
    }
    default: break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

namespace zvui {

void EnsureTreeViewClass()
{
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterControlClass(WC_TREEVIEW, &TreeProc, CS_DBLCLKS, GetSysColorBrush(COLOR_WINDOW), nullptr);
    });
}

}  // namespace zvui
