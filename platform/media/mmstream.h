// A multimedia stream as the movie object reads one: a movie opened from a moniker, its
// primary video stream delivering frames into a 32-bit surface on request, its primary
// audio stream played by a voice. Where the stream stands follows the replaceable clock
// (time run since it started, minus its stops) over the played range; positions are in
// 100 ns units.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/com/objbase.h"
#include "platform/media/timeline.h"

struct IBindCtx;
struct IMoniker;

constexpr HRESULT MS_S_PENDING = static_cast<HRESULT>(0x00040001u);
constexpr HRESULT MS_S_ENDOFSTREAM = static_cast<HRESULT>(0x00040003u);
constexpr HRESULT MS_E_NOSTREAM = static_cast<HRESULT>(0x80040403u);

enum STREAM_STATE { STREAMSTATE_STOP = 0, STREAMSTATE_RUN = 1 };

namespace zvmedia {

class MovieDecoder;
class Voice;

class MultiMediaStream {
public:
    MultiMediaStream();
    ~MultiMediaStream();
    MultiMediaStream(const MultiMediaStream&) = delete;
    MultiMediaStream& operator=(const MultiMediaStream&) = delete;

    // Binds the moniker to its data and opens the movie, stopped at its start;
    // E_FAIL when nothing in it decodes.
    HRESULT OpenMoniker(IBindCtx* pCtx, IMoniker* pMoniker, DWORD dwFlags);
    // The video's size; MS_E_NOSTREAM when the movie has no video.
    HRESULT GetFormat(LONG* pWidth, LONG* pHeight);
    HRESULT GetDuration(LONGLONG* pDuration);

    HRESULT SetState(STREAM_STATE state);
    // Plays from t to the end of the range.
    HRESULT Seek(LONGLONG t);
    // The played range: from *pCurrent to *pStop (null keeps the stop).
    HRESULT SetPositions(LONGLONG* pCurrent, LONGLONG* pStop);
    HRESULT GetCurrentPosition(LONGLONG* pCurrent);

    // Copies the frame of the present position into the surface's bits (video height rows
    // of pitch bytes): S_OK, or MS_S_ENDOFSTREAM once the range has been played.
    HRESULT Update(void* pBits, LONG pitch);

    // The voice of the sound track, or null.
    Voice* AudioVoice() const;

private:
    void Restart(uint64_t fromMs);

    std::unique_ptr<MovieDecoder> decoder_;
    std::unique_ptr<Voice> voice_;
    Timeline timeline_{1000};  // in milliseconds; its length is the range's stop
    uint64_t durationMs_ = 0;
};

}  // namespace zvmedia
