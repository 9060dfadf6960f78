#include "platform/com/objbase.h"

#include <mutex>
#include <vector>

namespace {

struct ClassEntry {
    CLSID clsid;
    ClassCreator create;
};

struct ClassTable {
    std::mutex lock;
    std::vector<ClassEntry> entries;
};

ClassTable& Table()
{
    static ClassTable table;
    return table;
}

}  // namespace

HRESULT CoInitialize(LPVOID) { return S_OK; }

HRESULT CoInitializeEx(LPVOID, DWORD) { return S_OK; }

void CoUninitialize() {}

void CoRegisterInprocClass(REFCLSID clsid, ClassCreator create)
{
    ClassTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    for (ClassEntry& e : t.entries) {
        if (e.clsid == clsid) {
            e.create = create;
            return;
        }
    }
    t.entries.push_back({clsid, create});
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, LPVOID* ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (!(context & CLSCTX_INPROC_SERVER) && !(context & CLSCTX_LOCAL_SERVER)) return REGDB_E_CLASSNOTREG;
    ClassCreator create = nullptr;
    {
        ClassTable& t = Table();
        std::lock_guard<std::mutex> guard(t.lock);
        for (const ClassEntry& e : t.entries)
            if (e.clsid == clsid) create = e.create;
    }
    if (!create) return REGDB_E_CLASSNOTREG;
    return create(iid, ppv);
}
