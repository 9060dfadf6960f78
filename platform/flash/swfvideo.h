// Decoding of a SWF video stream's frames into bitmaps through libavcodec. Frames of the
// inter-coded kinds build on the ones before: the decoder goes on from where it stands or
// starts again at the last key frame before the one asked for.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/flash/swf.h"

namespace flash {

class VideoDecoder {
public:
    explicit VideoDecoder(std::shared_ptr<const VideoStream> stream);
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // Whether the stream's codec is one this decoder plays.
    static bool Plays(uint8_t codec);

    // The picture of frame n: the last frame at or before n that decoded, null when none
    // did. A damaged frame is passed over and the picture before it stays. One call
    // decodes a bounded number of frames; a far jump may need further calls to arrive.
    const Bitmap* FrameAt(uint16_t n);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace flash
