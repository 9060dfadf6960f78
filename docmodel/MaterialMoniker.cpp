#include "docmodel/MaterialMoniker.h"

#include "docmodel/SiteLibrary.h"
#include "docmodel/ZVQRBaseMoniker.h"
#include "platform/net/urlmoniker.h"
#include "platform/text/codepage.h"

namespace {

const char kItemScheme[] = "olebase://";

}  // namespace

CList<tagMaterialInfo>& GetMaterialLibraryList()
{
    // Open for the life of the module; closed when it unloads.
    static struct Libraries {
        CList<tagMaterialInfo> list;
        ~Libraries() { CloseMaterialLibraries(list); }
    } libraries;
    return libraries.list;
}

BOOL IsLibraryItemAddress(const CString& address)
{
    const int n = static_cast<int>(sizeof(kItemScheme)) - 1;
    return address.GetLength() >= n && address.Left(n).CompareNoCase(kItemScheme) == 0;
}

IMoniker* CreateMaterialMoniker(LPCTSTR lpszAddress, const std::string& strRedirectSite,
                                std::shared_ptr<zvnet::DownloadGate> gate)
{
    // 1. Nothing of a work is bound beside its gate.
    CString strAddress(lpszAddress);
    if (strAddress.IsEmpty() || !gate) return nullptr;

    // 2. Tests and parts use the lower-cased copy.
    CString strLower = strAddress;
    strLower.MakeLower();

    // 3. An item of a material library.
    if (IsLibraryItemAddress(strLower)) {
        CString strRest = strLower.Mid(static_cast<int>(sizeof(kItemScheme)) - 1);
        int nSemicolon = strRest.Find(';');
        if (nSemicolon < 0) return nullptr;
        CString strLibrary = strRest.Left(nSemicolon);
        CString strItem = strRest.Mid(nSemicolon + 1);
        // A library the work may not reach is not looked for, even among those open.
        if (!gate->Reaches(strLibrary.GetString())) return nullptr;
        CMaterialBase* pBase = FindMaterialLibrary(GetMaterialLibraryList(), strLibrary);
        if (!pBase && IsSiteLibraryPath(strLibrary))
            return CreateSiteLibraryItemMoniker(strLibrary, strItem, strRedirectSite, std::move(gate));
        if (!pBase) pBase = FindOrOpenMaterialLibrary(GetMaterialLibraryList(), strLibrary, 1);
        if (!pBase) return nullptr;
        return new CZVQRBaseMoniker(pBase, strItem);
    }

    // 4. A URL; drive and network paths as file URLs that keep their case.
    CString strURL;
    bool bNetworkPath = strLower.GetLength() >= 2 && strLower[0] == '\\' && strLower[1] == '\\';
    bool bDrivePath = strLower.GetLength() >= 3 && strLower[1] == ':' && (strLower[2] == '\\' || strLower[2] == '/');
    if (bNetworkPath || bDrivePath)
        strURL = CString("file:///") + strAddress;
    else
        strURL = strLower;
    std::u16string wide = text::GbkToUtf16(strURL.str());
    IMoniker* pMoniker = nullptr;
    if (FAILED(zvnet::CreateWorkURLMoniker(reinterpret_cast<LPCWSTR>(wide.c_str()), std::move(gate), strRedirectSite,
                                           &pMoniker)))
        return nullptr;
    return pMoniker;
}
