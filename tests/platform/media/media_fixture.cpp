#include "tests/platform/media/media_fixture.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

namespace zvtest {

std::vector<uint8_t> MakeMp3(uint32_t ms)
{
    std::vector<uint8_t> out;
    if (!gst_init_check(nullptr, nullptr, nullptr)) return out;
    GstElementFactory* lame = gst_element_factory_find("lamemp3enc");
    if (!lame) return out;
    gst_object_unref(lame);
    const uint32_t rate = 44100;
    const uint32_t buffers = (rate * ms / 1000 + 1023) / 1024;
    const std::string line = "audiotestsrc num-buffers=" + std::to_string(buffers) +
                             " samplesperbuffer=1024 ! audio/x-raw,rate=44100,channels=2 ! lamemp3enc "
                             "target=bitrate bitrate=128 cbr=true ! appsink name=sink sync=false";
    GstElement* pipe = gst_parse_launch(line.c_str(), nullptr);
    if (!pipe) return out;
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipe), "sink");
    gst_element_set_state(pipe, GST_STATE_PLAYING);
    while (GstSample* sample = gst_app_sink_pull_sample(GST_APP_SINK(sink))) {
        GstMapInfo map;
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            out.insert(out.end(), map.data, map.data + map.size);
            gst_buffer_unmap(buffer, &map);
        }
        gst_sample_unref(sample);
    }
    gst_element_set_state(pipe, GST_STATE_NULL);
    gst_object_unref(sink);
    gst_object_unref(pipe);
    return out;
}

}  // namespace zvtest
