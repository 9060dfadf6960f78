// A moniker of a material that has arrived: each binding gets its own clone of the
// downloaded stream at position 0, in the call, without the network; a moniker of a
// download that failed fails every binding as the download did. The players' own steps
// bind such a moniker as they would the material's address, and the bytes stay where the
// download left them.
#pragma once

#include "platform/net/moniker.h"

namespace zvmedia {

// Counted; the stream (may be null) is held, failure is what bindings answer without one.
IMoniker* CreateArrivedMoniker(IStream* stream, HRESULT failure);

}  // namespace zvmedia
