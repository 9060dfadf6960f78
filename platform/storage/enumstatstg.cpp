// IEnumSTATSTG over a snapshot of a storage's elements, in the format's name order.
#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/storage/docstorage.h"

namespace cfb {

namespace {

// Walks a fixed list of a storage's children, filling one STATSTG per element.
// NewElementEnumerator copies the child pointers into a vector that is not changed afterwards, so
// later inserts or erases in the storage don't shift the positions here. Next, Skip and Reset move
// only this object's index, while a clone shares the vector and starts from the current index.
class ElementEnumerator final : public IEnumSTATSTG {
public:
    ElementEnumerator(std::shared_ptr<const std::vector<std::shared_ptr<Node>>> items, size_t pos)
        : items_(std::move(items)), pos_(pos)
    {
    }

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IEnumSTATSTG) {
            *ppv = static_cast<IEnumSTATSTG*>(this);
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

    HRESULT Next(ULONG celt, STATSTG* rgelt, ULONG* pceltFetched) override
    {
        if (pceltFetched) *pceltFetched = 0;
        // The count may be left out only for celt of 0 or 1, where S_OK or S_FALSE alone tells how
        // many entries were filled.
        if (!rgelt || (celt > 1 && !pceltFetched)) return STG_E_INVALIDPOINTER;
        ULONG n = 0;
        while (n < celt && pos_ < items_->size()) {
            HRESULT hr = FillStat(*(*items_)[pos_], nullptr, 0, STATFLAG_DEFAULT, &rgelt[n]);
            if (FAILED(hr)) {
                // The caller is told that zero entries were fetched, so the names already
                // allocated for earlier entries must be freed here.
                for (ULONG i = 0; i < n; ++i) CoTaskMemFree(rgelt[i].pwcsName);
                return hr;
            }
            ++pos_;
            ++n;
        }
        if (pceltFetched) *pceltFetched = n;
        // With 3 elements left and celt 5, three entries are filled and the result is S_FALSE;
        // celt 0 gives S_OK.
        return n == celt ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG celt) override
    {
        size_t left = items_->size() - pos_;
        // At position 3 of 5, Skip(4) finds 2 left, stops at 5 and returns S_FALSE; Skip(2) also
        // lands on 5 but returns S_OK.
        if (celt > left) {
            pos_ = items_->size();
            return S_FALSE;
        }
        pos_ += celt;
        return S_OK;
    }
    HRESULT Reset() override
    {
        pos_ = 0;
        return S_OK;
    }
    HRESULT Clone(IEnumSTATSTG** ppenum) override
    {
        if (!ppenum) return STG_E_INVALIDPOINTER;
        *ppenum = new ElementEnumerator(items_, pos_);
        return S_OK;
    }

private:
    ~ElementEnumerator() override = default;
    // Starts at 1 for the creator's reference, so NewElementEnumerator and Clone hand out the
    // object without AddRef.
    std::atomic<ULONG> refs_{1};
    std::shared_ptr<const std::vector<std::shared_ptr<Node>>> items_;
    size_t pos_;
};

}  // namespace

IEnumSTATSTG* NewElementEnumerator(const Node& storage)
{
    auto items = std::make_shared<const std::vector<std::shared_ptr<Node>>>(storage.children.ToVector());
    return new ElementEnumerator(std::move(items), 0);
}

}  // namespace cfb
