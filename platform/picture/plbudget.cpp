/*
 * Counts bytes promised to decoded media; it allocates none of that media itself. A take goes from
 * a budget up through its parents and stands only if all of them agree, and giving back walks the
 * same chain. PLBudgetShare sits on top and passes on just the changes in what it holds. Counters
 * are atomic, while the reclaimer, the current budget and the ceiling each have their own lock.
 */
#include "platform/picture/plbudget.h"

#include <mutex>

namespace {

std::mutex g_currentLock;
// Weak, so being current does not keep a closed work's budget alive; Current() then gives null.
std::weak_ptr<PLPictureBudget> g_current;

std::mutex g_ceilingLock;
long long g_ceiling = PLPictureBudget::kProcessCeilingBytes;

}  // namespace

PLPictureBudget::PLPictureBudget(long long bytes, std::shared_ptr<PLPictureBudget> parent)
    : left_(bytes), parent_(std::move(parent))
{
}

void PLPictureBudget::SetReclaim(Reclaim reclaim)
{
    std::lock_guard<std::mutex> hold(reclaimLock_);
    reclaim_ = std::move(reclaim);
}

bool PLPictureBudget::AskReclaim(long long wanted)
{
    // Copied under the lock but called outside it, so a reclaimer may run long or call SetReclaim
    // without a deadlock.
    Reclaim reclaim;
    {
        std::lock_guard<std::mutex> hold(reclaimLock_);
        reclaim = reclaim_;
    }
    return reclaim && reclaim(wanted);
}

bool PLPictureBudget::TakeHere(long long kept, long long working)
{
    long long left = left_.load();
    do {
        // Working bytes must fit but are not subtracted: with 100 left, kept 60 and working 50
        // fail, as 50 > 40. Subtracting rather than adding avoids overflow.
        if (kept > left || working > left - kept) return false;
    } while (!left_.compare_exchange_weak(left, left - kept));
    return true;
}

bool PLPictureBudget::TakeChain(long long kept, long long working)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (TakeHere(kept, working)) {
            if (!parent_ || parent_->TakeChain(kept, working)) return true;
            // The parent refused, so this level's part is undone and nothing stays taken.
            left_ += kept;
            return false;  // the parent asked its own reclaimer already
        }
        // Asks only for the shortfall: 60 + 50 with 100 left asks for 10.
        if (attempt == 0 && !AskReclaim(kept + working - left_.load())) return false;
    }
    return false;
}

void PLPictureBudget::GiveBack(long long bytes)
{
    for (PLPictureBudget* b = this; b; b = b->parent_.get()) b->left_ += bytes;
}

std::shared_ptr<void> PLPictureBudget::Take(const std::shared_ptr<PLPictureBudget>& budget, long long kept,
                                            long long working)
{
    if (!budget || kept < 0 || working < 0) return nullptr;
    if (!budget->TakeChain(kept, working)) return nullptr;
    // The pointer is only a handle; the deleter does the work, and its copy of budget keeps the
    // budget alive until then.
    return std::shared_ptr<void>(budget.get(), [budget, kept](void*) { budget->GiveBack(kept); });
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

const std::shared_ptr<PLPictureBudget>& PLPictureBudget::Process()
{
    // Never destroyed: shares of it may be given back as the process exits.
    static auto* ceiling = new std::shared_ptr<PLPictureBudget>(
        std::make_shared<PLPictureBudget>(kProcessCeilingBytes - kProcessOwnBytes));
    return *ceiling;
}

void PLPictureBudget::SetProcessCeiling(long long bytes)
{
    std::lock_guard<std::mutex> hold(g_ceilingLock);
    if (bytes < kProcessOwnBytes) bytes = kProcessOwnBytes;
    // Only the difference is applied, so bytes in use stay counted. Lowering the ceiling can make
    // left_ negative, and takes then fail until enough comes back.
    Process()->left_ += bytes - g_ceiling;
    g_ceiling = bytes;
}

long long PLPictureBudget::ProcessCeiling()
{
    std::lock_guard<std::mutex> hold(g_ceilingLock);
    return g_ceiling;
}

bool PLBudgetShare::Hold(long long bytes)
{
    if (bytes < 0) return false;
    if (!budget_) {
        held_ = bytes;
        return true;
    }
    // Growing from 100 to 160 takes 60; shrinking to 40 gives 60 back.
    const long long more = bytes - held_;
    if (more <= 0) {
        budget_->GiveBack(-more);
        held_ = bytes;
        return true;
    }
    if (!budget_->TakeChain(more, 0)) return false;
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

bool PLBudgetShare::MoveTo(std::shared_ptr<PLPictureBudget> budget)
{
    if (budget == budget_) return true;
    // The new budget is charged before the old one is released, so a refusal changes nothing.
    if (budget && held_ > 0 && !budget->TakeChain(held_, 0)) return false;
    // Hold(0) clears held_, so the amount is saved for the new budget.
    const long long held = held_;
    Hold(0);
    budget_ = std::move(budget);
    held_ = held;
    return true;
}

std::shared_ptr<PLBudgetShare> PLBudgetShare::Holding(long long bytes, std::shared_ptr<PLPictureBudget> budget)
{
    auto share = std::make_shared<PLBudgetShare>(std::move(budget));
    if (!share->Hold(bytes)) return nullptr;
    return share;
}
