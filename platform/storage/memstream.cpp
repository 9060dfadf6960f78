/*
 * Implements IStream on a growable byte vector. Each stream has its own position, while the vector
 * sits in a Block that the stream, its clones and outside holders keep by shared_ptr, so a write
 * through one clone shows in the others. The free functions build a stream on copied or adopted
 * bytes, or reach the bytes behind an IStream by dynamic_cast. Taking them needs a sole holder;
 * sharing them sets a flag that is not cleared, after which Write and SetSize refuse.
 */
#include "platform/storage/memstream.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

namespace {

constexpr uint64_t kMaxSize = 0xFFFFFFFFull;
constexpr size_t kCopyChunk = 64 * 1024;

// The bytes of a stream and its clones, with what stays alive as long as they do.
struct Block {
    std::vector<uint8_t> bytes;
    std::shared_ptr<void> keep;
    std::atomic<bool> shared{false};  // handed out by ShareMemStreamBytes: no more writes
};

class MemStream final : public IStream {
public:
    // data_ is read from block_, since the parameter is empty after the move; this needs block_ to
    // be declared before data_.
    MemStream(std::shared_ptr<Block> block, uint64_t pos) : block_(std::move(block)), data_(&block_->bytes), pos_(pos) {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override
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
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        ULONG n = --refs_;
        if (n == 0) delete this;
        return n;
    }

    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override
    {
        if (pcbRead) *pcbRead = 0;
        if (!pv && cb) return STG_E_INVALIDPOINTER;
        const std::vector<uint8_t>& d = *data_;
        // At or past the end this is a success with zero bytes read, so callers find the end by
        // the count, not by the result.
        if (pos_ >= d.size() || cb == 0) return S_OK;
        size_t n = static_cast<size_t>(std::min<uint64_t>(cb, d.size() - pos_));
        std::memcpy(pv, d.data() + pos_, n);
        pos_ += n;
        if (pcbRead) *pcbRead = static_cast<ULONG>(n);
        return S_OK;
    }

    HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override
    {
        if (pcbWritten) *pcbWritten = 0;
        if (!pv && cb) return STG_E_INVALIDPOINTER;
        if (cb == 0) return S_OK;
        if (block_->shared) return STG_E_ACCESSDENIED;
        // Testing pos_ first keeps the subtraction from wrapping after a seek far past the end.
        // With pos_ at 0xFFFFFFF0, 0xF bytes still fit and end exactly at kMaxSize; 0x10 give
        // STG_E_MEDIUMFULL.
        if (pos_ > kMaxSize || cb > kMaxSize - pos_) return STG_E_MEDIUMFULL;
        std::vector<uint8_t>& d = *data_;
        // After a seek past the end, the growth also fills the gap with zeros: 10 bytes, position
        // 15 and 5 written make 20, with bytes 10 to 14 zero.
        if (pos_ + cb > d.size()) {
            HRESULT hr = Resize(pos_ + cb);
            if (FAILED(hr)) return hr;
        }
        std::memcpy(d.data() + pos_, pv, cb);
        pos_ += cb;
        if (pcbWritten) *pcbWritten = cb;
        return S_OK;
    }

    HRESULT Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) override
    {
        int64_t base;
        switch (dwOrigin) {
        case STREAM_SEEK_SET: base = 0; break;
        case STREAM_SEEK_CUR: base = static_cast<int64_t>(pos_); break;
        case STREAM_SEEK_END: base = static_cast<int64_t>(data_->size()); break;
        default: return STG_E_INVALIDFUNCTION;
        }
        int64_t move = dlibMove.QuadPart;
        // base is not negative, so a backward move can't overflow and is checked for landing
        // before 0; a forward one is checked against INT64_MAX. From position 10, -4 gives 6, and
        // -11 fails with the position unchanged. A target past the end is allowed.
        if ((move < 0 && base + move < 0) || (move > 0 && move > INT64_MAX - base)) return STG_E_INVALIDFUNCTION;
        pos_ = static_cast<uint64_t>(base + move);
        if (plibNewPosition) plibNewPosition->QuadPart = pos_;
        return S_OK;
    }

    HRESULT SetSize(ULARGE_INTEGER libNewSize) override
    {
        if (libNewSize.QuadPart > kMaxSize) return STG_E_MEDIUMFULL;
        if (block_->shared) return STG_E_ACCESSDENIED;
        // Shrinking leaves positions alone: one now past the end reads zero bytes, and a write
        // there grows the block again.
        return Resize(libNewSize.QuadPart);
    }

    HRESULT CopyTo(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead, ULARGE_INTEGER* pcbWritten) override
    {
        if (pcbRead) pcbRead->QuadPart = 0;
        if (pcbWritten) pcbWritten->QuadPart = 0;
        if (!pstm) return STG_E_INVALIDPOINTER;
        uint64_t total = 0, written = 0;
        HRESULT hr = S_OK;
        // Chunks, so that copying into a clone of this stream reads what was there.
        std::vector<uint8_t> buf;
        while (total < cb.QuadPart && pos_ < data_->size()) {
            size_t n = static_cast<size_t>(std::min<uint64_t>({cb.QuadPart - total, data_->size() - pos_, kCopyChunk}));
            try {
                // The bytes go through buf because the target may be a clone: its Write can
                // reallocate the vector, and a pointer into it would dangle.
                buf.assign(data_->begin() + static_cast<ptrdiff_t>(pos_),
                           data_->begin() + static_cast<ptrdiff_t>(pos_ + n));
            } catch (const std::bad_alloc&) {
                hr = STG_E_INSUFFICIENTMEMORY;
                break;
            }
            // The position moves before the write, so after a failed write total can exceed
            // written.
            pos_ += n;
            total += n;
            ULONG put = 0;
            hr = pstm->Write(buf.data(), static_cast<ULONG>(n), &put);
            written += put;
            if (FAILED(hr)) break;
            if (put != n) {
                hr = STG_E_MEDIUMFULL;
                break;
            }
        }
        if (pcbRead) pcbRead->QuadPart = total;
        if (pcbWritten) pcbWritten->QuadPart = written;
        return hr;
    }

    HRESULT Commit(DWORD) override { return S_OK; }
    HRESULT Revert() override { return S_OK; }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }

    HRESULT Stat(STATSTG* pstatstg, DWORD grfStatFlag) override
    {
        if (!pstatstg) return STG_E_INVALIDPOINTER;
        if (grfStatFlag & ~(STATFLAG_NONAME | STATFLAG_NOOPEN)) return STG_E_INVALIDFLAG;
        std::memset(pstatstg, 0, sizeof *pstatstg);
        pstatstg->type = STGTY_STREAM;
        pstatstg->cbSize.QuadPart = data_->size();
        pstatstg->grfMode = STGM_READWRITE;
        return S_OK;
    }

    HRESULT Clone(IStream** ppstm) override
    {
        if (!ppstm) return STG_E_INVALIDPOINTER;
        *ppstm = new (std::nothrow) MemStream(block_, pos_);
        return *ppstm ? S_OK : E_OUTOFMEMORY;
    }

    bool Take(std::vector<uint8_t>* bytes, std::shared_ptr<void>* keep)
    {
        // A count of 1 means that no clone or shared result holds the block. The flag is tested as
        // well because it outlasts the results that set it: once shared, the bytes can't be taken.
        if (block_.use_count() != 1 || block_->shared) return false;
        *bytes = std::move(block_->bytes);
        *keep = std::move(block_->keep);
        block_->bytes = std::vector<uint8_t>();
        pos_ = 0;
        return true;
    }

    long Users() const { return block_.use_count(); }

    std::shared_ptr<const std::vector<uint8_t>> Share()
    {
        block_->shared = true;
        // The aliasing constructor points at the vector but owns the whole Block, so keep lives as
        // long as the result does. The result also counts in use_count, and so in Users.
        return std::shared_ptr<const std::vector<uint8_t>>(block_, &block_->bytes);
    }

private:
    ~MemStream() override = default;

    HRESULT Resize(uint64_t size)
    {
        try {
            data_->resize(static_cast<size_t>(size), 0);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        } catch (const std::length_error&) {
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }

    std::atomic<ULONG> refs_{1};
    std::shared_ptr<Block> block_;
    std::vector<uint8_t>* data_;  // block_'s bytes
    uint64_t pos_;
};

}  // namespace

IStream* SHCreateMemStream(const BYTE* pInit, UINT cbInit)
{
    try {
        auto block = std::make_shared<Block>();
        block->bytes.assign(cbInit, 0);
        // assign has already zeroed the block, so a null pInit with cbInit 16 gives 16 zero bytes.
        if (pInit && cbInit) std::memcpy(block->bytes.data(), pInit, cbInit);
        // refs_ starts at 1, and that reference goes to the caller.
        return new MemStream(std::move(block), 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

IStream* CreateMemStreamOnBytes(std::vector<BYTE>&& bytes, std::shared_ptr<void> keep)
{
    try {
        auto block = std::make_shared<Block>();
        block->bytes = std::move(bytes);
        block->keep = std::move(keep);
        return new MemStream(std::move(block), 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool TakeMemStreamBytes(IStream* stream, std::vector<BYTE>* bytes, std::shared_ptr<void>* keep)
{
    // dynamic_cast gives null for a null stream as well as for a foreign one, so both end in
    // false.
    auto* mem = dynamic_cast<MemStream*>(stream);
    return mem && bytes && keep && mem->Take(bytes, keep);
}

std::shared_ptr<const std::vector<BYTE>> ShareMemStreamBytes(IStream* stream)
{
    auto* mem = dynamic_cast<MemStream*>(stream);
    return mem ? mem->Share() : nullptr;
}

long MemStreamUsers(IStream* stream)
{
    auto* mem = dynamic_cast<MemStream*>(stream);
    return mem ? mem->Users() : 0;
}

HRESULT CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, LPSTREAM* ppstm)
{
    if (!ppstm) return E_INVALIDARG;
    *ppstm = nullptr;
    if (hGlobal) return E_INVALIDARG;
    *ppstm = SHCreateMemStream(nullptr, 0);
    return *ppstm ? S_OK : E_OUTOFMEMORY;
}
