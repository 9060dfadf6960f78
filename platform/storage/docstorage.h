// The storage and stream objects handed out for compound files (internal to the library).
#pragma once

#include <atomic>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/objidl.h"
#include "platform/storage/cfbfile.h"

namespace cfb {

// One file opened by one or more root storages of this process.
struct OpenFile {
    struct RootOpen {
        DWORD access;
        DWORD deny;  // STGM_READ/STGM_WRITE bits denied to others
    };
    std::unique_ptr<CfbFile> image;
    std::list<RootOpen> roots;  // guarded by the registry's lock
};

// Something opened inside a storage: a child storage, or the shared state of a stream.
class OpenElement {
public:
    virtual ~OpenElement() = default;
    // The element is reverted: every later call on it fails with STG_E_REVERTED.
    virtual void Invalidate() = 0;
};

inline bool CanRead(DWORD mode) { return (mode & 3) != STGM_WRITE; }
inline bool CanWrite(DWORD mode) { return (mode & 3) != STGM_READ; }

class DocStorage final : public IStorage, public OpenElement, public std::enable_shared_from_this<DocStorage> {
public:
    // A root over an opened file.
    static IStorage* NewRoot(std::shared_ptr<OpenFile> file, std::list<OpenFile::RootOpen>::iterator ticket,
                             DWORD mode, std::u16string path);

    DocStorage() = default;
    ~DocStorage() override;

    // IUnknown
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;
    // IStorage
    HRESULT CreateStream(const OLECHAR* pwcsName, DWORD grfMode, DWORD reserved1, DWORD reserved2,
                         IStream** ppstm) override;
    HRESULT OpenStream(const OLECHAR* pwcsName, void* reserved1, DWORD grfMode, DWORD reserved2,
                       IStream** ppstm) override;
    HRESULT CreateStorage(const OLECHAR* pwcsName, DWORD grfMode, DWORD reserved1, DWORD reserved2,
                          IStorage** ppstg) override;
    HRESULT OpenStorage(const OLECHAR* pwcsName, IStorage* pstgPriority, DWORD grfMode, SNB snbExclude,
                        DWORD reserved, IStorage** ppstg) override;
    HRESULT CopyTo(DWORD ciidExclude, const IID* rgiidExclude, SNB snbExclude, IStorage* pstgDest) override;
    HRESULT MoveElementTo(const OLECHAR* pwcsName, IStorage* pstgDest, const OLECHAR* pwcsNewName,
                          DWORD grfFlags) override;
    HRESULT Commit(DWORD grfCommitFlags) override;
    HRESULT Revert() override;
    HRESULT EnumElements(DWORD reserved1, void* reserved2, DWORD reserved3, IEnumSTATSTG** ppenum) override;
    HRESULT DestroyElement(const OLECHAR* pwcsName) override;
    HRESULT RenameElement(const OLECHAR* pwcsOldName, const OLECHAR* pwcsNewName) override;
    HRESULT SetElementTimes(const OLECHAR* pwcsName, const FILETIME* pctime, const FILETIME* patime,
                            const FILETIME* pmtime) override;
    HRESULT SetClass(REFCLSID clsid) override;
    HRESULT SetStateBits(DWORD grfStateBits, DWORD grfMask) override;
    HRESULT Stat(STATSTG* pstatstg, DWORD grfStatFlag) override;

    void Invalidate() override;
    // A stream or storage opened here was closed.
    void Forget(const std::u16string& key, const OpenElement* element);
    bool IsWithin(const DocStorage* ancestor) const;

    const std::shared_ptr<Layer>& layer() const { return layer_; }
    const KeyPath& path() const { return path_; }

private:
    void Close();
    void InvalidateChildren();
    bool IsOpen(std::u16string_view key) const;
    HRESULT CheckChildAccess(DWORD mode) const;
    HRESULT OpenChildStorage(const Node& node, DWORD mode, IStorage** ppstg);
    // owned: the node was just made in this layer's tree (it and those above it writable).
    HRESULT OpenChildStream(const Node& node, DWORD mode, IStream** ppstm, Node* owned = nullptr);
    HRESULT CopyNodeInto(const Node& node, IStorage* dest, bool noStorages, bool noStreams, SNB exclude);
    KeyPath ChildPath(const std::u16string& key) const;

    std::atomic<ULONG> refs_{1};
    std::shared_ptr<DocStorage> self_;  // held while COM references exist
    std::shared_ptr<DocStorage> parent_;
    std::shared_ptr<OpenFile> file_;  // roots only
    std::list<OpenFile::RootOpen>::iterator ticket_;
    std::shared_ptr<Layer> layer_;
    KeyPath path_;  // of this storage's node in layer_
    bool transacted_ = false;
    std::shared_ptr<Layer> parentLayer_;  // transacted children: where a commit publishes
    KeyPath pathInParent_;
    DWORD mode_ = 0;
    size_t depth_ = 0;
    bool reverted_ = false;
    std::u16string statName_;  // a root's file path
    std::map<std::u16string, std::weak_ptr<OpenElement>, std::less<>> open_;
};

// What the clones of one opened stream share.
class StreamCore final : public OpenElement {
public:
    StreamCore(std::shared_ptr<DocStorage> parent, const std::u16string& key, DWORD mode);
    ~StreamCore() override;
    void Invalidate() override;

    const Node* Get();
    Node* GetMutable();
    // The stream's node, writable in the layer's tree as it now stands.
    void Adopt(Node* node);
    // The content, ready to be written (copied first when shared).
    HRESULT MutableContent(Content** out);
    bool reverted() const { return reverted_; }
    DWORD mode() const { return mode_; }
    // Replaces the stream's bytes by content (shared, not copied).
    HRESULT ShareContent(const std::shared_ptr<Content>& content);
    // Reads len bytes at pos of the node's content; small reads of bytes in the file go
    // through a read-ahead buffer (bytes in a file never change, so it cannot go stale).
    HRESULT ReadAt(const Node& node, uint64_t pos, void* buf, size_t len);

private:
    std::shared_ptr<DocStorage> parent_;
    std::shared_ptr<Layer> layer_;
    KeyPath path_;
    DWORD mode_;
    bool reverted_ = false;
    const Node* cached_ = nullptr;
    uint64_t cachedVersion_ = 0;
    bool cachedMutable_ = false;  // cached_ came from MutableAt at cachedVersion_
    std::shared_ptr<Content> aheadOf_;  // held, so its address cannot be reused meanwhile
    uint64_t aheadPos_ = 0;
    std::vector<uint8_t> ahead_;
};

class DocStream final : public IStream {
public:
    DocStream(std::shared_ptr<StreamCore> core, uint64_t pos) : core_(std::move(core)), pos_(pos) {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override;
    HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override;
    HRESULT Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) override;
    HRESULT SetSize(ULARGE_INTEGER libNewSize) override;
    HRESULT CopyTo(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead, ULARGE_INTEGER* pcbWritten) override;
    HRESULT Commit(DWORD grfCommitFlags) override;
    HRESULT Revert() override;
    HRESULT LockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) override;
    HRESULT UnlockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) override;
    HRESULT Stat(STATSTG* pstatstg, DWORD grfStatFlag) override;
    HRESULT Clone(IStream** ppstm) override;

    StreamCore& core() { return *core_; }

private:
    ~DocStream() override = default;
    std::atomic<ULONG> refs_{1};
    std::shared_ptr<StreamCore> core_;
    uint64_t pos_;
};

// Fills a STATSTG for a node; the name is copied into task memory unless STATFLAG_NONAME.
HRESULT FillStat(const Node& node, const std::u16string* name, DWORD mode, DWORD flag, STATSTG* out);
// A new enumerator over the children of a storage node (a snapshot).
IEnumSTATSTG* NewElementEnumerator(const Node& storage);
// Length of a NUL-terminated name, scanning at most limit units (limit + 1 when longer).
size_t NameLength(const OLECHAR* name, size_t limit);

}  // namespace cfb
