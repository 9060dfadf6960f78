// libFuzzer target: any bytes run as the action blocks of a movie (the first byte picks
// the movie's version) end without a fault, whatever they jump to, call or allocate.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/flash/swf.h"
#include "platform/flash/swfplayer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 16)) return 0;
    const uint8_t version = static_cast<uint8_t>(4 + data[0] % 5);
    std::vector<uint8_t> body = {0x50, 0x00, 0xC8, 0x00, 0x0C, 0x80, 0x00, 0x0C, 0x02, 0x00};  // stage, rate, frames
    auto tag = [&](unsigned code, const uint8_t* p, size_t n) {
        unsigned head = (code << 6) | 0x3F;
        body.push_back(static_cast<uint8_t>(head)), body.push_back(static_cast<uint8_t>(head >> 8));
        for (int i = 0; i < 4; ++i) body.push_back(static_cast<uint8_t>(n >> (8 * i)));
        body.insert(body.end(), p, p + n);
    };
    // The same block as the script of both frames: the second runs it again on the state
    // the first left.
    tag(12, data + 1, size - 1);
    tag(1, nullptr, 0);
    tag(12, data + 1, size - 1);
    tag(1, nullptr, 0);
    body.push_back(0), body.push_back(0);
    std::vector<uint8_t> file = {'F', 'W', 'S', version};
    uint32_t length = static_cast<uint32_t>(body.size() + 8);
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(length >> (8 * i)));
    file.insert(file.end(), body.begin(), body.end());
    std::string error;
    auto movie = flash::ReadMovie(file.data(), file.size(), &error);
    if (!movie) return 0;
    // Each step may spend a whole budget; two frames with one click between them keep an
    // input that spends it every time inside the fuzzer's time limit.
    flash::Player player(movie);
    player.Advance();
    player.MouseMove(10, 20);
    player.MouseDown(10, 20);
    player.MouseUp(10, 20);
    player.Advance();
    return 0;
}
