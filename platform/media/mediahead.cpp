/*
 * Judges a material by its leading bytes. Fixed signatures are compared first, then GStreamer's
 * type finder is asked and the name of its first answer is matched against media prefixes and a
 * list of containers.
 */
#include "platform/media/mediahead.h"

#include <gst/base/gsttypefindhelper.h>
#include <gst/gst.h>

#include <cstring>

#include "platform/media/gstinit.h"

namespace zvmedia {
namespace {

// Containers that carry sound or video without saying so in their type's name.
const char* const kMediaContainers[] = {
    "application/ogg", "application/x-id3", "application/x-apetag", "application/vnd.rn-realmedia",
    "application/mxf", "application/x-3gp", "application/x-ogm-video", "application/x-ogm-audio",
};

bool IsMediaType(const char* name)
{
    if (g_str_has_prefix(name, "audio/") || g_str_has_prefix(name, "video/")) return true;
    for (const char* container : kMediaContainers)
        if (std::strcmp(name, container) == 0) return true;
    return false;
}

}  // namespace

bool IsMediaHead(const uint8_t* head, size_t size)
{
    if (!head || size < 4) return false;
    // The MIDI and wave checks come before EnsureGst, so they succeed even when GStreamer cannot
    // start.
    if (std::memcmp(head, "MThd", 4) == 0) return true;
    // Bytes 4 to 7 hold the RIFF length and are skipped. Other RIFF kinds go on to the type
    // finder.
    if (size >= 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0) return true;
    if (!EnsureGst()) return false;
    GstCaps* caps = gst_type_find_helper_for_data(nullptr, head, size < kMediaHeadBytes ? size : kMediaHeadBytes,
                                                  nullptr);
    if (!caps) return false;
    // The name belongs to the caps, so it is judged before they are released.
    const bool media = gst_caps_get_size(caps) > 0 && IsMediaType(gst_structure_get_name(gst_caps_get_structure(caps, 0)));
    gst_caps_unref(caps);
    return media;
}

}  // namespace zvmedia
