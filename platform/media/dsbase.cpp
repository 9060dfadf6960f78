/*
 * Builds the sending half of a filter connection: media types that own their memory, a source
 * filter, and output pins that push samples from a worker thread. Connect tries a type with
 * TryType, which agrees it with the receiving pin and settles the allocator in DecideAllocator.
 * Pause then starts ThreadProc through Active, and it loops over GetBuffer, FillBuffer and Receive
 * until stopped or out of data. Stop and Disconnect join that thread through Inactive before the
 * pointers it uses are released. Filter and pins share one reference count, and the filter deletes
 * the pins.
 */
#include "platform/media/dsbase.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/com/comobject.h"
#include "platform/media/comlist.h"

namespace {

constexpr HRESULT kSampleTimeNotSet = static_cast<HRESULT>(0x80040249u);

// One sample of cb bytes, made for each GetBuffer.
class DsSample : public ComObject<IMediaSample> {
public:
    // A sample starts with its whole buffer counted as data, so a FillBuffer that writes less must
    // call SetActualDataLength. The cast relies on SetProperties having refused a negative size.
    explicit DsSample(long size) : bytes_(static_cast<size_t>(size)), length_(size) {}
    HRESULT GetPointer(BYTE** ppBuffer) override
    {
        if (!ppBuffer) return E_POINTER;
        *ppBuffer = bytes_.data();
        return S_OK;
    }
    long GetSize() override { return static_cast<long>(bytes_.size()); }
    HRESULT GetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) override
    {
        if (!pTimeStart || !pTimeEnd) return E_POINTER;
        // A failure code, so a receiver testing GetTime with SUCCEEDED can tell an untimed sample
        // from one that starts at 0.
        if (!timed_) return kSampleTimeNotSet;
        *pTimeStart = start_;
        *pTimeEnd = end_;
        return S_OK;
    }
    // A null start takes the time away again. A start without an end gives an empty span: start
    // 500 alone reads back as 500 to 500.
    HRESULT SetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) override
    {
        timed_ = pTimeStart != nullptr;
        if (pTimeStart) start_ = *pTimeStart;
        end_ = pTimeEnd ? *pTimeEnd : start_;
        return S_OK;
    }
    // S_FALSE is a success code too, so callers must compare with S_OK rather than use SUCCEEDED.
    HRESULT IsSyncPoint() override { return sync_ ? S_OK : S_FALSE; }
    HRESULT SetSyncPoint(BOOL bIsSyncPoint) override
    {
        sync_ = bIsSyncPoint != FALSE;
        return S_OK;
    }
    long GetActualDataLength() override { return length_; }
    HRESULT SetActualDataLength(long lLen) override
    {
        // Keeps the length within 0 to GetSize, so a receiver can copy that many bytes from
        // GetPointer without running past the buffer.
        if (lLen < 0 || static_cast<size_t>(lLen) > bytes_.size()) return E_INVALIDARG;
        length_ = lLen;
        return S_OK;
    }

private:
    std::vector<BYTE> bytes_;
    long length_;
    REFERENCE_TIME start_ = 0;
    REFERENCE_TIME end_ = 0;
    bool timed_ = false;
    bool sync_ = false;
};

// Samples of the agreed size, as many as asked for (they are not pooled).
class DsAllocator : public ComObject<IMemAllocator> {
public:
    HRESULT SetProperties(ALLOCATOR_PROPERTIES* pRequest, ALLOCATOR_PROPERTIES* pActual) override
    {
        if (!pRequest || !pActual) return E_POINTER;
        if (pRequest->cBuffers < 0 || pRequest->cbBuffer < 0) return E_INVALIDARG;
        // Applies to samples made afterwards. Until the first call props_ is all zero, and a
        // committed allocator hands out empty samples.
        props_ = *pRequest;
        props_.cbAlign = props_.cbAlign > 0 ? props_.cbAlign : 1;
        *pActual = props_;
        return S_OK;
    }
    HRESULT GetProperties(ALLOCATOR_PROPERTIES* pProps) override
    {
        if (!pProps) return E_POINTER;
        *pProps = props_;
        return S_OK;
    }
    HRESULT Commit() override
    {
        committed_ = true;
        return S_OK;
    }
    HRESULT Decommit() override
    {
        committed_ = false;
        return S_OK;
    }
    HRESULT GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME*, REFERENCE_TIME*, DWORD) override
    {
        if (!ppBuffer) return E_POINTER;
        *ppBuffer = nullptr;
        // The out pointer is already null here, so ThreadProc can tell from it whether there is a
        // sample to release.
        if (!committed_) return VFW_E_NOT_COMMITTED;
        *ppBuffer = new (std::nothrow) DsSample(props_.cbBuffer);
        return *ppBuffer ? S_OK : E_OUTOFMEMORY;
    }

private:
    ALLOCATOR_PROPERTIES props_{};
    std::atomic<bool> committed_{false};
};

}  // namespace

// --- media types

HRESULT CopyMediaType(AM_MEDIA_TYPE* pmtTarget, const AM_MEDIA_TYPE* pmtSource)
{
    // The target is overwritten, not freed, so whatever it held must be released beforehand, as
    // operator= does.
    if (!pmtTarget || !pmtSource) return E_POINTER;
    *pmtTarget = *pmtSource;
    // The struct copy has just shared the source's block; clearing the pointer first means a
    // failed allocation cannot leave two owners of one block. A length without a pointer, or the
    // reverse, ends up as no format at all.
    pmtTarget->pbFormat = nullptr;
    pmtTarget->cbFormat = 0;
    if (pmtSource->cbFormat && pmtSource->pbFormat) {
        pmtTarget->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(pmtSource->cbFormat));
        if (!pmtTarget->pbFormat) {
            // No reference has been taken yet, so the copied pointer must go, or a later
            // FreeMediaType would release one that belongs to the source.
            pmtTarget->pUnk = nullptr;
            return E_OUTOFMEMORY;
        }
        std::memcpy(pmtTarget->pbFormat, pmtSource->pbFormat, pmtSource->cbFormat);
        pmtTarget->cbFormat = pmtSource->cbFormat;
    }
    if (pmtTarget->pUnk) pmtTarget->pUnk->AddRef();
    return S_OK;
}

void FreeMediaType(AM_MEDIA_TYPE& mt)
{
    if (mt.pbFormat) CoTaskMemFree(mt.pbFormat);
    mt.pbFormat = nullptr;
    mt.cbFormat = 0;
    if (mt.pUnk) mt.pUnk->Release();
    mt.pUnk = nullptr;
}

// The base initialiser zeroes the struct first; InitMediaType frees the old contents and would
// otherwise free garbage pointers.
CMediaType::CMediaType() : AM_MEDIA_TYPE() { InitMediaType(); }

CMediaType::CMediaType(const CMediaType& other) : AM_MEDIA_TYPE() { CopyMediaType(this, &other); }

CMediaType::CMediaType(const AM_MEDIA_TYPE& other) : AM_MEDIA_TYPE() { CopyMediaType(this, &other); }

CMediaType& CMediaType::operator=(const CMediaType& other)
{
    // The cast picks the overload below; without it the operator would call itself endlessly.
    return *this = static_cast<const AM_MEDIA_TYPE&>(other);
}

CMediaType& CMediaType::operator=(const AM_MEDIA_TYPE& other)
{
    // Assigning an object to itself would free the format block before copying it.
    if (&other != this) {
        FreeMediaType(*this);
        CopyMediaType(this, &other);
    }
    return *this;
}

CMediaType::~CMediaType() { FreeMediaType(*this); }

void CMediaType::InitMediaType()
{
    FreeMediaType(*this);
    majortype = subtype = formattype = GUID_NULL;
    bFixedSizeSamples = TRUE;
    bTemporalCompression = FALSE;
    lSampleSize = 1;
}

BOOL CMediaType::SetFormat(const BYTE* pFormat, ULONG cb)
{
    BYTE* copy = nullptr;
    if (cb) {
        // The new block is filled before the old one is freed, so a failed allocation leaves the
        // format as it was and pFormat may point into the current block. A null pFormat yields cb
        // zero bytes, and cb 0 drops the format.
        copy = static_cast<BYTE*>(CoTaskMemAlloc(cb));
        if (!copy) return FALSE;
        if (pFormat) std::memcpy(copy, pFormat, cb);
        else std::memset(copy, 0, cb);
    }
    if (pbFormat) CoTaskMemFree(pbFormat);
    pbFormat = copy;
    cbFormat = cb;
    return TRUE;
}

// --- the source filter

CSource::CSource(const char*, IUnknown*, REFCLSID clsid) : m_clsid(clsid) {}

CSource::~CSource()
{
    // Worker threads call the derived pin's FillBuffer, so they have to end before a pin is
    // deleted.
    Stop();
    for (CSourceStream* pin : m_paStreams) {
        pin->Disconnect();
        delete pin;
    }
}

HRESULT CSource::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IBaseFilter) {
        *ppv = static_cast<IBaseFilter*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG CSource::AddRef() { return ++m_cRef; }

ULONG CSource::Release()
{
    const ULONG left = --m_cRef;
    if (left == 0) delete this;
    return left;
}

HRESULT CSource::Stop()
{
    std::vector<CSourceStream*> pins;
    {
        CAutoLock lock(&m_cStateLock);
        m_bActive = false;
        pins = m_paStreams;
    }
    // Outside the state lock: a worker thread may want it while it finishes its sample.
    for (CSourceStream* pin : pins) pin->Inactive();
    return S_OK;
}

HRESULT CSource::Pause()
{
    CAutoLock lock(&m_cStateLock);
    if (m_bActive) return S_OK;
    HRESULT result = S_OK;
    for (CSourceStream* pin : m_paStreams) {
        if (!pin->IsConnected()) continue;
        const HRESULT hr = pin->Active();
        // One failing pin does not keep the others from starting; the first error is the one
        // reported.
        if (FAILED(hr) && SUCCEEDED(result)) result = hr;
    }
    m_bActive = true;
    return result;
}

HRESULT CSource::Run(REFERENCE_TIME) { return Pause(); }

HRESULT CSource::EnumPins(IEnumPins** ppEnum)
{
    if (!ppEnum) return E_POINTER;
    std::vector<CComPtr<IPin>> pins;
    {
        CAutoLock lock(&m_cStateLock);
        // Each entry takes a reference, which CSourceStream::AddRef passes to the filter, so the
        // list keeps filter and pins alive.
        for (CSourceStream* pin : m_paStreams) pins.emplace_back(pin);
    }
    *ppEnum = new zvmedia::ListOf<IEnumPins, IPin>(std::move(pins));
    return S_OK;
}

HRESULT CSource::FindPin(LPCOLESTR Id, IPin** ppPin)
{
    if (!ppPin || !Id) return E_POINTER;
    *ppPin = nullptr;
    CAutoLock lock(&m_cStateLock);
    for (CSourceStream* pin : m_paStreams) {
        if (pin->Name() == std::u16string(Id)) {
            *ppPin = pin;
            pin->AddRef();
            return S_OK;
        }
    }
    return VFW_E_NOT_FOUND;
}

int CSource::GetPinCount()
{
    CAutoLock lock(&m_cStateLock);
    return static_cast<int>(m_paStreams.size());
}

CSourceStream* CSource::GetPin(int n)
{
    CAutoLock lock(&m_cStateLock);
    // The pointer is borrowed: no reference is added, and it lasts only as long as the filter.
    return n >= 0 && n < static_cast<int>(m_paStreams.size()) ? m_paStreams[static_cast<size_t>(n)] : nullptr;
}

HRESULT CSource::AddPin(CSourceStream* pStream)
{
    if (!pStream) return E_POINTER;
    CAutoLock lock(&m_cStateLock);
    // ~CSource deletes each entry, so a pin must be added only once; its constructor already does
    // that.
    m_paStreams.push_back(pStream);
    return S_OK;
}

// --- the source-stream pin

CSourceStream::CSourceStream(const char*, HRESULT* phr, CSource* pms, LPCWSTR pName)
    : m_pFilter(pms), m_pName(pName ? reinterpret_cast<const char16_t*>(pName) : u"")
{
    const HRESULT hr = pms ? pms->AddPin(this) : E_POINTER;
    // Written only on failure, so the caller has to set its result to S_OK beforehand.
    if (phr && FAILED(hr)) *phr = hr;
}

CSourceStream::~CSourceStream()
{
    // By now the derived part is gone, and its FillBuffer with it, so the worker must already have
    // been stopped, as ~CSource does.
    Inactive();
    Disconnect();
}

HRESULT CSourceStream::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IPin) {
        *ppv = static_cast<IPin*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG CSourceStream::AddRef() { return m_pFilter->AddRef(); }

ULONG CSourceStream::Release() { return m_pFilter->Release(); }

HRESULT CSourceStream::GetMediaType(int iPosition, CMediaType*)
{
    return iPosition < 0 ? E_INVALIDARG : VFW_S_NO_MORE_ITEMS;
}

HRESULT CSourceStream::SetMediaType(const CMediaType* pMediaType)
{
    if (!pMediaType) return E_POINTER;
    m_mt = *pMediaType;
    return S_OK;
}

HRESULT CSourceStream::TryType(IPin* pReceivePin, const CMediaType& mt)
{
    if (CheckMediaType(&mt) != S_OK) return VFW_E_TYPE_NOT_ACCEPTED;
    // The receiver is asked before anything is stored, so a refusal needs no undoing and Connect
    // can go on to the next type. m_Connected must be set before DecideAllocator, which queries
    // it.
    const HRESULT hr = pReceivePin->ReceiveConnection(this, &mt);
    if (FAILED(hr)) return hr;
    m_Connected = pReceivePin;
    m_Connected->AddRef();
    HRESULT set = SetMediaType(&mt);
    if (SUCCEEDED(set)) set = DecideAllocator();
    if (FAILED(set)) {
        // Both ends are undone. This side goes first, so when the receiver calls back into
        // Disconnect it finds no connection and returns S_FALSE.
        Disconnect();
        pReceivePin->Disconnect();
        return set;
    }
    return S_OK;
}

HRESULT CSourceStream::Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt)
{
    if (!pReceivePin) return E_POINTER;
    if (m_Connected) return VFW_E_ALREADY_CONNECTED;
    if (pmt) return TryType(pReceivePin, CMediaType(*pmt));
    for (int i = 0;; ++i) {
        CMediaType mt;
        // VFW_S_NO_MORE_ITEMS is a success code, so a SUCCEEDED test here would never end the
        // loop.
        if (GetMediaType(i, &mt) != S_OK) break;
        if (SUCCEEDED(TryType(pReceivePin, mt))) return S_OK;
    }
    return VFW_E_NO_ACCEPTABLE_TYPES;
}

HRESULT CSourceStream::DecideAllocator()
{
    if (FAILED(m_Connected->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&m_pInputPin))))
        return VFW_E_NO_ALLOCATOR;
    // The receiver's allocator is preferred and DsAllocator is the fallback. On a later failure
    // the pointers stay set, and TryType releases them through Disconnect.
    if (FAILED(m_pInputPin->GetAllocator(&m_pAllocator)) || !m_pAllocator)
        m_pAllocator = new (std::nothrow) DsAllocator;
    if (!m_pAllocator) return E_OUTOFMEMORY;
    ALLOCATOR_PROPERTIES props{};
    HRESULT hr = DecideBufferSize(m_pAllocator, &props);
    if (SUCCEEDED(hr)) hr = m_pInputPin->NotifyAllocator(m_pAllocator, FALSE);
    return hr;
}

HRESULT CSourceStream::ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) { return E_UNEXPECTED; }

HRESULT CSourceStream::Disconnect()
{
    if (!m_Connected) return S_FALSE;
    // The worker uses all three pointers without a lock, so it must have ended before they are
    // released.
    Inactive();
    if (m_pAllocator) m_pAllocator->Release();
    if (m_pInputPin) m_pInputPin->Release();
    m_Connected->Release();
    m_pAllocator = nullptr;
    m_pInputPin = nullptr;
    m_Connected = nullptr;
    return S_OK;
}

HRESULT CSourceStream::ConnectedTo(IPin** ppPin)
{
    if (!ppPin) return E_POINTER;
    *ppPin = m_Connected;
    if (!m_Connected) return VFW_E_NOT_CONNECTED;
    m_Connected->AddRef();
    return S_OK;
}

HRESULT CSourceStream::ConnectionMediaType(AM_MEDIA_TYPE* pmt)
{
    if (!pmt) return E_POINTER;
    if (!m_Connected) {
        *pmt = AM_MEDIA_TYPE{};
        return VFW_E_NOT_CONNECTED;
    }
    return CopyMediaType(pmt, &m_mt);
}

HRESULT CSourceStream::QueryPinInfo(PIN_INFO* pInfo)
{
    if (!pInfo) return E_POINTER;
    pInfo->pFilter = m_pFilter;
    m_pFilter->AddRef();
    pInfo->dir = PINDIR_OUTPUT;
    // Leaves room for the terminator: achName holds 128 characters, so a name of 200 is cut to its
    // first 127.
    const size_t n = std::min(m_pName.size(), sizeof(pInfo->achName) / sizeof(pInfo->achName[0]) - 1);
    for (size_t i = 0; i < n; ++i) pInfo->achName[i] = m_pName[i];
    pInfo->achName[n] = 0;
    return S_OK;
}

HRESULT CSourceStream::EndOfStream() { return E_UNEXPECTED; }

HRESULT CSourceStream::Active()
{
    if (!m_Connected || !m_pAllocator) return VFW_E_NOT_CONNECTED;
    // A worker that reached the end of its data is still joinable, so the stream starts again only
    // after Inactive has joined it.
    if (m_thread.joinable()) return S_OK;
    // Commit comes before the thread, since DsAllocator's GetBuffer refuses while not committed;
    // m_bStop is cleared first too, or the loop would end at once.
    const HRESULT hr = m_pAllocator->Commit();
    if (FAILED(hr)) return hr;
    m_bStop = false;
    m_thread = std::thread([this] { ThreadProc(); });
    return S_OK;
}

HRESULT CSourceStream::Inactive()
{
    if (!m_thread.joinable()) return S_OK;
    m_bStop = true;
    // The flag is read only between samples, so this waits for a running FillBuffer and Receive.
    // Neither may call Inactive, as a thread cannot join itself.
    m_thread.join();
    if (m_pAllocator) m_pAllocator->Decommit();
    return S_OK;
}

void CSourceStream::ThreadProc()
{
    while (!m_bStop) {
        IMediaSample* sample = nullptr;
        HRESULT hr = m_pAllocator->GetBuffer(&sample, nullptr, nullptr, 0);
        if (SUCCEEDED(hr)) hr = FillBuffer(sample);
        // S_FALSE from FillBuffer is a success but not S_OK, so it falls through to the end of the
        // stream. A requested stop leaves by the loop condition and sends no EndOfStream.
        if (hr == S_OK) {
            hr = m_pInputPin->Receive(sample);
            sample->Release();
            if (hr != S_OK) return;  // downstream takes no more
            continue;
        }
        if (sample) sample->Release();
        // The end of the data or a failure: either way the stream ends here.
        m_Connected->EndOfStream();
        return;
    }
}
