// The sound device's output: which GStreamer sink plays on it, found once per process.
// Without a sound device the process says once, on its error output, that sound is off,
// and every voice ends in a fake sink; nothing else is printed about it.
#pragma once

#include <string>

namespace zvmedia {

// The factory name of the first device sink that opens (a sound server's, then ALSA's),
// or empty when none does.
const std::string& DeviceSinkName();

// ALSA's own messages (failed lookups of cards and devices) are not printed.
void QuietAlsaMessages();

}  // namespace zvmedia
