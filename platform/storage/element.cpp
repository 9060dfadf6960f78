/*
 * Keeps the bytes of streams and the copy-on-write tree of nodes that leads to them. A read enters
 * at Content::Read, which copies from memory or turns the offset into sector runs that RunReader
 * gathers into calls on FileData. Content placed in a file is not written through:
 * Layer::MutableContent first gives the stream a copy in memory. Changes to the tree go through
 * Layer::MutableAt, which clones the nodes on the path whose epoch differs from the layer's, while
 * ChildList clones just the span and block it touches. An equal epoch therefore means "not
 * shared", so epochs must stay unique.
 */
#include "platform/storage/element.h"

#include <errno.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <stdexcept>

namespace cfb {

namespace {

// Streams are limited to what a version 3 directory entry can record.
constexpr uint64_t kMaxStreamSize = 0xFFFFFFFFull;

// A stream's runs are read in one call when the sectors between them (the tables that a
// growing file places among its data) are at most this long; those bytes go to scratch.
constexpr size_t kMaxBridge = 4096;
// Bounds the pieces of one call. A bridged run uses two of them, one for the gap and one for the
// data, which is why Add tests count_ + 2.
constexpr int kMaxPieces = 64;

// Gathers the runs of one read into as few calls as the gaps between them allow.
class RunReader {
public:
    explicit RunReader(const FileData& file) : file_(file) {}

    // Queues len bytes at filePos for out. A piece that follows the last one both in the file and
    // in memory extends it; one after a short gap is bridged; anything else, a step backwards
    // included, first reads what is queued. With 512-byte sectors, a run ending at 4096 and the
    // next starting at 4608 are joined by a 512-byte scratch piece.
    HRESULT Add(uint64_t filePos, uint8_t* out, size_t len)
    {
        if (count_ > 0) {
            struct iovec& last = iov_[count_ - 1];
            if (filePos == end_ && static_cast<uint8_t*>(last.iov_base) + last.iov_len == out) {
                last.iov_len += len;
                end_ += len;
                return S_OK;
            }
            if (filePos > end_ && filePos - end_ <= kMaxBridge && count_ + 2 <= kMaxPieces) {
                iov_[count_++] = {scratch_, static_cast<size_t>(filePos - end_)};
                iov_[count_++] = {out, len};
                end_ = filePos + len;
                return S_OK;
            }
            HRESULT hr = Flush();
            if (FAILED(hr)) return hr;
        }
        start_ = filePos;
        end_ = filePos + len;
        iov_[count_++] = {out, len};
        return S_OK;
    }

    // Add only queues, so the caller must call this once more after the last piece. The queue is
    // empty afterwards even when the read failed.
    HRESULT Flush()
    {
        if (count_ == 0) return S_OK;
        HRESULT hr = count_ == 1 ? file_.ReadAt(start_, iov_[0].iov_base, iov_[0].iov_len)
                                 : file_.ReadVec(start_, iov_, count_);
        count_ = 0;
        return hr;
    }

private:
    const FileData& file_;
    struct iovec iov_[kMaxPieces];
    int count_ = 0;
    uint64_t start_ = 0, end_ = 0;
    // Several gaps of one call may point here at once and overwrite each other, which is harmless
    // as these bytes are not used. Its size is the reason a gap may not exceed kMaxBridge.
    uint8_t scratch_[kMaxBridge];
};

}  // namespace

// ---- FileData ---------------------------------------------------------------

FileData::~FileData()
{
    if (fd_ >= 0) ::close(fd_);
}

// Takes fd over and closes the one held before. The new descriptor must be a different one, or the
// object would be left holding a closed number.
void FileData::ReplaceFd(int fd)
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

// Reads until len bytes are there, as pread may return fewer. Bytes past the end of the file read
// as zeros and count as success, so a caller cannot tell a short file from the result.
HRESULT FileData::ReadAt(uint64_t offset, void* buf, size_t len) const
{
    uint8_t* p = static_cast<uint8_t*>(buf);
    while (len > 0) {
        ssize_t n = ::pread(fd_, p, len, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            return STG_E_READFAULT;
        }
        if (n == 0) {
            std::memset(p, 0, len);
            return S_OK;
        }
        p += n;
        len -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
    return S_OK;
}

// The vector form of ReadAt, with the same zeros past the end. It changes the caller's iov while
// it advances, so the array cannot be used again for the same read.
HRESULT FileData::ReadVec(uint64_t offset, struct iovec* iov, int count) const
{
    while (count > 0) {
        ssize_t n = ::preadv(fd_, iov, count, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            return STG_E_READFAULT;
        }
        if (n == 0) {
            for (int i = 0; i < count; ++i) std::memset(iov[i].iov_base, 0, iov[i].iov_len);
            return S_OK;
        }
        offset += static_cast<uint64_t>(n);
        size_t left = static_cast<size_t>(n);
        // Drops the pieces that are full and shortens the one cut in the middle. For pieces of
        // 100, 50 and 200 bytes and a read of 120, the first goes, left becomes 20, and the second
        // continues 20 bytes in with 30 to go.
        while (count > 0 && left >= iov->iov_len) {
            left -= iov->iov_len;
            ++iov;
            --count;
        }
        if (count > 0) {
            iov->iov_base = static_cast<uint8_t*>(iov->iov_base) + left;
            iov->iov_len -= left;
        }
    }
    return S_OK;
}

// Goes on after a partial write until all is written. A failure can leave the first part of the
// bytes in the file; a full disk is told apart from other errors.
HRESULT FileData::WriteAt(uint64_t offset, const void* buf, size_t len) const
{
    const uint8_t* p = static_cast<const uint8_t*>(buf);
    while (len > 0) {
        ssize_t n = ::pwrite(fd_, p, len, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno == ENOSPC ? STG_E_MEDIUMFULL : STG_E_WRITEFAULT;
        }
        p += n;
        len -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
    return S_OK;
}

// Adds one user to each sector's count. Several contents may pin the same sector, so these are
// counts and not flags. Sectors and mini sectors are numbered separately and have their own
// tables.
void FileData::Pin(const SectorRuns& sectors, bool mini)
{
    std::vector<uint32_t>& pins = mini ? miniPins_ : pins_;
    sectors.ForEach([&](uint32_t s) {
        // Growing to at least double keeps rising sector numbers from resizing each time: with 8
        // entries, sector 10 needs 11 but makes 16.
        if (s >= pins.size()) pins.resize(std::max<size_t>(static_cast<size_t>(s) + 1, pins.size() * 2), 0);
        ++pins[s];
    });
}

// Takes one user away from each sector. Only the step from 1 to 0 puts the sector on the released
// list, so a sector pinned twice appears there after the second Unpin.
void FileData::Unpin(const SectorRuns& sectors, bool mini)
{
    std::vector<uint32_t>& pins = mini ? miniPins_ : pins_;
    std::vector<uint32_t>& released = mini ? miniUnpinned_ : unpinned_;
    sectors.ForEach([&](uint32_t s) {
        if (s < pins.size() && pins[s] > 0 && --pins[s] == 0) released.push_back(s);
    });
}

bool FileData::IsPinned(uint32_t sector, bool mini) const
{
    const std::vector<uint32_t>& pins = mini ? miniPins_ : pins_;
    return sector < pins.size() && pins[sector] != 0;
}

// Hands the released sectors over and leaves the list empty, so each release is reported once. A
// sector may have been pinned again since; IsPinned tells the present state.
std::vector<uint32_t> FileData::TakeUnpinned(bool mini)
{
    std::vector<uint32_t> out;
    out.swap(mini ? miniUnpinned_ : unpinned_);
    return out;
}

// Ends because PinSectors takes the content at the head out of the list before it returns.
void FileData::PinAllContents()
{
    while (unpinnedHead_) unpinnedHead_->PinSectors();
}

// ---- LoadArena --------------------------------------------------------------

LoadArena::~LoadArena()
{
    for (void* b : blocks_) ::operator delete(b);
}

// Cuts size bytes from the current block, or from a new one when they do not fit; the tail of the
// old block stays unused. Memory is given back only when the arena goes. align must be a power of
// two for the rounding to work: 0x1003 with align 8 becomes 0x1008.
void* LoadArena::Take(size_t size, size_t align)
{
    uintptr_t at = (reinterpret_cast<uintptr_t>(next_) + align - 1) & ~(static_cast<uintptr_t>(align) - 1);
    if (!next_ || at + size > reinterpret_cast<uintptr_t>(end_)) {
        // The extra align bytes leave room for size even after the start of the block is rounded
        // up.
        const size_t bytes = std::max(kBlockBytes, size + align);
        // Room for the pointer is made before the block is allocated, so push_back cannot throw
        // and lose the block.
        if (blocks_.size() == blocks_.capacity()) blocks_.reserve(2 * blocks_.size() + 8);
        char* block = static_cast<char*>(::operator new(bytes));
        blocks_.push_back(block);
        next_ = block;
        end_ = block + bytes;
        at = (reinterpret_cast<uintptr_t>(next_) + align - 1) & ~(static_cast<uintptr_t>(align) - 1);
    }
    next_ = reinterpret_cast<char*>(at + size);
    return reinterpret_cast<void*>(at);
}

// ---- Content ----------------------------------------------------------------

size_t SectorRuns::RunOf(uint32_t index) const
{
    auto it = std::upper_bound(runs_.begin(), runs_.end(), index,
                               [](uint32_t i, const Run& r) { return i < r.start; });
    return static_cast<size_t>(it - runs_.begin()) - 1;
}

Content::~Content() { LeaveFile(); }

// Ends this content's hold on the file: a pinned one gives its sector counts back, an unpinned one
// is unlinked from the file's list. file_ stays set, so the caller must go on to pin, relink or
// destroy the content; a second pass while in neither state would overwrite the list head.
void Content::LeaveFile()
{
    if (!file_) return;
    if (pinned_) {
        file_->Unpin(sectors_, mini_);
        pinned_ = false;
        return;
    }
    if (prevUnpinned_)
        prevUnpinned_->nextUnpinned_ = nextUnpinned_;
    else
        file_->unpinnedHead_ = nextUnpinned_;
    if (nextUnpinned_) nextUnpinned_->prevUnpinned_ = prevUnpinned_;
    prevUnpinned_ = nextUnpinned_ = nullptr;
}

// Moves the content from the file's unpinned list to counted sectors. A second call does nothing.
void Content::PinSectors()
{
    if (!file_ || pinned_) return;
    // The sectors of a deferred content are unknown until its chain has been resolved, so this
    // must come before Pin.
    Locate();
    // Must run while pinned_ is still false: it then unlinks from the list, whereas with pinned_
    // set it would take away counts that were not yet added.
    LeaveFile();
    file_->Pin(sectors_, mini_);
    pinned_ = true;
}

namespace {

// With an arena the object and its reference count share one piece of arena memory. Epoch 0 is not
// given out by NewEpoch, so such content does not pass for a layer's own.
std::shared_ptr<Content> NewContent(LoadArena* arena)
{
    return arena ? std::allocate_shared<Content>(ArenaAllocator<Content>(arena), 0) : std::make_shared<Content>(0);
}

}  // namespace

std::shared_ptr<Content> Content::InFile(const std::shared_ptr<FileData>& file, bool mini, SectorRuns sectors,
                                         uint64_t size, LoadArena* arena)
{
    auto c = NewContent(arena);
    c->size_ = size;
    c->MoveToFile(file, mini, std::move(sectors));
    return c;
}

// Makes content of which only the first sector and the size are known. It joins the file's
// unpinned list with no sectors; LocateDeferred fills them in when they are first needed.
std::shared_ptr<Content> Content::Deferred(const std::shared_ptr<FileData>& file, std::shared_ptr<ChainSource> source,
                                           uint32_t start, uint64_t size, LoadArena* arena)
{
    auto c = NewContent(arena);
    c->size_ = size;
    c->deferred_ = true;
    c->start_ = start;
    c->source_ = std::move(source);
    c->MoveToFile(file, false, SectorRuns());
    return c;
}

// No arena is passed here, so the content is allocated on its own and does not depend on the life
// of a LoadArena.
void ContentSlot::Make() const
{
    // Made by the first user, whichever thread that is; a failure to allocate leaves the slot
    // to try again. The content keeps the source, as it may outlive the loaded nodes.
    std::call_once(made_, [this] {
        std::shared_ptr<Content> c = Content::Deferred(source_->file(), source_->shared_from_this(), start_, size_);
        c->chained = true;
        c->ownerEntry = entry_;
        ptr_ = std::move(c);
    });
}

// Resolves the chain once, whichever thread asks first, and keeps the result: a failed chain gives
// the same error on later calls and leaves sectors_ empty. The source is dropped afterwards, so
// that this content no longer keeps it alive.
HRESULT Content::LocateDeferred() const
{
    std::call_once(locateOnce_, [this] {
        SectorRuns runs;
        located_ = source_->Resolve(start_, size_, runs);
        if (SUCCEEDED(located_)) sectors_ = std::move(runs);
        source_.reset();
    });
    return located_;
}

// Places the content in the file at the given sectors, unpinned, and lets its memory go. size_ is
// not touched, so the sectors must hold that many bytes.
void Content::MoveToFile(const std::shared_ptr<FileData>& file, bool mini, SectorRuns sectors)
{
    // Comes first because Unpin needs the old file_, mini_ and sectors_, which the next lines
    // overwrite.
    LeaveFile();
    file_ = file;
    mini_ = mini;
    sectors_ = std::move(sectors);
    nextUnpinned_ = file_->unpinnedHead_;
    if (nextUnpinned_) nextUnpinned_->prevUnpinned_ = this;
    file_->unpinnedHead_ = this;
    // Swapping with an empty vector frees the memory, which clear() would keep as capacity.
    std::vector<uint8_t>().swap(mem_);
}

HRESULT Content::Read(uint64_t offset, void* buf, size_t len) const
{
    // Written as a subtraction so that a huge len cannot wrap around. A read must lie wholly
    // inside the content; it is refused, not shortened.
    if (offset > size_ || len > size_ - offset) return STG_E_READFAULT;
    if (len == 0) return S_OK;
    if (!file_) {
        std::memcpy(buf, mem_.data() + offset, len);
        return S_OK;
    }
    HRESULT located = Locate();
    if (FAILED(located)) return located;
    // Bytes that lie next to each other in the file are read at once, and runs split only by
    // a few table sectors in one call.
    uint8_t* out = static_cast<uint8_t*>(buf);
    const uint32_t unitShift = mini_ ? kMiniSectorShift : file_->sectorShift();
    const uint64_t unit = 1ull << unitShift;
    const uint32_t shift = file_->sectorShift();
    const std::vector<uint32_t>& container = file_->miniContainer;
    const std::vector<SectorRuns::Run>& runs = sectors_.runs();
    RunReader reader(*file_);
    // With 512-byte sectors and one run of 3 sectors from sector 10, offset 700 gives index 1 and
    // within 188. The read starts 188 bytes into sector 11 and can take 2 * 512 - 188 = 836 bytes
    // at once.
    uint64_t index = offset >> unitShift;
    uint64_t within = offset & (unit - 1);
    if (index >= sectors_.size()) return STG_E_READFAULT;
    size_t r = sectors_.RunOf(static_cast<uint32_t>(index));
    while (len > 0) {
        if (r >= runs.size()) return STG_E_READFAULT;
        const SectorRuns::Run& run = runs[r];
        uint64_t k = index - run.start;
        uint64_t sector = static_cast<uint64_t>(run.first) + k;
        uint64_t filePos;
        size_t piece;
        // Mini sectors lie in a stream that has its own sectors, listed in miniContainer.
        // Neighbours there may be far apart in the file, so they are taken one at a time, and
        // RunReader joins those that do touch. For 512-byte sectors, pos 1300 is byte 276 of
        // container sector 2.
        if (mini_) {
            uint64_t pos = (sector << kMiniSectorShift) + within;
            uint64_t containerIndex = pos >> shift;
            if (containerIndex >= container.size()) return STG_E_READFAULT;
            filePos = file_->SectorOffset(container[containerIndex]) + (pos & ((1ull << shift) - 1));
            piece = static_cast<size_t>(std::min<uint64_t>(unit - within, len));
            ++index;
            if (k + 1 == run.count) ++r;
        } else {
            // The rest of the run at once.
            filePos = file_->SectorOffset(static_cast<uint32_t>(sector)) + within;
            piece = static_cast<size_t>(std::min<uint64_t>(((run.count - k) << unitShift) - within, len));
            index = static_cast<uint64_t>(run.start) + run.count;
            ++r;
        }
        HRESULT hr = reader.Add(filePos, out, piece);
        if (FAILED(hr)) return hr;
        out += piece;
        len -= piece;
        // Only the first piece can start in the middle of a unit.
        within = 0;
    }
    return reader.Flush();
}

// Works on content in memory only. New bytes are zero, and size_ changes only after the allocation
// succeeded, so a failure leaves the content as it was.
HRESULT Content::Resize(uint64_t size)
{
    if (file_) return E_UNEXPECTED;
    if (size > kMaxStreamSize) return STG_E_MEDIUMFULL;
    try {
        mem_.resize(static_cast<size_t>(size), 0);
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    } catch (const std::length_error&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
    size_ = size;
    return S_OK;
}

// Extends the content when needed, with zeros between the old end and offset: 4 bytes written at
// 20 to a content of 10 give a size of 24, with 10 to 19 zero. Writing nothing does not extend it,
// wherever offset lies.
HRESULT Content::Write(uint64_t offset, const void* buf, size_t len)
{
    if (file_) return E_UNEXPECTED;
    if (len == 0) return S_OK;
    if (offset > kMaxStreamSize || len > kMaxStreamSize - offset) return STG_E_MEDIUMFULL;
    if (offset + len > size_) {
        HRESULT hr = Resize(offset + len);
        if (FAILED(hr)) return hr;
    }
    std::memcpy(mem_.data() + offset, buf, len);
    return S_OK;
}

// Gives a copy in memory belonging to epoch, whether the source lies in a file or in memory. *out
// is set only on success.
HRESULT Content::Copy(const Content& from, uint64_t epoch, std::shared_ptr<Content>* out)
{
    try {
        auto c = std::make_shared<Content>(epoch);
        HRESULT hr = c->Resize(from.size_);
        if (FAILED(hr)) return hr;
        hr = from.Read(0, c->mem_.data(), static_cast<size_t>(from.size_));
        if (FAILED(hr)) return hr;
        *out = std::move(c);
        return S_OK;
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
}

// ---- Node and Layer ---------------------------------------------------------

const std::shared_ptr<Node>& ChildList::operator[](size_t i) const
{
    size_t s, b, local;
    Locate(i, &s, &b, &local);
    const Span& span = *spans_[s];
    return span.blocks[b]->items[local - span.starts[b]];
}

// Turns a child's index into its span, its block and its index within the span, not the block;
// callers still subtract span.starts[b]. With spans starting at 0 and 100 and blocks of the second
// at 0 and 25, index 130 gives span 1, local 30, block 1, and so item 5. i must be below the size.
void ChildList::Locate(size_t i, size_t* s, size_t* b, size_t* local) const
{
    *s = static_cast<size_t>(std::upper_bound(starts_.begin(), starts_.end(), i) - starts_.begin()) - 1;
    const Span& span = *spans_[*s];
    *local = i - starts_[*s];
    *b = static_cast<size_t>(std::upper_bound(span.starts.begin(), span.starts.end(), *local) - span.starts.begin()) - 1;
}

// Returns span s ready to be changed, replaced by a copy when it belongs to another epoch. The
// copy still shares its blocks, so OwnBlock must follow before one of them is changed. Other lists
// go on using the old span.
ChildList::Span& ChildList::OwnSpan(size_t s, uint64_t epoch)
{
    if (spans_[s]->epoch != epoch) {
        auto copy = std::make_shared<Span>(*spans_[s]);
        copy->epoch = epoch;
        spans_[s] = std::move(copy);
    }
    // Spans of this epoch were made by this list's owner and are shared with no one.
    return const_cast<Span&>(*spans_[s]);
}

ChildList::Block& ChildList::OwnBlock(Span& span, size_t b, uint64_t epoch)
{
    if (span.blocks[b]->epoch != epoch) {
        auto copy = std::make_shared<Block>(*span.blocks[b]);
        copy->epoch = epoch;
        span.blocks[b] = std::move(copy);
    }
    return const_cast<Block&>(*span.blocks[b]);
}

// Recomputes where the blocks start, from block from onwards. The entries before it must still be
// right, as each is built on the one before.
void ChildList::RestartSpan(Span& span, size_t from)
{
    span.starts.resize(span.blocks.size());
    for (size_t b = from; b < span.blocks.size(); ++b)
        span.starts[b] = b == 0 ? 0 : span.starts[b - 1] + span.blocks[b - 1]->items.size();
}

// Does the same for the spans. It adds up the spans' size fields, so these must be updated first.
void ChildList::Restart(size_t from)
{
    starts_.resize(spans_.size());
    for (size_t s = from; s < spans_.size(); ++s) starts_[s] = s == 0 ? 0 : starts_[s - 1] + spans_[s - 1]->size;
}

// Puts another node in place of child i. The order is not checked: the new node's key must belong
// at this position.
void ChildList::Set(size_t i, std::shared_ptr<Node> node, uint64_t epoch)
{
    size_t s, b, local;
    Locate(i, &s, &b, &local);
    Span& span = OwnSpan(s, epoch);
    OwnBlock(span, b, epoch).items[local - span.starts[b]] = std::move(node);
}

// Puts node before child i, or at the end when i equals the size. The caller supplies the position
// that keeps the keys in order, as Find returns it.
void ChildList::Insert(size_t i, std::shared_ptr<Node> node, uint64_t epoch)
{
    if (spans_.empty()) {
        auto block = std::make_shared<Block>();
        block->epoch = epoch;
        block->items.push_back(std::move(node));
        auto span = std::make_shared<Span>();
        span->epoch = epoch;
        span->blocks.push_back(std::move(block));
        span->starts.assign(1, 0);
        span->size = 1;
        spans_.push_back(std::move(span));
        starts_.assign(1, 0);
        size_ = 1;
        return;
    }
    size_t s, b, local;
    if (i == size_) {
        s = spans_.size() - 1;
        b = spans_[s]->blocks.size() - 1;
        local = spans_[s]->size;
    } else {
        Locate(i, &s, &b, &local);
    }
    Span& span = OwnSpan(s, epoch);
    const ptrdiff_t at = static_cast<ptrdiff_t>(local - span.starts[b]);
    if (span.blocks[b]->epoch != epoch) {
        // A shared block is copied with the new child in place, in one allocation.
        const std::vector<std::shared_ptr<Node>>& from = span.blocks[b]->items;
        auto copy = std::make_shared<Block>();
        copy->epoch = epoch;
        copy->items.reserve(from.size() + 1);
        copy->items.insert(copy->items.end(), from.begin(), from.begin() + at);
        copy->items.push_back(std::move(node));
        copy->items.insert(copy->items.end(), from.begin() + at, from.end());
        span.blocks[b] = std::move(copy);
    } else {
        Block& owned = const_cast<Block&>(*span.blocks[b]);
        owned.items.insert(owned.items.begin() + at, std::move(node));
    }
    Block& block = const_cast<Block&>(*span.blocks[b]);
    ++span.size;
    ++size_;
    // A block that reaches twice kBlock is split into two halves, which bounds the cost of copying
    // a shared block. The same is done below for a span with too many blocks.
    if (block.items.size() >= 2 * kBlock) {
        auto upper = std::make_shared<Block>();
        upper->epoch = epoch;
        upper->items.assign(std::make_move_iterator(block.items.begin() + kBlock),
                            std::make_move_iterator(block.items.end()));
        // Cuts off the pointers left empty by the move.
        block.items.resize(kBlock);
        span.blocks.insert(span.blocks.begin() + static_cast<ptrdiff_t>(b) + 1, std::move(upper));
    }
    RestartSpan(span, b);
    if (span.blocks.size() >= 2 * kSpan) {
        auto upper = std::make_shared<Span>();
        upper->epoch = epoch;
        upper->blocks.assign(std::make_move_iterator(span.blocks.begin() + kSpan),
                             std::make_move_iterator(span.blocks.end()));
        span.blocks.resize(kSpan);
        // Both halves need their starts before their sizes can be taken as the last start plus the
        // length of the last block.
        RestartSpan(span, 0);
        RestartSpan(*upper, 0);
        span.size = span.starts.back() + span.blocks.back()->items.size();
        upper->size = upper->starts.back() + upper->blocks.back()->items.size();
        spans_.insert(spans_.begin() + static_cast<ptrdiff_t>(s) + 1, std::move(upper));
    }
    Restart(s);
}

// Removes child i. Small blocks are not merged, but an empty block or span must go: Find reads the
// last child of those it compares.
void ChildList::Erase(size_t i, uint64_t epoch)
{
    size_t s, b, local;
    Locate(i, &s, &b, &local);
    Span& span = OwnSpan(s, epoch);
    Block& block = OwnBlock(span, b, epoch);
    block.items.erase(block.items.begin() + static_cast<ptrdiff_t>(local - span.starts[b]));
    --span.size;
    --size_;
    if (block.items.empty()) span.blocks.erase(span.blocks.begin() + static_cast<ptrdiff_t>(b));
    RestartSpan(span, b);
    if (span.blocks.empty()) spans_.erase(spans_.begin() + static_cast<ptrdiff_t>(s));
    Restart(s);
}

// Builds the list afresh from nodes, which must already be in key order, and leaves the vector
// empty. Only the last block may be less full: if kBlock were 4, 14 nodes would go into blocks of
// 6, 6 and 2.
void ChildList::TakeFrom(std::vector<std::shared_ptr<Node>>& nodes, uint64_t epoch)
{
    // Filled to one and a half of the least, leaving room before the first splits.
    constexpr size_t kFill = kBlock + kBlock / 2;
    constexpr size_t kSpanFill = kSpan + kSpan / 2;
    spans_.clear();
    size_ = nodes.size();
    std::shared_ptr<Span> span;
    for (size_t k = 0; k < nodes.size(); k += kFill) {
        if (!span || span->blocks.size() == kSpanFill) {
            if (span) {
                RestartSpan(*span, 0);
                spans_.push_back(std::move(span));
            }
            span = std::make_shared<Span>();
            span->epoch = epoch;
        }
        auto block = std::make_shared<Block>();
        block->epoch = epoch;
        size_t end = std::min(nodes.size(), k + kFill);
        block->items.assign(std::make_move_iterator(nodes.begin() + static_cast<ptrdiff_t>(k)),
                            std::make_move_iterator(nodes.begin() + static_cast<ptrdiff_t>(end)));
        span->size += end - k;
        span->blocks.push_back(std::move(block));
    }
    if (span) {
        RestartSpan(*span, 0);
        spans_.push_back(std::move(span));
    }
    nodes.clear();
    Restart(0);
}

std::vector<std::shared_ptr<Node>> ChildList::ToVector() const
{
    std::vector<std::shared_ptr<Node>> out;
    out.reserve(size_);
    for (const auto& span : spans_)
        for (const auto& block : span->blocks) out.insert(out.end(), block->items.begin(), block->items.end());
    return out;
}

// Returns the index of the child with key k, or, with *found false, the index at which it would
// have to be inserted. Among children b, d and f, d gives 1 and found, e gives 2, and a key after
// f gives 3. This relies on the children being sorted by CompareKeys.
size_t Node::Find(const std::u16string& k, bool* found) const
{
    // The first span, then block, whose last child is not below the key, then within it.
    *found = false;
    const auto& spans = children.spans();
    size_t lo = 0, hi = spans.size();
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        if (CompareKeys(spans[mid]->blocks.back()->items.back()->key, k) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == spans.size()) return children.size();
    const ChildList::Span& span = *spans[lo];
    const size_t spanBase = children.start(lo);
    size_t first = 0, last = span.blocks.size();
    while (first < last) {
        size_t mid = first + (last - first) / 2;
        if (CompareKeys(span.blocks[mid]->items.back()->key, k) < 0)
            first = mid + 1;
        else
            last = mid;
    }
    const std::vector<std::shared_ptr<Node>>& items = span.blocks[first]->items;
    const size_t base = spanBase + span.starts[first];
    size_t from = 0, to = items.size();
    while (from < to) {
        size_t mid = from + (to - from) / 2;
        int c = CompareKeys(items[mid]->key, k);
        if (c == 0) {
            *found = true;
            return base + mid;
        }
        if (c < 0)
            from = mid + 1;
        else
            to = mid;
    }
    return base + from;
}

const Node* Node::Child(const std::u16string& k) const
{
    bool found;
    size_t i = Find(k, &found);
    return found ? children[i].get() : nullptr;
}

// Gives a number not used before in this process, on any thread. Starting at 1 keeps 0 free for
// content made by loading.
uint64_t NewEpoch()
{
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1);
}

// Copies the node alone: its children stay shared with the original until ChildList or MutableAt
// copies them for the new epoch.
std::shared_ptr<Node> CloneNode(const Node& n, uint64_t epoch)
{
    auto c = std::make_shared<Node>(n);
    c->epoch = epoch;
    return c;
}

// Copies the node and all those below it, recursing once per level of nesting. Each copy is cut
// loose from the directory entry of its original by setting NOSTREAM.
std::shared_ptr<Node> DeepCopy(const Node& n, uint64_t epoch)
{
    auto c = CloneNode(n, epoch);
    c->entry = NOSTREAM;
    std::vector<std::shared_ptr<Node>> kids = c->children.ToVector();
    for (auto& child : kids) child = DeepCopy(*child, epoch);
    c->children.Assign(std::move(kids), epoch);
    return c;
}

// Follows the first depth names of path from the root; depth 0 is the root itself. Gives null when
// a name is missing. The node may be shared with other layers and must not be changed.
const Node* Layer::At(const KeyPath& path, size_t depth) const
{
    const Node* cur = root.get();
    for (size_t i = 0; cur && i < depth; ++i) cur = cur->Child(path[i]);
    return cur;
}

std::shared_ptr<Node> Layer::Ptr(const KeyPath& path) const
{
    if (path.empty()) return root;
    const Node* parent = At(path, path.size() - 1);
    if (!parent) return nullptr;
    bool found;
    size_t idx = parent->Find(path.back(), &found);
    return found ? parent->children[idx] : nullptr;
}

// Makes the nodes from the root down to depth belong to this layer and returns the last. When the
// root and its child a are already owned, the path a, b clones only b. A missing name gives null,
// though the nodes above it may have been cloned by then.
Node* Layer::MutableAt(const KeyPath& path, size_t depth)
{
    if (!root) return nullptr;
    // Raised on each call, as nodes may be replaced; a node pointer remembered with an older
    // version has to be looked up again.
    ++version;
    if (root->epoch != epoch) root = CloneNode(*root, epoch);
    Node* cur = root.get();
    for (size_t i = 0; i < depth; ++i) {
        bool found;
        size_t idx = cur->Find(path[i], &found);
        if (!found) return nullptr;
        const std::shared_ptr<Node>& slot = cur->children[idx];
        if (slot->epoch != epoch) cur->children.Set(idx, CloneNode(*slot, epoch), epoch);
        // Fetched again because Set may have put the clone into a new block, while slot still
        // refers to the old one.
        cur = cur->children[idx].get();
    }
    return cur;
}

// Puts node where path leads, or makes it the root for an empty path. Its key should equal the one
// replaced, as the slot does not move. Only the root case raises version itself; otherwise
// MutableAt does.
bool Layer::ReplaceAt(const KeyPath& path, std::shared_ptr<Node> node)
{
    if (path.empty()) {
        root = std::move(node);
        ++version;
        return true;
    }
    Node* parent = MutableAt(path, path.size() - 1);
    if (!parent) return false;
    bool found;
    size_t idx = parent->Find(path.back(), &found);
    if (!found) return false;
    parent->children.Set(idx, std::move(node), epoch);
    return true;
}

// Gives content that may be written: a new empty one, a copy when the present one is of another
// epoch or in the file, or else the one already there. stream must be this layer's own node, as
// from MutableAt, since its content pointer is replaced. After a failed copy the old content
// stays.
HRESULT Layer::MutableContent(Node* stream, Content** out)
{
    if (!stream->content) {
        stream->content = std::make_shared<Content>(epoch);
    } else if (stream->content->epoch != epoch || stream->content->inFile()) {
        std::shared_ptr<Content> copy;
        HRESULT hr = Content::Copy(*stream->content, epoch, &copy);
        if (FAILED(hr)) return hr;
        stream->content = std::move(copy);
    }
    *out = stream->content.get();
    return S_OK;
}

}  // namespace cfb
