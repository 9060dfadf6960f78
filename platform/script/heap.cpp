/*
 * Serves a small request by rounding it up to a multiple of 16 bytes, popping that size's free
 * list, or carving from the newest slab when the list is empty. Blocks carry no header: masking an
 * address finds the slab, so the slab vector must stay sorted by base, and the caller hands the
 * size back on freeing. Larger blocks are separate mappings whose lengths sit in a hash map that
 * resizing and freeing consult.
 */
#include "platform/script/heap.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>

#include "platform/win/largepages.h"

namespace luacompat {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif
#else
constexpr bool kPooled = true;
#endif

// Free bytes past which Trim looks for empty slabs, beside the bytes in use.
constexpr size_t kTrimFloor = size_t(16) << 20;

// What a mapped block of n bytes maps: whole large pages from one on (the system places such
// a mapping on a large-page boundary), else whole small pages.
size_t MappedLength(size_t n)
{
    // For example, 4097 bytes map 8192. Near the top of size_t the sum wraps and the result comes
    // out below n, which both callers test for.
    const size_t page = n >= largepages::kLargePage ? largepages::kLargePage : 4096;
    return (n + page - 1) / page * page;
}

}  // namespace

SmallBlocks::SmallBlocks(size_t cap) : cap_(cap) {}

bool SmallBlocks::Pooling() { return kPooled; }

SmallBlocks::~SmallBlocks()
{
    for (const Slab& s : slabs_) largepages::Free(s.base, kSlab);
}

// A slab's carved count lags while it is the newest, so this runs before another slab replaces it
// and before Trim compares counts.
void SmallBlocks::NoteCarved()
{
    if (!bumpBase_) return;
    const size_t i = SlabOf(bumpBase_);
    if (i < slabs_.size()) slabs_[i].carved = static_cast<size_t>(bump_ - bumpBase_);
}

size_t SmallBlocks::SlabOf(const void* block) const
{
    // With 2 MiB slabs, 0x40212340 masks to 0x40200000. The search yields the first slab not below
    // that, so its base must also match.
    const auto base = reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(block) & ~(kSlab - 1));
    const auto it = std::lower_bound(slabs_.begin(), slabs_.end(), base,
                                     [](const Slab& s, const char* b) { return s.base < b; });
    return it != slabs_.end() && it->base == base ? static_cast<size_t>(it - slabs_.begin()) : slabs_.size();
}

bool SmallBlocks::Holds(const void* block) const { return !slabs_.empty() && SlabOf(block) < slabs_.size(); }

bool SmallBlocks::NewSlab()
{
    if (!kPooled || Mapped() + kSlab > cap_) return false;
    // A slab of a large page is aligned on one, which is how a block finds its slab.
    auto* base = static_cast<char*>(largepages::Allocate(kSlab));
    if (!base) return false;
    // SlabOf would mask blocks of a misaligned slab to the wrong base, so such a slab is refused.
    if (reinterpret_cast<uintptr_t>(base) & (kSlab - 1)) {
        largepages::Free(base, kSlab);
        return false;
    }
    // What the newest slab had left uncarved stays so.
    NoteCarved();
    const auto at = std::lower_bound(slabs_.begin(), slabs_.end(), base,
                                     [](const Slab& s, const char* b) { return s.base < b; });
    slabs_.insert(at, Slab{base, kSlab, 0});
    bumpBase_ = bump_ = base;
    bumpEnd_ = base + kSlab;
    return true;
}

void* SmallBlocks::Allocate(size_t n)
{
    if (n == 0 || n > kLargest) return nullptr;
    const size_t c = Class(n);
    if (FreeBlock* f = free_[c]) {
        free_[c] = f->next;
        inUse_ += ClassSize(c);
        return f;
    }
    const size_t size = ClassSize(c);
    // Before the first slab the bump pointers are null, the gap is 0 and a slab is asked for. Trim
    // goes first because slabs it unmaps make room under the cap.
    if (static_cast<size_t>(bumpEnd_ - bump_) < size) {
        Trim();
        if (!NewSlab()) return nullptr;
    }
    void* block = bump_;
    bump_ += size;
    carved_ += size;
    inUse_ += size;
    return block;
}

void SmallBlocks::Free(void* block, size_t n)
{
    const size_t c = Class(n);
    auto* f = static_cast<FreeBlock*>(block);
    f->next = free_[c];
    free_[c] = f;
    inUse_ -= ClassSize(c);
}

void SmallBlocks::Trim()
{
    const size_t freeBytes = carved_ - inUse_;
    freeAfterTrim_ = std::min(freeAfterTrim_, freeBytes);
    // With 30 MiB in use and no leftover recorded, the walk starts past 30 MiB free; if it leaves
    // 40 MiB free, the next one waits for more than 70.
    if (freeBytes <= std::max(kTrimFloor, inUse_) + freeAfterTrim_) return;
    NoteCarved();
    for (Slab& s : slabs_) s.free = 0;
    for (size_t c = 0; c < kClasses; ++c)
        for (FreeBlock* f = free_[c]; f; f = f->next) slabs_[SlabOf(f)].free += ClassSize(c);
    auto empty = [](const Slab& s) { return s.free == s.carved; };
    if (std::none_of(slabs_.begin(), slabs_.end(), empty)) {
        freeAfterTrim_ = freeBytes;
        return;
    }
    // The lists without the empty slabs' blocks.
    for (size_t c = 0; c < kClasses; ++c) {
        // Unlinking must come before unmapping, since the links are stored inside the free blocks
        // themselves.
        FreeBlock** link = &free_[c];
        while (FreeBlock* f = *link) {
            if (empty(slabs_[SlabOf(f)]))
                *link = f->next;
            else
                link = &f->next;
        }
    }
    std::vector<Slab> kept;
    kept.reserve(slabs_.size());
    for (const Slab& s : slabs_) {
        if (!empty(s)) {
            kept.push_back(s);
            continue;
        }
        carved_ -= s.carved;
        // The newest slab can go too; null pointers make the next carve ask for another.
        if (s.base == bumpBase_) bumpBase_ = bump_ = bumpEnd_ = nullptr;
        largepages::Free(s.base, kSlab);
    }
    slabs_.swap(kept);
    freeAfterTrim_ = carved_ - inUse_;
}

MappedBlocks::~MappedBlocks()
{
    for (const auto& [block, length] : blocks_) munmap(const_cast<void*>(block), length);
}

void* MappedBlocks::Allocate(size_t n)
{
    const size_t length = MappedLength(n);
    if (length < n) return nullptr;
    void* block = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return nullptr;
    largepages::Advise(block, length);
    blocks_.emplace(block, length);
    return block;
}

void* MappedBlocks::Resize(void* block, size_t n)
{
    const auto it = blocks_.find(block);
    if (it == blocks_.end()) return nullptr;
    const size_t length = MappedLength(n);
    if (length < n) return nullptr;
    if (length == it->second) return block;
    void* moved = mremap(block, it->second, length, MREMAP_MAYMOVE);
    if (moved == MAP_FAILED) return nullptr;
    // The old entry goes first: mremap may keep the address, and emplace would then leave the
    // existing key with its old length.
    blocks_.erase(it);
    blocks_.emplace(moved, length);
    largepages::Advise(moved, length);
    return moved;
}

void MappedBlocks::Free(void* block)
{
    const auto it = blocks_.find(block);
    if (it == blocks_.end()) return;
    munmap(block, it->second);
    blocks_.erase(it);
}

}  // namespace luacompat
