#include "platform/ui/shlobj.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <QStandardPaths>
#include <QString>

#include "platform/text/codepage.h"
#include "platform/win/hresult.h"

// An item list here is the folder's path, terminated.
struct ITEMIDLIST_ {
    char path[1];
};

namespace {

class ShellMalloc : public IMalloc {
public:
    HRESULT QueryInterface(REFIID, void** ppv) override
    {
        if (ppv) *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }  // one allocator for the process
    void* Alloc(size_t cb) override { return std::malloc(cb ? cb : 1); }
    void* Realloc(void* pv, size_t cb) override { return std::realloc(pv, cb ? cb : 1); }
    void Free(void* pv) override { std::free(pv); }
    size_t GetSize(void*) override { return static_cast<size_t>(-1); }
    int DidAlloc(void*) override { return -1; }
    void HeapMinimize() override {}
};

ShellMalloc g_malloc;

}  // namespace

HRESULT SHGetMalloc(LPMALLOC* ppMalloc)
{
    if (!ppMalloc) return E_POINTER;
    *ppMalloc = &g_malloc;
    return S_OK;
}

LPITEMIDLIST SHBrowseForFolder(LPBROWSEINFO lpbi)
{
    if (!lpbi) return nullptr;
    zvui::PickerRecord record;
    record.kind = zvui::PickerKind::Folder;
    record.owner = lpbi->hwndOwner;
    record.title = lpbi->lpszTitle ? lpbi->lpszTitle : "";
    record.flags = lpbi->ulFlags;
    if (!zvui::RunPicker(record)) return nullptr;
    auto* item = static_cast<LPITEMIDLIST>(g_malloc.Alloc(record.path.size() + 1));
    if (!item) return nullptr;
    std::memcpy(item->path, record.path.c_str(), record.path.size() + 1);
    if (lpbi->pszDisplayName) {
        std::string name = record.path;
        size_t slash = name.find_last_of('/');
        if (slash != std::string::npos && slash + 1 < name.size()) name = name.substr(slash + 1);
        size_t n = std::min<size_t>(name.size(), MAX_PATH - 1);
        std::memcpy(lpbi->pszDisplayName, name.data(), n);
        lpbi->pszDisplayName[n] = 0;
    }
    return item;
}

BOOL SHGetPathFromIDList(LPCITEMIDLIST pidl, LPSTR pszPath)
{
    if (!pidl || !pszPath) return FALSE;
    size_t length = std::strlen(pidl->path);
    if (length == 0 || length >= MAX_PATH) {
        pszPath[0] = 0;
        return FALSE;
    }
    std::memcpy(pszPath, pidl->path, length + 1);
    return TRUE;
}

HRESULT SHGetFolderPath(HWND, int csidl, HANDLE, DWORD, LPSTR pszPath)
{
    if (!pszPath || (csidl & 0xFF) != CSIDL_PERSONAL) return E_INVALIDARG;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const std::string gbk = text::Utf8ToGbk(folder.toUtf8().toStdString());
    if (gbk.empty() || gbk.size() >= MAX_PATH) return E_FAIL;
    std::memcpy(pszPath, gbk.c_str(), gbk.size() + 1);
    return S_OK;
}
