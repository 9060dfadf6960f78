/*
 * Plays one movie by pairing a picture decoder, a sound voice and a timeline that says which
 * millisecond is due. OpenMoniker must succeed first: decoder_ is set only then, and the calls
 * returning HRESULT need it. State changes and restarts go to the timeline and the voice together,
 * while the decoder is only asked for a frame when Update runs. Callers count in 100 ns units, the
 * inside in milliseconds.
 */
#include "platform/media/mmstream.h"

#include <vector>

#include "platform/com/ccomptr.h"
#include "platform/media/moviedecoder.h"
#include "platform/media/streambytes.h"
#include "platform/media/voice.h"
#include "platform/net/bindctx.h"
#include "platform/net/moniker.h"
#include "platform/win/clock.h"

namespace zvmedia {
namespace {

// A container that does not tell its duration plays to its last frame.
constexpr uint64_t kUnknownStopMs = uint64_t{1} << 40;
constexpr size_t kMaxSoundTrackBytes = size_t{256} << 20;

uint64_t StreamNow() { return zvclock::Current().NowMs(); }
// Rounds down, and zero or negative times become 0: 15,009,999 gives 1500.
uint64_t MsOf(LONGLONG t) { return t > 0 ? static_cast<uint64_t>(t) / 10000 : 0; }

}  // namespace

// Constructor and destructor are defined here because the header only forward-declares
// MovieDecoder and Voice, which unique_ptr needs complete to delete.
MultiMediaStream::MultiMediaStream() = default;

MultiMediaStream::~MultiMediaStream() = default;

HRESULT MultiMediaStream::OpenMoniker(IBindCtx* pCtx, IMoniker* pMoniker, DWORD)
{
    if (!pMoniker) return E_POINTER;
    if (decoder_) return E_UNEXPECTED;
    CComPtr<IBindCtx> context(pCtx);
    if (!context && FAILED(CreateBindCtx(0, &context))) return E_FAIL;
    CComPtr<IStream> stream;
    if (FAILED(pMoniker->BindToStorage(context, nullptr, IID_IStream, reinterpret_cast<void**>(&stream))) || !stream)
        return E_FAIL;
    auto decoder = std::make_unique<MovieDecoder>();
    if (!decoder->Open(stream)) return E_FAIL;
    if (decoder->HasAudio()) {
        // The sound track's voice reads the movie's own bytes, through a clone: the
        // decoder's threads move the stream's position.
        CComPtr<IStream> clone;
        LARGE_INTEGER zero{};
        // A clone begins at the original's position, which decoding has already moved, so it is
        // rewound. Failure of any step here only leaves the movie silent.
        if (SUCCEEDED(stream->Clone(&clone)) && clone && SUCCEEDED(clone->Seek(zero, STREAM_SEEK_SET, nullptr))) {
            if (std::shared_ptr<const std::vector<uint8_t>> bytes = StreamBytes(clone, kMaxSoundTrackBytes)) {
                auto voice = std::make_unique<Voice>(std::move(bytes));
                if (voice->Prepare()) voice_ = std::move(voice);
            }
        }
    }
    decoder_ = std::move(decoder);
    durationMs_ = decoder_->DurationMs();
    if (durationMs_ == 0 && voice_) durationMs_ = voice_->DurationMs();
    // Dropping the decoder leaves the object unopened, so another OpenMoniker may be tried.
    if (!decoder_->HasVideo() && !voice_) {
        decoder_.reset();
        return E_FAIL;
    }
    timeline_.SetLength(durationMs_ ? durationMs_ : kUnknownStopMs);
    Restart(0);
    return S_OK;
}

HRESULT MultiMediaStream::GetFormat(LONG* pWidth, LONG* pHeight)
{
    if (!pWidth || !pHeight) return E_POINTER;
    if (!decoder_ || !decoder_->HasVideo()) return MS_E_NOSTREAM;
    *pWidth = decoder_->Width();
    *pHeight = decoder_->Height();
    return S_OK;
}

// Gives the whole movie's length, 0 when unknown; SetPositions does not alter it.
HRESULT MultiMediaStream::GetDuration(LONGLONG* pDuration)
{
    if (!pDuration) return E_POINTER;
    if (!decoder_) return E_UNEXPECTED;
    *pDuration = static_cast<LONGLONG>(durationMs_) * 10000;
    return S_OK;
}

HRESULT MultiMediaStream::SetState(STREAM_STATE state)
{
    if (!decoder_) return E_UNEXPECTED;
    if (state == STREAMSTATE_RUN) {
        timeline_.Run(StreamNow());
        if (voice_) voice_->Run();
    } else {
        timeline_.Hold(StreamNow());
        if (voice_) voice_->Hold();
    }
    return S_OK;
}

HRESULT MultiMediaStream::Seek(LONGLONG t)
{
    if (!decoder_) return E_UNEXPECTED;
    if (t < 0) return E_INVALIDARG;
    Restart(MsOf(t));
    return S_OK;
}

HRESULT MultiMediaStream::SetPositions(LONGLONG* pCurrent, LONGLONG* pStop)
{
    if (!decoder_) return E_UNEXPECTED;
    // The stop is set before Restart, so the new run already has its range.
    if (pStop) timeline_.SetLength(*pStop > 0 ? MsOf(*pStop) : 0);
    Restart(pCurrent ? MsOf(*pCurrent) : timeline_.From());
    return S_OK;
}

HRESULT MultiMediaStream::GetCurrentPosition(LONGLONG* pCurrent)
{
    if (!pCurrent) return E_POINTER;
    if (!decoder_) return E_UNEXPECTED;
    *pCurrent = static_cast<LONGLONG>(timeline_.Now(StreamNow()).frame) * 10000;
    return S_OK;
}

HRESULT MultiMediaStream::Update(void* pBits, LONG pitch)
{
    if (!decoder_) return E_UNEXPECTED;
    const Timeline::Point at = timeline_.Now(StreamNow());
    if (!decoder_->HasVideo()) return at.ended ? MS_S_ENDOFSTREAM : S_OK;
    // May block while the decoder catches up. End also covers a failed decoder, in which case
    // pBits may be left untouched.
    const MovieDecoder::Result r = decoder_->FrameAt(at.frame, static_cast<uint8_t*>(pBits), pitch);
    return at.ended || r == MovieDecoder::Result::End ? MS_S_ENDOFSTREAM : S_OK;
}

// The voice stays owned by this object; the pointer must not outlive it.
Voice* MultiMediaStream::AudioVoice() const { return voice_.get(); }

// Whether it was running is read before Start, then Hold is reapplied with the same now, so
// seeking while stopped moves the position without playing.
void MultiMediaStream::Restart(uint64_t fromMs)
{
    const uint64_t now = StreamNow();
    const bool running = timeline_.IsRunning();
    timeline_.Start(now, fromMs, 1);
    if (!running) timeline_.Hold(now);
    if (voice_) {
        voice_->Start(fromMs, 1);
        if (!running) voice_->Hold();
    }
}

}  // namespace zvmedia
