/*
 * Ties a sound's samples, its timeline and its gain together in a core shared with the output.
 * Prepare turns encoded bytes or ready samples into something playable and attaches the core.
 * After that Start, Hold, Run and Seek change the timeline under the core's lock and poke the
 * output once the lock is released. Positions come from the timeline, not from what the sink has
 * received.
 */
#include "platform/media/voice.h"

#include <algorithm>

#include "platform/media/audioout.h"
#include "platform/win/clock.h"

namespace zvmedia {
namespace {

uint64_t VoiceNow() { return zvclock::Current().NowMs(); }
// Rounds down, which MsOfFrame makes good: at 44100 a second 1 ms is frame 44, and frame 44 rounds
// back to 1 ms.
uint64_t FrameOfMs(uint64_t ms) { return ms * kPcmRate / 1000; }
// To the nearest millisecond, so that a time in whole milliseconds comes back as it went in.
uint64_t MsOfFrame(uint64_t frame) { return (frame * 1000 + kPcmRate / 2) / kPcmRate; }

}  // namespace

Voice::Voice(std::vector<uint8_t> bytes) : Voice(std::make_shared<const std::vector<uint8_t>>(std::move(bytes))) {}

Voice::Voice(std::shared_ptr<const std::vector<uint8_t>> bytes)
    : bytes_(std::move(bytes)), core_(std::make_shared<VoiceCore>())
{
    core_->recording = RecordsReceivedSamples();
}

Voice::Voice(Pcm pcm) : Voice(std::make_shared<const Pcm>(std::move(pcm))) {}

Voice::Voice(std::shared_ptr<const Pcm> pcm) : decoded_(std::move(pcm)), core_(std::make_shared<VoiceCore>())
{
    core_->recording = RecordsReceivedSamples();
}

Voice::~Voice()
{
    // Only Prepare attaches the core, so a voice that was not prepared has nothing to detach.
    if (prepared_) DetachOutput(core_);
}

bool Voice::Prepare()
{
    if (prepared_) return true;
    std::shared_ptr<const Pcm> pcm = std::move(decoded_);
    std::shared_ptr<PcmStream> stream;
    if (!pcm) {
        if (!bytes_) return false;
        auto fresh = std::make_shared<Pcm>();
        fresh->share.Reset(budget_);
        uint64_t length = 0;
        if (!DecodeSoundHead(bytes_->data(), bytes_->size(), *fresh, kWholeSoundFrames, &length)) return false;
        // The decoder stops at kWholeSoundFrames but reports the full length, so a greater length
        // means that only the head was decoded.
        if (length > fresh->Frames()) {
            // The head is dropped first, so that it no longer takes memory when the stream is made
            // on the same budget.
            fresh.reset();
            stream = std::make_shared<PcmStream>(bytes_, length, budget_);
        } else {
            pcm = std::move(fresh);
        }
    } else if (pcm->Frames() == 0) {
        return false;
    }
    bytes_.reset();
    {
        std::lock_guard<std::mutex> hold(core_->lock);
        // The length has to be read before pcm is moved away on the next line.
        core_->timeline.SetLength(stream ? stream->Frames() : pcm->Frames());
        core_->pcm = std::move(pcm);
        core_->stream = std::move(stream);
    }
    prepared_ = true;
    // Attached last, when the core already has its length and its samples or stream.
    AttachOutput(core_);
    return true;
}

bool Voice::IsPrepared() const { return prepared_; }

uint64_t Voice::DurationMs() const
{
    std::lock_guard<std::mutex> hold(core_->lock);
    return MsOfFrame(core_->timeline.Length());
}

bool Voice::Start(uint64_t fromMs, uint32_t plays) { return StartFrames(FrameOfMs(fromMs), plays); }

bool Voice::StartFrames(uint64_t from, uint32_t plays)
{
    if (!prepared_) return false;
    {
        std::lock_guard<std::mutex> hold(core_->lock);
        // A start exactly at the length is accepted; with one play the voice has then ended at
        // once.
        if (from > core_->timeline.Length()) return false;
        core_->timeline.Start(VoiceNow(), from, plays);
        // Raised by Start and Seek, where the position jumps; Hold and Run leave it, since the
        // sound goes on from where it stood.
        ++core_->generation;
    }
    PokeOutput();
    return true;
}

void Voice::Hold()
{
    {
        std::lock_guard<std::mutex> hold(core_->lock);
        core_->timeline.Hold(VoiceNow());
    }
    PokeOutput();
}

void Voice::Run()
{
    if (!prepared_) return;
    {
        std::lock_guard<std::mutex> hold(core_->lock);
        const uint64_t now = VoiceNow();
        if (core_->timeline.Now(now).ended) return;
        core_->timeline.Run(now);
    }
    PokeOutput();
}

bool Voice::Seek(uint64_t ms)
{
    if (!prepared_) return false;
    {
        std::lock_guard<std::mutex> hold(core_->lock);
        Timeline& t = core_->timeline;
        const uint64_t from = FrameOfMs(ms);
        if (from > t.Length()) return false;
        // One clock reading serves the test, the Start and the Hold, so a held voice stands
        // exactly at the target with no time run.
        const uint64_t now = VoiceNow();
        // The timeline still counts as running after its last play, so the end is tested too; a
        // voice sought after its end stays held until Run.
        const bool running = t.IsRunning() && !t.Now(now).ended;
        // The full number of plays begins again, and the completed plays count from 0.
        t.Start(now, from, t.Plays());
        if (!running) t.Hold(now);
        ++core_->generation;
    }
    PokeOutput();
    return true;
}

bool Voice::IsPlaying() const
{
    std::lock_guard<std::mutex> hold(core_->lock);
    return core_->timeline.IsRunning() && !core_->timeline.Now(VoiceNow()).ended;
}

uint64_t Voice::PositionMs() const
{
    std::lock_guard<std::mutex> hold(core_->lock);
    if (!prepared_) return 0;
    const Timeline::Point p = core_->timeline.Now(VoiceNow());
    return MsOfFrame(p.frame);
}

uint64_t Voice::PositionFrames() const
{
    std::lock_guard<std::mutex> hold(core_->lock);
    if (!prepared_) return 0;
    return core_->timeline.Now(VoiceNow()).frame;
}

uint32_t Voice::CompletedPlays() const
{
    std::lock_guard<std::mutex> hold(core_->lock);
    return core_->timeline.Now(VoiceNow()).completed;
}

bool Voice::HasEnded() const
{
    std::lock_guard<std::mutex> hold(core_->lock);
    // A timeline without a length reports itself ended, so an unprepared voice has to be ruled out
    // first.
    return prepared_ && core_->timeline.Now(VoiceNow()).ended;
}

void Voice::SetGain(double gain)
{
    std::lock_guard<std::mutex> hold(core_->lock);
    core_->gain = std::max(0.0, std::min(gain, 10.0));
}

double Voice::Gain() const
{
    std::lock_guard<std::mutex> hold(core_->lock);
    return core_->gain;
}

void Voice::SetMix(const double mix[4])
{
    std::lock_guard<std::mutex> hold(core_->lock);
    for (int i = 0; i < 4; ++i) core_->mix[i] = std::max(0.0, std::min(mix[i], 10.0));
}

uint64_t Voice::DeliveredFrames() const { return core_->delivered.load(); }

std::vector<int16_t> Voice::Received() const
{
    std::lock_guard<std::mutex> hold(core_->lock);
    return core_->received;
}

}  // namespace zvmedia
