// The shell's folder picker (SHBrowseForFolder) with its item lists and allocator. It
// answers as the file dialogs do (commdlg.h): scripted or cancelled headless, a Qt folder
// dialog with a display.
#pragma once

#include "platform/com/unknwn.h"
#include "platform/ui/commdlg.h"
#include "platform/ui/handles.h"

#define BIF_RETURNONLYFSDIRS 0x0001u
#define BIF_DONTGOBELOWDOMAIN 0x0002u
#define BIF_EDITBOX 0x0010u
#define BIF_NEWDIALOGSTYLE 0x0040u

struct ITEMIDLIST_;
typedef ITEMIDLIST_* LPITEMIDLIST;
typedef const ITEMIDLIST_* LPCITEMIDLIST;

typedef int (*BFFCALLBACK)(HWND hwnd, UINT msg, LPARAM lParam, LPARAM data);

struct BROWSEINFO {
    HWND hwndOwner;
    LPCITEMIDLIST pidlRoot;
    LPSTR pszDisplayName;  // MAX_PATH bytes: the chosen folder's name
    LPCSTR lpszTitle;
    UINT ulFlags;
    BFFCALLBACK lpfn;
    LPARAM lParam;
    int iImage;
};
typedef BROWSEINFO* LPBROWSEINFO;

// The shell's allocator of item lists.
struct IMalloc : IUnknown {
    virtual void* Alloc(size_t cb) = 0;
    virtual void* Realloc(void* pv, size_t cb) = 0;
    virtual void Free(void* pv) = 0;
    virtual size_t GetSize(void* pv) = 0;
    virtual int DidAlloc(void* pv) = 0;
    virtual void HeapMinimize() = 0;
};
typedef IMalloc* LPMALLOC;

HRESULT SHGetMalloc(LPMALLOC* ppMalloc);
// The chosen folder as an item list allocated by the shell's allocator, or null when
// cancelled.
LPITEMIDLIST SHBrowseForFolder(LPBROWSEINFO lpbi);
// The folder's path into pszPath (MAX_PATH bytes); FALSE for an item without one.
BOOL SHGetPathFromIDList(LPCITEMIDLIST pidl, LPSTR pszPath);

// Special folders: the user's documents.
#define CSIDL_PERSONAL 0x0005
#define SHGFP_TYPE_CURRENT 0
// The folder's path (GBK) into pszPath (MAX_PATH bytes); E_INVALIDARG for another folder,
// E_FAIL when the path does not fit.
HRESULT SHGetFolderPath(HWND hwnd, int csidl, HANDLE token, DWORD flags, LPSTR pszPath);
