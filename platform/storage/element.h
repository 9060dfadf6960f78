// In-memory versions of a storage tree. Nodes and stream contents are shared between
// versions (a transaction, its parent, the file) and copied only when written: an object
// may be changed in place only by the layer whose current epoch it carries.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/storage/cfbformat.h"
#include "platform/win/hresult.h"

struct iovec;

namespace cfb {

class Content;

// Memory for the nodes and contents that loading one file makes: taken in order from a few
// blocks rather than one allocation each, and given back at once when the last of them (or
// the loader) lets go. What the loader makes is counted without atomic operations, as only
// the loading thread sees the arena until it is done.
class LoadArena {
public:
    LoadArena() = default;
    LoadArena(const LoadArena&) = delete;
    LoadArena& operator=(const LoadArena&) = delete;

    void* Take(size_t size, size_t align);
    // One more allocation lives (loading thread only, before Done).
    void Hold() { ++held_; }
    // An allocation has gone, from any thread.
    void Drop()
    {
        if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }
    // The loader lets go; from here on the arena lives as long as what it holds.
    void Done()
    {
        const size_t bias = kLoading - held_;
        if (refs_.fetch_sub(bias, std::memory_order_acq_rel) == bias) delete this;
    }
    // Kept alive for as long as the arena (what its contents point at).
    void Keep(std::shared_ptr<void> p) { kept_ = std::move(p); }

private:
    ~LoadArena();
    static constexpr size_t kBlockBytes = 32 * 1024 - 64;
    // Stands for the loader, and for the allocations not yet counted in, until Done.
    static constexpr size_t kLoading = ~size_t{0} / 2;
    std::vector<void*> blocks_;
    char* next_ = nullptr;
    char* end_ = nullptr;
    size_t held_ = 0;
    std::atomic<size_t> refs_{kLoading};
    std::shared_ptr<void> kept_;
};

// Allocates from a LoadArena, each allocation holding the arena.
template <class T>
struct ArenaAllocator {
    using value_type = T;
    LoadArena* arena;
    explicit ArenaAllocator(LoadArena* a) : arena(a) {}
    template <class U>
    ArenaAllocator(const ArenaAllocator<U>& o) : arena(o.arena)
    {
    }
    T* allocate(size_t n)
    {
        void* p = arena->Take(n * sizeof(T), alignof(T));
        arena->Hold();
        return static_cast<T*>(p);
    }
    void deallocate(T*, size_t) { arena->Drop(); }
    template <class U>
    bool operator==(const ArenaAllocator<U>& o) const
    {
        return arena == o.arena;
    }
    template <class U>
    bool operator!=(const ArenaAllocator<U>& o) const
    {
        return arena != o.arena;
    }
};

// A stream's chain as runs of consecutive sectors (mini sectors for a mini stream).
class SectorRuns {
public:
    struct Run {
        uint32_t first;  // sector
        uint32_t count;
        uint32_t start;  // index in the chain of the run's first sector
    };

    void Add(uint32_t sector)
    {
        if (!runs_.empty() && static_cast<uint64_t>(runs_.back().first) + runs_.back().count == sector)
            ++runs_.back().count;
        else
            runs_.push_back({sector, 1, total_});
        ++total_;
    }
    // count sectors from first on, the first not following the last run.
    void AddRun(uint32_t first, uint32_t count)
    {
        runs_.push_back({first, count, total_});
        total_ += count;
    }
    // Sectors in the chain.
    uint32_t size() const { return total_; }
    bool empty() const { return total_ == 0; }
    uint32_t front() const { return runs_.front().first; }
    const std::vector<Run>& runs() const { return runs_; }
    // The run holding the chain's sector at index (below size()).
    size_t RunOf(uint32_t index) const;
    template <class F>
    void ForEach(F f) const
    {
        for (const Run& r : runs_)
            for (uint32_t k = 0; k < r.count; ++k) f(r.first + k);
    }

private:
    std::vector<Run> runs_;
    uint32_t total_ = 0;
};

// The open file under one or more compound-file images, shared with the stream contents
// that still point into it. Sectors that a live content points at are pinned: a commit
// never writes into them, even when the allocation table has already freed them. A
// content whose chain the current image still holds needs no pin (the table keeps its
// sectors); it is pinned when the image frees that chain, or when a later image is
// loaded over the file.
class FileData {
public:
    FileData(int fd, uint32_t sectorShift) : fd_(fd), shift_(sectorShift) {}
    ~FileData();
    FileData(const FileData&) = delete;
    FileData& operator=(const FileData&) = delete;

    int fd() const { return fd_; }
    void ReplaceFd(int fd);
    uint32_t sectorShift() const { return shift_; }
    // Set once, by the first image loaded over this file.
    void SetSectorShift(uint32_t shift) { shift_ = shift; }
    uint32_t sectorSize() const { return 1u << shift_; }
    uint64_t SectorOffset(uint32_t sector) const { return (static_cast<uint64_t>(sector) + 1) << shift_; }

    // Short reads past the end of the file read zeros.
    HRESULT ReadAt(uint64_t offset, void* buf, size_t len) const;
    // One contiguous range of the file into count buffers, in order (same rule at the end).
    HRESULT ReadVec(uint64_t offset, struct iovec* iov, int count) const;
    HRESULT WriteAt(uint64_t offset, const void* buf, size_t len) const;

    void Pin(const SectorRuns& sectors, bool mini);
    void Unpin(const SectorRuns& sectors, bool mini);
    bool IsPinned(uint32_t sector, bool mini) const;
    // Sectors whose last pin went away since the last call.
    std::vector<uint32_t> TakeUnpinned(bool mini);
    // Pins every live content that is not pinned yet (a new image is about to be loaded).
    void PinAllContents();

    // Sectors of the mini stream, in order; it only ever grows.
    std::vector<uint32_t> miniContainer;

private:
    int fd_;
    uint32_t shift_;
    std::vector<uint32_t> pins_, miniPins_;
    std::vector<uint32_t> unpinned_, miniUnpinned_;
    // Live contents in this file that are not pinned, linked through the contents.
    friend class Content;
    Content* unpinnedHead_ = nullptr;
};

// Finds a stream's chain when the stream is first used: images opened for reading follow
// the chains of large streams only then, so opening costs what the directory does.
class ChainSource : public std::enable_shared_from_this<ChainSource> {
public:
    virtual ~ChainSource() = default;
    // The chain from start, checked as loading checks it, for a stream of size bytes.
    virtual HRESULT Resolve(uint32_t start, uint64_t size, SectorRuns& runs) = 0;
    // The file the chains lie in.
    virtual const std::shared_ptr<FileData>& file() const = 0;
};

// The bytes of one stream: held in memory, or in sectors of a compound file.
class Content {
public:
    explicit Content(uint64_t epoch) : epoch(epoch) {}
    ~Content();
    Content(const Content&) = delete;
    Content& operator=(const Content&) = delete;

    // A content in a file: its whole chain (which may be longer than the size needs); in
    // arena's memory when one is given.
    static std::shared_ptr<Content> InFile(const std::shared_ptr<FileData>& file, bool mini, SectorRuns sectors,
                                           uint64_t size, LoadArena* arena = nullptr);
    // A content in a file whose chain (of whole sectors, from start) source finds on first use.
    static std::shared_ptr<Content> Deferred(const std::shared_ptr<FileData>& file,
                                             std::shared_ptr<ChainSource> source, uint32_t start, uint64_t size,
                                             LoadArena* arena = nullptr);

    uint64_t size() const { return size_; }
    bool inFile() const { return file_ != nullptr; }
    bool mini() const { return mini_; }
    const std::shared_ptr<FileData>& file() const { return file_; }
    // Empty when a deferred chain turns out damaged.
    const SectorRuns& sectors() const
    {
        Locate();
        return sectors_;
    }
    // S_OK once the sectors are known; the error of a damaged deferred chain.
    HRESULT Locate() const { return deferred_ ? LocateDeferred() : S_OK; }

    HRESULT Read(uint64_t offset, void* buf, size_t len) const;
    // Memory contents only.
    HRESULT Write(uint64_t offset, const void* buf, size_t len);
    HRESULT Resize(uint64_t size);
    const uint8_t* data() const { return mem_.data(); }

    // A memory copy that the layer of the given epoch may change.
    static HRESULT Copy(const Content& from, uint64_t epoch, std::shared_ptr<Content>* out);
    // The same bytes now live in these sectors of the file, chained by the current image;
    // the memory is dropped.
    void MoveToFile(const std::shared_ptr<FileData>& file, bool mini, SectorRuns sectors);
    // Pins the sectors (before the image frees their chain).
    void PinSectors();

    uint64_t epoch;
    // Set while the sectors form a chain of the file's current allocation table, owned by
    // that directory entry.
    bool chained = false;
    uint32_t ownerEntry = NOSTREAM;

private:
    uint64_t size_ = 0;
    std::vector<uint8_t> mem_;
    std::shared_ptr<FileData> file_;
    bool mini_ = false;
    mutable SectorRuns sectors_;
    // A deferred chain: found once, by the first user, whichever thread that is.
    bool deferred_ = false;
    uint32_t start_ = 0;
    mutable std::shared_ptr<ChainSource> source_;
    mutable HRESULT located_ = S_OK;
    mutable std::once_flag locateOnce_;
    HRESULT LocateDeferred() const;
    friend class FileData;
    bool pinned_ = false;
    Content* prevUnpinned_ = nullptr;
    Content* nextUnpinned_ = nullptr;
    void LeaveFile();
};

// A stream node's content. A large stream of an image loaded for reading gets its content
// object when it is first asked for (opening makes none for streams never used); source,
// which the loaded nodes keep alive, finds its chain then. A copy of the slot shares the
// content, made first.
class ContentSlot {
public:
    ContentSlot() = default;
    ContentSlot(const ContentSlot& o) : ptr_(o.shared()) {}
    ContentSlot& operator=(const ContentSlot& o)
    {
        if (this != &o) *this = o.shared();
        return *this;
    }
    ContentSlot& operator=(std::shared_ptr<Content> c)
    {
        ptr_ = std::move(c);
        source_ = nullptr;
        return *this;
    }
    // Set once, while loading, before the node is shared.
    void Defer(ChainSource* source, uint32_t start, uint64_t size, uint32_t entry)
    {
        source_ = source;
        start_ = start;
        size_ = size;
        entry_ = entry;
    }

    const std::shared_ptr<Content>& shared() const
    {
        if (source_) Make();
        return ptr_;
    }
    operator const std::shared_ptr<Content>&() const { return shared(); }
    Content* get() const { return shared().get(); }
    Content* operator->() const { return get(); }
    Content& operator*() const { return *get(); }
    explicit operator bool() const { return source_ != nullptr || ptr_ != nullptr; }
    // The stream's size, without making its content.
    uint64_t size() const { return source_ ? size_ : ptr_ ? ptr_->size() : 0; }

private:
    void Make() const;

    mutable std::shared_ptr<Content> ptr_;
    ChainSource* source_ = nullptr;  // while the content may still have to be made
    uint32_t start_ = 0;
    uint32_t entry_ = NOSTREAM;
    uint64_t size_ = 0;
    mutable std::once_flag made_;
};

struct Node;

// A storage's children in key order, held in blocks of children that are grouped in
// spans, both shared between versions of the storage: a copy costs a span pointer per
// span, a change copies only the span and the block it falls in, and two versions are
// told apart span by span, then block by block. A span or block may be changed in place
// only by the layer whose epoch it carries. Every piece stays small, so a change never
// takes a large allocation.
class ChildList {
public:
    struct Block {
        uint64_t epoch = 0;
        std::vector<std::shared_ptr<Node>> items;
    };
    struct Span {
        uint64_t epoch = 0;
        std::vector<std::shared_ptr<const Block>> blocks;
        std::vector<size_t> starts;  // index in the span of each block's first child
        size_t size = 0;
    };
    // Blocks and spans grow to twice this before they split.
    static constexpr size_t kBlock = 16;
    static constexpr size_t kSpan = 16;

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const std::shared_ptr<Node>& operator[](size_t i) const;
    const std::vector<std::shared_ptr<const Span>>& spans() const { return spans_; }
    // Index of span s's first child.
    size_t start(size_t s) const { return starts_[s]; }

    void Set(size_t i, std::shared_ptr<Node> node, uint64_t epoch);
    void Insert(size_t i, std::shared_ptr<Node> node, uint64_t epoch);
    void Erase(size_t i, uint64_t epoch);
    // Replaces everything (already in key order).
    void Assign(std::vector<std::shared_ptr<Node>> nodes, uint64_t epoch) { TakeFrom(nodes, epoch); }
    // The same, moving the nodes out of nodes, which keeps its memory for the caller's next use.
    void TakeFrom(std::vector<std::shared_ptr<Node>>& nodes, uint64_t epoch);
    std::vector<std::shared_ptr<Node>> ToVector() const;

    class const_iterator {
    public:
        const_iterator(const ChildList* list, size_t s, size_t b, size_t k) : list_(list), s_(s), b_(b), k_(k) {}
        const std::shared_ptr<Node>& operator*() const { return list_->spans_[s_]->blocks[b_]->items[k_]; }
        const_iterator& operator++()
        {
            const Span& span = *list_->spans_[s_];
            if (++k_ == span.blocks[b_]->items.size()) {
                k_ = 0;
                if (++b_ == span.blocks.size()) {
                    b_ = 0;
                    ++s_;
                }
            }
            return *this;
        }
        bool operator!=(const const_iterator& o) const { return s_ != o.s_ || b_ != o.b_ || k_ != o.k_; }

    private:
        const ChildList* list_;
        size_t s_, b_, k_;
    };
    const_iterator begin() const { return const_iterator(this, 0, 0, 0); }
    const_iterator end() const { return const_iterator(this, spans_.size(), 0, 0); }

private:
    // Where child i lies: its span, and its block and index within the span.
    void Locate(size_t i, size_t* s, size_t* b, size_t* local) const;
    // The span, copied first unless it carries this epoch.
    Span& OwnSpan(size_t s, uint64_t epoch);
    // The span's block, copied first unless it carries this epoch.
    static Block& OwnBlock(Span& span, size_t b, uint64_t epoch);
    static void RestartSpan(Span& span, size_t from);
    void Restart(size_t from);

    // Never empty spans or blocks; starts_[s] is the index of span s's first child.
    std::vector<std::shared_ptr<const Span>> spans_;
    std::vector<size_t> starts_;
    size_t size_ = 0;
};

// One element: a storage (with children sorted by key) or a stream (with content).
struct Node {
    EntryName name;
    EntryName key;
    uint8_t type = kTypeStorage;
    GUID clsid{};
    uint32_t stateBits = 0;
    FILETIME ctime{};
    FILETIME mtime{};
    ChildList children;
    ContentSlot content;
    uint64_t epoch = 0;
    // Directory entry of this node in the file image that last wrote it.
    uint32_t entry = NOSTREAM;
    // Scratch marks of the commit in progress (compared with its serial number).
    uint64_t keptBy = 0;
    uint64_t takenBy = 0;
    uint64_t goneBy = 0;
    Node* successor = nullptr;  // the node that took this one's entry (valid while takenBy is current)

    bool isStorage() const { return type != kTypeStream; }
    // Index of the child with this key, or of where it would go (found tells which).
    size_t Find(const std::u16string& key, bool* found) const;
    const Node* Child(const std::u16string& key) const;
};

typedef std::vector<std::u16string> KeyPath;

uint64_t NewEpoch();

// One version of a tree that a storage works on: the root of a transacted storage (or of
// a directly opened file), with the snapshot it started from.
class Layer {
public:
    explicit Layer(std::shared_ptr<Node> start) : root(start), base(start), epoch(NewEpoch()) {}

    std::shared_ptr<Node> root;
    std::shared_ptr<Node> base;
    uint64_t epoch;
    uint64_t version = 0;  // changes whenever a node of the tree may have moved

    // After this, nothing shared so far is changed in place again.
    void Freeze()
    {
        epoch = NewEpoch();
        ++version;
    }
    // The root becomes this tree (a revert, or a start over).
    void Reset(std::shared_ptr<Node> start)
    {
        root = std::move(start);
        ++version;
    }
    const Node* At(const KeyPath& path, size_t depth) const;
    std::shared_ptr<Node> Ptr(const KeyPath& path) const;
    const Node* At(const KeyPath& path) const { return At(path, path.size()); }
    // The node at path, with it and every node above it owned by this layer.
    Node* MutableAt(const KeyPath& path, size_t depth);
    Node* MutableAt(const KeyPath& path) { return MutableAt(path, path.size()); }
    // Puts node in place of the element at path (which must exist).
    bool ReplaceAt(const KeyPath& path, std::shared_ptr<Node> node);
    // The stream's content, copied first when it is shared.
    HRESULT MutableContent(Node* stream, Content** out);
};

std::shared_ptr<Node> CloneNode(const Node& n, uint64_t epoch);
// A copy of the whole subtree with new nodes (contents shared); depth-limited by the caller.
std::shared_ptr<Node> DeepCopy(const Node& n, uint64_t epoch);

}  // namespace cfb
