#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/ccomptr.h"
#include "platform/com/comobject.h"
#include "platform/media/dmusic.h"
#include "platform/media/dshow.h"
#include "platform/media/voice.h"
#include "platform/net/bindctx.h"

const CLSID CLSID_FilterGraph = {0xE436EBB3, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
// Ids of this layer's interfaces.
const IID IID_IGraphBuilder = {0x5A7D2C02, 0x3E6B, 0x4F11, {0x9C, 0x20, 0x6D, 0x55, 0x02, 0x00, 0x00, 0x01}};
const IID IID_IFilterGraph2 = {0x5A7D2C02, 0x3E6B, 0x4F11, {0x9C, 0x20, 0x6D, 0x55, 0x02, 0x00, 0x00, 0x02}};
const IID IID_IMediaControl = {0x5A7D2C02, 0x3E6B, 0x4F11, {0x9C, 0x20, 0x6D, 0x55, 0x02, 0x00, 0x00, 0x03}};
const IID IID_IMediaSeeking = {0x5A7D2C02, 0x3E6B, 0x4F11, {0x9C, 0x20, 0x6D, 0x55, 0x02, 0x00, 0x00, 0x04}};
const IID IID_IBasicAudio = {0x5A7D2C02, 0x3E6B, 0x4F11, {0x9C, 0x20, 0x6D, 0x55, 0x02, 0x00, 0x00, 0x05}};
const IID IID_IMediaEvent = {0x5A7D2C02, 0x3E6B, 0x4F11, {0x9C, 0x20, 0x6D, 0x55, 0x02, 0x00, 0x00, 0x06}};
const IID IID_IBaseFilter = {0x5A7D2C02, 0x3E6B, 0x4F11, {0x9C, 0x20, 0x6D, 0x55, 0x02, 0x00, 0x00, 0x07}};
const IID IID_IPin = {0x5A7D2C02, 0x3E6B, 0x4F11, {0x9C, 0x20, 0x6D, 0x55, 0x02, 0x00, 0x00, 0x08}};
const IID IID_IEnumPins = {0x5A7D2C02, 0x3E6B, 0x4F11, {0x9C, 0x20, 0x6D, 0x55, 0x02, 0x00, 0x00, 0x09}};
const IID IID_IEnumFilters = {0x5A7D2C02, 0x3E6B, 0x4F11, {0x9C, 0x20, 0x6D, 0x55, 0x02, 0x00, 0x00, 0x0A}};

namespace zvmedia {
namespace {

constexpr uint64_t kGraphMaxSoundBytes = 256u << 20;
const char16_t kOutputPin[] = u"Output";
const char16_t kInputPin[] = u"In";

class Filter;

class Pin : public ComObject<IPin> {
public:
    Pin(Filter* owner, const char16_t* id) : owner_(owner), id_(id) {}
    HRESULT Disconnect() override;
    HRESULT ConnectedTo(IPin** ppPin) override
    {
        if (!ppPin) return E_POINTER;
        *ppPin = peer_;
        if (!peer_) return VFW_E_NOT_CONNECTED;
        peer_->AddRef();
        return S_OK;
    }
    Filter* owner_;  // the filter holds the pin, so no reference back
    std::u16string id_;
    Pin* peer_ = nullptr;
};

// A snapshot of pins or filters handed out one by one.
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
using PinList = ListOf<IEnumPins, IPin>;
using FilterList = ListOf<IEnumFilters, IBaseFilter>;

class Filter : public ComObject<IBaseFilter> {
public:
    explicit Filter(const char16_t* pinId) : pin_(new Pin(this, pinId)) {}
    HRESULT EnumPins(IEnumPins** ppEnum) override
    {
        if (!ppEnum) return E_POINTER;
        std::vector<CComPtr<IPin>> pins{CComPtr<IPin>(pin_)};
        *ppEnum = new PinList(std::move(pins));
        return S_OK;
    }
    HRESULT FindPin(LPCOLESTR Id, IPin** ppPin) override
    {
        if (!ppPin || !Id) return E_POINTER;
        *ppPin = nullptr;
        if (pin_->id_ != Id) return VFW_E_NOT_FOUND;
        *ppPin = pin_;
        pin_->AddRef();
        return S_OK;
    }
    virtual void PeerLost() {}

    std::vector<uint8_t> bytes_;     // a source's data
    std::shared_ptr<Voice> voice_;   // a renderer's sound
    CComPtr<Pin> pin_;
};

HRESULT Pin::Disconnect()
{
    if (!peer_) return S_FALSE;
    peer_ = nullptr;
    owner_->voice_.reset();
    return S_OK;
}

class FilterGraph : public IFilterGraph2, public IMediaControl, public IMediaSeeking, public IBasicAudio,
                    public IMediaEvent {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IGraphBuilder || riid == IID_IFilterGraph2)
            *ppv = static_cast<IFilterGraph2*>(this);
        else if (riid == IID_IMediaControl)
            *ppv = static_cast<IMediaControl*>(this);
        else if (riid == IID_IMediaSeeking)
            *ppv = static_cast<IMediaSeeking*>(this);
        else if (riid == IID_IBasicAudio)
            *ppv = static_cast<IBasicAudio*>(this);
        else if (riid == IID_IMediaEvent)
            *ppv = static_cast<IMediaEvent*>(this);
        else {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT AddFilter(IBaseFilter* pFilter, LPCOLESTR pName) override
    {
        if (!pFilter) return E_POINTER;
        entries_.push_back({CComPtr<IBaseFilter>(pFilter), pName ? pName : u""});
        return S_OK;
    }
    HRESULT RemoveFilter(IBaseFilter* pFilter) override
    {
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->filter == pFilter) {
                Filter* own = Own(pFilter);
                if (own && own->pin_->peer_) {
                    own->pin_->peer_->Disconnect();
                    own->pin_->Disconnect();
                }
                entries_.erase(it);
                return S_OK;
            }
        }
        return VFW_E_NOT_FOUND;
    }
    HRESULT EnumFilters(IEnumFilters** ppEnum) override
    {
        if (!ppEnum) return E_POINTER;
        std::vector<CComPtr<IBaseFilter>> filters;
        for (auto& e : entries_) filters.push_back(e.filter);
        *ppEnum = new FilterList(std::move(filters));
        return S_OK;
    }
    HRESULT FindFilterByName(LPCOLESTR pName, IBaseFilter** ppFilter) override
    {
        if (!ppFilter || !pName) return E_POINTER;
        *ppFilter = nullptr;
        for (auto& e : entries_) {
            if (e.name == pName) {
                *ppFilter = e.filter;
                e.filter->AddRef();
                return S_OK;
            }
        }
        return VFW_E_NOT_FOUND;
    }
    HRESULT Render(IPin* ppinOut) override
    {
        if (!ppinOut) return E_POINTER;
        Pin* out = OwnPin(ppinOut);
        if (!out || out->id_ != kOutputPin) return VFW_E_CANNOT_RENDER;
        if (out->peer_) return VFW_E_ALREADY_CONNECTED;
        Filter* renderer = nullptr;
        for (auto& e : entries_) {
            Filter* own = Own(e.filter);
            if (own && own->pin_->id_ == kInputPin && !own->pin_->peer_) renderer = own;
        }
        if (!renderer) {
            renderer = new Filter(kInputPin);
            AddFilter(renderer, u"Audio Renderer");
            renderer->Release();
        }
        auto voice = std::make_shared<Voice>(out->owner_->bytes_);
        if (!voice->Prepare()) return VFW_E_CANNOT_RENDER;
        voice->SetGain(GainOfMillibels(volume_));
        renderer->voice_ = voice;
        out->peer_ = renderer->pin_;
        renderer->pin_->peer_ = out;
        completeSent_ = false;
        return S_OK;
    }
    HRESULT AddSourceFilterForMoniker(IMoniker* pMoniker, IBindCtx* pCtx, LPCOLESTR lpcwstrFilterName,
                                      IBaseFilter** ppFilter) override
    {
        if (!ppFilter || !pMoniker) return E_POINTER;
        *ppFilter = nullptr;
        CComPtr<IBindCtx> context(pCtx);
        if (!context && FAILED(CreateBindCtx(0, &context))) return E_FAIL;
        IStream* stream = nullptr;
        HRESULT hr = pMoniker->BindToStorage(context, nullptr, IID_IStream, reinterpret_cast<void**>(&stream));
        if (FAILED(hr) || !stream) return FAILED(hr) ? hr : E_FAIL;
        Filter* source = new Filter(kOutputPin);
        uint8_t chunk[16384];
        for (;;) {
            ULONG got = 0;
            if (FAILED(stream->Read(chunk, sizeof(chunk), &got)) || got == 0) break;
            source->bytes_.insert(source->bytes_.end(), chunk, chunk + got);
            if (source->bytes_.size() > kGraphMaxSoundBytes || got < sizeof(chunk)) break;
        }
        stream->Release();
        AddFilter(source, lpcwstrFilterName);
        *ppFilter = source;
        return S_OK;
    }

    HRESULT Run() override
    {
        ForVoices([](Voice& v) { v.Run(); });
        return S_OK;
    }
    HRESULT Pause() override
    {
        ForVoices([](Voice& v) { v.Hold(); });
        return S_OK;
    }
    HRESULT Stop() override { return Pause(); }

    HRESULT SetPositions(LONGLONG* pCurrent, DWORD dwCurrentFlags, LONGLONG*, DWORD) override
    {
        if ((dwCurrentFlags & 3) != AM_SEEKING_AbsolutePositioning) return S_OK;
        if (!pCurrent || *pCurrent < 0) return E_INVALIDARG;
        const uint64_t ms = static_cast<uint64_t>(*pCurrent) / 10000;
        bool ok = true;
        ForVoices([&](Voice& v) { ok = v.Seek(ms) && ok; });
        completeSent_ = false;
        return ok ? S_OK : E_INVALIDARG;
    }
    HRESULT GetCurrentPosition(LONGLONG* pCurrent) override
    {
        if (!pCurrent) return E_POINTER;
        uint64_t ms = 0;
        ForVoices([&](Voice& v) { ms = std::max<uint64_t>(ms, v.PositionMs()); });
        *pCurrent = static_cast<LONGLONG>(ms) * 10000;
        return S_OK;
    }
    HRESULT GetDuration(LONGLONG* pDuration) override
    {
        if (!pDuration) return E_POINTER;
        uint64_t ms = 0;
        ForVoices([&](Voice& v) { ms = std::max<uint64_t>(ms, v.DurationMs()); });
        *pDuration = static_cast<LONGLONG>(ms) * 10000;
        return S_OK;
    }

    HRESULT put_Volume(long lVolume) override
    {
        if (lVolume < -10000 || lVolume > 0) return E_INVALIDARG;
        volume_ = lVolume;
        ForVoices([&](Voice& v) { v.SetGain(GainOfMillibels(volume_)); });
        return S_OK;
    }
    HRESULT get_Volume(long* plVolume) override
    {
        if (!plVolume) return E_POINTER;
        *plVolume = volume_;
        return S_OK;
    }

    HRESULT GetEvent(long* lEventCode, LONG_PTR* lParam1, LONG_PTR* lParam2, long) override
    {
        if (!lEventCode) return E_POINTER;
        bool any = false, ended = true;
        ForVoices([&](Voice& v) {
            any = true;
            ended = ended && v.HasEnded();
        });
        if (!any || !ended || completeSent_) return E_ABORT;
        completeSent_ = true;
        *lEventCode = EC_COMPLETE;
        if (lParam1) *lParam1 = 0;
        if (lParam2) *lParam2 = 0;
        return S_OK;
    }

private:
    struct Entry {
        CComPtr<IBaseFilter> filter;
        std::u16string name;
    };

    virtual ~FilterGraph()
    {
        for (auto& e : entries_)
            if (Filter* own = Own(e.filter)) own->pin_->Disconnect();
    }

    // Filters of this graph are all this layer's.
    Filter* Own(IBaseFilter* filter)
    {
        for (auto& e : entries_)
            if (e.filter == filter) return static_cast<Filter*>(filter);
        return nullptr;
    }
    Pin* OwnPin(IPin* pin)
    {
        for (auto& e : entries_)
            if (Filter* own = Own(e.filter))
                if (own->pin_ == pin) return own->pin_;
        return nullptr;
    }
    template <class F>
    void ForVoices(F f)
    {
        for (auto& e : entries_)
            if (Filter* own = Own(e.filter))
                if (own->voice_ && own->pin_->peer_) f(*own->voice_);
    }

    std::atomic<ULONG> refs_{1};
    std::vector<Entry> entries_;
    long volume_ = 0;
    bool completeSent_ = false;
};

HRESULT CreateGraph(REFIID iid, void** ppv)
{
    FilterGraph* graph = new FilterGraph;
    const HRESULT hr = graph->QueryInterface(iid, ppv);
    static_cast<IFilterGraph2*>(graph)->Release();
    return hr;
}

}  // namespace

void RegisterFilterGraphClass() { CoRegisterInprocClass(CLSID_FilterGraph, &CreateGraph); }

}  // namespace zvmedia
