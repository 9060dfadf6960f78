// Small animation files made by the tests: FLI/FLC bytes by hand, GIFs through giflib,
// MNGs as chunks with zlib-packed rows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace animtest {

// Little-endian words into a byte string.
void Put16(std::string& s, unsigned v);
void Put32(std::string& s, uint32_t v);

// FLI/FLC: a header of frames, width, height and speed, then the chunks as given.
std::string Flic(uint16_t magic, unsigned frames, unsigned w, unsigned h, unsigned speed, const std::string& chunks);
// A chunk of the file (frame 0xF1FA, prefix 0xF100) holding sub-chunks.
std::string FlicChunk(unsigned type, unsigned subChunks, unsigned delay, const std::string& body);
std::string FlicSub(unsigned type, const std::string& data);
// Palette sub-chunk 4 (or 11) setting entries from 0 on, colours 0xRRGGBB.
std::string FlicPalette(const std::vector<uint32_t>& colours, unsigned type = 4);
std::string Bytes(std::initializer_list<int> b);

struct GifFrame {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<uint8_t> pixels;  // rows top-down
    bool gce = true;
    int delay = 0;  // hundredths of a second
    int disposal = 0;
    int transparent = -1;
    bool interlace = false;
    std::vector<uint32_t> localMap;  // 0xRRGGBB; none when empty
};
// A GIF of a logical screen, its global map (none when empty) and background index.
std::string Gif(int w, int h, const std::vector<uint32_t>& globalMap, int background,
                const std::vector<GifFrame>& frames);

// An MNG of solid frames (0xRRGGBB) of w x h, each shown delayTicks at ticksPerSecond.
std::string Mng(int w, int h, const std::vector<uint32_t>& frames, unsigned ticksPerSecond, unsigned delayTicks);

}  // namespace animtest
