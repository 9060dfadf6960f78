// The Windows Media synchronous reader as the audio sources use it: it opens Windows
// Media (ASF) data from an IStream, describes its streams through a profile (stream
// number, type, media type) and hands out each stream's compressed samples in order with
// their times (100 ns units). The whole stream is read and demultiplexed when opened;
// damaged or cut data is refused there. Decoded output is not offered.
#pragma once

#include "platform/com/objbase.h"
#include "platform/com/objidl.h"
#include "platform/media/dshow.h"

typedef uint64_t QWORD;

// A DirectShow media type; pbFormat points into the same block as the record.
typedef AM_MEDIA_TYPE WM_MEDIA_TYPE;

extern const GUID WMMEDIATYPE_Audio;
extern const GUID WMMEDIATYPE_Video;
extern const GUID WMFORMAT_WaveFormatEx;
extern const GUID WMFORMAT_VideoInfo;
extern const IID IID_IWMSyncReader;
extern const IID IID_IWMProfile;
extern const IID IID_IWMStreamConfig;
extern const IID IID_IWMMediaProps;
extern const IID IID_INSSBuffer;

constexpr HRESULT NS_E_NO_MORE_SAMPLES = static_cast<HRESULT>(0xC00D0BCFu);
// OpenStream: the data's packets hold media objects larger than all the packets together
// (or the data has no single packet size); such a file is never demultiplexed.
constexpr HRESULT WM_E_INVALID_SIZES = HRESULT_FROM_WIN32(13);  // the data is invalid

// Flags of a sample.
constexpr DWORD WM_SF_CLEANPOINT = 0x1;
constexpr DWORD WM_SF_DISCONTINUITY = 0x2;

struct INSSBuffer : IUnknown {
    virtual HRESULT GetLength(DWORD* pdwLength) = 0;
    virtual HRESULT GetBuffer(BYTE** ppdwBuffer) = 0;
    virtual HRESULT GetBufferAndLength(BYTE** ppdwBuffer, DWORD* pdwLength) = 0;
};

struct IWMMediaProps : IUnknown {
    virtual HRESULT GetType(GUID* pguidType) = 0;
    // With a null type, the size the record and its format block need.
    virtual HRESULT GetMediaType(WM_MEDIA_TYPE* pType, DWORD* pcbType) = 0;
};

struct IWMStreamConfig : IUnknown {
    virtual HRESULT GetStreamType(GUID* pguidStreamType) = 0;
    virtual HRESULT GetStreamNumber(WORD* pwStreamNum) = 0;
};

struct IWMProfile : IUnknown {
    virtual HRESULT GetStreamCount(DWORD* pcStreams) = 0;
    virtual HRESULT GetStream(DWORD dwStreamIndex, IWMStreamConfig** ppConfig) = 0;
    virtual HRESULT GetStreamByNumber(WORD wStreamNum, IWMStreamConfig** ppConfig) = 0;
};

struct IWMSyncReader : IUnknown {
    virtual HRESULT OpenStream(IStream* pStream) = 0;
    virtual HRESULT Close() = 0;
    // Samples from the clean point at or before the start on; a positive duration ends
    // the range (0: to the end).
    virtual HRESULT SetRange(QWORD cnsStartTime, LONGLONG cnsDuration) = 0;
    // The next sample of the stream (0: of whichever stream comes first);
    // NS_E_NO_MORE_SAMPLES at its end.
    virtual HRESULT GetNextSample(WORD wStreamNum, INSSBuffer** ppSample, QWORD* pcnsSampleTime,
                                  QWORD* pcnsDuration, DWORD* pdwFlags, DWORD* pdwOutputNum, WORD* pwStreamNum) = 0;
    // Only compressed samples are delivered: a stream must be set to TRUE to be read.
    virtual HRESULT SetReadStreamSamples(WORD wStreamNum, BOOL fCompressed) = 0;
    virtual HRESULT GetMaxStreamSampleSize(WORD wStream, DWORD* pcbMax) = 0;
};

ZV_DEFINE_UUIDOF(INSSBuffer, IID_INSSBuffer)
ZV_DEFINE_UUIDOF(IWMMediaProps, IID_IWMMediaProps)
ZV_DEFINE_UUIDOF(IWMStreamConfig, IID_IWMStreamConfig)
ZV_DEFINE_UUIDOF(IWMProfile, IID_IWMProfile)
ZV_DEFINE_UUIDOF(IWMSyncReader, IID_IWMSyncReader)

// No certificate and no rights are known here: pass null and 0.
HRESULT WMCreateSyncReader(IUnknown* pUnkCert, DWORD dwRights, IWMSyncReader** ppSyncReader);
