#include "platform/picture/plbudget.h"

std::shared_ptr<void> PLPictureBudget::Take(const std::shared_ptr<PLPictureBudget>& budget, long long kept,
                                            long long working)
{
    if (!budget || kept < 0 || working < 0) return nullptr;
    long long left = budget->left_.load();
    do {
        if (kept > left || working > left - kept) return nullptr;
    } while (!budget->left_.compare_exchange_weak(left, left - kept));
    return std::shared_ptr<void>(budget.get(), [budget, kept](void*) { budget->left_ += kept; });
}
