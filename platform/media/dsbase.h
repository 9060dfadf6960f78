// The DirectShow base classes a source filter of the caller's is built on: media types,
// critical sections, the source filter that owns its output pins, and the source-stream
// output pin whose worker thread fills samples (FillBuffer) and delivers them to the
// connected input pin while the filter is paused or running.
#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/media/dshow.h"
#include "platform/win/critsec.h"

// An AM_MEDIA_TYPE that owns its format block.
class CMediaType : public AM_MEDIA_TYPE {
public:
    CMediaType();
    CMediaType(const CMediaType& other);
    explicit CMediaType(const AM_MEDIA_TYPE& other);
    CMediaType& operator=(const CMediaType& other);
    CMediaType& operator=(const AM_MEDIA_TYPE& other);
    ~CMediaType();

    // Copies cb bytes as the format block; FALSE when out of memory.
    BOOL SetFormat(const BYTE* pFormat, ULONG cb);
    ULONG FormatLength() const { return cbFormat; }
    const BYTE* Format() const { return pbFormat; }
    const GUID* Type() const { return &majortype; }
    const GUID* Subtype() const { return &subtype; }
    void InitMediaType();
};

// Copies the type with its own format block; E_OUTOFMEMORY when that cannot be had.
HRESULT CopyMediaType(AM_MEDIA_TYPE* pmtTarget, const AM_MEDIA_TYPE* pmtSource);
// Frees the format block and the held IUnknown.
void FreeMediaType(AM_MEDIA_TYPE& mt);

class CCritSec {
public:
    CCritSec() { InitializeCriticalSection(&m_cs); }
    ~CCritSec() { DeleteCriticalSection(&m_cs); }
    CCritSec(const CCritSec&) = delete;
    CCritSec& operator=(const CCritSec&) = delete;
    void Lock() { EnterCriticalSection(&m_cs); }
    void Unlock() { LeaveCriticalSection(&m_cs); }

private:
    CRITICAL_SECTION m_cs;
};

class CAutoLock {
public:
    explicit CAutoLock(CCritSec* lock) : m_pLock(lock) { m_pLock->Lock(); }
    ~CAutoLock() { m_pLock->Unlock(); }
    CAutoLock(const CAutoLock&) = delete;
    CAutoLock& operator=(const CAutoLock&) = delete;

private:
    CCritSec* m_pLock;
};

class CSourceStream;

// A source filter: counts the references of itself and its pins, deletes its pins with
// itself, and starts or stops their worker threads with its state.
class CSource : public IBaseFilter {
public:
    CSource(const char* pName, IUnknown* pUnk, REFCLSID clsid);
    CSource(const CSource&) = delete;
    CSource& operator=(const CSource&) = delete;

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT Stop() override;
    HRESULT Pause() override;
    HRESULT Run(REFERENCE_TIME tStart) override;
    HRESULT EnumPins(IEnumPins** ppEnum) override;
    HRESULT FindPin(LPCOLESTR Id, IPin** ppPin) override;

    int GetPinCount();
    CSourceStream* GetPin(int n);
    HRESULT AddPin(CSourceStream* pStream);
    CCritSec* pStateLock() { return &m_cStateLock; }
    const CLSID& ClassId() const { return m_clsid; }

protected:
    virtual ~CSource();

    CCritSec m_cStateLock;
    std::vector<CSourceStream*> m_paStreams;

private:
    std::atomic<ULONG> m_cRef{1};
    CLSID m_clsid;
    bool m_bActive = false;
};

// An output pin of a CSource. Its worker thread takes a sample from the allocator agreed
// with the connected pin, has FillBuffer fill it and delivers it: S_FALSE from FillBuffer
// ends the stream (EndOfStream downstream), an error ends it as well; a sample the input
// pin does not take (anything but S_OK) ends the delivery without an end of stream.
class CSourceStream : public IPin {
public:
    // Adds itself to the filter, which deletes it.
    CSourceStream(const char* pObjectName, HRESULT* phr, CSource* pms, LPCWSTR pName);
    virtual ~CSourceStream();
    CSourceStream(const CSourceStream&) = delete;
    CSourceStream& operator=(const CSourceStream&) = delete;

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) override;
    HRESULT ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) override;
    HRESULT Disconnect() override;
    HRESULT ConnectedTo(IPin** ppPin) override;
    HRESULT ConnectionMediaType(AM_MEDIA_TYPE* pmt) override;
    HRESULT QueryPinInfo(PIN_INFO* pInfo) override;
    HRESULT EndOfStream() override;

    // The types offered, from position 0; VFW_S_NO_MORE_ITEMS past the last.
    virtual HRESULT GetMediaType(int iPosition, CMediaType* pMediaType);
    virtual HRESULT CheckMediaType(const CMediaType* pMediaType) = 0;
    virtual HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest) = 0;
    virtual HRESULT SetMediaType(const CMediaType* pMediaType);
    virtual HRESULT FillBuffer(IMediaSample* pSample) = 0;

    BOOL IsConnected() const { return m_Connected != nullptr; }
    const CMediaType& CurrentMediaType() const { return m_mt; }
    const char16_t* Name() const { return m_pName.c_str(); }
    // Starts the worker thread of a connected pin; Inactive stops it and waits for it.
    HRESULT Active();
    HRESULT Inactive();

protected:
    CSource* m_pFilter;
    CMediaType m_mt;

private:
    HRESULT TryType(IPin* pReceivePin, const CMediaType& mt);
    HRESULT DecideAllocator();
    void ThreadProc();

    std::u16string m_pName;
    IPin* m_Connected = nullptr;
    IMemInputPin* m_pInputPin = nullptr;
    IMemAllocator* m_pAllocator = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_bStop{false};
};
