// DirectShow as the sound object's player uses it: a filter graph that adds a source
// filter for a moniker, renders a source pin to an audio renderer, and runs, pauses,
// stops, seeks and sets the volume of what it rendered. A source filter of the caller's
// (dsbase.h) connects to the renderer with a media type and delivers its samples through
// IMemInputPin. Rendered sounds play through voice.h; positions are in 100 ns units.
#pragma once

#include "platform/com/objbase.h"
#include "platform/net/moniker.h"

typedef LONGLONG REFERENCE_TIME;
typedef intptr_t LONG_PTR;

extern const CLSID CLSID_FilterGraph;
extern const IID IID_IGraphBuilder;
extern const IID IID_IFilterGraph2;
extern const IID IID_IMediaControl;
extern const IID IID_IMediaSeeking;
extern const IID IID_IBasicAudio;
extern const IID IID_IMediaEvent;
extern const IID IID_IBaseFilter;
extern const IID IID_IPin;
extern const IID IID_IEnumPins;
extern const IID IID_IEnumFilters;
extern const IID IID_IMemInputPin;
extern const IID IID_IMemAllocator;
extern const IID IID_IMediaSample;

extern const GUID MEDIATYPE_Audio;
extern const GUID MEDIATYPE_Video;
extern const GUID FORMAT_WaveFormatEx;
extern const GUID FORMAT_VideoInfo;

constexpr HRESULT VFW_E_NOT_CONNECTED = static_cast<HRESULT>(0x80040209u);
constexpr HRESULT VFW_E_NOT_FOUND = static_cast<HRESULT>(0x80040216u);
constexpr HRESULT VFW_E_CANNOT_RENDER = static_cast<HRESULT>(0x80040218u);
constexpr HRESULT VFW_E_ALREADY_CONNECTED = static_cast<HRESULT>(0x80040204u);
constexpr HRESULT VFW_E_NO_ACCEPTABLE_TYPES = static_cast<HRESULT>(0x80040207u);
constexpr HRESULT VFW_E_NO_ALLOCATOR = static_cast<HRESULT>(0x8004020Au);
constexpr HRESULT VFW_E_NOT_COMMITTED = static_cast<HRESULT>(0x80040211u);
constexpr HRESULT VFW_E_TYPE_NOT_ACCEPTED = static_cast<HRESULT>(0x8004022Au);
constexpr HRESULT VFW_S_NO_MORE_ITEMS = static_cast<HRESULT>(0x00040103u);

constexpr DWORD AM_SEEKING_NoPositioning = 0;
constexpr DWORD AM_SEEKING_AbsolutePositioning = 1;

// Event codes of IMediaEvent.
constexpr long EC_COMPLETE = 0x01;

// A media type; pbFormat (cbFormat bytes) is CoTaskMemAlloc'ed.
struct AM_MEDIA_TYPE {
    GUID majortype;
    GUID subtype;
    BOOL bFixedSizeSamples;
    BOOL bTemporalCompression;
    ULONG lSampleSize;
    GUID formattype;
    IUnknown* pUnk;
    ULONG cbFormat;
    BYTE* pbFormat;
};

struct ALLOCATOR_PROPERTIES {
    long cBuffers;
    long cbBuffer;
    long cbAlign;
    long cbPrefix;
};

enum PIN_DIRECTION { PINDIR_INPUT = 0, PINDIR_OUTPUT = 1 };

struct IBaseFilter;

// The filter is AddRef'ed for the caller.
struct PIN_INFO {
    IBaseFilter* pFilter;
    PIN_DIRECTION dir;
    WCHAR achName[128];
};

struct IPin : IUnknown {
    // An output pin connects to the receiving pin with a type both accept (any type of
    // its own when pmt is null).
    virtual HRESULT Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) = 0;
    virtual HRESULT ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) = 0;
    virtual HRESULT Disconnect() = 0;
    virtual HRESULT ConnectedTo(IPin** ppPin) = 0;
    virtual HRESULT ConnectionMediaType(AM_MEDIA_TYPE* pmt) = 0;
    virtual HRESULT QueryPinInfo(PIN_INFO* pInfo) = 0;
    virtual HRESULT EndOfStream() = 0;
};

struct IMediaSample : IUnknown {
    virtual HRESULT GetPointer(BYTE** ppBuffer) = 0;
    virtual long GetSize() = 0;
    virtual HRESULT GetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) = 0;
    virtual HRESULT SetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) = 0;
    virtual HRESULT IsSyncPoint() = 0;
    virtual HRESULT SetSyncPoint(BOOL bIsSyncPoint) = 0;
    virtual long GetActualDataLength() = 0;
    virtual HRESULT SetActualDataLength(long lLen) = 0;
};

struct IMemAllocator : IUnknown {
    virtual HRESULT SetProperties(ALLOCATOR_PROPERTIES* pRequest, ALLOCATOR_PROPERTIES* pActual) = 0;
    virtual HRESULT GetProperties(ALLOCATOR_PROPERTIES* pProps) = 0;
    virtual HRESULT Commit() = 0;
    virtual HRESULT Decommit() = 0;
    virtual HRESULT GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME* pStartTime, REFERENCE_TIME* pEndTime,
                              DWORD dwFlags) = 0;
};

struct IMemInputPin : IUnknown {
    virtual HRESULT GetAllocator(IMemAllocator** ppAllocator) = 0;
    virtual HRESULT NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) = 0;
    // S_OK to go on; anything else ends the delivery.
    virtual HRESULT Receive(IMediaSample* pSample) = 0;
};

struct IEnumPins : IUnknown {
    virtual HRESULT Next(ULONG cPins, IPin** ppPins, ULONG* pcFetched) = 0;
    virtual HRESULT Reset() = 0;
};

struct IBaseFilter : IUnknown {
    // Stopped, a source delivers nothing; paused or running, its connected pins deliver.
    virtual HRESULT Stop() = 0;
    virtual HRESULT Pause() = 0;
    virtual HRESULT Run(REFERENCE_TIME tStart) = 0;
    virtual HRESULT EnumPins(IEnumPins** ppEnum) = 0;
    virtual HRESULT FindPin(LPCOLESTR Id, IPin** ppPin) = 0;
};

struct IEnumFilters : IUnknown {
    virtual HRESULT Next(ULONG cFilters, IBaseFilter** ppFilter, ULONG* pcFetched) = 0;
    virtual HRESULT Reset() = 0;
};

struct IGraphBuilder : IUnknown {
    virtual HRESULT AddFilter(IBaseFilter* pFilter, LPCOLESTR pName) = 0;
    virtual HRESULT RemoveFilter(IBaseFilter* pFilter) = 0;
    virtual HRESULT EnumFilters(IEnumFilters** ppEnum) = 0;
    virtual HRESULT FindFilterByName(LPCOLESTR pName, IBaseFilter** ppFilter) = 0;
    // Connects the output pin to an audio renderer of the graph (an unconnected one is
    // reused, else one is added); VFW_E_CANNOT_RENDER when the data does not decode. A pin
    // of another filter (dsbase.h) is connected and its samples taken up to its end of
    // stream, decoded ahead like a source's bytes.
    virtual HRESULT Render(IPin* ppinOut) = 0;
};

struct IFilterGraph2 : IGraphBuilder {
    // Binds the moniker to its stream and adds a source filter with the output pin "Output".
    virtual HRESULT AddSourceFilterForMoniker(IMoniker* pMoniker, IBindCtx* pCtx, LPCOLESTR lpcwstrFilterName,
                                              IBaseFilter** ppFilter) = 0;
};

struct IMediaControl : IUnknown {
    virtual HRESULT Run() = 0;
    virtual HRESULT Pause() = 0;
    virtual HRESULT Stop() = 0;
};

struct IMediaSeeking : IUnknown {
    virtual HRESULT SetPositions(LONGLONG* pCurrent, DWORD dwCurrentFlags, LONGLONG* pStop, DWORD dwStopFlags) = 0;
    virtual HRESULT GetCurrentPosition(LONGLONG* pCurrent) = 0;
    virtual HRESULT GetDuration(LONGLONG* pDuration) = 0;
};

struct IBasicAudio : IUnknown {
    // Hundredths of a decibel, -10000 (silence) to 0.
    virtual HRESULT put_Volume(long lVolume) = 0;
    virtual HRESULT get_Volume(long* plVolume) = 0;
};

struct IMediaEvent : IUnknown {
    // EC_COMPLETE once every rendered sound has ended (by the clock); E_ABORT when no
    // event is there. It never waits: the timeout is not used.
    virtual HRESULT GetEvent(long* lEventCode, LONG_PTR* lParam1, LONG_PTR* lParam2, long msTimeout) = 0;
};

ZV_DEFINE_UUIDOF(IGraphBuilder, IID_IGraphBuilder)
ZV_DEFINE_UUIDOF(IFilterGraph2, IID_IFilterGraph2)
ZV_DEFINE_UUIDOF(IMediaControl, IID_IMediaControl)
ZV_DEFINE_UUIDOF(IMediaSeeking, IID_IMediaSeeking)
ZV_DEFINE_UUIDOF(IBasicAudio, IID_IBasicAudio)
ZV_DEFINE_UUIDOF(IMediaEvent, IID_IMediaEvent)
ZV_DEFINE_UUIDOF(IBaseFilter, IID_IBaseFilter)
ZV_DEFINE_UUIDOF(IPin, IID_IPin)
ZV_DEFINE_UUIDOF(IEnumPins, IID_IEnumPins)
ZV_DEFINE_UUIDOF(IEnumFilters, IID_IEnumFilters)
ZV_DEFINE_UUIDOF(IMemInputPin, IID_IMemInputPin)
ZV_DEFINE_UUIDOF(IMemAllocator, IID_IMemAllocator)
ZV_DEFINE_UUIDOF(IMediaSample, IID_IMediaSample)
