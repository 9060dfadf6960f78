#include "platform/storage/cfbfile.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace cfb {

namespace {

constexpr uint32_t kMaxRunBytes = 1u << 20;
// Gathered bytes up to this much keep their memory from one commit to the next.
constexpr size_t kKeptTailBytes = 64 * 1024;
constexpr int kMaxTreeHeight = 128;  // a red-black tree of 2^32 entries is at most 64 high

const char16_t kRootName[] = u"Root Entry";

}  // namespace

// ---- Loading ----------------------------------------------------------------

HRESULT CfbFile::Load(std::shared_ptr<FileData> data, uint64_t fileSize, bool writable, std::unique_ptr<CfbFile>* out)
{
    std::unique_ptr<CfbFile> f(new CfbFile);
    f->data_ = std::move(data);
    try {
        HRESULT hr = f->LoadAll(fileSize, writable);
        if (FAILED(hr)) return hr;
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
    *out = std::move(f);
    return S_OK;
}

// The allocation table of a loaded file, read a sector at a time where chains lead, and
// which sectors belong to a chain already (each belongs to one chain only, which also ends
// every loop).
class FatOnDemand : public ChainSource {
public:
    FatOnDemand(std::shared_ptr<FileData> data, std::vector<uint32_t> fatSectors, uint32_t shift, uint32_t numSectors)
        : data_(std::move(data)),
          fatSectors_(std::move(fatSectors)),
          shift_(shift),
          perSector_((1u << shift) / 4),
          numSectors_(numSectors),
          entries_(new uint32_t[fatSectors_.size() * perSector_]),  // filled as read
          loaded_(fatSectors_.size(), 0),
          peeked_(fatSectors_.size(), 0),
          claimed_((static_cast<size_t>(numSectors) + 63) / 64, 0)
    {
    }

    const std::shared_ptr<FileData>& file() const override { return data_; }
    size_t size() const { return fatSectors_.size() * perSector_; }
    const uint32_t* entries() const { return entries_.get(); }
    bool Claimed(uint32_t s) const { return (claimed_[s / 64] >> (s % 64)) & 1; }
    // False when the sector does not exist or belongs to a chain already.
    bool Claim(uint32_t s)
    {
        if (s >= numSectors_ || Claimed(s)) return false;
        claimed_[s / 64] |= uint64_t{1} << (s % 64);
        return true;
    }

    // A chain of the tables or the directory.
    HRESULT Chain(uint32_t start, std::vector<uint32_t>& chain)
    {
        std::lock_guard<std::mutex> hold(lock_);
        chain.clear();
        for (uint32_t cur = start; cur != ENDOFCHAIN;) {
            if (!Claim(cur)) return STG_E_DOCFILECORRUPT;
            chain.push_back(cur);
            HRESULT hr = Peek(cur, &cur);
            if (FAILED(hr)) return hr;
        }
        return S_OK;
    }

    HRESULT Resolve(uint32_t start, uint64_t size, SectorRuns& runs) override
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (!entries_) return E_UNEXPECTED;  // cleared: every chain was found before
        uint32_t first = start, count = 0;  // the run being gathered (the first sector joins it)
        for (uint32_t cur = start; cur != ENDOFCHAIN;) {
            if (!Claim(cur)) return STG_E_DOCFILECORRUPT;
            if (cur - first == count) {
                ++count;
            } else {
                runs.AddRun(first, count);
                first = cur;
                count = 1;
            }
            HRESULT hr = Next(cur, &cur);
            if (FAILED(hr)) return hr;
        }
        if (count > 0) runs.AddRun(first, count);
        if ((static_cast<uint64_t>(runs.size()) << shift_) < size) return STG_E_DOCFILECORRUPT;
        return S_OK;
    }

    // Every sector of the table not read yet; consecutive ones in one call.
    HRESULT LoadEverything()
    {
        std::lock_guard<std::mutex> hold(lock_);
        const size_t maxRun = kMaxRunBytes >> shift_;
        for (size_t k = 0; k < fatSectors_.size();) {
            if (loaded_[k]) {
                ++k;
                continue;
            }
            size_t j = k + 1;
            while (j < fatSectors_.size() && j - k < maxRun && !loaded_[j] && fatSectors_[j] == fatSectors_[j - 1] + 1)
                ++j;
            HRESULT hr = Load(k, j);
            if (FAILED(hr)) return hr;
            k = j;
        }
        return S_OK;
    }

    // Gives the memory back once every chain is found (the loaded nodes keep this object).
    void Clear()
    {
        std::lock_guard<std::mutex> hold(lock_);
        entries_.reset();
        std::vector<uint8_t>().swap(loaded_);
        std::vector<uint8_t>().swap(peeked_);
        std::vector<uint64_t>().swap(claimed_);
    }

private:
    // Table sectors [k, end), which lie one after another in the file.
    HRESULT Load(size_t k, size_t end)
    {
        uint32_t* out = &entries_[k * perSector_];
        HRESULT hr = data_->ReadAt(data_->SectorOffset(fatSectors_[k]), out, (end - k) << shift_);
        if (FAILED(hr)) return hr;
#if __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
        for (size_t i = 0; i < (end - k) * perSector_; ++i) out[i] = Get32(reinterpret_cast<const uint8_t*>(&out[i]));
#endif
        for (size_t i = k; i < end; ++i) loaded_[i] = 1;
        return S_OK;
    }

    // The entry alone the first time a chain meets its table sector (a chain of the tables
    // or the directory meets most table sectors once, for one entry); the whole sector the
    // second time (the directory or mini stream of a library of many items meets each
    // sector for many entries).
    HRESULT Peek(uint32_t s, uint32_t* next)
    {
        const size_t k = s / perSector_;  // s < numSectors_, which the table covers
        if (!loaded_[k] && peeked_[k]) {
            HRESULT hr = Load(k, k + 1);
            if (FAILED(hr)) return hr;
        }
        if (loaded_[k]) {
            *next = entries_[s];
            return S_OK;
        }
        peeked_[k] = 1;
        uint8_t entry[4];
        HRESULT hr = data_->ReadAt(data_->SectorOffset(fatSectors_[k]) + 4 * (s % perSector_), entry, sizeof entry);
        if (FAILED(hr)) return hr;
        *next = Get32(entry);
        return S_OK;
    }

    HRESULT Next(uint32_t s, uint32_t* next)
    {
        const size_t k = s / perSector_;  // s < numSectors_, which the table covers
        if (!loaded_[k]) {
            HRESULT hr = Load(k, k + 1);
            if (FAILED(hr)) return hr;
        }
        *next = entries_[s];
        return S_OK;
    }

    std::shared_ptr<FileData> data_;
    const std::vector<uint32_t> fatSectors_;
    const uint32_t shift_, perSector_, numSectors_;
    std::unique_ptr<uint32_t[]> entries_;
    std::vector<uint8_t> loaded_;
    std::vector<uint8_t> peeked_;  // table sectors an entry was read from alone
    std::vector<uint64_t> claimed_;  // a bit per sector
    std::mutex lock_;
};

HRESULT CfbFile::ReadSectors(const std::vector<uint32_t>& sectors, uint8_t* out) const
{
    // Consecutive sectors (a table written in one piece) are read in one call.
    const size_t maxRun = kMaxRunBytes >> shift_;
    for (size_t i = 0; i < sectors.size();) {
        size_t j = i + 1;
        while (j < sectors.size() && j - i < maxRun && sectors[j] == sectors[j - 1] + 1) ++j;
        HRESULT hr = data_->ReadAt(data_->SectorOffset(sectors[i]), out + (i << shift_), (j - i) << shift_);
        if (FAILED(hr)) return hr;
        i = j;
    }
    return S_OK;
}

HRESULT CfbFile::ReadTable(const std::vector<uint32_t>& sectors, std::vector<uint32_t>& table) const
{
    // The entries are little-endian 32-bit words, as the table holds them.
    HRESULT hr = ReadSectors(sectors, reinterpret_cast<uint8_t*>(table.data()));
    if (FAILED(hr)) return hr;
#if __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
    for (uint32_t& v : table) v = Get32(reinterpret_cast<const uint8_t*>(&v));
#endif
    return S_OK;
}

HRESULT CfbFile::LoadAll(uint64_t fileSize, bool writable)
{
    writable_ = writable;
    // Contents that outlived the last image over this file keep their sectors, whatever
    // this image's tables say.
    data_->PinAllContents();
    if (fileSize < kHeaderSize) return STG_E_FILEALREADYEXISTS;

    uint8_t hb[kHeaderSize];
    HRESULT hr = data_->ReadAt(0, hb, sizeof hb);
    if (FAILED(hr)) return hr;
    if (!DecodeHeader(hb, header_)) return STG_E_FILEALREADYEXISTS;
    std::memcpy(writtenHeader_, hb, sizeof hb);
    fileSize_ = fileSize;
    bool v3 = header_.majorVersion == 3 && header_.sectorShift == 9;
    bool v4 = header_.majorVersion == 4 && header_.sectorShift == 12;
    if ((!v3 && !v4) || header_.miniSectorShift != kMiniSectorShift || header_.miniStreamCutoff != kMiniStreamCutoff)
        return STG_E_INVALIDHEADER;
    if (data_->sectorShift() == 0) data_->SetSectorShift(header_.sectorShift);
    if (data_->sectorShift() != header_.sectorShift) return STG_E_DOCFILECORRUPT;
    shift_ = header_.sectorShift;
    ss_ = 1u << shift_;
    const uint32_t perSector = ss_ / 4;

    uint64_t n = fileSize > ss_ ? (fileSize - ss_ + ss_ - 1) / ss_ : 0;
    if (n > MAXREGSECT) n = MAXREGSECT;
    numSectors_ = static_cast<uint32_t>(n);

    // Counts beyond what the file can hold are refused before anything is allocated.
    if (header_.numFatSectors == 0 || header_.numFatSectors > numSectors_ || header_.numDifatSectors > numSectors_ ||
        header_.numMiniFatSectors > numSectors_)
        return STG_E_DOCFILECORRUPT;
    // Sectors the FAT cannot describe do not exist; the table's own sectors must.
    const uint32_t numFat = header_.numFatSectors;
    if (numSectors_ > static_cast<uint64_t>(numFat) * perSector)
        numSectors_ = static_cast<uint32_t>(static_cast<uint64_t>(numFat) * perSector);

    std::vector<uint8_t> buf(ss_);

    // FAT sector locations: the header's 109, then the DIFAT chain.
    fatSectors_.clear();
    for (uint32_t i = 0; i < numFat && i < kHeaderDifatCount; ++i) {
        if (header_.difat[i] >= numSectors_) return STG_E_DOCFILECORRUPT;
        fatSectors_.push_back(header_.difat[i]);
    }
    uint32_t next = header_.firstDifatSector;
    // Each DIFAT sector adds locations, so this ends; a sector met twice is refused below.
    while (fatSectors_.size() < numFat) {
        if (next >= numSectors_) return STG_E_DOCFILECORRUPT;
        difatSectors_.push_back(next);
        hr = data_->ReadAt(data_->SectorOffset(next), buf.data(), ss_);
        if (FAILED(hr)) return hr;
        for (uint32_t j = 0; j + 1 < perSector && fatSectors_.size() < numFat; ++j) {
            uint32_t s = Get32(&buf[4 * j]);
            if (s >= numSectors_) return STG_E_DOCFILECORRUPT;
            fatSectors_.push_back(s);
        }
        next = Get32(&buf[4 * (perSector - 1)]);
    }
    table_ = std::make_shared<FatOnDemand>(data_, fatSectors_, shift_, numSectors_);
    FatOnDemand& table = *table_;
    for (uint32_t s : difatSectors_)
        if (!table.Claim(s)) return STG_E_DOCFILECORRUPT;
    for (uint32_t s : fatSectors_)
        if (!table.Claim(s)) return STG_E_DOCFILECORRUPT;

    // Directory.
    hr = table.Chain(header_.firstDirSector, dirSectors_);
    if (FAILED(hr)) return hr;
    if (dirSectors_.empty()) return STG_E_DOCFILECORRUPT;
    // Its entries are decoded as the tree reaches them; only an image for writing keeps
    // them all (dir_, made by Complete).
    const size_t entries = dirSectors_.size() * (ss_ / kDirEntrySize);
    std::unique_ptr<uint8_t[]> dirBytes(new uint8_t[dirSectors_.size() << shift_]);
    hr = ReadSectors(dirSectors_, dirBytes.get());
    if (FAILED(hr)) return hr;
    auto raw = [&](uint32_t e) { return &dirBytes[static_cast<size_t>(e) * kDirEntrySize]; };

    // Mini FAT.
    if (header_.firstMiniFatSector != ENDOFCHAIN && header_.firstMiniFatSector != FREESECT) {
        hr = table.Chain(header_.firstMiniFatSector, miniFatSectors_);
        if (FAILED(hr)) return hr;
    }
    miniFat_.resize(miniFatSectors_.size() * perSector);
    hr = ReadTable(miniFatSectors_, miniFat_);
    if (FAILED(hr)) return hr;

    // Root entry and the mini stream.
    DirEntry rootEntry;
    if (!DecodeDirEntry(raw(0), rootEntry)) rootEntry.name = kRootName;
    if (rootEntry.type != kTypeRoot) return STG_E_DOCFILECORRUPT;
    uint64_t rootSize = v3 ? (rootEntry.size & 0xFFFFFFFFull) : rootEntry.size;
    std::vector<uint32_t> container;
    if (rootSize > 0) {
        hr = table.Chain(rootEntry.start, container);
        if (FAILED(hr)) return hr;
        if (static_cast<uint64_t>(container.size()) * ss_ < rootSize) return STG_E_DOCFILECORRUPT;
    }
    uint64_t miniCount = (rootSize + kMiniSectorSize - 1) / kMiniSectorSize;
    miniSectorCount_ = static_cast<uint32_t>(std::min<uint64_t>(miniCount, miniFat_.size()));
    data_->miniContainer = container;

    // The tree of storages and streams.
    reached_.assign(entries, 0);
    reached_[0] = 1;
    entryNode_.assign(entries, nullptr);
    treeState_.assign(entries, -1);
    std::vector<uint8_t> miniClaimed(miniSectorCount_, 0);

    // The nodes and contents made here share a few blocks of memory.
    struct ArenaHold {
        LoadArena* arena = new LoadArena;
        ~ArenaHold() { arena->Done(); }
    } hold;
    LoadArena* const arena = hold.arena;
    arena->Keep(table_);
    const ArenaAllocator<Node> nodeAlloc(arena);

    root_ = std::allocate_shared<Node>(nodeAlloc);
    root_->name = rootEntry.name;
    MakeKey(root_->name, root_->key);
    root_->type = kTypeRoot;
    root_->clsid = rootEntry.clsid;
    root_->stateBits = rootEntry.stateBits;
    root_->ctime = rootEntry.ctime;
    root_->mtime = rootEntry.mtime;
    root_->entry = 0;
    entryNode_[0] = root_.get();

    struct Work {
        uint32_t entry;
        Node* node;
        size_t depth;
    };
    std::vector<Work> work{{0, root_.get(), 0}};
    std::vector<uint32_t> pending;
    std::vector<std::shared_ptr<Node>> kids;
    DirEntry d;
    while (!work.empty()) {
        Work w = work.back();
        work.pop_back();
        // The siblings in order (left subtree, entry, right subtree), so that a sound tree
        // gives them sorted.
        pending.clear();
        uint32_t next = Get32(raw(w.entry) + kDirChildAt);
        while (next != NOSTREAM || !pending.empty()) {
            for (; next != NOSTREAM; next = Get32(raw(next) + kDirLeftAt)) {
                // An entry reached twice is a cycle or a shared subtree.
                if (next >= entries || reached_[next]) return STG_E_DOCFILECORRUPT;
                reached_[next] = 1;
                pending.push_back(next);
            }
            uint32_t e = pending.back();
            pending.pop_back();
            DecodeDirFields(raw(e), d);
            next = d.right;
            if (d.type != kTypeStorage && d.type != kTypeStream) return STG_E_DOCFILECORRUPT;
            auto node = std::allocate_shared<Node>(nodeAlloc);
            if (!DecodeDirNameAndKey(raw(e), node->name, node->key)) return STG_E_DOCFILECORRUPT;
            node->type = d.type;
            node->entry = e;
            if (d.type == kTypeStorage) {
                if (w.depth + 1 > kMaxDepth) return STG_E_DOCFILECORRUPT;
                node->clsid = d.clsid;
                node->stateBits = d.stateBits;
                node->ctime = d.ctime;
                node->mtime = d.mtime;
                work.push_back({e, node.get(), w.depth + 1});
            } else {
                // (dir_ gets the same size when it is made: DecodeDirectory.)
                const uint64_t size = v3 ? (d.size & 0xFFFFFFFFull) : d.size;
                if (size == 0) {
                    node->content = std::allocate_shared<Content>(ArenaAllocator<Content>(arena), 0);
                } else if (size < kMiniStreamCutoff) {
                    SectorRuns runs;
                    uint32_t cur = d.start;
                    while (cur != ENDOFCHAIN) {
                        if (cur >= miniSectorCount_ || miniClaimed[cur]) return STG_E_DOCFILECORRUPT;
                        miniClaimed[cur] = 1;
                        runs.Add(cur);
                        cur = miniFat_[cur];
                    }
                    if (static_cast<uint64_t>(runs.size()) * kMiniSectorSize < size) return STG_E_DOCFILECORRUPT;
                    std::shared_ptr<Content> c = Content::InFile(data_, true, std::move(runs), size, arena);
                    c->chained = true;
                    c->ownerEntry = e;
                    node->content = std::move(c);
                } else {
                    node->content.Defer(table_.get(), d.start, size, e);
                }
            }
            entryNode_[e] = node.get();
            kids.push_back(std::move(node));
        }
        bool sorted = true;
        for (size_t i = 1; i < kids.size() && sorted; ++i)
            if (CompareKeys(kids[i - 1]->key, kids[i]->key) >= 0) sorted = false;
        if (!sorted) {
            std::sort(kids.begin(), kids.end(), [](const std::shared_ptr<Node>& a, const std::shared_ptr<Node>& b) {
                return CompareKeys(a->key, b->key) < 0;
            });
            for (size_t i = 1; i < kids.size(); ++i)
                if (CompareKeys(kids[i - 1]->key, kids[i]->key) == 0) return STG_E_DOCFILECORRUPT;
        }
        w.node->children.TakeFrom(kids, w.node->epoch);
    }

    // What is free: mini sectors and entries nothing reaches (sectors once complete).
    for (uint32_t m = miniSectorCount_; m-- > 0;)
        if (miniFat_[m] == FREESECT && !miniClaimed[m]) freeMini_.push_back(m);
    for (size_t e = entries; e-- > 1;)
        if (!reached_[e]) freeEntries_.push_back(static_cast<uint32_t>(e));
    if (!writable) return S_OK;
    DecodeDirectory(dirBytes.get());
    return Complete();
}

void CfbFile::DecodeDirectory(const uint8_t* bytes)
{
    const bool v3 = header_.majorVersion == 3;
    dir_.assign(dirSectors_.size() * (ss_ / kDirEntrySize), DirEntry());
    for (size_t e = 0; e < dir_.size(); ++e) {
        DirEntry& d = dir_[e];
        if (!DecodeDirEntry(bytes + e * kDirEntrySize, d) && e == 0) d.name = kRootName;
        MakeKey(d.name, d.key);
        // A version 3 stream's size has no high half; cleared by the next commit.
        if (v3 && reached_[e] && d.type == kTypeStream && (d.size >> 32) != 0) {
            d.size &= 0xFFFFFFFFull;
            MarkDir(static_cast<uint32_t>(e));
        }
    }
}

HRESULT CfbFile::Complete()
{
    if (!table_) return S_OK;
    if (dir_.empty()) {
        std::unique_ptr<uint8_t[]> bytes(new uint8_t[dirSectors_.size() << shift_]);
        HRESULT hr = ReadSectors(dirSectors_, bytes.get());
        if (FAILED(hr)) return hr;
        DecodeDirectory(bytes.get());
    }
    FatOnDemand& table = *table_;
    HRESULT hr = table.LoadEverything();
    if (FAILED(hr)) return hr;
    // Every stream's chain, which also checks it against all the others.
    std::vector<const Node*> work{root_.get()};
    while (!work.empty()) {
        const Node* n = work.back();
        work.pop_back();
        if (n->isStorage()) {
            for (const auto& child : n->children) work.push_back(child.get());
        } else if (n->content) {
            hr = n->content->Locate();
            if (FAILED(hr)) return hr;
        }
    }
    fat_.assign(table.entries(), table.entries() + table.size());
    // Mark the table's own sectors as such (some writers leave them free, which would
    // let an allocation overwrite them).
    for (uint32_t s : fatSectors_) SetFat(s, FATSECT);
    for (uint32_t s : difatSectors_) SetFat(s, DIFSECT);
    freeSectors_.clear();
    for (uint32_t s = numSectors_; s-- > 0;)
        if (fat_[s] == FREESECT && !table.Claimed(s)) freeSectors_.push_back(s);
    table.Clear();
    table_.reset();
    return S_OK;
}

HRESULT CfbFile::SetWritable()
{
    try {
        HRESULT hr = Complete();
        if (FAILED(hr)) return hr;
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
    writable_ = true;
    return S_OK;
}

HRESULT CfbFile::WriteEmpty(int fd, uint32_t sectorShift)
{
    const uint32_t ss = 1u << sectorShift;
    Header h;
    h.majorVersion = sectorShift == 12 ? 4 : 3;
    h.sectorShift = static_cast<uint16_t>(sectorShift);
    h.numFatSectors = 1;
    h.firstDirSector = 1;
    h.numDirSectors = sectorShift == 12 ? 1 : 0;
    h.difat[0] = 0;
    std::vector<uint8_t> image(3 * static_cast<size_t>(ss), 0);
    EncodeHeader(h, image.data());
    uint8_t* fat = &image[ss];
    for (uint32_t i = 0; i < ss / 4; ++i) Put32(fat + 4 * i, FREESECT);
    Put32(fat, FATSECT);
    Put32(fat + 4, ENDOFCHAIN);
    uint8_t* dir = &image[2 * static_cast<size_t>(ss)];
    DirEntry root;
    root.name = kRootName;
    root.type = kTypeRoot;
    root.color = kBlack;
    root.start = ENDOFCHAIN;
    EncodeDirEntry(root, dir);
    for (uint32_t i = 1; i < ss / kDirEntrySize; ++i) EncodeDirEntry(DirEntry(), dir + i * kDirEntrySize);
    if (::ftruncate(fd, 0) != 0) return STG_E_WRITEFAULT;
    size_t done = 0;
    while (done < image.size()) {
        ssize_t n = ::pwrite(fd, image.data() + done, image.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return STG_E_WRITEFAULT;
        done += static_cast<size_t>(n);
    }
    return S_OK;
}

// ---- Allocation -------------------------------------------------------------

void CfbFile::SetFat(uint32_t sector, uint32_t value)
{
    if (fat_[sector] != value) {
        fat_[sector] = value;
        dirtyFat_.insert(sector / (ss_ / 4));
    }
}

void CfbFile::SetMiniFat(uint32_t sector, uint32_t value)
{
    if (miniFat_[sector] != value) {
        miniFat_[sector] = value;
        dirtyMiniFat_.insert(sector / (ss_ / 4));
    }
}

void CfbFile::DrainUnpinned()
{
    for (uint32_t s : data_->TakeUnpinned(false))
        if (s < numSectors_ && fat_[s] == FREESECT) freeSectors_.push_back(s);
    for (uint32_t m : data_->TakeUnpinned(true))
        if (m < miniSectorCount_ && miniFat_[m] == FREESECT) freeMini_.push_back(m);
}

uint32_t CfbFile::AppendSector()
{
    const uint32_t perSector = ss_ / 4;
    uint32_t s = numSectors_++;
    std::vector<uint32_t> newFat, newDifat;
    while (fat_.size() < numSectors_) {
        uint32_t f = numSectors_++;
        fatSectors_.push_back(f);
        newFat.push_back(f);
        fat_.resize(fat_.size() + perSector, FREESECT);
        dirtyFat_.insert(static_cast<uint32_t>(fatSectors_.size() - 1));
        if (fatSectors_.size() > kHeaderDifatCount) {
            size_t k = fatSectors_.size() - kHeaderDifatCount - 1;
            size_t per = perSector - 1;
            if (k / per >= difatSectors_.size()) {
                uint32_t d = numSectors_++;
                difatSectors_.push_back(d);
                newDifat.push_back(d);
                if (difatSectors_.size() > 1) dirtyDifat_.insert(static_cast<uint32_t>(difatSectors_.size() - 2));
            }
            dirtyDifat_.insert(static_cast<uint32_t>(k / per));
        }
        dirtyHeader_ = true;
    }
    for (uint32_t f : newFat) SetFat(f, FATSECT);
    for (uint32_t d : newDifat) SetFat(d, DIFSECT);
    return s;
}

uint32_t CfbFile::AllocSector()
{
    while (!freeSectors_.empty()) {
        uint32_t s = freeSectors_.back();
        freeSectors_.pop_back();
        if (s < numSectors_ && fat_[s] == FREESECT && !data_->IsPinned(s, false)) {
            SetFat(s, ENDOFCHAIN);
            return s;
        }
    }
    uint32_t s = AppendSector();
    fat_[s] = FREESECT;
    SetFat(s, ENDOFCHAIN);
    return s;
}

uint32_t CfbFile::AllocMiniSector()
{
    while (!freeMini_.empty()) {
        uint32_t m = freeMini_.back();
        freeMini_.pop_back();
        if (m < miniSectorCount_ && miniFat_[m] == FREESECT && !data_->IsPinned(m, true)) {
            SetMiniFat(m, ENDOFCHAIN);
            return m;
        }
    }
    uint32_t m = miniSectorCount_++;
    while (miniFat_.size() <= m) {
        uint32_t s = AllocSector();
        if (!miniFatSectors_.empty()) SetFat(miniFatSectors_.back(), s);
        miniFatSectors_.push_back(s);
        miniFat_.resize(miniFat_.size() + ss_ / 4, FREESECT);
        dirtyMiniFat_.insert(static_cast<uint32_t>(miniFatSectors_.size() - 1));
        dirtyHeader_ = true;
    }
    std::vector<uint32_t>& container = data_->miniContainer;
    while (static_cast<uint64_t>(container.size()) * ss_ < (static_cast<uint64_t>(m) + 1) * kMiniSectorSize) {
        uint32_t s = AllocSector();
        if (!container.empty()) SetFat(container.back(), s);
        container.push_back(s);
    }
    miniFat_[m] = FREESECT;
    SetMiniFat(m, ENDOFCHAIN);
    return m;
}

void CfbFile::FreeChain(Content& c)
{
    // From here on only the pins keep the sectors from reuse while the content lives.
    c.PinSectors();
    c.sectors().ForEach([&](uint32_t s) {
        if (c.mini()) {
            if (s < miniFat_.size()) SetMiniFat(s, FREESECT);
            if (!data_->IsPinned(s, true)) freeMini_.push_back(s);
        } else {
            if (s < fat_.size()) SetFat(s, FREESECT);
            if (!data_->IsPinned(s, false)) freeSectors_.push_back(s);
        }
    });
    c.chained = false;
    c.ownerEntry = NOSTREAM;
}

void CfbFile::Rechain(Content& c)
{
    auto link = [&](uint32_t s, uint32_t next) {
        if (c.mini())
            SetMiniFat(s, next);
        else
            SetFat(s, next);
    };
    bool any = false;
    uint32_t prev = 0;
    c.sectors().ForEach([&](uint32_t s) {
        if (any) link(prev, s);
        prev = s;
        any = true;
    });
    if (any) link(prev, ENDOFCHAIN);
    c.chained = true;
}

uint32_t CfbFile::AllocEntry()
{
    while (!freeEntries_.empty()) {
        uint32_t e = freeEntries_.back();
        freeEntries_.pop_back();
        if (e < dir_.size() && !entryNode_[e]) return e;
    }
    const uint32_t per = ss_ / kDirEntrySize;
    uint32_t s = AllocSector();
    SetFat(dirSectors_.back(), s);
    dirSectors_.push_back(s);
    uint32_t first = static_cast<uint32_t>(dir_.size());
    DirEntry blank;
    blank.color = kRed;  // unused entries are all zero but for their links
    dir_.resize(dir_.size() + per, blank);
    entryNode_.resize(dir_.size(), nullptr);
    treeState_.resize(dir_.size(), -1);
    for (uint32_t e = first + per - 1; e > first; --e) freeEntries_.push_back(e);
    MarkDir(first);
    dirtyHeader_ = true;
    return first;
}

void CfbFile::MarkDir(uint32_t e) { dirtyDir_.insert(e / (ss_ / kDirEntrySize)); }

// ---- Directory trees --------------------------------------------------------

bool CfbFile::IsRed(uint32_t e) const { return e != NOSTREAM && dir_[e].color == kRed; }

void CfbFile::SetLeft(uint32_t e, uint32_t v)
{
    if (dir_[e].left != v) {
        dir_[e].left = v;
        MarkDir(e);
    }
}

void CfbFile::SetRight(uint32_t e, uint32_t v)
{
    if (dir_[e].right != v) {
        dir_[e].right = v;
        MarkDir(e);
    }
}

void CfbFile::SetColor(uint32_t e, uint8_t c)
{
    if (e != NOSTREAM && dir_[e].color != c) {
        dir_[e].color = c;
        MarkDir(e);
    }
}

void CfbFile::SetChild(uint32_t e, uint32_t v)
{
    if (dir_[e].child != v) {
        dir_[e].child = v;
        MarkDir(e);
    }
}

void CfbFile::FlipColors(uint32_t h)
{
    SetColor(h, IsRed(h) ? kBlack : kRed);
    uint32_t l = dir_[h].left, r = dir_[h].right;
    if (l != NOSTREAM) SetColor(l, IsRed(l) ? kBlack : kRed);
    if (r != NOSTREAM) SetColor(r, IsRed(r) ? kBlack : kRed);
}

uint32_t CfbFile::RotateLeft(uint32_t h)
{
    uint32_t x = dir_[h].right;
    SetRight(h, dir_[x].left);
    SetLeft(x, h);
    SetColor(x, dir_[h].color);
    SetColor(h, kRed);
    return x;
}

uint32_t CfbFile::RotateRight(uint32_t h)
{
    uint32_t x = dir_[h].left;
    SetLeft(h, dir_[x].right);
    SetRight(x, h);
    SetColor(x, dir_[h].color);
    SetColor(h, kRed);
    return x;
}

uint32_t CfbFile::Balance(uint32_t h)
{
    if (IsRed(dir_[h].right) && !IsRed(dir_[h].left)) h = RotateLeft(h);
    if (IsRed(dir_[h].left) && IsRed(dir_[dir_[h].left].left)) h = RotateRight(h);
    if (IsRed(dir_[h].left) && IsRed(dir_[h].right)) FlipColors(h);
    return h;
}

uint32_t CfbFile::MoveRedLeft(uint32_t h)
{
    FlipColors(h);
    uint32_t r = dir_[h].right;
    if (r != NOSTREAM && IsRed(dir_[r].left)) {
        SetRight(h, RotateRight(r));
        h = RotateLeft(h);
        FlipColors(h);
    }
    return h;
}

uint32_t CfbFile::MoveRedRight(uint32_t h)
{
    FlipColors(h);
    uint32_t l = dir_[h].left;
    if (l != NOSTREAM && IsRed(dir_[l].left)) {
        h = RotateRight(h);
        FlipColors(h);
    }
    return h;
}

uint32_t CfbFile::Insert(uint32_t h, uint32_t e)
{
    if (h == NOSTREAM) return e;
    if (CompareKeys(dir_[e].key, dir_[h].key) < 0)
        SetLeft(h, Insert(dir_[h].left, e));
    else
        SetRight(h, Insert(dir_[h].right, e));
    return Balance(h);
}

uint32_t CfbFile::DeleteMin(uint32_t h)
{
    if (dir_[h].left == NOSTREAM) return NOSTREAM;
    uint32_t l = dir_[h].left;
    if (!IsRed(l) && !IsRed(dir_[l].left)) h = MoveRedLeft(h);
    SetLeft(h, DeleteMin(dir_[h].left));
    return Balance(h);
}

uint32_t CfbFile::Delete(uint32_t h, uint32_t e)
{
    if (h == NOSTREAM) return NOSTREAM;
    if (h != e && CompareKeys(dir_[e].key, dir_[h].key) < 0) {
        uint32_t l = dir_[h].left;
        if (l != NOSTREAM && !IsRed(l) && !IsRed(dir_[l].left)) h = MoveRedLeft(h);
        SetLeft(h, Delete(dir_[h].left, e));
    } else {
        if (IsRed(dir_[h].left)) h = RotateRight(h);
        if (h == e && dir_[h].right == NOSTREAM) return NOSTREAM;
        uint32_t r = dir_[h].right;
        if (r != NOSTREAM && !IsRed(r) && !IsRed(dir_[r].left)) h = MoveRedRight(h);
        if (h == e) {
            // Put the successor entry in e's place (entries keep their identity).
            uint32_t x = dir_[h].right;
            while (dir_[x].left != NOSTREAM) x = dir_[x].left;
            uint32_t rest = DeleteMin(dir_[h].right);
            SetLeft(x, dir_[h].left);
            SetRight(x, rest);
            SetColor(x, dir_[h].color);
            h = x;
        } else {
            SetRight(h, Delete(dir_[h].right, e));
        }
    }
    return Balance(h);
}

void CfbFile::TreeInsert(uint32_t storage, uint32_t e)
{
    SetLeft(e, NOSTREAM);
    SetRight(e, NOSTREAM);
    SetColor(e, kRed);
    uint32_t root = Insert(dir_[storage].child, e);
    SetColor(root, kBlack);
    SetChild(storage, root);
}

void CfbFile::TreeDelete(uint32_t storage, uint32_t e)
{
    uint32_t root = dir_[storage].child;
    if (root == NOSTREAM) return;
    if (!IsRed(dir_[root].left) && !IsRed(dir_[root].right)) SetColor(root, kRed);
    root = Delete(root, e);
    if (root != NOSTREAM) SetColor(root, kBlack);
    SetChild(storage, root);
    SetLeft(e, NOSTREAM);
    SetRight(e, NOSTREAM);
}

int CfbFile::CheckSubtree(uint32_t h, int depth, int maxDepth, const EntryName* lo, const EntryName* hi) const
{
    if (h == NOSTREAM) return 0;
    if (depth > maxDepth || h >= dir_.size()) return -1;
    const DirEntry& d = dir_[h];
    if (d.color != kRed && d.color != kBlack) return -1;
    if (lo && CompareKeys(d.key, *lo) <= 0) return -1;
    if (hi && CompareKeys(d.key, *hi) >= 0) return -1;
    if (IsRed(d.right)) return -1;
    if (IsRed(h) && IsRed(d.left)) return -1;
    int lb = CheckSubtree(d.left, depth + 1, maxDepth, lo, &d.key);
    if (lb < 0) return -1;
    int rb = CheckSubtree(d.right, depth + 1, maxDepth, &d.key, hi);
    if (rb != lb) return -1;
    return lb + (IsRed(h) ? 0 : 1);
}

bool CfbFile::TreeValid(uint32_t storage)
{
    if (treeState_[storage] < 0) {
        uint32_t root = dir_[storage].child;
        bool ok = !IsRed(root) && CheckSubtree(root, 0, kMaxTreeHeight, nullptr, nullptr) >= 0;
        treeState_[storage] = ok ? 1 : 0;
    }
    return treeState_[storage] == 1;
}

// ---- Commit -----------------------------------------------------------------

HRESULT CfbFile::Put(uint64_t offset, const uint8_t* p, size_t len)
{
    if (offset < tailBase_) {
        // Kept until the next flush, where pieces that lie side by side go in one write.
        const size_t below = static_cast<size_t>(std::min<uint64_t>(len, tailBase_ - offset));
        pending_.push_back({offset, below, pendingBytes_.size()});
        pendingBytes_.insert(pendingBytes_.end(), p, p + below);
        if (below == len) return pendingBytes_.size() >= kMaxRunBytes ? FlushTail() : S_OK;
        offset += below;
        p += below;
        len -= below;
    }
    // A large piece with nothing gathered before it goes straight to the file.
    if (tail_.empty() && offset == tailBase_ && len >= kMaxRunBytes) {
        HRESULT hr = data_->WriteAt(offset, p, len);
        if (FAILED(hr)) return hr;
        tailBase_ += len;
        return S_OK;
    }
    const size_t at = static_cast<size_t>(offset - tailBase_);
    if (tail_.capacity() < at + len) tail_.reserve(at + len <= kKeptTailBytes ? kKeptTailBytes : kMaxRunBytes);
    if (tail_.size() < at + len) tail_.resize(at + len, 0);  // what is not written yet stays zero
    std::memcpy(&tail_[at], p, len);
    return tail_.size() >= kMaxRunBytes || pendingBytes_.size() >= kMaxRunBytes ? FlushTail() : S_OK;
}

HRESULT CfbFile::FlushTail()
{
    if (tail_.empty() && pending_.empty()) return S_OK;
    struct Piece {
        uint64_t offset;
        const uint8_t* p;
        size_t len;
    };
    // In the order written, so that a later piece over an earlier one wins.
    std::vector<Piece> pieces;
    pieces.reserve(pending_.size() + 1);
    for (const Pending& w : pending_) pieces.push_back({w.offset, pendingBytes_.data() + w.at, w.len});
    if (!tail_.empty()) pieces.push_back({tailBase_, tail_.data(), tail_.size()});
    std::vector<size_t> order(pieces.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return pieces[a].offset < pieces[b].offset; });
    std::vector<uint8_t> joined;
    for (size_t g = 0; g < order.size();) {
        // A group: pieces that touch or overlap the ones before them.
        const uint64_t start = pieces[order[g]].offset;
        uint64_t end = start + pieces[order[g]].len;
        size_t h = g + 1;
        while (h < order.size() && pieces[order[h]].offset <= end) {
            end = std::max(end, pieces[order[h]].offset + pieces[order[h]].len);
            ++h;
        }
        HRESULT hr;
        if (h == g + 1) {
            hr = data_->WriteAt(start, pieces[order[g]].p, pieces[order[g]].len);
        } else {
            std::vector<size_t> group(order.begin() + static_cast<ptrdiff_t>(g), order.begin() + static_cast<ptrdiff_t>(h));
            std::sort(group.begin(), group.end());
            joined.assign(static_cast<size_t>(end - start), 0);
            for (size_t i : group) std::memcpy(&joined[static_cast<size_t>(pieces[i].offset - start)], pieces[i].p, pieces[i].len);
            hr = data_->WriteAt(start, joined.data(), joined.size());
        }
        if (FAILED(hr)) return hr;
        g = h;
    }
    pending_.clear();
    pendingBytes_.clear();
    tailBase_ += tail_.size();
    tail_.clear();
    return S_OK;
}

HRESULT CfbFile::WriteContent(Node* n, std::unordered_set<const Content*>& claimed)
{
    std::shared_ptr<Content> c = n->content;
    const uint64_t size = c->size();
    const bool mini = size < kMiniStreamCutoff;
    const uint32_t unitShift = mini ? kMiniSectorShift : shift_;
    const uint64_t unit = 1ull << unitShift;
    const uint64_t units = (size + unit - 1) >> unitShift;

    std::vector<uint32_t> secs;
    secs.reserve(static_cast<size_t>(units));
    for (uint64_t k = 0; k < units; ++k) secs.push_back(mini ? AllocMiniSector() : AllocSector());
    for (size_t k = 0; k < secs.size(); ++k) {
        uint32_t next = k + 1 < secs.size() ? secs[k + 1] : ENDOFCHAIN;
        if (mini)
            SetMiniFat(secs[k], next);
        else
            SetFat(secs[k], next);
    }

    auto unitOffset = [&](uint32_t s) -> uint64_t {
        if (!mini) return data_->SectorOffset(s);
        uint64_t pos = static_cast<uint64_t>(s) << kMiniSectorShift;
        return data_->SectorOffset(data_->miniContainer[pos >> shift_]) + (pos & (ss_ - 1));
    };
    std::vector<uint8_t> buf;
    uint64_t k = 0;
    while (k < units) {
        uint64_t pos0 = unitOffset(secs[k]);
        uint64_t k1 = k + 1;
        while (k1 < units && (k1 - k) * unit < kMaxRunBytes && unitOffset(secs[k1]) == pos0 + (k1 - k) * unit) ++k1;
        uint64_t off = k * unit;
        size_t len = static_cast<size_t>(std::min(k1 * unit, size) - off);
        size_t padded = static_cast<size_t>((k1 - k) * unit);
        const uint8_t* src;
        if (c->inFile() || len < padded) {
            // A content written earlier in this commit may still be gathered.
            if (c->inFile()) {
                HRESULT hr = FlushTail();
                if (FAILED(hr)) return hr;
            }
            buf.assign(padded, 0);
            HRESULT hr = c->Read(off, buf.data(), len);
            if (FAILED(hr)) return hr;
            src = buf.data();
        } else {
            src = c->data() + off;
        }
        HRESULT hr = Put(pos0, src, padded);
        if (FAILED(hr)) return hr;
        k = k1;
    }

    SectorRuns runs;
    for (uint32_t s : secs) runs.Add(s);
    if (!c->inFile() && !claimed.count(c.get())) {
        c->MoveToFile(data_, mini, std::move(runs));
    } else {
        n->content = Content::InFile(data_, mini, std::move(runs), size);
    }
    n->content->chained = true;
    n->content->ownerEntry = n->entry;
    claimed.insert(n->content.get());
    return S_OK;
}

HRESULT CfbFile::WriteDirty()
{
    std::vector<uint8_t> buf(ss_);
    const uint32_t perSector = ss_ / 4;
    const uint32_t perDir = ss_ / kDirEntrySize;
    auto writeTable = [&](const std::vector<uint32_t>& table, const std::vector<uint32_t>& where,
                          const std::unordered_set<uint32_t>& dirty) -> HRESULT {
        std::vector<uint32_t> order(dirty.begin(), dirty.end());
        std::sort(order.begin(), order.end());
        for (uint32_t k : order) {
            if (k >= where.size()) continue;
            for (uint32_t j = 0; j < perSector; ++j) {
                size_t i = static_cast<size_t>(k) * perSector + j;
                Put32(&buf[4 * j], i < table.size() ? table[i] : FREESECT);
            }
            HRESULT hr = Put(data_->SectorOffset(where[k]), buf.data(), ss_);
            if (FAILED(hr)) return hr;
        }
        return S_OK;
    };

    std::vector<uint32_t> order(dirtyDir_.begin(), dirtyDir_.end());
    std::sort(order.begin(), order.end());
    for (uint32_t k : order) {
        if (k >= dirSectors_.size()) continue;
        for (uint32_t j = 0; j < perDir; ++j) EncodeDirEntry(dir_[k * perDir + j], &buf[j * kDirEntrySize]);
        HRESULT hr = Put(data_->SectorOffset(dirSectors_[k]), buf.data(), ss_);
        if (FAILED(hr)) return hr;
    }
    HRESULT hr = writeTable(miniFat_, miniFatSectors_, dirtyMiniFat_);
    if (FAILED(hr)) return hr;
    hr = writeTable(fat_, fatSectors_, dirtyFat_);
    if (FAILED(hr)) return hr;

    order.assign(dirtyDifat_.begin(), dirtyDifat_.end());
    std::sort(order.begin(), order.end());
    for (uint32_t k : order) {
        if (k >= difatSectors_.size()) continue;
        for (uint32_t j = 0; j + 1 < perSector; ++j) {
            size_t i = kHeaderDifatCount + static_cast<size_t>(k) * (perSector - 1) + j;
            Put32(&buf[4 * j], i < fatSectors_.size() ? fatSectors_[i] : FREESECT);
        }
        Put32(&buf[4 * (perSector - 1)], k + 1 < difatSectors_.size() ? difatSectors_[k + 1] : ENDOFCHAIN);
        hr = Put(data_->SectorOffset(difatSectors_[k]), buf.data(), ss_);
        if (FAILED(hr)) return hr;
    }

    header_.numFatSectors = static_cast<uint32_t>(fatSectors_.size());
    for (uint32_t i = 0; i < kHeaderDifatCount; ++i)
        header_.difat[i] = i < fatSectors_.size() ? fatSectors_[i] : FREESECT;
    header_.firstDifatSector = difatSectors_.empty() ? ENDOFCHAIN : difatSectors_[0];
    header_.numDifatSectors = static_cast<uint32_t>(difatSectors_.size());
    header_.firstDirSector = dirSectors_[0];
    header_.numDirSectors = header_.majorVersion == 4 ? static_cast<uint32_t>(dirSectors_.size()) : 0;
    header_.firstMiniFatSector = miniFatSectors_.empty() ? ENDOFCHAIN : miniFatSectors_[0];
    header_.numMiniFatSectors = static_cast<uint32_t>(miniFatSectors_.size());
    // Every sector exists in full, even one only partly written: the gathered bytes are
    // padded with zeros to the end of the last sector when nothing of the file lies there.
    const uint64_t want = (static_cast<uint64_t>(numSectors_) + 1) << shift_;
    const uint64_t gatheredEnd = tailBase_ + tail_.size();
    if (gatheredEnd < want && fileSize_ <= gatheredEnd && want - gatheredEnd <= kMaxRunBytes)
        tail_.resize(static_cast<size_t>(want - tailBase_), 0);
    const uint64_t tailEnd = tailBase_ + tail_.size();
    hr = FlushTail();
    if (FAILED(hr)) return hr;
    if (tail_.capacity() > kKeptTailBytes) std::vector<uint8_t>().swap(tail_);
    if (pendingBytes_.capacity() > kKeptTailBytes) std::vector<uint8_t>().swap(pendingBytes_);
    fileSize_ = std::max(fileSize_, tailEnd);
    uint8_t hb[kHeaderSize];
    EncodeHeader(header_, hb);
    if (std::memcmp(hb, writtenHeader_, sizeof hb) != 0) {
        hr = data_->WriteAt(0, hb, sizeof hb);
        if (FAILED(hr)) return hr;
        std::memcpy(writtenHeader_, hb, sizeof hb);
    }
    if (fileSize_ < want) {
        struct stat st;
        if (::fstat(data_->fd(), &st) != 0) return STG_E_WRITEFAULT;
        if (static_cast<uint64_t>(st.st_size) < want && ::ftruncate(data_->fd(), static_cast<off_t>(want)) != 0)
            return STG_E_WRITEFAULT;
        fileSize_ = want;
    }

    dirtyDir_.clear();
    dirtyFat_.clear();
    dirtyMiniFat_.clear();
    dirtyDifat_.clear();
    dirtyHeader_ = false;
    return S_OK;
}

HRESULT CfbFile::Commit(const std::shared_ptr<Node>& newRoot)
{
    if (newRoot == root_) return S_OK;
    if (!writable_) return STG_E_ACCESSDENIED;
    if (broken_) return STG_E_WRITEFAULT;
    try {
        HRESULT hr = CommitTree(newRoot);
        if (FAILED(hr)) broken_ = true;
        return hr;
    } catch (const std::bad_alloc&) {
        broken_ = true;
        return STG_E_INSUFFICIENTMEMORY;
    }
}

namespace {

// A place in a child list, walked span by span and block by block.
class ChildCursor {
public:
    explicit ChildCursor(const ChildList& list) : spans_(list.spans()) {}
    bool done() const { return s_ >= spans_.size(); }
    bool atSpan() const { return b_ == 0 && k_ == 0; }
    bool atBlock() const { return k_ == 0; }
    const ChildList::Span* span() const { return spans_[s_].get(); }
    const ChildList::Block* block() const { return spans_[s_]->blocks[b_].get(); }
    const std::shared_ptr<Node>& item() const { return spans_[s_]->blocks[b_]->items[k_]; }
    void NextItem()
    {
        if (++k_ == block()->items.size()) NextBlock();
    }
    void NextBlock()
    {
        k_ = 0;
        if (++b_ == spans_[s_]->blocks.size()) NextSpan();
    }
    void NextSpan()
    {
        k_ = b_ = 0;
        ++s_;
    }

private:
    const std::vector<std::shared_ptr<const ChildList::Span>>& spans_;
    size_t s_ = 0, b_ = 0, k_ = 0;
};

// Calls f(old child, new child) for the children of two versions of a storage, paired by
// key (either may be null). Children that are the same node in both, and spans and blocks
// of children that both versions share, are passed over unseen: they are unchanged.
template <class F>
void PairChildren(const Node* o, const Node* n, F f)
{
    static const ChildList none;
    ChildCursor a((o && o->isStorage()) ? o->children : none);
    ChildCursor b((n && n->isStorage()) ? n->children : none);
    while (!a.done() || !b.done()) {
        if (!a.done() && !b.done()) {
            if (a.atSpan() && b.atSpan() && a.span() == b.span()) {
                a.NextSpan();
                b.NextSpan();
                continue;
            }
            if (a.atBlock() && b.atBlock() && a.block() == b.block()) {
                a.NextBlock();
                b.NextBlock();
                continue;
            }
            const std::shared_ptr<Node>& x = a.item();
            const std::shared_ptr<Node>& y = b.item();
            if (x == y) {
                a.NextItem();
                b.NextItem();
                continue;
            }
            int c = CompareKeys(x->key, y->key);
            if (c == 0) {
                f(x.get(), y.get());
                a.NextItem();
                b.NextItem();
            } else if (c < 0) {
                f(x.get(), nullptr);
                a.NextItem();
            } else {
                f(nullptr, y.get());
                b.NextItem();
            }
        } else if (!a.done()) {
            f(a.item().get(), nullptr);
            a.NextItem();
        } else {
            f(nullptr, b.item().get());
            b.NextItem();
        }
    }
}

uint64_t NewSerial()
{
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1);
}

}  // namespace

HRESULT CfbFile::CommitTree(const std::shared_ptr<Node>& newRoot)
{
    DrainUnpinned();
    tailBase_ = data_->SectorOffset(numSectors_);
    tail_.clear();
    pending_.clear();
    pendingBytes_.clear();
    const uint64_t serial = NewSerial();
    auto inOld = [&](const Node* n) { return n->entry < entryNode_.size() && entryNode_[n->entry] == n; };
    auto kept = [&](const Node* n) { return n->keptBy == serial; };
    auto taken = [&](const Node* n) { return n->takenBy == serial; };

    // 1. The nodes that changed, each with the old node at its place (same parent, same
    //    name); nodes also in the old tree are unchanged with everything below them.
    struct Change {
        Node* node;
        Node* old;
        bool tookOver;
    };
    std::vector<Change> changed;
    std::vector<std::pair<Node*, Node*>> work{{newRoot.get(), root_.get()}};
    HRESULT shared = S_OK;
    while (!work.empty()) {
        auto [n, o] = work.back();
        work.pop_back();
        changed.push_back({n, o, false});
        PairChildren(o, n, [&](Node* oc, Node* nc) {
            if (!nc) return;
            if (inOld(nc)) {
                // A node in two places would need two entries; trees never share that way.
                if (kept(nc)) shared = E_UNEXPECTED;
                nc->keptBy = serial;
            } else {
                work.push_back({nc, oc});
            }
        });
    }
    if (FAILED(shared)) return shared;

    // 2. A changed node keeps the entry of the old node it replaces.
    for (size_t i = 0; i < changed.size(); ++i) {
        Change& c = changed[i];
        if (i == 0) {
            c.old = root_.get();
            c.tookOver = true;
        } else {
            c.tookOver =
                c.old && c.old->isStorage() == c.node->isStorage() && !kept(c.old) && !taken(c.old);
        }
        if (c.tookOver) {
            c.old->takenBy = serial;
            c.old->successor = c.node;
        }
        c.node->entry = c.tookOver ? c.old->entry : NOSTREAM;
    }

    // 3. Old nodes that neither stay nor are replaced go away. Old nodes this walk does not
    //    reach stay where they are.
    std::vector<Node*> dead;
    std::vector<Content*> oldContents;
    std::vector<Node*> oldWork{root_.get()};
    while (!oldWork.empty()) {
        Node* x = oldWork.back();
        oldWork.pop_back();
        if (kept(x)) continue;
        x->goneBy = serial;
        if (!taken(x)) dead.push_back(x);
        if (x->type == kTypeStream && x->content && x->content->chained) oldContents.push_back(x->content.get());
        if (!x->isStorage()) continue;
        if (taken(x) && x->successor && x->successor->isStorage()) {
            PairChildren(x, x->successor, [&](Node* oc, Node* nc) {
                if (oc && oc != nc) oldWork.push_back(oc);
            });
        } else {
            for (auto& ch : x->children) oldWork.push_back(ch.get());
        }
    }
    auto stays = [&](const Node* x) { return x && x->goneBy != serial; };

    // 4. Stream chains: a content already in this file keeps its chain unless an unchanged
    //    entry still owns it; everything else is written anew.
    std::unordered_set<const Content*> claimed;
    std::vector<Node*> toWrite;
    for (size_t i = 1; i < changed.size(); ++i) {
        Node* n = changed[i].node;
        if (n->type != kTypeStream) continue;
        Content* c = n->content.get();
        if (!c || c->size() == 0) continue;
        if (c->inFile() && c->file() == data_ && !claimed.count(c)) {
            bool ownerStays =
                c->chained && c->ownerEntry < entryNode_.size() && stays(entryNode_[c->ownerEntry]);
            bool free = true;
            if (!c->chained) {
                const std::vector<uint32_t>& t = c->mini() ? miniFat_ : fat_;
                c->sectors().ForEach([&](uint32_t s) {
                    if (s >= t.size() || t[s] != FREESECT || (c->mini() && s >= miniSectorCount_)) free = false;
                });
            }
            if (!ownerStays && free) {
                claimed.insert(c);
                continue;
            }
        }
        toWrite.push_back(n);
    }
    for (Content* c : oldContents)
        if (!claimed.count(c)) FreeChain(*c);
    for (const Content* c : claimed)
        if (!c->chained) Rechain(*const_cast<Content*>(c));

    // 5. Take children that left a surviving storage out of its tree.
    std::vector<uint8_t> rebuild(changed.size(), 0);
    for (size_t i = 0; i < changed.size(); ++i) {
        const Change& c = changed[i];
        if (!c.node->isStorage() || !c.tookOver) continue;
        uint32_t se = c.old->entry;
        if (!TreeValid(se)) {
            rebuild[i] = 1;
            continue;
        }
        PairChildren(c.old, c.node, [&](const Node* oc, const Node* nc) {
            if (oc && (!nc || nc->entry != oc->entry)) TreeDelete(se, oc->entry);
        });
    }
    for (Node* x : dead) {
        uint32_t e = x->entry;
        dir_[e] = DirEntry();
        dir_[e].color = kRed;
        MarkDir(e);
        entryNode_[e] = nullptr;
        treeState_[e] = -1;
        freeEntries_.push_back(e);
    }

    // 6. Entries for new nodes, then the fields of every changed entry.
    for (Change& c : changed)
        if (c.node->entry == NOSTREAM) c.node->entry = AllocEntry();
    for (Change& c : changed) {
        Node* n = c.node;
        DirEntry& d = dir_[n->entry];
        if (!c.tookOver) {
            d.left = d.right = d.child = NOSTREAM;
            d.color = kBlack;
            treeState_[n->entry] = 1;
        }
        d.name = n->name;
        d.key = n->key;
        d.type = n == newRoot.get() ? static_cast<uint8_t>(kTypeRoot) : n->type;
        if (n->type == kTypeStream) {
            d.clsid = GUID{};
            d.stateBits = 0;
            d.ctime = d.mtime = FILETIME{};
        } else {
            d.clsid = n->clsid;
            d.stateBits = n->stateBits;
            d.ctime = n->ctime;
            d.mtime = n->mtime;
            d.start = 0;
            d.size = 0;
        }
        MarkDir(n->entry);
        entryNode_[n->entry] = n;
    }
    for (size_t i = 0; i < changed.size(); ++i) {
        const Change& c = changed[i];
        if (!c.node->isStorage()) continue;
        uint32_t se = c.node->entry;
        if (rebuild[i] || !c.tookOver) {
            SetChild(se, NOSTREAM);
            for (auto& ch : c.node->children) TreeInsert(se, ch->entry);
            treeState_[se] = 1;
        } else {
            PairChildren(c.old, c.node, [&](const Node* oc, const Node* nc) {
                if (nc && (!oc || oc->entry != nc->entry)) TreeInsert(se, nc->entry);
            });
        }
    }

    // 7. Stream data and chains.
    for (Node* n : toWrite) {
        HRESULT hr = WriteContent(n, claimed);
        if (FAILED(hr)) return hr;
    }
    for (size_t i = 1; i < changed.size(); ++i) {
        Node* n = changed[i].node;
        if (n->type != kTypeStream) continue;
        DirEntry& d = dir_[n->entry];
        Content* c = n->content.get();
        if (!c || c->size() == 0) {
            d.start = ENDOFCHAIN;
            d.size = 0;
        } else {
            c->ownerEntry = n->entry;
            d.start = c->sectors().empty() ? ENDOFCHAIN : c->sectors().front();
            d.size = c->size();
        }
    }
    DirEntry& rootEntry = dir_[0];
    const std::vector<uint32_t>& container = data_->miniContainer;
    rootEntry.start = container.empty() ? ENDOFCHAIN : container[0];
    rootEntry.size = static_cast<uint64_t>(miniSectorCount_) * kMiniSectorSize;
    MarkDir(0);

    // 8. Tables, directory and header.
    HRESULT hr = WriteDirty();
    if (FAILED(hr)) return hr;
    root_ = newRoot;
    return S_OK;
}

}  // namespace cfb
