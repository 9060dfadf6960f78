#include "platform/net/cancel.h"

#include "platform/net/transfer.h"

namespace zvnet {

namespace {

// The flag of every source cancelled before it handed out a token; never destroyed.
const std::shared_ptr<std::atomic<bool>>& CancelledFlag()
{
    static const auto* flag = new std::shared_ptr<std::atomic<bool>>(std::make_shared<std::atomic<bool>>(true));
    return *flag;
}

}  // namespace

CancelSource::~CancelSource()
{
    if (flag_) Cancel();
}

CancelToken CancelSource::Token() const
{
    if (!flag_) flag_ = std::make_shared<std::atomic<bool>>(false);
    return CancelToken(flag_);
}

void CancelSource::Cancel()
{
    // No token was handed out: nothing to stop, and later tokens read cancelled.
    if (!flag_) {
        flag_ = CancelledFlag();
        return;
    }
    if (flag_->exchange(true, std::memory_order_acq_rel)) return;
    // The download thread checks tokens when it wakes; make it look now.
    detail::WakeTransfers();
}

}  // namespace zvnet
