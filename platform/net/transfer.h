// Internal to platform/net: fetching one address into memory with libcurl, on the
// download thread (many transfers at once through one multi handle) or on the caller's.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/address.h"
#include "platform/net/bindctx.h"
#include "platform/net/cancel.h"
#include "platform/net/downloadgate.h"
#include "platform/net/settings.h"
#include "platform/win/hresult.h"
#include "platform/win/types.h"

namespace zvnet {
namespace detail {

struct Transfer {
    Address address;
    Settings settings;
    CancelToken token;
    // Where redirects may lead (checked on every hop): "" the site of the address itself,
    // kAnySite any http or https address, otherwise that site as SiteOf writes it.
    std::string redirectSite;
    // A POST of these bytes (form-encoded) instead of a GET; files ignore it.
    bool post = false;
    std::vector<BYTE> postData;
    // Written by the transfer before it ends: S_OK with every byte of the resource, or a
    // failure (E_ABORT when cancelled) with a text for people.
    // Called on the transfer's thread as bytes come: how many came, of how many the
    // server said (0: not said).
    std::function<void(uint64_t got, uint64_t total)> progress;
    HRESULT result = E_PENDING;
    std::vector<BYTE> data;
    std::string error;
    // The gate of the work the transfer is for: the bytes of data are taken from the work's
    // budget before they are written (a said length all at once), and charge holds them.
    // None: the byte cap alone holds data.
    std::shared_ptr<DownloadGate> gate;
    std::shared_ptr<void> charge;
    uint64_t charged = 0;  // bytes charge holds
    // Set when the budget could not hold the resource: the bytes it was known to need.
    uint64_t refusedBytes = 0;
    // Looks at the resource's first bytes (see SetBindHeadCheck); none: every resource is
    // taken whole.
    HeadCheck headCheck;
};

// Runs the transfer on the download thread and calls done there once it has ended, in
// whatever way (done never runs inside this call). A transfer of a gate that has
// kMaxLoadsInFlight running waits until one of them has ended.
void StartTransfer(std::shared_ptr<Transfer> transfer, std::function<void()> done);

// Runs the transfer on the calling thread.
void RunTransfer(Transfer& transfer);

// Makes the download thread look at its transfers' cancel tokens now. Safe on any
// thread, before the download thread exists and after it has stopped.
void WakeTransfers();

}  // namespace detail
}  // namespace zvnet
