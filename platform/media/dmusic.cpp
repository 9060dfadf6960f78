/*
 * Turns wave or MIDI bytes from a stream into segments and plays one of them at a time, with the
 * sound itself made by a Voice. A segment starts as bare bytes from the loader; Download builds
 * and prepares its voice, and the performance refuses to play it before that. Playing holds the
 * former primary segment's voice, sets the master volume on the new one and starts it. Segment,
 * performance and state objects work on the same shared voice, so a position or volume request
 * acts on the sound being played. InitAudio has to come before a play.
 */
#include "platform/media/dmusic.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/com/ccomptr.h"
#include "platform/com/comobject.h"
#include "platform/media/streambytes.h"
#include "platform/media/voice.h"
#include "platform/win/clock.h"

const CLSID CLSID_DirectMusicLoader = {0xD2AC2892, 0xB39B, 0x11D1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};
const CLSID CLSID_DirectMusicPerformance = {0xD2AC2881, 0xB39B, 0x11D1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};
// Compared with guidClass in the loader's GetObject; RegisterMediaClasses enters no creator for
// it, as segments come from the loader.
const CLSID CLSID_DirectMusicSegment = {0xD2AC2882, 0xB39B, 0x11D1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};
// Ids of this layer's interfaces and parameters.
const GUID GUID_DirectMusicAllTypes = {0x5A7D2C01, 0x3E6B, 0x4F11, {0x9C, 0x20, 0x6D, 0x55, 0x01, 0x00, 0x00, 0x01}};
const GUID GUID_PerfMasterVolume = {0x5A7D2C01, 0x3E6B, 0x4F11, {0x9C, 0x20, 0x6D, 0x55, 0x01, 0x00, 0x00, 0x02}};
const IID IID_IDirectMusicLoader8 = {0x5A7D2C01, 0x3E6B, 0x4F11, {0x9C, 0x20, 0x6D, 0x55, 0x01, 0x00, 0x00, 0x03}};
const IID IID_IDirectMusicPerformance8 = {0x5A7D2C01, 0x3E6B, 0x4F11, {0x9C, 0x20, 0x6D, 0x55, 0x01, 0x00, 0x00, 0x04}};
const IID IID_IDirectMusicSegment8 = {0x5A7D2C01, 0x3E6B, 0x4F11, {0x9C, 0x20, 0x6D, 0x55, 0x01, 0x00, 0x00, 0x05}};
const IID IID_IDirectMusicSegmentState = {0x5A7D2C01, 0x3E6B, 0x4F11, {0x9C, 0x20, 0x6D, 0x55, 0x01, 0x00, 0x00, 0x06}};

namespace zvmedia {
namespace {

// Largest sound the loader reads into memory.
constexpr uint64_t kMaxSoundBytes = 256u << 20;
constexpr long kMinMasterVolume = -20000;
constexpr long kMaxMasterVolume = 2000;

uint64_t ClockNowMs() { return zvclock::Current().NowMs(); }

// Both ways to the nearest unit, so that a position taken and given back stays where it was.
MUSIC_TIME MusicTimeOfMs(uint64_t ms) { return static_cast<MUSIC_TIME>((ms * DMUS_TICKS_PER_SECOND + 500) / 1000); }
// Zero and negative times give 0 before the cast to unsigned. Rounding matters for short times: 1
// ms becomes 2 ticks and 2 ticks become 1 ms again, where truncation would give 1 tick and then 0
// ms.
uint64_t MsOfMusicTime(MUSIC_TIME mt)
{
    return mt <= 0 ? 0 : (static_cast<uint64_t>(mt) * 1000 + DMUS_TICKS_PER_SECOND / 2) / DMUS_TICKS_PER_SECOND;
}

// The top byte is cast before its shift so that a value of 0x80 or more does not land in the sign
// bit of an int.
uint32_t DlsLe32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// A wave file whose format and data chunks lie inside it, or a standard MIDI file.
bool IsSoundData(const std::vector<uint8_t>& b)
{
    // 14 bytes are the 8-byte chunk header and the 6 bytes of a MIDI header's data.
    if (b.size() >= 14 && std::memcmp(b.data(), "MThd", 4) == 0) return true;
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        return false;
    bool format = false;
    // The offset has 64 bits, so adding a chunk size near 4 GB cannot wrap it back into the
    // buffer; it ends the loop instead.
    for (uint64_t at = 12; at + 8 <= b.size();) {
        const uint32_t size = DlsLe32(b.data() + at + 4);
        if (std::memcmp(b.data() + at, "fmt ", 4) == 0) {
            if (size < 16 || at + 8 + size > b.size()) return false;
            format = true;
        } else if (std::memcmp(b.data() + at, "data", 4) == 0) {
            // The walk ends at the first data chunk, so a format chunk must have come before it.
            return format && size > 0;
        }
        // RIFF chunks are padded to even length: a chunk of 5 bytes advances by 8 + 5 + 1 = 14.
        at += 8 + static_cast<uint64_t>(size) + (size & 1);
    }
    return false;
}

// Reads the position anew at each call. It owns a share of the voice, so it still answers after
// the segment is unloaded or released.
class SegmentState : public ComObject<IDirectMusicSegmentState> {
public:
    explicit SegmentState(std::shared_ptr<Voice> voice) : voice_(std::move(voice)) {}
    HRESULT GetSeek(MUSIC_TIME* pmtSeek) override
    {
        if (!pmtSeek) return E_POINTER;
        *pmtSeek = MusicTimeOfMs(voice_->PositionMs());
        return S_OK;
    }

private:
    std::shared_ptr<Voice> voice_;
};

class Segment : public ComObject<IDirectMusicSegment8> {
public:
    explicit Segment(std::shared_ptr<const std::vector<uint8_t>> bytes) : bytes_(std::move(bytes)) {}

    HRESULT SetRepeats(DWORD dwRepeats) override
    {
        repeats_ = dwRepeats;
        return S_OK;
    }
    HRESULT GetRepeats(DWORD* pdwRepeats) override
    {
        if (!pdwRepeats) return E_POINTER;
        *pdwRepeats = repeats_;
        return S_OK;
    }
    HRESULT SetStartPoint(MUSIC_TIME mtStart) override
    {
        MUSIC_TIME length = 0;
        GetLength(&length);
        // Without a voice the length is unknown and any start from 0 up is taken; Voice::Start
        // then has the last word at play time. With a voice of 2000 ms (3072 ticks) 3071 is
        // accepted and 3072 refused. Zero passes even for a length of 0.
        if (mtStart < 0 || (voice_ && mtStart >= length && mtStart > 0)) return DMUS_E_OUT_OF_RANGE;
        start_ = mtStart;
        return S_OK;
    }
    HRESULT GetStartPoint(MUSIC_TIME* pmtStart) override
    {
        if (!pmtStart) return E_POINTER;
        *pmtStart = start_;
        return S_OK;
    }
    HRESULT GetLength(MUSIC_TIME* pmtLength) override
    {
        if (!pmtLength) return E_POINTER;
        *pmtLength = voice_ ? MusicTimeOfMs(voice_->DurationMs()) : 0;
        return S_OK;
    }
    HRESULT Download(IUnknown* pAudioPath) override
    {
        if (!pAudioPath) return E_POINTER;
        // A repeated Download keeps the present voice, and with it whatever that voice is playing.
        if (voice_) return S_OK;
        auto voice = std::make_shared<Voice>(bytes_);
        // The voice is stored only once prepared, so after a failure the segment still counts as
        // not downloaded and Download can be tried again.
        if (!voice->Prepare()) return E_FAIL;
        voice_ = voice;
        return S_OK;
    }
    HRESULT Unload(IUnknown* pAudioPath) override
    {
        if (!pAudioPath) return E_POINTER;
        voice_.reset();
        return S_OK;
    }

    std::shared_ptr<Voice> voice_;
    DWORD repeats_ = 0;
    MUSIC_TIME start_ = 0;

private:
    std::shared_ptr<const std::vector<uint8_t>> bytes_;  // shared with the voice, never copied
};

class Loader : public ComObject<IDirectMusicLoader8> {
public:
    HRESULT GetObject(LPDMUS_OBJECTDESC pDesc, REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (!pDesc || pDesc->dwSize < sizeof(DMUS_OBJECTDESC)) return E_INVALIDARG;
        if (!(pDesc->dwValidData & DMUS_OBJ_CLASS) || pDesc->guidClass != CLSID_DirectMusicSegment)
            return DMUS_E_UNSUPPORTED_STREAM;
        if (!(pDesc->dwValidData & DMUS_OBJ_STREAM) || !pDesc->pStream) return E_INVALIDARG;
        if (riid != IID_IDirectMusicSegment8 && riid != IID_IUnknown) return E_NOINTERFACE;
        // Neither a wave nor a MIDI file is refused on its first bytes, before any copy.
        uint8_t head[12] = {};
        ULONG got = 0;
        LARGE_INTEGER back{};
        ULARGE_INTEGER at{};
        // A seek by 0 from the current position just reports it, so a sound may begin in the
        // middle of a stream. A short read is enough for MIDI's 4-byte tag, but the wave test
        // needs all 12 bytes.
        if (FAILED(pDesc->pStream->Seek(back, STREAM_SEEK_CUR, &at)) ||
            FAILED(pDesc->pStream->Read(head, sizeof(head), &got)) ||
            (!(got >= 4 && std::memcmp(head, "MThd", 4) == 0) &&
             !(got == sizeof(head) && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0)))
            return DMUS_E_UNSUPPORTED_STREAM;
        back.QuadPart = static_cast<LONGLONG>(at.QuadPart);
        // Puts the header bytes back in front of the stream position, as StreamBytes has to
        // deliver them too.
        if (FAILED(pDesc->pStream->Seek(back, STREAM_SEEK_SET, nullptr))) return DMUS_E_UNSUPPORTED_STREAM;
        std::shared_ptr<const std::vector<uint8_t>> bytes = StreamBytes(pDesc->pStream, kMaxSoundBytes);
        if (!bytes || !IsSoundData(*bytes)) return DMUS_E_UNSUPPORTED_STREAM;
        *ppv = static_cast<IDirectMusicSegment8*>(new Segment(std::move(bytes)));
        return S_OK;
    }
    HRESULT ClearCache(REFGUID) override { return S_OK; }  // nothing is cached
};

class Performance : public ComObject<IDirectMusicPerformance8> {
public:
    HRESULT InitAudio(void** ppDirectMusic, void** ppDirectSound, HWND hWnd, DWORD, DWORD, DWORD, void*) override
    {
        if (inited_) return DMUS_E_ALREADY_INITED;
        // The two out pointers may be given, provided that what they point to is null.
        if ((ppDirectMusic && *ppDirectMusic) || (ppDirectSound && *ppDirectSound) || hWnd) return E_INVALIDARG;
        inited_ = true;
        startMs_ = ClockNowMs();
        return S_OK;
    }
    HRESULT CloseDown() override
    {
        // The voice is reached through primary_, so it must be held before the reference goes.
        // Nothing here depends on inited_, which lets the destructor call this after an explicit
        // CloseDown. The master volume is kept.
        StopPrimary();
        primary_.Release();
        inited_ = false;
        return S_OK;
    }
    HRESULT PlaySegment(IDirectMusicSegment8* pSegment, DWORD dwFlags, REFERENCE_TIME i64StartTime,
                        IDirectMusicSegmentState** ppSegmentState) override
    {
        return PlaySegmentEx(pSegment, nullptr, nullptr, dwFlags, i64StartTime, ppSegmentState, nullptr, nullptr);
    }
    HRESULT PlaySegmentEx(IUnknown* pSource, WCHAR*, IUnknown*, DWORD, REFERENCE_TIME,
                          IDirectMusicSegmentState** ppSegmentState, IUnknown*, IUnknown*) override
    {
        if (ppSegmentState) *ppSegmentState = nullptr;
        if (!inited_) return DMUS_E_NOT_INIT;
        Segment* segment = AsSegment(pSource);
        if (!segment) return E_INVALIDARG;
        // These checks come before StopPrimary, so a call they refuse leaves the current sound
        // playing.
        if (!segment->voice_) return DMUS_E_NOT_DOWNLOADED_TO_PORT;
        // Must precede the assignment: afterwards the former segment's voice could no longer be
        // reached from here to hold it.
        StopPrimary();
        primary_ = segment;
        Voice& voice = *segment->voice_;
        // Volume changes reach only the primary segment's voice, so a newly played one gets the
        // current level here, before its first sound.
        voice.SetGain(GainOfMillibels(masterVolume_));
        // Repeats become plays: 0 repeats is 1 play, 2 are 3. The infinite value is 0xFFFFFFFF,
        // which plus 1 would wrap to 0 plays, hence its own case.
        if (!voice.Start(MsOfMusicTime(segment->start_),
                         segment->repeats_ == DMUS_SEG_REPEAT_INFINITE ? Voice::kEndless : segment->repeats_ + 1))
            return DMUS_E_OUT_OF_RANGE;
        if (ppSegmentState) *ppSegmentState = new SegmentState(segment->voice_);
        return S_OK;
    }
    HRESULT Stop(IDirectMusicSegment8* pSegment, IDirectMusicSegmentState*, MUSIC_TIME, DWORD) override
    {
        // A segment other than the primary one is left alone, and so is the primary. The time is
        // ignored: the stop is immediate.
        if (!pSegment || AsSegment(pSegment) == Primary()) StopPrimary();
        return S_OK;
    }
    HRESULT StopEx(IUnknown* pObjectToStop, REFERENCE_TIME, DWORD) override
    {
        if (!pObjectToStop || AsSegment(pObjectToStop) == Primary()) StopPrimary();
        return S_OK;
    }
    HRESULT GetTime(REFERENCE_TIME* prtNow, MUSIC_TIME* pmtNow) override
    {
        // Both times are 0 before InitAudio. After 2500 ms they are 25000000 units of 100 ns and
        // 3840 ticks.
        const uint64_t ms = inited_ ? ClockNowMs() - startMs_ : 0;
        if (prtNow) *prtNow = static_cast<REFERENCE_TIME>(ms) * 10000;
        if (pmtNow) *pmtNow = MusicTimeOfMs(ms);
        return S_OK;
    }
    HRESULT GetSegmentState(IDirectMusicSegmentState** ppSegmentState, MUSIC_TIME) override
    {
        if (!ppSegmentState) return E_POINTER;
        *ppSegmentState = nullptr;
        // Stopping keeps primary_, so a stopped segment still has a state; after CloseDown or the
        // segment's Unload there is none.
        Segment* segment = Primary();
        if (!segment || !segment->voice_) return DMUS_E_NOT_INIT;
        *ppSegmentState = new SegmentState(segment->voice_);
        return S_OK;
    }
    HRESULT SetGlobalParam(REFGUID rguidType, void* pParam, DWORD dwSize) override
    {
        if (rguidType != GUID_PerfMasterVolume) return E_INVALIDARG;
        if (!pParam || dwSize < sizeof(int32_t)) return E_POINTER;
        // The parameter is exactly 32 bits whatever the width of long, and memcpy asks no
        // alignment of the caller's buffer.
        int32_t level;
        std::memcpy(&level, pParam, sizeof(level));
        // Out-of-range levels are clamped, not refused: 5000 is stored as 2000, and GetGlobalParam
        // returns the clamped value.
        masterVolume_ = level < kMinMasterVolume ? kMinMasterVolume : level > kMaxMasterVolume ? kMaxMasterVolume : level;
        if (Segment* segment = Primary())
            if (segment->voice_) segment->voice_->SetGain(GainOfMillibels(masterVolume_));
        return S_OK;
    }
    HRESULT GetGlobalParam(REFGUID rguidType, void* pParam, DWORD dwSize) override
    {
        if (rguidType != GUID_PerfMasterVolume) return E_INVALIDARG;
        if (!pParam || dwSize < sizeof(int32_t)) return E_POINTER;
        const int32_t level = static_cast<int32_t>(masterVolume_);
        std::memcpy(pParam, &level, sizeof(level));
        return S_OK;
    }

private:
    ~Performance() override { CloseDown(); }

    // The casts check nothing at run time, so the pointer must be a Segment; null passes through
    // as null.
    static Segment* AsSegment(IUnknown* unknown)
    {
        // Only this layer's segments exist; the loader is their only maker.
        return unknown ? static_cast<Segment*>(static_cast<IDirectMusicSegment8*>(unknown)) : nullptr;
    }
    Segment* Primary() { return static_cast<Segment*>(primary_.p); }
    // Holds the voice but leaves primary_ set, which GetSegmentState and later volume changes rely
    // on.
    void StopPrimary()
    {
        if (Segment* segment = Primary())
            if (segment->voice_) segment->voice_->Hold();
    }

    bool inited_ = false;
    uint64_t startMs_ = 0;
    long masterVolume_ = 0;
    // Owns a reference, so the segment lives on when the caller releases it during play.
    CComPtr<IDirectMusicSegment8> primary_;
};

template <class T, class I>
HRESULT CreateObject(REFIID iid, void** ppv)
{
    // Release gives up the reference from creation and leaves the caller the one from
    // QueryInterface; if that failed, the object is destroyed here.
    I* object = new T;
    const HRESULT hr = object->QueryInterface(iid, ppv);
    object->Release();
    return hr;
}

}  // namespace

double GainOfMillibels(long level)
{
    // Levels this low are full silence, not a tiny gain. Above it 2000 units are a factor of ten:
    // -2000 gives 0.1, 0 gives 1 and 2000 gives 10.
    if (level <= -10000) return 0.0;
    return std::pow(10.0, static_cast<double>(level) / 2000.0);
}

// The pointer is borrowed: Unload or the segment's end can destroy the voice behind it.
const Voice* SegmentVoice(IDirectMusicSegment8* segment)
{
    // The loader makes every segment there is.
    return segment ? static_cast<Segment*>(segment)->voice_.get() : nullptr;
}

void RegisterFilterGraphClass();

void RegisterMediaClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        CoRegisterInprocClass(CLSID_DirectMusicLoader, &CreateObject<Loader, IDirectMusicLoader8>);
        CoRegisterInprocClass(CLSID_DirectMusicPerformance, &CreateObject<Performance, IDirectMusicPerformance8>);
        RegisterFilterGraphClass();
    });
}

}  // namespace zvmedia
