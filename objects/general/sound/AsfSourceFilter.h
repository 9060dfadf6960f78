// CAsfSourceFilter: a source filter that reads Windows Media data from any IStream through
// the synchronous reader, with one CAsfOutputPin ("Out") per stream of the file's profile
// delivering that stream's compressed samples. The graph holds it; it is created directly.
#pragma once

#include "platform/media/dsbase.h"
#include "platform/media/wmsdk.h"

extern const CLSID CLSID_AsfSourceFilter;

class CAsfSourceFilter;

class CAsfOutputPin : public CSourceStream {
public:
    CAsfOutputPin(HRESULT* phr, CAsfSourceFilter* pFilter, IWMSyncReader* pReader, WORD wStreamNum);

    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    HRESULT CheckMediaType(const CMediaType* pMediaType) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest) override;
    HRESULT SetMediaType(const CMediaType* pMediaType) override;
    HRESULT FillBuffer(IMediaSample* pSample) override;

    int m_nSampleCount;
    CCritSec m_cPinLock;
    IWMSyncReader* m_pReader;  // the filter's
    WORD m_wStreamNum;
};

class CAsfSourceFilter : public CSource {
public:
    CAsfSourceFilter();

    // Opens the data and makes the pins; releases the stream reference it was given.
    HRESULT Load(IStream* pStream);
    // Kind 1: the audio stream's pin, kind 2: the video stream's; null otherwise. The
    // filter keeps the reference.
    CAsfOutputPin* GetStreamPin(int kind);

    int m_nStreamCount;
    IWMSyncReader* m_pReader;
    int m_nAudioStream;
    int m_nVideoStream;

protected:
    ~CAsfSourceFilter() override;

private:
    HRESULT CreatePins();
};
