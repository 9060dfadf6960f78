#include "platform/win/largepages.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace largepages {

namespace {

constexpr size_t kMapped = size_t(1) << 20;
constexpr size_t kSmallPage = 4096;

size_t RoundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }

// What a block of bytes takes when mapped.
size_t MappedLength(size_t bytes)
{
    const size_t whole = RoundUp(bytes, kLargePage);
    return whole - bytes <= bytes / 8 ? whole : RoundUp(bytes, kSmallPage);
}

// Blocks given back lately, still mapped and present, for the next block of the same
// length: clearing one here costs a fraction of what a new mapping costs in faults and in
// the kernel clearing its pages (a picture decoded again and again makes and frees one).
class KeptBlocks {
public:
    // A kept block of length, taken out; null when none.
    void* Take(size_t length)
    {
        std::lock_guard<std::mutex> hold(lock_);
        for (size_t i = count_; i-- > 0;) {
            if (blocks_[i].length != length) continue;
            void* memory = blocks_[i].memory;
            bytes_ -= length;
            for (size_t j = i + 1; j < count_; ++j) blocks_[j - 1] = blocks_[j];
            --count_;
            return memory;
        }
        return nullptr;
    }

    // Keeps the block, letting go of the oldest ones beyond the bounds; false when it is
    // too large to keep.
    bool Keep(void* memory, size_t length)
    {
        if (length > kBytes) return false;
        Block gone[kCount];
        size_t goneCount = 0;
        {
            std::lock_guard<std::mutex> hold(lock_);
            size_t drop = 0;
            size_t bytes = bytes_;
            while (drop < count_ && (count_ - drop >= kCount || bytes + length > kBytes)) bytes -= blocks_[drop++].length;
            for (size_t i = 0; i < drop; ++i) gone[goneCount++] = blocks_[i];
            for (size_t i = drop; i < count_; ++i) blocks_[i - drop] = blocks_[i];
            count_ -= drop;
            blocks_[count_++] = {memory, length};
            bytes_ = bytes + length;
        }
        for (size_t i = 0; i < goneCount; ++i) munmap(gone[i].memory, gone[i].length);
        return true;
    }

private:
    // At most four blocks of 32 MB together.
    static constexpr size_t kCount = 4;
    static constexpr size_t kBytes = size_t(32) << 20;

    struct Block {
        void* memory;
        size_t length;
    };
    std::mutex lock_;
    Block blocks_[kCount] = {};
    size_t count_ = 0;
    size_t bytes_ = 0;
};

// Never destroyed: surfaces may be freed as the process exits.
KeptBlocks& Kept()
{
    static auto* kept = new KeptBlocks;
    return *kept;
}

// A block of bytes; a kept one given again is cleared when clear says so (a new mapping
// comes cleared by the system).
void* Obtain(size_t bytes, bool clear)
{
    if (bytes < kMapped) return clear ? std::calloc(bytes ? bytes : 1, 1) : std::malloc(bytes ? bytes : 1);
    const size_t length = MappedLength(bytes);
    if (length < bytes || length > SIZE_MAX - kLargePage) return nullptr;
    if (void* kept = Kept().Take(length)) {
        if (clear) std::memset(kept, 0, bytes);
        return kept;
    }
    // Mapped with a large page to spare, then trimmed to start on a large-page boundary.
    void* mapped = mmap(nullptr, length + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = RoundUp(start, kLargePage);
    if (aligned > start) munmap(mapped, aligned - start);
    const uintptr_t end = start + length + kLargePage;
    if (end > aligned + length) munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
    Advise(reinterpret_cast<void*>(aligned), length);
    return reinterpret_cast<void*>(aligned);
}

}  // namespace

void* Allocate(size_t bytes) { return Obtain(bytes, true); }

void* AllocateForOverwrite(size_t bytes) { return Obtain(bytes, false); }

void Free(void* memory, size_t bytes)
{
    if (!memory) return;
    if (bytes < kMapped) {
        std::free(memory);
        return;
    }
    const size_t length = MappedLength(bytes);
    if (!Kept().Keep(memory, length)) munmap(memory, length);
}

void Advise(void* memory, size_t bytes)
{
    const uintptr_t from = RoundUp(reinterpret_cast<uintptr_t>(memory), kLargePage);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(memory) + bytes) / kLargePage * kLargePage;
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

void Populate(void* memory, size_t bytes)
{
    if (bytes < kPopulateBytes) return;
    const uintptr_t page = 4096, from = RoundUp(reinterpret_cast<uintptr_t>(memory), page),
                    to = (reinterpret_cast<uintptr_t>(memory) + bytes) / page * page;
    if (to <= from) return;
    // A block whose last page is there already is memory given again: it is not asked for.
    unsigned char there = 0;
    if (mincore(reinterpret_cast<void*>(to - page), page, &there) == 0 && (there & 1)) return;
    // Older systems refuse the advice: the pages come as they are first written.
    madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
}

}  // namespace largepages
