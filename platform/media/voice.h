// One sound played from bytes in memory: the voice behind a DirectMusic segment or a
// DirectShow renderer. Prepare decodes a sound of up to kWholeSoundFrames whole, ahead; a
// longer one plays as a stream (PcmStream) decoded a little ahead of where it stands. The
// samples take their memory from the budget of the work playing when the voice was made.
// From then on where it stands, when a play ends and how often it has repeated follow
// from the replaceable clock (timeline.h), and the output thread (audioout.h) feeds its
// sink accordingly.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/media/decoder.h"

namespace zvmedia {

struct VoiceCore;

class Voice {
public:
    static constexpr uint32_t kEndless = 0xFFFFFFFFu;

    explicit Voice(std::vector<uint8_t> bytes);
    // Bytes shared with their owner (a downloaded stream's, which keeps their charge); they
    // are read, never copied.
    explicit Voice(std::shared_ptr<const std::vector<uint8_t>> bytes);
    // A sound decoded already: Prepare takes it as it stands.
    explicit Voice(Pcm pcm);
    // A sound decoded already and shared with others.
    explicit Voice(std::shared_ptr<const Pcm> pcm);
    ~Voice();
    Voice(const Voice&) = delete;
    Voice& operator=(const Voice&) = delete;

    // Decodes the sound (its head, for a long one); false when the bytes are no sound or
    // the budget has no room for it (nothing plays then).
    bool Prepare();
    bool IsPrepared() const;
    uint64_t DurationMs() const;

    // Plays from fromMs (the first play; later ones from the start) for `plays` plays.
    // False beyond the end.
    bool Start(uint64_t fromMs, uint32_t plays);
    // The same from a frame (44100 a second) of the sound.
    bool StartFrames(uint64_t from, uint32_t plays);
    // Holds the position; Run goes on from there (not once the last play has ended).
    void Hold();
    void Run();
    // Moves to ms keeping whether it runs; false beyond the end.
    bool Seek(uint64_t ms);
    bool IsPlaying() const;

    uint64_t PositionMs() const;
    uint64_t PositionFrames() const;
    uint32_t CompletedPlays() const;
    bool HasEnded() const;

    // Linear gain, 0 silence, 1 unchanged (at most 10).
    void SetGain(double gain);
    double Gain() const;

    // Each output channel from both input channels (left from left, left from right,
    // right from left, right from right), each 0..10; applied after the gain.
    void SetMix(const double mix[4]);

    // Frames (44100 a second) the voice's sink has received.
    uint64_t DeliveredFrames() const;
    // The samples it received (2 a frame), when made while RecordReceivedSamples was on.
    std::vector<int16_t> Received() const;

private:
    std::shared_ptr<const std::vector<uint8_t>> bytes_;
    std::shared_ptr<PLPictureBudget> budget_ = PLPictureBudget::Current();
    std::shared_ptr<const Pcm> decoded_;
    std::shared_ptr<VoiceCore> core_;
    bool prepared_ = false;
};

}  // namespace zvmedia
