/*
 * Implements a filter graph that turns source data into Voice objects and controls them together.
 * Render takes one of two paths: a pin of its own Filter class hands its loaded bytes straight to
 * a voice, while another filter's pin is connected to a renderer's Pin, run to its end of stream
 * and then decoded. Either way the voice sits in the renderer Filter. Playing, seeking, volume and
 * events go through ForVoices, which reaches only connected renderers. Pins point at each other
 * without references, so Unplug undoes both ends before a filter leaves.
 */
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/com/ccomptr.h"
#include "platform/com/comobject.h"
#include "platform/media/comlist.h"
#include "platform/media/decoder.h"
#include "platform/media/dmusic.h"
#include "platform/media/dsbase.h"
#include "platform/media/dshow.h"
#include "platform/media/streambytes.h"
#include "platform/media/voice.h"
#include "platform/net/bindctx.h"

const CLSID CLSID_FilterGraph = {0xE436EBB3, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
// Ids of this layer's interfaces.
const IID IID_IGraphBuilder = {0x5A7D2C02, 0x3E6B, 0x4F11, {0x9C, 0x20, 0x6D, 0x55, 0x02, 0x00, 0x00, 0x01}};
// These ids differ only in their last byte, so a new interface needs a value not yet used there,
// or QueryInterface would confuse two of them.
const IID IID_IFilterGraph2 = {0x5A7D2C02, 0x3E6B, 0x4F11, {0x9C, 0x20, 0x6D, 0x55, 0x02, 0x00, 0x00, 0x02}};
const IID IID_IMediaControl = {0x5A7D2C02, 0x3E6B, 0x4F11, {0x9C, 0x20, 0x6D, 0x55, 0x02, 0x00, 0x00, 0x03}};
const IID IID_IMediaSeeking = {0x5A7D2C02, 0x3E6B, 0x4F11, {0x9C, 0x20, 0x6D, 0x55, 0x02, 0x00, 0x00, 0x04}};
const IID IID_IBasicAudio = {0x5A7D2C02, 0x3E6B, 0x4F11, {0x9C, 0x20, 0x6D, 0x55, 0x02, 0x00, 0x00, 0x05}};
const IID IID_IMediaEvent = {0x5A7D2C02, 0x3E6B, 0x4F11, {0x9C, 0x20, 0x6D, 0x55, 0x02, 0x00, 0x00, 0x06}};
const IID IID_IBaseFilter = {0x5A7D2C02, 0x3E6B, 0x4F11, {0x9C, 0x20, 0x6D, 0x55, 0x02, 0x00, 0x00, 0x07}};
const IID IID_IPin = {0x5A7D2C02, 0x3E6B, 0x4F11, {0x9C, 0x20, 0x6D, 0x55, 0x02, 0x00, 0x00, 0x08}};
const IID IID_IEnumPins = {0x5A7D2C02, 0x3E6B, 0x4F11, {0x9C, 0x20, 0x6D, 0x55, 0x02, 0x00, 0x00, 0x09}};
const IID IID_IEnumFilters = {0x5A7D2C02, 0x3E6B, 0x4F11, {0x9C, 0x20, 0x6D, 0x55, 0x02, 0x00, 0x00, 0x0A}};
const IID IID_IMemInputPin = {0x5A7D2C02, 0x3E6B, 0x4F11, {0x9C, 0x20, 0x6D, 0x55, 0x02, 0x00, 0x00, 0x0B}};
const IID IID_IMemAllocator = {0x5A7D2C02, 0x3E6B, 0x4F11, {0x9C, 0x20, 0x6D, 0x55, 0x02, 0x00, 0x00, 0x0C}};
const IID IID_IMediaSample = {0x5A7D2C02, 0x3E6B, 0x4F11, {0x9C, 0x20, 0x6D, 0x55, 0x02, 0x00, 0x00, 0x0D}};
// Media types and format blocks: the values of the wave and video formats' own GUIDs.
const GUID MEDIATYPE_Audio = {0x73647561, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
const GUID MEDIATYPE_Video = {0x73646976, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
const GUID FORMAT_WaveFormatEx = {0x05589F81, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};
const GUID FORMAT_VideoInfo = {0x05589F80, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};

namespace zvmedia {
namespace {

// 256 times 2^20 bytes, or 268,435,456: the limit handed to StreamBytes for one source.
constexpr uint64_t kGraphMaxSoundBytes = 256u << 20;
const char16_t kOutputPin[] = u"Output";
const char16_t kInputPin[] = u"In";

class Filter;

// A pin of the graph's own filters. A renderer's input pin also takes the samples of
// another filter's output pin (IMemInputPin) up to its end of stream.
class Pin : public ComObject2<IPin, IMemInputPin> {
public:
    Pin(Filter* owner, const char16_t* id) : owner_(owner), id_(id) {}
    HRESULT Connect(IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    // A renderer takes sound with a wave format record from another filter's pin.
    HRESULT ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) override
    {
        if (!pConnector || !pmt) return E_POINTER;
        // One class serves both roles, and id_ alone tells an input pin from an output pin.
        if (id_ != kInputPin) return E_UNEXPECTED;
        if (peer_) return VFW_E_ALREADY_CONNECTED;
        // The format block is checked here because RenderForeign later passes it to
        // DecodeWaveSamples as it stands.
        if (pmt->majortype != MEDIATYPE_Audio || pmt->formattype != FORMAT_WaveFormatEx || pmt->cbFormat < 16 ||
            !pmt->pbFormat)
            return VFW_E_TYPE_NOT_ACCEPTED;
        std::lock_guard<std::mutex> hold(lock_);
        // Assigning to a CMediaType makes a deep copy, so the connecting pin may free its own type
        // after the call.
        type_ = *pmt;
        coded_.clear();
        // Disconnect leaves ended_ true, so a reused renderer has to clear it, or Receive would
        // turn away the first sample.
        ended_ = false;
        foreign_ = pConnector;
        peer_ = pConnector;
        return S_OK;
    }
    HRESULT Disconnect() override;
    HRESULT ConnectedTo(IPin** ppPin) override
    {
        if (!ppPin) return E_POINTER;
        *ppPin = peer_;
        if (!peer_) return VFW_E_NOT_CONNECTED;
        peer_->AddRef();
        return S_OK;
    }
    HRESULT ConnectionMediaType(AM_MEDIA_TYPE* pmt) override
    {
        if (!pmt) return E_POINTER;
        if (!peer_) {
            *pmt = AM_MEDIA_TYPE{};
            return VFW_E_NOT_CONNECTED;
        }
        // The caller gets its own format block and reference, and frees them with FreeMediaType.
        return CopyMediaType(pmt, &type_);
    }
    HRESULT QueryPinInfo(PIN_INFO* pInfo) override;
    HRESULT EndOfStream() override
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Wakes WaitForEnd, and from now on Receive answers S_FALSE.
        ended_ = true;
        changed_.notify_all();
        return S_OK;
    }

    HRESULT GetAllocator(IMemAllocator** ppAllocator) override
    {
        if (!ppAllocator) return E_POINTER;
        *ppAllocator = nullptr;
        return VFW_E_NO_ALLOCATOR;  // the output pin brings its own
    }
    HRESULT NotifyAllocator(IMemAllocator* pAllocator, BOOL) override { return pAllocator ? S_OK : E_POINTER; }
    HRESULT Receive(IMediaSample* pSample) override
    {
        if (!pSample) return E_POINTER;
        BYTE* data = nullptr;
        const long length = pSample->GetActualDataLength();
        // A sample that claims more data than its buffer holds is refused before a byte is copied.
        if (FAILED(pSample->GetPointer(&data)) || !data || length < 0 || length > pSample->GetSize())
            return E_INVALIDARG;
        CodedSample coded;
        // The bytes are copied, so the sender may release or reuse the sample as soon as this
        // returns. The copy is made before taking the lock, which keeps the lock short.
        coded.bytes.assign(data, data + length);
        REFERENCE_TIME start = 0, end = 0;
        // A sample without a time, or with a start below 0, keeps the default times of
        // CodedSample.
        if (SUCCEEDED(pSample->GetTime(&start, &end)) && start >= 0) {
            coded.start = start;
            coded.end = end;
        }
        std::lock_guard<std::mutex> hold(lock_);
        // S_FALSE makes a sending CSourceStream end its worker without an end of stream, so
        // samples that arrive after a disconnect stop the delivery.
        if (!foreign_ || ended_) return S_FALSE;
        coded_.push_back(std::move(coded));
        changed_.notify_all();
        return S_OK;
    }

    // Waits for the end of the stream; false when no sample comes for StallLimitMs.
    bool WaitForEnd()
    {
        std::unique_lock<std::mutex> hold(lock_);
        for (;;) {
            // The count taken before each wait shows whether a sample has come, and each new one
            // starts the limit afresh. Ten samples that each arrive just inside the limit all
            // pass, though the whole stream takes almost ten times as long.
            const size_t seen = coded_.size();
            if (changed_.wait_for(hold, std::chrono::milliseconds(StallLimitMs()),
                                  [&] { return ended_ || coded_.size() != seen; })) {
                if (ended_) return true;
                continue;
            }
            return false;
        }
    }

    Filter* owner_;  // the filter holds the pin, so no reference back
    std::u16string id_;
    IPin* peer_ = nullptr;  // not held: a connection is undone from both ends
    // Set only when the peer belongs to another filter. Connections made by Render between the
    // graph's own pins set peer_ alone.
    IPin* foreign_ = nullptr;
    CMediaType type_;
    // Receive fills this under lock_ from the sender's thread; RenderForeign reads it without the
    // lock, once the sending filter has been stopped.
    std::vector<CodedSample> coded_;

private:
    ~Pin() override = default;
    std::mutex lock_;
    std::condition_variable changed_;
    bool ended_ = false;
};

using PinList = ListOf<IEnumPins, IPin>;
using FilterList = ListOf<IEnumFilters, IBaseFilter>;

class Filter : public ComObject<IBaseFilter> {
public:
    // pin_ takes a reference of its own, so the one from creation is dropped and the pin goes with
    // its filter.
    explicit Filter(const char16_t* pinId) : pin_(new Pin(this, pinId)) { pin_->Release(); }
    HRESULT Stop() override { return S_OK; }
    HRESULT Pause() override { return S_OK; }
    HRESULT Run(REFERENCE_TIME) override { return S_OK; }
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

    std::shared_ptr<const std::vector<uint8_t>> bytes_;  // a source's data, shared with its voice
    // Set by Play and dropped when the renderer's pin is disconnected.
    std::shared_ptr<Voice> voice_;   // a renderer's sound
    CComPtr<Pin> pin_;
};

HRESULT Pin::Disconnect()
{
    if (!peer_) return S_FALSE;
    // The fields are cleared under the lock but the other pin is called after it. That pin waits
    // for its worker, which may be in Receive wanting the same lock, so calling it while holding
    // the lock could block both. With peer_ already null, a call back into this method returns at
    // once.
    IPin* foreign = nullptr;
    {
        std::lock_guard<std::mutex> hold(lock_);
        foreign = foreign_;
        foreign_ = nullptr;
        peer_ = nullptr;
        coded_.clear();
        ended_ = true;
    }
    // Another filter's pin lets go of this one as well.
    if (foreign) foreign->Disconnect();
    owner_->voice_.reset();
    return S_OK;
}

HRESULT Pin::QueryPinInfo(PIN_INFO* pInfo)
{
    if (!pInfo) return E_POINTER;
    pInfo->pFilter = owner_;
    // The caller owns this reference; RenderForeign takes it over with Attach.
    owner_->AddRef();
    pInfo->dir = id_ == kInputPin ? PINDIR_INPUT : PINDIR_OUTPUT;
    // achName has 128 characters, and the last one is kept for the terminator.
    const size_t n = std::min<size_t>(id_.size(), 127);
    for (size_t i = 0; i < n; ++i) pInfo->achName[i] = id_[i];
    pInfo->achName[n] = 0;
    return S_OK;
}

class FilterGraph : public IFilterGraph2, public IMediaControl, public IMediaSeeking, public IBasicAudio,
                    public IMediaEvent {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        // The class has five IUnknown bases, so each id needs its own cast. IUnknown is answered
        // through IFilterGraph2 each time, because COM compares that pointer to tell whether two
        // interfaces belong to one object.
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
        // The null marks a filter from outside: OwnPin, FreeRenderer and ForVoices pass over it,
        // and Render treats its pins as foreign.
        entries_.push_back({CComPtr<IBaseFilter>(pFilter), pName ? pName : u"", nullptr});
        return S_OK;
    }
    HRESULT RemoveFilter(IBaseFilter* pFilter) override
    {
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->filter == pFilter) {
                // Erasing the entry may drop the last other reference, so this one keeps the
                // filter alive until Unplug is done.
                CComPtr<IBaseFilter> held(pFilter);
                entries_.erase(it);
                Unplug(held);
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
        if (!out) return RenderForeign(ppinOut);
        if (out->id_ != kOutputPin) return VFW_E_CANNOT_RENDER;
        if (out->peer_) return VFW_E_ALREADY_CONNECTED;
        // The renderer is found or added before the data is tried, so after a failure it stays in
        // the graph unconnected and the next Render can take it.
        Filter* renderer = FreeRenderer();
        if (!out->owner_->bytes_) return VFW_E_CANNOT_RENDER;
        // The voice shares the source's bytes rather than copying them.
        auto voice = std::make_shared<Voice>(out->owner_->bytes_);
        if (!voice->Prepare()) return VFW_E_CANNOT_RENDER;
        Play(renderer, std::move(voice));
        // Both ends are set by hand, since Pin::Connect is not implemented. ForVoices needs the
        // renderer's peer_, so the voice answers to the graph from here on.
        out->peer_ = renderer->pin_;
        renderer->pin_->peer_ = out;
        return S_OK;
    }
    HRESULT AddSourceFilterForMoniker(IMoniker* pMoniker, IBindCtx* pCtx, LPCOLESTR lpcwstrFilterName,
                                      IBaseFilter** ppFilter) override
    {
        if (!ppFilter || !pMoniker) return E_POINTER;
        *ppFilter = nullptr;
        CComPtr<IBindCtx> context(pCtx);
        // A caller without a bind context gets a fresh one for this call.
        if (!context && FAILED(CreateBindCtx(0, &context))) return E_FAIL;
        IStream* stream = nullptr;
        HRESULT hr = pMoniker->BindToStorage(context, nullptr, IID_IStream, reinterpret_cast<void**>(&stream));
        if (FAILED(hr) || !stream) return FAILED(hr) ? hr : E_FAIL;
        Filter* source = new Filter(kOutputPin);
        // Missing bytes are not reported here: the source is added anyway, and Render refuses it
        // when bytes_ is null.
        source->bytes_ = StreamBytes(stream, kGraphMaxSoundBytes);
        stream->Release();
        // The graph's entry takes its own reference; the one from creation passes to the caller
        // through ppFilter.
        AddOwn(source, lpcwstrFilterName);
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
    // Stop only holds the voices as Pause does and does not seek them to the start.
    HRESULT Stop() override { return Pause(); }

    HRESULT SetPositions(LONGLONG* pCurrent, DWORD dwCurrentFlags, LONGLONG*, DWORD) override
    {
        // The low two bits select the kind of positioning. Any kind but absolute succeeds without
        // moving, and the stop position is not used.
        if ((dwCurrentFlags & 3) != AM_SEEKING_AbsolutePositioning) return S_OK;
        if (!pCurrent || *pCurrent < 0) return E_INVALIDARG;
        // One millisecond is 10000 units of 100 ns, so a position of 25,000,000 seeks to 2500 ms,
        // and a remainder below one millisecond is dropped.
        const uint64_t ms = static_cast<uint64_t>(*pCurrent) / 10000;
        bool ok = true;
        // Seek stands first in the condition so that every voice is moved, even after one has
        // failed.
        ForVoices([&](Voice& v) { ok = v.Seek(ms) && ok; });
        // Lets GetEvent report completion again once the voices have ended after the seek.
        completeSent_ = false;
        return ok ? S_OK : E_INVALIDARG;
    }
    HRESULT GetCurrentPosition(LONGLONG* pCurrent) override
    {
        if (!pCurrent) return E_POINTER;
        uint64_t ms = 0;
        // The furthest voice gives the position of the graph; with no voice it is 0.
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
        // Kept as well as applied, because Play gives the same volume to voices rendered later.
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
        // Completion needs at least one voice and all of them ended, so an empty graph never
        // completes. It is reported once, until a seek or a new render clears completeSent_.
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
        Filter* own;  // the filter when it is one of this layer's
    };

    virtual ~FilterGraph()
    {
        // The local list holds all filters until every one has been unplugged. Pins point at their
        // peers without references, so releasing filters one by one could leave a peer pointer to
        // a deleted pin.
        std::vector<Entry> entries;
        entries.swap(entries_);
        for (auto& e : entries) Unplug(e.filter);
    }

    void AddOwn(Filter* filter, LPCOLESTR name) { entries_.push_back({CComPtr<IBaseFilter>(filter), name, filter}); }

    // Stops a filter leaving the graph and undoes its connections from both ends.
    static void Unplug(IBaseFilter* filter)
    {
        // Stopped first, so a source built on CSource has joined its workers before its pins are
        // taken apart.
        filter->Stop();
        CComPtr<IEnumPins> pins;
        if (FAILED(filter->EnumPins(&pins))) return;
        IPin* pin = nullptr;
        while (pins->Next(1, &pin, nullptr) == S_OK) {
            IPin* peer = nullptr;
            if (SUCCEEDED(pin->ConnectedTo(&peer)) && peer) {
                // The peer goes first, while the reference from ConnectedTo keeps it alive. For a
                // departing source this is the renderer's pin, whose Disconnect also drops the
                // voice. If that has already undone this side too, the call below changes nothing.
                peer->Disconnect();
                peer->Release();
            }
            pin->Disconnect();
            pin->Release();
        }
    }

    // An unconnected renderer of the graph, or a new one.
    Filter* FreeRenderer()
    {
        Filter* renderer = nullptr;
        // There is no early exit, so of several free renderers the last one added is taken.
        for (auto& e : entries_)
            if (e.own && e.own->pin_->id_ == kInputPin && !e.own->pin_->peer_) renderer = e.own;
        if (!renderer) {
            renderer = new Filter(kInputPin);
            AddOwn(renderer, u"Audio Renderer");
            // The entry holds the renderer now, so the pointer returned is borrowed from entries_.
            renderer->Release();
        }
        return renderer;
    }

    void Play(Filter* renderer, std::shared_ptr<Voice> voice)
    {
        voice->SetGain(GainOfMillibels(volume_));
        renderer->voice_ = std::move(voice);
        completeSent_ = false;
    }

    // Another filter's output pin: connected to a renderer, its filter runs until the pin
    // has delivered its whole stream, and the samples are decoded ahead.
    HRESULT RenderForeign(IPin* out)
    {
        PIN_INFO info{};
        if (FAILED(out->QueryPinInfo(&info)) || !info.pFilter) return VFW_E_CANNOT_RENDER;
        CComPtr<IBaseFilter> filter;
        filter.Attach(info.pFilter);
        bool inGraph = false;
        // Only a filter already added to the graph is rendered, so its entry is there for Unplug
        // to undo the connection later.
        for (auto& e : entries_) inGraph = inGraph || e.filter == filter;
        if (!inGraph || info.dir != PINDIR_OUTPUT) return VFW_E_CANNOT_RENDER;
        CComPtr<IPin> connected;
        if (SUCCEEDED(out->ConnectedTo(&connected))) return VFW_E_ALREADY_CONNECTED;
        Filter* renderer = FreeRenderer();
        CComPtr<Pin> in(renderer->pin_);
        // With no type given, a CSourceStream offers its own types in turn until ReceiveConnection
        // accepts one.
        if (FAILED(out->Connect(in, nullptr))) return VFW_E_CANNOT_RENDER;
        // Must follow Connect, since CSource::Pause skips unconnected pins. Render blocks here
        // until the whole stream has arrived or no sample comes within the stall limit.
        filter->Pause();
        const bool ended = in->WaitForEnd();
        // Stopping a CSource joins its workers, so nothing adds to coded_ while it is decoded
        // below. It is done after a stall too, when a worker may still be running.
        filter->Stop();
        Pcm pcm;
        pcm.share.Reset(PLPictureBudget::Current());
        const bool decoded = ended && DecodeWaveSamples(in->type_.pbFormat, in->type_.cbFormat, in->coded_, pcm);
        // Swapping with an empty vector gives the memory back at once, where clear() would usually
        // keep the capacity.
        std::vector<CodedSample>().swap(in->coded_);
        auto voice = decoded ? std::make_shared<Voice>(std::move(pcm)) : nullptr;
        if (!voice || !voice->Prepare()) {
            // Undoes both ends, so the pin can be rendered again and the renderer counts as free.
            in->Disconnect();
            return VFW_E_CANNOT_RENDER;
        }
        Play(renderer, std::move(voice));
        return S_OK;
    }
    Pin* OwnPin(IPin* pin)
    {
        // Pointers are compared as IPin, the type the caller passed. A null result sends Render
        // down the path for foreign pins.
        for (auto& e : entries_)
            if (e.own && static_cast<IPin*>(e.own->pin_) == pin) return e.own->pin_;
        return nullptr;
    }
    template <class F>
    void ForVoices(F f)
    {
        // A voice counts only while its renderer is connected; a source of this layer has a peer
        // but no voice and is passed over.
        for (auto& e : entries_)
            if (e.own && e.own->voice_ && e.own->pin_->peer_) f(*e.own->voice_);
    }

    std::atomic<ULONG> refs_{1};
    // Only the reference count is atomic. The list, the volume and the completion flag have no
    // lock, so calls on one graph must not overlap.
    std::vector<Entry> entries_;
    long volume_ = 0;
    bool completeSent_ = false;
};

HRESULT CreateGraph(REFIID iid, void** ppv)
{
    FilterGraph* graph = new FilterGraph;
    const HRESULT hr = graph->QueryInterface(iid, ppv);
    // Drops the reference from creation: after a successful query the caller holds the only one,
    // and after a failed query the graph is deleted here.
    static_cast<IFilterGraph2*>(graph)->Release();
    return hr;
}

}  // namespace

// Must have run before a graph is created through its class id, as this is what ties the id to
// CreateGraph.
void RegisterFilterGraphClass() { CoRegisterInprocClass(CLSID_FilterGraph, &CreateGraph); }

}  // namespace zvmedia
