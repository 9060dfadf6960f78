#include "platform/net/cancel.h"

#include "platform/net/transfer.h"

namespace zvnet {

CancelSource::CancelSource() : flag_(std::make_shared<std::atomic<bool>>(false)) {}

CancelSource::~CancelSource() { Cancel(); }

void CancelSource::Cancel()
{
    if (flag_->exchange(true, std::memory_order_acq_rel)) return;
    // The download thread checks tokens when it wakes; make it look now.
    detail::WakeTransfers();
}

}  // namespace zvnet
