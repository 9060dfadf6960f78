// The media layer's output thread: it keeps every prepared voice's sink fed with the
// samples the voice's timeline says have played, and is the only thread that builds,
// starts or tears down output pipelines. With an audio device it feeds a little ahead;
// headless (a manual clock or the offscreen platform), or when no device opens, each
// voice ends in a fake sink that receives exactly the samples of the time that has passed.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/media/decoder.h"
#include "platform/media/timeline.h"

namespace zvmedia {

// A voice's state shared with the output thread.
struct VoiceCore {
    std::mutex lock;
    std::shared_ptr<const Pcm> pcm;     // a sound decoded whole, or
    std::shared_ptr<PcmStream> stream;  // one decoded as it plays (read by the output thread only)
    Timeline timeline{kPcmRate};
    uint64_t generation = 0;  // moves on at each start or seek: the output starts over there
    double gain = 1.0;
    // Each output channel from both input channels, after the gain: left from left, left
    // from right, right from left, right from right.
    double mix[4] = {1, 0, 0, 1};
    bool recording = false;               // keeps what the sink receives (tests)
    std::vector<int16_t> received;        // guarded by lock
    std::atomic<uint64_t> pushed{0};     // frames handed to the output pipeline
    std::atomic<uint64_t> delivered{0};  // frames its sink received
};

// The output thread runs while voices are attached.
void AttachOutput(const std::shared_ptr<VoiceCore>& core);
void DetachOutput(const std::shared_ptr<VoiceCore>& core);
// A voice's timeline changed.
void PokeOutput();

// Feeds every voice up to the clock's present time and waits until the sinks have
// received it; false when the output does not get there within timeoutMs of real time.
bool SyncOutput(uint32_t timeoutMs = 10000);

// What one feed hands a voice's sink: the samples from `from` to `to` elapsed frames of
// the timeline, with the gain applied, into out (2 samples a frame).
void RenderFrames(const Pcm& pcm, const Timeline& timeline, double gain, uint64_t from, uint64_t to, int16_t* out);
// The same through a channel mix (VoiceCore::mix).
void RenderFrames(const Pcm& pcm, const Timeline& timeline, double gain, const double mix[4], uint64_t from,
                  uint64_t to, int16_t* out);
// The same from a stream; what it cannot give is silence.
void RenderFrames(PcmStream& stream, const Timeline& timeline, double gain, const double mix[4], uint64_t from,
                  uint64_t to, int16_t* out);

// Voices made from now on keep the samples their sinks receive (Voice::Received).
void RecordReceivedSamples(bool on);
bool RecordsReceivedSamples();

}  // namespace zvmedia
