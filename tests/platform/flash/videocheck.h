// Test support: pictures the player draws held against pictures ffmpeg decodes, and a
// folder of their own for the files of a test.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/platform/flash/swfwriter.h"
#include "tests/platform/gdi/support.h"

namespace swftest {

struct VideoTestDir {
    std::string path;
    VideoTestDir()
    {
        char tmpl[] = "/tmp/swfvideoXXXXXX";
        path = mkdtemp(tmpl);
    }
    ~VideoTestDir() { std::filesystem::remove_all(path); }
};

// How far a drawing at (x0 + scale x, y0 + scale y) lies from an RGB24 picture: the mean
// difference of a channel and the share of pixels off by more than 40 in a channel.
struct PictureDiff {
    double mean = 0;
    double farShare = 0;
};

inline PictureDiff Compare(const MemDC& dc, const std::vector<uint8_t>& rgb, int w, int h, int scale = 1)
{
    PictureDiff d;
    long sum = 0, far = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t got = dc.At(x * scale, y * scale);
            const uint8_t* want = rgb.data() + (static_cast<size_t>(y) * w + x) * 3;
            int worst = 0;
            for (int c = 0; c < 3; ++c) {
                int diff = std::abs(int((got >> (16 - 8 * c)) & 0xFF) - int(want[c]));
                sum += diff;
                worst = std::max(worst, diff);
            }
            far += worst > 40;
        }
    d.mean = double(sum) / (3.0 * w * h);
    d.farShare = double(far) / (double(w) * h);
    return d;
}

// Which of the pictures the drawing is nearest to (neighbouring frames of the pattern
// differ little).
inline int NearestPicture(const MemDC& dc, const std::vector<std::vector<uint8_t>>& pictures, int w, int h)
{
    int best = -1;
    double bestMean = 1e9;
    for (size_t i = 0; i < pictures.size(); ++i) {
        double mean = Compare(dc, pictures[i], w, h).mean;
        if (mean < bestMean) best = static_cast<int>(i), bestMean = mean;
    }
    return best;
}

// DefineVideoStream's body.
inline std::vector<uint8_t> VideoStreamBody(uint16_t id, uint16_t frames, uint16_t w, uint16_t h, uint8_t flags,
                                            uint8_t codec)
{
    Bits b;
    b.U16(id), b.U16(frames), b.U16(w), b.U16(h), b.U8(flags), b.U8(codec);
    return b.bytes;
}

}  // namespace swftest
