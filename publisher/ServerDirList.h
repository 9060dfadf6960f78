// The rows and the navigation of the server directory browser: one level of a remote
// directory listed over the open connection, a parent row, clicks and double-clicks.
// The browser dialog shows these rows in its list view.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ftp/connection.h"
#include "platform/ftp/walk.h"
#include "platform/mfc/CString.h"

// One listed entry, owned by its row.
struct tagServerDirItem {
    BYTE type;      // 0 directory, 1 file, 2 link
    int32_t mtime;  // seconds since 1970-01-01 UTC; kUnknownTime when not known
    int64_t size;   // -1 when not known
    char name[264];
};

// Images of the rows.
enum { SERVERDIR_IMAGE_FOLDER = 0, SERVERDIR_IMAGE_FILE = 1, SERVERDIR_IMAGE_PARENT = 2 };

class CServerDirList {
public:
    static const int32_t kUnknownTime;

    struct Row {
        CString text[3];  // name, size, modification time
        int image = SERVERDIR_IMAGE_FILE;
        tagServerDirItem* item = nullptr;  // null for the parent row
    };

    CServerDirList() = default;
    virtual ~CServerDirList();
    CServerDirList(const CServerDirList&) = delete;
    CServerDirList& operator=(const CServerDirList&) = delete;

    // Lists the current directory: the parent row first, then directories, files and links.
    // The browser window lists on a worker instead (the double-click lists through this).
    virtual void RefreshList();
    // The rows' item data as the list's sort callback sees it.
    static int CompareItems(const tagServerDirItem* item1, const tagServerDirItem* item2);
    // Row index, or -1 for a click beside the rows.
    void OnClickList(int row);
    void OnDblClickList(int row);
    void FreeRows();

    ftp::ConnectionInfo* m_pConn = nullptr;  // not owned
    CString m_currentDir;                    // the listed directory, and the result
    CString m_pathText;                      // the read-only edit above the list
    std::vector<Row> m_rows;
};

// The walk callback: one row per entry of the listed directory (user pointer: the list).
int ServerDirWalkProc(const ftp::WalkInfo* info);

// The text of the parent row.
extern const char* const kServerDirParentText;
