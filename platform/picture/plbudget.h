// The memory the decoded pictures, frames and sounds of one work may hold together. A
// decoder given a budget takes a picture's share before making its bitmap; the bitmap gives
// it back when it is emptied or destroyed. A picture whose share (and the decoder's working
// memory) is not left is refused with the kit's error.
//
// Budgets nest: what a work's budget gives is taken from the budget it is made inside as
// well (the process's ceiling), so that everything every work holds, and what is kept
// between works, stays under one number. A budget that cannot give what is asked first asks
// its reclaimer to drop what nobody uses, then tries once more.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class PLPictureBudget {
public:
    explicit PLPictureBudget(long long bytes) : left_(bytes) {}
    // A budget of bytes inside parent: each byte it gives is the parent's too.
    PLPictureBudget(long long bytes, std::shared_ptr<PLPictureBudget> parent);
    PLPictureBudget(const PLPictureBudget&) = delete;
    PLPictureBudget& operator=(const PLPictureBudget&) = delete;

    // Keeps kept bytes taken for as long as the returned share lives, when kept plus
    // working (needed only while decoding) are left; null when they are not.
    static std::shared_ptr<void> Take(const std::shared_ptr<PLPictureBudget>& budget, long long kept, long long working);
    long long Left() const { return left_; }
    const std::shared_ptr<PLPictureBudget>& Parent() const { return parent_; }

    // Asked, on whatever thread a take fails on, to give back at least the bytes wanted by
    // dropping what nobody uses; answers whether it gave anything back. It must not take
    // from this budget itself.
    using Reclaim = std::function<bool(long long wanted)>;
    void SetReclaim(Reclaim reclaim);

    // The budget of the work being played (set by the player control when it opens one):
    // what decodes media for a work's objects without being handed a budget takes from it.
    static std::shared_ptr<PLPictureBudget> Current();
    static void SetCurrent(const std::shared_ptr<PLPictureBudget>& budget);

    // The ceiling of the whole process: every work's budget is made inside it, and what a
    // work leaves behind (libraries kept after it closed) stays charged to it.
    // kProcessCeilingBytes unless set; of it, kProcessOwnBytes are left for the process's
    // own memory (code, libraries, fonts, frame buffers), which nothing charges.
    static constexpr long long kProcessCeilingBytes = 700LL << 20;
    static constexpr long long kProcessOwnBytes = 192LL << 20;
    static const std::shared_ptr<PLPictureBudget>& Process();
    // Changes the ceiling by what it changes (what is held stays held; a lower ceiling
    // gives nothing new until enough is given back).
    static void SetProcessCeiling(long long bytes);
    static long long ProcessCeiling();

private:
    friend class PLBudgetShare;
    // Takes from this budget and the ones it is made inside; false (nothing taken) when any
    // of them cannot give, after asking its reclaimer.
    bool TakeChain(long long kept, long long working);
    bool TakeHere(long long kept, long long working);
    void GiveBack(long long bytes);
    bool AskReclaim(long long wanted);

    std::atomic<long long> left_;
    std::shared_ptr<PLPictureBudget> parent_;
    std::mutex reclaimLock_;
    Reclaim reclaim_;
};

// The one way a decoded buffer that grows or shrinks (an animation's frames, a sound's
// samples, a movie's pictures) holds memory of a budget: resize the share first, then the
// buffer. Made without a budget it takes the current work's; with none at all (no work is
// playing) everything fits.
class PLBudgetShare {
public:
    PLBudgetShare() : budget_(PLPictureBudget::Current()) {}
    explicit PLBudgetShare(std::shared_ptr<PLPictureBudget> budget) : budget_(std::move(budget)) {}
    ~PLBudgetShare() { Hold(0); }
    PLBudgetShare(const PLBudgetShare&) = delete;
    PLBudgetShare& operator=(const PLBudgetShare&) = delete;
    PLBudgetShare(PLBudgetShare&& other) noexcept : budget_(std::move(other.budget_)), held_(other.held_)
    {
        other.held_ = 0;
    }
    PLBudgetShare& operator=(PLBudgetShare&& other) noexcept;
    // A share of the budget (the current work's unless given) holding bytes, to be kept
    // with the memory they are for; null when they are not left.
    static std::shared_ptr<PLBudgetShare> Holding(long long bytes,
                                                  std::shared_ptr<PLPictureBudget> budget = PLPictureBudget::Current());
    // Gives back what it holds and takes from budget from now on.
    void Reset(std::shared_ptr<PLPictureBudget> budget);
    // Holds what it holds in budget from now on, when budget can give it (then the old
    // budget gets it back); false, changing nothing, when it cannot.
    bool MoveTo(std::shared_ptr<PLPictureBudget> budget);

    // Holds bytes in all, more or fewer than before; false (holding what it held) when the
    // budget has not that many left.
    bool Hold(long long bytes);
    // Holds bytes more; false as above.
    bool Add(long long bytes) { return bytes >= 0 && Hold(held_ + bytes); }
    long long Held() const { return held_; }
    const std::shared_ptr<PLPictureBudget>& Budget() const { return budget_; }

private:
    std::shared_ptr<PLPictureBudget> budget_;
    long long held_ = 0;
};
