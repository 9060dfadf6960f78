// The image of one compound file: reads and checks every structure on opening (or, for
// reading only, a large stream's chain when the stream is first used), and
// writes a new tree back by changing only what differs from the last written tree
// (new stream data into free or appended sectors, then the touched table and directory
// sectors and the header).
#pragma once

#include <memory>
#include <unordered_set>
#include <vector>

#include "platform/storage/element.h"

namespace cfb {

class FatOnDemand;

// Storages nest at most this deep (deeper files are refused, deeper creation denied).
constexpr size_t kMaxDepth = 64;

class CfbFile {
public:
    // Reads and checks the file behind data, of fileSize bytes (as fstat gave it just before);
    // every inconsistency gives an error. An image for reading reads the allocation table
    // only where chains lead, and checks the chain of a large stream when it is first used.
    static HRESULT Load(std::shared_ptr<FileData> data, uint64_t fileSize, bool writable,
                        std::unique_ptr<CfbFile>* out);
    // Writes an empty compound file (one root storage) over fd's file.
    static HRESULT WriteEmpty(int fd, uint32_t sectorShift);

    const std::shared_ptr<Node>& root() const { return root_; }
    const std::shared_ptr<FileData>& data() const { return data_; }
    bool writable() const { return writable_; }
    // Reads and checks the rest of the file first; fails (staying read-only) on damage.
    HRESULT SetWritable();

    // Makes the file hold newRoot. Nodes of newRoot that are also in the current tree are
    // known unchanged (nodes are never changed once written).
    HRESULT Commit(const std::shared_ptr<Node>& newRoot);

private:
    CfbFile() = default;
    HRESULT CommitTree(const std::shared_ptr<Node>& newRoot);
    HRESULT LoadAll(uint64_t fileSize, bool writable);
    // What writing needs beyond reading: the whole allocation table, every chain checked
    // against the others, the free sectors.
    HRESULT Complete();
    // The sectors, in order, into out (a sector's size each).
    HRESULT ReadSectors(const std::vector<uint32_t>& sectors, uint8_t* out) const;
    // A FAT or mini FAT from its sectors; table has room for them.
    HRESULT ReadTable(const std::vector<uint32_t>& sectors, std::vector<uint32_t>& table) const;
    HRESULT BuildTree();
    // dir_ from the directory's bytes, with keys and the fixes loading found.
    void DecodeDirectory(const uint8_t* bytes);

    // Allocation.
    void DrainUnpinned();
    uint32_t AppendSector();
    uint32_t AllocSector();
    uint32_t AllocMiniSector();
    void SetFat(uint32_t sector, uint32_t value);
    void SetMiniFat(uint32_t sector, uint32_t value);
    void FreeChain(Content& c);
    void Rechain(Content& c);
    uint32_t AllocEntry();

    // Directory red-black trees (left-leaning), over entry indexes.
    bool IsRed(uint32_t e) const;
    void SetLeft(uint32_t e, uint32_t v);
    void SetRight(uint32_t e, uint32_t v);
    void SetColor(uint32_t e, uint8_t c);
    void SetChild(uint32_t e, uint32_t v);
    void FlipColors(uint32_t h);
    uint32_t RotateLeft(uint32_t h);
    uint32_t RotateRight(uint32_t h);
    uint32_t Balance(uint32_t h);
    uint32_t MoveRedLeft(uint32_t h);
    uint32_t MoveRedRight(uint32_t h);
    uint32_t Insert(uint32_t h, uint32_t e);
    uint32_t DeleteMin(uint32_t h);
    uint32_t Delete(uint32_t h, uint32_t e);
    void TreeInsert(uint32_t storage, uint32_t e);
    void TreeDelete(uint32_t storage, uint32_t e);
    bool TreeValid(uint32_t storage);
    int CheckSubtree(uint32_t h, int depth, int maxDepth, const EntryName* lo, const EntryName* hi) const;

    HRESULT WriteContent(Node* n, std::unordered_set<const Content*>& claimed);
    HRESULT WriteDirty();
    // Writes of a commit; those past the end the file had when it began are gathered and
    // written in large pieces (a file written in small pieces sits in the page cache in
    // small pages, which read back slower), those before it kept until the flush, which
    // writes pieces that lie side by side at once.
    HRESULT Put(uint64_t offset, const uint8_t* p, size_t len);
    HRESULT FlushTail();
    void MarkDir(uint32_t e);

public:
    // Exposed for the structure checks of the tests.
    uint32_t SectorCount() const { return numSectors_; }
    const std::vector<uint32_t>& Fat() const { return fat_; }
    const std::vector<DirEntry>& Directory() const { return dir_; }

private:
    std::shared_ptr<FileData> data_;
    bool writable_ = false;
    bool broken_ = false;  // a commit failed half-way; the image no longer matches the file
    Header header_;
    uint32_t shift_ = 9;
    uint32_t ss_ = 512;
    uint32_t numSectors_ = 0;  // sectors that exist (or will, once written)

    std::vector<uint32_t> fat_;
    std::vector<uint32_t> fatSectors_;    // where each FAT sector lives
    std::vector<uint32_t> difatSectors_;  // DIFAT sectors after the header's 109 entries
    std::vector<uint32_t> miniFat_;
    std::vector<uint32_t> miniFatSectors_;
    uint32_t miniSectorCount_ = 0;  // mini sectors in use by the mini stream
    std::vector<DirEntry> dir_;  // once writable
    std::vector<uint32_t> dirSectors_;
    std::vector<uint8_t> reached_;  // directory entries that belong to the tree

    std::vector<uint32_t> freeSectors_, freeMini_, freeEntries_;
    std::vector<int8_t> treeState_;  // per storage entry: -1 unknown, 0 not left-leaning, 1 valid

    std::unordered_set<uint32_t> dirtyFat_, dirtyMiniFat_, dirtyDir_, dirtyDifat_;
    // The gathered bytes, from tailBase_ on; below tailBase_ writes go straight to the file.
    uint64_t tailBase_ = 0;
    std::vector<uint8_t> tail_;
    // Writes below tailBase_ not made yet, their bytes in pendingBytes_ from at on.
    struct Pending {
        uint64_t offset;
        size_t len;
        size_t at;
    };
    std::vector<Pending> pending_;
    std::vector<uint8_t> pendingBytes_;
    bool dirtyHeader_ = false;
    // The file's size as this image last knew it (loaded, or written up to), and the header
    // as last read or written: a commit writes the header only when it changed.
    uint64_t fileSize_ = 0;
    uint8_t writtenHeader_[kHeaderSize] = {};

    std::shared_ptr<Node> root_;
    std::vector<Node*> entryNode_;
    // The allocation table as read so far, until Complete.
    std::shared_ptr<FatOnDemand> table_;
};

}  // namespace cfb
