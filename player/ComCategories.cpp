/*
 * Keeps component categories as keys below HKEY_CLASSES_ROOT; apart from a reference count, the
 * object holds no state of its own. The public methods build key paths with the two key helpers,
 * and the four class-level ones go through one add and one remove routine, told apart by a subkey
 * name. Batches run in order and stop at the first failure, leaving the entries already handled as
 * they are. CreateManager is the creation function entered for the class id, and it makes a new
 * object on each call.
 */
#include "player/ComCategories.h"

#include <atomic>

#include "platform/com/objbase.h"
#include "platform/registry/registry.h"
#include "player/OleFactory.h"

namespace {

constexpr LONG kRegOk = ERROR_SUCCESS;

// A bare Win32 code would pass a FAILED() test as success, hence the wrapping: access denied, 5,
// becomes 0x80070005.
HRESULT FromRegistry(LONG rc) { return rc == kRegOk ? S_OK : HRESULT_FROM_WIN32(static_cast<DWORD>(rc)); }

CString CategoryKey(REFGUID catid) { return "Component Categories\\" + AfxStringFromGUID(catid); }

CString ClassCategoryKey(REFCLSID clsid, LPCSTR kind) { return "CLSID\\" + AfxStringFromGUID(clsid) + "\\" + kind; }

HRESULT DeleteKey(const CString& key)
{
    LONG rc = RegDeleteTree(HKEY_CLASSES_ROOT, key);
    // A key that is already gone counts as deleted, so unregistering the same category twice
    // succeeds.
    if (rc == static_cast<LONG>(ERROR_FILE_NOT_FOUND) || rc == static_cast<LONG>(ERROR_KEY_DELETED)) return S_OK;
    return FromRegistry(rc);
}

// A class's list of categories goes when its last category goes.
void DeleteIfNoSubkeys(const CString& key)
{
    HKEY h = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, key, 0, KEY_READ, &h) != kRegOk) return;
    char name[256];
    DWORD size = sizeof(name);
    // Asking for subkey 0 is enough to learn whether one exists. Registry key names have at most
    // 255 characters, so name has room for the terminator too.
    bool any = RegEnumKeyEx(h, 0, name, &size, nullptr, nullptr, nullptr, nullptr) == kRegOk;
    RegCloseKey(h);
    if (!any) RegDeleteKey(HKEY_CLASSES_ROOT, key);
}

class CStdComponentCategoriesMgr : public ICatRegister {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (riid != IID_IUnknown && riid != IID_ICatRegister) return E_NOINTERFACE;
        *ppv = static_cast<ICatRegister*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT RegisterCategories(ULONG cCategories, CATEGORYINFO* rgCategoryInfo) override
    {
        if (cCategories && !rgCategoryInfo) return E_POINTER;
        for (ULONG i = 0; i < cCategories; ++i) {
            const CATEGORYINFO& info = rgCategoryInfo[i];
            // The scan ends at 127 characters, so a description without a terminator is not read
            // beyond that.
            size_t len = 0;
            while (len < 127 && info.szDescription[len]) ++len;
            CString locale;
            // The locale in plain hex names the value, 0x0409 giving "409", so one category key
            // can hold a description for each language.
            locale.Format("%x", info.lcid);
            HRESULT hr = FromRegistry(AfxRegSetString(HKEY_CLASSES_ROOT, CategoryKey(info.catid), locale,
                                                      CStringFromBSTR(info.szDescription, len)));
            if (FAILED(hr)) return hr;
        }
        return S_OK;
    }

    HRESULT UnRegisterCategories(ULONG cCategories, CATID* rgcatid) override
    {
        if (cCategories && !rgcatid) return E_POINTER;
        for (ULONG i = 0; i < cCategories; ++i) {
            HRESULT hr = DeleteKey(CategoryKey(rgcatid[i]));
            if (FAILED(hr)) return hr;
        }
        return S_OK;
    }

    HRESULT RegisterClassImplCategories(REFCLSID rclsid, ULONG cCategories, CATID* rgcatid) override
    {
        return AddClassCategories(rclsid, "Implemented Categories", cCategories, rgcatid);
    }
    HRESULT UnRegisterClassImplCategories(REFCLSID rclsid, ULONG cCategories, CATID* rgcatid) override
    {
        return RemoveClassCategories(rclsid, "Implemented Categories", cCategories, rgcatid);
    }
    HRESULT RegisterClassReqCategories(REFCLSID rclsid, ULONG cCategories, CATID* rgcatid) override
    {
        return AddClassCategories(rclsid, "Required Categories", cCategories, rgcatid);
    }
    HRESULT UnRegisterClassReqCategories(REFCLSID rclsid, ULONG cCategories, CATID* rgcatid) override
    {
        return RemoveClassCategories(rclsid, "Required Categories", cCategories, rgcatid);
    }

private:
    ~CStdComponentCategoriesMgr() override = default;

    static HRESULT AddClassCategories(REFCLSID clsid, LPCSTR kind, ULONG count, CATID* catids)
    {
        if (count && !catids) return E_POINTER;
        for (ULONG i = 0; i < count; ++i) {
            // The key's existence is the whole record, so neither a value name nor data is passed.
            HRESULT hr = FromRegistry(AfxRegSetString(
                HKEY_CLASSES_ROOT, ClassCategoryKey(clsid, kind) + "\\" + AfxStringFromGUID(catids[i]), nullptr, nullptr));
            if (FAILED(hr)) return hr;
        }
        return S_OK;
    }

    static HRESULT RemoveClassCategories(REFCLSID clsid, LPCSTR kind, ULONG count, CATID* catids)
    {
        if (count && !catids) return E_POINTER;
        const CString list = ClassCategoryKey(clsid, kind);
        for (ULONG i = 0; i < count; ++i) {
            HRESULT hr = DeleteKey(list + "\\" + AfxStringFromGUID(catids[i]));
            if (FAILED(hr)) return hr;
        }
        // Reached only when every deletion above succeeded, and also for a count of 0. Its outcome
        // does not change the result.
        DeleteIfNoSubkeys(list);
        return S_OK;
    }

    // Starts at 1, the reference held by whoever called new.
    std::atomic<ULONG> refs_{1};
};

HRESULT CreateManager(REFIID iid, void** ppv)
{
    auto* mgr = new CStdComponentCategoriesMgr;
    HRESULT hr = mgr->QueryInterface(iid, ppv);
    // Drops the creator's reference. After a successful query the count goes from 2 to 1, the
    // caller's; after a failed one it goes from 1 to 0 and the object is deleted.
    mgr->Release();
    return hr;
}

}  // namespace

void RegisterStdComponentCategoriesMgr() { CoRegisterInprocClass(CLSID_StdComponentCategoriesMgr, &CreateManager); }
