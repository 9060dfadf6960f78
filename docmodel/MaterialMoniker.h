// Addresses of material: "OLEBase://" + library path + ";" + item path for an item of a
// material library, anything else a URL or a file path; each becomes a moniker.
#pragma once

#include <memory>
#include <string>

#include "docmodel/MaterialBase.h"
#include "platform/mfc/CString.h"
#include "platform/net/downloadgate.h"
#include "platform/net/moniker.h"

// A counted moniker for the address, or none: an item moniker of the library (opened on
// demand and kept in the module's list; one on a site comes later, SiteLibrary.h), or a
// URL moniker. Addresses are taken in lower case; drive and network paths become
// "file:///" + the path as given. Whatever is fetched passes gate, the gate of the work
// the material is for, and its redirects keep to strRedirectSite (see
// zvnet::SetMonikerRedirectSite): none without a gate.
IMoniker* CreateMaterialMoniker(LPCTSTR lpszAddress, const std::string& strRedirectSite,
                                std::shared_ptr<zvnet::DownloadGate> gate);

// Whether the address names an item of a material library ("OLEBase://", any case).
BOOL IsLibraryItemAddress(const CString& address);

// The control module's list of opened material libraries (its application object's); the
// module closes them with CloseMaterialLibraries when it unloads.
CList<tagMaterialInfo>& GetMaterialLibraryList();
