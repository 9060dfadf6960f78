// libFuzzer target: any bytes read as a SWF file are refused with a reason or play a few
// frames, take mouse input and draw without a fault.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/flash/swf.h"
#include "platform/flash/swfplayer.h"
#include "tests/platform/gdi/support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    EnsureGuiApp();
    std::string error;
    auto movie = flash::ReadMovie(data, size, &error);
    if (!movie) return 0;
    static MemDC dc(64, 48);
    flash::Player player(movie);
    for (int i = 0; i < 3; ++i) {
        player.Advance();
        player.Draw(dc.dc, RECT{0, 0, 64, 48}, i == 1);
        player.MouseMove(10 * i, 20);
        player.MouseDown(10 * i, 20);
        player.MouseUp(10 * i, 20);
    }
    player.GotoFrame(0);
    return 0;
}
