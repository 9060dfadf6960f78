// Whether the first bytes of a material can begin a sound or a movie, so that a download
// of something else is refused after its head instead of being carried whole.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zvmedia {

// The bytes looked at (all of a shorter material).
constexpr size_t kMediaHeadBytes = 16384;

// True when GStreamer's type finding takes the head for sound or video (a container of
// them, an ID3 block before MPEG audio included), or it begins a wave or MIDI file.
bool IsMediaHead(const uint8_t* head, size_t size);

}  // namespace zvmedia
