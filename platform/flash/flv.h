// FLV files as NetStream plays them: the video frames with their times, the sound as one
// run of samples, and the values of the file's onMetaData.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/flash/swf.h"
#include "platform/flash/swfsound.h"

namespace flash {

// An AMF0 value of a script tag.
struct AmfValue {
    enum Type : uint8_t { Undefined, Null, Number, Boolean, String, Object, Array, Date } type = Undefined;
    double n = 0;  // a number, a truth value (0 or 1), a date's milliseconds
    std::string s;  // UTF-8
    std::vector<std::pair<std::string, AmfValue>> members;  // an object's, in the file's order
    std::vector<AmfValue> elements;                          // an array's
};

struct FlvMedia {
    // Frames by index, in the order of the file; codec 0 when the file has no video the
    // player decodes.
    std::shared_ptr<VideoStream> video;
    std::vector<uint32_t> frameTimes;  // ms, by frame index
    std::vector<uint32_t> keyTimes;    // ms of the frames that stand on their own
    SoundFormat soundFormat;
    bool hasSound = false;
    std::vector<std::vector<uint8_t>> soundPackets;  // MP3 as one run of its frames
    double durationMs = 0;  // the last tag's time, or the metadata's duration when longer
    bool hasMetaData = false;
    AmfValue metaData;  // an object
};

// Reads an FLV file; false (with a reason) when it is not one. Damaged or cut tags end the
// reading, keeping what came before.
bool ReadFlv(const uint8_t* p, size_t n, FlvMedia* out, std::string* error);

}  // namespace flash
