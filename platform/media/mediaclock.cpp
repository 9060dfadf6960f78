/*
 * Keeps a GStreamer clock whose time is a global number, and hands it to pipelines while manual
 * mode is on. AdvanceClock raises the number and wakes the sinks blocked in the clock's wait,
 * which compare it with their target again. g_timeLock guards the time and the wake-ups, while
 * g_lock guards which clock is in use and the zero point of the system clock. The manual time
 * lives outside the clock object, so it carries on when manual mode is switched off and on again.
 */
#include "platform/media/mediaclock.h"

#include <condition_variable>
#include <mutex>

#include "platform/media/gstinit.h"

// A GStreamer clock whose time moves only by AdvanceClock. Sinks waiting on it sleep on
// a condition until the time reaches theirs or they are unscheduled.
struct ZvManualClock {
    GstClock parent;
};
struct ZvManualClockClass {
    GstClockClass parent_class;
};

namespace {

std::mutex g_timeLock;
std::condition_variable g_timeMoved;
GstClockTime g_manualNow = 0;

GstClockTime ManualNow()
{
    std::lock_guard<std::mutex> hold(g_timeLock);
    return g_manualNow;
}

}  // namespace

G_DEFINE_TYPE(ZvManualClock, zv_manual_clock, GST_TYPE_CLOCK)

static GstClockTime zv_manual_clock_get_internal_time(GstClock*) { return ManualNow(); }

static GstClockReturn zv_manual_clock_wait(GstClock*, GstClockEntry* entry, GstClockTimeDiff* jitter)
{
    std::unique_lock<std::mutex> hold(g_timeLock);
    const GstClockTime target = GST_CLOCK_ENTRY_TIME(entry);
    // Taken before sleeping, since afterwards a late entry would look like one that was waited
    // for. With the time at 120 ms, a target of 100 ms returns at once as early with a jitter of
    // 20 ms; a target of exactly 120 ms is on time.
    const bool early = g_manualNow > target;
    g_timeMoved.wait(hold, [&] {
        return g_atomic_int_get(&entry->status) == GST_CLOCK_UNSCHEDULED || g_manualNow >= target;
    });
    if (jitter) *jitter = GST_CLOCK_DIFF(target, g_manualNow);
    // Being unscheduled wins even when the time has also been reached.
    if (g_atomic_int_get(&entry->status) == GST_CLOCK_UNSCHEDULED) return GST_CLOCK_UNSCHEDULED;
    return early ? GST_CLOCK_EARLY : GST_CLOCK_OK;
}

static GstClockReturn zv_manual_clock_wait_async(GstClock*, GstClockEntry*) { return GST_CLOCK_UNSUPPORTED; }

static void zv_manual_clock_unschedule(GstClock*, GstClockEntry* entry)
{
    // The status changes under the lock the waiter tests it with; otherwise the wake-up could fall
    // between its test and its sleep and be lost.
    std::lock_guard<std::mutex> hold(g_timeLock);
    g_atomic_int_set(&entry->status, GST_CLOCK_UNSCHEDULED);
    g_timeMoved.notify_all();
}

static void zv_manual_clock_class_init(ZvManualClockClass* klass)
{
    GstClockClass* clock = GST_CLOCK_CLASS(klass);
    clock->get_internal_time = zv_manual_clock_get_internal_time;
    clock->wait = zv_manual_clock_wait;
    clock->wait_async = zv_manual_clock_wait_async;
    clock->unschedule = zv_manual_clock_unschedule;
}

static void zv_manual_clock_init(ZvManualClock* self)
{
    GST_OBJECT_FLAG_SET(self, GST_CLOCK_FLAG_CAN_SET_MASTER);
}

namespace zvmedia {
namespace {

std::mutex g_lock;
GstClock* g_manual = nullptr;  // while the manual clock is on
GstClockTime g_systemStart = GST_CLOCK_TIME_NONE;

}  // namespace

bool EnsureGst()
{
    static const bool ok = gst_init_check(nullptr, nullptr, nullptr);
    return ok;
}

GstClock* TakePipelineClock()
{
    std::lock_guard<std::mutex> hold(g_lock);
    // The caller gets its own reference and must release it. It is taken under the lock, so
    // switching the clock off cannot free it in between.
    return g_manual ? GST_CLOCK(gst_object_ref(g_manual)) : nullptr;
}

// Calls do not nest: switching on twice keeps the same clock, and one switch off ends it.
void UseManualClock(bool on)
{
    if (!EnsureGst()) return;
    std::lock_guard<std::mutex> hold(g_lock);
    if (on && !g_manual) {
        g_manual = GST_CLOCK(g_object_new(zv_manual_clock_get_type(), nullptr));
        // A new clock starts with a floating reference; sinking it makes this file an owner.
        gst_object_ref_sink(g_manual);
    } else if (!on && g_manual) {
        gst_object_unref(g_manual);
        g_manual = nullptr;
    }
}

bool IsManualClock()
{
    std::lock_guard<std::mutex> hold(g_lock);
    return g_manual != nullptr;
}

void AdvanceClock(uint64_t ms)
{
    // While the clock is off its time stands still, also for pipelines that still hold it.
    if (!IsManualClock()) return;
    std::lock_guard<std::mutex> hold(g_timeLock);
    g_manualNow += ms * GST_MSECOND;
    g_timeMoved.notify_all();
}

uint64_t ClockNowMs()
{
    if (!EnsureGst()) return 0;
    if (IsManualClock()) return ManualNow() / GST_MSECOND;
    std::lock_guard<std::mutex> hold(g_lock);
    GstClock* system = gst_system_clock_obtain();
    const GstClockTime now = gst_clock_get_time(system);
    gst_object_unref(system);
    // The first call in system mode sets zero: asked at 5000 ms and again at 5250 ms, it answers 0
    // and then 250.
    if (g_systemStart == GST_CLOCK_TIME_NONE) g_systemStart = now;
    return (now - g_systemStart) / GST_MSECOND;
}

}  // namespace zvmedia
