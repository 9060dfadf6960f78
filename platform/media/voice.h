// One decoded sound played from bytes in memory: the GStreamer pipeline behind a
// DirectMusic segment or a DirectShow renderer. The bytes go in through appsrc (random
// access), decodebin picks the decoder, and the sound ends in a fake sink that keeps time
// on the media clock (mediaclock.h). End of stream restarts the sound while plays remain.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace zvmedia {

class Voice {
public:
    // Plays without end.
    static constexpr uint32_t kEndless = 0xFFFFFFFFu;

    explicit Voice(std::vector<uint8_t> bytes);
    ~Voice();
    Voice(const Voice&) = delete;
    Voice& operator=(const Voice&) = delete;

    // Builds the pipeline and decodes up to the first sample; false when the bytes are
    // no sound GStreamer can decode (nothing is played then).
    bool Prepare();
    bool IsPrepared() const;

    // Plays from the current position; plays counts the whole sound's plays of this start
    // (kEndless for no end), each later one from the start point.
    void Play();
    void Pause();
    bool IsPlaying() const;
    // Moves the position (ms); later plays start there too when asStartPoint.
    bool Seek(uint64_t ms, bool asStartPoint);
    void SetPlays(uint32_t plays);
    uint64_t PositionMs() const;
    uint64_t DurationMs() const;
    // Linear gain, 0 silence, 1 unchanged.
    void SetGain(double gain);
    double Gain() const;

    // Plays that reached their end since Play; true once the last one has.
    uint32_t CompletedPlays() const;
    bool HasEnded() const;
    // Waits (bounded, for the pipeline's threads, not for media time) until at least
    // plays have completed; false when it did not happen within timeoutMs.
    bool WaitForCompletedPlays(uint32_t plays, uint32_t timeoutMs) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace zvmedia
