/*
 * Feeds the streams of a Windows Media file, still compressed, into a DirectShow graph. Load opens
 * the file with a synchronous reader and CreatePins makes one output pin for each stream, so there
 * are no pins before Load succeeds in opening it. The filter and its pins share that one reader: a
 * pin asks it for the media type and the buffer size while connecting, and for one sample per
 * FillBuffer call while running. GetStreamPin then finds the audio or video pin by the index noted
 * in CreatePins.
 */
#include "objects/general/sound/AsfSourceFilter.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "platform/com/ccomptr.h"

const CLSID CLSID_AsfSourceFilter = {0x20543C27, 0x850F, 0x44FC, {0xB5, 0x43, 0xFD, 0x74, 0xA9, 0xC0, 0xC4, 0x67}};

CAsfOutputPin::CAsfOutputPin(HRESULT* phr, CAsfSourceFilter* pFilter, IWMSyncReader* pReader, WORD wStreamNum)
    : CSourceStream("CAsfOutputPin", phr, pFilter, reinterpret_cast<LPCWSTR>(u"Out")), m_nSampleCount(0),
      m_pReader(pReader), m_wStreamNum(wStreamNum)
{
}

HRESULT CAsfOutputPin::GetMediaType(int iPosition, CMediaType* pMediaType)
{
    if (iPosition < 0) return E_INVALIDARG;
    // Each pin offers one type. This is a success code, so callers must compare with S_OK instead
    // of using SUCCEEDED, as CheckMediaType does.
    if (iPosition > 0) return VFW_S_NO_MORE_ITEMS;
    if (!pMediaType) return E_POINTER;
    if (!m_pReader) return E_UNEXPECTED;
    CComPtr<IWMProfile> profile;
    HRESULT hr = m_pReader->QueryInterface(IID_IWMProfile, reinterpret_cast<void**>(&profile));
    if (FAILED(hr)) return hr;
    CComPtr<IWMStreamConfig> config;
    if (FAILED(hr = profile->GetStreamByNumber(m_wStreamNum, &config))) return hr;
    CComPtr<IWMMediaProps> props;
    if (FAILED(hr = config->QueryInterface(IID_IWMMediaProps, reinterpret_cast<void**>(&props)))) return hr;
    DWORD size = 0;
    // The first call, without a buffer, only asks for the size; the second fills the block.
    if (FAILED(hr = props->GetMediaType(nullptr, &size))) return hr;
    if (size < sizeof(WM_MEDIA_TYPE)) return E_UNEXPECTED;
    // WM_MEDIA_TYPE's alignment for the record at the front of the block.
    std::vector<WM_MEDIA_TYPE> block((size + sizeof(WM_MEDIA_TYPE) - 1) / sizeof(WM_MEDIA_TYPE));
    WM_MEDIA_TYPE* wm = block.data();
    if (FAILED(hr = props->GetMediaType(wm, &size))) return hr;
    wm->pUnk = nullptr;
    // A count without bytes would make the copy below read from a null pointer.
    if (!wm->pbFormat) wm->cbFormat = 0;
    *pMediaType = *wm;
    // The assignment allocates its own format block and leaves the count at 0 when that fails, so
    // a difference here means out of memory.
    if (pMediaType->cbFormat != wm->cbFormat) return E_OUTOFMEMORY;
    return S_OK;
}

HRESULT CAsfOutputPin::CheckMediaType(const CMediaType* pMediaType)
{
    if (!pMediaType) return E_POINTER;
    CAutoLock lock(m_pFilter->pStateLock());
    CMediaType own;
    if (GetMediaType(0, &own) != S_OK) return E_FAIL;
    if (own.majortype != pMediaType->majortype) return E_FAIL;
    // A stream without a subtype of its own accepts any; otherwise both GUIDs must match.
    if (own.subtype != GUID_NULL && own.subtype != pMediaType->subtype) return E_FAIL;
    return S_OK;
}

HRESULT CAsfOutputPin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest)
{
    if (!pAlloc || !pRequest) return E_POINTER;
    CAutoLock lock(m_pFilter->pStateLock());
    if (!m_pReader) return E_UNEXPECTED;
    DWORD largest = 0;
    // One buffer must hold the largest sample of the stream, because FillBuffer cuts off whatever
    // does not fit.
    HRESULT hr = m_pReader->GetMaxStreamSampleSize(m_wStreamNum, &largest);
    if (FAILED(hr)) return hr;
    pRequest->cBuffers = 1;
    pRequest->cbBuffer = static_cast<long>(std::min<DWORD>(largest, 0x7FFFFFFF));
    ALLOCATOR_PROPERTIES actual{};
    if (FAILED(hr = pAlloc->SetProperties(pRequest, &actual))) return hr;
    // An allocator may succeed and still grant less than was asked.
    return actual.cbBuffer < pRequest->cbBuffer ? E_FAIL : S_OK;
}

HRESULT CAsfOutputPin::SetMediaType(const CMediaType* pMediaType)
{
    CAutoLock lock(m_pFilter->pStateLock());
    return CSourceStream::SetMediaType(pMediaType);
}

HRESULT CAsfOutputPin::FillBuffer(IMediaSample* pSample)
{
    if (!pSample) return E_POINTER;
    // The pin's own lock, not the filter's state lock: stopping holds the state lock while it
    // waits for this worker thread, so taking that one here could deadlock.
    CAutoLock lock(&m_cPinLock);
    BYTE* data = nullptr;
    HRESULT hr = pSample->GetPointer(&data);
    if (FAILED(hr)) return hr;
    const long length = pSample->GetSize();
    INSSBuffer* buffer = nullptr;
    QWORD time = 0, duration = 0;
    DWORD flags = 0, output = 0;
    WORD stream = 0;
    hr = m_pReader ? m_pReader->GetNextSample(m_wStreamNum, &buffer, &time, &duration, &flags, &output, &stream)
                   : E_UNEXPECTED;
    // S_FALSE makes the base class end the stream normally, while the E_FAIL below reports an
    // error.
    if (hr == NS_E_NO_MORE_SAMPLES) return S_FALSE;
    if (hr != S_OK || !buffer) {
        if (buffer) buffer->Release();
        return E_FAIL;
    }
    BYTE* bytes = nullptr;
    DWORD size = 0;
    long copied = 0;
    if (SUCCEEDED(buffer->GetBufferAndLength(&bytes, &size)) && bytes) {
        copied = static_cast<long>(std::min<uint64_t>(size, length > 0 ? static_cast<uint64_t>(length) : 0));
        if (copied > 0) std::memcpy(data, bytes, static_cast<size_t>(copied));
    }
    // The decoder takes exactly the bytes of one Windows Media sample.
    pSample->SetActualDataLength(copied);
    // Both sides count in units of 100 nanoseconds, so the time needs no scaling: 10,000,000 is
    // one second.
    REFERENCE_TIME start = static_cast<REFERENCE_TIME>(time);
    REFERENCE_TIME end = static_cast<REFERENCE_TIME>(time + duration);
    pSample->SetTime(&start, &end);
    ++m_nSampleCount;
    buffer->Release();
    pSample->SetSyncPoint(TRUE);
    return S_OK;
}

CAsfSourceFilter::CAsfSourceFilter()
    : CSource("CAsfSourceFilter", nullptr, CLSID_AsfSourceFilter), m_nStreamCount(0), m_pReader(nullptr),
      m_nAudioStream(-1), m_nVideoStream(-1)
{
}

CAsfSourceFilter::~CAsfSourceFilter()
{
    // The pins' worker threads use the reader: they stop before it goes.
    Stop();
    if (m_pReader) {
        m_pReader->Close();
        m_pReader->Release();
        m_pReader = nullptr;
    }
}

HRESULT CAsfSourceFilter::Load(IStream* pStream)
{
    CComPtr<IStream> stream;
    // Takes over the caller's reference without adding one, so it is released on every return,
    // failures included; the caller must not release the stream afterwards.
    stream.Attach(pStream);
    if (!pStream) return E_POINTER;
    if (m_pReader) return E_UNEXPECTED;  // one file a filter
    HRESULT hr = WMCreateSyncReader(nullptr, 0, &m_pReader);
    if (FAILED(hr)) return hr;
    hr = m_pReader->OpenStream(pStream);
    if (FAILED(hr)) {
        // Dropping the reader lets Load be tried again after a failed open, since a kept reader
        // makes it refuse.
        m_pReader->Release();
        m_pReader = nullptr;
        return hr;
    }
    return CreatePins();
}

HRESULT CAsfSourceFilter::CreatePins()
{
    CComPtr<IWMProfile> profile;
    HRESULT hr = m_pReader->QueryInterface(IID_IWMProfile, reinterpret_cast<void**>(&profile));
    if (FAILED(hr)) return hr;
    DWORD count = 0;
    if (FAILED(hr = profile->GetStreamCount(&count))) return hr;
    m_nStreamCount = static_cast<int>(count);
    for (DWORD i = 0; i < count; ++i) {
        IWMStreamConfig* config = nullptr;
        if (FAILED(hr = profile->GetStream(i, &config))) return hr;
        WORD number = 0;
        GUID type = GUID_NULL;
        hr = config->GetStreamNumber(&number);
        if (SUCCEEDED(hr)) hr = config->GetStreamType(&type);
        config->Release();
        if (FAILED(hr)) return hr;
        // The index is noted, not the stream number: pins are added in this same order, so stream
        // i is pin i. With several audio or video streams the last one is kept.
        if (type == WMMEDIATYPE_Audio) m_nAudioStream = static_cast<int>(i);
        if (type == WMMEDIATYPE_Video) m_nVideoStream = static_cast<int>(i);
        // TRUE asks the reader for compressed samples, which fits the stream type that
        // GetMediaType takes from the profile.
        if (FAILED(hr = m_pReader->SetReadStreamSamples(number, TRUE))) return hr;
        hr = S_OK;
        // The pointer is not kept because the base constructor adds the pin to the filter, which
        // then owns it. That constructor writes hr only on failure, so hr is set to S_OK first.
        if (!new (std::nothrow) CAsfOutputPin(&hr, this, m_pReader, number)) return E_OUTOFMEMORY;
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

CAsfOutputPin* CAsfSourceFilter::GetStreamPin(int kind)
{
    // 1 asks for audio and 2 for video; any other kind, or a stream the file lacks, gives null.
    const int index = kind == 1 ? m_nAudioStream : kind == 2 ? m_nVideoStream : -1;
    if (index < 0) return nullptr;
    // GetPin adds no reference, so the caller must not release the result. The cast holds because
    // CreatePins adds only CAsfOutputPin objects.
    return static_cast<CAsfOutputPin*>(GetPin(index));
}
