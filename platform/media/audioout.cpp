/*
 * Plays voices through GStreamer from one shared output thread. Attaching the first voice starts
 * the thread and detaching the last one joins it. In each round the thread takes the attach and
 * detach lists, opens or closes pipelines, and renders for each voice the frames its timeline has
 * reached since the last round. The samples go to an audio device or to a headless sink that
 * counts and can record them. Callers and thread meet in one Shared object under its lock, and an
 * event wakes the thread before its tick is over.
 */
#include "platform/media/audioout.h"

#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/media/devicesink.h"
#include "platform/media/gstinit.h"
#include "platform/win/clock.h"
#include "platform/win/event.h"
#include "platform/win/handle.h"
#include "platform/win/wait.h"

namespace zvmedia {
namespace {

constexpr uint64_t kTickMs = 10;
// Device voices are rendered this far ahead of the clock, so that a late round does not starve the
// device. At 44100 Hz it is 4410 frames.
constexpr uint64_t kDeviceLeadMs = 100;
// A voice further behind than this (a stalled machine, a jump of the clock) skips ahead.
constexpr uint64_t kMaxCatchUpFrames = uint64_t{60} * kPcmRate;
constexpr size_t kFrameBytes = kPcmChannels * sizeof(int16_t);
// Must agree with kPcmRate, kPcmChannels and the int16_t samples, since buffers are sized and
// stamped from those. Two channels of two bytes make a frame of 4 bytes.
const char kOutPcmCaps[] = "audio/x-raw,format=S16LE,layout=interleaved,rate=44100,channels=2";

// Belongs to the output thread alone. An open output has either source or pad set. With neither,
// Feed passes it by. The shared core keeps the voice alive for as long as the sink's callback may
// use it.
struct Output {
    std::shared_ptr<VoiceCore> core;
    GstElement* pipeline = nullptr;
    GstElement* source = nullptr;  // the device's pipeline is fed through its queue
    GstPad* pad = nullptr;         // the headless sink is fed on this thread, no queue
    bool device = false;
    uint64_t generation = ~uint64_t{0};
    uint64_t fed = 0;  // elapsed frames of the timeline already pushed
};

// The lock guards everything here but ending, which is atomic, and wake, which the thread reads
// without it because it is made before the thread starts.
struct Shared {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::shared_ptr<VoiceCore>> attach, detach;
    std::vector<VoiceCore*> live;  // attached, for SyncOutput
    // Tickets of SyncOutput: requested counts the calls, and served is the value of requested that
    // the last finished round had seen at its start.
    uint64_t requested = 0, served = 0;
    bool stop = false;
    // Set with stop: the thread's round ends before the outputs it has not fed yet, which
    // may each wait on their decoding, so that the voice that ends it is not kept waiting.
    std::atomic<bool> ending{false};
    HANDLE wake = nullptr;
    std::thread thread;
};

Shared& S()
{
    static Shared* shared = new Shared;  // lives past static destruction: the thread may
    return *shared;                      // still be joined from a destructor
}

// A manual clock does not run at the device's pace, so it goes headless, as does Qt's offscreen
// platform.
bool Headless()
{
    if (zvclock::Current().IsManual()) return true;
    const char* qpa = std::getenv("QT_QPA_PLATFORM");
    return qpa && std::strcmp(qpa, "offscreen") == 0;
}

std::atomic<bool> g_recording{false};

// Under the lock: every live voice's pushed samples have reached its sink.
bool AllDelivered(const Shared& s)
{
    for (const VoiceCore* core : s.live)
        if (core->delivered.load() < core->pushed.load()) return false;
    return true;
}

// Runs inside gst_pad_push, on the output thread. It takes both the core's lock and the shared
// one, so Feed must hold neither while it pushes.
void Handoff(GstElement*, GstBuffer* buffer, GstPad*, gpointer user)
{
    VoiceCore* core = static_cast<VoiceCore*>(user);
    if (core->recording) {
        GstMapInfo map;
        if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            const auto* v = reinterpret_cast<const int16_t*>(map.data);
            std::lock_guard<std::mutex> hold(core->lock);
            core->received.insert(core->received.end(), v, v + map.size / sizeof(int16_t));
            gst_buffer_unmap(buffer, &map);
        }
    }
    // Added after the samples are stored, so whoever sees the count also finds them in received. A
    // buffer of 1764 bytes adds 1764 / 4 = 441 frames.
    core->delivered += gst_buffer_get_size(buffer) / kFrameBytes;
    Shared& s = S();
    std::lock_guard<std::mutex> hold(s.lock);
    // A waiter is woken only once what it waits for is there: each wake costs its thread.
    if (s.served >= s.requested && AllDelivered(s)) s.changed.notify_all();
}

// The headless sink gets its buffers straight from the output thread through a pad of
// ours: a queue's streaming thread would be woken for every buffer only to pass it on.
bool BuildHeadless(Output& o)
{
    o.pipeline = gst_pipeline_new(nullptr);
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    if (!o.pipeline || !sink) {
        // A new element has only a floating reference. Sinking it first makes it ours to release.
        if (sink) gst_object_unref(gst_object_ref_sink(sink));
        if (o.pipeline) gst_object_unref(o.pipeline);
        o.pipeline = nullptr;
        return false;
    }
    // The bin takes over the sink, so from here releasing the pipeline releases both.
    gst_bin_add(GST_BIN(o.pipeline), sink);
    // Without sync the sink takes buffers at once instead of waiting for their time stamps. The
    // handoff signal is off unless asked for.
    g_object_set(sink, "sync", FALSE, "signal-handoffs", TRUE, nullptr);
    // The callback gets the core and not the Output, whose address changes when the vector in Loop
    // grows or loses an element.
    g_signal_connect(sink, "handoff", G_CALLBACK(&Handoff), o.core.get());
    GstPad* sinkPad = gst_element_get_static_pad(sink, "sink");
    o.pad = gst_pad_new("src", GST_PAD_SRC);
    bool ok = sinkPad && o.pad && gst_pad_link(o.pad, sinkPad) == GST_PAD_LINK_OK && gst_pad_set_active(o.pad, TRUE);
    if (sinkPad) gst_object_unref(sinkPad);
    if (ok) ok = gst_element_set_state(o.pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
    if (ok) {
        GstCaps* caps = gst_caps_from_string(kOutPcmCaps);
        GstSegment segment;
        gst_segment_init(&segment, GST_FORMAT_TIME);
        // A pad needs stream start, caps and segment, in this order, before its first buffer. The
        // events are consumed by the push, while the caps stay ours and are released below.
        ok = gst_pad_push_event(o.pad, gst_event_new_stream_start("voice")) &&
             gst_pad_push_event(o.pad, gst_event_new_caps(caps)) &&
             gst_pad_push_event(o.pad, gst_event_new_segment(&segment));
        gst_caps_unref(caps);
    }
    o.device = false;
    if (!ok) {
        // An element must be in the NULL state before its last reference goes.
        gst_element_set_state(o.pipeline, GST_STATE_NULL);
        gst_object_unref(o.pipeline);
        if (o.pad) gst_object_unref(o.pad);
        o.pipeline = nullptr;
        o.pad = nullptr;
    }
    return ok;
}

bool BuildDevice(Output& o)
{
    if (DeviceSinkName().empty()) return false;
    o.pipeline = gst_pipeline_new(nullptr);
    o.source = gst_element_factory_make("appsrc", nullptr);
    GstElement* sink = gst_element_factory_make(DeviceSinkName().c_str(), nullptr);
    GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
    GstElement* resample = gst_element_factory_make("audioresample", nullptr);
    if (!o.pipeline || !o.source || !sink || !convert || !resample) {
        for (GstElement* e : {o.source, sink, convert, resample})
            if (e) gst_object_unref(gst_object_ref_sink(e));
        if (o.pipeline) gst_object_unref(o.pipeline);
        o.pipeline = o.source = nullptr;
        return false;
    }
    GstCaps* caps = gst_caps_from_string(kOutPcmCaps);
    // A max-bytes of 0 takes the limit off the queue. The value is spelled as guint64 because
    // g_object_set is variadic and reads 64 bits for this property.
    g_object_set(o.source, "caps", caps, "format", GST_FORMAT_TIME, "max-bytes", guint64{0}, nullptr);
    gst_caps_unref(caps);
    gst_bin_add_many(GST_BIN(o.pipeline), o.source, convert, resample, sink, nullptr);
    bool ok = gst_element_link_many(o.source, convert, resample, sink, nullptr);
    // Pacing is ours: the device plays what it is given as it comes.
    g_object_set(sink, "sync", FALSE, nullptr);
    if (ok) ok = gst_element_set_state(o.pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
    if (!ok) {
        gst_element_set_state(o.pipeline, GST_STATE_NULL);
        gst_object_unref(o.pipeline);
        o.pipeline = o.source = nullptr;
    }
    // Also set on failure. Open then calls BuildHeadless, which sets it back to false.
    o.device = true;
    return ok;
}

// The headless sink is also the fallback for a device that cannot be opened, so the voice's
// timeline is still rendered and its frames counted.
void Open(Output& o)
{
    if (!Headless() && BuildDevice(o)) return;
    BuildHeadless(o);
}

void Close(Output& o)
{
    if (!o.pipeline) return;
    // Stopping the pipeline comes first, so that no hand-off runs once the pad and the core are
    // let go. The source belongs to the pipeline and is only forgotten.
    gst_element_set_state(o.pipeline, GST_STATE_NULL);
    gst_object_unref(o.pipeline);
    if (o.pad) {
        gst_pad_set_active(o.pad, FALSE);
        gst_object_unref(o.pad);
    }
    o.pipeline = o.source = nullptr;
    o.pad = nullptr;
}

// Rounds halves away from zero and clamps before the cast, which would be undefined out of range.
// 1001 at gain 0.5 is 500.5 and gives 501, -1001 gives -501, and 40000 at gain 1 gives 32767.
int16_t Scale(double v, double gain)
{
    const double x = v * gain;
    return static_cast<int16_t>(x >= 32767.0 ? 32767 : x <= -32768.0 ? -32768 : static_cast<int>(x < 0 ? x - 0.5 : x + 0.5));
}

void Feed(Output& o, uint64_t nowMs)
{
    if (!o.source && !o.pad) return;
    VoiceCore& core = *o.core;
    std::shared_ptr<const Pcm> pcm;
    std::shared_ptr<PcmStream> stream;
    Timeline timeline(kPcmRate);
    uint64_t generation;
    double gain;
    double mix[4];
    {
        // Everything needed is copied under the lock, and rendering goes on without it. The shared
        // pointers keep the sound alive if the voice is given another one meanwhile.
        std::lock_guard<std::mutex> hold(core.lock);
        pcm = core.pcm;
        stream = core.stream;
        timeline = core.timeline;
        generation = core.generation;
        gain = core.gain;
        std::copy(core.mix, core.mix + 4, mix);
    }
    if (!stream && (!pcm || pcm->Frames() == 0)) return;
    // A new generation counts elapsed frames from the start again, so the old position no longer
    // applies.
    if (generation != o.generation) {
        o.generation = generation;
        o.fed = 0;
    }
    // The lead applies only to a running timeline. At 1000 ms a device voice is rendered up to
    // 1100 ms and a headless one up to 1000 ms.
    const uint64_t target = timeline.Elapsed(nowMs + (o.device && timeline.IsRunning() ? kDeviceLeadMs : 0));
    // Also covers a target behind what was already fed, where the unsigned subtraction below would
    // wrap.
    if (target <= o.fed) return;
    if (target - o.fed > kMaxCatchUpFrames) o.fed = target - kMaxCatchUpFrames;
    const uint64_t frames = target - o.fed;
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, frames * kFrameBytes, nullptr);
    GstMapInfo map;
    if (!buffer || !gst_buffer_map(buffer, &map, GST_MAP_WRITE)) {
        if (buffer) gst_buffer_unref(buffer);
        return;
    }
    if (stream)
        RenderFrames(*stream, timeline, gain, mix, o.fed, target, reinterpret_cast<int16_t*>(map.data));
    else
        RenderFrames(*pcm, timeline, gain, mix, o.fed, target, reinterpret_cast<int16_t*>(map.data));
    gst_buffer_unmap(buffer, &map);
    const uint64_t pushed = core.pushed.load();
    // Stamped from the frames pushed and not from the timeline, so the stamps stay continuous when
    // a generation restarts or frames are skipped. After 44100 frames the next stamp is one
    // second.
    GST_BUFFER_PTS(buffer) = gst_util_uint64_scale(pushed, GST_SECOND, kPcmRate);
    GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale(frames, GST_SECOND, kPcmRate);
    o.fed = target;
    // Counted before the push, so AllDelivered stays false until the sink has this buffer. Both
    // pushes below take ownership of the buffer.
    core.pushed += frames;
    if (o.pad)
        gst_pad_push(o.pad, buffer);
    else
        gst_app_src_push_buffer(GST_APP_SRC(o.source), buffer);
}

void Loop()
{
    Shared& s = S();
    std::vector<Output> outputs;
    for (;;) {
        std::vector<std::shared_ptr<VoiceCore>> attach, detach;
        uint64_t ticket;
        {
            // Only the lists are taken under the lock, since opening, closing and feeding are slow
            // and the hand-off needs it. The ticket is read before feeding, so a request made
            // during this round waits for the next.
            std::lock_guard<std::mutex> hold(s.lock);
            if (s.stop) break;
            attach.swap(s.attach);
            detach.swap(s.detach);
            ticket = s.requested;
        }
        for (auto& core : detach) {
            for (auto it = outputs.begin(); it != outputs.end(); ++it) {
                if (it->core == core) {
                    Close(*it);
                    outputs.erase(it);
                    break;
                }
            }
        }
        for (auto& core : attach) {
            outputs.push_back(Output{core});
            Open(outputs.back());
        }
        // One reading serves all outputs, so that the voices of a round are rendered to the same
        // moment.
        const uint64_t now = zvclock::Current().NowMs();
        for (Output& o : outputs) {
            if (s.ending.load(std::memory_order_relaxed)) break;
            Feed(o, now);
        }
        {
            std::lock_guard<std::mutex> hold(s.lock);
            s.served = ticket;
            // Otherwise the sink's hand-off wakes the waiter once the samples are through.
            if (AllDelivered(s)) s.changed.notify_all();
        }
        // The deadline counts from the reading before feeding, so the time spent rendering is part
        // of the tick. SetEvent ends the wait early.
        zvwait::WaitUntil(1, &s.wake, FALSE, now + kTickMs);
    }
    for (Output& o : outputs) Close(o);
}

}  // namespace

void AttachOutput(const std::shared_ptr<VoiceCore>& core)
{
    if (!core || !EnsureGst()) return;
    Shared& s = S();
    std::lock_guard<std::mutex> hold(s.lock);
    s.attach.push_back(core);
    s.live.push_back(core.get());
    if (!s.wake) s.wake = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    if (!s.thread.joinable()) {
        // The end of the previous thread left these set, and Loop would leave at its first check.
        s.stop = false;
        s.ending = false;
        s.thread = std::thread(&Loop);
    }
    SetEvent(s.wake);
}

// A core that is not attached is ignored. While other voices remain this returns at once, and the
// thread closes the pipeline in a later round, with the core kept alive by the list.
void DetachOutput(const std::shared_ptr<VoiceCore>& core)
{
    Shared& s = S();
    std::thread ending;
    {
        std::lock_guard<std::mutex> hold(s.lock);
        auto it = std::find(s.live.begin(), s.live.end(), core.get());
        if (it == s.live.end()) return;
        s.live.erase(it);
        s.detach.push_back(core);
        if (s.live.empty()) {
            s.stop = true;
            s.ending = true;
            ending.swap(s.thread);
        }
        SetEvent(s.wake);
    }
    // The last voice takes the thread with it; the thread closes every pipeline it has.
    if (!ending.joinable()) return;
    // Joined without the lock, because the thread needs it to finish its round.
    ending.join();
    std::lock_guard<std::mutex> hold(s.lock);
    s.attach.clear();
    s.detach.clear();
}

// Starts a round now instead of at the next tick. Before the first attach there is no event and
// nothing to do.
void PokeOutput()
{
    Shared& s = S();
    std::lock_guard<std::mutex> hold(s.lock);
    if (s.wake) SetEvent(s.wake);
}

bool SyncOutput(uint32_t timeoutMs)
{
    Shared& s = S();
    std::unique_lock<std::mutex> hold(s.lock);
    if (!s.thread.joinable()) return true;
    // Only a round begun after this call counts. With requested at 4 the ticket is 5: a round
    // already under way sets served to 4, and the next one sets it to 5.
    const uint64_t ticket = ++s.requested;
    SetEvent(s.wake);
    // Real time: this bounds the output thread and the sinks, never media time.
    return s.changed.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] {
        return s.served >= ticket && AllDelivered(s);
    });
}

void RenderFrames(const Pcm& pcm, const Timeline& timeline, double gain, uint64_t from, uint64_t to, int16_t* out)
{
    // Each output side is a row of the matrix: left is 1 * l + 0 * r, right is 0 * l + 1 * r.
    static const double kStraight[4] = {1, 0, 0, 1};
    RenderFrames(pcm, timeline, gain, kStraight, from, to, out);
}

namespace {

// The frames from..to of the timeline's plays over a sound of `length` frames whose samples
// read(frame, most, &run) gives.
template <class Read>
void Render(uint64_t length, Read read, const Timeline& timeline, double gain, const double mix[4], uint64_t from,
            uint64_t to, int16_t* out)
{
    const bool straight = mix[0] == 1 && mix[1] == 0 && mix[2] == 0 && mix[3] == 1;
    for (uint64_t e = from; e < to;) {
        const Timeline::Point p = timeline.At(e);
        // Past the end the rest is silence, so out is filled for the whole range in every case.
        if (p.ended || p.frame >= length) {
            std::fill(out, out + (to - e) * kPcmChannels, int16_t{0});
            return;
        }
        // A run stops at the end of the sound, and the timeline is asked again for what follows.
        // With 1000 frames, frame 900 and 300 still to fill, this is min(300, 100) = 100.
        const uint64_t want = std::min(to - e, length - p.frame);
        uint64_t run = 0;
        const int16_t* in = read(p.frame, want, &run);
        // Missing samples become silence and the position moves on, so later frames keep their
        // place in time.
        if (!in || run == 0) {
            std::fill(out, out + want * kPcmChannels, int16_t{0});
            out += want * kPcmChannels;
            e += want;
            continue;
        }
        const size_t n = static_cast<size_t>(run * kPcmChannels);
        if (!straight) {
            for (size_t i = 0; i < n; i += 2) {
                const double l = in[i], r = in[i + 1];
                // Clamped once, after mixing and gain. With all four factors 0.5, gain 0.5, l =
                // 1000 and r = 2000, both sides get 1500 * 0.5 = 750.
                out[i] = Scale(l * mix[0] + r * mix[1], gain);
                out[i + 1] = Scale(l * mix[2] + r * mix[3], gain);
            }
        } else if (gain == 1.0) {
            std::memcpy(out, in, n * sizeof(int16_t));
        } else {
            for (size_t i = 0; i < n; ++i) out[i] = Scale(in[i], gain);
        }
        out += n;
        e += run;
    }
}

}  // namespace

void RenderFrames(const Pcm& pcm, const Timeline& timeline, double gain, const double mix[4], uint64_t from,
                  uint64_t to, int16_t* out)
{
    // The whole sound is in memory, so each run is as long as asked for. Samples are interleaved,
    // hence the frame times the channels.
    const auto read = [&pcm](uint64_t frame, uint64_t most, uint64_t* run) {
        *run = most;
        return pcm.samples.data() + frame * kPcmChannels;
    };
    Render(pcm.Frames(), read, timeline, gain, mix, from, to, out);
}

void RenderFrames(PcmStream& stream, const Timeline& timeline, double gain, const double mix[4], uint64_t from,
                  uint64_t to, int16_t* out)
{
    // A stream may give a shorter run than asked. Render then comes back for the rest.
    const auto read = [&stream](uint64_t frame, uint64_t most, uint64_t* run) { return stream.Read(frame, most, run); };
    Render(stream.Frames(), read, timeline, gain, mix, from, to, out);
}

// Only stores the wish. Handoff goes by the core's own recording field and does not read this
// flag.
void RecordReceivedSamples(bool on) { g_recording = on; }
bool RecordsReceivedSamples() { return g_recording; }

}  // namespace zvmedia
