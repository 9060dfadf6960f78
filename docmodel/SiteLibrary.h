// Material libraries on a work's site: fetched whole through the work's gate, never in the
// caller's call, one at a time for a work (the others wait their turn, in the order they
// were asked for), and kept in the module's list once they have come, their bytes held once
// and charged to the budget of the work that last bound an item of them (another work's
// library is charged to a work when it binds one of its items, and fails the binding when
// that work's budget cannot hold it). A library the work's budget cannot hold is told of
// once for the work by a line on the error output. A library no open work holds is kept
// only while the process's ceiling has room: it is dropped first when memory is asked for.
#pragma once

#include <memory>
#include <string>

#include "platform/mfc/CString.h"
#include "platform/net/downloadgate.h"
#include "platform/net/moniker.h"

// The moniker of an item of the library on a site (library as the address names it, item
// path): the library is looked for in the module's list when it is bound. Once it is
// there a binding is the library item's binding (it ends in the call). Until then a binding
// whose status callback asks for asynchronous binding waits for the library and ends from
// the message loop (MK_S_ASYNCHRONOUS); any other gets E_PENDING. Either starts the
// library's download through the gate, redirects kept to site, unless it is on its way
// already: one download of a library however many wait for it. A library that does not
// come (failed, not a library, over the work's budget) fails every binding that waited for
// it with E_FAIL; a later binding tries again. Count 1.
IMoniker* CreateSiteLibraryItemMoniker(const CString& library, const CString& item, const std::string& site,
                                       std::shared_ptr<zvnet::DownloadGate> gate);

// Downloads of site libraries on their way.
size_t PendingSiteLibraries();

// Drops libraries none of whose streams is in use, least recently bound first, until they
// held wanted bytes: those of the work of that gate, or (none) those whose work has
// closed. Only on the thread the libraries came on (elsewhere nothing is dropped); true
// when any was dropped. A dropped library is fetched again when asked for.
bool DropUnusedSiteLibraries(long long wanted, const zvnet::DownloadGate* of);

// Libraries from sites in the module's list.
size_t KeptSiteLibraries();
