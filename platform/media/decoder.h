// Decodes a whole sound from bytes in memory into 16-bit stereo PCM at 44100 Hz, ahead of
// playing it: WAV, MP3, MIDI (fluidsynth with the packaged General MIDI sound font),
// WMA/ASF and whatever else GStreamer's decodebin knows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zvmedia {

constexpr uint32_t kPcmRate = 44100;
constexpr uint32_t kPcmChannels = 2;
// Longest sound kept; a longer one is cut here.
constexpr uint64_t kMaxPcmFrames = uint64_t{30} * 60 * kPcmRate;

struct Pcm {
    std::vector<int16_t> samples;  // interleaved, kPcmChannels per frame
    uint64_t Frames() const { return samples.size() / kPcmChannels; }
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

// Decodes compressed samples of a stream whose format is the WAVEFORMATEX record of a
// media type's format block (Windows Media Audio, MPEG Layer-3, PCM); false as above.
bool DecodeWaveSamples(const uint8_t* waveFormat, size_t formatSize, const std::vector<CodedSample>& samples, Pcm& out);

// The bound on a decoder that delivers nothing (real milliseconds, not the media clock).
uint32_t StallLimitMs();
void SetStallLimitMs(uint32_t ms);

}  // namespace zvmedia
