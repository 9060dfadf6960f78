#include "platform/media/devicesink.h"

#include <alsa/asoundlib.h>
#include <gst/gst.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

#include "platform/media/gstinit.h"

namespace zvmedia {
namespace {

// Sinks that play on a device, in the order tried; others (OpenAL's, OSS's) report their
// failures on the error output themselves.
const char* const kDeviceSinks[] = {"pulsesink", "alsasink"};

void QuietAlsaError(const char*, int, const char*, int, const char*, ...) {}

// A sink opens its device when it becomes ready.
bool Opens(const char* factory)
{
    GstElement* sink = gst_element_factory_make(factory, nullptr);
    if (!sink) return false;
    gst_object_ref_sink(sink);
    const bool ok = gst_element_set_state(sink, GST_STATE_READY) == GST_STATE_CHANGE_SUCCESS;
    gst_element_set_state(sink, GST_STATE_NULL);
    gst_object_unref(sink);
    return ok;
}

std::string FindDeviceSink()
{
    QuietAlsaMessages();
    if (EnsureGst()) {
        for (const char* factory : kDeviceSinks)
            if (Opens(factory)) return factory;
    }
    std::fprintf(stderr, "%s: no sound device; sound is off\n", program_invocation_short_name);
    return std::string();
}

}  // namespace

const std::string& DeviceSinkName()
{
    static const std::string name = FindDeviceSink();
    return name;
}

void QuietAlsaMessages()
{
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(&QuietAlsaError); });
}

}  // namespace zvmedia
