// Decodes a movie's video ahead and hands out, as 32-bit pixels (B G R x, top row first),
// the frame that stands at a given media time, pulling further frames from the decoder as
// far as that time needs; a frame is converted into those pixels only as it is handed out,
// straight into the caller's bits. Which frame comes out depends on the time asked for
// alone, never on how far GStreamer's threads have got: a pull waits for the decoder
// (bounded by the stall limit of decoder.h). Going back reads the movie again from its
// start. The frames it holds (a few ahead, and the caller's copy) take their memory from
// the budget of the work playing when it was made; a movie whose frames do not fit does
// not open.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct IStream;

namespace zvmedia {

class MovieDecoder {
public:
    MovieDecoder();
    ~MovieDecoder();
    MovieDecoder(const MovieDecoder&) = delete;
    MovieDecoder& operator=(const MovieDecoder&) = delete;

    // Reads the movie from the stream (held while the decoder lives) as far as its format.
    // False when it has neither video nor sound that decodes.
    bool Open(IStream* stream);

    bool HasVideo() const;
    bool HasAudio() const;
    int Width() const;
    int Height() const;
    // 0 when the container does not tell.
    uint64_t DurationMs() const;

    enum class Result { Frame, End };
    // Copies into bits (Height rows of stride bytes; a negative stride goes up from bits)
    // the frame whose time span holds ms; before the first frame that frame. End once ms
    // lies past the last frame's span (the last frame is copied then).
    Result FrameAt(uint64_t ms, uint8_t* bits, int stride);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace zvmedia
