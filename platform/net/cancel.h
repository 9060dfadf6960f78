// Cancellation of downloads by their owner: the owner keeps a CancelSource, each download
// it starts watches a token of it, and the owner's going away cancels them all, so that a
// download never calls back an owner that no longer exists.
#pragma once

#include <atomic>
#include <memory>

namespace zvnet {

class CancelToken {
public:
    // A token that is never cancelled.
    CancelToken() = default;
    // Safe on any thread.
    bool IsCancelled() const { return flag_ && flag_->load(std::memory_order_acquire); }

private:
    friend class CancelSource;
    explicit CancelToken(std::shared_ptr<const std::atomic<bool>> flag) : flag_(std::move(flag)) {}
    std::shared_ptr<const std::atomic<bool>> flag_;
};

// The flag is made with the first token: an owner that never downloads holds none. Token
// and Cancel are called on the owner's thread; tokens may be read on any.
class CancelSource {
public:
    CancelSource() = default;
    // Cancels every token handed out.
    ~CancelSource();
    CancelSource(const CancelSource&) = delete;
    CancelSource& operator=(const CancelSource&) = delete;

    CancelToken Token() const;
    // Every token of this source reads cancelled from now on, and the downloads watching
    // them stop. Lasting: tokens handed out later are cancelled too.
    void Cancel();
    bool IsCancelled() const { return flag_ && flag_->load(std::memory_order_acquire); }

private:
    mutable std::shared_ptr<std::atomic<bool>> flag_;
};

}  // namespace zvnet
