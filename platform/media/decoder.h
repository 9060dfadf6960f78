// Decodes a sound from bytes in memory into 16-bit stereo PCM at 44100 Hz, whole ahead of
// playing it or as a stream while it plays: WAV, MP3, MIDI (fluidsynth with the packaged
// General MIDI sound font), WMA/ASF and whatever else GStreamer's decodebin knows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/picture/plbudget.h"

namespace zvmedia {

constexpr uint32_t kPcmRate = 44100;
constexpr uint32_t kPcmChannels = 2;
// Longest sound played; a longer one is cut here.
constexpr uint64_t kMaxPcmFrames = uint64_t{30} * 60 * kPcmRate;
// Longest sound a voice decodes whole; a longer one plays as a PcmStream.
constexpr uint64_t kWholeSoundFrames = uint64_t{30} * kPcmRate;

// Decoded samples. They grow only through Append and Resize, which take their bytes from
// the share first: made for a work (share.Reset with its budget), a sound that does not
// fit stops there.
struct Pcm {
    std::vector<int16_t> samples;  // interleaved, kPcmChannels per frame
    PLBudgetShare share{nullptr};  // the bytes of the samples' capacity
    uint64_t Frames() const { return samples.size() / kPcmChannels; }
    // Adds n samples, growing the capacity by half again at least (up to most samples);
    // false (nothing added) when the budget has no room.
    bool Append(const int16_t* in, size_t n, size_t most = SIZE_MAX);
    // Frames in all, new ones silent; false (unchanged) when the budget has no room.
    bool Resize(uint64_t frames);
    // Capacity down to the samples (when it holds more than a 32nd besides), the share
    // with it.
    void Shrink();
};

// One compressed sample of a stream and its times in 100 ns units (-1: none).
struct CodedSample {
    std::vector<uint8_t> bytes;
    int64_t start = -1;
    int64_t end = -1;
};

// False for bytes that decode to no sound: an unknown format, a damaged stream, a decoder
// error, or a pipeline that makes no progress for StallLimitMs of real time. The sound is
// cut at maxFrames (at most kMaxPcmFrames), and no more than that is ever held.
bool DecodeSound(const uint8_t* data, size_t size, Pcm& out, uint64_t maxFrames = kMaxPcmFrames);

// The same for at most keepFrames, with the sound's length in *length: the frames decoded
// when it is not longer, else what its format tells (or a count of the frames when it
// tells nothing), at most kMaxPcmFrames. A sound whose format tells a length beyond
// keepFrames after a second of decoding is not decoded further: out stays empty.
bool DecodeSoundHead(const uint8_t* data, size_t size, Pcm& out, uint64_t keepFrames, uint64_t* length);

// A long sound decoded as it plays. The output asks for the samples at a frame and the
// stream decodes from its bytes up to there, keeping only what it was asked for (the
// window, in the budget's share) while GStreamer works a few buffers ahead; a frame before
// the window starts the decoding over. Where the sound stands is the caller's to say (the
// voice's timeline), never how far the decoding has got. One thread reads it.
class PcmStream {
public:
    PcmStream(std::shared_ptr<const std::vector<uint8_t>> bytes, uint64_t length,
              std::shared_ptr<PLPictureBudget> budget);
    ~PcmStream();
    PcmStream(const PcmStream&) = delete;
    PcmStream& operator=(const PcmStream&) = delete;

    uint64_t Frames() const { return length_; }
    // The samples from frame on, at most `most` frames of them (their count in *run), valid
    // until the next read; null when there are none: past the end, a decoder that fails or
    // stalls (StallLimitMs), no room in the budget.
    const int16_t* Read(uint64_t frame, uint64_t most, uint64_t* run);

    // The decoding's elements (internal).
    struct Pipeline;

private:
    bool Restart();

    std::shared_ptr<const std::vector<uint8_t>> bytes_;
    size_t size_ = 0;
    uint64_t length_;
    Pcm window_;
    uint64_t decoded_ = 0;  // frames decoded since the start: the window ends there
    bool ended_ = false;
    std::unique_ptr<Pipeline> pipeline_;
};

// Decodes compressed samples of a stream whose format is the WAVEFORMATEX record of a
// media type's format block (Windows Media Audio, MPEG Layer-3, PCM); false as above.
bool DecodeWaveSamples(const uint8_t* waveFormat, size_t formatSize, const std::vector<CodedSample>& samples, Pcm& out);

// The bound on a decoder that delivers nothing (real milliseconds, not the media clock).
uint32_t StallLimitMs();
void SetStallLimitMs(uint32_t ms);

}  // namespace zvmedia
