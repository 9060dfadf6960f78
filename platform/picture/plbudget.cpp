#include "platform/picture/plbudget.h"

#include <mutex>

namespace {

std::mutex g_currentLock;
std::weak_ptr<PLPictureBudget> g_current;

}  // namespace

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

std::shared_ptr<PLPictureBudget> PLPictureBudget::Current()
{
    std::lock_guard<std::mutex> hold(g_currentLock);
    return g_current.lock();
}

void PLPictureBudget::SetCurrent(const std::shared_ptr<PLPictureBudget>& budget)
{
    std::lock_guard<std::mutex> hold(g_currentLock);
    g_current = budget;
}

bool PLBudgetShare::Hold(long long bytes)
{
    if (bytes < 0) return false;
    if (!budget_) {
        held_ = bytes;
        return true;
    }
    const long long more = bytes - held_;
    if (more <= 0) {
        budget_->left_ += -more;
        held_ = bytes;
        return true;
    }
    long long left = budget_->left_.load();
    do {
        if (more > left) return false;
    } while (!budget_->left_.compare_exchange_weak(left, left - more));
    held_ = bytes;
    return true;
}

PLBudgetShare& PLBudgetShare::operator=(PLBudgetShare&& other) noexcept
{
    if (this != &other) {
        Hold(0);
        budget_ = std::move(other.budget_);
        held_ = other.held_;
        other.held_ = 0;
    }
    return *this;
}

void PLBudgetShare::Reset(std::shared_ptr<PLPictureBudget> budget)
{
    Hold(0);
    budget_ = std::move(budget);
}

std::shared_ptr<PLBudgetShare> PLBudgetShare::Holding(long long bytes, std::shared_ptr<PLPictureBudget> budget)
{
    auto share = std::make_shared<PLBudgetShare>(std::move(budget));
    if (!share->Hold(bytes)) return nullptr;
    return share;
}
