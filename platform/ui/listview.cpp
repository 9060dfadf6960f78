// List views: the rows live with the window; a QTreeWidget with columns shows them, and
// its clicks come back as NM_CLICK and NM_DBLCLK.
#include "platform/ui/listview.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include <QHeaderView>
#include <QPixmap>
#include <QSignalBlocker>
#include <QTreeWidget>

#include "platform/gdi/syscolor.h"
#include "platform/text/codepage.h"
#include "platform/ui/button.h"
#include "platform/ui/control.h"
#include "platform/ui/queue.h"
#include "platform/ui/widget.h"
#include "platform/ui/window.h"

namespace zvui {
std::vector<QImage> ImageListImages(HIMAGELIST list);
}

using namespace zvui::detail;

namespace {

struct Column {
    std::string text;
    int fmt = LVCFMT_LEFT;
    int cx = 50;
};

struct Row {
    std::vector<std::string> texts;  // one per column
    int image = -1;
    LPARAM param = 0;
    UINT state = 0;
};

struct ListState {
    std::vector<Column> columns;
    std::vector<Row> rows;
    HIMAGELIST small = nullptr;
    HIMAGELIST normal = nullptr;
    DWORD exStyle = 0;
    int selectionMark = -1;
};

// Handled on the window's thread only; the lock keeps the map itself whole.
std::mutex g_listviewLock;
std::map<HWND, ListState>& ListviewStates()
{
    static auto* states = new std::map<HWND, ListState>;
    return *states;
}

ListState& ListviewStateOf(HWND hwnd)
{
    std::lock_guard<std::mutex> guard(g_listviewLock);
    return ListviewStates()[hwnd];
}

DWORD ListStyle(HWND hwnd) { return static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE)); }

Qt::Alignment Align(int fmt)
{
    switch (fmt & 3) {
    case LVCFMT_RIGHT: return Qt::AlignRight | Qt::AlignVCenter;
    case LVCFMT_CENTER: return Qt::AlignHCenter | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// The widget shows the rows as the window holds them.
void Sync(HWND hwnd)
{
    auto* tree = qobject_cast<QTreeWidget*>(zvui::GetWindowWidget(hwnd));
    if (!tree) return;
    ListState& s = ListviewStateOf(hwnd);
    QSignalBlocker block(tree);
    int columns = std::max<int>(1, static_cast<int>(s.columns.size()));
    tree->setColumnCount(columns);
    QStringList headers;
    for (const Column& c : s.columns) headers << LabelText(c.text);
    tree->setHeaderLabels(headers);
    for (int i = 0; i < static_cast<int>(s.columns.size()); ++i) {
        tree->setColumnWidth(i, s.columns[i].cx);
        tree->headerItem()->setTextAlignment(i, Align(s.columns[i].fmt));
    }
    std::vector<QImage> images = zvui::ImageListImages(s.small);
    tree->clear();
    QList<QTreeWidgetItem*> items;
    for (const Row& row : s.rows) {
        auto* item = new QTreeWidgetItem;
        for (int i = 0; i < columns && i < static_cast<int>(row.texts.size()); ++i) {
            item->setText(i, ToQt(row.texts[i]));
            if (i < static_cast<int>(s.columns.size())) item->setTextAlignment(i, Align(s.columns[i].fmt));
        }
        if (row.image >= 0 && row.image < static_cast<int>(images.size()))
            item->setIcon(0, QIcon(QPixmap::fromImage(images[static_cast<size_t>(row.image)])));
        items.append(item);
    }
    tree->addTopLevelItems(items);
    for (int i = 0; i < static_cast<int>(s.rows.size()); ++i) items[i]->setSelected((s.rows[i].state & LVIS_SELECTED) != 0);
}

int CompareText(const std::string& a, const std::string& b)
{
    std::string la = a, lb = b;
    text::MakeLower(la);
    text::MakeLower(lb);
    return la.compare(lb);
}

bool ValidRow(const ListState& s, int i) { return i >= 0 && i < static_cast<int>(s.rows.size()); }

void CopyText(const std::string& text, LPSTR buffer, int max)
{
    if (!buffer || max <= 0) return;
    size_t n = std::min(text.size(), static_cast<size_t>(max - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
}

void SetRowText(ListState& s, Row& row, int sub, const char* text)
{
    if (sub < 0) return;
    if (row.texts.size() <= static_cast<size_t>(sub)) row.texts.resize(static_cast<size_t>(sub) + 1);
    row.texts[static_cast<size_t>(sub)] = text ? text : "";
    (void)s;
}

// The state of one row changes; the parent hears LVN_ITEMCHANGED.
void ChangeState(HWND hwnd, int index, UINT state, UINT mask)
{
    ListState& s = ListviewStateOf(hwnd);
    std::vector<int> targets;
    if (index == -1)
        for (int i = 0; i < static_cast<int>(s.rows.size()); ++i) targets.push_back(i);
    else if (ValidRow(s, index))
        targets.push_back(index);
    if ((state & mask & LVIS_SELECTED) && (ListStyle(hwnd) & LVS_SINGLESEL))
        for (Row& row : s.rows) row.state &= ~LVIS_SELECTED;
    for (int i : targets) {
        UINT old = s.rows[static_cast<size_t>(i)].state;
        UINT next = (old & ~mask) | (state & mask);
        s.rows[static_cast<size_t>(i)].state = next;
        if ((next & LVIS_SELECTED) && !(old & LVIS_SELECTED)) s.selectionMark = i;
        if (next == old) continue;
        NMLISTVIEW nm{};
        nm.iItem = i;
        nm.uNewState = next;
        nm.uOldState = old;
        nm.uChanged = LVIF_STATE;
        nm.lParam = s.rows[static_cast<size_t>(i)].param;
        NotifyParent(hwnd, LVN_ITEMCHANGED, &nm.hdr);
    }
}

LRESULT ListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case LVM_SETIMAGELIST: {
        ListState& s = ListviewStateOf(hwnd);
        HIMAGELIST& slot = wParam == LVSIL_SMALL ? s.small : s.normal;
        HIMAGELIST old = slot;
        slot = reinterpret_cast<HIMAGELIST>(lParam);
        Sync(hwnd);
        return reinterpret_cast<LRESULT>(old);
    }
    case LVM_GETIMAGELIST: {
        ListState& s = ListviewStateOf(hwnd);
        return reinterpret_cast<LRESULT>(wParam == LVSIL_SMALL ? s.small : s.normal);
    }
    case LVM_GETITEMCOUNT: return static_cast<LRESULT>(ListviewStateOf(hwnd).rows.size());
    case LVM_INSERTCOLUMN: {
        auto* col = reinterpret_cast<const LVCOLUMN*>(lParam);
        if (!col) return -1;
        ListState& s = ListviewStateOf(hwnd);
        Column c;
        if (col->mask & LVCF_TEXT) c.text = col->pszText ? col->pszText : "";
        if (col->mask & LVCF_FMT) c.fmt = col->fmt;
        if (col->mask & LVCF_WIDTH) c.cx = col->cx;
        int at = std::max(0, std::min(static_cast<int>(wParam), static_cast<int>(s.columns.size())));
        s.columns.insert(s.columns.begin() + at, c);
        for (Row& row : s.rows)
            if (row.texts.size() > static_cast<size_t>(at)) row.texts.insert(row.texts.begin() + at, std::string());
        Sync(hwnd);
        return at;
    }
    case LVM_DELETECOLUMN: {
        ListState& s = ListviewStateOf(hwnd);
        int at = static_cast<int>(wParam);
        if (at < 0 || at >= static_cast<int>(s.columns.size())) return FALSE;
        s.columns.erase(s.columns.begin() + at);
        for (Row& row : s.rows)
            if (row.texts.size() > static_cast<size_t>(at)) row.texts.erase(row.texts.begin() + at);
        Sync(hwnd);
        return TRUE;
    }
    case LVM_GETCOLUMN:
    case LVM_SETCOLUMN: {
        auto* col = reinterpret_cast<LVCOLUMN*>(lParam);
        ListState& s = ListviewStateOf(hwnd);
        int at = static_cast<int>(wParam);
        if (!col || at < 0 || at >= static_cast<int>(s.columns.size())) return FALSE;
        Column& c = s.columns[static_cast<size_t>(at)];
        if (msg == LVM_GETCOLUMN) {
            if (col->mask & LVCF_FMT) col->fmt = c.fmt;
            if (col->mask & LVCF_WIDTH) col->cx = c.cx;
            if (col->mask & LVCF_TEXT) CopyText(c.text, col->pszText, col->cchTextMax);
            if (col->mask & LVCF_SUBITEM) col->iSubItem = at;
            return TRUE;
        }
        if (col->mask & LVCF_FMT) c.fmt = col->fmt;
        if (col->mask & LVCF_WIDTH) c.cx = col->cx;
        if (col->mask & LVCF_TEXT) c.text = col->pszText ? col->pszText : "";
        Sync(hwnd);
        return TRUE;
    }
    case LVM_GETCOLUMNWIDTH: {
        ListState& s = ListviewStateOf(hwnd);
        int at = static_cast<int>(wParam);
        return at >= 0 && at < static_cast<int>(s.columns.size()) ? s.columns[static_cast<size_t>(at)].cx : 0;
    }
    case LVM_SETCOLUMNWIDTH: {
        ListState& s = ListviewStateOf(hwnd);
        int at = static_cast<int>(wParam);
        if (at < 0 || at >= static_cast<int>(s.columns.size())) return FALSE;
        s.columns[static_cast<size_t>(at)].cx = static_cast<int>(static_cast<short>(LOWORD(lParam)));
        Sync(hwnd);
        return TRUE;
    }
    case LVM_INSERTITEM: {
        auto* item = reinterpret_cast<const LVITEM*>(lParam);
        if (!item || item->iSubItem != 0) return -1;
        ListState& s = ListviewStateOf(hwnd);
        Row row;
        if (item->mask & LVIF_TEXT) SetRowText(s, row, 0, item->pszText);
        if (item->mask & LVIF_IMAGE) row.image = item->iImage;
        if (item->mask & LVIF_PARAM) row.param = item->lParam;
        if (item->mask & LVIF_STATE) row.state = item->state & item->stateMask;
        int at = std::max(0, std::min(item->iItem, static_cast<int>(s.rows.size())));
        DWORD style = ListStyle(hwnd);
        if (style & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) {
            // Sorted lists place a row by its text, whatever index was asked for.
            bool ascending = (style & LVS_SORTASCENDING) != 0;
            std::string text = row.texts.empty() ? std::string() : row.texts[0];
            at = 0;
            while (at < static_cast<int>(s.rows.size())) {
                const Row& other = s.rows[static_cast<size_t>(at)];
                int c = CompareText(other.texts.empty() ? std::string() : other.texts[0], text);
                if (ascending ? c > 0 : c < 0) break;
                ++at;
            }
        }
        s.rows.insert(s.rows.begin() + at, row);
        if (s.selectionMark >= at) ++s.selectionMark;
        Sync(hwnd);
        return at;
    }
    case LVM_GETITEM:
    case LVM_SETITEM: {
        auto* item = reinterpret_cast<LVITEM*>(lParam);
        ListState& s = ListviewStateOf(hwnd);
        if (!item || !ValidRow(s, item->iItem)) return FALSE;
        Row& row = s.rows[static_cast<size_t>(item->iItem)];
        if (msg == LVM_GETITEM) {
            if (item->mask & LVIF_TEXT) {
                size_t sub = static_cast<size_t>(std::max(item->iSubItem, 0));
                CopyText(sub < row.texts.size() ? row.texts[sub] : std::string(), item->pszText, item->cchTextMax);
            }
            if (item->mask & LVIF_IMAGE) item->iImage = row.image;
            if (item->mask & LVIF_PARAM) item->lParam = row.param;
            if (item->mask & LVIF_STATE) item->state = row.state & item->stateMask;
            return TRUE;
        }
        if (item->mask & LVIF_TEXT) SetRowText(s, row, item->iSubItem, item->pszText);
        if (item->mask & LVIF_IMAGE) row.image = item->iImage;
        if (item->mask & LVIF_PARAM) row.param = item->lParam;
        if (item->mask & LVIF_STATE) ChangeState(hwnd, item->iItem, item->state, item->stateMask);
        Sync(hwnd);
        return TRUE;
    }
    case LVM_GETITEMTEXT: {
        auto* item = reinterpret_cast<LVITEM*>(lParam);
        ListState& s = ListviewStateOf(hwnd);
        int index = static_cast<int>(wParam);
        if (!item || !ValidRow(s, index)) return 0;
        const Row& row = s.rows[static_cast<size_t>(index)];
        size_t sub = static_cast<size_t>(std::max(item->iSubItem, 0));
        std::string text = sub < row.texts.size() ? row.texts[sub] : std::string();
        CopyText(text, item->pszText, item->cchTextMax);
        return item->cchTextMax > 0 ? static_cast<LRESULT>(std::min<size_t>(text.size(), item->cchTextMax - 1)) : 0;
    }
    case LVM_SETITEMTEXT: {
        auto* item = reinterpret_cast<const LVITEM*>(lParam);
        ListState& s = ListviewStateOf(hwnd);
        int index = static_cast<int>(wParam);
        if (!item || !ValidRow(s, index)) return FALSE;
        SetRowText(s, s.rows[static_cast<size_t>(index)], item->iSubItem, item->pszText);
        Sync(hwnd);
        return TRUE;
    }
    case LVM_SETITEMSTATE: {
        auto* item = reinterpret_cast<const LVITEM*>(lParam);
        if (!item) return FALSE;
        ChangeState(hwnd, static_cast<int>(wParam), item->state, item->stateMask);
        Sync(hwnd);
        return TRUE;
    }
    case LVM_GETITEMSTATE: {
        ListState& s = ListviewStateOf(hwnd);
        int index = static_cast<int>(wParam);
        return ValidRow(s, index) ? (s.rows[static_cast<size_t>(index)].state & static_cast<UINT>(lParam)) : 0;
    }
    case LVM_GETNEXTITEM: {
        ListState& s = ListviewStateOf(hwnd);
        UINT flags = static_cast<UINT>(lParam);
        for (int i = static_cast<int>(wParam) + 1; i < static_cast<int>(s.rows.size()); ++i) {
            UINT state = s.rows[static_cast<size_t>(i)].state;
            if ((flags & LVNI_SELECTED) && !(state & LVIS_SELECTED)) continue;
            if ((flags & LVNI_FOCUSED) && !(state & LVIS_FOCUSED)) continue;
            return i;
        }
        return -1;
    }
    case LVM_GETSELECTEDCOUNT: {
        ListState& s = ListviewStateOf(hwnd);
        return std::count_if(s.rows.begin(), s.rows.end(), [](const Row& r) { return (r.state & LVIS_SELECTED) != 0; });
    }
    case LVM_GETSELECTIONMARK: return ListviewStateOf(hwnd).selectionMark;
    case LVM_SETSELECTIONMARK: {
        ListState& s = ListviewStateOf(hwnd);
        int old = s.selectionMark;
        s.selectionMark = static_cast<int>(lParam);
        return old;
    }
    case LVM_DELETEITEM: {
        ListState& s = ListviewStateOf(hwnd);
        int index = static_cast<int>(wParam);
        if (!ValidRow(s, index)) return FALSE;
        NMLISTVIEW nm{};
        nm.iItem = index;
        nm.lParam = s.rows[static_cast<size_t>(index)].param;
        NotifyParent(hwnd, LVN_DELETEITEM, &nm.hdr);
        ListState& after = ListviewStateOf(hwnd);
        if (ValidRow(after, index)) after.rows.erase(after.rows.begin() + index);
        if (after.selectionMark == index) after.selectionMark = -1;
        else if (after.selectionMark > index) --after.selectionMark;
        Sync(hwnd);
        return TRUE;
    }
    case LVM_DELETEALLITEMS: {
        ListState& s = ListviewStateOf(hwnd);
        s.rows.clear();
        s.selectionMark = -1;
        Sync(hwnd);
        return TRUE;
    }
    case LVM_SORTITEMS: {
        auto compare = reinterpret_cast<PFNLVCOMPARE>(lParam);
        if (!compare) return FALSE;
        ListState& s = ListviewStateOf(hwnd);
        LPARAM sortParam = static_cast<LPARAM>(wParam);
        std::stable_sort(s.rows.begin(), s.rows.end(),
                         [&](const Row& a, const Row& b) { return compare(a.param, b.param, sortParam) < 0; });
        s.selectionMark = -1;
        Sync(hwnd);
        return TRUE;
    }
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        ListState& s = ListviewStateOf(hwnd);
        DWORD old = s.exStyle;
        DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFFu;
        s.exStyle = (old & ~mask) | (static_cast<DWORD>(lParam) & mask);
        return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return ListviewStateOf(hwnd).exStyle;
    case LVM_GETITEMRECT: {
        auto* rc = reinterpret_cast<RECT*>(lParam);
        ListState& s = ListviewStateOf(hwnd);
        int index = static_cast<int>(wParam);
        if (!rc || !ValidRow(s, index)) return FALSE;
        auto* tree = qobject_cast<QTreeWidget*>(zvui::GetWindowWidget(hwnd));
        if (tree && tree->topLevelItem(index)) {
            QRect r = tree->visualItemRect(tree->topLevelItem(index));
            QPoint at = tree->viewport()->mapTo(tree, r.topLeft());
            *rc = {at.x(), at.y(), at.x() + r.width(), at.y() + r.height()};
        } else {
            // Rows of 16 pixels under a 20-pixel header.
            RECT client;
            GetClientRect(hwnd, &client);
            *rc = {0, 20 + 16 * index, client.right, 36 + 16 * index};
        }
        return TRUE;
    }
    case LVM_HITTEST: {
        auto* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
        if (!info) return -1;
        ListState& s = ListviewStateOf(hwnd);
        info->iItem = -1;
        info->flags = LVHT_NOWHERE;
        for (int i = 0; i < static_cast<int>(s.rows.size()); ++i) {
            RECT rc;
            ListProc(hwnd, LVM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&rc));
            if (PtInRect(&rc, info->pt)) {
                info->iItem = i;
                info->flags = LVHT_ONITEM;
                break;
            }
        }
        return info->iItem;
    }
    case LVM_ENSUREVISIBLE: {
        auto* tree = qobject_cast<QTreeWidget*>(zvui::GetWindowWidget(hwnd));
        if (tree && tree->topLevelItem(static_cast<int>(wParam))) tree->scrollToItem(tree->topLevelItem(static_cast<int>(wParam)));
        return TRUE;
    }
    case WM_ZV_CONTROLNOTIFY: {
        // A click of the user (lParam the row, -1 beside the rows).
        NMITEMACTIVATE nm{};
        nm.iItem = static_cast<int>(lParam);
        ListState& s = ListviewStateOf(hwnd);
        if (ValidRow(s, nm.iItem)) nm.lParam = s.rows[static_cast<size_t>(nm.iItem)].param;
        NotifyParent(hwnd, static_cast<UINT>(wParam), &nm.hdr);
        return 0;
    }
    case WM_CREATE:
        Sync(hwnd);
        return 0;
    case WM_SETFONT: {
        LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
        if (QWidget* widget = zvui::GetWindowWidget(hwnd)) ApplyFont(widget, hwnd);
        return r;
    }
    case WM_NCDESTROY: {
        NMHDR hdr{};
        NotifyParent(hwnd, LVN_DELETEALLITEMS, &hdr);
        std::lock_guard<std::mutex> guard(g_listviewLock);
        ListviewStates().erase(hwnd);
        break;
    }
    default: break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// The user's selection becomes the rows' state.
void TakeSelection(HWND hwnd, QTreeWidget* tree)
{
    ListState& s = ListviewStateOf(hwnd);
    for (int i = 0; i < static_cast<int>(s.rows.size()) && i < tree->topLevelItemCount(); ++i) {
        bool selected = tree->topLevelItem(i)->isSelected();
        Row& row = s.rows[static_cast<size_t>(i)];
        if (selected && !(row.state & LVIS_SELECTED)) s.selectionMark = i;
        row.state = selected ? (row.state | LVIS_SELECTED) : (row.state & ~LVIS_SELECTED);
    }
}

QWidget* MakeListWidget(HWND hwnd, QWidget* parent)
{
    auto* tree = new QTreeWidget(parent);
    DWORD style = ListStyle(hwnd);
    tree->setRootIsDecorated(false);
    tree->setUniformRowHeights(true);
    tree->setAllColumnsShowFocus(true);
    tree->setSelectionMode((style & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                   : QAbstractItemView::ExtendedSelection);
    tree->setHeaderHidden((style & LVS_NOCOLUMNHEADER) != 0);
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionsClickable(!(style & LVS_NOSORTHEADER));
    tree->setIconSize(QSize(16, 16));
    QObject::connect(tree, &QTreeWidget::itemSelectionChanged, tree, [hwnd, tree] { TakeSelection(hwnd, tree); });
    QObject::connect(tree, &QTreeWidget::itemClicked, tree, [hwnd, tree](QTreeWidgetItem* item, int) {
        PostMessage(hwnd, WM_ZV_CONTROLNOTIFY, NM_CLICK, tree->indexOfTopLevelItem(item));
    });
    QObject::connect(tree, &QTreeWidget::itemDoubleClicked, tree, [hwnd, tree](QTreeWidgetItem* item, int) {
        PostMessage(hwnd, WM_ZV_CONTROLNOTIFY, NM_DBLCLK, tree->indexOfTopLevelItem(item));
    });
    WatchFocus(tree, hwnd);
    ApplyFont(tree, hwnd);
    return tree;
}

}  // namespace

namespace zvui {
namespace detail {

void RegisterListViewClass()
{
    RegisterControlClass(WC_LISTVIEW, &ListProc, CS_DBLCLKS | CS_PARENTDC, GetSysColorBrush(COLOR_WINDOW),
                         &MakeListWidget);
}

}  // namespace detail
}  // namespace zvui

namespace zvui {

void ClickListItem(HWND list, int item, bool doubleClick)
{
    LVITEM state{};
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessage(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    if (item >= 0) SendMessage(list, LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&state));
    PostMessage(list, WM_ZV_CONTROLNOTIFY, NM_CLICK, item);
    if (doubleClick) PostMessage(list, WM_ZV_CONTROLNOTIFY, NM_DBLCLK, item);
}

}  // namespace zvui
