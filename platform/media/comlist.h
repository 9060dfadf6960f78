// A snapshot of pins or filters handed out one by one; internal to platform/media.
#pragma once

#include <vector>

#include "platform/com/ccomptr.h"
#include "platform/com/comobject.h"

namespace zvmedia {

template <class IEnum, class Item>
class ListOf : public ComObject<IEnum> {
public:
    explicit ListOf(std::vector<CComPtr<Item>> items) : items_(std::move(items)) {}
    HRESULT Next(ULONG count, Item** out, ULONG* fetched) override
    {
        if (!out) return E_POINTER;
        ULONG n = 0;
        for (; n < count && at_ < items_.size(); ++n, ++at_) {
            out[n] = items_[at_];
            out[n]->AddRef();
        }
        if (fetched) *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT Reset() override
    {
        at_ = 0;
        return S_OK;
    }

private:
    std::vector<CComPtr<Item>> items_;
    size_t at_ = 0;
};

}  // namespace zvmedia
