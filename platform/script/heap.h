// The heap of one script state. Its small blocks (tables, strings, closures) are carved from
// slabs of a large page each: a heap of millions of them is made present a large page at a
// time rather than a small one, and a block costs a pop from its size's list. Its blocks that
// grow large (a big table's array) are mappings of their own, in large pages, that grow by
// moving their pages rather than copying them. The others (a long string, made once), and
// those the slabs cannot hold, come from the C library.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

namespace luacompat {

class SmallBlocks {
public:
    // Blocks up to this size come from the slabs.
    static constexpr size_t kLargest = 256;

    // cap: the most the slabs may map together; past it Allocate gives null.
    explicit SmallBlocks(size_t cap);
    void SetCap(size_t cap) { cap_ = cap; }
    ~SmallBlocks();
    SmallBlocks(const SmallBlocks&) = delete;
    SmallBlocks& operator=(const SmallBlocks&) = delete;

    // A block of n bytes (1 to kLargest), or null when the slabs are at their cap (or the
    // system has no memory, or the build does not pool).
    void* Allocate(size_t n);
    // Whether the block came from Allocate.
    bool Holds(const void* block) const;
    // Gives back a block Allocate gave for n bytes (or for any size of the same class).
    void Free(void* block, size_t n);
    // Whether Allocate gives blocks at all: a build that checks memory sees every block
    // through the C library.
    static bool Pooling();
    // Whether blocks for n and m bytes are of one size.
    static bool SameClass(size_t n, size_t m) { return Class(n) == Class(m); }

    // Lets go of the slabs whose blocks are all free, when the free blocks hold far more than
    // the blocks in use (a collection gave back most of the heap); a walk over the free
    // blocks, so asked where a run ends rather than at every free.
    void Trim();
    // Bytes the slabs map, and bytes of the blocks in use.
    size_t Mapped() const { return slabs_.size() * kSlab; }
    size_t InUse() const { return inUse_; }

private:
    static constexpr size_t kGrain = 16;
    static constexpr size_t kClasses = kLargest / kGrain;
    static constexpr size_t kSlab = size_t(2) << 20;

    static size_t Class(size_t n) { return (n + kGrain - 1) / kGrain - 1; }
    static size_t ClassSize(size_t c) { return (c + 1) * kGrain; }
    // The slab of a block's address, or slabs_.size() when none.
    size_t SlabOf(const void* block) const;
    bool NewSlab();
    // Sets the newest slab's carved bytes to where its bump has got.
    void NoteCarved();

    struct FreeBlock {
        FreeBlock* next;
    };
    struct Slab {
        char* base;
        size_t carved;  // bytes carved into blocks
        size_t free;    // of those, free (counted by Trim)
    };
    FreeBlock* free_[kClasses] = {};
    std::vector<Slab> slabs_;  // by address
    char* bumpBase_ = nullptr;  // the newest slab, and the part of it not yet carved
    char* bump_ = nullptr;
    char* bumpEnd_ = nullptr;
    size_t cap_;
    size_t inUse_ = 0;
    size_t carved_ = 0;  // bytes of the slabs carved into blocks, free or in use
    size_t freeAfterTrim_ = 0;  // free bytes the last Trim could not give back
};

// Blocks made with kSmallest bytes or more, each a mapping of its own (as it shrinks too).
class MappedBlocks {
public:
    static constexpr size_t kSmallest = size_t(1) << 20;

    MappedBlocks() = default;
    ~MappedBlocks();
    MappedBlocks(const MappedBlocks&) = delete;
    MappedBlocks& operator=(const MappedBlocks&) = delete;

    // Whether the block is one of these.
    bool Holds(const void* block) const { return !blocks_.empty() && blocks_.count(block) != 0; }
    // A block of n bytes (zeroed), or null.
    void* Allocate(size_t n);
    // The block resized to n bytes, its pages moved where it must move; null (the block
    // unchanged) when the system refuses.
    void* Resize(void* block, size_t n);
    void Free(void* block);

private:
    std::unordered_map<const void*, size_t> blocks_;  // each block's mapped length
};

}  // namespace luacompat
