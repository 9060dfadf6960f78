/*
 * Answers storage bindings with clones of one held stream, or with a stored failure code when
 * there is no stream.
 */
#include "platform/media/streammoniker.h"

#include "platform/com/ccomptr.h"
#include "platform/net/bindctx.h"
#include "platform/net/bindstatuscallback.h"
#include "platform/net/storagemoniker.h"

namespace zvmedia {
namespace {

class ArrivedMoniker final : public zvnet::StorageMoniker {
public:
    ArrivedMoniker(IStream* stream, HRESULT failure) : stream_(stream), failure_(failure) {}

    HRESULT BindToStorage(IBindCtx*, IMoniker*, REFIID riid, void** ppvObj) override
    {
        if (!ppvObj) return E_POINTER;
        *ppvObj = nullptr;
        if (riid != IID_IStream) return MK_E_NOSTORAGE;
        if (!stream_) return failure_;
        IStream* clone = nullptr;
        if (FAILED(stream_->Clone(&clone)) || !clone) return E_FAIL;
        // A clone starts at the position of the stream it was made from, so it is rewound here.
        LARGE_INTEGER zero{};
        clone->Seek(zero, STREAM_SEEK_SET, nullptr);
        *ppvObj = clone;
        return S_OK;
    }

private:
    ~ArrivedMoniker() override = default;
    CComPtr<IStream> stream_;
    HRESULT failure_;
};

}  // namespace

IMoniker* CreateArrivedMoniker(IStream* stream, HRESULT failure)
{
    // A success code is replaced by E_FAIL, so a binding without a stream cannot report success
    // with a null pointer.
    return new ArrivedMoniker(stream, FAILED(failure) ? failure : E_FAIL);
}

}  // namespace zvmedia
