// The memory the decoded pictures of one work may hold together. A decoder given a budget
// takes a picture's share before making its bitmap; the bitmap gives it back when it is
// emptied or destroyed. A picture whose share (and the decoder's working memory) is not
// left is refused with the kit's error.
#pragma once

#include <atomic>
#include <memory>

class PLPictureBudget {
public:
    explicit PLPictureBudget(long long bytes) : left_(bytes) {}
    PLPictureBudget(const PLPictureBudget&) = delete;
    PLPictureBudget& operator=(const PLPictureBudget&) = delete;

    // Keeps kept bytes taken for as long as the returned share lives, when kept plus
    // working (needed only while decoding) are left; null when they are not.
    static std::shared_ptr<void> Take(const std::shared_ptr<PLPictureBudget>& budget, long long kept, long long working);
    long long Left() const { return left_; }

private:
    std::atomic<long long> left_;
};
