#include "platform/win/largepages.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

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

}  // namespace

void* Allocate(size_t bytes)
{
    if (bytes < kMapped) return std::calloc(bytes ? bytes : 1, 1);
    const size_t length = MappedLength(bytes);
    if (length < bytes || length > SIZE_MAX - kLargePage) return nullptr;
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

void Free(void* memory, size_t bytes)
{
    if (!memory) return;
    if (bytes < kMapped) {
        std::free(memory);
        return;
    }
    munmap(memory, MappedLength(bytes));
}

void Advise(void* memory, size_t bytes)
{
    const uintptr_t from = RoundUp(reinterpret_cast<uintptr_t>(memory), kLargePage);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(memory) + bytes) / kLargePage * kLargePage;
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

}  // namespace largepages
