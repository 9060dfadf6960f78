// Limits of downloads, for the whole process. A binding takes the values in force when
// it starts.
#pragma once

#include <cstdint>

namespace zvnet {

struct Settings {
    // A resource larger than this fails (it is held in memory). Values above 0x7FFFFFFF
    // count as 0x7FFFFFFF.
    uint32_t maxBytes = 256u * 1024u * 1024u;
    // Name lookup, connection and TLS handshake together.
    uint32_t connectTimeoutMs = 30000;
    // A transfer during which no byte arrives for this long fails (whole seconds,
    // rounded up). 0: no limit.
    uint32_t stallTimeoutMs = 60000;
    // The whole transfer, from its start to its last byte; a site that sends a few bytes a
    // second beats the stall rule but not this. 90 s lets a large material (100 MiB) come
    // over a link of about 1.2 MB/s, and ends a slow site's download in the time a lesson
    // can wait for it. 0: no limit.
    uint32_t totalTimeoutMs = 90000;
};

Settings GetSettings();
void SetSettings(const Settings& settings);

}  // namespace zvnet
