// IStream over one stream element of a compound-file tree.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "platform/storage/docstorage.h"

namespace cfb {

namespace {

// Write and SetSize refuse to go past this size; Seek does not test it.
constexpr uint64_t kStreamMaxSize = 0xFFFFFFFFull;
constexpr size_t kStreamCopyChunk = 64 * 1024;
constexpr size_t kReadAhead = 64 * 1024;

}  // namespace

// layer_ and path_ are read through parent_ because the parameter has already been moved from.
StreamCore::StreamCore(std::shared_ptr<DocStorage> parent, const std::u16string& key, DWORD mode)
    : parent_(std::move(parent)), layer_(parent_->layer()), path_(parent_->path()), mode_(mode)
{
    path_.push_back(key);
}

// parent_ is still held while this body runs, so the call reaches a live storage.
StreamCore::~StreamCore() { parent_->Forget(path_.back(), this); }

// Final for this object: nothing here clears reverted_, and Get tests it before touching layer_,
// which is null from now on. parent_ stays, since the destructor needs it.
void StreamCore::Invalidate()
{
    reverted_ = true;
    cached_ = nullptr;
    layer_.reset();
    aheadOf_.reset();
}

// Small reads of in-file content are served from a window of up to 64 KB. The caller must keep pos
// + len within the content, as DocStream::Read does. With 200,000 bytes, reading 100 at 0 loads
// 65,536; reading 100 at 65,500 would end at 65,600, so the window is reloaded from 65,500.
HRESULT StreamCore::ReadAt(const Node& node, uint64_t pos, void* buf, size_t len)
{
    const std::shared_ptr<Content>& c = node.content;
    if (!c->inFile() || len >= kReadAhead) return c->Read(pos, buf, len);
    if (aheadOf_ != c || pos < aheadPos_ || pos + len > aheadPos_ + ahead_.size()) {
        // Cleared before ahead_ changes, so a failed resize or read cannot leave the window
        // claiming bytes it does not hold.
        aheadOf_.reset();
        size_t fill = static_cast<size_t>(std::min<uint64_t>(kReadAhead, c->size() - pos));
        try {
            ahead_.resize(fill);
        } catch (const std::bad_alloc&) {
            return c->Read(pos, buf, len);
        }
        HRESULT hr = c->Read(pos, ahead_.data(), fill);
        if (FAILED(hr)) return hr;
        aheadOf_ = c;
        aheadPos_ = pos;
    }
    std::memcpy(buf, ahead_.data() + (pos - aheadPos_), len);
    return S_OK;
}

// cached_ is a raw pointer into the tree, trusted only while the layer's version is unchanged. A
// missing path or a node that is not a stream gives null, and is looked up again on the next call.
const Node* StreamCore::Get()
{
    if (reverted_) return nullptr;
    if (!cached_ || cachedVersion_ != layer_->version) {
        cached_ = layer_->At(path_);
        cachedVersion_ = layer_->version;
        // A fresh lookup says nothing about writability, so the next GetMutable must go through
        // MutableAt.
        cachedMutable_ = false;
        if (cached_ && cached_->type != kTypeStream) cached_ = nullptr;
    }
    return cached_;
}

Node* StreamCore::GetMutable()
{
    if (!Get()) return nullptr;
    // Made writable since the tree last changed: it and the nodes above it still are.
    if (cachedMutable_) return const_cast<Node*>(cached_);
    Node* n = layer_->MutableAt(path_);
    cached_ = n;
    // Read after MutableAt, so a version change made by that call does not make the new pointer
    // look stale.
    cachedVersion_ = layer_->version;
    cachedMutable_ = n != nullptr;
    return n;
}

// The node must already be writable and sit at path_: GetMutable will return it without calling
// MutableAt until the version changes.
void StreamCore::Adopt(Node* node)
{
    cached_ = node;
    cachedVersion_ = layer_->version;
    cachedMutable_ = true;
}

// Does not check mode_; Write and SetSize do that before calling.
HRESULT StreamCore::MutableContent(Content** out)
{
    Node* n = GetMutable();
    if (!n) return STG_E_REVERTED;
    return layer_->MutableContent(n, out);
}

HRESULT StreamCore::ShareContent(const std::shared_ptr<Content>& content)
{
    Node* n = GetMutable();
    if (!n) return STG_E_REVERTED;
    if (!CanWrite(mode_)) return STG_E_ACCESSDENIED;
    // The Content object is shared, not copied. Null is replaced by a new one, so the node always
    // ends up with content.
    n->content = content ? content : std::make_shared<Content>(layer_->epoch);
    return S_OK;
}

HRESULT DocStream::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ISequentialStream || riid == IID_IStream) {
        *ppv = static_cast<IStream*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG DocStream::AddRef() { return ++refs_; }

ULONG DocStream::Release()
{
    // Kept in a local because refs_ no longer exists after the delete.
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
}

// Reading at or past the end succeeds with zero bytes. With size 100 and pos_ 90, a request for 50
// returns 10. pos_ moves only on success.
HRESULT DocStream::Read(void* pv, ULONG cb, ULONG* pcbRead)
{
    if (pcbRead) *pcbRead = 0;
    if (!pv && cb) return STG_E_INVALIDPOINTER;
    const Node* n = core_->Get();
    if (!n) return STG_E_REVERTED;
    if (!CanRead(core_->mode())) return STG_E_ACCESSDENIED;
    uint64_t size = n->content ? n->content->size() : 0;
    if (pos_ >= size || cb == 0) return S_OK;
    size_t len = static_cast<size_t>(std::min<uint64_t>(cb, size - pos_));
    HRESULT hr = core_->ReadAt(*n, pos_, pv, len);
    if (FAILED(hr)) return hr;
    pos_ += len;
    if (pcbRead) *pcbRead = static_cast<ULONG>(len);
    return S_OK;
}

HRESULT DocStream::Write(const void* pv, ULONG cb, ULONG* pcbWritten)
{
    if (pcbWritten) *pcbWritten = 0;
    if (!pv && cb) return STG_E_INVALIDPOINTER;
    if (!core_->Get()) return STG_E_REVERTED;
    if (!CanWrite(core_->mode())) return STG_E_ACCESSDENIED;
    if (cb == 0) return S_OK;
    // Testing pos_ first keeps the subtraction from wrapping. At 0xFFFFFFF0 there is room for 15
    // bytes, so 16 are refused.
    if (pos_ > kStreamMaxSize || cb > kStreamMaxSize - pos_) return STG_E_MEDIUMFULL;
    Content* c = nullptr;
    HRESULT hr = core_->MutableContent(&c);
    if (FAILED(hr)) return hr;
    hr = c->Write(pos_, pv, cb);
    if (FAILED(hr)) return hr;
    pos_ += cb;
    if (pcbWritten) *pcbWritten = cb;
    return S_OK;
}

HRESULT DocStream::Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition)
{
    const Node* n = core_->Get();
    if (!n) return STG_E_REVERTED;
    int64_t base;
    switch (dwOrigin) {
    case STREAM_SEEK_SET: base = 0; break;
    case STREAM_SEEK_CUR: base = static_cast<int64_t>(pos_); break;
    case STREAM_SEEK_END: base = n->content ? static_cast<int64_t>(n->content->size()) : 0; break;
    default: return STG_E_INVALIDFUNCTION;
    }
    int64_t move = dlibMove.QuadPart;
    // base is never negative, so only a positive move can overflow, and it is compared without
    // adding. A target past the end is allowed.
    if ((move < 0 && base + move < 0) || (move > 0 && move > INT64_MAX - base)) return STG_E_INVALIDFUNCTION;
    pos_ = static_cast<uint64_t>(base + move);
    if (plibNewPosition) plibNewPosition->QuadPart = pos_;
    return S_OK;
}

HRESULT DocStream::SetSize(ULARGE_INTEGER libNewSize)
{
    const Node* n = core_->Get();
    if (!n) return STG_E_REVERTED;
    if (!CanWrite(core_->mode())) return STG_E_ACCESSDENIED;
    if (libNewSize.QuadPart > kStreamMaxSize) return STG_E_MEDIUMFULL;
    // An unchanged size returns before the node is made writable. pos_ is left alone in every
    // case, even when shrinking puts it past the end.
    if (n->content && n->content->size() == libNewSize.QuadPart) return S_OK;
    Content* c = nullptr;
    HRESULT hr = core_->MutableContent(&c);
    if (FAILED(hr)) return hr;
    return c->Resize(libNewSize.QuadPart);
}

// Goes through Read, which checks access and advances pos_. With 100,000 bytes left and cb
// 150,000, it copies 65,536, then 34,464, and stops successfully on the short read.
HRESULT DocStream::CopyTo(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead, ULARGE_INTEGER* pcbWritten)
{
    if (pcbRead) pcbRead->QuadPart = 0;
    if (pcbWritten) pcbWritten->QuadPart = 0;
    if (!pstm) return STG_E_INVALIDPOINTER;
    if (!core_->Get()) return STG_E_REVERTED;
    std::vector<uint8_t> buf;
    try {
        buf.resize(static_cast<size_t>(std::min<uint64_t>(cb.QuadPart, kStreamCopyChunk)));
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
    uint64_t total = 0, written = 0;
    HRESULT hr = S_OK;
    while (total < cb.QuadPart) {
        ULONG want = static_cast<ULONG>(std::min<uint64_t>(buf.size(), cb.QuadPart - total));
        ULONG got = 0;
        hr = Read(buf.data(), want, &got);
        if (FAILED(hr) || got == 0) break;
        total += got;
        ULONG put = 0;
        hr = pstm->Write(buf.data(), got, &put);
        // Counted before the failure check, so a partial write is still reported; total may then
        // exceed written.
        written += put;
        if (FAILED(hr)) break;
        if (put != got) {
            hr = STG_E_MEDIUMFULL;
            break;
        }
        if (got < want) break;
    }
    if (pcbRead) pcbRead->QuadPart = total;
    if (pcbWritten) pcbWritten->QuadPart = written;
    return hr;
}

HRESULT DocStream::Commit(DWORD grfCommitFlags)
{
    // A stream's changes belong to its storage's transaction; there is nothing of its own.
    if (!core_->Get()) return STG_E_REVERTED;
    // Only the low four flag bits are accepted: 0x8 passes, 0x10 is refused.
    return (grfCommitFlags & ~0xFu) ? STG_E_INVALIDFLAG : S_OK;
}

// Undoes nothing; it only reports whether the element is still reachable.
HRESULT DocStream::Revert() { return core_->Get() ? S_OK : STG_E_REVERTED; }

HRESULT DocStream::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD)
{
    return core_->Get() ? STG_E_INVALIDFUNCTION : STG_E_REVERTED;
}

HRESULT DocStream::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD)
{
    return core_->Get() ? STG_E_INVALIDFUNCTION : STG_E_REVERTED;
}

HRESULT DocStream::Stat(STATSTG* pstatstg, DWORD grfStatFlag)
{
    if (!pstatstg) return STG_E_INVALIDPOINTER;
    const Node* n = core_->Get();
    if (!n) return STG_E_REVERTED;
    return FillStat(*n, nullptr, core_->mode(), grfStatFlag, pstatstg);
}

// The clone starts at the current position and then moves independently, but shares core_, so
// invalidating that core ends both.
HRESULT DocStream::Clone(IStream** ppstm)
{
    if (!ppstm) return STG_E_INVALIDPOINTER;
    *ppstm = nullptr;
    if (!core_->Get()) return STG_E_REVERTED;
    try {
        *ppstm = new DocStream(core_, pos_);
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
    return S_OK;
}

}  // namespace cfb
