// DirectMusic as the sound object uses it: a loader that makes segments of wave and MIDI
// data from a stream, a performance that plays one primary segment at a time with a
// master volume, and the segment's repeats and start point. Segments play through
// voice.h; music time runs at 768 ticks a quarter note and 120 quarters a minute.
#pragma once

#include "platform/com/objbase.h"
#include "platform/com/objidl.h"

typedef long MUSIC_TIME;
typedef LONGLONG REFERENCE_TIME;

// Music-time ticks in one second.
constexpr MUSIC_TIME DMUS_TICKS_PER_SECOND = 1536;

constexpr DWORD DMUS_OBJ_CLASS = 0x00000002u;
constexpr DWORD DMUS_OBJ_STREAM = 0x00000800u;
constexpr DWORD DMUS_SEG_REPEAT_INFINITE = 0xFFFFFFFFu;
constexpr DWORD DMUS_APATH_SHARED_STEREOPLUSREVERB = 1;
constexpr DWORD DMUS_AUDIOF_ALL = 0x3F;
constexpr DWORD DMUS_SEGF_DEFAULT = 0x4000;

constexpr HRESULT DMUS_E_UNSUPPORTED_STREAM = static_cast<HRESULT>(0x88781150u);
constexpr HRESULT DMUS_E_NOT_INIT = static_cast<HRESULT>(0x8878118Cu);
constexpr HRESULT DMUS_E_NOT_DOWNLOADED_TO_PORT = static_cast<HRESULT>(0x88781178u);
constexpr HRESULT DMUS_E_OUT_OF_RANGE = static_cast<HRESULT>(0x8878114Bu);
constexpr HRESULT DMUS_E_ALREADY_INITED = static_cast<HRESULT>(0x8878118Bu);

extern const CLSID CLSID_DirectMusicLoader;
extern const CLSID CLSID_DirectMusicPerformance;
extern const CLSID CLSID_DirectMusicSegment;
extern const GUID GUID_DirectMusicAllTypes;
extern const GUID GUID_PerfMasterVolume;
extern const IID IID_IDirectMusicLoader8;
extern const IID IID_IDirectMusicPerformance8;
extern const IID IID_IDirectMusicSegment8;
extern const IID IID_IDirectMusicSegmentState;

struct DMUS_OBJECTDESC {
    DWORD dwSize;
    DWORD dwValidData;
    GUID guidObject;
    GUID guidClass;
    IStream* pStream;
};
typedef DMUS_OBJECTDESC* LPDMUS_OBJECTDESC;

struct IDirectMusicSegmentState : IUnknown {
    // Position inside the segment, in music time.
    virtual HRESULT GetSeek(MUSIC_TIME* pmtSeek) = 0;
};

struct IDirectMusicSegment8 : IUnknown {
    // Plays of one start are repeats + 1 (DMUS_SEG_REPEAT_INFINITE: no end).
    virtual HRESULT SetRepeats(DWORD dwRepeats) = 0;
    virtual HRESULT GetRepeats(DWORD* pdwRepeats) = 0;
    // DMUS_E_OUT_OF_RANGE beyond the segment's length.
    virtual HRESULT SetStartPoint(MUSIC_TIME mtStart) = 0;
    virtual HRESULT GetStartPoint(MUSIC_TIME* pmtStart) = 0;
    virtual HRESULT GetLength(MUSIC_TIME* pmtLength) = 0;
    // Makes the sound ready to play on the performance; fails for data that does not decode.
    virtual HRESULT Download(IUnknown* pAudioPath) = 0;
    virtual HRESULT Unload(IUnknown* pAudioPath) = 0;
};

struct IDirectMusicLoader8 : IUnknown {
    // Only segments (class CLSID_DirectMusicSegment) from a stream.
    virtual HRESULT GetObject(LPDMUS_OBJECTDESC pDesc, REFIID riid, void** ppv) = 0;
    virtual HRESULT ClearCache(REFGUID rguidClass) = 0;
};

struct IDirectMusicPerformance8 : IUnknown {
    // The DirectMusic, DirectSound and window arguments must be null here.
    virtual HRESULT InitAudio(void** ppDirectMusic, void** ppDirectSound, HWND hWnd, DWORD dwDefaultPathType,
                              DWORD dwPChannelCount, DWORD dwFlags, void* pParams) = 0;
    virtual HRESULT CloseDown() = 0;
    virtual HRESULT PlaySegment(IDirectMusicSegment8* pSegment, DWORD dwFlags, REFERENCE_TIME i64StartTime,
                                IDirectMusicSegmentState** ppSegmentState) = 0;
    virtual HRESULT PlaySegmentEx(IUnknown* pSource, WCHAR* pwzSegmentName, IUnknown* pTransition, DWORD dwFlags,
                                  REFERENCE_TIME i64StartTime, IDirectMusicSegmentState** ppSegmentState,
                                  IUnknown* pFrom, IUnknown* pAudioPath) = 0;
    // Null segment and state stop everything.
    virtual HRESULT Stop(IDirectMusicSegment8* pSegment, IDirectMusicSegmentState* pSegmentState, MUSIC_TIME mtTime,
                         DWORD dwFlags) = 0;
    virtual HRESULT StopEx(IUnknown* pObjectToStop, REFERENCE_TIME i64StopTime, DWORD dwFlags) = 0;
    // Time since InitAudio on the media clock.
    virtual HRESULT GetTime(REFERENCE_TIME* prtNow, MUSIC_TIME* pmtNow) = 0;
    // The state of the primary segment (playing or last stopped); the time is ignored.
    virtual HRESULT GetSegmentState(IDirectMusicSegmentState** ppSegmentState, MUSIC_TIME mtTime) = 0;
    // GUID_PerfMasterVolume: a long in hundredths of a decibel, -20000..2000.
    virtual HRESULT SetGlobalParam(REFGUID rguidType, void* pParam, DWORD dwSize) = 0;
    virtual HRESULT GetGlobalParam(REFGUID rguidType, void* pParam, DWORD dwSize) = 0;
};

ZV_DEFINE_UUIDOF(IDirectMusicLoader8, IID_IDirectMusicLoader8)
ZV_DEFINE_UUIDOF(IDirectMusicPerformance8, IID_IDirectMusicPerformance8)
ZV_DEFINE_UUIDOF(IDirectMusicSegment8, IID_IDirectMusicSegment8)
ZV_DEFINE_UUIDOF(IDirectMusicSegmentState, IID_IDirectMusicSegmentState)

namespace zvmedia {

class Voice;

// Enters the loader, the performance and the filter graph for CoCreateInstance (once).
void RegisterMediaClasses();

// The voice a segment plays through once downloaded, else null (for measuring what its
// sink received).
const Voice* SegmentVoice(IDirectMusicSegment8* segment);

// Linear gain of a level in hundredths of a decibel (0 at or below -10000).
double GainOfMillibels(long level);

}  // namespace zvmedia
