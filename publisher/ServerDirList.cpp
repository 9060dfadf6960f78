/*
 * Keeps the rows for one level of a remote directory and moves between directories as rows are
 * clicked. RefreshList frees the old rows, walks m_currentDir with ServerDirWalkProc adding a row
 * per entry, then adds the parent row and sorts. A click only changes m_pathText, while a
 * double-click on a folder or the parent row changes m_currentDir and lists again. The rows hold
 * plain pointers to items that FreeRows deletes, so no item pointer may be used after a refresh.
 */
#include "publisher/ServerDirList.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <ctime>

#include "platform/text/codepage.h"

const char* const kServerDirParentText = "上级目录";
// Reserved as a marker: ServerDirWalkProc accepts times from INT32_MIN + 1 upwards, so no real
// time can equal it.
const int32_t CServerDirList::kUnknownTime = INT32_MIN;

namespace {

// Copies up to 263 bytes of name without splitting a double-byte character.
void CopyName(char (&dest)[264], const std::string& name)
{
    size_t n = 0;
    while (n < name.size()) {
        size_t len = text::CharLength(name.data(), n, name.size());
        // The last byte is kept for the terminator. With n at 262, a two-byte character would
        // reach 264, over the limit of 263, so the name ends before it.
        if (n + len > sizeof dest - 1) break;
        n += len;
    }
    std::memcpy(dest, name.data(), n);
    dest[n] = '\0';
}

CString TimeText(int32_t mtime)
{
    if (mtime == CServerDirList::kUnknownTime) return CString();
    time_t t = static_cast<time_t>(mtime);
    struct tm local;
    if (!localtime_r(&t, &local)) return CString();
    CString s;
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 print as "2024.01". The time is
    // shown in the local time zone.
    s.Format("%04d.%02d.%02d-%02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
             local.tm_min, local.tm_sec);
    return s;
}

// Folds only ASCII letters and compares other bytes by unsigned value, so the order does not
// depend on the locale. A prefix sorts first: "ab" against "abc" gives 0 - 99.
int CompareNoCase(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        int ca = static_cast<unsigned char>(*a);
        int cb = static_cast<unsigned char>(*b);
        if (ca >= 'A' && ca <= 'Z') ca += 'a' - 'A';
        if (cb >= 'A' && cb <= 'Z') cb += 'a' - 'A';
        if (ca != cb || ca == 0) return ca - cb;
    }
}

}  // namespace

CServerDirList::~CServerDirList() { FreeRows(); }

void CServerDirList::FreeRows()
{
    // The parent row's item is null, which delete accepts.
    for (Row& row : m_rows) delete row.item;
    m_rows.clear();
}

int ServerDirWalkProc(const ftp::WalkInfo* info)
{
    // 1. Only the listed directory's own entries.
    if (info->depth > 1) return -1;
    if (info->depth == 0) return 0;
    CServerDirList* list = static_cast<CServerDirList*>(info->userData);
    // 2. The item.
    tagServerDirItem* item = new tagServerDirItem;
    // The numbers are also the sort order in CompareItems: folders, then other entries, then
    // links. Only type 0 can be entered, so a link gets the file image and a double-click on it
    // does nothing.
    item->type = info->type == 'd' ? 0 : (info->type == 'l' ? 2 : 1);
    item->size = info->size;
    item->mtime = CServerDirList::kUnknownTime;
    if (info->hasTime && info->mtime >= INT32_MIN + 1 && info->mtime <= INT32_MAX) {
        item->mtime = static_cast<int32_t>(info->mtime);
    }
    CopyName(item->name, info->name);
    // 3, 4. The row at the top, with its size and time.
    CServerDirList::Row row;
    row.text[0] = item->name;
    row.image = item->type == 0 ? SERVERDIR_IMAGE_FOLDER : SERVERDIR_IMAGE_FILE;
    row.item = item;
    // A size of -1 is shown as 0, but the item keeps the -1.
    row.text[1].Format("%I64d", static_cast<long long>(item->size == -1 ? 0 : item->size));
    row.text[2] = TimeText(item->mtime);
    list->m_rows.insert(list->m_rows.begin(), row);
    return 0;
}

int CServerDirList::CompareItems(const tagServerDirItem* item1, const tagServerDirItem* item2)
{
    // A null item stands for the parent row and sorts before the rest: null against an item gives
    // 0 - 1.
    if (!item1 || !item2) return (item1 ? 1 : 0) - (item2 ? 1 : 0);
    if (item1->type != item2->type) return item1->type < item2->type ? -1 : 1;
    return CompareNoCase(item1->name, item2->name);
}

void CServerDirList::RefreshList()
{
    // 1.
    FreeRows();
    // 2.
    if (m_currentDir.IsEmpty()) m_currentDir = "/";
    // 3, 4. A directory that cannot be listed leaves the parent row only.
    if (m_pConn) {
        ftp::WalkInfo walk;
        ftp::InitWalk(walk);
        walk.userData = this;
        ftp::WalkRemote(*m_pConn, walk, m_currentDir, ServerDirWalkProc);
        ftp::ReleaseWalk(walk);
    }
    // 5.
    Row parent;
    parent.text[0] = kServerDirParentText;
    parent.image = SERVERDIR_IMAGE_PARENT;
    m_rows.insert(m_rows.begin(), parent);
    // 6.
    std::stable_sort(m_rows.begin(), m_rows.end(),
                     [](const Row& a, const Row& b) { return CompareItems(a.item, b.item) < 0; });
}

void CServerDirList::OnClickList(int row)
{
    if (row < 0 || row >= static_cast<int>(m_rows.size()) || !m_rows[row].item) return;
    const tagServerDirItem* item = m_rows[row].item;
    m_pathText = m_currentDir;
    if (item->type == 0) {
        // The separator is added only when missing: "/pub" and "a" give "/pub/a", while "/" gives
        // "/a".
        if (m_pathText.IsEmpty() || m_pathText[m_pathText.GetLength() - 1] != '/') m_pathText += "/";
        m_pathText += item->name;
    }
}

void CServerDirList::OnDblClickList(int row)
{
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return;
    const tagServerDirItem* item = m_rows[row].item;
    if (item) {
        if (item->type != 0) return;
        // The click of the same double-click has set the path text; set it again in case
        // the double-click came alone.
        OnClickList(row);
        m_currentDir = m_pathText;
        // This may run an override that lists on a worker thread, as CServerDirDlg does, so the
        // new rows need not be there when it returns.
        RefreshList();
        return;
    }
    // The parent row.
    if (m_currentDir.GetLength() > 1) {
        char last = m_currentDir[m_currentDir.GetLength() - 1];
        // A trailing separator goes first, or the search below would find it and stay on the same
        // level: "/pub/a/" becomes "/pub/a", then k is 4 and the result "/pub".
        if (last == '\\' || last == '/') m_currentDir = m_currentDir.Left(m_currentDir.GetLength() - 1);
        int k = m_currentDir.ReverseFind('\\');
        if (k < 0) k = m_currentDir.ReverseFind('/');
        // For "/pub" k is 0, and Left(0) would leave an empty path, so the root is set directly.
        if (k == 0) {
            m_currentDir = "/";
        } else if (k > 0) {
            m_currentDir = m_currentDir.Left(k);
        }
    }
    m_pathText = m_currentDir;
    RefreshList();
}
