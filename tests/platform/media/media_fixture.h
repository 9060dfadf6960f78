// Small sounds made in memory for the media tests: a PCM WAV written here, and an MP3
// encoded by GStreamer's lame encoder when that plugin is installed.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace zvtest {

// 16-bit mono PCM at the rate, a 440 Hz tone of the length (ms).
inline std::vector<uint8_t> MakeWav(uint32_t ms, uint32_t rate = 8000)
{
    const uint32_t samples = rate * ms / 1000;
    const uint32_t dataSize = samples * 2;
    std::vector<uint8_t> out;
    auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i))); };
    auto put16 = [&](uint32_t v) { for (int i = 0; i < 2; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i))); };
    auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
    tag("RIFF"); put32(36 + dataSize); tag("WAVE");
    tag("fmt "); put32(16); put16(1); put16(1); put32(rate); put32(rate * 2); put16(2); put16(16);
    tag("data"); put32(dataSize);
    for (uint32_t i = 0; i < samples; ++i)
        put16(static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(i * 2 * 3.14159265 * 440 / rate))));
    return out;
}

// An MP3 of about the length (ms), or empty when no encoder is there.
std::vector<uint8_t> MakeMp3(uint32_t ms);

}  // namespace zvtest
